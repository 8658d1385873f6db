#pragma once
// One competitor's individual runs in every stage, one row per stage, as the
// competitor's stages window shows and edits them: whether the competitor
// runs, class, e-card, rented card, start number, start time, wild card,
// start requests, start group and not competing.
#include <QString>
#include <QtGlobal>

namespace vesk {

enum TStageColumn {
    scStage = 0,
    scRun = 1,
    scClass = 2,
    scCard = 3,
    scLent = 4,
    scStartNo = 5,
    scStart = 6,
    scWildCard = 7,
    scSet = 8,
    scSet2 = 9,
    scGroup = 10,
    scNotCompeting = 11,
    scColumnCount = 12
};

QString StageColumnTitle(int col);
// The text of a column for the competitor's individual run of the stage; a
// stage without a run reads as a cleared run.
QString StageRunCellText(qint32 competitorId, int stage, int col);
// Stores an edited cell: a missing run of the stage is made first; the
// entry and card rental fees follow into the club's account.
void StoreStageRunCell(qint32 competitorId, int stage, int col, const QString &text);

} // namespace vesk
