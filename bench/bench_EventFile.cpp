// Saves (packs) and unpacks a generated event of 20,000 competitors, beside
// cp + sync of the same bytes, in interleaved rounds. Then opens it as the
// program does (unpacked, opened, every index built, the class rank lists
// of the stage made) beside the true floor of that (BenchFloor.h): the
// event file's bytes copied with QFile and the rows the rank lists need read
// in one query each (typed files: every record file read whole).
//   bench_EventFile [--competitors N] [--typed-files] [--rounds R]
#include "BenchFloor.h"
#include "BenchStats.h"
#include "EventGenerator.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventOpen.h"
#include "datastore/EventWorkFiles.h"
#include "results/ClassRankLists.h"
#include "maps/MapLines.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

using namespace vesk;

namespace {

void Shell(const QString &command)
{
    if (std::system(command.toLocal8Bit().constData()) != 0)
        std::exit(2);
}

// The data side of opening an event in the program's main window.
void OpenAsTheProgramDoes(const QString &base)
{
    if (OpenEventData(base, false) != TEventOpenFault::None)
        std::exit(1);
    RebuildLinePointKeys();
    BuildClassRankLists();
}

// Its floor: the event file copied, the rows read.
void OpenFloor(const QString &base, const QString &file, const QString &copy)
{
    // A new file, as the unpacking writes, not the last round's cut short.
    QFile::remove(copy);
    bench::WriteWhole(copy, bench::ReadWhole(file));
    if (!UseDbTables) {
        for (TRecordKind kind = rkEvent; kind <= MaxRecordKind; ++kind)
            if (IsRecordKind(kind))
                bench::ReadRecordFile(kind);
        return;
    }
    bench::TBareDatabase db(DatabaseFileName(base));
    db.Read("SELECT * FROM RUN WHERE StageNo = ?", {1});
    db.Read("SELECT split.ContNo, Split.SplitTime, run.id_categ FROM split, run "
            "WHERE split.id_run = run.id_run AND run.StageNo = ?",
            {1});
    for (TRecordKind kind = rkEvent; kind < rkClub; ++kind)
        if (IsRecordKind(kind))
            bench::ReadRecordFile(kind);
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_eventfile_XXXXXX"));
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    TEventGenOptions options;
    options.Competitors = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--competitors") == 0 && i + 1 < argc)
            options.Competitors = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--typed-files") == 0)
            options.DbTables = false;
    }
    const int rounds = bench::Rounds(argc, argv);

    const QString base = dir.path() + QStringLiteral("/Ev");
    const TEventGenResult made = GenerateEvent(base, options);
    std::printf("event of %d competitors, %lld punches, %lld splits: %lld bytes (%s)\n", made.Competitors,
                static_cast<long long>(made.Punches), static_cast<long long>(made.Splits),
                static_cast<long long>(made.FileBytes), options.DbTables ? "database tables" : "typed files");
    EventBasePath = base;
    AssignEventFiles();
    if (!UnpackFiles(base, false) || !OpenEventData())
        return 1;

    const QString file = made.EventFile;
    const QString copy = dir.path() + QStringLiteral("/copy.bin");
    bench::TTimings t;
    for (int r = 0; r < rounds; ++r) {
        t.Time("save (PackEventFiles)", [&] { PackEventFiles(base); });
        t.Time("cp + sync of the event file", [&] { Shell(QStringLiteral("cp '%1' '%2' && sync").arg(file, copy)); });
        t.Time("unpack (UnpackFiles)", [&] {
            if (!UnpackFiles(base, false))
                std::exit(1);
        });
        t.Time("cp of the event file", [&] { Shell(QStringLiteral("cp '%1' '%2'").arg(file, copy)); });
        if (!OpenEventData())
            return 1;
    }
    std::printf("%d rounds, interleaved:\n", rounds);
    for (const char *name :
         {"save (PackEventFiles)", "cp + sync of the event file", "unpack (UnpackFiles)", "cp of the event file"})
        t.Print(name);
    t.Ratio("save (PackEventFiles)", "cp + sync of the event file", 1.5);
    t.Ratio("unpack (UnpackFiles)", "cp + sync of the event file", 1.5);
    t.Ratio("unpack (UnpackFiles)", "cp of the event file");
    for (int r = 0; r < rounds; ++r) {
        CloseAllIndexFiles();
        CloseFiles();
        t.Time("open (unpack, indexes, rank lists)", [&] { OpenAsTheProgramDoes(base); });
        CloseAllIndexFiles();
        CloseFiles();
        t.Time("floor: file copied, rows read", [&] { OpenFloor(base, file, copy); });
    }
    t.Print("open (unpack, indexes, rank lists)");
    t.Print("floor: file copied, rows read");
    t.Ratio("open (unpack, indexes, rank lists)", "floor: file copied, rows read");
    std::printf("  open: goal under %d ms\n", options.DbTables ? 700 : 1500);
    std::printf("peak memory %ld kB\n", PeakKb());
    CloseFiles();
    DeleteEventFiles(base);
    return 0;
}
