#include "FixtureEvent.h"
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

struct TImported {
    QString name, natCode, clubShort, clubName, country, className;
    qint32 card = 0;
    qint32 clubId = 0;
    qint32 id = 0;
    QList<int> stages;
};

// Every live competitor with its runs, club and class, in record order.
QList<TImported> Imported()
{
    QList<TImported> out;
    for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
        ReadRecordInPlace(rkCompetitor);
        if (IsRecordDeleted(rkCompetitor))
            continue;
        TImported t;
        t.name = GetText(CompetitorBuf, CompetitorField::Name, 40);
        t.natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10);
        t.clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
        t.id = GetU16(CompetitorBuf, CompetitorField::Id);
        out << t;
    }
    std::sort(out.begin(), out.end(), [](const TImported &a, const TImported &b) { return a.id < b.id; });
    for (TImported &t : out) {
        for (int s = 1; s <= 3; ++s)
            if (LoadRunByParts(s, 0, 0, t.id)) {
                t.stages << s;
                t.card = GetI32(RunBuf, RunField::CardNo);
                t.className = ClassNameText(GetU16(RunBuf, RunField::ClassId));
            }
        if (t.clubId > 0 && LoadRecord(rkClub, t.clubId)) {
            t.clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
            t.clubName = GetText(ClubBuf, ClubField::Name, 40);
            t.country = GetText(ClubBuf, ClubField::Country, 3);
        }
    }
    return out;
}

int LiveCount(TRecordKind kind)
{
    int n = 0;
    for (qint32 r = 1; r <= LastRecordNo(kind); ++r)
        if (LoadRecordInPlace(kind, r) && !IsRecordDeleted(kind))
            ++n;
    return n;
}

QByteArray Entry(const QString &id, const QString &family, const QString &given, const QString &club,
                 const QString &clubName, const QString &cls, const QString &card = QString())
{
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
        QCOMPARE(people.at(1).card, 0);
        QCOMPARE(people.at(2).name, QStringLiteral("Toni Lawson"));
        QCOMPARE(people.at(2).clubId, 0);
        QCOMPARE(people.at(2).className, QStringLiteral("Open"));
    }

    void clubsAndClassesOnceBrokenEntrySkipped()
    {
        QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList xmlns=\"http://www.orienteering.org/datastandard/3.0\">\n";
        file += Entry("11", "Novák", "Jan", "ABC", "A &amp; B", "H21", "123.6");
        // Family is never closed: this entry goes, the next ones stay.
        file += "<PersonEntry><Person><Id>12</Id><Name><Family>Broken<Given>X</Given></Name></Person></PersonEntry>\n";
        file += Entry("13", "Dvořák", "Petr", "ABC", "ignored", "H21", "no number");
        file += Entry("14", "Evil", "&xxe;", "DEF", "D", "D21");
        file += Entry("15", "Solo", "Sam", QString(), QString(), "H21");
        // Line breaks and control characters in names come in as blanks.
        file += Entry("16", "Line&#10;Break", "Tab&#9;", "L&#13;&#10;B", "Club&#10;Name", "D&#10;21");
        file += "</EntryList>\n";
        const qint32 classesBefore = LiveCount(rkClass);
        const TIofEntryImport r = ImportIofXmlEntries(m_folders->writeFile(QStringLiteral("entries.xml"), file));
        QCOMPARE(r.Imported, 4);
        QCOMPARE(r.Skipped, 2);
        QCOMPARE(m_fx->Messages, QStringList({"4 entries imported, 2 broken entries skipped"}));

        const QList<TImported> people = Imported();
        QCOMPARE(people.size(), 4);
        QCOMPARE(people.at(3).name, QStringLiteral("Tab Line Break"));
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
        QCOMPARE(LiveCount(rkClass), classesBefore + 2);
        QCOMPARE(people.at(2).className, QStringLiteral("H21"));
        QVERIFY(FindClubByShortName(QStringLiteral("DEF")) <= 0);
    }

    // A disk that fills up half-way: nothing of the import stays, the user
    // is told how far it came, and with room again the same file imports.
    void fullDiskLeavesTheEventAsItWas()
    {
        const QString folder = m_folders->root();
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
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = rlim_t(largest + 30 * CompetitorBufSize);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const TIofEntryImport r = ImportIofXmlEntries(name);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(r.EndedEarly);
        QVERIFY2(r.Imported > 0 && r.Imported < Many, qPrintable(QString::number(r.Imported)));
        QCOMPARE(m_fx->Messages.size(), 1);
        QVERIFY2(m_fx->Messages.first().startsWith(
                     QStringLiteral("The import ended early after %1 records; the event was left as it was before "
                                    "the import.\r")
                         .arg(r.Imported)),
                 qPrintable(m_fx->Messages.first()));
        const QMap<QString, QByteArray> after = files();
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(Imported().size(), 1);

        m_fx->Messages.clear();
        const TIofEntryImport again = ImportIofXmlEntries(name);
        QVERIFY(!again.EndedEarly);
        QCOMPARE(again.Imported, Many);
        QVERIFY(m_fx->Messages.isEmpty());
        QCOMPARE(LiveCount(rkCompetitor), Many + 1);
        QCOMPARE(LiveCount(rkClub), 51);
    }

    // Another program's list names the clubs without an Id: each competitor
    // gets the club of that name, found in the event or made once.
    void clubsByNameAlone()
    {
        m_fx->AddClub(QStringLiteral("KOB"), QStringLiteral("OK Kamenice"));
        QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList xmlns=\"http://www.orienteering.org/datastandard/3.0\">\n";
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
        QCOMPARE(people.at(0).clubShort, QStringLiteral("KOB"));
        QCOMPARE(people.at(1).clubName, QStringLiteral("Orienteering Club Newtown"));
        QVERIFY(!people.at(1).clubShort.isEmpty());
        QCOMPARE(people.at(2).clubId, people.at(1).clubId);
        QCOMPARE(LiveCount(rkClub), 2);
    }

    void unreadableFileImportsNothing()
    {
        const TIofEntryImport r = ImportIofXmlEntries(m_folders->root() + QStringLiteral("/missing.xml"));
        QVERIFY(!r.FileRead);
        QCOMPARE(m_fx->Messages.size(), 1);
        QVERIFY(m_fx->Messages.first().startsWith(QStringLiteral("File ")));
        QCOMPARE(LiveCount(rkCompetitor), 0);
    }
};

VESK_TEST(TestEntryImport)
#include "tst_EntryImport.moc"
