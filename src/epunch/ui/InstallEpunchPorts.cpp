#include "epunch/ui/InstallEpunchPorts.h"

#include "entries/ui/Zavodnik.h"
#include "epunch/EpunchPorts.h"
#include "epunch/ui/ReadoutWindows.h"
#include "epunch/ui/TicketDrawing.h"
#include "epunch/ui/ViewECar.h"

namespace vesk {

void InstallEpunchPorts()
{
    InstallCardWindows();
    InstallReadoutWindows();
    // Tickets print from every window that reads cards, not only from the
    // ticket windows.
    InstallTicketDrawer();
    // The competitor form is docked only when this opening made it.
    EpunchPorts.ShowCompetitorForm = []() -> QWidget * {
        const bool existed = CompetitorForm() != nullptr;
        TFZavodnik *form = ShowCompetitorForm(QString(), false);
        return existed ? nullptr : form;
    };
    EpunchPorts.ShowSportIdentWindow = []() -> QWidget * { return ShowSportIdentWindow(); };
}

} // namespace vesk
