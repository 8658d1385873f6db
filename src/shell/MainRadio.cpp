// The main window's radio-control reader and station simulator commands.
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "epunch/RadioReader.h"
#include "epunch/ui/RadioReaderWindow.h"
#include "epunch/ui/StationSimulatorWindow.h"
#include "online/AppSrv.h"
#include "online/ui/ShowSplits.h"
#include "shell/MainForm.h"

#include <QAction>

namespace vesk {

void TMainForm::ReadSIRadio1Click()
{
    TFReadRadio *w = ShowRadioReaderWindow();
    QAction *item = m_items.value(QStringLiteral("ReadSIRadio1"));
    if (!w || !item)
        return;
    // The window is one of a kind: the item comes back when it is gone.
    item->setEnabled(false);
    connect(w, &QObject::destroyed, item, [item] { item->setEnabled(true); });
}

void TMainForm::SimulatorofSPORTident1Click()
{
    ShowSiSimulator(StageZeroHour(CurrentStage), StageZeroMinute(CurrentStage), this);
}

} // namespace vesk
