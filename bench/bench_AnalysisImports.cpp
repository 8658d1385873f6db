// An OE2000 results file of 20,000 lines (200 classes on courses of their
// own, 25 punch pairs a line) imported into an empty event with
// ImportOE2000Results, beside a reference in the same round that splits the
// same lines with SplitCsvLine and appends the same competitor, run, punch
// and split rows through the record layer (into an empty event holding the
// classes, courses and clubs already). Both table settings: the event's
// database tables and typed files.
// Usage: bench_AnalysisImports [repeats] [lines] [--db | --typed], 3 and
// 20000 by default, both table settings unless one is named.
#include "BenchStats.h"
#include "EventTables.h"
#include "FixtureEvent.h"
#include "analysis/AnalysisImports.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace vesk;

namespace {

// The generator builds the results text once, and the same lines then serve twice: main writes
// them to the file that the import reads, and BareRows walks them in memory. Both sides rely on
// the same arithmetic, line i giving class i % 200 and club i % 300, so a change to these counts
// or to CodeOf must suit OeLines, MakeOwners and BareRows together. Each timed run gets a fresh
// event, since the record calls work on shared buffers and on the line split last.
constexpr int Classes = 200, Pairs = 25, Clubs = 300;
// Counted from 1, as ImportField counts; the list in OeLines counts from 0, so the first code sits
// at f[44] and its time at f[45].
constexpr int FirstPunch = 45; // OE2000 columns
constexpr int CodeSpan = 200;  // controls 31..230

// Class 27, control 1 gives 189 + 13 = 202, wrapped to 2, so code 33. As 13 and 200 share no
// factor, the 25 codes of a class are all different.
int CodeOf(int cls, int p) { return 31 + (cls * 7 + p * 13) % CodeSpan; }

// Minutes run on past 59 instead of turning into hours: 1837 gives 30:37 and 7140 gives 119:00.
QString Clock(int seconds) { return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')); }

// The header and the lines: line i runs class i % 200 and club i % 300.
QStringList OeLines(int count)
{
    QStringList lines;
    lines.reserve(count + 1);
    lines << QStringLiteral("Stno;SI card;Database Id;Surname;First name;YB;S;Block;nc;Start;Finish;Time;Classifier");
    for (int i = 0; i < count; ++i) {
        const int cls = i % Classes;
        // 45 + 50 - 1 = 94 fields, the last index 93 holding the time of pair 25. Fields left
        // unset stay empty but keep their separators, so later columns hold their place.
        QStringList f(FirstPunch + 2 * Pairs - 1);
        // Starts repeat after 120 lines, a minute apart; runs last from 30:00 to 59:59.
        const int start = 60 * (i % 120), run = 1800 + (i * 37) % 1800;
        f[1] = QString::number(100000 + i);
        f[3] = QStringLiteral("Runner %1").arg(i);
        f[7] = Clock(start);
        f[8] = Clock(start + run);
        f[9] = Clock(run);
        f[10] = QStringLiteral("0");
        f[12] = QStringLiteral("Club%1").arg(i % Clubs);
        f[13] = QStringLiteral("Town");
        f[14] = QStringLiteral("CZE");
        f[16] = QStringLiteral("K%1").arg(cls);
        f[37] = QStringLiteral("T%1").arg(cls);
        f[38] = QStringLiteral("5.5");
        f[39] = QStringLiteral("150");
        f[40] = QString::number(Pairs);
        // Punch times count from the start and divide the run into 26 legs, the last one ending at
        // the finish: a run of 1800 s has pair 1 at 69 s and pair 25 at 1730 s.
        for (int p = 1; p <= Pairs; ++p) {
            f[FirstPunch - 1 + 2 * (p - 1)] = QString::number(CodeOf(cls, p));
            f[FirstPunch + 2 * (p - 1)] = Clock(run * p / (Pairs + 1));
        }
        lines << f.join(QLatin1Char(';'));
    }
    return lines;
}

// An empty event in its own folder, its people side in database tables or typed files.
struct TEmptyEvent {
    TEmptyEvent(const QString &folder, bool dbTables)
    {
        // RunSetting passes a path two levels deep that does not exist yet; mkpath makes the
        // parents too.
        QDir().mkpath(folder);
        event = std::make_unique<test::TFixtureEvent>(folder);
        if (dbTables)
            tables = std::make_unique<test::TEventTables>(folder);
        SetStageZeroTime(1, 10, 0, 0);
    }
    ~TEmptyEvent()
    {
        // The tables go before the event they were set up on. With typed files the pointer is null
        // and the reset does nothing.
        tables.reset();
        event.reset();
    }
    std::unique_ptr<test::TFixtureEvent> event;
    std::unique_ptr<test::TEventTables> tables;
};

// The classes, courses and clubs of the file, made before the reference runs.
struct TOwners {
    // Record numbers, indexed by the class and club numbers that the lines use.
    std::vector<qint32> classes, clubs;
};
TOwners MakeOwners(test::TFixtureEvent &event)
{
    TOwners o;
    event.AddPoint(1);
    event.AddPoint(21);
    // Covers every code CodeOf can return, so each course below finds its points.
    for (int n = 31; n < 31 + CodeSpan; ++n)
        event.AddPoint(n, DefaultPointX(n), DefaultPointY(n));
    for (int c = 0; c < Classes; ++c) {
        QList<int> codes{1};
        for (int p = 1; p <= Pairs; ++p)
            codes << CodeOf(c, p);
        codes << 21;
        // The course comes first because the class is appended with its record number.
        const qint32 course = test::TCourseBuilder(QStringLiteral("T%1").arg(c)).Codes(codes).Append();
        o.classes.push_back(analysis_import::AppendClass(QStringLiteral("K%1").arg(c), course));
    }
    for (int c = 0; c < Clubs; ++c)
        o.clubs.push_back(analysis_import::AppendClub(QString(), QStringLiteral("Club%1 Town").arg(c), QStringLiteral("CZE")));
    return o;
}

// Reads from the line that SplitCsvLine split last, so it must not be called before a split.
double Time(int field) { return ParseTimeText(ImportField(field)); }

// Changes RunBuf only; the caller still has to write the record.
void SetRunTime(int offset, double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    WritePackedTime(RunBuf, offset, p);
}

// The rows of the lines, written without looking anything up.
void BareRows(const QStringList &lines, const TOwners &owners)
{
    for (int i = 1; i < lines.size(); ++i) {
        SplitCsvLine(lines[i].trimmed(), QLatin1Char(';'));
        // Dropping the header's place gives back the i of OeLines, and with it the matching club
        // and class.
        const int n = i - 1;
        const qint32 competitor = AddCompetitor(0, 0, owners.clubs[size_t(n % Clubs)], ImportField(4), 2,
                                                owners.classes[size_t(n % Classes)]);
        const qint32 card = ImportField(2).toInt();
        const double start = Time(8), finish = Time(9);
        // The file's punch times are relative, so the start is added: line n = 1 starts at 1:00
        // and has pair 1 at 1:10, stored as 2:10.
        for (int p = 1; p <= Pairs; ++p)
            AddPunchRecord(CurrentStage, card, 0, p, ImportField(FirstPunch + 2 * (p - 1)).toInt(),
                           AddTimes(start, Time(FirstPunch + 2 * p - 1)));
        const qint32 run = analysis_import::LoadStageRun(competitor);
        double previous = 0;
        // One split more than there are punches: the last is the finish, worked out from finish
        // and start as it has no punch column. The first leg equals its own time; later legs
        // subtract the previous one, so 1:09 and 2:18 give a leg of 1:09.
        for (int p = 1; p <= Pairs + 1; ++p) {
            const double t = p <= Pairs ? Time(FirstPunch + 2 * p - 1) : SubtractTimes(finish, start);
            StoreSplitTime(CurrentStage, run, p, t, p == 1 ? t : SubtractTimes(t, previous));
            previous = t;
        }
        // These fields gather in RunBuf and reach the run table together in the single write at
        // the end.
        SetI32(RunBuf, RunField::CardNo, card);
        SetU8(RunBuf, RunField::PunchCount, quint8(Pairs));
        SetRunTime(RunField::StartTime, start);
        SetRunTime(RunField::RunTime, Time(10));
        SetRunTime(RunField::FinishTime, finish);
        WriteRecordInPlace(rkRun);
    }
}

void RunSetting(const QTemporaryDir &dir, bool dbTables, int repeats, const QStringList &lines)
{
    const QString file = dir.filePath(QStringLiteral("results.csv"));
    const char *name = dbTables ? "database tables" : "typed files";
    // The labels are also the keys under which the timings are printed and compared, so they are
    // built once.
    const std::string import = std::string("ImportOE2000Results, ") + name;
    const std::string bare = std::string("SplitCsvLine + bare rows, ") + name;
    bench::TTimings t;
    qint32 imported = 0;
    for (int r = 0; r < repeats; ++r) {
        const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(dbTables ? "db" : "typed").arg(r));
        {
            TEmptyEvent ev(folder + QStringLiteral("/import"), dbTables);
            t.Time(import, [&] { ImportOE2000Results(file, false); });
            // Read while the event is still open. The event began empty, so the highest record
            // number serves as the count; the last round's value is printed.
            imported = MaxRecordNo(rkCompetitor);
        }
        {
            TEmptyEvent ev(folder + QStringLiteral("/bare"), dbTables);
            // Made outside the timed call, so the reference time holds only the splitting and the
            // rows.
            const TOwners owners = MakeOwners(*ev.event);
            t.Time(bare, [&] { BareRows(lines, owners); });
        }
    }
    std::printf("%s: %lld lines, %d competitors imported, %d rounds\n", name, static_cast<long long>(lines.size() - 1),
                imported, repeats);
    t.Print(import);
    t.Print(bare);
    t.Ratio(import, bare, 3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetCodePageName(QStringLiteral("windows-1250"));
    bool db = true, typed = true;
    // Switches are taken out and the program name kept in front, so SizeArgs sees the numbers in
    // their usual places wherever a switch stood.
    std::vector<char *> numbers{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0)
            typed = false;
        else if (std::strcmp(argv[i], "--typed") == 0)
            db = false;
        else
            numbers.push_back(argv[i]);
    }
    const bench::TSizeArgs args = bench::SizeArgs(int(numbers.size()), numbers.data());
    QTemporaryDir dir;
    // Set before the first event is made, pointing the program's folders at the temporary one.
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    qputenv("VESK_DATA_ROOT", dir.path().toUtf8());
    const QStringList lines = OeLines(args.Competitors);
    QFile out(dir.filePath(QStringLiteral("results.csv")));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(ToCodePage(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    // Closed here because the file object lives until main ends, and buffered text might otherwise
    // be missing when the import opens the file by name.
    out.close();
    if (db)
        RunSetting(dir, true, args.Repeats, lines);
    if (typed)
        RunSetting(dir, false, args.Repeats, lines);
    return 0;
}
