// The IOF XML and national exports and the IOF XML entry import on a
// generated event (20,000 competitors in 200 classes with 25 controls by
// default), each beside its plain reference in the same round:
// - the IOF XML 3.0 ResultList with splits (kind 3) beside QXmlStreamWriter
//   writing as many elements with constant texts;
// - the Czech results export (kind 3) beside its true floor (BenchFloor.h):
//   the runs of the stage with their competitors and clubs read in one
//   query and the export's lines written with QFile;
// - importing an entry list of as many entries beside its true floor: one
//   QXmlStreamReader pass over the list and the competitor and run rows the
//   import added written again with bare SQLite in one transaction, on the
//   event as it was opened;
// - beside them, as before, one reader pass that appends the same records
//   through the record layer.
// The ResultList of the last round is validated once, untimed, when xmllint
// and the IOF schema are there. Min and median printed.
// Usage: bench_IofExports [repeats] [competitors], 3 and 20000 by default.
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/EntryImport.h"
#include "entries/ResultPasses.h"
#include "reportcore/ReportCore.h"
#include "reports/IofXmlExport.h"
#include "reports/NationalExports.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>
#include <vector>

using namespace vesk;
using bench::Stats;
using bench::Summary;
using bench::Timed;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so callers cannot
// tell the two apart.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Elements of a document: its start and empty tags, comments and
// declarations left out.
qint64 ElementCount(const QByteArray &doc)
{
    qint64 n = 0;
    // Only the byte after each '<' decides: "<a><b/></a>" counts a and b, skips the end tag and
    // gives 2. The bound on i + 1 keeps a '<' in the last place from being read past. This is a
    // scan of raw bytes, so tags embedded in the document are counted as well.
    for (qsizetype i = doc.indexOf('<'); i >= 0 && i + 1 < doc.size(); i = doc.indexOf('<', i + 1)) {
        const char c = doc.at(i + 1);
        if (c != '/' && c != '!' && c != '?')
            ++n;
    }
    return n;
}

// The root is one of the elements, which is why the loop starts at 1: for 5 elements it writes
// ResultList and four Time children. With 0 or 1 only the root is written. The file is closed on
// return, so a caller timing this function times the closing too.
void PlainXml(const QString &path, qint64 elements)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write");
    // Declared after the file, the writer is destroyed before the device it writes to.
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("ResultList"));
    for (qint64 i = 1; i < elements; ++i)
        w.writeTextElement(QStringLiteral("Time"), QStringLiteral("3599"));
    w.writeEndElement();
    w.writeEndDocument();
}

// An entry list of the event's competitors with their clubs, classes and cards.
QByteArray EntryList()
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList xmlns=\"http://www.orienteering.org/datastandard/3.0\">\n";
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        // Everything needed from RunBuf is copied out before the competitor is looked up; nothing
        // below reads that buffer again until the next run is loaded.
        const qint32 c = GetU16(RunBuf, RunField::CompetitorId);
        const qint32 card = GetI32(RunBuf, RunField::CardNo);
        const QString cls = ClassNameText(GetU16(RunBuf, RunField::ClassId));
        QString name, club, clubName;
        {
            const TKeepBuffer keep(rkRun);
            // A run whose competitor is not found still gives an entry, with the name and club
            // texts left empty.
            if (FindRecord(rkCompetitor, CompetitorKey(c)) > 0) {
                ReadRecordInPlace(rkCompetitor);
                name = GetText(CompetitorBuf, CompetitorField::Name, 40);
                const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
                club = ClubShortNameText(clubId);
                clubName = ClubNameText(clubId);
            }
        }
        // The first blank divides the name: "Novak Jan Petr" gives the family Novak and the given
        // name "Jan Petr". Without a blank the index is -1, left(-1) and mid(0) both return the
        // whole text, and it appears in both elements.
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        // Each arg call fills the lowest markers still open, so the calls must keep the order of
        // %1 to %7; the call with four texts fills %2 to %5 at once. The texts are escaped because
        // a bare & or < would make the list ill-formed.
        out += QStringLiteral("  <PersonEntry>\n    <Person>\n      <Id>%1</Id>\n      <Name>\n        <Family>%2</Family>\n"
                              "        <Given>%3</Given>\n      </Name>\n    </Person>\n    <Organisation>\n"
                              "      <Id>%4</Id>\n      <Name>%5</Name>\n      <Country code=\"CZE\">Czechia</Country>\n"
                              "    </Organisation>\n    <ControlCard>%6</ControlCard>\n    <Class>\n      <Name>%7</Name>\n"
                              "    </Class>\n  </PersonEntry>\n")
                   .arg(c)
                   .arg(name.left(blank).toHtmlEscaped(), name.mid(blank + 1).toHtmlEscaped(), club.toHtmlEscaped(),
                        clubName.toHtmlEscaped())
                   .arg(card)
                   .arg(cls.toHtmlEscaped())
                   .toUtf8();
    }
    return out + "</EntryList>\n";
}

// The reference import: one reader pass, the same appends, classes and
// clubs looked up once each.
int PlainImport(const QByteArray &doc)
{
    QXmlStreamReader r(doc);
    // These hold the numbers already found, by name, so that thousands of entries in the same
    // classes and clubs do not repeat the search.
    QHash<QString, qint32> classes, clubs;
    QString element, natCode, given, family, club, clubName, cls, card;
    int n = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            element = r.name().toString();
            // Clearing at each PersonEntry matters beyond stale values: the tests below tell one
            // Id or Name from another by which fields are still empty.
            if (element == QLatin1String("PersonEntry"))
                natCode = given = family = club = clubName = cls = card = QString();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            // The element name is not cleared at an end tag, so the indentation that follows would
            // overwrite a field if whitespace were not skipped above. The first Id is the person's
            // and the next the club's. A Name that comes after the family and the club's Id is the
            // club's name, and the one after that is the class. This relies on the element order
            // EntryList writes.
            const QString t = r.text().toString();
            if (element == QLatin1String("Family")) family = t;
            else if (element == QLatin1String("Given")) given = t;
            else if (element == QLatin1String("ControlCard")) card = t;
            else if (element == QLatin1String("Id")) (natCode.isEmpty() ? natCode : club) = t;
            else if (element == QLatin1String("Name")) (family.isEmpty() ? cls : clubName.isEmpty() && !club.isEmpty() ? clubName : cls) = t;
        } else if (r.isEndElement() && r.name() == QLatin1String("PersonEntry")) {
            // A name not in the hash yet gives -1, which sends its first entry to the search.
            qint32 classId = classes.value(cls, -1);
            if (classId < 0) {
                classId = FindClassByName(cls);
                classes.insert(cls, classId);
            }
            qint32 clubId = clubs.value(club, -1);
            if (clubId < 0) {
                clubId = FindClubByShortName(club);
                clubs.insert(club, clubId);
            }
            // The competitor is appended first because its id is known only then; the record is
            // loaded, filled and written back, and the run below refers to that id.
            AppendNewRecord(rkCompetitor);
            const qint32 id = GetRecordId(rkCompetitor);
            LoadRecordInPlace(rkCompetitor, id);
            // Ids are kept in 16 bits. The import doubles the competitors, so if ids run on from 1
            // the default 20,000 reach 40,000, which fits under 65,535. A much larger count on the
            // command line would not.
            SetU16(CompetitorBuf, CompetitorField::Id, quint16(id));
            SetText(CompetitorBuf, CompetitorField::Name, 40, given + QLatin1Char(' ') + family);
            // A club that was not found, with a negative number, is stored as 0; the class of the
            // run is treated alike.
            SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(qMax(0, clubId)));
            SetText(CompetitorBuf, CompetitorField::NatCode, 10, natCode);
            WriteRecordInPlace(rkCompetitor);
            // Unlike the competitor, the run is put together in the cleared buffer and appended in
            // one step, as nothing here needs its id. An empty or non-numeric card text becomes 0.
            ClearRunRecord();
            SetU16(RunBuf, RunField::Stage, quint16(CurrentStage));
            SetU16(RunBuf, RunField::CompetitorId, quint16(id));
            SetU16(RunBuf, RunField::ClassId, quint16(qMax(0, classId)));
            SetI32(RunBuf, RunField::CardNo, card.toInt());
            AppendRecord(rkRun);
            ++n;
        }
    }
    return n;
}

// The elements of the document, read in one QXmlStreamReader pass.
qint64 ReaderPass(const QByteArray &doc)
{
    // Each comparison adds 0 or 1. A syntax error also ends the loop, since the reader then
    // reports its end, and the count covers what came before it.
    QXmlStreamReader r(doc);
    qint64 n = 0;
    while (!r.atEnd())
        n += r.readNext() == QXmlStreamReader::StartElement;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Zero, negative or non-numeric arguments become 1, so at least one round runs and the
    // summaries have a value to work on.
    const int repeats = argc > 1 ? qMax(1, atoi(argv[1])) : 3;
    const int competitors = argc > 2 ? qMax(1, atoi(argv[2])) : 20000;
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Ev");
    const TEventGenResult made = bench::GenerateResultsEvent(dir, competitors);
    std::printf("event: %d competitors, %d classes, %d runs, %lld splits\n", made.Competitors, made.Classes, made.Runs,
                made.Splits);

    // One entry per round in each, in nanoseconds; the prints divide by 1e6 for milliseconds.
    std::vector<qint64> iof, plainXml, czech, czechCpu, plainCzech, plainCzechCpu, import, plainImport, floorImport;
    const QString xmlPath = dir.path() + QStringLiteral("/results.xml");
    const QString czechPath = dir.path() + QStringLiteral("/czech.txt");
    const QString listPath = dir.path() + QStringLiteral("/entries.xml");
    qint64 elements = 0;
    int imported = 0, plainImported = 0;
    for (int r = 0; r < repeats; ++r) {
        bench::OpenGeneratedEvent(base);
        CurrentStage = 1;
        // Done in the first round only, and outside the timed calls.
        if (r == 0)
            CalculatePlaces();
        const QStringList classes = GetClassList(1, 0, 0);
        ReportOptions.IofSplitTimes = true;
        iof.push_back(Timed([&] { ExportResultsIof(iofXml30, rkTextFile, classes, false, xmlPath); }));
        const QByteArray xml = ReadAll(xmlPath);
        // The plain writer gets its size from the document just exported, so the export has to
        // come first in the round.
        elements = ElementCount(xml);
        plainXml.push_back(Timed([&] { PlainXml(dir.path() + QStringLiteral("/plain.xml"), elements); }));

        // The Czech export is given no path in its call; it is set here, and the result is read
        // back from the same path below.
        ReportFileName = czechPath;
        qint64 cpu = bench::TTimings::CpuNs();
        czech.push_back(Timed([&] { ExportResultsCzech(rkTextFile, 0, {}); }));
        czechCpu.push_back(bench::TTimings::CpuNs() - cpu);
        // Splitting is left out of the floor's time. A file ending in a line feed gives one empty
        // last piece, so the floor writes one line feed more than the export did.
        const QList<QByteArray> lines = ReadAll(czechPath).split('\n');
        {
            // The connection is opened before the clocks start, so the floor pays for the query
            // and the writing only. The block ends it before the import works on the event.
            bench::TBareDatabase bare(DatabaseFileName(base));
            cpu = bench::TTimings::CpuNs();
            plainCzech.push_back(Timed([&] {
                // The inner join drops a run without a competitor, while the left join keeps a
                // competitor without a club and fills the club columns with nulls. Only runs whose
                // Id_Team is 0 are read.
                bare.Read("SELECT r.*, p.*, c.* FROM RUN r JOIN PERSON p ON p.Id_Comp = r.Id_Comp "
                          "LEFT JOIN CLUB c ON c.Id_Club = p.Id_Club WHERE r.StageNo = ? AND r.Id_Team = 0",
                          {CurrentStage});
                QFile f(dir.path() + QStringLiteral("/plain.txt"));
                if (!f.open(QIODevice::WriteOnly))
                    qFatal("cannot write");
                for (const QByteArray &l : lines)
                    f.write(l + '\n');
            }));
            plainCzechCpu.push_back(bench::TTimings::CpuNs() - cpu);
        }
        std::printf("round %d: Czech export %.2f ms (processor %.2f ms), its floor %.2f ms (processor %.2f ms)\n", r + 1,
                    czech.back() / 1e6, czechCpu.back() / 1e6, plainCzech.back() / 1e6, plainCzechCpu.back() / 1e6);

        // The same competitors once more, from an entry list: each import
        // starts from the event as it was opened.
        const QByteArray list = EntryList();
        {
            // The block closes the file, which flushes its buffer before the import opens the same
            // path.
            QFile f(listPath);
            if (!f.open(QIODevice::WriteOnly) || f.write(list) != list.size())
                qFatal("cannot write the entry list");
        }
        // The last ids before the import mark where its rows begin: if the last competitor is
        // 20,000, those above it are the import's.
        qint64 lastPerson = 0, lastRun = 0;
        {
            bench::TBareDatabase bare(DatabaseFileName(base));
            lastPerson = bench::LastId(bare, "PERSON", "Id_Comp");
            lastRun = bench::LastId(bare, "RUN", "Id_Run");
        }
        import.push_back(Timed([&] { imported = ImportIofXmlEntries(listPath).Imported; }));
        // The rows are held in memory, so they outlast the closing and reopening below.
        std::vector<bench::TAddedRows> added;
        {
            bench::TBareDatabase bare(DatabaseFileName(base));
            added.push_back(bench::RowsAfter(bare, "PERSON", "Id_Comp", lastPerson));
            added.push_back(bench::RowsAfter(bare, "RUN", "Id_Run", lastRun));
        }
        // Without a fresh event the floor would insert its rows beside the very ones the import
        // had just added.
        CloseFiles();
        bench::OpenGeneratedEvent(base);
        {
            bench::TBareDatabase bare(DatabaseFileName(base));
            // Reading the list from disk is inside the timing, because the import is given a path
            // and has to read the file as well.
            floorImport.push_back(Timed([&] {
                ReaderPass(ReadAll(listPath));
                bench::InsertInOne(bare, added);
            }));
        }
        // The floor has added rows of its own, so the event is opened anew once more for the
        // appends.
        CloseFiles();
        bench::OpenGeneratedEvent(base);
        // Set again after reopening, since PlainImport writes the current stage into each run it
        // appends.
        CurrentStage = 1;
        plainImport.push_back(Timed([&] { plainImported = PlainImport(ReadAll(listPath)); }));
        CloseFiles();
    }

    // The import e is compared twice, with its floor g and with the record-layer appends f. The
    // others pair up as a with b and c with d.
    const Stats a = Summary(iof), b = Summary(plainXml), c = Summary(czech), d = Summary(plainCzech),
                e = Summary(import), f = Summary(plainImport), g = Summary(floorImport);
    std::printf("IOF XML 3.0 ResultList, splits:   min %9.2f ms  median %9.2f ms  (%lld elements)\n", a.min, a.median,
                elements);
    std::printf("QXmlStreamWriter, same elements:  min %9.2f ms  median %9.2f ms\n", b.min, b.median);
    std::printf("Czech results export, kind 3:     min %9.2f ms  median %9.2f ms\n", c.min, c.median);
    std::printf("floor: one query + its lines:     min %9.2f ms  median %9.2f ms\n", d.min, d.median);
    const Stats cc = Summary(czechCpu), dc = Summary(plainCzechCpu);
    std::printf("  processor time: Czech min %.2f ms median %.2f ms, floor min %.2f ms median %.2f ms (%.2fx / %.2fx)\n",
                cc.min, cc.median, dc.min, dc.median, cc.min / dc.min, cc.median / dc.median);
    std::printf("IOF XML entry import:             min %9.2f ms  median %9.2f ms  (%d entries)\n", e.min, e.median,
                imported);
    std::printf("floor: reader pass + rows in one: min %9.2f ms  median %9.2f ms\n", g.min, g.median);
    std::printf("one reader pass + same appends:   min %9.2f ms  median %9.2f ms  (%d entries)\n", f.min, f.median,
                plainImported);
    // The minimum ratio divides one minimum by the other, and these may come from different
    // rounds: 30 ms against 10 ms prints 3.00x. The goals are shown for reading only; no verdict
    // is worked out here.
    std::printf("ratios (min / median): ResultList %.2fx / %.2fx (goal 3x), Czech to its floor %.2fx / %.2fx (goal 3x), "
                "import to its floor %.2fx / %.2fx (goal 3x), import to the appends %.2fx / %.2fx\n",
                a.min / b.min, a.median / b.median, c.min / d.min, c.median / d.median, e.min / g.min, e.median / g.median,
                e.min / f.min, e.median / f.median);

    // Untimed: the big document against the schema.
    const QString xsd = QStringLiteral(VESK_SHARED_DATA_BENCH "/iof/3.0/IOF.xsd");
    // Without the schema or the tool the check is passed over silently, and the exit code stays 0.
    if (QFile::exists(xsd) && !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        QByteArray doc = ReadAll(xmlPath);
        const qsizetype from = doc.indexOf("<!-- xsl:stylesheet allows");
        const QByteArray endMark = "<!-- end of stylesheet -->";
        const qsizetype to = doc.indexOf(endMark);
        // The length runs from the opening mark to the end of the closing one: with from 100, to
        // 500 and a mark of 26 bytes, 426 bytes go. If either mark is absent the document stays
        // whole.
        if (from >= 0 && to > from)
            doc.remove(from, to + endMark.size() - from);
        // The schema describes elements in the IOF namespace, so the root has to declare it. The
        // match includes the CR LF after the tag name; a root written in another way is left as it
        // is.
        doc.replace("<ResultList\r\n", "<ResultList xmlns=\"http://www.orienteering.org/datastandard/3.0\"\r\n");
        QFile copy(dir.path() + QStringLiteral("/copy.xml"));
        if (copy.open(QIODevice::WriteOnly)) {
            copy.write(doc);
            // Closed here so that the buffered bytes are on file before xmllint opens it.
            copy.close();
            QProcess p;
            p.start(QStringLiteral("xmllint"), {QStringLiteral("--nonet"), QStringLiteral("--noout"),
                                                QStringLiteral("--schema"), xsd, copy.fileName()});
            // The limit is in milliseconds, ten minutes in all. The outcome is only printed, with
            // up to 2000 bytes of the error output when the exit code is not 0.
            p.waitForFinished(600000);
            std::printf("ResultList of %d competitors against IOF.xsd: %s\n", competitors,
                        p.exitCode() == 0 ? "valid" : p.readAllStandardError().left(2000).constData());
        }
    }
    return 0;
}
