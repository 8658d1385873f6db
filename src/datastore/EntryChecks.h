#pragma once
// Event logic shared by entries, the finish readout and the result lists:
// checks before an e-card is given to a run (black list, rented cards, a
// card another runner uses), totals of a competitor over the stages and of
// a relay team over its legs, creating competitors and relay teams with
// their runs, and entry and card fees with their booking into the clubs.
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace vesk {

// ---- card checks -------------------------------------------------------------

// The note of the card's line in the data folder's "BlackList.txt" (empty
// when not listed; the last of several lines). With warn every listed line
// is shown; the run and competitor buffers come back as they were.
QString CheckBlackList(qint32 cardNo, bool warn);
QString BlackListFileName();
QString RentalCardsFileName();
bool IsRentalCard(qint32 cardNo);
// Every card number of the rental-cards file, read once (empty when the file
// is missing), for passes over all runs.
QSet<qint32> RentalCardNumbers();
// True when the card may be given to a run of the stage; cardUse is the
// first use 0-9 no run of the stage carries the card with (0 when all are).
bool CheckCardReuse(int stage, qint32 cardNo, int &cardUse);

// ---- totals --------------------------------------------------------------------

// Total time over the stages 1..stages counted in the class's totals, or a
// total state (32010, 32015, 32020); cls is the class record.
double CompetitorTotalTime(int stages, qint32 competitorId, const quint8 *cls, double &points, qint32 &mistakes);
// The relay team's time over legs 1..legs (0: the class's count), or a total
// state; 32000 when the team, its class or its course is missing.
double TeamTotalTime(int stage, qint32 teamId, int legs);
// The value without the relay sort offset (whole 2000s); states unchanged.
double StripSortOffset(double x);

// ---- competitors and relay teams ---------------------------------------------

// Appends a competitor with a run of the class in every stage and books its
// entry fee to the club; its ID.
qint32 AddCompetitor(qint32 teamId, int leg, qint32 clubId, const QString &name, int feeType, qint32 classId);
// Deletes the competitor and its individual runs; relay runs stay.
void DeleteCompetitor(qint32 competitorId);
// A new competitor of the club with a run of the relay team's leg in the
// current stage; its ID.
qint32 AddRelayLegCompetitor(qint32 clubId, qint32 teamId, int leg, qint32 classId);
// Called once per new member with the grid row key of its run.
using TTeamGridRowAdder = std::function<void(const QString &rowKey)>;
// A new relay team with one competitor and run per leg of the class; its ID,
// or -1 when the class has no legs. addRow (when set) gets each run's key
// written as a number of width characters, preceded by itself padded with
// blanks to keyWidth.
qint32 CreateTeamWithMembers(qint32 clubId, qint32 classId, const QString &name, bool oneLeg, int width,
                             int keyWidth, const TTeamGridRowAdder &addRow);

// ---- fees -------------------------------------------------------------------------

// Entry fee of a competitor over all stages (0 when it does not exist).
double ZjistiVklad(qint32 competitorId);
// kind 1 competitor, 2 relay team.
double EntryFeeByKind(qint32 id, int kind);
double TeamEntryFee(qint32 teamId);
double CardRentalFee(qint32 competitorId, qint32 teamId, int leg);
// Where the fee rules read the records they need, each standing for the
// lookup it names: a list pass that holds the records already answers from
// its copies. An empty member is the lookup itself.
struct TFeeLookups {
    std::function<bool(qint32 competitorId)> Competitor;                     // LoadCompetitor(id, false)
    std::function<bool(int stage, int teamId, int leg, qint32 competitorId)> Run; // LoadRunByParts
    std::function<bool(int classId)> Class;                                  // LoadClassOrClear
};
double ZjistiVklad(qint32 competitorId, const TFeeLookups &lookups);
double CardRentalFee(qint32 competitorId, qint32 teamId, int leg, const TFeeLookups &lookups);
// Adds fee - booked to the club's entry fees and account (not clubs 0, 10000).
void ZapsatVklad(qint32 clubId, double fee, double booked);
void ZapsatVkladJedn(qint32 competitorId, double booked);
void BookTeamFee(qint32 teamId, double booked);
void BookCardRentalFee(qint32 competitorId, qint32 teamId, int leg, double booked);

} // namespace vesk
