// The Drawing tab's commands of the competitors editor.
#include "entries/ui/EZavodni.h"

#include "courses/RelayTeams.h"
#include "datastore/ClassRecord.h"
#include "entries/ui/TeamGrid.h"
#include "entries/ui/ZavGrid.h"

#include <QComboBox>

namespace vesk {

void TfEditZavodnik::btDrawClassClick() {}
void TfEditZavodnik::btDrawAllClick() {}
void TfEditZavodnik::btReadStartSeqClick()
{
    if (PageMode == 0) {
        ReadStartSequenceClick();
        return;
    }
    if (!TeamGrid)
        return;
    const qint32 classId = FindClassByName(cbClass->currentText().trimmed());
    if (classId <= 0)
        return;
    NumberRelayTeams(classId);
    TeamGrid->viewport()->update();
    UsekyGrid->viewport()->update();
}
void TfEditZavodnik::MoveRow(int) {}
void TfEditZavodnik::btNumbersClick() {}
void TfEditZavodnik::btMakeClassClick() {}

} // namespace vesk
