/*
 * Calls the functions behind the results and start list dialogs with plain type numbers and checks
 * which report comes out. The event has one class, H21, with two runners, and a viewer hook
 * collects each finished report in m_shown instead of opening a window. Awards don't pass through
 * that hook but through ReportsPorts, where a test puts its own function. Lists filled by
 * StartListSource and ResultClassList are handed on to the matching Run function, as the dialog
 * would do.
 */
#include "MessageRecorder.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/fields/ClassReportFields.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportsPorts.h"

#include <QTest>

using namespace vesk;

// What the results dialog calls for each type, class choice and range.
class TestResultsDispatch : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    std::vector<TReportShow> m_shown;
    ReportViewerHook m_old;

    // Text of the first report collected; a test that has run a second one must look at
    // m_shown.back() instead.
    QString shownText() const { return m_shown.empty() ? QString() : m_shown.front().Lines.join(QLatin1Char('\n')); }

private slots:
    // Print group 3 is written into the class record because the groups test expects that number
    // back. The former viewer is kept for cleanup.
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        const qint32 h = m_fx->Class(QStringLiteral("H21"));
        m_fx->event->Edit(rkClass, h, [](quint8 *c) { SetU16(c, ClassField::PrintGroup, 3); });
        m_fx->Runner(QStringLiteral("Anna"), h, 40.00);
        m_fx->Runner(QStringLiteral("Bert"), h, 41.00);
        m_shown.clear();
        m_old = SetReportViewer([this](const TReportShow &r) { m_shown.push_back(r); });
    }
    // The hook captures this test object, and the awards port may hold references to locals of a
    // test that has returned, so neither may outlive the test.
    void cleanup()
    {
        SetReportViewer(m_old);
        ReportsPorts = TReportsPorts{};
        m_fx.reset();
    }

    // Each row pairs a text the format must have with one that it must not, to tell neighbouring
    // types apart. The Slovak line holds class, club and time but no name, so "Anna" must be
    // absent there, while the Czech and Swiss rows require it.
    void exportsOfEachType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("has");
        QTest::addColumn<QString>("lacks");
        QTest::newRow("Export IOF 3") << 2 << "\n  xmlns=\"http://www.orienteering.org/datastandard/3.0\"" << "may be necessary for some software";
        QTest::newRow("Export IOF 2") << 3 << "<ResultList status=\"snapshot\">" << "iofVersion";
        QTest::newRow("Export Czech") << 4 << "H21       Anna                     OLG      40.00" << "#";
        QTest::newRow("Export Slovak") << 5 << "H21       OLG       40.00" << "Anna";
        QTest::newRow("Export Swiss") << 6 << "1;Anna;" << "<";
        QTest::newRow("Relay IOF 3") << 8 << "\n  xmlns=\"http://www.orienteering.org/datastandard/3.0\"" << "Anna";
    }
    void exportsOfEachType()
    {
        QFETCH(int, type);
        QFETCH(QString, has);
        QFETCH(QString, lacks);
        // No declines the extra IOF data without stopping the export, so one report is still
        // shown. Cancel, in the next test, stops it.
        test::MessageRecorder messages(mrNo);
        QStringList classes{QStringLiteral("H21")};
        RunResultsReport(type, 0, classes, false);
        QCOMPARE(m_shown.size(), size_t(1));
        QCOMPARE(m_shown.front().Kind, rkViewer);
        QVERIFY2(shownText().contains(has), qPrintable(shownText()));
        QVERIFY(!shownText().contains(lacks));
    }

    // The IOF XML export asks about places and lap times; Cancel exports nothing.
    void cancelledIofQuestionExportsNothing()
    {
        test::MessageRecorder messages(mrCancel);
        QStringList classes{QStringLiteral("H21")};
        RunResultsReport(2, 0, classes, false);
        QCOMPARE(messages.texts(), QStringList({"Export places at controls and lap times?"}));
        QVERIFY(m_shown.empty());
    }

    // Start lists: the classes or clubs of the type, then its list.
    void startListsOfEachType()
    {
        QStringList list;
        QVERIFY(StartListSource(1, 0, 0, list));
        QCOMPARE(list, QStringList({"OLG"}));
        // The list is replaced, not added to: "OLG" from the call before is gone. What it holds,
        // clubs or classes, depends on the type in the first argument.
        QVERIFY(StartListSource(0, 0, 0, list));
        QCOMPARE(list, QStringList({"H21"}));
        RunStartListReport(0, 0, list);
        QVERIFY(m_shown.size() == 1 && m_shown.back().Caption.contains(QStringLiteral("Class start list")));
        QVERIFY(shownText().contains(QStringLiteral("Anna")));
        RunStartListReport(4, 0, list);
        QCOMPARE(m_shown.size(), size_t(2));
        // Looks at the last report, since shownText would still return the class start list.
        QVERIFY(m_shown.back().Lines.join(QLatin1Char('\n')).contains(QStringLiteral("<StartList")));
    }

    // "Groups" hands the print-group numbers on with the group flag; the
    // range "Prizes" gives the awards of the stage or total chosen.
    void groupsAndPrizes()
    {
        QStringList list;
        bool groups = false;
        QVERIFY(ResultClassList(5, 0, list, groups));
        // The entry is the print group set in init and not a class name. RunResultsReport can't
        // tell the two apart by the list, so the flag has to go with it.
        QCOMPARE(list, QStringList({"3"}));
        QVERIFY(groups);
        RunResultsReport(0, 0, list, groups);
        QCOMPARE(m_shown.size(), size_t(1));
        QVERIFY(m_shown.front().Caption.contains(QStringLiteral("group results")));
        QVERIFY(shownText().contains(QStringLiteral("Anna")));

        // A value the dispatch doesn't pass, so that a port that was never called fails the check
        // below.
        int awardsTotal = -1;
        QStringList awardClasses;
        ReportsPorts.Awards = [&](int total, const QStringList &classes) {
            awardsTotal = total;
            awardClasses = classes;
        };
        // This range turns the same type 0 from a result list into awards. The second argument of
        // RunResultsReport, 1 here, must reach the port as its total.
        ReportOptions.PeopleRange = 1;
        QStringList classes{QStringLiteral("H21")};
        RunResultsReport(0, 1, classes, false);
        QCOMPARE(awardsTotal, 1);
        QCOMPARE(awardClasses, classes);
        // The one report is still the group list from above.
        QCOMPARE(m_shown.size(), size_t(1)); // no class list besides
    }
};

VESK_TEST(TestResultsDispatch)
#include "tst_ResultsDispatch.moc"
