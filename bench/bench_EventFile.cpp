// Packs a large event kept in typed files (20,000 competitors, 60,000 runs,
// 200,000 splits, 500 courses) into its event file and unpacks it again, and
// tells how long each took and how much memory the process peaked at: the
// entries are copied block by block, never held whole.
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/Identity.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace vesk;

namespace {

void appendMany(TRecordKind kind, int count)
{
    TTypedFile &file = RecordFile(kind);
    quint8 *buffer = RecordBuffer(kind);
    for (int i = 0; i < count; ++i) {
        ClearRecord(kind);
        for (int b = 5; b < RecordSizeOf(kind); ++b)
            buffer[b] = quint8(i + b);
        file.Seek(i);
        file.Write(buffer);
    }
}

long peakKb()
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
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    UseDbTables = false;
    KindInTable.fill(false);

    EventBasePath = dir.path() + QStringLiteral("/Big");
    AssignEventFiles();
    CreateEventData();
    appendMany(rkEvent, 1);
    appendMany(rkCourse, 500);
    appendMany(rkCompetitor, 20000);
    appendMany(rkRun, 60000);
    appendMany(rkSplit, 200000);
    const long beforeKb = peakKb();

    QElapsedTimer t;
    t.start();
    PackEventFiles(EventBasePath);
    const qint64 packMs = t.elapsed();
    const qint64 bytes = QFileInfo(EventBasePath + EventFileExt).size();

    DeleteEventFiles(EventBasePath);
    t.restart();
    const bool unpacked = UnpackFiles(EventBasePath, false);
    const qint64 unpackMs = t.elapsed();

    std::printf("event file %lld bytes\npack: %lld ms\nunpack: %lld ms (%s)\npeak memory %ld kB, %ld kB before "
                "packing\n",
                static_cast<long long>(bytes), static_cast<long long>(packMs), static_cast<long long>(unpackMs),
                unpacked ? "ok" : "failed", peakKb(), beforeKb);
    return unpacked ? 0 : 1;
}
