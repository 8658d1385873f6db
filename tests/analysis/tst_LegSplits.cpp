/*
 * Checks the leg functions: the map section around a leg, the list of leg times with its colours,
 * the choice of drawn routes and the line made from a course. The tests write runs, splits and
 * route lines into the fixture's event and compare what the functions return, or what they stored,
 * with worked values. Legs are counted from 1 and end at a punching position, the last one at the
 * finish. Shown routes come from the global RouteLegendList, which is keyed by competitor number,
 * not by run record.
 */
#include "AnalysisFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "analysis/AnalysisWeb.h"
#include "analysis/AnimationCore.h"
#include "analysis/ClassAnalysis.h"
#include "analysis/LegComparison.h"
#include "analysis/LegSplits.h"
#include "analysis/RunSelection.h"
#include "courses/CourseOfRun.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/LineFields.h"
#include "maps/LineDrawing.h"
#include "maps/MapLines.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

namespace {

// A runner's route line of the current stage, drawn or not.
qint32 RouteLine(qint32 competitor, bool drawn)
{
    // The fields go into Data before StoreToBuffer, because AppendRecord stores what is in the
    // buffer. Points are inserted afterwards, when there is a record for them to belong to.
    TLinie line;
    SetU16(line.Data.data(), LineField::RunnerId, quint16(competitor));
    SetU16(line.Data.data(), LineField::DrawLine, drawn ? 1 : 0);
    line.StoreToBuffer();
    AppendRecord(rkLine);
    line.InsertPoint(1, true, 0, 0);
    line.InsertPoint(2, true, 100, 0);
    return line.RecordNo();
}

// Reads the flag back from the stored record, so the test sees what was written and not a copy in
// memory.
quint16 DrawLineOf(qint32 record)
{
    LoadRecordInPlace(rkLine, record);
    return GetU16(LineBuf, LineField::DrawLine);
}

} // namespace

class TestLegSplits : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;

private slots:
    void init() { m_fx = std::make_unique<test::TAnalysisFixture>(true); }
    void cleanup()
    {
        // The legend is global and rowsAndRuns fills it. Left over, it would let routes of an
        // earlier event count as shown.
        RouteLegendList.clear();
        m_fx.reset();
    }

    void legBox_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<QRectF>("box"); // left, bottom, width, height
        // The leg spans 300 by 20. The margin is 30 on each side across, a tenth of the span, but
        // 10 up and down, where a tenth would be only 2.
        QTest::newRow("wide leg") << QPointF(100, 100) << QPointF(400, 120) << QRectF(70, 90, 360, 40);
        QTest::newRow("short leg") << QPointF(50, 60) << QPointF(50, 55) << QRectF(40, 45, 20, 25);
    }
    void legBox()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(QRectF, box);
        // The ends are passed in reverse, so the box must not depend on the running direction.
        // Since y grows upwards, the rectangle's top() holds the lower edge. The zoom is the
        // smaller fit: for the wide leg 360 / 360 = 1 against 200 / 40 = 5, for the short one 360
        // / 20 = 18 against 200 / 25 = 8.
        const TLegBox r = LegBox(b.x(), b.y(), a.x(), a.y(), 720, 400, 0.5);
        QCOMPARE(r.Left, box.left());
        QCOMPARE(r.Bottom, box.top());
        QCOMPARE(r.Right, box.right());
        QCOMPARE(r.Top, box.bottom());
        QCOMPARE(r.Zoom, std::min(720 * 0.5 / box.width(), 400 * 0.5 / box.height()));
        // Point objects of the stage: the start and the first control.
        TLegBox leg;
        QVERIFY(LegBoxOfObjects(1, 51, 720, 400, 0.5, leg));
        QCOMPARE(leg.Left, -10.0);
        QCOMPARE(leg.Right, 110.0);
        QCOMPARE(leg.Top, 10.0);
        QVERIFY(!LegBoxOfObjects(1, 499, 720, 400, 0.5, leg));
        int from = 0, to = 0;
        QVERIFY(LegEnds(m_fx->h21, 1, from, to));
        QCOMPARE(QPoint(from, to), QPoint(1, 51));
        QVERIFY(LegEnds(m_fx->h21, 4, from, to));
        QCOMPARE(QPoint(from, to), QPoint(53, 21));
        // Three controls make four legs with the one to the finish, so leg 5 has no ends.
        QVERIFY(!LegEnds(m_fx->h21, 5, from, to));
        QCOMPARE(LegNumbers(m_fx->h21), (QStringList{"1", "2", "3", "4"}));
    }

    void gridGeometry()
    {
        const TLegGridGeometry g = LegGridGeometry(36);
        QCOMPARE(g.FontSize, 36);
        QCOMPARE(g.RowHeight, 55);
        QCOMPARE(QList<int>(std::begin(g.Widths), std::end(g.Widths)), (QList<int>{64, 122, 112, 622}));
        // The columns add up to 64 + 122 + 112 + 622 = 920, and the window is 8 wider. Widths
        // don't shrink in proportion to the font: 64 at size 36 would give about 14 at size 8, not
        // 27.
        QCOMPARE(g.WindowWidth, 928);
        const TLegGridGeometry small = LegGridGeometry(8);
        QCOMPARE(QList<int>(std::begin(small.Widths), std::end(small.Widths)), (QList<int>{27, 52, 42, 146}));
    }

    // Every run with a real time of the class, rows by leg time with the
    // runs without a split first; only the shown routes with the box ticked.
    void rowsAndRuns()
    {
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        const qint32 annaId = m_fx->lastCompetitor;
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 32.00);
        m_fx->Runner(QStringLiteral("Cora"), m_fx->h21, 31950);
        // Anna is faster overall but slower on leg 2, so the expected row order can only come from
        // the leg time.
        m_fx->Split(anna, 2, 12.00, 4.30, 1, 1);
        m_fx->Split(bert, 2, 13.00, 3.45, 1, 1);
        QStringList runs, countries;
        CollectLegRuns(m_fx->h21, false, runs, countries);
        QCOMPARE(runs, (QStringList{QString::number(anna), QString::number(bert)}));
        QCOMPARE(countries.size(), 2);
        const QStringList rows = LegRows(runs, 2);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].size(), 54);
        QCOMPARE(rows[0].left(6), QStringLiteral("  3.45"));
        QVERIFY(rows[1].mid(6).startsWith(QStringLiteral("Anna")));
        QCOMPARE(LegRowCompetitor(rows[1]), QString::number(annaId));
        // Neither runner has split 3. Both still get a row, with six blanks for the time.
        QCOMPARE(LegRows(runs, 3)[0].left(6), QStringLiteral("      "));

        CollectLegRuns(m_fx->h21, true, runs, countries);
        QVERIFY(runs.isEmpty());
        // The legend entry starts with the competitor number in five columns, which is what picks
        // the run here. The list returned still holds run record numbers.
        RouteLegendList = {QStringLiteral("%1255").arg(annaId, 5)};
        CollectLegRuns(m_fx->h21, true, runs, countries);
        QCOMPARE(runs, QStringList{QString::number(anna)});
    }

    void rowColours()
    {
        // The first five columns are the competitor and the rest is the colour, blanks allowed.
        // Runner 7 has entries for 0 and 255, and 255 is expected; a runner without an entry gets
        // 0xFFFFFF.
        const QStringList legend{QStringLiteral("    70"), QStringLiteral("    7255"), QStringLiteral("    8  32768")};
        QCOMPARE(LegRowColour(QStringLiteral("7"), legend), 255u);
        QCOMPARE(LegRowColour(QStringLiteral("8"), legend), 32768u);
        QCOMPARE(LegRowColour(QStringLiteral("9"), legend), 0xFFFFFFu);
        // Colour 0 is shown as the mid grey 0x808080, other values such as 255 stay as they are.
        QCOMPARE(LegShownColour(0), 8421504u);
        QCOMPARE(LegShownColour(255), 255u);
    }

    // OK without changes writes nothing; a deselected route is hidden.
    void routeSelection()
    {
        m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        const qint32 shown = RouteLine(m_fx->lastCompetitor, true);
        m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 32.00);
        const qint32 hidden = RouteLine(m_fx->lastCompetitor, false);
        RouteLine(0, true); // a map line, no runner's route
        QList<qint32> drawn;
        const QStringList lines = RouteSelectionLines(10, drawn);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(drawn, QList<qint32>{shown});
        // The class takes 10 columns, as asked for in the call, and the record number of the line
        // follows 48 further on.
        QCOMPARE(lines[0].mid(10 + 48).trimmed().toInt(), shown);
        QCOMPARE(lines[0].left(11), QStringLiteral("H21        "));
        QCOMPARE(ApplyRouteSelection(lines, drawn), 0);
        // Both routes change, one to hidden and one to drawn, hence 2. The map line is drawn but
        // not in the list, so it is neither counted nor switched off.
        QCOMPARE(ApplyRouteSelection(lines, {hidden}), 2);
        QCOMPARE(DrawLineOf(shown), quint16(0));
        QCOMPARE(DrawLineOf(hidden), quint16(1));
    }

    // Splits are kept per punching position: on S-51-52-M11-53-F the third
    // leg runs from 52 to 53 through the map exchange, in the leg list, the
    // animation, the leg comparison, the distances of the analysis and the
    // course lines of the web export alike.
    void mapExchangeMakesNoLeg()
    {
        m_fx->event->AddPoint(11, 50, 50);
        const qint32 course = test::TCourseBuilder(QStringLiteral("X")).Codes({1, 51, 52, 11, 53, 21}).Append();
        // Only 51, 52 and 53 are punched, so the count is set to 3 although the course has six
        // codes.
        m_fx->event->Edit(rkCourse, course, [](quint8 *c) { SetU16(c, CourseField::ControlCount, 3); });
        const qint32 cls = m_fx->Class(QStringLiteral("X21"));
        m_fx->event->SetClassCourse(cls, 1, course);
        const qint32 run = m_fx->Runner(QStringLiteral("Anna"), cls, 30.00);
        m_fx->Splits(run, {{{5.00, 5.00, 1, 1}}, {{9.00, 4.00, 1, 1}}, {{17.00, 8.00, 1, 1}}, {{30.00, 13.00, 1, 1}}});

        QCOMPARE(LegNumbers(cls), (QStringList{"1", "2", "3", "4"}));
        int from = 0, to = 0;
        QVERIFY(LegEnds(cls, 3, from, to));
        QCOMPARE(QPoint(from, to), QPoint(52, 53));
        QVERIFY(LegEnds(cls, 4, from, to));
        QCOMPARE(QPoint(from, to), QPoint(53, 21));
        QVERIFY(!LegEnds(cls, 5, from, to));
        QCOMPARE(LegRows({QString::number(run)}, 3).value(0).left(6), QStringLiteral("  8.00"));

        TLegComparison compared;
        QVERIFY(CompareLegs(52, 53, false, QStringLiteral("X21"), compared));
        QCOMPARE(compared.Lines.size(), 1);
        QCOMPARE(compared.Rows[0][1], QStringLiteral("  8.00"));
        // The exchange point is no position, so a leg ending there is accepted but matches no
        // runner.
        QVERIFY(CompareLegs(52, 11, false, QStringLiteral("X21"), compared));
        QVERIFY(compared.Lines.isEmpty());

        QVERIFY(LoadRecordInPlace(rkRun, run));
        QVERIFY(LoadCourseOfRun());
        // The run is loaded again because looking up its course works on shared record buffers.
        // ReadRunPositions should find the run in place whatever that lookup left there.
        QVERIFY(LoadRecordInPlace(rkRun, run));
        const TRunPositions p = ReadRunPositions(run);
        QCOMPARE(p.Positions, (QList<int>{1, 51, 52, 53, 21}));
        QCOMPARE(p.RawTimes, (QList<double>{0, 5.00, 9.00, 17.00, 30.00}));

        FillAnalysisRunList(QStringLiteral("X21"), true);
        ComputeClassAnalysis(QStringLiteral("X21"));
        // Point 11 lies halfway between 52 and 53. Were it counted as a position, the third
        // distance would be 1.5 + 0.5 = 2.0 km and not 2.5.
        const double km[] = {0, 1.0, 1.5, 2.5, 4.5}; // 52 -> 11 -> 53 is 0.5 + 0.5 km
        for (int w = 1; w <= 4; ++w)
            QCOMPARE(ClassAnalysis.CumDistance[size_t(w)], km[w]);
        // The cleanup of this class clears only the legend, so the run list is emptied here.
        AnalRunList.Clear();

        const QString out = m_fx->folders->root() + QStringLiteral("/web");
        QDir().mkpath(out);
        QVERIFY(WriteClassData({QStringLiteral("X21")}, out, TAnimOffset()));
        QFile data(out + QStringLiteral("/class_X21.dat"));
        // Opened without the text flag, so the line end is compared byte for byte as \r\n.
        QVERIFY(data.open(QIODevice::ReadOnly));
        QCOMPARE(data.readLine(), QByteArray("c 1 51 52 53 21 \r\n"));
    }

    void prepareRunnersWay()
    {
        qint32 line = 0;
        QString name;
        // The result is a code: 1 without a course record, 2 for the course built with 2 as second
        // argument, 0 on success. A refusal leaves the line number at 0.
        QCOMPARE(PrepareRunnersWay(0, line, name), 1);
        const qint32 relay = test::TCourseBuilder(QStringLiteral("R"), 2).Codes({1, 51, 21}).Append();
        QCOMPARE(PrepareRunnersWay(relay, line, name), 2);
        QCOMPARE(line, 0);
        QCOMPARE(PrepareRunnersWay(m_fx->analysisCourse, line, name), 0);
        QCOMPARE(name, QStringLiteral("B"));
        const auto stored = LoadLine(line);
        QVERIFY(stored);
        QCOMPARE(stored->PointCount(), 5);
        // The line has one vertex for the start, each control and the finish, in course order.
        // GetPoint counts from 1, the array from 0.
        const QPointF expected[] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 250}};
        for (int n = 1; n <= 5; ++n) {
            double x = 0, y = 0;
            stored->GetPoint(n, x, y);
            QCOMPARE(QPointF(x, y), expected[n - 1]);
        }
    }
};

VESK_TEST(TestLegSplits)
#include "tst_LegSplits.moc"
