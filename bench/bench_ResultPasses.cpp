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
// With --growth N the all classes' list and its floor run also on an event
// of N competitors: their ratio there against the same goal, and their
// growth from N to the big event as the power of the size it follows,
// against that of n log n.
// Usage: bench_ResultPasses [repeats] [competitors] [--typed] [--growth N], 3 and 20000 by default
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
#include <cmath>
#include <cstdio>
#include <memory>
#include <functional>
#include <vector>

using namespace vesk;

namespace {

// The results lists of all classes and of one class on the big event and
// of the same class on the small one, beside their floors.
// The power of the size that a time follows from the smaller event to the larger.
double GrowthPower(double smallTime, double bigTime, int smallSize, int bigSize)
{
    return std::log(bigTime / smallTime) / std::log(double(bigSize) / smallSize);
}

void MeasureLists(const QTemporaryDir &dir, const QString &big, bool typed, int repeats, int bigSize, int growthSize)
{
    QString grown;
    if (growthSize > 0) {
        grown = dir.path() + QStringLiteral("/Grown");
        bench::GenerateResultsEvent(dir, growthSize, !typed, TEventGenOptions().Finished, QStringLiteral("Grown"));
    }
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
        for (const QString &base : {big, small, grown}) {
            if (base.isEmpty())
                continue;
            const bool isBig = base == big;
            EventBasePath = base;
            AssignEventFiles();
            bench::OpenGeneratedEvent(base);
            CurrentStage = 1;
            std::unique_ptr<bench::TBareDatabase> bare;
            if (!typed)
                bare = std::make_unique<bench::TBareDatabase>(DatabaseFileName(base));
            QStringList lines;
            const auto allClasses = [&](const std::string &suffix) {
                QStringList classes = GetClassList(1, 0, 0);
                t.TimeWithCpu("all classes' list" + suffix, [&] {
                    lines = RunReportToFile(QStringLiteral("list.txt"),
                                            [&](TReportKind k) { ClassListReport(k, 0, 1, 0, classes, false); });
                });
                t.TimeWithCpu("floor: all classes" + suffix, [&] { bench::ListFloor(bare.get(), 0, lines, plainPath); });
            };
            if (base == grown) {
                allClasses(" (growth)");
            } else {
                const std::string size = isBig ? " (big event)" : " (2,000)";
                QStringList one{className};
                t.TimeWithCpu("one class's list" + size, [&] {
                    lines = RunReportToFile(QStringLiteral("list.txt"),
                                            [&](TReportKind k) { ClassListReport(k, 0, 1, 0, one, false); });
                });
                lineCount[isBig ? 0 : 1] = lines.size();
                const qint32 classId = FindClassByName(className);
                t.TimeWithCpu("floor: one class" + size, [&] { bench::ListFloor(bare.get(), classId, lines, plainPath); });
                if (isBig)
                    allClasses("");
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
    if (growthSize > 0) {
        // n log n from the smaller size to the larger, as a power of the size.
        const double nLogN = std::log(double(bigSize) * std::log(bigSize) / (double(growthSize) * std::log(growthSize)))
                             / std::log(double(bigSize) / growthSize);
        std::printf("growth from %d to %d competitors (n log n: power %.2f):\n", growthSize, bigSize, nLogN);
        for (const char *name : {"all classes' list (growth)", "floor: all classes (growth)",
                                 "all classes' list (growth) cpu", "floor: all classes (growth) cpu"})
            t.Print(name);
        std::printf("at %d competitors:\n", growthSize);
        t.Ratio("all classes' list (growth)", "floor: all classes (growth)", 3);
        t.Ratio("all classes' list (growth) cpu", "floor: all classes (growth) cpu");
        for (const char *suffix : {"", " cpu"}) {
            const std::string list = std::string("all classes' list") + suffix;
            const std::string small = std::string("all classes' list (growth)") + suffix;
            const std::string floor = std::string("floor: all classes") + suffix;
            const std::string floorSmall = std::string("floor: all classes (growth)") + suffix;
            const double power = GrowthPower(t.Median(small), t.Median(list), growthSize, bigSize);
            std::printf("  all classes' list%-23s grows as n^%.2f (median), its floor as n^%.2f  (goal n^%.2f: %s)\n",
                        suffix, power, GrowthPower(t.Median(floorSmall), t.Median(floor), growthSize, bigSize),
                        nLogN + 0.1, power <= nLogN + 0.1 ? "met" : "MISSED");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> rest;
    int growth = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--growth" && i + 1 < argc)
            growth = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) != "--lists")
            rest.push_back(argv[i]);
    }
    const bench::TSizeArgs args = bench::SizeArgs(int(rest.size()), rest.data());
    const bool typed = args.Typed;
    const int repeats = args.Repeats, competitors = args.Competitors;
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Ev");
    const TEventGenResult made = bench::GenerateResultsEvent(dir, competitors, !typed);
    std::printf("event: %d competitors, %d classes, %d runs, %lld splits, %s\n", made.Competitors, made.Classes,
                made.Runs, made.Splits, typed ? "typed files" : "database tables");

    MeasureLists(dir, base, typed, repeats, competitors, growth);
    return 0;
}
