// The competitor grid's row loading and the start draw of all classes on a
// generated event (20,000 competitors in 100 classes by default), each round
// beside the true floor in the same round (BenchFloor.h): the stage's
// individual runs with their competitors' names, clubs and licences read in
// one query, keys of 35 characters sorted with std::sort and every run's
// start, place in the class and start number written in one transaction;
// with typed files the run and competitor files read and the run file
// written whole. The draw uses method 1 with "Split clubs" 1, start numbers
// and a "MissingBibs.txt" of 50 ranges. Each round opens the event anew.
// The row loading, the draw and their floors give their processor times beside the wall times,
// which wander with the load of a shared machine.
// Usage: bench_StartDraw [repeats] [competitors] [--typed], 3 and 20000 by default.
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "PassFloors.h"
#include "EventGenerator.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/StartDraw.h"
#include "entries/ZavGridRules.h"
#include "foundation/AppConfig.h"
#include "entries/EntriesPorts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vesk;
using bench::FloorKey;
using bench::FloorStarts;
using bench::TFloorRow;
using bench::TTimings;

namespace {

// The same with typed files: the run and competitor files read whole, the
// run file written whole.
qint64 TypedFloor(bool write)
{
    QByteArray runs = bench::ReadRecordFile(rkRun);
    const QByteArray competitors = bench::ReadRecordFile(rkCompetitor);
    std::vector<TFloorRow> rows;
    bench::ForEachFileRecord(runs, rkRun, [&](const quint8 *run, qint32 number) {
        if (GetU16(run, RunField::Stage) != CurrentStage || GetU16(run, RunField::TeamId) != 0)
            return;
        const qint32 comp = GetU16(run, RunField::CompetitorId);
        QString name;
        if (comp >= 1 && qint64(comp) * CompetitorBufSize <= competitors.size())
            name = GetText(reinterpret_cast<const quint8 *>(competitors.constData()) + qint64(comp - 1) * CompetitorBufSize,
                           CompetitorField::Name, 40);
        rows.push_back({number, GetU16(run, RunField::ClassId), FloorKey(name, RunKey(CurrentStage, 0, 0, comp))});
    });
    FloorStarts(rows);
    if (write) {
        auto *bytes = reinterpret_cast<quint8 *>(runs.data());
        int place = 0;
        qint32 cls = -1;
        for (const TFloorRow &r : rows) {
            place = r.Class == cls ? place + 1 : 1;
            cls = r.Class;
            quint8 *run = bytes + (r.Id - 1) * RunBufSize;
            SetU16(run, RunField::NoInClass, quint16(place));
            SetText(run, RunField::StartNo, 8, QString::number(cls * 300 + place));
        }
        bench::WriteWhole(RecordFile(rkRun).FileName() + QStringLiteral(".floor"), runs);
    }
    return qint64(rows.size());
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
    AppConfig.DataFolder = dir.path() + QStringLiteral("/data");
    QDir().mkpath(AppConfig.DataFolder);
    {
        QFile bibs(AppConfig.DataFolder + QStringLiteral("/MissingBibs.txt"));
        if (!bibs.open(QIODevice::WriteOnly))
            qFatal("cannot write MissingBibs.txt");
        for (int i = 0; i < 50; ++i)
            bibs.write(QByteArray::number(13 + i * 600) + "-" + QByteArray::number(13 + i * 600 + 4) + "\r\n");
    }
    const QString base = dir.path() + QStringLiteral("/Ev");
    TEventGenOptions options;
    options.Competitors = competitors;
    options.Classes = 100;
    options.DbTables = !typed;
    const TEventGenResult made = GenerateEvent(base, options);
    std::printf("event: %d competitors, %d classes, %d runs, %s\n", made.Competitors, made.Classes, made.Runs,
                typed ? "typed files" : "database tables");
    EventBasePath = base;
    AssignEventFiles();
    EntriesPorts.DrawSeed = [] { return 11u; };

    TTimings t;
    qint64 checksum = 0;
    const char *const loadFloor = "floor: read and sort";
    const char *const drawFloor = "floor: read, sort, write in one";
    for (int r = 0; r < repeats; ++r) {
        bench::OpenGeneratedEvent(base);
        CurrentStage = 1;
        bench::PrepareDrawClasses();
        std::unique_ptr<bench::TBareDatabase> bare;
        if (!typed)
            bare = std::make_unique<bench::TBareDatabase>(DatabaseFileName(base));
        const auto floor = [&](bool write) { return typed ? TypedFloor(write) : bench::BareFloor(*bare, write); };
        TZavEditorState editor;
        editor.Sort = 3;
        QStringList rows;
        t.TimeWithCpu("LoadRows (Name, All)", [&] { rows = LoadZavRowKeys(false, editor); });
        t.TimeWithCpu(loadFloor, [&] { checksum += floor(false); });
        checksum += rows.size();
        TDrawEditor drawEditor;
        drawEditor.SplitClubs = 1;
        QStringList protocol;
        t.TimeWithCpu("DrawAllClasses (method 1)", [&] { DrawAllClasses(rows, drawEditor, false, true, protocol, true); });
        t.TimeWithCpu(drawFloor, [&] { checksum += floor(true); });
        checksum += protocol.size();
        bare.reset();
        CloseFiles();
    }
    t.Print("LoadRows (Name, All)");
    t.Print(loadFloor);
    t.Print("DrawAllClasses (method 1)");
    t.Print(drawFloor);
    t.Print("LoadRows (Name, All) cpu");
    t.Print(std::string(loadFloor) + " cpu");
    t.Print("DrawAllClasses (method 1) cpu");
    t.Print(std::string(drawFloor) + " cpu");
    t.Ratio("LoadRows (Name, All)", loadFloor, 3);
    t.Ratio("DrawAllClasses (method 1)", drawFloor, 3);
    t.Ratio("LoadRows (Name, All) cpu", std::string(loadFloor) + " cpu");
    t.Ratio("DrawAllClasses (method 1) cpu", std::string(drawFloor) + " cpu");
    std::printf("  [checksum %lld]\n", checksum);
    return 0;
}
