/*
 * Runs the split times report into a text file and checks the lines by column, since each split
 * must stand under its control. runner() stores a result with its splits, list() runs the report
 * and returns the lines, and marked() picks those with a given markup. The record functions work
 * on shared buffers such as SplitBuf, so a record is loaded, changed and written back before the
 * next one is touched. Unless a test sets another course, H21 runs the course of the fixture.
 */
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "foundation/StrUtils.h"
#include "reports/ReportDriver.h"
#include "reports/SplitTimesReport.h"

#include <QTest>

using namespace vesk;

class TestSplitTimesReport : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    qint32 m_h21 = 0;
    // Splits start at Q, or at 3 + Q in lines that begin with a three-character mark such as
    // "<B>". Each then takes 10 characters with places and 7 without, so with places position 5 of
    // a row starts at 3 + 40 + 4 * 10 = 83.
    static constexpr int Q = 25 + 15; // name part of a runner's lines

    QStringList list(QStringList classes = {QStringLiteral("H21")})
    {
        return RunReportToFile(QStringLiteral("splits.txt"), [&](TReportKind k) { SplitTimesReport(k, classes); });
    }
    // A runner of H21 with its result and the splits of positions 1..splits:
    // p minutes from the start at control p, the place at the control firstPlace
    // at position 1 and 2 elsewhere.
    qint32 runner(const QString &name, double runTime, int splits, int firstPlace = 2)
    {
        // With splits at 0 the loop is skipped and the runner has a result alone, as the test with
        // punch records needs.
        const qint32 run = m_fx->Runner(name, m_h21, runTime);
        for (int p = 1; p <= splits; ++p) {
            // The time p + 0.30 is printed as 1.30 at position 1 and as 21.30 at position 21.
            StoreSplitTime(1, run, p, p + 0.30, 1.00);
            // The split just stored is loaded into SplitBuf, where the places are set, and written
            // back to the same record. Without the write the next load would lose them.
            LoadSplit(1, run, p);
            SetI32(SplitBuf, SplitField::PlaceOnControl, p == 1 ? firstPlace : 2);
            SetI32(SplitBuf, SplitField::PlaceOnLeg, 32000);
            WriteRecordInPlace(rkSplit);
        }
        return run;
    }
    // Lines that start with the markup.
    static QStringList marked(const QStringList &out, const QString &mark)
    {
        QStringList found;
        for (const QString &l : out)
            if (l.startsWith(mark))
                found << l;
        return found;
    }
    // A course of H21 with 20 controls, codes 31..50, and the finish 21.
    void twentyControls()
    {
        // Only 43 to 50 and the finish are added here; 31 to 42 are left to the fixture's event.
        // In the course the leading 1 is the start, so control 31 is position 1, 50 is position 20
        // and the finish is position 21.
        for (int code = 43; code <= 50; ++code)
            m_fx->event->AddPoint(code);
        m_fx->event->AddPoint(21);
        QList<int> codes{1};
        for (int code = 31; code <= 50; ++code)
            codes << code;
        codes << 21;
        const qint32 course = test::TCourseBuilder(QStringLiteral("L")).Codes(codes).Length(5.2).Climb(150).Append();
        m_fx->event->SetClassCourse(m_h21, 1, course);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        m_h21 = m_fx->Class(QStringLiteral("H21"));
    }
    void cleanup() { m_fx.reset(); }

    void headingControlRowAndTwoRowGroups()
    {
        twentyControls();
        ReportOptions.SplitTimesPlaces = true;
        runner(QStringLiteral("Anna"), 45.00, 21, 1);
        const QStringList out = list();
        QCOMPARE(out.at(1), QStringLiteral("<B>Class results with splittimes: H21         5.2km  150m 20k"));
        // The rule covers the name part, one more character and 16 columns of 10: 201 dashes after
        // the mark.
        QCOMPARE(out.at(2), QStringLiteral("<B>") + QString(Q + 1 + 16 * 10, QLatin1Char('-')));
        const QStringList rows = marked(out, QStringLiteral("<I>"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).mid(3 + Q, 10), QStringLiteral("  1-31    "));
        // Headings read position-code. A row holds 16 positions, so the second begins with
        // position 17, which is code 47.
        QCOMPARE(rows.at(1).mid(3 + Q, 10), QStringLiteral(" 17-47    "));
        const QStringList bold = marked(out, QStringLiteral("<B>  1 Anna"));
        QCOMPARE(bold.size(), 1);
        // Place 1 at the control gets a star; the place 2 given to the others does not.
        QCOMPARE(bold.at(0).mid(3 + Q, 10), QStringLiteral("  1.30/1* "));
        // Positions 1-16, then 17-21 (the finish is 21).
        const QStringList groups = marked(out, QStringLiteral("<B> "));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(1).size(), 3 + Q + 5 * 10);
        QCOMPARE(groups.at(1).mid(3 + Q + 4 * 10, 10), QStringLiteral(" 21.30/2  "));
    }

    void placesShareAndStatusesKeepTheirSplits()
    {
        ReportOptions.SplitTimesPlaces = false;
        runner(QStringLiteral("Anna"), 40.00, 2);
        runner(QStringLiteral("Bert"), 41.00, 2);
        runner(QStringLiteral("Cora"), 41.00, 2);
        runner(QStringLiteral("Dino"), 42.00, 2);
        runner(QStringLiteral("Emil"), 31950, 1); // mispunched
        const QStringList out = list();
        // The first two bold lines are the class heading and the dash rule, so the runners start
        // at index 2.
        const QStringList bold = marked(out, QStringLiteral("<B>")).mid(2);
        QStringList places;
        for (const QString &l : bold)
            places << l.mid(3, 4);
        // Two runners share 41.00 and both get place 2, so the next is 4 and not 3. The mispunched
        // runner is listed last, without a place.
        QCOMPARE(places, QStringList({"  1 ", "  2 ", "  2 ", "  4 ", "    "}));
        QCOMPARE(bold.at(4).mid(3 + Q, 7), QStringLiteral("  1.30 "));
        // The row stops at the first position without a split.
        QCOMPARE(bold.at(4).size(), 3 + Q + 7 + 7);
        // The club line under each runner.
        QCOMPARE(out.at(out.indexOf(bold.at(0)) + 1).left(Q), (Spaces(4) + QStringLiteral("OLG Zürich")).leftJustified(Q));
    }

    // Five runners finish, but with this range three are listed, below the two bold heading lines.
    void prizesListThreeRunners()
    {
        for (const double t : {40.00, 41.00, 42.00, 43.00, 44.00})
            runner(QStringLiteral("R"), t, 1);
        ReportOptions.PeopleRange = 1;
        QCOMPARE(marked(list(), QStringLiteral("<B>")).size(), 2 + 3);
    }

    // With more than one variant a position has no single code, so the heading row gives the bare
    // positions, each in 7 characters.
    void forkedCourseShowsPositionsOnly()
    {
        m_fx->event->Edit(rkCourse, m_fx->course, [](quint8 *c) { SetI32(c, CourseField::VariantCount, 2); });
        ReportOptions.SplitTimesPlaces = false;
        runner(QStringLiteral("Anna"), 40.00, 1);
        const QStringList rows = marked(list(), QStringLiteral("<I>"));
        QCOMPARE(rows.at(0).mid(3 + Q, 14), QStringLiteral("  1      2    "));
    }

    // The heading row follows the punches, 33 before 31, and not the course. With score the points
    // follow the code, 5 for 33 and 0 for 31.
    void freeOrderAndScoreListThePunches_data()
    {
        QTest::addColumn<int>("resultKind");
        QTest::addColumn<QString>("codes");
        QTest::newRow("free order") << 0 << QStringLiteral("  33     31   ");
        QTest::newRow("score") << 3 << QStringLiteral(" 33-5   31-0  ");
    }
    void freeOrderAndScoreListThePunches()
    {
        QFETCH(int, resultKind);
        QFETCH(QString, codes);
        m_fx->event->Edit(rkCourse, m_fx->course, [](quint8 *c) { c[CourseField::FreeOrder] = 1; });
        m_fx->event->EditClass(m_h21, [&](quint8 *c) { c[ClassField::ResultKind(1)] = quint8(resultKind); });
        // The key joins 1 and the code to 1033. The check makes sure that the record exists before
        // it is edited.
        const qint32 control = FindRecord(rkControl, 1 * 1000 + 33);
        QVERIFY(control > 0);
        m_fx->event->Edit(rkControl, control, [](quint8 *c) { c[ControlField::Points] = 5; });
        const qint32 run = runner(QStringLiteral("Anna"), 40.00, 0);
        // The card number ties the run to the punch records added below, and PunchCount has to
        // match their number.
        m_fx->event->Edit(rkRun, run, [](quint8 *r) {
            SetI32(r, RunField::CardNo, 4711);
            r[RunField::PunchCount] = 2;
        });
        AddPunchRecord(1, 4711, 0, 1, 33, 14.00); // start at 10.00
        AddPunchRecord(1, 4711, 0, 2, 31, 16.30);
        const QStringList out = list();
        QVERIFY(marked(out, QStringLiteral("<I>")).size() == 1);
        const QString codeRow = marked(out, QStringLiteral("<I>")).at(0);
        QCOMPARE(codeRow.mid(3 + Q, 14), codes);
        const QString line1 = marked(out, QStringLiteral("<B>  1 Anna")).at(0);
        // Times since the start at 10.00: 14.00 gives 4.00 and 16.30 gives 6.30.
        QCOMPARE(line1.mid(3 + Q, 14), QStringLiteral("  4.00   6.30 "));
        const QString line2 = out.at(out.indexOf(line1) + 1);
        // The second line has no mark, so its columns start at Q. It holds the legs: 4.00 to the
        // first punch, then 16.30 - 14.00 = 2.30.
        QCOMPARE(line2.mid(Q, 14), QStringLiteral("  4.00   2.30 "));
    }

    // Calls the report directly with rkViewer, because list() would send it to a file, and then
    // reads the caption from the last report shown.
    void captionOfTheViewer()
    {
        runner(QStringLiteral("Anna"), 40.00, 1);
        SplitTimesReport(rkViewer, {QStringLiteral("H21")});
        QCOMPARE(LastReportShown().Caption, QStringLiteral("Results for classes with splittimes"));
    }
};

VESK_TEST(TestSplitTimesReport)
#include "tst_SplitTimesReport.moc"
