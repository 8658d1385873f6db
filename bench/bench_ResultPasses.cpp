// The class results lists on a generated event (20,000 competitors in 40
// classes with 25 controls each by default), each beside its true floor in
// the same round (BenchFloor.h): the results lists (kind 3) of all classes
// and of one class, beside the runs of the stage (of the class) with their
// competitors and clubs read in one query (typed files: the run, competitor
// and club files read whole) and the list's lines written with QFile. The one
// class's list runs also on an event of 2,000 competitors in 4 classes, so
// that the class is as large in both. Each round opens the event anew; min
// and median printed, of the wall time and of the processor time.
// "Calculate places" and "Calculate stages" stand beside their floor in
// bench_PassCache.
// Usage: bench_ResultPasses [repeats] [competitors] [--typed], 3 and 20000 by default
// (--lists is still taken: the lists are all it measures).
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "PassFloors.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "entries/ResultPasses.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/ReportDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <functional>
#include <vector>

using namespace vesk;

namespace {

// The results lists of all classes and of one class on the big event and
// of the same class on the small one, beside their floors.
void MeasureLists(const QTemporaryDir &dir, const QString &big, bool typed, int repeats)
{
    const QString small = dir.path() + QStringLiteral("/Small");
    TEventGenOptions options;
    options.Competitors = 2000;
    options.Classes = 4;
    options.MinControls = options.MaxControls = 25;
    options.DbTables = !typed;
    GenerateEvent(small, options);
    const QString className = QStringLiteral("H10");
    const QString plainPath = dir.path() + QStringLiteral("/plain.txt");
    bench::TTimings t;
    qint64 lineCount[2] = {0, 0};
    for (int r = 0; r < repeats; ++r) {
        for (const QString &base : {big, small}) {
            const bool isBig = base == big;
            EventBasePath = base;
            AssignEventFiles();
            bench::OpenGeneratedEvent(base);
            CurrentStage = 1;
            std::unique_ptr<bench::TBareDatabase> bare;
            if (!typed)
                bare = std::make_unique<bench::TBareDatabase>(DatabaseFileName(base));
            const std::string size = isBig ? " (big event)" : " (2,000)";
            QStringList one{className};
            QStringList lines;
            t.TimeWithCpu("one class's list" + size, [&] {
                lines = RunReportToFile(QStringLiteral("list.txt"),
                                        [&](TReportKind k) { ClassListReport(k, 0, 1, 0, one, false); });
            });
            lineCount[isBig ? 0 : 1] = lines.size();
            const qint32 classId = FindClassByName(className);
            t.TimeWithCpu("floor: one class" + size, [&] { bench::ListFloor(bare.get(), classId, lines, plainPath); });
            if (isBig) {
                QStringList classes = GetClassList(1, 0, 0);
                t.TimeWithCpu("all classes' list", [&] {
                    lines = RunReportToFile(QStringLiteral("list.txt"),
                                            [&](TReportKind k) { ClassListReport(k, 0, 1, 0, classes, false); });
                });
                t.TimeWithCpu("floor: all classes", [&] { bench::ListFloor(bare.get(), 0, lines, plainPath); });
            }
            bare.reset();
            CloseFiles();
        }
    }
    std::printf("results lists (%s), class %s: %lld lines at the big event, %lld at 2,000:\n",
                typed ? "typed files" : "database tables", qPrintable(className), lineCount[0], lineCount[1]);
    for (const char *name : {"all classes' list", "floor: all classes", "one class's list (big event)",
                             "floor: one class (big event)", "one class's list (2,000)", "floor: one class (2,000)"})
        t.Print(name);
    t.Ratio("all classes' list", "floor: all classes", 3);
    t.Ratio("one class's list (big event)", "floor: one class (big event)", 3);
    t.Ratio("one class's list (2,000)", "floor: one class (2,000)", 3);
    t.Ratio("one class's list (big event)", "one class's list (2,000)", 1.5);
    std::printf("processor time:\n");
    for (const char *name : {"all classes' list", "floor: all classes", "one class's list (big event)",
                             "floor: one class (big event)", "one class's list (2,000)", "floor: one class (2,000)"})
        t.Print(std::string(name) + " cpu");
    t.Ratio("all classes' list cpu", "floor: all classes cpu");
    t.Ratio("one class's list (big event) cpu", "floor: one class (big event) cpu");
    t.Ratio("one class's list (2,000) cpu", "floor: one class (2,000) cpu");
    t.Ratio("one class's list (big event) cpu", "one class's list (2,000) cpu");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i)
        if (std::string(argv[i]) != "--lists")
            rest.push_back(argv[i]);
    const bench::TSizeArgs args = bench::SizeArgs(int(rest.size()), rest.data());
    const bool typed = args.Typed;
    const int repeats = args.Repeats, competitors = args.Competitors;
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Ev");
    const TEventGenResult made = bench::GenerateResultsEvent(dir, competitors, !typed);
    std::printf("event: %d competitors, %d classes, %d runs, %lld splits, %s\n", made.Competitors, made.Classes,
                made.Runs, made.Splits, typed ? "typed files" : "database tables");

    MeasureLists(dir, base, typed, repeats);
    return 0;
}
