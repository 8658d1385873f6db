/*
 * Writes three printed lists from the event's record tables: one list per club with its entry
 * fees, one by start minute and one by e-card number. Records pass through shared global buffers
 * such as ClubBuf, TeamBuf and RunBuf, so a helper that loads a record may replace what an earlier
 * step left there, and the order of loads matters. The club list works in two phases: it collects
 * sorted text keys for competitors and teams, then cuts the record numbers out of those keys again
 * to write the lines. After a club's lines its counts and sums are stored back in the club record,
 * which is why the fees must be added up before the footer is written.
 */
#include "reports/ClubLists.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/CourseRecord.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Errors.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk {

// ClubStartListReport sets this and the two modes below from the options only when Total is 1; a
// list for one stage uses the values already in place.
bool ClubListClassAllStages = false;
// 0 leaves the card column out, 1 prints the number at the first listed stage only, 2 prints it at
// each stage where the competitor starts.
int ClubListCardsMode = 1;
// Same scale as the card mode: 0 none, 1 first listed stage only, 2 each stage, with blanks where
// the competitor does not start.
int ClubListStartNoMode = 1;

namespace {

using tablesupport::GetDouble;
using tablesupport::SetDouble;

// The widths are read from the event buffer on each call. NatWidth and ClassWidth also lay out the
// sort keys, so they must not change between making a key and cutting it apart.
int NameWidth() { return EventBuf[EventField::EventNameLength]; }
int ClubWidth() { return EventBuf[EventField::EventClubShortNameLength]; }
int NatWidth() { return EventBuf[EventField::EventNatCodeLength]; }
int ClassWidth() { return EventBuf[EventField::EventClassLength]; }
int StartNoWidth() { return EventBuf[EventField::StartNoLength]; }

QString ClassNameOfBuf() { return GetText(ClassBuf, ClassField::Name, 30); }

// Sums are kept in whole hundredths, so adding many amounts builds up no binary rounding error:
// 12.5 becomes 1250, and FromHundredths turns it back.
qint64 ToHundredths(double x) { return std::llround(x * 100); }
double FromHundredths(qint64 h) { return double(h) / 100; }

// Money with two decimals in its width, "." as the decimal point.
QString Money(int width, double x) { return RealToStrF(width, 2, x); }

// Start number of a relay leg from its class and team; 5 blanks when unset.
QString RelayStartNoText(int teamId)
{
    // The caller must have the team's class in ClassBuf; only the team is looked up here.
    const int first = GetU16(ClassBuf, ClassField::FirstStartNo(CurrentStage));
    int noInClass = 0;
    {
        TKeepBuffer keep(rkTeam);
        if (teamId > 0 && LoadRecord(rkTeam, teamId))
            noInClass = GetI16(TeamBuf, TeamField::NoInClass);
    }
    // The class's first start number belongs to team number 1, hence the minus one: a first number
    // of 101 and team number 3 give 103.
    const int n = first + noInClass - 1;
    return n > 0 ? PadLeft(QString::number(n), 5) : Spaces(5);
}

// The start number column of the starter's and e-card lists.
QString RunStartNumberText()
{
    // A run with a leg number belongs to a relay team, so its start number is worked out from
    // class and team. The other branch takes no argument and depends on the records already
    // loaded.
    if (RunBuf[RunField::Leg] != 0)
        return RelayStartNoText(GetU16(RunBuf, RunField::TeamId));
    return CompetitorStartNoText();
}

// A card number of 0 means none; blanks of the same width keep the columns after it in line.
QString ChipText(qint32 chip, int width) { return chip == 0 ? Spaces(width) : PadLeft(QString::number(chip), width); }

// Everything one run of the club list carries from club to club. The lookups set up in the
// constructor capture this, so the object must stay where it was made and must outlive the fee
// calls that use them.
struct TClubListState {
    TReportKind Kind = rkNone;
    bool Mail = false;
    // The widest line so far, raised by Widen and passed to EndReport for the page; the rule under
    // a club's heading uses the value reached by then.
    int Width = 84;
    int Count = 0;
    std::unique_ptr<QStringList> Lines;
    // The club's mail file, gathered and written whole at the club's end.
    QString MailFileName;
    QByteArray MailBytes;
    // Sums of the club being listed, in hundredths.
    qint64 EntrySum = 0;
    qint64 CardSum = 0;
    // Counts a competitor once however many stages have a lent card, and a relay team once for
    // each leg with a rental fee.
    int LentCount = 0;
    // The draw group after each start time ([Reports] ClubListDrawGroup).
    bool DrawGroup = false;
    // The money of the user's locale, as the list began.
    QString DecimalPoint = QLocale().decimalPoint();
    QString CurrencySymbol = QLocale().currencySymbol();
    // The classes of the lines, read once each.
    TPassRecords Records;
    // The competitors' runs found while the keys were made, and the
    // competitors of the keys by record number, for their lines and fees:
    // the list changes neither.
    TListedRuns Runs;
    QHash<qint32, qint32> Competitors; // record number: place in CompetitorBytes, in records
    // Raw records laid end to end: place p begins at byte p * CompetitorBufSize.
    std::vector<quint8> CompetitorBytes;
    TFeeLookups Lookups;

    TClubListState()
    {
        // Stands in for a table read: a kept competitor is copied into CompetitorBuf, one not kept
        // is loaded in the ordinary way.
        Lookups.Competitor = [this](qint32 id) {
            const auto it = Competitors.constFind(id);
            if (it == Competitors.constEnd())
                return LoadCompetitor(id, false);
            std::memcpy(CompetitorBuf, CompetitorBytes.data() + size_t(*it) * CompetitorBufSize, CompetitorBufSize);
            // The record number must change together with the bytes, or code asking for the
            // current competitor would get the number of the one loaded before.
            SetRecordId(rkCompetitor, id);
            return true;
        };
        // Runs holds individual runs only, found by stage and competitor; a run with a team or a
        // leg has to be looked up by all its parts.
        Lookups.Run = [this](int stage, int teamId, int leg, qint32 competitorId) {
            return teamId == 0 && leg == 0 ? Runs.LoadOrRead(stage, competitorId)
                                           : LoadRunByParts(stage, teamId, leg, competitorId);
        };
        Lookups.Class = [this](int classId) {
            if (classId > 0 && Records.Load(rkClass, classId) && !IsRecordDeleted(rkClass))
                return true;
            // A missing or deleted class leaves an empty buffer, so a fee is not worked out from
            // the class loaded before it.
            ClearRecord(rkClass);
            return false;
        };
    }

    // With Mail on, the text goes into the club's file bytes and not into the report. Headings
    // call Report directly, so they reach the report in either mode and the mail file holds just
    // the lines and the footer.
    void Line(const QString &text)
    {
        if (Mail) {
            MailBytes += ToCodePage(text) + "\r\n";
            return;
        }
        Report(text);
    }
    // Kind 0 (the refresh of the accounts) adds no line, also in self-test mode.
    void Report(const QString &text)
    {
        if (Kind != rkNone)
            ReportLine(Lines, text, Count, Kind);
    }
    void Widen(const QString &text) { Width = std::max(Width, int(text.size())); }
};

// Stores the club's counts and sums in its record and writes the footer from the fields just
// filled. The club must be the current club record, and count is the number of competitor lines,
// without teams. A list of lent cards only leaves competitors out, so it returns before its
// partial figures could replace the stored ones.
void WriteClubFooter(TClubListState &st, int count)
{
    const TReportOptions &opt = ReportOptions;
    if (opt.LentCardsOnly)
        return;
    const qint32 clubId = GetRecordId(rkClub);
    if (clubId > 0 && LoadRecordInPlace(rkClub, clubId)) {
        // The count comes from the event record, so it is held within 0 to 10 before it serves as
        // the bound for the fee fields.
        const int items = std::clamp(int(EventBuf[EventField::FeeCount]), 0, 10);
        qint64 fees = 0;
        // Each fee is rounded to hundredths on its own, which drops the inexactness of the stored
        // float: 3 times 0.10 gives exactly 30 hundredths.
        for (int i = 1; i <= items; ++i)
            fees += ToHundredths(GetI32(ClubBuf, ClubField::FeeCount(i)) *
                                 double(GetFloat(EventBuf, EventField::FeeAmounts(i))));
        SetI32(ClubBuf, ClubField::EntryCount, count);
        SetU16(ClubBuf, ClubField::CardCount, quint16(st.LentCount));
        // Without ClubPayments no fees were worked out for the lines and both sums are zero, so
        // the stored amounts are left as they are rather than overwritten with zeros.
        if (opt.ClubPayments) {
            const qint64 penalty = ToHundredths(GetDouble(ClubBuf, ClubField::Penalty));
            SetDouble(ClubBuf, ClubField::EntryFee, FromHundredths(st.EntrySum));
            SetDouble(ClubBuf, ClubField::CardFee, FromHundredths(st.CardSum));
            // For example fees 7650, entries 20000, cards 3000 and no penalty make 30650
            // hundredths, stored as 306.50.
            SetDouble(ClubBuf, ClubField::Payment, FromHundredths(fees + st.EntrySum + st.CardSum + penalty));
        }
        WriteRecordInPlace(rkClub);
        if (opt.ClubPayments) {
            st.Line(QString());
            // Seven captions of 12 columns stand over the seven amounts below in the same order;
            // together they fill 84 columns, the starting Width.
            QString captions;
            for (const QString &c : {GetLangText(QStringLiteral("Vklad"), QStringLiteral("Entry fee")),
                                     GetLangText(QStringLiteral("Pujčovné"), QStringLiteral("Card rent")),
                                     GetLangText(QStringLiteral("Poplatky"), QStringLiteral("Fees")),
                                     GetLangText(QStringLiteral("Pokuta"), QStringLiteral("Penalty")),
                                     GetLangText(QStringLiteral("Zaplatit"), QStringLiteral("To pay")),
                                     GetLangText(QStringLiteral("Zaplaceno"), QStringLiteral("Paid")),
                                     GetLangText(QStringLiteral("Rozdíl"), QStringLiteral("Difference"))})
                captions += PadLeftCut(c, 12);
            st.Line(captions);
            const double payment = GetDouble(ClubBuf, ClubField::Payment);
            // The last amount is paid minus payment, so it is negative while the club still owes:
            // 300.00 paid of 306.50 shows -6.50. It is taken in hundredths to avoid a stray
            // fraction.
            const double paid = GetDouble(ClubBuf, ClubField::Paid);
            const QString amounts = Money(12, GetDouble(ClubBuf, ClubField::EntryFee)) +
                                    Money(12, GetDouble(ClubBuf, ClubField::CardFee)) +
                                    Money(12, FromHundredths(fees)) +
                                    Money(12, GetDouble(ClubBuf, ClubField::Penalty)) + Money(12, payment) +
                                    Money(12, paid) + Money(12, FromHundredths(ToHundredths(paid) - ToHundredths(payment)));
            st.Widen(amounts);
            st.Line(amounts);
        }
        if (opt.ClubFees && items > 0) {
            st.Line(QString());
            QString names, counts, amounts;
            for (int i = 1; i <= items; ++i) {
                const qint32 n = GetI32(ClubBuf, ClubField::FeeCount(i));
                names += PadLeft(GetText(EventBuf, EventField::FeeNames(i), 20).left(10), 10);
                counts += PadLeft(QString::number(n), 10);
                amounts += Money(10, n * double(GetFloat(EventBuf, EventField::FeeAmounts(i))));
            }
            // Ten fees of 10 columns need 100, more than the starting width of 84, so the page has
            // to grow with them.
            st.Widen(names);
            st.Line(names);
            st.Line(counts);
            st.Line(amounts);
        }
        if (st.LentCount > 0)
            st.Line(GetLangText(QStringLiteral("Půjčeno čipů"), QStringLiteral("Lent cards")) + QLatin1Char(':') +
                    QString::number(st.LentCount));
        st.Line(QString());
    }
    // Cleared also when the club record could not be loaded; otherwise this club's sums would be
    // added to those of the next one.
    st.EntrySum = st.CardSum = 0;
    st.LentCount = 0;
}

// The keys of the club list begin with the club: its short name, then its
// ID, so that two clubs of one short name never share a list.
constexpr int ClubKeyWidth = 15;

// Gives the fixed ClubKeyWidth of 15 as long as the short name was read with a limit of 10: "ABC"
// and club 42 give ABC, seven blanks, three blanks and 42. The fixed width lets the line writers
// cut the rest of a key by position.
QString ClubKeyPrefix(const QString &shortName, int clubId)
{
    return PadRight(shortName, 10) + PadLeft(QString::number(clubId), 5);
}

// Writes one competitor's line over the stages from..to and adds the fees to the club's sums.
// ClubBuf must still hold the club, as the short name is read from it.
void WriteCompetitorLine(TClubListState &st, const QString &key, int k, int from, int to)
{
    const TReportOptions &opt = ReportOptions;
    // The key is the club prefix, the nation code and the ID; with a NatWidth of 3 the ID takes
    // the five characters from position 18.
    const int id = key.mid(NatWidth() + ClubKeyWidth, 5).trimmed().toInt();
    double fee = 0;
    if (opt.ClubPayments) {
        fee = ZjistiVklad(id, st.Lookups);
        st.EntrySum += ToHundredths(fee);
        // The rental fee loads the competitor (or clears the buffer) as
        // LoadCompetitor does.
        st.CardSum += ToHundredths(CardRentalFee(id, 0, 0, st.Lookups));
    } else {
        // No fee call has loaded the competitor in this branch, so the name and nation code below
        // need it loaded here.
        st.Lookups.Competitor(id);
    }
    const QString shortName = GetText(ClubBuf, ClubField::ShortName, 10);
    // The line grows in place, part by part.
    QString line;
    line.reserve(160);
    line += PadLeft(QString::number(k), 3);
    if (opt.StartShowId) {
        line += QLatin1Char(' ');
        line += PadLeft(QString::number(id), 5);
    }
    line += QLatin1Char(' ');
    line += PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), NameWidth());
    line += PadRightCut(shortName, ClubWidth());
    line += PadLeftCut(GetText(CompetitorBuf, CompetitorField::NatCode, 10), NatWidth());
    bool lentMarked = false;
    for (int s = from; s <= to; ++s) {
        const bool found = st.Runs.LoadOrRead(s, id);
        // The draw group below is read without looking at found, so the buffer must not keep the
        // run of an earlier stage or competitor.
        if (!found)
            ClearRunRecord();
        // A run record can exist for a stage in which the competitor does not start; found covers
        // the record, starts the taking part.
        const bool starts = found && RunBuf[RunField::Runs] != 0;
        QString lent = Spaces(2);
        if (starts && RunBuf[RunField::CardLent] != 0) {
            lent = GetLangText(QStringLiteral("P"), QStringLiteral("L")) + QLatin1Char(' ');
            lentMarked = true;
        }
        if (ClubListCardsMode > 0) {
            // In mode 1 the first stage shows the card even if the competitor does not start
            // there, and later stages get blanks. In mode 2 each stage shows its own card, blank
            // digits never appearing for a stage that is started with a card. The 9 blanks equal a
            // space, 7 digits and a space.
            if ((s == from || ClubListCardsMode == 2) && (starts || ClubListCardsMode == 1)) {
                line += QLatin1Char(' ');
                line += ChipText(found ? GetI32(RunBuf, RunField::CardNo) : 0, 7);
                line += QLatin1Char(' ');
            } else {
                line += Spaces(9);
            }
            line += lent;
        }
        // With one class column it comes from the first listed stage, started or not. With a
        // column per stage, a stage not started gets blanks, so that the columns stay in line.
        if (s == from || ClubListClassAllStages) {
            st.Records.LoadClass(found ? GetU16(RunBuf, RunField::ClassId) : 0);
            line += QLatin1Char(' ');
            line += starts || !ClubListClassAllStages ? PadRight(ClassNameOfBuf(), ClassWidth()) : Spaces(ClassWidth());
        }
        line += QLatin1Char(' ');
        line += starts ? PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime)) : Spaces(6);
        if (ClubListStartNoMode > 0 && (s == from || ClubListStartNoMode == 2)) {
            if (starts || ClubListStartNoMode == 1) {
                line += QLatin1Char(' ');
                line += CompetitorStartNoText();
            } else {
                line += Spaces(StartNoWidth() + 1);
            }
        }
        if (st.DrawGroup)
            line += PadLeft(QString::number(RunBuf[RunField::StartGroup]), 4);
    }
    if (opt.ClubPayments) {
        line += QLatin1Char(' ');
        line += Money(7, fee).replace(QLatin1Char('.'), st.DecimalPoint);
        line += st.CurrencySymbol;
    }
    // Counted after the stage loop, so lent cards in three stages still add one to the club's
    // count.
    if (lentMarked)
        ++st.LentCount;
    st.Widen(line);
    st.Line(line);
}

// Writes one relay team's line, with the start time of its first leg, and adds the team's entry
// fee and the legs' card fees to the club's sums.
void WriteTeamLine(TClubListState &st, const QString &key)
{
    const TReportOptions &opt = ReportOptions;
    // The key is the club prefix, the class name and the team ID, so the ID begins after
    // ClubKeyWidth plus ClassWidth characters.
    const int id = key.mid(ClassWidth() + ClubKeyWidth, 5).trimmed().toInt();
    double fee = 0;
    // Worked out before the team is loaded, so whatever records the fee needs cannot disturb the
    // team read below.
    if (opt.ClubPayments)
        fee = TeamEntryFee(id);
    if (!LoadRecord(rkTeam, id))
        ClearRecord(rkTeam);
    // The card fee calls in the leg loop may load other records into the shared buffers; the copy
    // is put back before the line is made.
    std::vector<quint8> teamCopy(TeamBuf, TeamBuf + TeamBufSize);
    const int classId = GetU16(TeamBuf, TeamField::ClassId);
    const int legs = LegCountOfClass(classId);
    if (opt.ClubPayments) {
        st.EntrySum += ToHundredths(fee);
        for (int leg = 1; leg <= legs; ++leg) {
            if (!LoadTeamLegRun(CurrentStage, id, leg))
                continue;
            const double cardFee = CardRentalFee(GetU16(RunBuf, RunField::CompetitorId), id, leg);
            st.CardSum += ToHundredths(cardFee);
            // A rented card of a leg counts among the club's rented cards.
            if (cardFee > 0)
                ++st.LentCount;
        }
    }
    std::copy(teamCopy.begin(), teamCopy.end(), TeamBuf);
    st.Records.LoadClass(classId);
    if (!LoadTeamLegRun(CurrentStage, id, 1))
        ClearRunRecord();
    const int first = GetU16(ClassBuf, ClassField::FirstStartNo(CurrentStage));
    const int noInClass = GetI16(TeamBuf, TeamField::NoInClass);
    // Both numbers must be set: a first number of 101 and team number 3 give 103, otherwise the
    // column stays blank.
    const QString startNo = noInClass > 0 && first > 0 ? PadLeft(QString::number(first + noInClass - 1), 5) : Spaces(5);
    QString line = PadRight(ClassNameOfBuf(), ClassWidth()) + QLatin1Char(' ') + startNo + QStringLiteral(" (") +
                   PadLeft(QString::number(id), 4) + QStringLiteral(") ") + QLatin1Char(' ') +
                   PadRight(GetText(TeamBuf, TeamField::Name, 22), 22) + QLatin1Char(' ') +
                   PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime));
    if (opt.ClubPayments)
        line += QLatin1Char(' ') + Money(8, fee) + QLocale().currencySymbol();
    st.Line(line);
}

// True when some stage has the competitor's run (rented card with lentOnly);
// the runs found are kept for the competitor's line.
bool CompetitorHasRun(int id, int stages, bool lentOnly, TListedRuns &runs)
{
    // Looks at all stages even when the list is for one, so a competitor without a run in the
    // current stage still gets a line. It stops at the first match, so runs of later stages may
    // not be kept yet; the line fetches them through LoadOrRead.
    for (int s = 1; s <= stages; ++s) {
        const bool kept = runs.Load(s, id);
        if (!kept && !ReadDataBackCasEtaZav(s, id))
            continue;
        if (!kept)
            runs.Keep(s, id);
        if (!lentOnly || RunBuf[RunField::CardLent] != 0)
            return true;
    }
    return false;
}

// Ends at the first matching leg of any stage. A class with no legs gives false, which leaves its
// teams out of the list. The calls change RunBuf.
bool TeamHasRun(int teamId, int legs, int stages, bool lentOnly)
{
    for (int s = 1; s <= stages; ++s)
        for (int leg = 1; leg <= legs; ++leg)
            if (LoadTeamLegRun(s, teamId, leg) && (!lentOnly || RunBuf[RunField::CardLent] != 0))
                return true;
    return false;
}

} // namespace

// Turns a club's short name into a file name: "A/B" gives "A_B.TXT" and an empty name "-x-.TXT".
// Different names can give the same file, which ClubMailFileNames sorts out.
QString ClubMailFileName(const QString &shortName)
{
    QString name = shortName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("-x-");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // "." and ".." alone would name the folder, not a file in it.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.fill(QLatin1Char('_'));
    return name + QStringLiteral(".TXT");
}

// Needs two passes, because whether a name is shared is known only after the last club has been
// read. The walk goes through ClubBuf and leaves it changed.
QHash<qint32, QString> ClubMailFileNames()
{
    QHash<qint32, QString> shortNames;
    QHash<QString, int> clubsOfName;
    ForEachRecord(rkClub, [&](qint32 id) {
        const QString shortName = GetText(ClubBuf, ClubField::ShortName, 10).trimmed();
        shortNames.insert(id, shortName);
        // Counted in upper case, since file systems that ignore case would put "Abc" and "ABC" in
        // one file. Clubs 12 and 40, both "ABC", end up with ABC-12.TXT and ABC-40.TXT.
        ++clubsOfName[ClubMailFileName(shortName).toUpper()];
        return true;
    });
    QHash<qint32, QString> files;
    for (auto it = shortNames.cbegin(); it != shortNames.cend(); ++it) {
        const QString plain = ClubMailFileName(it.value());
        // Clubs of one short name (or of names that give one file) each get
        // a file of their own, the club's ID added.
        files.insert(it.key(), clubsOfName.value(plain.toUpper()) > 1
                                   ? ClubMailFileName(it.value() + QLatin1Char('-') + QString::number(it.key()))
                                   : plain);
    }
    return files;
}

// Clubs holds short names. The club names are resolved to IDs, the competitors and teams of those
// clubs become sorted keys, and then each club is written from its range of keys, its footer last.
// With Mail the lines go to one file per club and the report keeps the headings.
void ClubStartListReport(TReportKind Kind, int Total, QStringList &Clubs, bool Mail)
{
    const TReportOptions &opt = ReportOptions;
    TClubListState st;
    st.Kind = Kind;
    st.Mail = false;
    st.DrawGroup = ReadAppIniBool(QStringLiteral("Reports"), QStringLiteral("ClubListDrawGroup"), false);
    const int stages = std::clamp(StageCount(), 1, 10);
    int from = CurrentStage, to = CurrentStage;
    if (Total == 1) {
        ClubListClassAllStages = opt.ClubClassAllStages;
        ClubListCardsMode = !opt.ClubCards ? 0 : opt.ClubCardsAllStages ? 2 : 1;
        ClubListStartNoMode = !opt.ClubStartNumbers ? 0 : opt.ClubStartNumbersAllStages ? 2 : 1;
        from = 1;
        to = stages;
    }
    BeginReport(Kind, st.Count, st.Lines);
    const int competitors = RecordCount(rkCompetitor);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("creating list")),
                  2 * competitors);
    TProgressGuard progress;
    // One read of the tables; the clubs' counts and fees in one write batch.
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;

    // Club short names by ID, read once for the keys, and the clubs of each
    // short name: every club of a chosen short name gets a list of its own.
    QHash<int, QString> shortNames;
    QHash<QString, QList<int>> clubsOfName;
    for (qint32 n = FirstRecord(rkClub); n > 0; n = NextRecord(rkClub)) {
        ReadRecordInPlace(rkClub);
        if (IsRecordDeleted(rkClub))
            continue;
        const QString shortName = GetText(ClubBuf, ClubField::ShortName, 10);
        shortNames.insert(GetRecordId(rkClub), shortName);
        clubsOfName[shortName.trimmed()] << GetRecordId(rkClub);
    }
    std::vector<int> listed;
    QSet<int> chosen;
    for (const QString &c : std::as_const(Clubs)) {
        // A name that matches no club adds nothing, and a name given twice adds its clubs once.
        // listed keeps the order of Clubs, with clubs of one name by rising ID; chosen answers the
        // membership tests below.
        QList<int> ids = clubsOfName.value(c.trimmed());
        std::sort(ids.begin(), ids.end());
        for (const int id : std::as_const(ids))
            if (!chosen.contains(id)) {
                chosen.insert(id);
                listed.push_back(id);
            }
    }

    TSortedKeyList compKeys, teamKeys;
    int counter = 0;
    struct TCandidate {
        int Id;
        int Club;
        QString NatCode;
    };
    // Gathered before any run is looked up, because their number decides how the runs are read.
    std::vector<TCandidate> candidates;
    for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
        ReadRecordInPlace(rkCompetitor);
        ProgressStep(++counter);
        const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
        if (club == 0 || club == NoClubId || !chosen.contains(club))
            continue;
        // An ID field of 0 falls back to the record number.
        const int id = GetU16(CompetitorBuf, CompetitorField::Id) > 0 ? GetU16(CompetitorBuf, CompetitorField::Id)
                                                                       : GetRecordId(rkCompetitor);
        const QString natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10);
        if (!IsRecordDeleted(rkCompetitor) && !st.Competitors.contains(GetRecordId(rkCompetitor))) {
            // Taken before the bytes are appended, so the size gives the new record's place: two
            // records already there make it 2.
            st.Competitors.insert(GetRecordId(rkCompetitor), qint32(st.CompetitorBytes.size() / CompetitorBufSize));
            st.CompetitorBytes.insert(st.CompetitorBytes.end(), CompetitorBuf, CompetitorBuf + CompetitorBufSize);
        }
        candidates.push_back({id, club, natCode});
    }
    // A list of much of the event reads the individual runs in one walk
    // instead of looking each up.
    if (qint64(candidates.size()) * stages * 16 > RecordCount(rkRun))
        ForEachRecord(rkRun, [&](qint32) {
            // Relay legs are left out, matching Lookups.Run, which asks this store only for runs
            // without team and leg.
            if (GetU16(RunBuf, RunField::TeamId) == 0 && RunBuf[RunField::Leg] == 0)
                st.Runs.Keep(GetU16(RunBuf, RunField::Stage), GetU16(RunBuf, RunField::CompetitorId));
            return true;
        });
    // Within a club the keys sort by nation code and then by ID; the left padding puts 9 before
    // 10.
    for (const TCandidate &c : candidates)
        if (CompetitorHasRun(c.Id, stages, opt.LentCardsOnly, st.Runs))
            compKeys.Append(ClubKeyPrefix(shortNames.value(c.Club), c.Club) + PadRightCut(c.NatCode, NatWidth()) +
                            PadLeft(QString::number(c.Id), 5));
    QHash<int, std::pair<QString, int>> classes; // name and legs by class ID
    for (qint32 n = FirstRecord(rkTeam); n > 0; n = NextRecord(rkTeam)) {
        ReadRecordInPlace(rkTeam);
        if (IsRecordDeleted(rkTeam))
            continue;
        const int club = GetU16(TeamBuf, TeamField::ClubId);
        if (club == 0 || club == NoClubId || !chosen.contains(club))
            continue;
        // The team's fields are taken out of the buffer before the class and run lookups below.
        const int teamId = GetRecordId(rkTeam);
        const int classId = GetU16(TeamBuf, TeamField::ClassId);
        if (!classes.contains(classId)) {
            // The walk goes on with NextRecord, which is given no position of its own, so the
            // lookups inside the loop run with the team buffer kept.
            TKeepBuffer keep(rkTeam);
            st.Records.LoadClass(classId);
            classes.insert(classId, {ClassNameOfBuf(), LegCountOfClass(classId)});
        }
        const auto &[className, legs] = classes.value(classId);
        {
            TKeepBuffer keep(rkTeam);
            if (!TeamHasRun(teamId, legs, stages, opt.LentCardsOnly))
                continue;
        }
        teamKeys.Append(ClubKeyPrefix(shortNames.value(club), club) + PadRight(className, ClassWidth()) +
                     PadLeft(QString::number(teamId), 5));
    }

    const QString date = Total == 1 ? QString() : StageDateText(CurrentStage);
    // Worked out ahead of the club loop, as the walk over the clubs would replace the club being
    // written.
    const QHash<qint32, QString> mailFiles = Mail ? ClubMailFileNames() : QHash<qint32, QString>();
    // The second half of the progress is shared out evenly: 1000 competitors and 30 clubs advance
    // it by 33 a club.
    const int step = listed.empty() ? 0 : competitors / int(listed.size());
    // Keys of one club lie next to each other in sorted order, so it is enough to find the first
    // one and go on while the prefix matches. A negative position yields an empty list.
    const auto entriesOf = [](const TSortedKeyList &keys, const QString &prefix) {
        QStringList out;
        const QStringList &items = keys.Items();
        for (int i = keys.FindNotBefore(prefix); i >= 0 && i < items.size() && items.at(i).startsWith(prefix); ++i)
            out << items.at(i);
        return out;
    };
    for (size_t i = 0; i < listed.size(); ++i) {
        const qint32 clubId = listed[i];
        const QString prefix = ClubKeyPrefix(shortNames.value(clubId), clubId);
        const QStringList compEntries = entriesOf(compKeys, prefix);
        const QStringList teamEntries = entriesOf(teamKeys, prefix);
        counter += step;
        ProgressStep(counter);
        if (!LoadRecord(rkClub, clubId))
            ClearClubRecord();
        const QString shortName = GetText(ClubBuf, ClubField::ShortName, 10);
        const QString clubName = GetText(ClubBuf, ClubField::Name, 40);
        // The lines load other records, so the club's bytes and record number are saved here and
        // put back before the footer, which finds the club by that number.
        std::vector<quint8> club(ClubBuf, ClubBuf + ClubBufSize);
        const qint32 clubRecord = GetRecordId(rkClub);
        if (Mail) {
            const QString folder = GetMailFolder();
            // Created when first needed; if that fails, the exception ends the whole report.
            if (!QDir(folder).exists() && !QDir().mkpath(folder))
                throw EInOutError(folder + QStringLiteral(": ") +
                                  GetLangText(QStringLiteral("nelze vytvořit"), QStringLiteral("cannot be created")));
            st.MailFileName = folder + QLatin1Char('/') + mailFiles.value(clubId, ClubMailFileName(shortName));
            // Without this the file would also contain the lines of the clubs before it.
            st.MailBytes.clear();
        }
        // The first club gets a blank line even with new pages on, so the report does not begin
        // with a page break.
        st.Report(opt.StartNewPages && i > 0 ? QStringLiteral("<FF>") : QStringLiteral(" "));
        st.Report(QStringLiteral("<B>") + GetLangText(QStringLiteral("Startovka oddílu"), QStringLiteral("Club start list")) +
                       QStringLiteral(": ") + shortName + QStringLiteral(" - ") + PadRight(clubName, 40) +
                  QLatin1Char(' ') + date);
        st.Report(QStringLiteral("<B>") + RepeatChar(std::min(st.Width, 255), QLatin1Char('-')));
        // Switched on after the headings and off again after the footer, so that the next club's
        // headings start from the plain state.
        st.Mail = Mail;
        int k = 0;
        for (const QString &key : compEntries)
            WriteCompetitorLine(st, key, ++k, from, to);
        for (const QString &key : teamEntries)
            WriteTeamLine(st, key);
        std::copy(club.begin(), club.end(), ClubBuf);
        SetRecordId(rkClub, clubRecord);
        WriteClubFooter(st, int(compEntries.size()));
        st.Mail = false;
        QString error;
        // Written once the footer has been added, so the file holds the club's complete list.
        if (Mail && !WriteFileWhole(st.MailFileName, st.MailBytes, &error))
            throw EInOutError(error);
    }
    ProgressStop();
    EndReport(Kind, st.Lines, GetLangText(QStringLiteral("Startovka oddílu"), QStringLiteral("Club start list")),
              EventReportTitle(), st.Width, true);
}

// Refreshes the accounts stored in the club records by running the list over all stages with Kind
// rkNone, which produces no report lines.
void AllClubsStartListReport()
{
    // The stored accounts must hold all five fields whatever the last
    // dialog chose; the user's options and column modes stay as they were.
    const TReportOptions options = ReportOptions;
    const bool classAll = ClubListClassAllStages;
    const int cards = ClubListCardsMode, startNo = ClubListStartNoMode;
    // Set up before the options change, so they come back even if the report throws. The column
    // modes need it too, because a list with Total 1 overwrites them.
    TScopeGuard restore([&] {
        ReportOptions = options;
        ClubListClassAllStages = classAll;
        ClubListCardsMode = cards;
        ClubListStartNoMode = startNo;
    });
    // With this on, WriteClubFooter would return before storing anything.
    ReportOptions.LentCardsOnly = false;
    ReportOptions.ClubPayments = true;
    QStringList clubs = GetClassList(2, 1, 0);
    ClubStartListReport(rkNone, 1, clubs, false);
}

// Collects the stage's starting runs, sorts them by time and writes them under a heading for each
// minute. A StartNumber above 0 keeps just the runs whose class has a course from that start
// place.
void StarterStartListReport(TReportKind Kind, int StartNumber)
{
    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(Kind, count, lines);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("creating list")),
                  RecordCount(rkCompetitor));
    TProgressGuard progress;
    const TRecordReadPass pass;
    TPassRecords records;
    const bool withCourse = ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("StarterListCourse"), false);
    const bool relayStage = StageRelay(CurrentStage);
    // The page takes the widest line: long names and courses fit it.
    int widest = 90;

    // The runs of the stage in start-time order (equal times in record order).
    struct TStart {
        double Time;
        qint32 Run;
    };
    std::vector<TStart> starts;
    int counter = 0;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        ProgressStep(++counter);
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || RunBuf[RunField::Runs] == 0)
            continue;
        const TPackedTime start = ReadPackedTime(RunBuf, RunField::StartTime);
        // In a relay stage a run needs a real start time to be listed; in other stages runs
        // belonging to a team are left out instead.
        if (relayStage ? start.Minutes >= NoTimeMinutes : GetU16(RunBuf, RunField::TeamId) != 0)
            continue;
        starts.push_back({PackedTimeToReal(start), GetRecordId(rkRun)});
    }
    std::stable_sort(starts.begin(), starts.end(), [](const TStart &a, const TStart &b) { return a.Time < b.Time; });

    const QString dashes = RepeatChar(63, QLatin1Char('-'));
    const QString heading = QStringLiteral("<B>") + GetLangText(QStringLiteral("Startovní čas"), QStringLiteral("Start time")) +
                            QStringLiteral(": ");
    // -200 marks that no starter has been written yet.
    int lastMinute = -200;
    int j = 0, total = 0;
    for (const TStart &s : starts) {
        if (!LoadRecord(rkRun, s.Run))
            continue;
        const int competitorId = GetU16(RunBuf, RunField::CompetitorId);
        if (competitorId > 0 && FindRecord(rkCompetitor, CompetitorKey(competitorId)) > 0) {
            ReadRecordInPlace(rkCompetitor);
            records.LoadClass(GetU16(RunBuf, RunField::ClassId));
            if (StartNumber > 0) {
                // Runs left out here do not reach the heading code, so the minutes advance only
                // with starters that are listed. A class without a readable course is left out as
                // well.
                const int courseId = ClassCourseId(ClassBuf, CurrentStage);
                const bool loaded = courseId > 0 && records.Load(rkCourse, courseId);
                if (!loaded || GetU16(CourseBuf, CourseField::StartPlace) != StartNumber)
                    continue;
            }
            records.LoadClubOfCompetitor();
        } else {
            // No competitor record: the run's own class, an empty club.
            ClearRecord(rkCompetitor);
            ClearRecord(rkClub);
            records.LoadClass(GetU16(RunBuf, RunField::ClassId));
            if (StartNumber > 0)
                continue;
        }
        const double t = s.Time;
        const int minute = int(std::trunc(t));
        // Makes the headings begin at the first starter's minute: a start at 5.5 sets this to 4,
        // so just minute 5 is announced. If the next start is at 8, minutes 6, 7 and 8 each get a
        // heading, the empty ones included.
        if (lastMinute == -200)
            lastMinute = minute - 1;
        if (minute != lastMinute) {
            // Values from here up are not minutes of the clock. They get one heading without a
            // time; the loop below would write a heading for each minute up to the value.
            if (t >= FirstResultState) {
                ReportLine(lines, heading + Spaces(4) + Spaces(2) + Spaces(4) + QLatin1Char(' ') + dashes, count, Kind);
            } else {
                for (int m = lastMinute + 1; m <= minute; ++m) {
                    TPackedTime p;
                    RealToPackedTime(p, m);
                    ReportLine(lines, QString(), count, Kind);
                    ReportLine(lines, heading + QString::number(m) + Spaces(2) + PackedTimeToClockText(p) +
                                          QLatin1Char(' ') + dashes,
                               count, Kind);
                }
            }
            // Numbering starts again under each new heading, while total runs on through the list.
            j = 1;
        }
        QString courseText;
        if (withCourse) {
            const int courseId = ClassCourseId(ClassBuf, CurrentStage);
            if (courseId > 0 && records.Load(rkCourse, courseId))
                courseText = (QLatin1Char(' ') + GetText(CourseBuf, CourseField::Name, 30)).left(31);
        }
        const QString line = PadLeft(QString::number(j), 4) + QLatin1Char(' ') + PadRight(ClassNameOfBuf(), ClassWidth()) +
                             QLatin1Char(' ') + PadLeft(QString::number(competitorId), 5) + QLatin1Char(' ') +
                             PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), NameWidth()) +
                             PadRightCut(GetText(ClubBuf, ClubField::ShortName, 10), ClubWidth()) +
                             PadRightCut(GetText(CompetitorBuf, CompetitorField::NatCode, 10), NatWidth()) +
                             QLatin1Char(' ') + PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime)) +
                             QLatin1Char(' ') + ChipText(GetI32(RunBuf, RunField::CardNo), 7) + RunStartNumberText() +
                             courseText;
        widest = std::max(widest, int(line.size()));
        ReportLine(lines, line, count, Kind);
        ++total;
        ++j;
        lastMinute = minute;
    }
    ReportLine(lines, QString(), count, Kind);
    ReportLine(lines, GetLangText(QStringLiteral("Celkem:"), QStringLiteral("Total:")) + QLatin1Char(' ') +
                          QString::number(total),
               count, Kind);
    ProgressStop();
    QString title = GetLangText(QStringLiteral("Startovka pro startéra"), QStringLiteral("Start list for start"));
    if (StartNumber > 0)
        title += QStringLiteral(" - ") + GetLangText(QStringLiteral("Start"), QStringLiteral("Start")) + QLatin1Char(' ') +
                 QString::number(StartNumber);
    EndReport(Kind, lines, title, EventReportTitle(), widest, true);
}

// Lists the current stage's runs by card number, or just those with lent cards if that option is
// on. It does not ask whether the competitor starts, unlike the starter's list.
void ECardStartListReport(TReportKind Kind)
{
    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(Kind, count, lines);
    int widest = 80;
    const int runs = RecordCount(rkRun);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("creating list")),
                  runs + RecordCount(rkCompetitor));
    TProgressGuard progress;
    const TRecordReadPass pass;
    TPassRecords records;
    TSortedKeyList keys;
    int counter = 0;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        ProgressStep(++counter);
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage)
            continue;
        if (ReportOptions.ECardsLentOnly && RunBuf[RunField::CardLent] == 0)
            continue;
        // Padding makes text order equal number order: card 512345 of run 27 becomes four blanks,
        // 512345, three blanks and 27. Runs without a card sort first, and runs sharing one card
        // stand together by record number.
        keys.Append(PadLeft(QString::number(GetI32(RunBuf, RunField::CardNo)), 10) +
                 PadLeft(QString::number(GetRecordId(rkRun)), 5));
    }
    int k = 0;
    for (const QString &key : keys.Items()) {
        ProgressStep(++counter);
        if (!LoadRecord(rkRun, key.mid(10).trimmed().toInt()))
            continue;
        // Counted after the run has loaded, so the numbering has no gaps and the total equals the
        // lines written.
        ++k;
        const int competitorId = GetU16(RunBuf, RunField::CompetitorId);
        if (competitorId > 0 && FindRecord(rkCompetitor, CompetitorKey(competitorId)) > 0) {
            ReadRecordInPlace(rkCompetitor);
            records.LoadClubOfCompetitor();
        } else {
            ClearRecord(rkCompetitor);
            ClearRecord(rkClub);
        }
        // The class comes from the run, so it is shown even when the competitor record is missing.
        records.LoadClass(GetU16(RunBuf, RunField::ClassId));
        const QString line = PadLeft(QString::number(k), 4) + QLatin1Char(' ') + PadRight(ClassNameOfBuf(), 30) +
                             QLatin1Char(' ') + PadLeft(QString::number(competitorId), 5) + QLatin1Char(' ') +
                             PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), NameWidth()) +
                             PadRightCut(GetText(ClubBuf, ClubField::ShortName, 10), ClubWidth()) +
                             PadRightCut(GetText(CompetitorBuf, CompetitorField::NatCode, 10), NatWidth()) +
                             QLatin1Char(' ') + PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime)) +
                             ChipText(GetI32(RunBuf, RunField::CardNo), 8) + RunStartNumberText();
        widest = std::max(widest, int(line.size()));
        ReportLine(lines, line, count, Kind);
    }
    ReportLine(lines, QString(), count, Kind);
    ReportLine(lines, GetLangText(QStringLiteral("Celkem"), QStringLiteral("Total")) + QLatin1Char(':') +
                          QString::number(k),
               count, Kind);
    ProgressStop();
    EndReport(Kind, lines, GetLangText(QStringLiteral("Startovka dle e-průkazů"), QStringLiteral("Start list by e-cards")),
              EventReportTitle(), widest, true);
}

} // namespace vesk
