// The result passes and the class results list on a generated event (20,000
// competitors in 200 classes with 25 controls each by default), each beside
// its plain reference in the same round: the passes beside sorting the same
// keys with std::sort and writing the same place fields through the record
// layer without ranking; the list (kind 3) beside writing its lines with
// QFile. Each round opens the event anew; min and median printed.
// Usage: bench_ResultPasses [repeats] [competitors] [--typed], 3 and 20000 by default.
#include "BenchEvent.h"
#include "BenchStats.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/offsets/RunOffsets.h"
#include "datastore/offsets/RunResultOffsets.h"
#include "datastore/offsets/SplitOffsets.h"
#include "datastore/offsets/SplitPlaceOffsets.h"
#include "entries/ResultPasses.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/ReportDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vesk;
using bench::Stats;
using bench::Summary;
using bench::Timed;

namespace {


double TimeOf(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

// The same work without ranking: the split and run keys of the stage read,
// sorted with std::sort and a place field written for each through the
// record layer.
qint64 PlainSortAndWrite()
{
    struct Row {
        qint32 cls, control;
        double time;
        qint32 run;
    };
    std::vector<Row> runs, splits;
    QHash<qint32, qint32> classOfRun;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage)
            continue;
        const qint32 id = IsTableKind(rkRun) ? RecordTableBackend()->CurrentRowId(rkRun) : GetRecordId(rkRun);
        classOfRun.insert(id, GetU16(RunBuf, RunField::ClassId));
        runs.push_back({GetU16(RunBuf, RunField::ClassId), 0, TimeOf(RunBuf, RunField::RunTime),
                        GetU16(RunBuf, RunField::CompetitorId)});
    }
    for (int pass = 0; pass < 2; ++pass) {
        splits.clear();
        for (qint32 n = FirstRecord(rkSplit); n > 0; n = NextRecord(rkSplit)) {
            ReadRecordInPlace(rkSplit);
            const qint32 run = GetI32(SplitBuf, SplitField::RunId);
            splits.push_back({classOfRun.value(run), SplitBuf[SplitField::ControlNo],
                              TimeOf(SplitBuf, pass == 0 ? SplitField::AbsTime : SplitField::SplitTime), run});
        }
        std::sort(splits.begin(), splits.end(), [](const Row &a, const Row &b) {
            return std::tie(a.cls, a.control, a.time) < std::tie(b.cls, b.control, b.time);
        });
        qint32 i = 0;
        for (const Row &r : splits) {
            if (!LoadSplit(CurrentStage, r.run, r.control))
                continue;
            SetI32(SplitBuf, pass == 0 ? SplitField::PlaceOnControl : SplitField::PlaceOnLeg, 32000 - (++i % 7));
            WriteRecordInPlace(rkSplit);
        }
    }
    std::sort(runs.begin(), runs.end(), [](const Row &a, const Row &b) { return std::tie(a.cls, a.time) < std::tie(b.cls, b.time); });
    qint32 i = 0;
    for (const Row &r : runs) {
        if (FindRecord(rkRun, RunKey(CurrentStage, 0, 0, r.run)) <= 0)
            continue;
        ReadRecordInPlace(rkRun);
        SetI32(RunBuf, RunField::Place, 32000 - (++i % 7));
        WriteRecordInPlace(rkRun);
    }
    return qint64(splits.size() + runs.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TSizeArgs args = bench::SizeArgs(argc, argv);
    const bool typed = args.Typed;
    const int repeats = args.Repeats, competitors = args.Competitors;
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Ev");
    const TEventGenResult made = bench::GenerateResultsEvent(dir, competitors, !typed);
    std::printf("event: %d competitors, %d classes, %d runs, %lld splits, %s\n", made.Competitors, made.Classes,
                made.Runs, made.Splits, typed ? "typed files" : "database tables");

    std::vector<qint64> places, stages, plain, list, plainList;
    qint64 checksum = 0;
    for (int r = 0; r < repeats; ++r) {
        if (!UnpackFiles(base, false) || !OpenEventData())
            qFatal("cannot open the generated event");
        CurrentStage = 1;
        plain.push_back(Timed([&] { checksum += PlainSortAndWrite(); }));
        places.push_back(Timed([] { CalculatePlaces(); }));
        stages.push_back(Timed([] { CalculateStages(1, 1, 0); }));

        QStringList classes = GetClassList(1, 0, 0);
        QStringList lines;
        list.push_back(Timed([&] {
            lines = RunReportToFile(QStringLiteral("list.txt"), [&](TReportKind k) {
                ClassListReport(k, 0, 1, 0, classes, false);
            });
        }));
        checksum += lines.size();
        plainList.push_back(Timed([&] {
            QFile f(dir.path() + QStringLiteral("/plain.txt"));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write");
            for (const QString &l : std::as_const(lines))
                f.write(ToCodePage(l) + "\r\n");
        }));
        CloseFiles();
    }
    const Stats p = Summary(places), s = Summary(stages), b = Summary(plain), l = Summary(list), pl = Summary(plainList);
    std::vector<qint64> both;
    for (size_t i = 0; i < places.size(); ++i)
        both.push_back(places[i] + stages[i]);
    const Stats ps = Summary(both);
    std::printf("CalculatePlaces:                 min %9.2f ms  median %9.2f ms\n", p.min, p.median);
    std::printf("CalculateStages:                 min %9.2f ms  median %9.2f ms\n", s.min, s.median);
    std::printf("passes together:                 min %9.2f ms  median %9.2f ms\n", ps.min, ps.median);
    std::printf("plain std::sort + field writes:  min %9.2f ms  median %9.2f ms\n", b.min, b.median);
    std::printf("ClassListReport, kind 3:         min %9.2f ms  median %9.2f ms\n", l.min, l.median);
    std::printf("plain QFile write of its lines:  min %9.2f ms  median %9.2f ms\n", pl.min, pl.median);
    std::printf("ratios (median): passes %.2fx (goal 2x, under 1000 ms), list %.2fx (goal 3x)  [checksum %lld]\n",
                ps.median / b.median, l.median / pl.median, checksum);
    return 0;
}
