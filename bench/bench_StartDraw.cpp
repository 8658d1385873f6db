// The competitor grid's row loading and the start draw of all classes on a
// generated event (20,000 competitors in 100 classes by default), each round
// beside a plain pass in the same round: the RUN and PERSON records read
// through the record layer, 35-character keys sorted with std::sort and every
// run written once. The draw uses method 1 with "Split clubs" 1, start numbers
// and a "MissingBibs.txt" of 50 ranges. Each round opens the event anew.
// Usage: bench_StartDraw [repeats] [competitors] [--typed], 3 and 20000 by default.
#include "BenchEvent.h"
#include "BenchStats.h"
#include "EventGenerator.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/offsets/ClassStartOffsets.h"
#include "datastore/offsets/CompetitorOffsets.h"
#include "datastore/offsets/RunOffsets.h"
#include "datastore/offsets/RunStartOffsets.h"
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
#include <vector>

using namespace vesk;
using bench::TTimings;

namespace {

// Read every run and its competitor, sort 35-character keys, write each run once.
qint64 PlainPass()
{
    std::vector<QString> keys;
    ForEachRecord(rkRun, [&](qint32) {
        if (GetU16(RunBuf, RunField::Stage) != CurrentStage || GetU16(RunBuf, RunField::TeamId) != 0)
            return true;
        const qint32 comp = GetU16(RunBuf, RunField::CompetitorId);
        const qint64 key = RunKey(CurrentStage, 0, 0, comp);
        TKeepBuffer keep(rkRun);
        LoadRecordInPlace(rkCompetitor, comp);
        const QString row = GetText(CompetitorBuf, CompetitorField::Name, 40).leftJustified(20, QLatin1Char(' '), true) +
                            QString::number(key).rightJustified(15, QLatin1Char(' '));
        keys.push_back(row);
        return true;
    });
    std::sort(keys.begin(), keys.end());
    for (const QString &row : keys) {
        const qint64 key = row.mid(20).trimmed().toLongLong();
        if (FindRecord(rkRun, key) <= 0)
            continue;
        ReadRecordInPlace(rkRun);
        SetU16(RunBuf, RunField::NoInClass, quint16(GetU16(RunBuf, RunField::NoInClass) + 1));
        WriteRecordInPlace(rkRun);
    }
    return qint64(keys.size());
}

void PrepareClasses()
{
    ForEachRecord(rkClass, [](qint32 n) {
        LoadRecordInPlace(rkClass, n);
        ClassBuf[ClassField::DrawMethod(1)] = 1;
        SetReal(ClassBuf, ClassField::FirstStart(1), 60);
        SetReal(ClassBuf, ClassField::StartInterval(1), 1);
        SetU16(ClassBuf, ClassField::FirstStartNo(1), quint16(n * 300));
        SetU16(ClassBuf, ClassField::VacantCount, 0);
        WriteRecordInPlace(rkClass);
        return true;
    });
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
    for (int r = 0; r < repeats; ++r) {
        if (!UnpackFiles(base, false) || !OpenEventData())
            qFatal("cannot open the generated event");
        CurrentStage = 1;
        PrepareClasses();
        t.Time("plain pass", [&] { checksum += PlainPass(); });
        TZavEditorState editor;
        editor.Sort = 3;
        QStringList rows;
        t.Time("LoadRows (Name, All)", [&] { rows = LoadZavRowKeys(false, editor); });
        checksum += rows.size();
        TDrawEditor drawEditor;
        drawEditor.SplitClubs = 1;
        QStringList protocol;
        t.Time("DrawAllClasses (method 1)", [&] { DrawAllClasses(rows, drawEditor, false, true, protocol, true); });
        checksum += protocol.size();
        CloseFiles();
    }
    t.Print("plain pass");
    t.Print("LoadRows (Name, All)");
    t.Print("DrawAllClasses (method 1)");
    t.Ratio("LoadRows (Name, All)", "plain pass", 2);
    t.Ratio("DrawAllClasses (method 1)", "plain pass", 5);
    std::printf("  [checksum %lld]\n", checksum);
    return 0;
}
