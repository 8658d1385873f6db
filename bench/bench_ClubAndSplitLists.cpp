// The club start list over all stages and the split-times report on a
// generated event (20,000 competitors in 500 clubs, 200 classes of 25
// controls by default), both written as kind 3. The club list runs beside
// its true floor in the same round (BenchFloor.h): the competitors with
// their runs of every stage and their clubs read in one query, the clubs'
// counts and fees written in one transaction (typed files: the competitor,
// run and club files read whole, the club file written whole) and the
// list's lines written with QFile. The split-times report runs beside a
// plain pass that reads the runs of the stage with their 26 splits through
// the record layer and writes as many lines with QFile. Each round opens the
// event anew; min and median printed (the club list's also of the processor time).
// Usage: bench_ClubAndSplitLists [repeats] [competitors] [--typed], 3 and 20000 by default.
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "EventGenerator.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/SplitFields.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ClubLists.h"
#include "reports/SplitTimesReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace vesk;

namespace {

qint64 LineCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll().count('\n');
}

// The rows of the club list read in one query, each club's counts and fees
// written in one transaction, and the list's lines written with QFile.
void ClubListFloor(bench::TBareDatabase *db, const QString &listFile, const QString &path)
{
    QHash<qint32, int> entries;
    if (db) {
        db->Read("SELECT p.*, r.*, c.* FROM RUN r JOIN PERSON p ON p.Id_Comp = r.Id_Comp "
                 "LEFT JOIN CLUB c ON c.Id_Club = p.Id_Club WHERE r.Id_Team = 0",
                 {}, [&](sqlite3_stmt *st) { ++entries[sqlite3_column_int(st, 1)]; });
        std::vector<QVariantList> clubs;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            clubs.push_back({it.value(), 0, 10.0 * it.value(), 0.0, 10.0 * it.value(), it.key()});
        db->WriteInOne("UPDATE CLUB SET Count = ?, CardNo = ?, EntryFee = ?, CardFee = ?, Payment = ? WHERE Id_Club = ?",
                       clubs);
    } else {
        bench::ReadRecordFile(rkCompetitor);
        bench::ReadRecordFile(rkRun);
        bench::WriteWhole(RecordFile(rkClub).FileName() + QStringLiteral(".floor"), bench::ReadRecordFile(rkClub));
    }
    bench::WriteWhole(path, bench::ReadWhole(listFile));
}

// Every run of the stage with its 26 splits; two lines per runner, padded
// out to lines lines in all.
void PlainSplits(const QString &path, qint64 lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write");
    std::vector<qint32> runs;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (GetU16(RunBuf, RunField::Stage) == CurrentStage)
            runs.push_back(GetRecordId(rkRun));
    }
    qint64 written = 0;
    for (const qint32 run : runs) {
        QString abs, leg;
        for (int p = 1; p <= 26; ++p) {
            if (!LoadSplit(CurrentStage, run, p))
                break;
            abs += PackedTimeToText(ReadPackedTime(SplitBuf, SplitField::AbsTime)) + QLatin1Char(' ');
            leg += PackedTimeToText(ReadPackedTime(SplitBuf, SplitField::SplitTime)) + QLatin1Char(' ');
        }
        f.write(ToCodePage(abs) + "\r\n");
        f.write(ToCodePage(leg) + "\r\n");
        written += 2;
    }
    for (; written < lines; ++written)
        f.write(ToCodePage(QStringLiteral("heading line")) + "\r\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TSizeArgs args = bench::SizeArgs(argc, argv);
    const bool typed = args.Typed;
    const int repeats = args.Repeats, competitors = args.Competitors;
    QTemporaryDir dir;
    bench::UseBenchFolders(dir);
    const QString base = dir.path() + QStringLiteral("/Ev");
    TEventGenOptions options;
    options.Competitors = competitors;
    options.Clubs = 500;
    options.Classes = 200;
    options.MinControls = 25;
    options.MaxControls = 25;
    options.DbTables = !typed;
    const TEventGenResult made = GenerateEvent(base, options);
    std::printf("event: %d competitors, %d clubs, %d classes, %d runs, %lld splits, %s\n", made.Competitors, made.Clubs,
                made.Classes, made.Runs, made.Splits, typed ? "typed files" : "database tables");
    EventBasePath = base;
    AssignEventFiles();

    bench::TTimings t;
    const QString listFile = dir.path() + QStringLiteral("/list.txt");
    const QString plainFile = dir.path() + QStringLiteral("/plain.txt");
    for (int r = 0; r < repeats; ++r) {
        if (!UnpackFiles(base, false) || !OpenEventData())
            qFatal("cannot open the generated event");
        IndexAll(); // as opening an event in the program does
        CurrentStage = 1;
        ReportOptions = TReportOptions();
        ReportOptions.ClubCards = true;
        ReportOptions.ClubStartNumbers = true;
        ReportFileName = listFile;

        QStringList clubs = GetClassList(2, 1, 0);
        t.TimeWithCpu("ClubStartListReport all stages", [&] { ClubStartListReport(rkTextFile, 1, clubs, false); });
        const qint64 clubLines = LineCount(listFile);
        {
            std::unique_ptr<bench::TBareDatabase> bare;
            if (!typed)
                bare = std::make_unique<bench::TBareDatabase>(DatabaseFileName(base));
            t.TimeWithCpu("floor: club list rows and lines", [&] { ClubListFloor(bare.get(), listFile, plainFile); });
        }

        const QStringList classes = GetClassList(1, 0, 0);
        ReportOptions.SplitTimesPlaces = true;
        t.Time("SplitTimesReport", [&] { SplitTimesReport(rkTextFile, classes); });
        const qint64 splitLines = LineCount(listFile);
        t.Time("plain: runs with splits", [&] { PlainSplits(plainFile, splitLines); });
        if (r == 0)
            std::printf("club list %lld lines, split times %lld lines\n", clubLines, splitLines);
        CloseFiles();
    }
    t.Print("ClubStartListReport all stages");
    t.Print("floor: club list rows and lines");
    t.Ratio("ClubStartListReport all stages", "floor: club list rows and lines", 3);
    t.Print("ClubStartListReport all stages cpu");
    t.Print("floor: club list rows and lines cpu");
    t.Ratio("ClubStartListReport all stages cpu", "floor: club list rows and lines cpu");
    t.Print("SplitTimesReport");
    t.Print("plain: runs with splits");
    t.Ratio("SplitTimesReport", "plain: runs with splits", 3);
    return 0;
}
