/*
 * Checks card numbers against text lists and earlier runs, adds up result times, creates and
 * deletes competitors and relay teams, and works out and books club fees. The routines share the
 * record buffers (RunBuf, CompetitorBuf, ClassBuf, TeamBuf, ClubBuf), so a value needed after
 * another load is copied out first or its record is loaded again. The card checks that show
 * messages put the run and competitor buffers back; the totals and fee routines leave their last
 * loads in them. Fees go from class and event settings through EntryFee or CardRentalFee to the
 * booking routines, which add only the difference from what was booked before.
 */
#include "datastore/EntryChecks.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "platform/CodePage.h"
#include "datastore/DatastorePorts.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk {

using tablesupport::GetDouble;
using tablesupport::RoundedNumber;
using tablesupport::SetDouble;

namespace {

namespace K = ClassField;
namespace E = EventField;
namespace R = RunField;

// The lines of a text file in the system's code page; false when it cannot
// be read.
bool ReadTextLines(const QString &fileName, QStringList &lines)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    // Splitting at the line feed and then dropping a carriage return reads files with either kind
    // of line ending.
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << FromCodePage(line);
    }
    // A file that ends in a line break yields one empty piece after it, and an empty file yields
    // just that piece; it is no line of the list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

// The card number in columns 1-10 of a list line.
qint32 CardOfListLine(const QString &line) { return qint32(RoundedNumber(line.left(10).trimmed())); }

// Saves the run and competitor buffers with their keys; on leaving both
// records are found again by those keys and the buffers put back, since the
// code in between (a message box among it) may have used them.
class TKeepRunAndCompetitor {
public:
    TKeepRunAndCompetitor()
        : m_run(RunBuf, RunBuf + RunBufSize), m_comp(CompetitorBuf, CompetitorBuf + CompetitorBufSize),
          m_runKey(BufferKey(rkRun)), m_compKey(BufferKey(rkCompetitor)), m_runId(GetRecordId(rkRun)),
          m_compId(GetRecordId(rkCompetitor))
    {
    }
    // Runs at the end of the scope, on early returns too. The records are found first and the
    // bytes copied back afterwards, so edits not yet written survive whatever the search leaves in
    // the buffers.
    ~TKeepRunAndCompetitor()
    {
        // An exception must not leave a destructor, as that would end the program.
        try {
            if (m_runId > 0)
                FindRecord(rkRun, m_runKey);
            if (m_compId > 0)
                FindRecord(rkCompetitor, m_compKey);
        } catch (...) {
            // The buffers are put back all the same.
        }
        std::memcpy(RunBuf, m_run.data(), m_run.size());
        std::memcpy(CompetitorBuf, m_comp.data(), m_comp.size());
        // The ids are set last, so they match the restored buffers even when a search was skipped
        // or failed.
        SetRecordId(rkRun, m_runId);
        SetRecordId(rkCompetitor, m_compId);
    }
    // A copy would put the same old contents back a second time, over later changes.
    TKeepRunAndCompetitor(const TKeepRunAndCompetitor &) = delete;
    TKeepRunAndCompetitor &operator=(const TKeepRunAndCompetitor &) = delete;

private:
    std::vector<quint8> m_run, m_comp;
    TRecordKey m_runKey, m_compKey;
    qint32 m_runId, m_compId;
};

// For a run without a time the minutes part holds the result code, which is why TeamTotalTime
// compares it with rsNoTime.
int MinutesOf(const quint8 *rec, int off) { return ReadPackedTime(rec, off).Minutes; }
double TimeOf(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

// Fee type 1..4 (early, normal, late, in place); anything else counts as normal.
int ValidFeeType(int feeType) { return feeType >= 1 && feeType <= 4 ? feeType : 2; }

// The event's figure for a fee type. StageFeeValue decides whether it is a percentage or an amount
// to add.
double FeeFactor(int feeType)
{
    static const int offsets[] = {E::EntryFeeEarly, E::EntryFeeNormal, E::EntryFeeLate, E::EntryFeeInPlace};
    return GetFloat(EventBuf, offsets[ValidFeeType(feeType) - 1]);
}

// The class's fee of type t for stage index n (1..10); 0 outside.
double ClassFee(const quint8 *cls, int t, int n)
{
    if (n < 1 || n > 10)
        return 0;
    return GetFloat(cls, K::Fee(ValidFeeType(t), n));
}

// The fee of a class for index n. With a normal class fee of 100 and an event figure of 150, case
// 0 gives 100 * 150 / 100 = 150 and case 1 gives 100 + 150 = 250. In the default case the class
// has its own fee for each type and the event figure is not used.
double StageFeeValue(const quint8 *cls, int feeType, int n)
{
    switch (GetU8(EventBuf, E::TimeFeeType)) {
    case 0: return ClassFee(cls, 2, n) * FeeFactor(feeType) / 100.0;
    case 1: return ClassFee(cls, 2, n) + FeeFactor(feeType);
    default: return ClassFee(cls, feeType, n);
    }
}

// On failure the class buffer is cleared, so that code reading ClassBuf afterwards does not take
// the fees or courses of the class loaded before.
bool LoadClassOrClear(int classId)
{
    if (classId > 0 && LoadRecord(rkClass, classId) && !IsRecordDeleted(rkClass))
        return true;
    ClearRecord(rkClass);
    return false;
}

// Moves one fee field and the payment by the same change, so the two stay in step. It touches only
// ClubBuf; the caller loads the club before and writes it after.
void AddToClubAccount(int field, double change)
{
    SetDouble(ClubBuf, field, GetDouble(ClubBuf, field) + change);
    SetDouble(ClubBuf, ClubField::Payment, GetDouble(ClubBuf, ClubField::Payment) + change);
}

} // namespace

// ---- card checks -------------------------------------------------------------

QString BlackListFileName() { return GetDataFolder() + QStringLiteral("/BlackList.txt"); }
QString RentalCardsFileName() { return GetDataFolder() + QStringLiteral("/rental_cards.txt"); }

// Returns the text after column 10 of the matching line, or an empty string when the file cannot
// be read or no line matches. With several matches the last one is returned, and with warn set
// each of them shows its own message.
QString CheckBlackList(qint32 cardNo, bool warn)
{
    QString note;
    QStringList lines;
    if (!ReadTextLines(BlackListFileName(), lines))
        return note;
    for (const QString &line : lines) {
        if (CardOfListLine(line) != cardNo)
            continue;
        note = line.mid(10);
        if (warn) {
            TKeepRunAndCompetitor keep;
            MyMessageDlg(QString(),
                         FormatPercentS(GetLangText(QStringLiteral("Průkaz %s je uveden v BlackListu!"),
                                                    QStringLiteral("Card no. %s is written on the BlackList!")),
                                        {line}),
                         mtWarning, mbOK);
        }
    }
    return note;
}

// Reads the file again on each call; for checking many cards RentalCardNumbers reads it once.
bool IsRentalCard(qint32 cardNo)
{
    QStringList lines;
    if (!ReadTextLines(RentalCardsFileName(), lines))
        return false;
    for (const QString &line : lines)
        if (CardOfListLine(line) == cardNo)
            return true;
    return false;
}

QSet<qint32> RentalCardNumbers()
{
    QSet<qint32> cards;
    QStringList lines;
    if (ReadTextLines(RentalCardsFileName(), lines))
        for (const QString &line : lines)
            cards.insert(CardOfListLine(line));
    // 0 stands for no card, so it must not be found in the set.
    cards.remove(0);
    return cards;
}

// Returns false only when the user refuses a card already used in the stage. cardUse receives the
// first use number from 0 to 9 without a run: with uses 0 and 1 taken it becomes 2.
bool CheckCardReuse(int stage, qint32 cardNo, int &cardUse)
{
    bool result = true;
    cardUse = 0;
    if (cardNo == 0)
        return result;
    // Taken before the first search, because the searches below load other runs into RunBuf while
    // the caller may still be editing its own.
    TKeepRunAndCompetitor keep;
    if (LoadRunByCard(stage, cardNo)) {
        const QString stageText =
            StageCount() < 2 ? QString()
                             : GetLangText(QStringLiteral("v etapě č."), QStringLiteral("in the stage no."))
                    + QString::number(stage);
        // Read now, since the message box and the search for a free use number can replace the run
        // in RunBuf.
        const QString other = QString::number(GetU16(RunBuf, R::CompetitorId));
        const int answer = MyMessageDlg(
            QString(),
            FormatPercentS(GetLangText(QStringLiteral("Závodník ID %s používá čip %s %s. Zapsat?"),
                                       QStringLiteral("Competitor ID %s uses e-card %s %s. Accept it?")),
                           {other, QString::number(cardNo), stageText}),
            mtWarning, TMsgDlgButtons(mbYes | mbNo));
        if (answer != mrYes)
            result = false;
        for (int u = 0; u <= 9; ++u) {
            if (!LoadRunByCardUse(stage, cardNo, u)) {
                cardUse = u;
                break;
            }
        }
    }
    CheckBlackList(cardNo, true);
    // The port may be unfilled, and calling an empty std::function throws.
    if (result && DatastorePorts.CardFirmwareNotice)
        DatastorePorts.CardFirmwareNotice(cardNo);
    return result;
}

// ---- totals --------------------------------------------------------------------

namespace {
// The total states are held as double because they travel in the same variable as a time. They are
// assigned from these constants unchanged, so comparing with == is exact.
constexpr double TotalDisqualified = rsTotalDisqualified;
constexpr double TotalIncomplete = rsTotalIncomplete;
constexpr double TotalNone = rsTotalNone;
} // namespace

// Adds up the stages that count for the class. A total is either a time or one of the three states
// above, and the first counted stage sets it while later ones change it. Two times are added; a
// time and a stage without time, in either order, give incomplete; no time in any stage gives
// TotalNone. Points and mistakes are summed separately through the reference parameters.
double CompetitorTotalTime(int stages, qint32 competitorId, const quint8 *cls, double &points, qint32 &mistakes)
{
    const int classId = GetHeaderRecordNo(cls);
    // The caller may pass ClassBuf itself, so a copy keeps the stage flags steady while runs are
    // loaded in the loop.
    std::vector<quint8> classCopy(cls, cls + ClassBufSize);
    double total = TotalNone;
    points = 0;
    mistakes = 0;
    bool first = true;
    for (int s = 1; s <= qMin(stages, 10); ++s) {
        if (classCopy[size_t(K::ValidStage(s))] != 1)
            continue;
        // A missing run, or one entered in another class, keeps these values and so counts as a
        // stage without time.
        double t = rsNoTime;
        double p = 0;
        int runMistakes = 0;
        if (ReadDataBackCasEtaZav(s, competitorId)) {
            runMistakes = GetI16(RunBuf, R::Mistakes);
            if (GetU16(RunBuf, R::ClassId) == classId) {
                t = TimeOf(RunBuf, R::RunTime);
                p = GetFloat(RunBuf, R::Points);
            }
        }
        // Values below FirstResultState are real times; from there on the whole part is a result
        // code.
        const bool isTime = t < FirstResultState;
        const int code = isTime ? 0 : int(std::floor(t));
        if (first) {
            first = false;
            total = isTime ? t : (code >= rsNoTime ? TotalNone : TotalDisqualified);
            points = p;
            mistakes = runMistakes;
            continue;
        }
        points += p;
        mistakes += runMistakes;
        // The states are tested before isTime, because adding a time to a state would produce a
        // meaningless number. Once incomplete, the total takes no further times; a mispunch still
        // turns it into disqualified.
        if (total == TotalIncomplete) {
            if (code == rsMispunch)
                total = TotalDisqualified;
        } else if (total == TotalNone) {
            if (code == rsMispunch || code == rsDisqualified)
                total = TotalDisqualified;
            else if (isTime)
                total = TotalIncomplete;
        } else if (total == TotalDisqualified) {
            // stays
        } else if (isTime) {
            total = AddTimes(total, t);
        } else if (code == rsNoTime) {
            total = TotalIncomplete;
        } else if (code < rsNoTime) {
            total = TotalDisqualified;
        }
    }
    return total;
}

// Sums the leg times of a team. Without a valid team, class or needed course it returns rsNoTime,
// while a team whose legs give no sum gets TotalNone.
double TeamTotalTime(int stage, qint32 teamId, int legs)
{
    if (teamId <= 0 || !LoadRecord(rkTeam, teamId) || IsRecordDeleted(rkTeam))
        return rsNoTime;
    if (!LoadClassOrClear(GetU16(TeamBuf, TeamField::ClassId)))
        return rsNoTime;
    const int combined = ClassCombinedCount(ClassBuf, stage);
    int courseLegs = 0;
    // The course is needed only for its number of legs, so a class with a combined count does
    // without one.
    if (combined == 0) {
        const int courseId = ClassCourseId(ClassBuf, stage);
        if (courseId <= 0 || !LoadRecord(rkCourse, courseId) || IsRecordDeleted(rkCourse))
            return rsNoTime;
        courseLegs = CourseBuf[CourseField::Legs];
    }
    // A leg count from the caller wins, then the combined count, then the course. Passing 2 for a
    // team of three gives the time after the second leg.
    const int n = qMin(legs != 0 ? legs : (combined != 0 ? combined : courseLegs), 255);
    double sum = 0;
    for (int leg = 1; leg <= n; ++leg) {
        // A leg without a run record is passed over and does not change the sum.
        if (!LoadTeamLegRun(stage, teamId, leg))
            continue;
        const double t = TimeOf(RunBuf, R::RunTime);
        if (t < FirstResultState) {
            if (sum < TotalDisqualified)
                sum = AddTimes(sum, t);
        } else if (MinutesOf(RunBuf, R::RunTime) == rsNoTime) {
            if (sum > 0 && sum < TotalDisqualified)
                sum = TotalIncomplete;
        } else {
            // Any result code other than rsNoTime disqualifies the whole team.
            sum = TotalDisqualified;
        }
    }
    return sum == 0 ? TotalNone : sum;
}

double StripSortOffset(double x)
{
    if (x >= FirstResultState)
        return x;
    // Takes off whole multiples of 2000: for 2035.5 trunc gives 1, leaving 35.5. Result codes
    // return unchanged above, as the subtraction would destroy them.
    return x - 2000.0 * std::trunc(x / 2000.0);
}

// ---- competitors and relay teams ---------------------------------------------

qint32 AddCompetitor(qint32 teamId, int leg, qint32 clubId, const QString &name, int feeType, qint32 classId)
{
    AppendNewRecord(rkCompetitor);
    // The number of the appended record becomes the competitor's id, so the record must exist
    // before its fields can be filled. The id is stored in 16 bits.
    const qint32 id = GetRecordId(rkCompetitor);
    LoadRecordInPlace(rkCompetitor, id);
    SetU16(CompetitorBuf, CompetitorField::Id, quint16(id));
    SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
    SetText(CompetitorBuf, CompetitorField::Name, 40, name);
    SetU16(CompetitorBuf, CompetitorField::FeeType, quint16(feeType));
    WriteRecordInPlace(rkCompetitor);
    // The runs are stored before the fee is worked out, because ZjistiVklad takes the class of
    // each stage from them.
    for (int s = 1; s <= StageCount(); ++s)
        StoreRunClass(s, teamId, leg, id, classId);
    if (clubId != 0)
        TransferClubFees(clubId, 0, 0, classId != 0 ? ZjistiVklad(id) : 0);
    // The fee calculation reuses the buffers; this leaves the new competitor in CompetitorBuf for
    // the caller.
    LoadCompetitor(id, false);
    return id;
}

// Runs are removed even when the competitor's own record is already gone. They are looked up with
// team 0 and leg 0.
void DeleteCompetitor(qint32 competitorId)
{
    if (competitorId > 0 && LoadRecordInPlace(rkCompetitor, competitorId) && !IsRecordDeleted(rkCompetitor))
        DeleteRecord(rkCompetitor);
    for (int s = 1; s <= StageCount(); ++s)
        if (FindRecord(rkRun, RunKey(s, 0, 0, competitorId)) > 0)
            DeleteRecord(rkRun);
}

// Writes a nameless member with a run in the current stage only. It books no fee;
// CreateTeamWithMembers books one for the whole team.
qint32 AddRelayLegCompetitor(qint32 clubId, qint32 teamId, int leg, qint32 classId)
{
    AppendNewRecord(rkCompetitor);
    const qint32 competitorId = GetRecordId(rkCompetitor);
    LoadRecordInPlace(rkCompetitor, competitorId);
    SetU16(CompetitorBuf, CompetitorField::Id, quint16(competitorId));
    SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
    WriteRecordInPlace(rkCompetitor);
    StoreRunClass(CurrentStage, teamId, leg, competitorId, classId);
    return competitorId;
}

// Returns the new team's number, or -1 when no leg count could be found. That exit comes before
// the first write, so nothing is left half made.
qint32 CreateTeamWithMembers(qint32 clubId, qint32 classId, const QString &name, bool oneLeg, int width,
                             int keyWidth, const TTeamGridRowAdder &addRow)
{
    if (!LoadClassOrClear(classId)) {
        // Without a usable class the team goes into class 1, and the selected class follows so
        // that both agree.
        classId = 1;
        SelectedClassNo = 1;
        LoadClassOrClear(classId);
    }
    int legs = LegCountOfClass(classId);
    if (legs <= 0) {
        const QString className = ClassNameText(classId);
        QString answer;
        // Asked only when the class has no legs of its own. The answer is held between -1 and 99,
        // and cancelling leaves legs as it was.
        if (MyInputQuery(FormatPercentS(GetLangText(QStringLiteral("Kategorie %s nemá trať "),
                                                    QStringLiteral("Class %s has not course")),
                                        {className}),
                         FormatPercentS(GetLangText(QStringLiteral("Počet úseků pro kategorii %s"),
                                                    QStringLiteral("Number of legs for class %s")),
                                        {className}),
                         answer))
            legs = int(qBound<qint64>(-1LL, RoundedNumber(answer), 99LL));
        if (legs <= 0 && oneLeg)
            legs = 1;
        if (legs <= 0)
            return -1;
    }
    // The team, its members and their runs are written in one batch.
    const TRecordReadPass pass;
    // Both objects last until the function returns, so the fee transfer below falls within them
    // too.
    const TRecordWriteBatch batch;
    AppendNewRecord(rkTeam);
    const qint32 teamId = GetRecordId(rkTeam);
    LoadRecordInPlace(rkTeam, teamId);
    SetU16(TeamBuf, TeamField::Stage, quint16(CurrentStage));
    SetU16(TeamBuf, TeamField::ClubId, quint16(clubId));
    SetU16(TeamBuf, TeamField::ClassId, quint16(classId));
    SetText(TeamBuf, TeamField::Name, 22, name);
    WriteRecordInPlace(rkTeam);
    for (int f = 1; f <= legs; ++f) {
        const qint32 competitorId = AddRelayLegCompetitor(clubId, teamId, f, classId);
        if (addRow) {
            const QString key = PadLeft(QString::number(RunKey(CurrentStage, teamId, f, competitorId)), width);
            // The row holds the key twice. With width 5 and keyWidth 8, key 1234 fills 8
            // characters in the first copy and 5 in the second.
            addRow(PadRight(key, keyWidth) + key);
        }
    }
    if (clubId != 0)
        TransferClubFees(clubId, 0, 0, classId != 0 ? TeamEntryFee(teamId) : 0);
    return teamId;
}

// ---- fees -------------------------------------------------------------------------

namespace {

// These three use the caller's lookup where one is given and the tables otherwise. A lookup must
// leave its record in the same shared buffer, since the fee code reads CompetitorBuf, RunBuf and
// ClassBuf afterwards.
bool FeeCompetitor(const TFeeLookups &l, qint32 id) { return l.Competitor ? l.Competitor(id) : LoadCompetitor(id, false); }
bool FeeRun(const TFeeLookups &l, int stage, int teamId, int leg, qint32 competitorId)
{
    return l.Run ? l.Run(stage, teamId, leg, competitorId) : LoadRunByParts(stage, teamId, leg, competitorId);
}
bool FeeClass(const TFeeLookups &l, int classId) { return l.Class ? l.Class(classId) : LoadClassOrClear(classId); }

// Kind 2 takes id as a team, any other kind as a competitor. For three stages of which the first
// and third are run, mode 0 charges the first stage's fee, mode 1 twice the fee of index 1, mode 2
// the fees of indexes 1 and 3, and mode 3 or above the single fee of index 2, the number of stages
// run.
double EntryFee(qint32 id, int kind, const TFeeLookups &lookups)
{
    WriteLog(QStringLiteral("ZjistiVklad( 1"), 3);
    int feeType = 2;
    if (kind == 2) {
        if (id <= 0 || !LoadRecord(rkTeam, id) || IsRecordDeleted(rkTeam))
            return 0;
        feeType = GetI16(TeamBuf, TeamField::FeeType);
    } else {
        if (!FeeCompetitor(lookups, id))
            return 0;
        feeType = GetU16(CompetitorBuf, CompetitorField::FeeType);
    }
    WriteLog(QStringLiteral("ZjistiVklad( 2"), 3);
    const int stages = qBound(1, StageCount(), 10);
    const int mode = GetU8(EventBuf, EventField::MultiStageFeeMode);
    double fee = 0;
    int counted = 0;
    for (int j = 1; j <= stages; ++j) {
        bool runs = true;
        int classId = 0;
        if (kind == 2) {
            classId = GetU16(TeamBuf, TeamField::ClassId);
            // The run of leg 1 tells whether the team takes part in the stage; with no such run
            // the team counts as running.
            if (FeeRun(lookups, j, id, 1, 0))
                runs = GetU8(RunBuf, R::Runs) != 0;
        } else {
            FeeRun(lookups, j, 0, 0, id);
            runs = GetU8(RunBuf, R::Runs) != 0;
            classId = GetU16(RunBuf, R::ClassId);
        }
        FeeClass(lookups, classId);
        const int n = stages < 2 || mode >= 2 ? j : 1;
        const double v = StageFeeValue(ClassBuf, feeType, n);
        if (stages < 2) {
            if (runs)
                fee = v;
        } else if (mode == 0) {
            // Charged whether or not the first stage is run.
            if (j == 1)
                fee = v;
        } else if (mode == 1 || mode == 2) {
            if (runs)
                fee += v;
        } else if (runs) {
            ++counted;
        }
    }
    WriteLog(QStringLiteral("ZjistiVklad( 3"), 3);
    if (stages >= 2 && mode >= 3)
        fee = StageFeeValue(ClassBuf, feeType, counted);
    // ClassBuf still holds the class of the last stage here, and that class sets the fee for the
    // number of stages.
    WriteLog(QStringLiteral("ZjistiVklad( 4"), 3);
    return fee;
}

} // namespace

double EntryFeeByKind(qint32 id, int kind) { return EntryFee(id, kind, {}); }
double ZjistiVklad(qint32 competitorId) { return EntryFeeByKind(competitorId, 1); }
double ZjistiVklad(qint32 competitorId, const TFeeLookups &lookups) { return EntryFee(competitorId, 1, lookups); }
double TeamEntryFee(qint32 teamId) { return EntryFeeByKind(teamId, 2); }

double CardRentalFee(qint32 competitorId, qint32 teamId, int leg) { return CardRentalFee(competitorId, teamId, leg, {}); }

double CardRentalFee(qint32 competitorId, qint32 teamId, int leg, const TFeeLookups &lookups)
{
    if (!FeeCompetitor(lookups, competitorId))
        return 0;
    double fee = GetFloat(EventBuf, EventField::CardRentFee);
    if (GetU8(EventBuf, EventField::CardRentPerClass)) {
        fee = 0;
        // With a fee per class, the class of the run in the current stage decides; without that
        // run or class the fee is 0.
        if (FeeRun(lookups, CurrentStage, teamId, leg, competitorId)
            && FeeClass(lookups, GetU16(RunBuf, R::ClassId)))
            fee = GetFloat(ClassBuf, K::CardRentalFee);
    }
    const int stages = qBound(1, StageCount(), 10);
    int lent = 0;
    for (int s = 1; s <= stages; ++s)
        if (FeeRun(lookups, s, teamId, leg, competitorId) && GetU8(RunBuf, R::CardLent))
            ++lent;
    // With a fee of 30 and a card lent in three stages, charging per stage gives 90; otherwise the
    // card is charged once, 30.
    if (stages < 2 || GetU8(EventBuf, EventField::CardRentPerStage))
        return fee * lent;
    return lent > 0 ? fee : 0;
}

// Books a fee by its difference from the amount already booked: fee 120 with 100 booked adds 20,
// and fee 0 with 100 booked takes 100 off. The caller must pass exactly what was booked before, or
// the account drifts.
void ZapsatVklad(qint32 clubId, double fee, double booked)
{
    WriteLog(QStringLiteral("ZapsatVklad 1"), 3);
    if (clubId <= 0 || clubId == NoClubId)
        return;
    WriteLog(QStringLiteral("ZapsatVklad 2"), 3);
    if (!LoadRecordInPlace(rkClub, clubId))
        return;
    WriteLog(QStringLiteral("ZapsatVklad 3"), 3);
    AddToClubAccount(ClubField::EntryFee, fee - booked);
    WriteLog(QStringLiteral("ZapsatVklad 4"), 3);
    WriteRecordInPlace(rkClub);
    UpdateClubFeesLabel();
    WriteLog(QStringLiteral("ZapsatVklad 5"), 3);
}

void ZapsatVkladJedn(qint32 competitorId, double booked)
{
    WriteLog(QStringLiteral("ZapsatVkladJedn( 1"), 3);
    const double fee = ZjistiVklad(competitorId);
    WriteLog(QStringLiteral("ZapsatVkladJedn( 2"), 3);
    // Loaded again for its club number, after the fee has been worked out.
    if (!LoadCompetitor(competitorId, false))
        return;
    WriteLog(QStringLiteral("ZapsatVkladJedn( 3"), 3);
    ZapsatVklad(GetU16(CompetitorBuf, CompetitorField::ClubId), fee, booked);
    WriteLog(QStringLiteral("ZapsatVkladJedn( 4"), 3);
}

void BookTeamFee(qint32 teamId, double booked)
{
    // Worked out from the data as it stands now, so changes to the team or its runs must be
    // written before this call.
    const double fee = TeamEntryFee(teamId);
    if (teamId <= 0 || !LoadRecord(rkTeam, teamId) || IsRecordDeleted(rkTeam))
        return;
    ZapsatVklad(GetU16(TeamBuf, TeamField::ClubId), fee, booked);
}

void BookCardRentalFee(qint32 competitorId, qint32 teamId, int leg, double booked)
{
    const double fee = CardRentalFee(competitorId, teamId, leg);
    if (!LoadCompetitor(competitorId, false))
        return;
    const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
    if (clubId <= 0 || clubId == NoClubId || !LoadRecordInPlace(rkClub, clubId))
        return;
    AddToClubAccount(ClubField::CardFee, fee - booked);
    // The count changes only when a rental begins or ends: fee 30 with 0 booked adds one, fee 0
    // with 30 booked removes one, and a mere change of price does both and leaves it.
    int count = GetU16(ClubBuf, ClubField::CardCount);
    if (fee > 0)
        ++count;
    if (booked > 0)
        --count;
    // Held at 0, because -1 stored in 16 unsigned bits would read as 65535.
    SetU16(ClubBuf, ClubField::CardCount, quint16(qMax(count, 0)));
    WriteRecordInPlace(rkClub);
    UpdateClubFeesLabel();
}

} // namespace vesk
