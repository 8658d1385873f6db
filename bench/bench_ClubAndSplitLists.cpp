// The club start list over all stages and the split-times report on a
// generated event (20,000 competitors in 500 clubs, 200 classes of 25
// controls by default), both written as kind 3, each beside a plain pass in
// the same round that reads the same records through the record layer and
// writes as many lines with QFile: the competitors with their runs of every
// stage, and the runs of the stage with their 26 splits. Each round opens the
// event anew; min and median printed.
// Usage: bench_ClubAndSplitLists [repeats] [competitors] [--typed], 3 and 20000 by default.
#include "BenchEvent.h"
#include "BenchStats.h"
#include "EventGenerator.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/offsets/CompetitorOffsets.h"
#include "datastore/offsets/RunOffsets.h"
#include "datastore/offsets/SplitOffsets.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ClubLists.h"
#include "reports/SplitTimesReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk;

namespace {

qint64 LineCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll().count('\n');
}

// Every competitor with its runs of all stages, one line each, padded out to
// lines lines in all.
void PlainCompetitors(const QString &path, qint64 lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write");
    const int stages = StageCount();
    qint64 written = 0;
    for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
        ReadRecordInPlace(rkCompetitor);
        const int id = GetU16(CompetitorBuf, CompetitorField::Id);
        QString line = QString::number(id) + QLatin1Char(' ') + GetText(CompetitorBuf, CompetitorField::Name, 40);
        for (int s = 1; s <= stages; ++s)
            if (ReadDataBackCasEtaZav(s, id))
                line += QLatin1Char(' ') + PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime));
        f.write(ToCodePage(line) + "\r\n");
        ++written;
    }
    for (; written < lines; ++written)
        f.write(ToCodePage(QStringLiteral("club footer line")) + "\r\n");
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
        t.Time("ClubStartListReport all stages", [&] { ClubStartListReport(rkTextFile, 1, clubs, false); });
        const qint64 clubLines = LineCount(listFile);
        t.Time("plain: competitors with runs", [&] { PlainCompetitors(plainFile, clubLines); });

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
    t.Print("plain: competitors with runs");
    t.Ratio("ClubStartListReport all stages", "plain: competitors with runs", 3);
    t.Print("SplitTimesReport");
    t.Print("plain: runs with splits");
    t.Ratio("SplitTimesReport", "plain: runs with splits", 3);
    return 0;
}
