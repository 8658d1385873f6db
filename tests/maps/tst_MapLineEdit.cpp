/*
 * Follows a line from the mouse stroke to its stored record and through later edits. A stroke is a
 * list of fixed-width text entries; SmoothDrawnPoints thins it out and KeptDrawnPoints returns
 * what is left. CreateDrawnLine stores a line from map points, and the remaining tests replace a
 * part of one, edit single vertices, or delete a line together with the references that courses
 * and runs hold to it. Buffers such as LineBuf, CourseBuf and RunBuf are global and filled by
 * LoadRecord, so the fields are read only after the record has been loaded.
 */
#include "LineFixture.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/RunStartFields.h"
#include "maps/LineStyles.h"
#include "maps/MapLineEdit.h"
#include "maps/MapLines.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;
namespace C = CourseField;
namespace L = LineField;

namespace {

// A stroke as the window collects it: the first point fixed, the others
// freehand.
QStringList stroke(const QList<QPoint> &points)
{
    QStringList out;
    for (qsizetype i = 0; i < points.size(); ++i)
        out << DrawnPointEntry(points[i], i == 0);
    return out;
}

// Copies the kept points into a QList, the type in which the expected values are written.
QList<QPoint> kept(const QStringList &points)
{
    QList<QPoint> out;
    for (const QPoint &p : KeptDrawnPoints(points))
        out << p;
    return out;
}

} // namespace

class TestMapLineEdit : public QObject {
    Q_OBJECT

    TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;

private slots:
    void init()
    {
        ev = std::make_unique<TFixtureEvent>(folders.root());
        ev->SetStageMapScale(1, 10);
        ClearLinePointKeys();
        // The template for new lines is global, so a kind set by one test would otherwise carry
        // over into the next.
        NewLineTemplate = {};
    }
    void cleanup()
    {
        ClearLinePointKeys();
        ev.reset();
    }

    void entries()
    {
        // An entry is ten characters: x in four, y in four, then the fixed mark and the kept mark,
        // each a 1 or a blank. The 1201 here is therefore y = 120 followed by the fixed mark.
        QCOMPARE(DrawnPointEntry({5, 120}, true), QStringLiteral("   5 1201 "));
        QCOMPARE(DrawnPointEntry({-12, 7}, false), QStringLiteral(" -12   7  "));
        // Beyond four characters a window point is held at the edge, so an
        // entry keeps its width.
        QCOMPARE(DrawnPointEntry({12345, 0}, false).size(), 10);
        QPoint p;
        bool fixed = false, keptFlag = true;
        // The ninth character is blank and the tenth is 1, so the point is freehand and kept.
        QVERIFY(ParseDrawnPoint(QStringLiteral("  40  30 1"), p, fixed, keptFlag));
        QCOMPARE(p, QPoint(40, 30));
        QVERIFY(!fixed);
        QVERIFY(keptFlag);
        // A letter inside a number is refused, and so is the next entry, which ends after eight
        // characters and lacks both marks.
        QVERIFY(!ParseDrawnPoint(QStringLiteral("  40  3x  "), p, fixed, keptFlag));
        QVERIFY(!ParseDrawnPoint(QStringLiteral("  40  30"), p, fixed, keptFlag));
    }

    void smoothing_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QPoint>>("expected");
        QList<QPoint> straight;
        for (int x = 0; x <= 200; x += 5)
            straight << QPoint(x, 0);
        // On a straight run level 2 keeps a point every 70 pixels and level 1 every 40. The last
        // point is kept whatever its distance, which is why the final step here is only 60.
        QTest::newRow("level 2 straight run") << 2 << straight
                                              << QList<QPoint>{{0, 0}, {70, 0}, {140, 0}, {200, 0}};
        QTest::newRow("level 1 straight run") << 1 << straight
                                              << QList<QPoint>{{0, 0}, {40, 0}, {80, 0}, {120, 0}, {160, 0}, {200, 0}};
        // A right angle: the point before the corner is kept once the way from
        // the last kept point is longer than 15 pixels.
        QList<QPoint> corner;
        for (int x = 0; x <= 20; x += 5)
            corner << QPoint(x, 0);
        for (int y = 5; y <= 20; y += 5)
            corner << QPoint(20, y);
        // The corner is 20 pixels from the start, more than the 15 needed, so it stays. The points
        // after it are dropped up to the last one.
        QTest::newRow("level 1 corner") << 1 << corner << QList<QPoint>{{0, 0}, {20, 0}, {20, 20}};
        // Too close to the last kept point for the turn to count.
        QTest::newRow("level 1 short corner") << 1 << QList<QPoint>{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}}
                                              << QList<QPoint>{{0, 0}, {10, 10}};
    }
    void smoothing()
    {
        QFETCH(int, level);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QPoint>, expected);
        QStringList drawn = stroke(points);
        SmoothDrawnPoints(drawn, level);
        QCOMPARE(kept(drawn), expected);
    }

    // A fixed point (a press, the end of a straight segment) always goes in.
    void fixedPointsStay()
    {
        // The point at 10, 0 is far too close to the start to survive level 2 by distance; its
        // fixed mark alone keeps it. The one at 20, 0 stays as the end of the stroke.
        QStringList drawn = {DrawnPointEntry({0, 0}, true), DrawnPointEntry({5, 0}, false),
                             DrawnPointEntry({10, 0}, true), DrawnPointEntry({15, 0}, false),
                             DrawnPointEntry({20, 0}, false)};
        SmoothDrawnPoints(drawn, 2);
        QCOMPARE(kept(drawn), (QList<QPoint>{{0, 0}, {10, 0}, {20, 0}}));
    }

    // Purpose 2 replaces the dash and gap with 60 and 10. Purpose 3 leaves them at 40 and 20 and
    // sets the route choice mark instead. The comment number is stored with the line.
    void newLines_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("comment");
        QTest::addColumn<int>("dash");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("routeChoice");
        QTest::newRow("map line") << 0 << 0 << 40 << 20 << 0;
        QTest::newRow("suggested path") << 2 << 12 << 60 << 10 << 0;
        QTest::newRow("route choice") << 3 << 12 << 40 << 20 << 1;
    }
    void newLines()
    {
        QFETCH(int, purpose);
        QFETCH(int, comment);
        QFETCH(int, dash);
        QFETCH(int, gap);
        QFETCH(int, routeChoice);
        // Takes record 1, so the drawn line must be appended as record 2.
        StoredLine({{1, 1}, {2, 2}});
        // The picker's kind: a dashed area.
        ResetNewLineTemplate();
        SetU16(NewLineTemplate.data(), L::LineType, 1);
        SetU16(NewLineTemplate.data(), L::AreaType, 2);
        // The end point passed separately equals the last vertex and must not be stored twice, so
        // three vertices are expected. Their length is 40 + 30 = 70 mm.
        const qint32 r = CreateDrawnLine({{10, 10}, {50, 10}, {50, 40}}, {50, 40}, purpose, comment);
        QCOMPARE(r, 2);
        QVERIFY(LoadRecord(rkLine, r));
        QCOMPARE(int(GetU16(LineBuf, L::CommentId)), comment);
        QCOMPARE(int(LineBuf[L::DashLength]), dash);
        QCOMPARE(int(LineBuf[L::GapLength]), gap);
        QCOMPARE(int(LineBuf[L::RouteChoice]), routeChoice);
        QCOMPARE(int(GetU16(LineBuf, L::AreaType)), 2);
        QCOMPARE(int(GetI16(LineBuf, L::PointCount)), 3);
        // 70 mm at 1:10000.
        QCOMPARE(GetReal(LineBuf, L::Length), 0.7);
        QCOMPARE(LineVertices(r), (QList<QPointF>{{10, 10}, {50, 10}, {50, 40}}));
    }

    // Vertices 4..6 of ten give way to four drawn points near 3 and 7, also
    // when the stroke runs from 7 to 3.
    void replacePart_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("forwards") << false;
        QTest::newRow("backwards") << true;
    }
    void replacePart()
    {
        QFETCH(bool, backwards);
        QList<QPointF> ten;
        // Vertex i lies at x = 10 * i, so the stroke's ends at 31 and 69 are nearest to vertices 3
        // and 7.
        for (int i = 1; i <= 10; ++i)
            ten << QPointF(10 * i, 0);
        const qint32 r = StoredLine(ten);
        std::vector<QPointF> drawn = {{31, 1}, {40, 10}, {60, 10}, {69, 1}};
        // The expected list is the same for both directions, so a stroke drawn from 7 to 3 has to
        // be turned round before it goes in.
        if (backwards)
            std::reverse(drawn.begin(), drawn.end());
        QVERIFY(ReplaceLinePart(r, drawn));
        // Vertices 1 to 3, the four drawn points and vertices 7 to 10 make eleven. Vertices 3 and
        // 7 themselves stay.
        const QList<QPointF> expected = {{10, 0}, {20, 0}, {30, 0}, {31, 1}, {40, 10}, {60, 10},
                                         {69, 1}, {70, 0}, {80, 0}, {90, 0}, {100, 0}};
        QCOMPARE(LineVertices(r), expected);
        // The vertex records follow: read back from the file.
        RebuildLinePointKeys();
        QCOMPARE(LineVertices(r), expected);
    }

    void vertexEdits()
    {
        // Vertices count from 1. Inserting at 5 puts the new vertex before the old fifth one and
        // leaves the lower numbers alone, so 1 and 2 in the next two edits still mean 0, 0 and 10,
        // 0.
        const qint32 r = StoredLine({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
        QVERIFY(InsertLineVertex(r, 5, {35, 5}));
        QVERIFY(MoveLineVertex(r, 1, {0, 3}));
        QVERIFY(DeleteLineVertex(r, 2));
        QCOMPARE(LineVertices(r), (QList<QPointF>{{0, 3}, {20, 0}, {30, 0}, {35, 5}, {40, 0}}));
        // A vertex number beyond the end and a line that does not exist are refused with false.
        QVERIFY(!DeleteLineVertex(r, 9));
        QVERIFY(!MoveLineVertex(r + 5, 1, {0, 0}));
    }

    // Deleting a whole line takes its records and everything that named it;
    // the other lines keep theirs whatever their order.
    void deleteWholeLine()
    {
        ev->SetAutoLength(true);
        ev->AddPoint(1, 0, 0);
        ev->AddPoint(31, 100, 0);
        ev->AddPoint(21, 100, 100);
        const qint32 other = StoredLine({{0, 50}, {10, 50}});
        const qint32 gone = StoredLine({{0, 0}, {50, 50}, {100, 0}});
        // Its vertices lie between the other line's records.
        QVERIFY(InsertLineVertex(other, 3, {20, 50}));
        // The length of 9.9 is deliberately unlike the real one, so the 2.0 expected later can
        // only come from a new calculation. Course B has 1.0 where its straight legs would also
        // give 2.0, which shows that a course whose legs did not use the deleted line keeps its
        // length.
        const qint32 courseA = TCourseBuilder("A").Codes({1, 31, 21}).Line(0, 1, gone).Length(9.9).Append();
        const qint32 courseB = TCourseBuilder("B").Codes({1, 31, 21}).Line(0, 1, other).Length(1.0).Append();
        // Course B names the deleted line only as its marked route. That reference must be cleared
        // while its leg line stays.
        ev->Edit(rkCourse, courseB, [&](quint8 *c) { SetU16(c, C::MarkedRoute, quint16(gone)); });
        const qint32 competitor = ev->AddCompetitor(QStringLiteral("Runner"));
        const qint32 cls = ev->AddClass(QStringLiteral("H21"), courseA);
        const qint32 run = ev->AddRun(competitor, cls);
        ev->Edit(rkRun, run, [&](quint8 *rec) { SetU16(rec, RunField::Line, quint16(gone)); });

        QVERIFY(DeleteWholeLine(gone));
        QVERIFY(!LoadLine(gone));
        // -1 means that no record has the key. The search is repeated after the keys are rebuilt,
        // because records left behind in the file would bring the key back.
        QCOMPARE(FindLinePointRecord(PointKey(gone, 1)), -1);
        RebuildLinePointKeys();
        QCOMPARE(FindLinePointRecord(PointKey(gone, 1)), -1);
        QCOMPARE(LineVertices(other), (QList<QPointF>{{0, 50}, {10, 50}, {20, 50}}));

        QVERIFY(LoadRecord(rkCourse, courseA));
        QCOMPARE(int(GetU16(CourseBuf, C::LegLine(0, 1))), 0);
        // Straight again: 100 mm + 100 mm at 1:10000.
        QCOMPARE(GetReal(CourseBuf, C::Length), 2.0);
        QVERIFY(LoadRecord(rkCourse, courseB));
        QCOMPARE(int(GetU16(CourseBuf, C::MarkedRoute)), 0);
        QCOMPARE(int(GetU16(CourseBuf, C::LegLine(0, 1))), int(other));
        QCOMPARE(GetReal(CourseBuf, C::Length), 1.0);
        QVERIFY(LoadRecord(rkRun, run));
        QCOMPARE(int(GetU16(RunBuf, RunField::Line)), 0);
        // The line is already gone, so a second deletion reports false.
        QVERIFY(!DeleteWholeLine(gone));
    }
};

VESK_TEST(TestMapLineEdit)
#include "tst_MapLineEdit.moc"
