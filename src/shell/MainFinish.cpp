// The main window's finish desk: the finish and start queue windows, the
// finish window and the readout commands of the Finish tools menu.
#include "shell/MainForm.h"

#include "devices/TicketPorts.h"
#include "epunch/FinishQueue.h"
#include "epunch/ReadoutCommands.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/EditCile.h"
#include "epunch/ui/FinishQueue.h"
#include "epunch/ui/FinishTimes.h"
#include "epunch/ui/FinishTimesComet.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "epunch/EpunchPorts.h"

namespace vesk {

namespace {

// Asks in the user's language; both texts are taken as UTF-8. An answer other than Yes gives
// false, so dismissing the question leaves the data as it was.
bool AskFirst(const char *czech, const char *english)
{
    return MyMessageDlg(QString(), GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english)), mtConfirmation,
                        TMsgDlgButtons(mbYes | mbNo))
        == mrYes;
}

} // namespace

// Lets the readout code reach the rows of the finish queue window through a port. A port that is
// already filled is left alone, so calling this before each command costs nothing.
void InstallFinishQueueRows()
{
    if (!EpunchPorts.FinishQueueRows)
        EpunchPorts.FinishQueueRows = []() -> TFinishQueueRows * {
            // The window is looked up at every call instead of being remembered, so a window
            // closed meanwhile leaves no stale pointer; null tells the caller there are no rows.
            TFFinishQueue *w = FinishQueueWindow();
            return w ? &w->Grid()->Rows() : nullptr;
        };
}

void TMainForm::Finishqueue1Click()
{
    InstallFinishQueueRows();
    ShowFinishQueue();
}

void TMainForm::StartQueue1Click()
{
    InstallFinishQueueRows();
    ShowStartQueue();
}

void TMainForm::TimeTaking1Click() { OpenFinishWindow(); }

void TMainForm::Finishtimes1Click() { ShowFinishTimesWindow(); }

void TMainForm::FinishtimesCOMET1Click() { ShowTimingDeviceWindow(); }

void TMainForm::Recalculateresults1Click()
{
    // The port is filled before the question, so the rows can be reached as soon as the
    // recalculation starts.
    InstallFinishQueueRows();
    if (AskFirst("Přepočítat výsledky závodníků z cílové fronty?", "Recalculateead result of competitors from finish queue?"))
        RecalcFromFinishQueue(RecalcResults, 0, 0, 0, QueueFinish);
}

void TMainForm::Printpreliminaryresults1Click()
{
    if (!AskFirst("Vytisknout výsledky závodníků z cílové fronty?", "Print result of competitors from finish queue?"))
        return;
    SetTicketPortActive(1, true);
    // The guard switches the ticket port off again however the function is left, also by an
    // exception from the recalculation.
    TScopeGuard close([] { SetTicketPortActive(1, false); });
    RecalcFromFinishQueue(RecalcPrint, 0, 0, 0, QueueFinish);
}

void TMainForm::ReadSIlog1Click()
{
    // As for the recalculation, the port has to be filled before the log is read.
    InstallFinishQueueRows();
    if (AskFirst("Načíst znovu ražení závodníků z logu?", "Read punches of competitors again from log?"))
        ReadAllFromCardLog();
}

void TMainForm::ReadFTlog1Click()
{
    InstallFinishQueueRows();
    if (AskFirst("Načíst znovu cílové časy z logu?", "Read finish times again from log?"))
        ReadFinishTimesLog();
}

void TMainForm::Movestarttime1Click()
{
    if (AskFirst("Posunout start všech závodníků?", "Move start time for all the competitors?"))
        MoveStartTimes();
}

void TMainForm::Movepunchtimes1Click() { MovePunchTimes(); }

} // namespace vesk
