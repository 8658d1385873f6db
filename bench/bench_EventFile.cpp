// Saves (packs) and unpacks a generated event of 20,000 competitors beside
// their floors, in interleaved rounds. The floor of a save is the least a
// safe save does: the event file's bytes copied to a new file through one
// buffer, fdatasync, the file renamed over the target and its folder synced.
// The floor of an unpack: the same bytes copied to a new file, nothing
// synced (the unpack syncs nothing either). Then opens it as
// the program does (unpacked, opened, every index built, the class rank
// lists of the stage made) beside the true floor of that (BenchFloor.h): the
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

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace vesk;

namespace {

[[noreturn]] void Fail(const char *what, const QString &path)
{
    std::fprintf(stderr, "floor: %s %s: %s\n", what, qPrintable(path), std::strerror(errno));
    std::exit(2);
}

// The bytes of one file copied to a new file of the other name through one
// buffer kept from call to call (a buffer touched anew each time costs page
// faults that are no part of a copy); synced to the disk when asked.
void CopyToNew(const QString &from, const QString &to, bool sync)
{
    static std::vector<char> buffer(size_t(1) << 20, '\0');
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        Fail("open", from);
    ::unlink(QFile::encodeName(to).constData());
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        Fail("create", to);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0)
            Fail("read", from);
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
            if (put <= 0)
                Fail("write", to);
            done += put;
        }
    }
    if (sync && ::fdatasync(out) != 0)
        Fail("fdatasync", to);
    ::close(out);
    ::close(in);
}

void SyncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fdatasync(fd) != 0)
        Fail("sync", path);
    ::close(fd);
}

// The floor of a save: the bytes copied to a new file, synced, renamed over
// the target and the folder synced, so the rename is on the disk too.
void SafeCopy(const QString &from, const QString &to)
{
    const QString pending = to + QStringLiteral(".saving");
    CopyToNew(from, pending, true);
    if (::rename(QFile::encodeName(pending).constData(), QFile::encodeName(to).constData()) != 0)
        Fail("rename", pending);
    const QString folder = QFileInfo(to).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        Fail("sync folder", folder);
    ::close(fd);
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
    // The save floor's own target, on the disk as the event file is: each
    // round's rename puts a synced file in the place of a synced file, as
    // the save does (replacing a file never synced would cost the floor
    // less than that).
    const QString saved = dir.path() + QStringLiteral("/saved.bin");
    SafeCopy(file, saved);
    bench::TTimings t;
    for (int r = 0; r < rounds; ++r) {
        t.Time("save (PackEventFiles)", [&] { PackEventFiles(base); });
        t.Time("floor: copy, fdatasync, rename", [&] { SafeCopy(file, saved); });
        t.Time("unpack (UnpackFiles)", [&] {
            if (!UnpackFiles(base, false))
                std::exit(1);
        });
        t.Time("floor: copy to a new file", [&] { CopyToNew(file, copy, false); });
        // Untimed: the next round's copy replaces a file on the disk, as the
        // unpack replaces a database that the engine synced when it closed.
        SyncFile(copy);
        if (!OpenEventData())
            return 1;
    }
    std::printf("%d rounds, interleaved:\n", rounds);
    for (const char *name :
         {"save (PackEventFiles)", "floor: copy, fdatasync, rename", "unpack (UnpackFiles)", "floor: copy to a new file"})
        t.Print(name);
    t.Ratio("save (PackEventFiles)", "floor: copy, fdatasync, rename", 1.5);
    t.Ratio("unpack (UnpackFiles)", "floor: copy to a new file", 1.5);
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
    t.Ratio("open (unpack, indexes, rank lists)", "floor: file copied, rows read", 3);
    const double openMs = t.Median("open (unpack, indexes, rank lists)") / 1e6;
    const int openGoal = options.DbTables ? 700 : 1500;
    std::printf("  open median %.1f ms, goal under %d ms: %s\n", openMs, openGoal, openMs < openGoal ? "met" : "MISSED");
    std::printf("peak memory %ld kB\n", PeakKb());
    CloseFiles();
    DeleteEventFiles(base);
    return 0;
}
