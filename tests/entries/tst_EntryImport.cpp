/*
 * Imports IOF XML entry lists into a three-stage event and checks what ends up in the competitor,
 * run, club and class tables. Entry builds one XML entry, Imported reads the stored people back as
 * plain values, and LiveCount shows whether clubs or classes were made twice or left behind.
 * Besides good lists, the tests cover entries that are skipped, files refused as a whole, names
 * that have to be cut, and a disk that fills up midway. Each test starts with a new folder and
 * event, and with stage 2 as the current one.
 */
#include "EventTables.h"
#include "FixtureEvent.h"
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/EntryImport.h"
#include "foundation/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>

using namespace vesk;

namespace {

// Values of one competitor gathered from four tables. They are copied out because each load
// overwrites the shared record buffers.
struct TImported {
    QString name, natCode, clubShort, clubName, country, className;
    // Stays 0 when the competitor has no run or the run has no card.
    qint32 card = 0;
    qint32 clubId = 0;
    qint32 id = 0;
    // Stages in which a run was found, in rising order.
    QList<int> stages;
};

// Every live competitor with its runs, club and class, in record order.
QList<TImported> Imported()
{
    // Works in two passes. The walk over the competitor table copies just the competitor's own
    // fields; runs and clubs are looked up after it has ended, so those loads cannot disturb it.
    QList<TImported> out;
    for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
        ReadRecordInPlace(rkCompetitor);
        // The walk also meets records marked as deleted, which do not count as people of the
        // event.
        if (IsRecordDeleted(rkCompetitor))
            continue;
        TImported t;
        t.name = GetText(CompetitorBuf, CompetitorField::Name, 40);
        t.natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10);
        t.clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
        t.id = GetU16(CompetitorBuf, CompetitorField::Id);
        out << t;
    }
    // Sorting by Id gives the tests a fixed order: people.at(0) is the competitor with the lowest
    // Id.
    std::sort(out.begin(), out.end(), [](const TImported &a, const TImported &b) { return a.id < b.id; });
    for (TImported &t : out) {
        for (int s = 1; s <= 3; ++s)
            if (LoadRunByParts(s, 0, 0, t.id)) {
                // A later stage overwrites card and class, so with several runs these two come
                // from the highest stage, while the stage list keeps them all.
                t.stages << s;
                t.card = GetI32(RunBuf, RunField::CardNo);
                t.className = ClassNameText(GetU16(RunBuf, RunField::ClassId));
            }
        // Without a club the three club texts stay empty.
        if (t.clubId > 0 && LoadRecord(rkClub, t.clubId)) {
            t.clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
            t.clubName = GetText(ClubBuf, ClubField::Name, 40);
            t.country = GetText(ClubBuf, ClubField::Country, 3);
        }
    }
    return out;
}

// Counts by record number from 1 to the last one and leaves out deleted records. Each step loads
// into the table's shared buffer, so fields needed from there must be read before the call.
int LiveCount(TRecordKind kind)
{
    int n = 0;
    for (qint32 r = 1; r <= LastRecordNo(kind); ++r)
        if (LoadRecordInPlace(kind, r) && !IsRecordDeleted(kind))
            ++n;
    return n;
}

// Texts go into the XML as they are, without escaping. Callers use this to pass entities such as
// "&amp;" or "&#10;" for the import to decode; a bare "&" would break the file. An empty club or
// card leaves out its whole element. Each entry ends with a line feed, so it takes up exactly one
// line, which the line numbers in brokenXmlRefusedWhole depend on.
QByteArray Entry(const QString &id, const QString &family, const QString &given, const QString &club,
                 const QString &clubName, const QString &cls, const QString &card = QString())
{
    // All three values go in with one call of arg, so a percent sign inside a value is not taken
    // for another placeholder.
    QString e = QStringLiteral("<PersonEntry><Person><Id>%1</Id><Name><Family>%2</Family><Given>%3</Given></Name></Person>")
                    .arg(id, family, given);
    if (!club.isEmpty())
        e += QStringLiteral("<Organisation><Id>%1</Id><Name>%2</Name><Country code=\"CZE\">Czechia</Country></Organisation>")
                 .arg(club, clubName);
    if (!card.isEmpty())
        e += QStringLiteral("<ControlCard>%1</ControlCard>").arg(card);
    e += QStringLiteral("<Class><Id>9</Id><Name>%1</Name></Class></PersonEntry>\n").arg(cls);
    return e.toUtf8();
}

} // namespace

class TestEntryImport : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<test::TFixtureEvent> m_fx;

private slots:
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), 3);
        // Differs from the first stage on purpose: a run made in stage 1 by habit would be
        // noticed. It is set after the event has been created.
        CurrentStage = 2;
    }
    void cleanup()
    {
        m_fx.reset();
        m_folders.reset();
    }

    void exampleEntryList()
    {
        const QString data = test::TestFolders::sharedData();
        // Without the shared example files the test is skipped, not failed.
        if (data.isEmpty())
            QSKIP("no shared data");
        const TIofEntryImport r = ImportIofXmlEntries(data + QStringLiteral("/iof/3.0/examples/EntryList1.xml"));
        QVERIFY(r.FileRead);
        QCOMPARE(r.Imported, 3);
        QCOMPARE(r.Skipped, 0);
        QVERIFY(m_fx->Messages.isEmpty());
        const QList<TImported> people = Imported();
        QCOMPARE(people.size(), 3);
        QCOMPARE(people.at(0).name, QStringLiteral("George Wood"));
        QCOMPARE(people.at(0).natCode, QStringLiteral("1"));
        QCOMPARE(people.at(0).card, 794021);
        QCOMPARE(people.at(0).clubShort, QStringLiteral("5"));
        QCOMPARE(people.at(0).clubName, QStringLiteral("OC Back and Forth"));
        QCOMPARE(people.at(0).country, QStringLiteral("GBR"));
        // The example gives classes by name only.
        QCOMPARE(people.at(0).className, QStringLiteral("Men Elite"));
        // The run is made in the current stage only.
        QCOMPARE(people.at(0).stages, QList<int>({2}));
        QCOMPARE(people.at(1).name, QStringLiteral("Edgar Martin"));
        // An entry without a card number is imported with card 0.
        QCOMPARE(people.at(1).card, 0);
        QCOMPARE(people.at(2).name, QStringLiteral("Toni Lawson"));
        QCOMPARE(people.at(2).clubId, 0);
        QCOMPARE(people.at(2).className, QStringLiteral("Open"));
    }

    void clubsAndClassesOnceBrokenEntrySkipped()
    {
        QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList xmlns=\"http://www.orienteering.org/datastandard/3.0\">\n";
        // The card "123.6" is rounded and stored as 124.
        file += Entry("11", "Novák", "Jan", "ABC", "A &amp; B", "H21", "123.6");
        // Entries that name no person go, the next ones stay.
        file += "<PersonEntry><Person><Id>12</Id></Person><Class><Name>H21</Name></Class></PersonEntry>\n";
        // The organisation Id is again ABC, so the existing club is used and keeps its name "A &
        // B"; the name "ignored" has no effect. A card that is no number becomes 0 and the entry
        // is still imported.
        file += Entry("13", "Dvořák", "Petr", "ABC", "ignored", "H21", "no number");
        // A blank family name with an empty given name counts as no person. The club DEF and the
        // class D21 of this entry must not be created either.
        file += Entry("14", " ", "", "DEF", "D", "D21");
        file += Entry("15", "Solo", "Sam", QString(), QString(), "H21");
        // Line breaks and control characters in names come in as blanks.
        file += Entry("16", "Line&#10;Break", "Tab&#9;", "L&#13;&#10;B", "Club&#10;Name", "D&#10;21");
        file += "</EntryList>\n";
        // Classes are compared with the count before the import, so classes already in the event
        // do not matter.
        const qint32 classesBefore = LiveCount(rkClass);
        const TIofEntryImport r = ImportIofXmlEntries(m_folders->writeFile(QStringLiteral("entries.xml"), file));
        // Entries 11, 13, 15 and 16 come in; 12 and 14 are skipped.
        QCOMPARE(r.Imported, 4);
        QCOMPARE(r.Skipped, 2);
        QCOMPARE(m_fx->Messages, QStringList({"4 entries imported, 2 broken entries skipped"}));

        const QList<TImported> people = Imported();
        QCOMPARE(people.size(), 4);
        // The tab after the given name leaves no extra blank between the two names.
        QCOMPARE(people.at(3).name, QStringLiteral("Tab Line Break"));
        // Each control character becomes a blank of its own: carriage return and line feed give
        // two.
        QCOMPARE(people.at(3).clubShort, QStringLiteral("L  B"));
        QCOMPARE(people.at(3).clubName, QStringLiteral("Club Name"));
        QCOMPARE(people.at(3).className, QStringLiteral("D 21"));
        QCOMPARE(people.at(0).name, QString::fromUtf8("Jan Novák"));
        QCOMPARE(people.at(0).card, 124);
        QCOMPARE(people.at(0).clubName, QStringLiteral("A & B"));
        QCOMPARE(people.at(0).country, QStringLiteral("CZE"));
        QCOMPARE(people.at(1).name, QString::fromUtf8("Petr Dvořák"));
        QCOMPARE(people.at(1).card, 0);
        QCOMPARE(people.at(1).clubId, people.at(0).clubId);
        QCOMPARE(people.at(2).clubId, 0);
        // One new club, one new class for all three.
        QCOMPARE(LiveCount(rkClub), 2);
        // The two new classes are H21, shared by three entries, and "D 21".
        QCOMPARE(LiveCount(rkClass), classesBefore + 2);
        QCOMPARE(people.at(2).className, QStringLiteral("H21"));
        QVERIFY(FindClubByShortName(QStringLiteral("DEF")) <= 0);
    }

    // A disk that fills up half-way: nothing of the import stays, the user
    // is told how far it came, and with room again the same file imports.
    void fullDiskLeavesTheEventAsItWas()
    {
        const QString folder = m_folders->root();
        // One person already in the event makes the tables non-empty, so the undo has something to
        // preserve, and adds one to the final counts.
        QByteArray first = "<EntryList>\n" + Entry("1", "Early", "Eve", "OLD", "Old club", "H21", "77") + "</EntryList>\n";
        QCOMPARE(ImportIofXmlEntries(m_folders->writeFile(QStringLiteral("first.xml"), first)).Imported, 1);
        constexpr int Many = 400;
        QByteArray file = "<EntryList>\n";
        for (int i = 0; i < Many; ++i)
            file += Entry(QString::number(100 + i), QStringLiteral("Runner"), QString::number(i),
                          QStringLiteral("C%1").arg(i % 50), QStringLiteral("Club %1").arg(i % 50),
                          QStringLiteral("K%1").arg(i % 20), QString::number(5000 + i));
        file += "</EntryList>\n";
        const QString name = m_folders->writeFile(QStringLiteral("many.xml"), file);
        // Reads all files of the event byte by byte, keyed by file name, so that two states can be
        // compared exactly.
        const auto files = [&folder] {
            QMap<QString, QByteArray> bytes;
            for (const QFileInfo &f : QDir(folder).entryInfoList({QStringLiteral("fx.*")}, QDir::Files)) {
                QFile in(f.filePath());
                if (in.open(QIODevice::ReadOnly))
                    bytes.insert(f.fileName(), in.readAll());
            }
            return bytes;
        };
        const QMap<QString, QByteArray> before = files();
        qint64 largest = 0;
        for (const QByteArray &b : before)
            largest = std::max<qint64>(largest, b.size());

        // Files may grow by some thirty competitors.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // write fails with an error instead, and the import can react to it.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Just the soft limit is lowered; the hard limit stays, which allows the old value to be
        // set again afterwards.
        rlimit small = saved;
        // The limit applies to each file separately. It is the largest file's size plus 30
        // competitor records, far too little for 400 new ones.
        small.rlim_cur = rlim_t(largest + 30 * CompetitorBufSize);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const TIofEntryImport r = ImportIofXmlEntries(name);
        // Limit and signal handler are restored before the checks: a failed check leaves the
        // function at once, and later tests would run with the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(r.EndedEarly);
        // The failure has to come after some records and before the last, or there would be
        // nothing to undo.
        QVERIFY2(r.Imported > 0 && r.Imported < Many, qPrintable(QString::number(r.Imported)));
        QCOMPARE(m_fx->Messages.size(), 1);
        // Compares the start of the message up to the line break; the text after it is left open
        // here.
        QVERIFY2(m_fx->Messages.first().startsWith(
                     QStringLiteral("The import ended early after %1 records; the event was left as it was before "
                                    "the import.\r")
                         .arg(r.Imported)),
                 qPrintable(m_fx->Messages.first()));
        const QMap<QString, QByteArray> after = files();
        // Equal names first: no file of the event may be missing and none left over. Then the
        // contents are compared.
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(Imported().size(), 1);

        // Emptied so that the second run can be checked for giving no message at all.
        m_fx->Messages.clear();
        const TIofEntryImport again = ImportIofXmlEntries(name);
        QVERIFY(!again.EndedEarly);
        QCOMPARE(again.Imported, Many);
        QVERIFY(m_fx->Messages.isEmpty());
        QCOMPARE(LiveCount(rkCompetitor), Many + 1);
        // i % 50 gives 50 clubs for the 400 entries, and OLD from the first list makes 51.
        QCOMPARE(LiveCount(rkClub), 51);
    }

    // A disk that fills up during the import: the message names the cause,
    // the file and how far it came, with the people in typed files and in
    // the event's database alike.
    void fullDiskNamesItsCause_data()
    {
        // The flag picks where the event keeps its people; both rows must pass the same checks.
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database tables") << true;
    }
    void fullDiskNamesItsCause()
    {
        QFETCH(bool, tables);
        QByteArray file = "<EntryList>\n";
        for (int i = 0; i < 3000; ++i)
            file += Entry(QString::number(100 + i), QStringLiteral("Runner"), QString::number(i), QStringLiteral("C%1").arg(i % 50),
                          QStringLiteral("Club %1").arg(i % 50), QStringLiteral("K%1").arg(i % 20), QString::number(5000 + i));
        file += "</EntryList>\n";
        // The list is written before the disk is filled and outside the disk's folder, so that
        // reading it is not what fails.
        const QString name = m_folders->writeFile(QStringLiteral("many.xml"), file);
        // The event from init is given up and a new one is made on the small disk. The current
        // stage is then set to 2 again, as init does.
        m_fx.reset();
        test::TFullDisk disk(m_folders->root() + QStringLiteral("/disk"));
        m_fx = std::make_unique<test::TFixtureEvent>(disk.Folder(), 3);
        CurrentStage = 2;
        std::unique_ptr<test::TEventTables> database;
        if (tables)
            database = std::make_unique<test::TEventTables>(disk.Folder());
        QVERIFY(disk.Fill());
        if (disk.Mounted()) {
            // Room for the copies of the typed files and some records.
            QFile filler(disk.Folder() + QStringLiteral("/.filler"));
            // Shrinking the filler file hands back 96 * 1024 = 98304 bytes. The lower bound of 0
            // covers a filler smaller than that.
            QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - 96 * 1024)));
        }
        const TIofEntryImport r = ImportIofXmlEntries(name);
        // Space is released before the checks, since a failed one returns from the test
        // immediately.
        disk.Free();
        QVERIFY(r.EndedEarly);
        QCOMPARE(m_fx->Messages.size(), 1);
        const QString said = m_fx->Messages.first();
        QVERIFY2(said.contains(disk.Cause()) && said.contains(disk.Folder()), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("Unknown error")), qPrintable(said));
        // The record count is required just in the case where room was handed back above.
        if (disk.Mounted())
            QVERIFY2(said.contains(QStringLiteral("record")), qPrintable(said));
        database.reset();
    }

    // Another program's list names the clubs without an Id: each competitor
    // gets the club of that name, found in the event or made once.
    void clubsByNameAlone()
    {
        m_fx->AddClub(QStringLiteral("KOB"), QStringLiteral("OK Kamenice"));
        QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList xmlns=\"http://www.orienteering.org/datastandard/3.0\">\n";
        // Neither the person nor the organisation has an Id here, so the club can be recognised by
        // its name alone.
        const auto entry = [](const char *family, const char *club) {
            return QStringLiteral("<PersonEntry><Person><Name><Family>%1</Family><Given>A</Given></Name></Person>"
                                  "<Organisation><Name>%2</Name></Organisation><Class><Name>H21</Name></Class></PersonEntry>\n")
                .arg(QLatin1String(family), QLatin1String(club))
                .toUtf8();
        };
        file += entry("One", "OK Kamenice") + entry("Two", "Orienteering Club Newtown") + entry("Three", "Orienteering Club Newtown");
        file += "</EntryList>\n";
        const TIofEntryImport r = ImportIofXmlEntries(m_folders->writeFile(QStringLiteral("entries.xml"), file));
        QCOMPARE(r.Imported, 3);
        const QList<TImported> people = Imported();
        QCOMPARE(people.size(), 3);
        // The first entry finds the event's own club by name and so shows its short name KOB,
        // which the file never mentions.
        QCOMPARE(people.at(0).clubShort, QStringLiteral("KOB"));
        QCOMPARE(people.at(1).clubName, QStringLiteral("Orienteering Club Newtown"));
        // The club made from a name must have some short name; which one is not fixed here.
        QVERIFY(!people.at(1).clubShort.isEmpty());
        QCOMPARE(people.at(2).clubId, people.at(1).clubId);
        // KOB and one Newtown club, though Newtown is named twice.
        QCOMPARE(LiveCount(rkClub), 2);
    }

    // A list cut short or broken anywhere is refused whole, with the line
    // where it breaks; nothing of it is stored.
    void brokenXmlRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QByteArray whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList>\n";
        for (int i = 0; i < 20; ++i)
            whole += Entry(QString::number(i), QStringLiteral("Runner"), QString::number(i), QStringLiteral("C%1").arg(i % 3),
                           QStringLiteral("Club"), QStringLiteral("H21"));
        whole += "</EntryList>\n";
        // Entry i is on line 3 + i; the cut falls into entry 10.
        const qsizetype half = whole.indexOf("<PersonEntry><Person><Id>10</Id>") + 40;
        QTest::newRow("cut at half") << whole.left(half) << 13;
        QTest::newRow("no end of the list") << whole.left(whole.indexOf("</EntryList>")) << 23;
        QByteArray crossed = whole;
        crossed.replace("<Family>Runner</Family><Given>5</Given>", "<Family>Runner<Given>5</Family></Given>");
        QTest::newRow("crossed elements") << crossed << 8;
        QTest::newRow("undeclared entity") << QByteArray(whole).replace("<Given>3</Given>", "<Given>&x;</Given>") << 6;
    }
    void brokenXmlRefusedWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        // Counted before the import, so that a class or club created ahead of the break would show
        // up.
        const qint32 classes = LiveCount(rkClass), clubs = LiveCount(rkClub);
        const QString path = m_folders->writeFile(QStringLiteral("broken.xml"), file);
        const TIofEntryImport r = ImportIofXmlEntries(path);
        QVERIFY(r.Refused);
        QCOMPARE(r.Imported, 0);
        QCOMPARE(m_fx->Messages.size(), 1);
        const QString said = m_fx->Messages.first();
        // The line must match exactly; the column is left open, as the message is compared only up
        // to that point.
        QVERIFY2(said.startsWith(QStringLiteral("The file %1 is not whole, well-formed XML (line %2, column ").arg(path).arg(line)),
                 qPrintable(said));
        QVERIFY2(said.endsWith(QStringLiteral("nothing of it was imported.")), qPrintable(said));
        // In the first row ten complete entries come before the cut, and even those must not be
        // stored.
        QCOMPARE(LiveCount(rkCompetitor), 0);
        QCOMPARE(LiveCount(rkClass), classes);
        QCOMPARE(LiveCount(rkClub), clubs);
    }

    // Names are found by their whole text and never merge; a club made from
    // its name gets a short name of its own; what was cut, converted or
    // renamed is said.
    void namesNeverMerge()
    {
        QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList>\n";
        // The Id is the last parameter but fills the first position in the text, through
        // placeholder %4.
        const auto byName = [](const QString &family, const QString &club, const QString &cls, const QString &id) {
            return QStringLiteral("<PersonEntry><Person><Id>%4</Id><Name><Family>%1</Family><Given>A</Given></Name></Person>"
                                  "<Organisation><Name>%2</Name></Organisation><Class><Name>%3</Name></Class></PersonEntry>\n")
                .arg(family, club, cls, id)
                .toUtf8();
        };
        const QString longClass = QStringLiteral("Open Long Distance Category 1"); // 29: fits
        // This name and the next have 31 characters and differ in the last one, so cutting both to
        // 30 would make them equal.
        const QString class31a = QStringLiteral("Orienteering Middle Distance 01");
        const QString class31b = QStringLiteral("Orienteering Middle Distance 02");
        file += byName(QStringLiteral("Brno"), QStringLiteral("Orienteering Club Brno"), class31a, QStringLiteral("1"));
        file += byName(QStringLiteral("Praha"), QStringLiteral("Orienteering Club Praha"), class31b, QStringLiteral("2"));
        file += byName(QStringLiteral("Brno2"), QStringLiteral("Orienteering Club Brno"), class31a, QStringLiteral("3"));
        // Six Cyrillic letters that windows-1250 lacks, and a 12-digit Id for a field of 10
        // characters.
        file += byName(QString::fromUtf8("Петров"), QStringLiteral("Orienteering Club Praha"), longClass,
                       QStringLiteral("123456789012"));
        // Two organisation Ids that share their first ten characters.
        file += Entry(QStringLiteral("5"), QStringLiteral("Id"), QStringLiteral("One"), QStringLiteral("ClubNumber-01"),
                      QStringLiteral("First"), longClass);
        file += Entry(QStringLiteral("6"), QStringLiteral("Id"), QStringLiteral("Two"), QStringLiteral("ClubNumber-02"),
                      QStringLiteral("Second"), longClass);
        file += "</EntryList>\n";
        const TIofEntryImport r = ImportIofXmlEntries(m_folders->writeFile(QStringLiteral("names.xml"), file));
        QCOMPARE(r.Imported, 6);
        const QList<TImported> people = Imported();
        QCOMPARE(people.size(), 6);
        // Brno and Praha: two clubs, two short names.
        QCOMPARE(people.at(0).clubId, people.at(2).clubId);
        QVERIFY(people.at(0).clubId != people.at(1).clubId);
        QCOMPARE(people.at(1).clubId, people.at(3).clubId);
        // The short name is the first ten characters of the club name. Praha would get the same
        // ten, so its last character gives way to a 2.
        QCOMPARE(people.at(0).clubShort, QStringLiteral("Orienteeri"));
        QCOMPARE(people.at(1).clubShort, QStringLiteral("Orienteer2"));
        QCOMPARE(people.at(1).clubName, QStringLiteral("Orienteering Club Praha"));
        QVERIFY(people.at(4).clubId != people.at(5).clubId);
        QCOMPARE(people.at(4).clubShort, QStringLiteral("ClubNumber"));
        // A cut Id is marked differently from a name: eight characters plus "~2", again ten in
        // all.
        QCOMPARE(people.at(5).clubShort, QStringLiteral("ClubNumb~2"));
        // Classes that share their first 30 characters stay two.
        QCOMPARE(people.at(0).className, class31a.left(30));
        // 28 characters plus "~2" fill the 30 of the field exactly.
        QCOMPARE(people.at(1).className, QStringLiteral("Orienteering Middle Distance~2"));
        QCOMPARE(people.at(2).className, people.at(0).className);
        QCOMPARE(people.at(3).name, QStringLiteral("A ??????"));
        // The first ten of the twelve digits are kept.
        QCOMPARE(people.at(3).natCode, QStringLiteral("1234567890"));

        QCOMPARE(m_fx->Messages.size(), 1);
        const QString said = m_fx->Messages.first();
        QVERIFY2(said.startsWith(QStringLiteral("6 entries imported\r")), qPrintable(said));
        // Two class names, two organisation Ids and one national number.
        QVERIFY2(said.contains(QStringLiteral("Texts cut to the length of their field: 5")), qPrintable(said));
        // One for each letter of the Cyrillic family name.
        QVERIFY2(said.contains(QStringLiteral("Characters the code page windows-1250 cannot hold, stored as \"?\": 6")),
                 qPrintable(said));
        // Renamed texts are listed with the full name from the file on the left and the stored one
        // on the right.
        QVERIFY2(said.contains(QStringLiteral("Orienteering Club Praha → Orienteer2")), qPrintable(said));
        QVERIFY2(said.contains(class31b + QStringLiteral(" → Orienteering Middle Distance~2")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("ClubNumber-02 → ClubNumb~2")), qPrintable(said));

        // The same list again finds every club and class it made.
        const qint32 clubs = LiveCount(rkClub), classes = LiveCount(rkClass);
        m_fx->Messages.clear();
        // Cut and renamed clubs and classes must be recognised again from their full names in the
        // file. If the stored short forms were compared instead, the counts below would grow.
        QCOMPARE(ImportIofXmlEntries(m_folders->root() + QStringLiteral("/names.xml")).Imported, 6);
        QCOMPARE(LiveCount(rkClub), clubs);
        QCOMPARE(LiveCount(rkClass), classes);
    }

    void unreadableFileImportsNothing()
    {
        // The path points into the test's own folder, where no such file was written.
        const TIofEntryImport r = ImportIofXmlEntries(m_folders->root() + QStringLiteral("/missing.xml"));
        QVERIFY(!r.FileRead);
        // The user is told once, and the result reports the failure through FileRead.
        QCOMPARE(m_fx->Messages.size(), 1);
        QVERIFY(m_fx->Messages.first().startsWith(QStringLiteral("File ")));
        QCOMPARE(LiveCount(rkCompetitor), 0);
    }
};

VESK_TEST(TestEntryImport)
#include "tst_EntryImport.moc"
