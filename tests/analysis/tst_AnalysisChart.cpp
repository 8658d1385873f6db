/*
 * Checks the data behind the analysis chart and the comparison of one leg across courses, without
 * drawing anything. The chart tests fill options and a class analysis by hand and compare the
 * titles, values and line styles built from them. The leg test stores runners and split records
 * through the analysis fixture and lets CompareLegs find them again. Times are written as
 * minutes.seconds, so 8.30 is eight and a half minutes.
 */
#include "AnalysisFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "analysis/AnalysisChart.h"
#include "analysis/LegComparison.h"

#include <QTest>
#include <cmath>

using namespace vesk;
using test::T;

class TestAnalysisChart : public QObject {
    Q_OBJECT

private slots:
    // PlaceLoss chooses places (0), minutes (1) or percent (2), and Legs chooses between single
    // legs and accumulated values. The last row shows that Aver wins over both: the same options
    // without it give the percent title above.
    void titles_data()
    {
        QTest::addColumn<bool>("legs");
        QTest::addColumn<int>("placeLoss");
        QTest::addColumn<bool>("aver");
        QTest::addColumn<QString>("title");
        QTest::newRow("passing") << false << 0 << false << "Passing places";
        QTest::newRow("acc min") << false << 1 << false << "Accumulated loss [min]";
        QTest::newRow("acc %") << false << 2 << false << "Accumulated loss [%]";
        QTest::newRow("leg places") << true << 0 << false << "Splittimes places";
        QTest::newRow("leg min") << true << 1 << false << "Splitimes loss [min]";
        QTest::newRow("leg %") << true << 2 << false << "Splittimes loss [%]";
        QTest::newRow("average") << true << 2 << true << "Average per km";
    }
    void titles()
    {
        QFETCH(bool, legs);
        QFETCH(int, placeLoss);
        QFETCH(bool, aver);
        QFETCH(QString, title);
        TAnalChartOptions o;
        o.Legs = legs;
        o.PlaceLoss = placeLoss;
        o.Aver = aver;
        QCOMPARE(AnalysisChartTitle(o), title);
    }

    // Two runners on a course of one control (1 km) and the finish (2 km);
    // the list holds twelve.
    void seriesValues()
    {
        // Only two of the twelve runners get data. The fields left as Clear set them stand for
        // missing values, which the checks below expect as "-".
        auto a = std::make_unique<TClassAnalysis>();
        a->Clear();
        a->ControlCount = 1;
        a->RunnerCount = 12;
        a->CumDistance[1] = 1.0;
        a->CumDistance[2] = 3.0;
        a->RunnerName[1] = QStringLiteral("Anna");
        a->RunnerName[2] = QStringLiteral("Bert");
        a->CumTime[1][1] = T(5.00);
        a->CumTime[1][2] = T(15.00);
        a->SplitTime[1][1] = T(5.00);
        a->SplitTime[1][2] = T(10.00);
        a->CumPlace[1][1] = 1;
        a->SplitPlace[1][2] = 2;
        a->CumTime[2][1] = T(6.00); // no finish
        a->SplitTime[2][1] = T(6.00);
        a->BestCumTime[1] = T(5.00);
        a->BestSplitTime[1] = T(5.00);
        a->BestSplitTime[2] = T(8.00); // the best cumulative time at the finish is unknown

        // A missing value shows as "-": no place and no loss, not 0.
        const auto values = [](const TChartSeries &series) {
            QStringList out;
            for (const double v : series.Values)
                out << (std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', 2));
            return out;
        };
        TAnalChartOptions o;
        std::vector<TChartSeries> s = BuildAnalysisChartSeries(*a, o);
        // The options start with FirstTen on, so twelve runners give ten series.
        QCOMPARE(int(s.size()), 10);
        // The finish time takes six characters before the name. Bert has no finish, so blanks keep
        // his name in line with Anna's.
        QCOMPARE(s[0].Title, QStringLiteral(" 15.00 Anna"));
        QCOMPARE(s[1].Title, QStringLiteral("       Bert"));
        QCOMPARE(values(s[0]), (QStringList{"1.00", "-"}));
        QCOMPARE(values(s[1]), (QStringList{"-", "-"}));
        QCOMPARE(s[1].Style, Qt::DashDotDotLine);
        QCOMPARE(s[4].Style, Qt::DotLine);
        o.FirstTen = false;
        o.Legs = true;
        o.PlaceLoss = 1;
        s = BuildAnalysisChartSeries(*a, o);
        QCOMPARE(int(s.size()), 12);
        // Loss on the legs is the leg time less the best one: Anna has 5.00 - 5.00 and 10.00 -
        // 8.00, Bert 6.00 - 5.00 and no second leg.
        QCOMPARE(values(s[0]), (QStringList{"0.00", "2.00"}));
        QCOMPARE(values(s[1]), (QStringList{"1.00", "-"}));
        o.PlaceLoss = 2;
        s = BuildAnalysisChartSeries(*a, o);
        // The same losses in percent of the best leg: 2 of 8 minutes are 25, 1 of 5 minutes is 20.
        QCOMPARE(values(s[0]), (QStringList{"0.00", "25.00"}));
        QCOMPARE(values(s[1]), (QStringList{"20.00", "-"}));
        o.Legs = false;
        s = BuildAnalysisChartSeries(*a, o);
        // Anna has a finish time, but without a best time to measure it against there is no loss
        // to show.
        QCOMPARE(values(s[0]), (QStringList{"0.00", "-"}));
        o.Aver = true;
        o.Kind = TChartKind::Bar;
        s = BuildAnalysisChartSeries(*a, o);
        // Minutes per kilometre: 5.00 over 1 km, then 10.00 over the 2 km between the distances
        // 1.0 and 3.0. PlaceLoss is still 2 and has no effect here. As a bar chart the second
        // series has a solid line instead of its dashed one.
        QCOMPARE(values(s[0]), (QStringList{"5.00", "5.00"}));
        QCOMPARE(values(s[1]), (QStringList{"6.00", "-"}));
        QCOMPARE(s[1].Style, Qt::SolidLine);
    }

    // Leg 52 -> 53 is the third leg of course B (H21) and the second of
    // course C (D21); course E (Loop) runs 51 -> 52 twice.
    void comparedLegs()
    {
        test::TAnalysisFixture fx;
        const qint32 courseC = test::TCourseBuilder(QStringLiteral("C")).Codes({1, 52, 53, 21}).Append();
        const qint32 d21 = fx.Class(QStringLiteral("D21"));
        fx.event->SetClassCourse(d21, 1, courseC);
        const qint32 courseE = test::TCourseBuilder(QStringLiteral("E")).Codes({1, 51, 52, 53, 51, 52, 21}).Append();
        const qint32 loop = fx.Class(QStringLiteral("Loop"));
        fx.event->SetClassCourse(loop, 1, courseE);
        const qint32 anna = fx.Runner(QStringLiteral("Anna"), fx.h21, 30.00);
        const qint32 bert = fx.Runner(QStringLiteral("Bert"), fx.h21, 31.00);
        const qint32 dora = fx.Runner(QStringLiteral("Dora"), d21, 25.00);
        const qint32 emil = fx.Runner(QStringLiteral("Emil"), loop, 40.00);
        // A split is stored at the position where its leg ends: 53 is position 3 for Anna and Bert
        // but position 2 for Dora. Emil reaches 52 at positions 2 and 5.
        fx.Split(anna, 3, 20.00, 8.00, 1, 1);
        fx.Split(bert, 3, 21.00, 9.00, 2, 2);
        fx.Split(dora, 2, 16.00, 8.30, 1, 1);
        fx.Split(emil, 2, 10.00, 3.00, 1, 1);
        fx.Split(emil, 5, 30.00, 3.10, 1, 1);
        fx.Split(emil, 3, 12.00, 0.00, 1, 1); // no time on the leg: left out

        TLegComparison c;
        QVERIFY(CompareLegs(52, 53, true, QString(), c));
        QCOMPARE(c.Lines.size(), 3);
        QCOMPARE(c.Rows[0].mid(0, 4), (QStringList{"1", "  8.00", "+  0.00", "+0%"}));
        // Percent are taken from seconds: 8.30 is 30 seconds behind 8.00, and 30 of 480 is 6.25,
        // shown as 6; 60 of 480 is 12.5, shown as 12. The lines are ordered by leg time, so Dora
        // of D21 comes between two runners of H21.
        QCOMPARE(c.Rows[1].mid(0, 4), (QStringList{"2", "  8.30", "+  0.30", "+6%"}));
        QCOMPARE(c.Rows[2].mid(0, 4), (QStringList{"3", "  9.00", "+  1.00", "+12%"}));
        QCOMPARE(c.Rows[1][5], QStringLiteral("Dora").leftJustified(25));
        QCOMPARE(c.Rows[1][6], QStringLiteral("OLG"));
        QCOMPARE(c.Percent, (std::vector<int>{0, 6, 12}));
        QVERIFY(CompareLegs(52, 53, false, QStringLiteral("D21"), c));
        QCOMPARE(c.Lines.size(), 1);
        QVERIFY(CompareLegs(51, 52, false, QStringLiteral("Loop"), c));
        QCOMPARE(c.Lines.size(), 2);
        // Both controls exist, so the call succeeds with an empty list: Emil's one split on this
        // leg has no time.
        QVERIFY(CompareLegs(52, 53, false, QStringLiteral("Loop"), c));
        QCOMPARE(c.Lines.size(), 0);

        test::MessageRecorder shown;
        // An unknown control must leave the previous comparison untouched, which this marker line
        // proves.
        c.Lines = QStringList{QStringLiteral("kept")};
        QVERIFY(!CompareLegs(52, 99, true, QString(), c));
        QCOMPARE(shown.texts(), QStringList{QStringLiteral("Control 99 not found")});
        QCOMPARE(c.Lines, QStringList{QStringLiteral("kept")});
    }
};

VESK_TEST(TestAnalysisChart)
#include "tst_AnalysisChart.moc"
