// The class data files of the web animation export on a generated event
// (20,000 competitors in 200 numbered classes of 25 controls, 90 % finished):
// WriteClassData for every class beside a plain pass in the same round that
// builds the same run list with BuildRunList, reads the stage's punches in
// one pass of the punch table and writes the same bytes with QFile.
// Usage: bench_AnalysisWeb [repeats] [competitors] [--typed], 3 and 20000 by default.
#include "BenchEvent.h"
#include "BenchStats.h"
#include "analysis/AnalysisWeb.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/PunchFields.h"
#include "reportcore/ReportCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

using namespace vesk;

namespace {

struct TFileBytes {
    QString Name;
    QByteArray Bytes;
};

std::vector<TFileBytes> ReadFolder(const QString &folder)
{
    std::vector<TFileBytes> files;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read");
        files.push_back({fi.fileName(), f.readAll()});
    }
    return files;
}

// The same run list, the stage's punches in one pass, the same bytes.
qint64 PlainClassData(const QStringList &classes, const QString &folder, const std::vector<TFileBytes> &files)
{
    const TRecordReadPass pass;
    TSortedKeyList keys;
    int counter = 0;
    BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &classes);
    struct TPunch {
        qint32 Card;
        quint8 No;
        quint16 Code;
        TPackedTime Time;
    };
    std::vector<TPunch> punches;
    for (qint32 n = FirstRecord(rkPunch); n > 0; n = NextRecord(rkPunch)) {
        ReadRecordInPlace(rkPunch);
        if (PunchBuf[PunchField::Stage] == CurrentStage)
            punches.push_back({GetI32(PunchBuf, PunchField::CardNo), PunchBuf[PunchField::PunchNo],
                               GetU16(PunchBuf, PunchField::ControlCode), ReadPackedTime(PunchBuf, PunchField::Time)});
    }
    for (const TFileBytes &file : files) {
        QFile f(QDir(folder).filePath(file.Name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file.Bytes) != file.Bytes.size())
            qFatal("cannot write");
    }
    return qint64(keys.Count()) + qint64(punches.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TSizeArgs args = bench::SizeArgs(argc, argv);
    QTemporaryDir dir;
    const TEventGenResult made = bench::GenerateResultsEvent(dir, args.Competitors, !args.Typed,
                                                             TEventGenOptions().Finished, QStringLiteral("Ev"), true);
    const QString base = dir.path() + QStringLiteral("/Ev");
    const QString out = dir.path() + QStringLiteral("/web");
    const QString plain = dir.path() + QStringLiteral("/plain");
    QDir().mkpath(out);
    QDir().mkpath(plain);

    bench::TTimings t;
    for (int r = 0; r < args.Repeats; ++r) {
        if (!UnpackFiles(base, false) || !OpenEventData())
            qFatal("cannot open the generated event");
        IndexAll();
        CurrentStage = 1;
        const QStringList classes = GetClassList(1, 0, 0);
        t.Time("WriteClassData", [&] {
            if (!WriteClassData(classes, out, TAnimOffset()))
                qFatal("WriteClassData failed");
        });
        const std::vector<TFileBytes> files = ReadFolder(out);
        qint64 read = 0;
        t.Time("plain: BuildRunList + punch pass + QFile", [&] { read = PlainClassData(classes, plain, files); });
        if (r == 0) {
            qint64 bytes = 0;
            for (const TFileBytes &f : files)
                bytes += f.Bytes.size();
            std::printf("event: %d competitors, %d classes; %zu class files of %lld bytes; %lld list entries and punches\n",
                        made.Competitors, made.Classes, files.size(), qlonglong(bytes), qlonglong(read));
        }
        CloseFiles();
    }
    t.Print("WriteClassData");
    t.Print("plain: BuildRunList + punch pass + QFile");
    t.Ratio("WriteClassData", "plain: BuildRunList + punch pass + QFile", 2);
    return 0;
}
