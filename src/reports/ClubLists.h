#pragma once
// Start lists not ordered by class: the club start list (one block per club
// with its fees and payments, or one text file per club for mail), the
// refresh of every club's booked fees, the starter's list by start minute and
// the start list by e-card number.
#include "reportcore/ReportPipeline.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace vesk {

// Column modes of the club list, kept for the whole run of the program: a
// list over all stages sets them from ReportOptions, a list of the current
// stage uses them as they stand. Cards and start numbers: 0 none, 1 first
// listed stage, 2 every stage.
extern bool ClubListClassAllStages;
extern int ClubListCardsMode;
extern int ClubListStartNoMode;

// Total 1 lists all stages, anything else CurrentStage. Clubs are short
// names, listed in that order; every club of a short name gets a list of its
// own. Mail writes each club's lines into its file of ClubMailFileNames in
// the mail folder instead of the report (raises EInOutError when a file
// cannot be written).
void ClubStartListReport(TReportKind Kind, int Total, QStringList &Clubs, bool Mail);
// Brings every club's Count, EntryFee, CardFee, CardNo and Payment up to date.
void AllClubsStartListReport();
// StartNumber 0 lists every start, 1-10 only the courses starting there.
void StarterStartListReport(TReportKind Kind, int StartNumber);
void ECardStartListReport(TReportKind Kind);

// The file name a club's mail file gets for its short name.
QString ClubMailFileName(const QString &shortName);
// The mail file of every club by its ID: its short name's, or, where clubs
// share a short name, that name with the club's ID.
QHash<qint32, QString> ClubMailFileNames();

} // namespace vesk
