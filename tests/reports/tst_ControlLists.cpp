/*
 * Runs the class summary, the club accounts, the duplicates, the unfinished runners and the club
 * points on an event built anew for each test. Questions asked by a report are answered from the
 * event's Answers, set before the call, and its Messages show what was asked. Reports for the
 * viewer are read back through LastReportShown, and a file dialog is replaced by a function that
 * supplies the name. Two tests run once on typed files and once with database tables, and expect
 * the same lines from both.
 */
#include "ScopedPort.h"
#include "EventTables.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/ClubTable.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "reports/ClubLists.h"
#include "reports/ControlLists.h"
#include "reports/ReportDriver.h"
#include "reports/ReportsPorts.h"

#include <QFile>
#include <QTest>
#include <optional>

using namespace vesk;

class TestControlLists : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(ReportsPorts.ReportListChooser)>> m_reportListChooser;
    std::unique_ptr<test::TResultFixture> m_fx;
    qint32 m_h21 = 0;
    // Null unless a test calls useTables. The tables lie in the fixture's work folder, so they
    // need m_fx when they are made and must be released before it.
    std::unique_ptr<test::TEventTables> m_tables;

    // The people side in the event's database, as in a real event.
    void useTables() { m_tables = std::make_unique<test::TEventTables>(m_fx->folders->workFolder()); }
    // Unlike the class, the card and run time may be left out; card 0 then means no card. The
    // result is the id of the run, and the competitor is reached through m_fx->lastCompetitor.
    qint32 runner(const QString &name, qint32 classId, qint32 card = 0, double runTime = 32000)
    {
        const qint32 run = m_fx->Runner(name, classId, runTime);
        m_fx->event->Edit(rkRun, run, [&](quint8 *r) { SetI32(r, RunField::CardNo, card); });
        return run;
    }
    // A list that asks first, shown in the viewer: its lines, blanks as empty lines.
    static QStringList shown(const std::function<void()> &generator)
    {
        generator();
        // This is a copy, because the blanks are rewritten below.
        QStringList lines = LastReportShown().Lines;
        for (QString &l : lines)
            if (l == QLatin1String(" "))
                l.clear();
        return lines;
    }
    // The body line of a class in the class list.
    static QString classLine(const QStringList &out, const QString &name)
    {
        // The name is looked for in the 30 characters from column 4. If no line matches, the
        // result is empty and the caller's comparison of columns fails.
        for (const QString &l : out)
            if (l.mid(4, 30).trimmed() == name)
                return l;
        return {};
    }

private slots:
    void init()
    {
        m_reportListChooser.emplace(ReportsPorts.ReportListChooser);
        m_fx = std::make_unique<test::TResultFixture>();
        m_h21 = m_fx->Class(QStringLiteral("H21"));
    }
    void cleanup()
    {
        m_tables.reset();
        VacantCompetitorName = QStringLiteral("Vakant");
        m_reportListChooser.reset();
        // The function set by a test refers to that test's local variables, so it must not outlive
        // the test.
        SetFileDialogRunner({});
        m_fx.reset();
    }

    void classSummaryCountsStartersVacantsAndMaps_data()
    {
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database") << true;
    }
    // Vacant places are recognised by the competitor's name. Ten runners and two vacants give 12
    // entries, 2 vacants and 10 starters; with 8 maps the difference is 8 - 10 = -2. The count
    // stored in the class record is 12, so it includes the vacants.
    void classSummaryCountsStartersVacantsAndMaps()
    {
        QFETCH(bool, tables);
        if (tables)
            useTables();
        // A vacant name with a quote reaches the query as a value.
        VacantCompetitorName = QStringLiteral("Va'kant");
        for (int i = 0; i < 10; ++i)
            runner(QStringLiteral("R%1").arg(i), m_h21);
        for (int i = 0; i < 2; ++i)
            runner(VacantCompetitorName, m_h21);
        m_fx->event->EditClass(m_h21, [](quint8 *c) { SetU16(c, ClassField::MapCount(1), 8); });
        const qint32 relayCourse = test::TCourseBuilder(QStringLiteral("R"), 3).Codes({1, 31, 100}).Append();
        const qint32 relay = m_fx->event->AddClass(QStringLiteral("Relay"), relayCourse);
        runner(QStringLiteral("Leg"), relay);
        const QStringList out = RunReportToFile(QStringLiteral("classes.txt"), [](TReportKind k) { ClassSummaryReport(k); });
        QCOMPARE(classLine(out, QStringLiteral("H21")).mid(35),
                 QStringLiteral("  12") + QStringLiteral("    2") + Spaces(5) + QStringLiteral("  10") + Spaces(7) +
                     QStringLiteral("   8") + QStringLiteral("   -2"));
        // The relay class shows 0 although it has a runner.
        QCOMPARE(classLine(out, QStringLiteral("Relay")).mid(35, 4), QStringLiteral("   0"));
        QCOMPARE(out.last().left(10), QStringLiteral("    Total:"));
        LoadRecord(rkClass, m_h21);
        QCOMPARE(GetU16(ClassBuf, ClassField::CompetitorCount), quint16(12));
    }

    // The club owes 400 + 20 + 7 x 50 = 770 and has paid 700, which leaves 700 - 770 = -70. With a
    // single club the totals line must repeat the club's own columns. The rental-only option must
    // neither keep the account from being worked out nor be changed by the report.
    void clubListAsksAndShowsTheAccounts()
    {
        // Entry fees 400 (two of 200), two rented cards of 10, fees 7 x 50.
        SetFloat(EventBuf, EventField::EntryFeeNormal, 100);
        SetFloat(EventBuf, EventField::CardRentFee, 10);
        EventBuf[EventField::FeeCount] = 1;
        SetText(EventBuf, EventField::FeeNames(1), 20, QStringLiteral("Accommodation"));
        SetFloat(EventBuf, EventField::FeeAmounts(1), 50);
        m_fx->event->EditClass(m_h21, [](quint8 *c) { SetFloat(c, ClassField::Fee(2, 1), 200); });
        for (const char *name : {"Anna", "Bert"}) {
            // The third argument is the card number, so both runners hold card 1000. Two rentals
            // are charged all the same.
            const qint32 run = runner(QString::fromLatin1(name), m_h21, 1000);
            m_fx->event->Edit(rkRun, run, [](quint8 *r) { r[RunField::CardLent] = 1; });
        }
        m_fx->event->Edit(rkClub, m_fx->club, [](quint8 *c) {
            SetI32(c, ClubField::FeeCount(1), 7);
            tablesupport::SetDouble(c, ClubField::Paid, 700);
        });
        // The last club start list left options under which no account is stored.
        ReportOptions.LentCardsOnly = true;
        ReportOptions.ClubPayments = false;
        m_fx->event->Answers = {mrNo, mrYes};
        const QStringList out = shown([] { ClubListReport(rkViewer); });
        QCOMPARE(m_fx->event->Messages, QStringList({QStringLiteral("Write fees?"), QStringLiteral("Write counts for fees?")}));
        QVERIFY(out.at(0).startsWith(QStringLiteral("No.  Short name Name")));
        // The fee name is cut to the 10 characters of its column.
        QCOMPARE(out.at(2), QStringLiteral("Accommodat").rightJustified(10));
        const QString columns = QStringLiteral("   400.00    20.00  2   350.00     0.00   770.00    700.00    -70.00");
        const QString club = out.at(4);
        QVERIFY(club.startsWith(QStringLiteral("  1 OLG    OLG Zürich")));
        QVERIFY(club.endsWith(QStringLiteral("  2 ") + columns));
        QCOMPARE(out.at(5), QStringLiteral("         7")); // counts of the fee items
        QVERIFY(out.at(7).endsWith(columns));              // totals
        QVERIFY(ReportOptions.LentCardsOnly);
    }

    void clubListEndsWhenAQuestionIsCancelled()
    {
        m_fx->event->Answers = {mrCancel};
        ClubListReport(rkViewer);
        // One message means that the cancelled question was the last: the second one is not asked.
        QCOMPARE(m_fx->event->Messages.size(), 1);
    }

    void duplicates()
    {
        const qint32 other = m_fx->event->AddClub(QStringLiteral("CZE"), QStringLiteral("Czechia"));
        // Works on the competitor added last, so it has to follow directly on the runner it is
        // meant for.
        auto code = [&](const char *natCode, qint32 club) {
            m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor, [&](quint8 *c) {
                SetText(c, CompetitorField::NatCode, 10, QString::fromLatin1(natCode));
                SetU16(c, CompetitorField::ClubId, quint16(club));
            });
        };
        runner(QStringLiteral("Anna"), m_h21, 77);
        code("OLG8001", m_fx->club);
        runner(QStringLiteral("Bert"), m_h21, 77);
        code("OLG8001", other); // same code, other club: no duplicate
        runner(QStringLiteral("Cora"), m_h21, 77);
        code("OLG8001", m_fx->club);
        runner(QStringLiteral("Dino"), m_h21, 88);

        m_fx->event->Answers = {mrYes};
        DuplicatesReport(true);
        QCOMPARE(m_fx->event->Messages, QStringList({QStringLiteral("Duplicates found, write?")}));
        const QStringList lines = LastReportShown().Lines;
        QCOMPARE(lines.at(0), QStringLiteral("National codes duplicates:"));
        QCOMPARE(lines.at(2), QStringLiteral("OLG OLG8001: ID 1 Anna, ID 3 Cora, "));
        const int cards = int(lines.indexOf(QStringLiteral("E-cards duplicates:")));
        QCOMPARE(lines.mid(cards + 2),
                 QStringList({QStringLiteral("        77: ID 1 Anna, ID 2 Bert"),
                              QStringLiteral("        77: ID 2 Bert, ID 3 Cora")}));
    }

    void duplicatesWithAskAndNoneShowsNothing()
    {
        runner(QStringLiteral("Anna"), m_h21, 77);
        // QFAIL returns only from this function but still marks the test as failed. The viewer is
        // put back before the last check, which could leave the test early.
        SetReportViewer([](const TReportShow &) { QFAIL("nothing is shown"); });
        DuplicatesReport(true);
        SetReportViewer({});
        QVERIFY(m_fx->event->Messages.isEmpty());
    }

    void backupLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("card");
        // A line holds records of 22 characters with the card in 8 characters from offset 6, so
        // the second card stands at 22 + 6 = 28. The last record that is filled counts, here
        // 234567. In the other two formats the card is the second field, and text that is no
        // number gives 0.
        QString manager(8 * 22, QLatin1Char(' '));
        manager.replace(6, 8, QStringLiteral("  123456"));
        manager.replace(28, 8, QStringLiteral("  234567"));
        QTest::newRow("SI Manager, last record") << 0 << manager << 234567;
        QTest::newRow("SI Manager, short line") << 0 << QStringLiteral("      123456") << 123456;
        QTest::newRow("TXT") << 1 << QStringLiteral("1\t 345678 \t10:00") << 345678;
        QTest::newRow("TXT, one tab") << 1 << QStringLiteral("1\t345678") << 345678;
        QTest::newRow("CSV") << 2 << QStringLiteral("1;456789;10:00") << 456789;
        QTest::newRow("CSV, no number") << 2 << QStringLiteral("No;Card;Time") << 0;
        QTest::newRow("empty") << 2 << QString() << 0;
    }
    void backupLines()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        QFETCH(int, card);
        QCOMPARE(BackupLineCard(type, line), card);
    }

    // Card 234567 is used twice. Anna has a run time and is finished; Anna2 has card use 1 and is
    // matched with the second record of that card. Card 999 belongs to no runner and is reported
    // as unknown. The heading and the line with x hold no card number, so 3 records are counted.
    void notFinishedAgainstTheStartStation()
    {
        const qint32 first = runner(QStringLiteral("Anna"), m_h21, 234567);
        const qint32 second = runner(QStringLiteral("Anna2"), m_h21, 234567);
        m_fx->event->Edit(rkRun, first, [](quint8 *r) {
            TPackedTime t;
            RealToPackedTime(t, 45.0);
            WritePackedTime(r, RunField::RunTime, t);
        });
        m_fx->event->Edit(rkRun, second, [](quint8 *r) { r[RunField::CardUse] = 1; });
        runner(QStringLiteral("Bert"), m_h21, 111111); // no punch at the start
        const QString file = m_fx->folders->root() + QStringLiteral("/backup.csv");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("No;Card;Time\r\n1;234567;10:00\r\n2;234567;10:30\r\n3;999;10:31\r\n4;x;10:40\r\n");
        // Closing writes out the buffered text before the report opens the file.
        f.close();
        m_fx->event->Answers = {mrYes};
        SetFileDialogRunner([&](const TFileDialogRequest &, QString &name) {
            name = file;
            return true;
        });
        const QStringList out = shown([] { NotFinishedReport(rkViewer); });
        QCOMPARE(out.size(), 5);
        QVERIFY(out.at(0).startsWith(QStringLiteral("   1 Not finished:     234567 1 ID:    2 Anna2")));
        QCOMPARE(out.at(2), QStringLiteral("Records in SI station: 3"));
        QCOMPARE(out.at(4), QStringLiteral("   1 Unknown chip:       999 Usage:0"));
        // The list holds cards with their use appended, so 234567 with use 0 is already there and
        // the next use is 1.
        QCOMPARE(NextCardUse(QStringLiteral("    234567"), {QStringLiteral("    2345670")}), 1);
    }

    // Without the station's records a runner needs a card to be listed as not finished, so Nocard
    // is left out.
    void notFinishedWithoutComparison()
    {
        runner(QStringLiteral("Anna"), m_h21, 234567);
        runner(QStringLiteral("Nocard"), m_h21, 0);
        m_fx->event->Answers = {mrNo};
        const QStringList out = shown([] { NotFinishedReport(rkViewer); });
        QCOMPARE(out.size(), 1);
        QVERIFY(out.at(0).contains(QStringLiteral("Anna")));
    }

    void clubPointsLeaveOutNoClub_data()
    {
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database") << true;
    }
    void clubPointsLeaveOutNoClub()
    {
        QFETCH(bool, tables);
        if (tables)
            useTables();
        const qint32 other = m_fx->event->AddClub(QStringLiteral("CZE"), QStringLiteral("Czechia"));
        // The fixture's own club was added before the tables were opened, so with tables the test
        // adds OLG again and uses the new id.
        const qint32 mine = tables ? m_fx->event->AddClub(QStringLiteral("OLG"), QStringLiteral("OLG Zürich")) : m_fx->club;
        // The run passed in is created before this body starts, so lastCompetitor is the runner
        // that belongs to it.
        auto points = [&](qint32 run, float p, qint32 club) {
            m_fx->event->Edit(rkRun, run, [&](quint8 *r) { SetFloat(r, RunField::Points, p); });
            m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                              [&](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(club)); });
        };
        points(runner(QStringLiteral("A"), m_h21), 10, mine);
        points(runner(QStringLiteral("B"), m_h21), 25, other);
        points(runner(QStringLiteral("C"), m_h21), 90, NoClubId);
        points(runner(QStringLiteral("D"), m_h21), 5, mine);
        ClubPointsReport({QStringLiteral("H21")});
        const QStringList lines = LastReportShown().Lines;
        QCOMPARE(lines.at(0), QStringLiteral("Classes:   H21"));
        // OLG has 10 + 5 = 15 points and comes after Czechia with 25. All lines to the end are
        // compared, so the 90 points without a club must not appear as a further place.
        QCOMPARE(lines.mid(2), QStringList({QStringLiteral("<B>  1. ") + QStringLiteral("Czechia").leftJustified(40) +
                                                QStringLiteral("    25 points"),
                                            QStringLiteral("<B>  2. ") + QStringLiteral("OLG Zürich").leftJustified(40) +
                                                QStringLiteral("    15 points")}));
    }
};

VESK_TEST(TestControlLists)
#include "tst_ControlLists.moc"
