#pragma once
// Lists with which the organisers check the event's data: clubs with their
// fees and payments, classes with their counts of starters, vacant places and
// maps, competitors who started and have not finished (also against the
// backup memory of a SportIdent start station), duplicate registration codes
// and e-cards, and the club ranking by points.
#include "reportcore/ReportPipeline.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

// The name of vacant places ([Options] Vacant); the shell sets it at start-up.
extern QString VacantCompetitorName;

// Picks an item of a list (index from 0, -1 on cancel); the window side puts
// in the real list window. Without it the preselected item is taken.
using TListChooser = std::function<int(const QString &caption, const QStringList &items, int preselected)>;

void ClubListReport(TReportKind Kind);
void ClassSummaryReport(TReportKind Kind);
void NotFinishedReport(TReportKind Kind);
// Always shown in the viewer; with ask nothing is shown when no duplicate was
// found and the user is asked otherwise.
void DuplicatesReport(bool Ask);
// Always shown in the viewer.
void ClubPointsReport(const QStringList &Classes);

// The first use 0-9 the card (padded to 10) does not yet have among the
// entries (card + use); 0 when all ten are taken.
int NextCardUse(const QString &Card, const QStringList &SortedEntries);
// The money and card columns of the club in ClubBuf, fees the total of its
// further fee items.
QString ClubFeeColumns(const quint8 *club, double fees);

// Card numbers of a start station's backup file, one per line with a card
// (types: 0 "SI Manager", 1 "SI Config - TXT", 2 "SI Config - CSV (;)"); a
// line without a card number gives 0.
qint32 BackupLineCard(int type, const QString &line);

} // namespace vesk
