/*
 * Builds the control lists of an event: clubs with their fees, classes with starts and maps,
 * runners who hold a card but have no run time, doubled national codes and e-cards, and points
 * summed by club. The reports open with BeginReport, add text through ReportLine or ReportLines
 * and hand the result to EndReport with a title and width. Records are read into shared buffers
 * such as RunBuf, ClassBuf and CompetitorBuf, so a lookup in the middle of a scan has to keep or
 * copy what is still needed. Counts and sums come from SQL where the event tables allow it and
 * from a record scan otherwise. Two lists also change stored data: the class list rewrites the
 * classes' competitor counts, and the club list has the booked fees refreshed first.
 */
#include "reports/ControlLists.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "platform/db/DbTable.h"
#include "reportcore/ReportCore.h"
#include "reports/ClubLists.h"
#include "reports/ReportsPorts.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace vesk {

// A competitor whose stored name equals this text exactly counts as a vacant place. The SQL query
// and the record scan of the class list both compare with it, so a change here affects both paths
// alike.
QString VacantCompetitorName = QStringLiteral("Vakant");

namespace {

using tablesupport::GetDouble;
using tablesupport::SetDouble;

int NameWidth() { return EventBuf[EventField::EventNameLength]; }
int ClubWidth() { return EventBuf[EventField::EventClubShortNameLength]; }

QString Money(int width, double x) { return RealToStrF(width, 2, x); }

// The money figures of one row. The club rows and the total row share this type so that both print
// through FeeColumns and stay aligned.
struct TClubMoney {
    double EntryFee = 0, CardFee = 0, Fees = 0, Penalty = 0, Payment = 0, Paid = 0;
    int CardNo = 0;
};

QString FeeColumns(const TClubMoney &m)
{
    // The last column is paid minus to pay, worked out in whole hundredths so that binary
    // fractions leave no stray cent. Paid 100.10 against 250.30 gives 10010 - 25030 = -15020,
    // printed as -150.20; a negative figure is still owed.
    return Money(9, m.EntryFee) + Money(9, m.CardFee) + PadLeft(QString::number(m.CardNo), 3) + Money(9, m.Fees) +
           Money(9, m.Penalty) + Money(9, m.Payment) + QLatin1Char(' ') + Money(9, m.Paid) + QLatin1Char(' ') +
           Money(9, (std::llround(m.Paid * 100) - std::llround(m.Payment * 100)) / 100.0);
}

// The result tells whether the question was answered at all, and the answer itself comes back in
// the parameter. A dialog closed without Yes or No returns false, which callers take as cancelling
// the report.
bool Ask(const QString &czech, const QString &english, bool &answer)
{
    const int r = MyMessageDlg(QString(), GetLangText(czech, english), mtConfirmation, mbYes | mbNo, 0);
    answer = r == mrYes;
    return r == mrYes || r == mrNo;
}

// Runs a read-only query on the event database when the kinds live there.
bool EventQuery(const QString &sql, const QVariantList &params, const std::function<void(const QVariantList &)> &onRow)
{
    // False means that nothing was run and the caller has to scan the records itself. Both kinds
    // are required even for a query on runs alone, since the other queries join runs with
    // competitors.
    if (!IsTableKind(rkRun) || !IsTableKind(rkCompetitor))
        return false;
    EventDatabase().Backend().query(sql, params, onRow);
    return true;
}

bool IsVacantName(const quint8 *competitor)
{
    return GetText(competitor, CompetitorField::Name, 40) == VacantCompetitorName;
}

} // namespace

// The fees come from the caller because the sum of count times price is worked out there; the
// other figures are read from the club record as it stands, so that record must be up to date.
QString ClubFeeColumns(const quint8 *club, double fees)
{
    TClubMoney m;
    m.EntryFee = GetDouble(club, ClubField::EntryFee);
    m.CardFee = GetDouble(club, ClubField::CardFee);
    m.CardNo = GetU16(club, ClubField::CardCount);
    m.Fees = fees;
    m.Penalty = GetDouble(club, ClubField::Penalty);
    m.Payment = GetDouble(club, ClubField::Payment);
    m.Paid = GetDouble(club, ClubField::Paid);
    return FeeColumns(m);
}

// Lists the clubs with their fees, optionally followed by a line of item counts and a line of item
// amounts per club, and closes with totals in the same columns.
void ClubListReport(TReportKind Kind)
{
    bool writeFees = false, writeCounts = false;
    // Both questions come before any work, so cancelling either one leaves the stored fees
    // untouched and opens no report.
    if (!Ask(QStringLiteral("Vypsat poplatky?"), QStringLiteral("Write fees?"), writeFees) ||
        !Ask(QStringLiteral("Vypsat počty k poplatkům?"), QStringLiteral("Write counts for fees?"), writeCounts))
        return;
    // Has to run before the loop below, which prints counts, fees and payments straight from the
    // club records.
    AllClubsStartListReport();

    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(Kind, count, lines);
    const QStringList clubs = GetClassList(2, 1, 0);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam oddílů"), QStringLiteral("creating list")),
                  int(clubs.size()));
    TProgressGuard progress;
    const QString heading =
        GetLangText(QStringLiteral("Poř. Zkratka  Název                           Země   Poč.    Vklad Půjčovné Průk. "
                                   "Poplatky Pokuta Zaplatit Zaplaceno    Rozdíl"),
                    QStringLiteral("No.  Short name Name                         Country  No.    Entry    Rent Cards   "
                                   "Fees   Penalty  To pay     Paid Difference"));
    int width = int(heading.size());
    ReportLine(lines, heading, count, Kind);
    ReportLine(lines, QString(), count, Kind);
    // Items are numbered from 1 and itemCounts has 11 places, so the limit of 10 keeps every index
    // inside the array whatever the event record holds.
    const int items = std::clamp(int(EventBuf[EventField::FeeCount]), 0, 10);
    auto price = [](int i) { return double(GetFloat(EventBuf, EventField::FeeAmounts(i))); };
    if (writeFees || writeCounts) {
        QString names;
        for (int i = 1; i <= items; ++i)
            names += PadLeft(GetText(EventBuf, EventField::FeeNames(i), 20).left(10), 10);
        // Ten items take 100 characters and may outgrow a shorter heading. The width also sets the
        // length of the dashed rule and the page width given to EndReport.
        width = std::max(width, int(names.size()));
        ReportLine(lines, names, count, Kind);
        ReportLine(lines, QString(), count, Kind);
    }
    TClubMoney sum;
    qint64 countSum = 0;
    std::array<qint64, 11> itemCounts{};
    int n = 0;
    for (const QString &shortName : clubs) {
        ProgressStep(n);
        const qint32 id = FindClubByShortName(shortName);
        // A name that leads to no loadable club is passed over before the row number goes up, so
        // the printed numbering has no gaps.
        if (id <= 0 || !LoadRecord(rkClub, id))
            continue;
        ++n;
        double fees = 0;
        QString countLine, feeLine;
        // Counts of 3 and 2 at prices 50 and 20 give the amounts 150.00 and 40.00 and fees of 190.
        // The two detail lines are built in any case and written further down as the user chose.
        for (int i = 1; i <= items; ++i) {
            const qint32 c = GetI32(ClubBuf, ClubField::FeeCount(i));
            fees += c * price(i);
            itemCounts[size_t(i)] += c;
            countLine += PadLeft(QString::number(c), 10);
            feeLine += Money(10, c * price(i));
        }
        const int clubCount = GetI32(ClubBuf, ClubField::EntryCount);
        ReportLine(lines,
                   PadLeft(QString::number(n), 3) + QLatin1Char(' ') + PadRight(shortName, ClubWidth()) +
                       QLatin1Char(' ') + PadRight(GetText(ClubBuf, ClubField::Name, 40), 40) + QLatin1Char(' ') +
                       PadRight(GetText(ClubBuf, ClubField::Country, 3), 3) + QLatin1Char(' ') +
                       PadLeft(QString::number(clubCount), 3) + QLatin1Char(' ') + ClubFeeColumns(ClubBuf, fees),
                   count, Kind);
        if (writeCounts)
            ReportLine(lines, countLine, count, Kind);
        if (writeFees)
            ReportLine(lines, feeLine, count, Kind);
        countSum += clubCount;
        sum.EntryFee += GetDouble(ClubBuf, ClubField::EntryFee);
        sum.CardFee += GetDouble(ClubBuf, ClubField::CardFee);
        sum.CardNo += GetU16(ClubBuf, ClubField::CardCount);
        sum.Fees += fees;
        sum.Penalty += GetDouble(ClubBuf, ClubField::Penalty);
        sum.Payment += GetDouble(ClubBuf, ClubField::Payment);
        sum.Paid += GetDouble(ClubBuf, ClubField::Paid);
    }
    ReportLine(lines, RepeatChar(width, QLatin1Char('-')), count, Kind);
    // The blanks repeat the widths of the number, short name, name and country columns above, so
    // the totals stand under their figures. A change to a column in the club row needs the same
    // change here.
    ReportLine(lines,
               Spaces(3) + QLatin1Char(' ') + Spaces(ClubWidth()) + QLatin1Char(' ') + Spaces(40) + QLatin1Char(' ') +
                   Spaces(3) + QLatin1Char(' ') + PadLeft(QString::number(countSum), 3) + QLatin1Char(' ') +
                   FeeColumns(sum),
               count, Kind);
    if (writeCounts) {
        QString line;
        for (int i = 1; i <= items; ++i)
            line += PadLeft(QString::number(itemCounts[size_t(i)]), 10);
        ReportLine(lines, line, count, Kind);
    }
    if (writeFees) {
        QString line;
        // The price of an item is the same for all clubs, so the total count times the price
        // equals the sum of the clubs' amounts.
        for (int i = 1; i <= items; ++i)
            line += Money(10, itemCounts[size_t(i)] * price(i));
        ReportLine(lines, line, count, Kind);
    }
    ProgressStop();
    EndReport(Kind, lines, GetLangText(QStringLiteral("Výpis oddílů"), QStringLiteral("List of clubs")), EventReportTitle(),
              width, true);
}

// Recounts the starts of each class in the current stage, stores the counts in the class records
// and then prints them beside vacant places and maps. The printing loop reads the stored counts
// back, so the order of reset, count, store and print matters.
void ClassSummaryReport(TReportKind Kind)
{
    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(Kind, count, lines);
    const int classCount = RecordCount(rkClass);
    ProgressStart(GetLangText(QStringLiteral("vytvářím seznam "), QStringLiteral("creating list")), classCount);
    TProgressGuard progress;
    ReportLine(lines,
               Spaces(4) + GetLangText(QStringLiteral("NÁZEV     POČET VAKANTŮ  ZÁVODNÍKŮ   MAP  CHYBÍ"),
                                       QStringLiteral("NAME      COUNT VACANTS  COMPETITORS MAPS MISSING")),
               count, Kind);

    // The storing loop further down visits just the classes that have starts. Without this reset a
    // class that lost its last start would keep its old count.
    for (qint32 id = FirstRecord(rkClass); id > 0; id = NextRecord(rkClass)) {
        ReadRecordInPlace(rkClass);
        SetU16(ClassBuf, ClassField::CompetitorCount, 0);
        WriteRecordInPlace(rkClass);
    }
    // Starts and vacant places per class in the stage.
    QHash<int, int> starts, vacants;
    const QString startsSql = QStringLiteral("SELECT Id_Categ, COUNT(*) AS pocet FROM RUN WHERE StageNo = ? AND Run = ? "
                                             "GROUP BY Id_Categ");
    // The join drops runs whose competitor is missing, so such a run counts as a start but not as
    // vacant. The record scan below gives the same result when LoadCompetitor fails.
    const QString vacantSql = QStringLiteral("SELECT r.Id_Categ, COUNT(*) AS pocet FROM RUN r JOIN PERSON p "
                                             "ON p.Id_Comp = r.Id_Comp WHERE r.StageNo = ? AND r.Run = ? AND p.Name = ? "
                                             "GROUP BY r.Id_Categ");
    // The second query runs only if the first one was accepted; a refusal of either sends the
    // whole count to the record scan.
    const bool viaSql =
        EventQuery(startsSql, {CurrentStage, QStringLiteral("1")},
                   [&](const QVariantList &row) { starts[row.at(0).toInt()] = row.at(1).toInt(); }) &&
        EventQuery(vacantSql, {CurrentStage, QStringLiteral("1"), VacantCompetitorName},
                   [&](const QVariantList &row) { vacants[row.at(0).toInt()] = row.at(1).toInt(); });
    if (!viaSql) {
        // Emptied so that the scan, which adds to these counts, cannot count on top of rows a
        // query has already delivered.
        starts.clear();
        vacants.clear();
        for (qint32 r = FirstRecord(rkRun); r > 0; r = NextRecord(rkRun)) {
            ReadRecordInPlace(rkRun);
            if (GetU16(RunBuf, RunField::Stage) != CurrentStage || RunBuf[RunField::Runs] == 0)
                continue;
            const int classId = GetU16(RunBuf, RunField::ClassId);
            ++starts[classId];
            // Looking up the competitor happens inside the walk through the runs, so the run
            // buffer is kept for the length of this step.
            TKeepBuffer keep(rkRun);
            if (LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false) && IsVacantName(CompetitorBuf))
                ++vacants[classId];
        }
    }
    for (auto it = starts.cbegin(); it != starts.cend(); ++it) {
        // Starts without a class, or with a class number that no longer loads, have no record to
        // hold the count and are left out.
        if (it.key() <= 0 || !LoadRecordInPlace(rkClass, it.key()))
            continue;
        const int courseId = ClassCourseId(ClassBuf, CurrentStage);
        bool relay = false;
        if (courseId > 0) {
            TKeepBuffer keep(rkClass);
            // A class counts as relay when its course in this stage has two or more legs. Its
            // stored count then stays at the zero set above; a class without a course is treated
            // as an individual one.
            relay = LoadRecord(rkCourse, courseId) && CourseBuf[CourseField::Legs] >= 2;
        }
        if (relay)
            continue;
        SetU16(ClassBuf, ClassField::CompetitorCount, quint16(it.value()));
        WriteRecordInPlace(rkClass);
    }

    int n = 0;
    qint64 sumC = 0, sumV = 0, sumM = 0, sumShort = 0;
    for (qint32 i = 1; i <= classCount; ++i) {
        const qint32 id = NthClassId(i);
        if (id <= 0 || !LoadRecord(rkClass, id))
            continue;
        ProgressStep(++n);
        const int c = GetU16(ClassBuf, ClassField::CompetitorCount);
        const int v = vacants.value(id, 0);
        const int m = GetU16(ClassBuf, ClassField::MapCount(CurrentStage));
        // Maps missing, as a negative number or zero; vacant places need no map. With 40 starts, 3
        // of them vacant, and 35 maps the result is 35 + 3 - 40 = -2, while 50 maps would give 13
        // and are cut to 0.
        const int shortage = std::min(m + v - c, 0);
        ReportLine(lines,
                   PadLeft(QString::number(n), 3) + QLatin1Char(' ') +
                       PadRight(GetText(ClassBuf, ClassField::Name, 30), 30) + QLatin1Char(' ') +
                       PadLeft(QString::number(c), 4) + QLatin1Char(' ') + PadLeft(QString::number(v), 4) + Spaces(5) +
                       PadLeft(QString::number(c - v), 4) + Spaces(7) + PadLeft(QString::number(m), 4) +
                       QLatin1Char(' ') + PadLeft(QString::number(shortage), 4),
                   count, Kind);
        sumC += c;
        sumV += v;
        sumM += m;
        // Adds the shortages class by class, so spare maps in one class do not hide a lack in
        // another.
        sumShort += shortage;
    }
    ReportLine(lines, RepeatChar(50, QLatin1Char('-')), count, Kind);
    ReportLine(lines,
               Spaces(4) + PadRight(GetLangText(QStringLiteral("Celkem:"), QStringLiteral("Total:")), 30) +
                   QLatin1Char(' ') + PadLeft(QString::number(sumC), 4) + QLatin1Char(' ') +
                   PadLeft(QString::number(sumV), 4) + Spaces(5) + PadLeft(QString::number(sumC - sumV), 4) + Spaces(7) +
                   PadLeft(QString::number(sumM), 4) + QLatin1Char(' ') + PadLeft(QString::number(sumShort), 4),
               count, Kind);
    ProgressStop();
    EndReport(Kind, lines, GetLangText(QStringLiteral("Seznam kategorií"), QStringLiteral("List of classes")),
              EventReportTitle(), 80, true);
}

// Finds the lowest use number from 0 to 9 that the card does not have yet: with uses 0 and 1
// listed it returns 2. The list must be sorted for the binary search, and the card must be padded
// just as in the entries. When all ten are taken it returns 0, an entry that already exists.
int NextCardUse(const QString &Card, const QStringList &SortedEntries)
{
    for (int use = 0; use <= 9; ++use)
        if (!std::binary_search(SortedEntries.cbegin(), SortedEntries.cend(), Card + QString::number(use)))
            return use;
    return 0;
}

// Takes the card number out of one backup line; type is the index in the file type list of
// NotFinishedReport. The result is 0 when the line holds no usable number, as with a heading.
qint32 BackupLineCard(int type, const QString &line)
{
    // Text that is not a whole number, is zero or negative, or does not fit 32 bits becomes 0,
    // which the callers read as no card.
    auto number = [](const QString &text) {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok && v > 0 && v <= std::numeric_limits<qint32>::max() ? qint32(v) : 0;
    };
    switch (type) {
    case 0: {
        qint32 card = 0;
        // Looks at eight fields of 8 characters, 22 apart, starting at 6, 28, 50 and so on up to
        // 160. The last field with a valid number wins, and positions past the end of a short line
        // yield 0.
        for (int p = 1; p <= 8; ++p) {
            const qint32 c = number(line.mid(22 * p - 16, 8));
            if (c != 0)
                card = c;
        }
        return card;
    }
    case 1: {
        // The card stands between the first and second tab, or runs to the end of the line when
        // there is just one tab.
        const qsizetype first = line.indexOf(QLatin1Char('\t'));
        if (first < 0)
            return 0;
        const qsizetype second = line.indexOf(QLatin1Char('\t'), first + 1);
        return number(second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1));
    }
    // The second field between semicolons; a line without a semicolon gives empty text and so 0.
    default: return number(line.section(QLatin1Char(';'), 1, 1));
    }
}

// Lists the runs of the current stage that have a card but no run time. With a station backup the
// list shrinks to cards found in it, and a second part names backup entries that match no run.
void NotFinishedReport(TReportKind Kind)
{
    bool compare = false;
    if (!Ask(QStringLiteral("Porovnat s SI startovní jednotkou?"), QStringLiteral("Compare to SI start station"), compare))
        return;
    QStringList backup; // card padded to 10 + use, sorted
    if (compare) {
        const QStringList types = {QStringLiteral("SI Manager"), QStringLiteral("SI Config - TXT"),
                                   QStringLiteral("SI Config - CSV (;)")};
        const QString caption = GetLangText(QStringLiteral("Typ souboru"), QStringLiteral("File type"));
        // Without a chooser the semicolon CSV format is taken. A result outside 0 to 2 ends the
        // report before a file is asked for.
        const int type = ReportsPorts.ReportListChooser ? ReportsPorts.ReportListChooser(caption, types, 2) : 2;
        if (type < 0 || type > 2)
            return;
        // The variable goes into the dialog holding the file filter and is used afterwards as the
        // path of the chosen file.
        QString fileName = QStringLiteral("CSV |*.csv|Text |*.txt");
        if (!OpenFileDialog(GetLangText(QStringLiteral("Výpis SI kontroly"), QStringLiteral("SI station backup")),
                            fileName) ||
            fileName.isEmpty())
            return;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            MyMessageDlg(QString(), fileName + QStringLiteral(": ") + file.errorString(), mtError, mbOK, 0);
            return;
        }
        // Lines longer than any backup record are cut, not read whole.
        while (!file.atEnd()) {
            const QString line = QString::fromLatin1(file.readLine(4096)).trimmed();
            const qint32 card = BackupLineCard(type, line);
            if (card == 0)
                continue;
            // Padding to 10 places fits any positive 32-bit number, makes text order follow number
            // order and lets the card and its use be cut apart again by position. Card 123456 at
            // first use becomes four blanks, 123456 and then 0.
            const QString padded = PadLeft(QString::number(card), 10);
            const QString entry = padded + QString::number(NextCardUse(padded, backup));
            // Inserting at the lower bound keeps the list sorted, which NextCardUse relies on for
            // the next line. The comparison matters once a card has used up its ten numbers: its
            // entry then exists and is not added again.
            const auto at = std::lower_bound(backup.begin(), backup.end(), entry);
            if (at == backup.end() || *at != entry)
                backup.insert(at, entry);
        }
    }

    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(Kind, count, lines);
    const int runs = RecordCount(rkRun);
    // One half of the range is for the walk through the runs, the other for the backup entries,
    // whose number is not tied to the number of runs.
    ProgressStart(QString(), 2 * runs);
    TProgressGuard progress;
    int step = 0, k = 0;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        ProgressStep(++step);
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || RunBuf[RunField::Runs] == 0)
            continue;
        const qint32 card = GetI32(RunBuf, RunField::CardNo);
        // NoTimeMinutes marks a run without a time. Runs without a card are skipped because they
        // could not be matched with a station backup.
        if (card <= 0 || ReadPackedTime(RunBuf, RunField::RunTime).Minutes != NoTimeMinutes)
            continue;
        const QString padded = PadLeft(QString::number(card), 10);
        const int use = RunBuf[RunField::CardUse];
        // When comparing, a runner is listed only if the same card with the same use was read at
        // the station, so those who never started there drop out.
        if (compare && !std::binary_search(backup.cbegin(), backup.cend(), padded + QString::number(use)))
            continue;
        TKeepBuffer keepRun(rkRun);
        const int competitorId = GetU16(RunBuf, RunField::CompetitorId);
        // The run is copied before the competitor lookup and written back after it, so that the
        // class and start time printed below surely belong to this run.
        const QByteArray run(reinterpret_cast<const char *>(RunBuf), RunBufSize);
        // An empty record makes the name print as blanks; otherwise the competitor loaded before
        // would appear on this line.
        if (!LoadCompetitor(competitorId, false))
            ClearRecord(rkCompetitor);
        std::copy(run.begin(), run.end(), reinterpret_cast<char *>(RunBuf));
        QString line = PadLeft(QString::number(++k), 4) + QLatin1Char(' ') +
                       GetLangText(QStringLiteral("Nedoběhl"), QStringLiteral("Not finished:")) + QLatin1Char(' ') +
                       padded + QLatin1Char(' ') + QString::number(use) + QLatin1Char(' ') + QStringLiteral("ID:") +
                       PadLeft(QString::number(competitorId), 5) + QLatin1Char(' ') +
                       PadRight(GetText(CompetitorBuf, CompetitorField::Name, 40), NameWidth()) + QLatin1Char(' ') +
                       PadRight(ClassNameText(GetU16(RunBuf, RunField::ClassId)), 30) +
                       PackedTimeOrBlankText(ReadPackedTime(RunBuf, RunField::StartTime));
        const QString startNo = CompetitorStartNoText();
        if (!startNo.trimmed().isEmpty())
            line += QLatin1Char(' ') + GetLangText(QStringLiteral("St.Č."), QStringLiteral("St.N.")) + QLatin1Char(':') +
                    startNo;
        ReportLine(lines, line, count, Kind);
    }
    if (compare) {
        ReportLine(lines, QString(), count, Kind);
        ReportLine(lines,
                   GetLangText(QStringLiteral("Záznamů v SI jednotce"), QStringLiteral("Records in SI station")) +
                       QStringLiteral(": ") + QString::number(backup.size()),
                   count, Kind);
        ReportLine(lines, QString(), count, Kind);
        int u = 0;
        // The check in the other direction: each card and use from the backup is looked up among
        // the runs of the stage, and those without a run are listed as unknown.
        for (const QString &entry : std::as_const(backup)) {
            ProgressStep(++step);
            const qint32 card = entry.left(10).trimmed().toInt();
            const int use = entry.mid(10).toInt();
            if (LoadRunByCardUse(CurrentStage, card, use))
                continue;
            ReportLine(lines,
                       PadLeft(QString::number(++u), 4) + QLatin1Char(' ') +
                           GetLangText(QStringLiteral("Neznámý čip"), QStringLiteral("Unknown chip")) + QLatin1Char(':') +
                           entry.left(10) + QLatin1Char(' ') + GetLangText(QStringLiteral("Použití"), QStringLiteral("Usage")) +
                           QLatin1Char(':') + QString::number(use),
                       count, Kind);
        }
    }
    ProgressStop();
    EndReport(Kind, lines,
              GetLangText(QStringLiteral("Výpis nedoběhlých závodníků"), QStringLiteral("List of not finished competitors")),
              EventReportTitle(), 90, true);
}

// Finds national codes used twice within a club and e-cards used twice in the current stage by
// sorting text keys and comparing neighbours. With Ask set it stays silent when nothing is found
// and otherwise asks first; without it the report is shown in any case. The parameter hides the
// helper function of the same name.
void DuplicatesReport(bool Ask)
{
    QStringList out;
    ProgressStart(QString(), RecordCount(rkCompetitor) + RecordCount(rkRun));
    TProgressGuard progress;
    int step = 0;
    out << GetLangText(QStringLiteral("Duplicita reg.čísel"), QStringLiteral("National codes duplicates")) +
               QLatin1Char(':')
        << QString();
    QStringList keys;
    for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
        ReadRecordInPlace(rkCompetitor);
        ProgressStep(++step);
        // The stored ID is preferred, and the record number stands in when that field is 0.
        const int id = GetU16(CompetitorBuf, CompetitorField::Id) > 0 ? GetU16(CompetitorBuf, CompetitorField::Id)
                                                                       : GetRecordId(rkCompetitor);
        const QString natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10);
        const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
        if (!ReadDataBackCasEtaZav(CurrentStage, id))
            continue;
        // The key is club in 5 places, code in 10 and ID in 5, so the first 15 characters are
        // equal just for the same code in the same club. The ID at the end tells the two
        // competitors apart and fixes their order.
        keys << PadLeft(QString::number(club), 5) + PadRight(natCode, 10) + PadLeft(QString::number(id), 5);
    }
    std::sort(keys.begin(), keys.end());
    auto competitorText = [](int id) {
        const bool found = LoadCompetitor(id, false);
        return QString::number(id) + QLatin1Char(' ') + (found ? GetText(CompetitorBuf, CompetitorField::Name, 40) : QString());
    };
    for (int i = 1; i < keys.size(); ++i) {
        const QString &a = keys.at(i - 1), &b = keys.at(i);
        // Blank codes are not duplicates of one another. Three competitors with one code give two
        // lines, first with second and second with third.
        if (a.mid(5, 10).trimmed().isEmpty() || a.left(15) != b.left(15))
            continue;
        const int first = a.mid(15).trimmed().toInt(), second = b.mid(15).trimmed().toInt();
        const QString clubName = ClubShortNameText(a.left(5).trimmed().toInt());
        out << clubName + QLatin1Char(' ') + a.mid(5, 10).trimmed() + QStringLiteral(": ID ") + competitorText(first) +
                   QStringLiteral(", ID ") + competitorText(second) + QStringLiteral(", ");
    }
    out << QString() << GetLangText(QStringLiteral("Duplicita e-průkazů"), QStringLiteral("E-cards duplicates")) + QLatin1Char(':')
        << QString();
    keys.clear();
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        ProgressStep(++step);
        const qint32 card = GetI32(RunBuf, RunField::CardNo);
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || card <= 0)
            continue;
        // Card in 10 places, then the run's record number in 6. The competitor is looked up later,
        // and only for runs that turn out to share a card.
        keys << PadLeft(QString::number(card), 10) + PadLeft(QString::number(GetRecordId(rkRun)), 6);
    }
    std::sort(keys.begin(), keys.end());
    auto runnerText = [&](const QString &key) {
        const qint32 run = key.mid(10).trimmed().toInt();
        // A run that cannot be loaded any more is reported with ID 0.
        const int id = LoadRecord(rkRun, run) ? GetU16(RunBuf, RunField::CompetitorId) : 0;
        return competitorText(id);
    };
    for (int i = 1; i < keys.size(); ++i) {
        const QString &a = keys.at(i - 1), &b = keys.at(i);
        if (a.left(10) != b.left(10))
            continue;
        out << a.left(10) + QStringLiteral(": ID ") + runnerText(a) + QStringLiteral(", ID ") + runnerText(b);
    }
    ProgressStop();
    if (Ask) {
        // The two headings with their blank lines make exactly five lines, so anything beyond that
        // is a duplicate found. Adding a heading line above means changing this number.
        if (out.size() <= 5)
            return;
        if (MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Zjištěny duplicity, vypsat?"), QStringLiteral("Duplicates found, write?")),
                         mtConfirmation, mbYes | mbNo, 0) != mrYes)
            return;
    }
    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(rkViewer, count, lines);
    ReportLines(lines, out, count, rkViewer);
    EndReport(rkViewer, lines, GetLangText(QStringLiteral("Duplicity"), QStringLiteral("Duplicates")), EventReportTitle(), 80,
              true);
}

// Sums the points of the current stage by club over the chosen classes and ranks the clubs from
// the highest sum down.
void ClubPointsReport(const QStringList &Classes)
{
    QList<int> ids;
    for (const QString &name : Classes) {
        const qint32 id = FindClassByName(name);
        // Unknown names are dropped and a class named twice is taken once, so neither path meets a
        // repeated ID.
        if (id > 0 && !ids.contains(id))
            ids << id;
    }
    // Club and its points, best first; equal sums in club order.
    std::vector<std::pair<int, double>> rows;
    // Without a known class the IN list would be empty, so the query is skipped and the report
    // shows just its heading.
    if (!ids.isEmpty()) {
        QVariantList params{CurrentStage};
        QStringList marks;
        for (const int id : std::as_const(ids)) {
            params << id;
            // One placeholder per class; three classes turn the IN part into ?,?,?. The IDs are
            // bound after the stage, in the order of the question marks in the statement.
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("SELECT p.Id_Club, SUM(r.Points) AS body FROM RUN r JOIN PERSON p "
                                           "ON p.Id_Comp = r.Id_Comp WHERE r.StageNo = ? AND r.Id_Categ IN (%1) "
                                           "GROUP BY p.Id_Club ORDER BY body DESC, p.Id_Club")
                                .arg(marks.join(QLatin1Char(',')));
        if (!EventQuery(sql, params, [&](const QVariantList &row) {
                rows.emplace_back(row.at(0).toInt(), row.at(1).toDouble());
            })) {
            QHash<int, double> sums;
            for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
                ReadRecordInPlace(rkRun);
                if (GetU16(RunBuf, RunField::Stage) != CurrentStage || !ids.contains(GetU16(RunBuf, RunField::ClassId)))
                    continue;
                // The points are read before the competitor is loaded, while the run buffer still
                // holds this run.
                const double points = GetFloat(RunBuf, RunField::Points);
                TKeepBuffer keep(rkRun);
                // Points of a run without a competitor record are left out, as the join in the
                // query does.
                if (LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false))
                    sums[GetU16(CompetitorBuf, CompetitorField::ClubId)] += points;
            }
            for (auto it = sums.cbegin(); it != sums.cend(); ++it)
                rows.emplace_back(it.key(), it.value());
            // The hash has no defined order, so the sums are put into the order the query asks
            // for: higher points first, then the lower club number.
            std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
                return a.second != b.second ? a.second > b.second : a.first < b.first;
            });
        }
    }
    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(rkViewer, count, lines);
    QString classes = GetLangText(QStringLiteral("Kategorie"), QStringLiteral("Classes")) + QStringLiteral(": ");
    for (const QString &name : Classes)
        classes += QStringLiteral("  ") + name;
    ReportLine(lines, classes, count, rkViewer);
    ReportLine(lines, QString(), count, rkViewer);
    int rank = 0;
    for (const auto &[club, points] : rows) {
        // Competitors without a club form no team. They are skipped before the rank goes up, so
        // the next club takes the number.
        if (club == NoClubId)
            continue;
        // Points are rounded for print only, 12.5 to 13, while the order uses the exact sums.
        // Clubs with equal points still get successive ranks.
        ReportLine(lines,
                   QStringLiteral("<B>") + PadLeft(QString::number(++rank), 3) + QStringLiteral(". ") +
                       PadRight(ClubNameText(club), 40) + QLatin1Char(' ') +
                       PadLeft(QString::number(std::llround(points)), 5) + QLatin1Char(' ') +
                       GetLangText(QStringLiteral("bodů"), QStringLiteral("points")),
                   count, rkViewer);
    }
    EndReport(rkViewer, lines, GetLangText(QStringLiteral("Výsledky týmů"), QStringLiteral("Team results")),
              EventReportTitle(), 130, true);
}

} // namespace vesk
