// Imports a delimited person archive of 20,000 lines into an empty event of
// three stages and exports the runs back through the same layout; beside
// them, in the same rounds, reads the same lines with QFile and ParseFields
// and writes them with QFile alone. The import runs also beside its true
// floor (BenchFloor.h): the same lines read and split, and the rows the
// import added written again in one transaction on the event as it was
// opened (typed files: the competitor, run and club files written whole). Each round starts from a new event; min
// and median printed. By default the event keeps its records in typed files
// (the tests' fixture event); with --tables in the database tables of an
// event made by the event generator (one competitor, unpacked anew each
// round).
// Usage: bench_Archives [repeats] [lines] [--tables], 5 and 20000 by default.
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "EventGenerator.h"
#include "FixtureEvent.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "archives/DataProvider.h"
#include "archives/PersonRecordConvertor.h"
#include "datastore/CompetitionTables.h"
#include "foundation/StrUtils.h"
#include "platform/CodePage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <functional>

using namespace vesk;
using bench::Stats;
using bench::Summary;
using bench::Timed;

namespace {

const QStringList Columns{"lastName", "firstName", "clubShort", "clubName", "countryShort", "className",
                          "nationalCode", "eCard", "rankingNumber", "licence"};


void WriteArchive(const QString &path, int lines)
{
    static const char *const last[] = {"Novák", "Svoboda", "Dvořák", "Černý", "Procházka", "Kučera", "Veselý", "Horák"};
    static const char *const first[] = {"Jan", "Petr", "Jiří", "Eva", "Jana", "Marie", "Tomáš", "Lucie"};
    QByteArray out;
    for (int i = 0; i < lines; ++i) {
        const int club = i % 300;
        const QString line = QStringLiteral("%1;%2;C%3;Club number %3;CZE;%4%5;C%3%6;%7;%8;%9")
                                 .arg(QString::fromUtf8(last[i % 8]))
                                 .arg(QString::fromUtf8(first[(i / 8) % 8]))
                                 .arg(club, 3, 10, QLatin1Char('0'))
                                 .arg(i % 2 ? "H" : "D")
                                 .arg(10 + 5 * (i % 12))
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(100000 + i)
                                 .arg(i % 500)
                                 .arg(QChar("EABCD"[i % 5]));
        out += ToCodePage(line) + "\r\n";
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool tables = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tables") == 0)
            tables = true;
        else
            numbers.push_back(atoi(argv[i]));
    }
    const int repeats = numbers.size() > 0 ? qMax(1, numbers[0]) : 5;
    const int lines = numbers.size() > 1 ? qMax(1, numbers[1]) : 20000;
    QTemporaryDir dir;
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    const QString base = dir.path() + QStringLiteral("/Ev");
    if (tables) {
        TEventGenOptions options;
        options.Competitors = 1;
        options.Classes = 1;
        GenerateEvent(base, options);
        EventBasePath = base;
        AssignEventFiles();
    }
    const QString archive = dir.path() + "/persons.csv";
    const QString exported = dir.path() + "/export.csv";
    const QString plainOut = dir.path() + "/plain.csv";
    WriteArchive(archive, lines);

    auto definition = std::make_unique<ArchiveDefinition>();
    definition->FileFormat = ffDelimited;
    definition->Delimiter = QLatin1Char(';');
    for (const QString &c : Columns)
        definition->FieldList.push_back({c, 0, 0});
    auto provider = CreateDataProviderFor(std::move(definition));

    std::vector<qint64> import, exportTimes, plainRead, plainWrite, floorImport;
    qint64 checksum = 0;
    for (int r = 0; r < repeats; ++r) {
        const QString folder = dir.path() + "/ev" + QString::number(r);
        QDir().mkpath(folder);
        std::unique_ptr<test::TFixtureEvent> ev;
        if (tables) {
            bench::OpenGeneratedEvent(base);
            SetStageCount(3);
        } else {
            ev = std::make_unique<test::TFixtureEvent>(folder, 3);
        }
        PersonRecordConvertor conv(provider->Definition(), false);
        const char *const tableNames[][2] = {{"PERSON", "Id_Comp"}, {"RUN", "Id_Run"}, {"CLUB", "Id_Club"}};
        std::vector<qint64> lastIds;
        if (tables) {
            bench::TBareDatabase bare(DatabaseFileName(base));
            for (const auto &t : tableNames)
                lastIds.push_back(bench::LastId(bare, t[0], t[1]));
        }
        import.push_back(Timed([&] { provider->ProcessAll(archive, &conv, smImport); }));
        std::vector<bench::TAddedRows> added;
        std::vector<std::pair<QString, QByteArray>> files;
        if (tables) {
            bench::TBareDatabase bare(DatabaseFileName(base));
            for (size_t t = 0; t < lastIds.size(); ++t)
                added.push_back(bench::RowsAfter(bare, tableNames[t][0], tableNames[t][1], lastIds[t]));
        } else {
            for (TRecordKind kind : {rkCompetitor, rkRun, rkClub})
                files.emplace_back(RecordFile(kind).FileName() + QStringLiteral(".floor"), bench::ReadRecordFile(kind));
        }
        std::vector<qint64> keys;
        for (qint32 c = 1; c <= lines + 1; ++c)
            keys.push_back(RunKey(1, 0, 0, c));
        PersonRecordConvertor back(provider->Definition(), true);
        exportTimes.push_back(Timed([&] { provider->ExportRecords(rkRun, keys, exported, &back); }));
        checksum += QFileInfo(exported).size();
        if (tables)
            CloseFiles();

        // The floor of the import: the lines read and split, the rows written.
        if (tables)
            bench::OpenGeneratedEvent(base);
        {
            std::unique_ptr<bench::TBareDatabase> bare;
            if (tables)
                bare = std::make_unique<bench::TBareDatabase>(DatabaseFileName(base));
            floorImport.push_back(Timed([&] {
                QFile f(archive);
                if (!f.open(QIODevice::ReadOnly))
                    qFatal("cannot read");
                while (!f.atEnd())
                    checksum += ParseFieldsPlain(FromCodePage(f.readLine()).trimmed(), QLatin1Char(';'));
                if (bare)
                    bench::InsertInOne(*bare, added);
                for (const auto &[path, bytes] : files)
                    bench::WriteWhole(path, bytes);
            }));
        }
        if (tables)
            CloseFiles();

        // The plain passes: the same lines split into fields, and written.
        QStringList read;
        plainRead.push_back(Timed([&] {
            QFile f(archive);
            if (!f.open(QIODevice::ReadOnly))
                qFatal("cannot read");
            while (!f.atEnd()) {
                const QString line = FromCodePage(f.readLine()).trimmed();
                checksum += ParseFieldsPlain(line, QLatin1Char(';'));
                read << line;
            }
        }));
        plainWrite.push_back(Timed([&] {
            QFile f(plainOut);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write");
            for (const QString &line : read)
                f.write(ToCodePage(line) + "\r\n");
        }));
    }
    const Stats i = Summary(import), e = Summary(exportTimes), pr = Summary(plainRead), pw = Summary(plainWrite),
                fi = Summary(floorImport);
    std::printf("%d lines, %d columns, 3 stages, %d rounds (%s)\n", lines, int(Columns.size()), repeats,
                tables ? "database tables" : "typed record files");
    std::printf("import through the record layer: min %9.2f ms  median %9.2f ms\n", i.min, i.median);
    std::printf("plain read (QFile + ParseFields): min %9.2f ms  median %9.2f ms\n", pr.min, pr.median);
    std::printf("floor: plain read + rows in one:  min %9.2f ms  median %9.2f ms\n", fi.min, fi.median);
    std::printf("export through the record layer: min %9.2f ms  median %9.2f ms\n", e.min, e.median);
    std::printf("plain write (QFile):              min %9.2f ms  median %9.2f ms\n", pw.min, pw.median);
    std::printf("ratios (median): import %.1fx (goal 10x), export %.1fx (goal 5x)  [checksum %lld]\n",
                i.median / pr.median, e.median / pw.median, checksum);
    std::printf("import to its floor: %.2fx min, %.2fx median (goal 3x)\n", i.min / fi.min, i.median / fi.median);
    return 0;
}
