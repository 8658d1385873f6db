/*
 * Tests the drawn lines of a map: stored line records, the vertex records that belong to them, and
 * the sorted key list that leads from a line and vertex number to a vertex record. A test stores
 * lines through storedLine, changes them through a loaded object, and then compares the object,
 * the records and the key list with each other. The current stage, the record buffers and the key
 * list are shared globals, so init builds a new event and clears the list before a test starts.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Trate.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/LinePointFields.h"
#include "foundation/RecordHeader.h"
#include "maps/MapLines.h"
#include "courses/CoursesPorts.h"

#include <QTest>
#include <random>

using namespace vesk;
namespace L = LineField;
namespace P = LinePointField;

namespace {

// A stored line with its vertices; its record number.
qint32 storedLine(std::initializer_list<QPointF> points)
{
    // The line record is appended before a vertex goes in, so the vertices have a stored line to
    // belong to. Each vertex goes in at PointCount() + 1, the highest place InsertPoint accepts,
    // which keeps the order of the list.
    TLinie line;
    line.StoreToBuffer();
    AppendRecord(rkLine);
    for (const QPointF &p : points)
        line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
    return line.RecordNo();
}

QList<QPointF> vertices(const TLinie &line)
{
    QList<QPointF> out;
    for (int n = 1; n <= line.PointCount(); ++n) {
        double x = -1, y = -1;
        line.GetPoint(n, x, y);
        out << QPointF(x, y);
    }
    return out;
}

// The vertex record of (line, vertex) through the key list: its x, y; (-1, -1) when absent.
QPointF recordOf(int line, int vertex)
{
    if (FindLinePointRecord(PointKey(line, vertex)) < 0)
        return {-1, -1};
    // Reads the record that the lookup found into LinePointBuf. A key that leads to the record of
    // another line or vertex gives (-2, -2), so a failing compare can tell it from a missing key.
    ReadRecordInPlace(rkLinePoint);
    if (GetU16(LinePointBuf, P::VertexNo) != vertex || GetU16(LinePointBuf, P::LineNo) != line)
        return {-2, -2};
    return {GetReal(LinePointBuf, P::X), GetReal(LinePointBuf, P::Y)};
}

QList<double> box(const TLinie &line)
{
    // In the order left, top, right, bottom. Map y grows upwards, so the second value is the
    // largest y: the vertices (5, 40), (10, 10), (20, 10) and (30, 15) give 5, 40, 30, 10.
    const TRealRect b = line.Box();
    return {Real48ToFloat(b.x1), Real48ToFloat(b.y1), Real48ToFloat(b.x2), Real48ToFloat(b.y2)};
}

} // namespace

class TestMapLines : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        ev->SetStageMapScale(1, 10);
        ClearLinePointKeys();
    }
    void cleanup()
    {
        ClearLinePointKeys();
        ev.reset();
    }

    void keyListEntriesAndLookups()
    {
        QCOMPARE(FindLinePointKey(7012), -1);
        QCOMPARE(FindLinePointRecord(7012), -1);
        AddLinePointKey(TBodL::PointKey(7, 12), 345);
        QCOMPARE(LinePointKeyList, QStringList{QStringLiteral("    7012  345")});
        QCOMPARE(FindLinePointKey(7012), 0);

        // Any number of entries, added in any order, are found by key.
        std::vector<int> keys;
        for (int line = 1; line <= 12; ++line)
            for (int v = 1; v <= 11; ++v)
                keys.push_back(line * 1000 + v);
        // The 132 keys run from 1001 to 12011, so four- and five-digit keys are mixed; the leading
        // blanks make text order equal to number order. The later lookups of 13001 and 999 fall
        // outside either end of the list.
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
        ClearLinePointKeys();
        for (size_t i = 0; i < keys.size(); ++i)
            AddLinePointKey(keys[i], int(i) + 1);
        QVERIFY(std::is_sorted(LinePointKeyList.begin(), LinePointKeyList.end()));
        for (size_t i = 0; i < keys.size(); ++i)
            QCOMPARE(LinePointKeyList.value(FindLinePointKey(keys[i])).mid(8).trimmed().toInt(), int(i) + 1);
        QCOMPARE(FindLinePointKey(13001), -1);
        QCOMPARE(FindLinePointKey(999), -1);
        AddLinePointKey(5005, 99999); // the key's record changes, no second entry
        QCOMPARE(LinePointKeyList.size(), int(keys.size()));
        QVERIFY(LinePointKeyList.contains(QStringLiteral("    500599999")));
        RemoveLinePointKey(5005);
        QCOMPARE(FindLinePointKey(5005), -1);
    }

    void newLineDefaultsAndNumber()
    {
        // Record 1 is deleted before the new line is made, and the new number is still 3: it
        // follows the last record and does not fill the gap.
        storedLine({});
        storedLine({});
        LoadRecord(rkLine, 1);
        DeleteRecord(rkLine);
        TLinie line;
        QCOMPARE(line.RecordNo(), 3);
        const quint8 *d = line.Data.data();
        QCOMPARE(GetHeaderRecordNo(d), qint16(3));
        QCOMPARE(GetI16(d, L::LineNo), qint16(3));
        QCOMPARE(GetU16(d, L::Stage), quint16(CurrentStage));
        QCOMPARE(GetU16(d, L::DrawLine), quint16(1));
        QCOMPARE(GetU16(d, L::LineType), quint16(1));
        QCOMPARE(GetU16(d, L::AreaType), quint16(3));
        QCOMPARE(GetU16(d, L::HatchAngle), quint16(90));
        QCOMPARE(GetReal(d, L::HatchSpacing), 1.0);
        QCOMPARE(d[L::DashLength], quint8(40));
        QCOMPARE(d[L::GapLength], quint8(20));
        QCOMPARE(GetU16(d, L::Reserved71), quint16(255));
        QCOMPARE(GetU16(d, 62) + GetU16(d, 64) + GetU16(d, L::CommentId) + GetU16(d, 69), 0);
        QCOMPARE(line.PointCount(), 0);
    }

    void insertingFirstVertexShiftsTheOthers()
    {
        const qint32 id = storedLine({{10, 10}, {20, 10}, {30, 15}});
        const qint32 before = LastRecordNo(rkLinePoint);
        auto line = LoadLine(id);
        QVERIFY(line);
        line->InsertPoint(1, true, 5, 40);
        QCOMPARE(LastRecordNo(rkLinePoint), before + 1);
        QCOMPARE(recordOf(id, 1), QPointF(5, 40));
        QCOMPARE(recordOf(id, 2), QPointF(10, 10));
        QCOMPARE(recordOf(id, 4), QPointF(30, 15));
        QCOMPARE(LinePointKeyList.size(), 4);
        QCOMPARE(box(*line), (QList<double>{5, 40, 30, 10}));

        auto back = LoadLine(id);
        QCOMPARE(vertices(*back), (QList<QPointF>{{5, 40}, {10, 10}, {20, 10}, {30, 15}}));
        LoadRecord(rkLine, id);
        QCOMPARE(GetI16(LineBuf, L::PointCount), qint16(4));

        // Out of range: nothing.
        back->InsertPoint(6, true, 1, 1);
        // With 4 vertices the places 1 to 5 are accepted, 5 meaning after the last one; 6 and 0
        // are the nearest values outside that range.
        back->InsertPoint(0, true, 1, 1);
        QCOMPARE(back->PointCount(), 4);
        QCOMPARE(LastRecordNo(rkLinePoint), before + 1);
    }

    void deletingTheMiddleVertex()
    {
        const qint32 other = storedLine({{1, 1}, {2, 2}});
        const qint32 id = storedLine({{10, 10}, {50, 60}, {20, 30}});
        auto line = LoadLine(id);
        line->DeletePoint(2);
        QCOMPARE(vertices(*line), (QList<QPointF>{{10, 10}, {20, 30}}));
        QCOMPARE(box(*line), (QList<double>{10, 30, 20, 10}));
        QCOMPARE(recordOf(id, 2), QPointF(20, 30));
        QCOMPARE(recordOf(id, 3), QPointF(-1, -1));
        QCOMPARE(recordOf(other, 2), QPointF(2, 2));
        line->DeletePoint(3); // beyond the vertices: nothing
        QCOMPARE(line->PointCount(), 2);

        // The records read back the same after the key list is built anew.
        RebuildLinePointKeys();
        QCOMPARE(LinePointKeyList.size(), 4);
        QCOMPARE(vertices(*LoadLine(id)), (QList<QPointF>{{10, 10}, {20, 30}}));
        LoadRecord(rkLine, id);
        QCOMPARE(GetI16(LineBuf, L::PointCount), qint16(2));
    }

    void movingAVertexWritesItsRecordOnly()
    {
        const qint32 id = storedLine({{10, 10}, {20, 10}});
        auto line = LoadLine(id);
        line->MovePoint(2, 40, 50);
        line->MovePoint(3, 1, 1);
        QCOMPARE(recordOf(id, 2), QPointF(40, 50));
        QCOMPARE(box(*line), (QList<double>{10, 10, 20, 10})); // until ComputeLength
        // From (10, 10) to (40, 50) is 30 and 40 mm, so 50 mm; at 1:10 000 that is 0.5 km.
        // MovePoint leaves the box as it was, and ComputeLength brings it up to date.
        QCOMPARE(line->ComputeLength(), 50 * 10 * 0.001);
        QCOMPARE(box(*line), (QList<double>{10, 50, 40, 10}));
    }

    void lengthAndBox()
    {
        auto one = LoadLine(storedLine({{7, 8}}));
        QCOMPARE(one->ComputeLength(), 0.0);
        QCOMPARE(box(*one), (QList<double>{7, 8, 7, 8}));
        auto empty = LoadLine(storedLine({}));
        QCOMPARE(empty->ComputeLength(), 0.0);
        // The starting extremes, turned inside out so that a first vertex replaces all four;
        // without a vertex they stay.
        QCOMPARE(box(*empty), (QList<double>{10000, -10000, -10000, 10000}));
        // 5 + 5 mm at 1:10 000.
        auto two = LoadLine(storedLine({{0, 0}, {3, 4}, {3, 9}}));
        QCOMPARE(two->Length(), 0.1);
        double x = -1, y = -1;
        two->GetPoint(4, x, y);
        QCOMPARE(QPointF(x, y), QPointF(-1, -1));
    }

    void loadingStopsAtAMissingOrForeignVertex()
    {
        const qint32 id = storedLine({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
        // Vertex 4 still has its key and record, yet the line ends at vertex 2: loading goes up
        // from vertex 1 and stops at the first one it cannot find.
        RemoveLinePointKey(PointKey(id, 3));
        QCOMPARE(vertices(*LoadLine(id)), (QList<QPointF>{{1, 1}, {2, 2}}));

        // A key pointing at a record of another line ends the line there.
        RebuildLinePointKeys();
        const qint32 other = storedLine({{9, 9}});
        AddLinePointKey(PointKey(id, 2), FindLinePointRecord(PointKey(other, 1)));
        QCOMPARE(vertices(*LoadLine(id)), (QList<QPointF>{{1, 1}}));

        // A key list entry past the end of the file is no vertex.
        AddLinePointKey(PointKey(id, 1), LastRecordNo(rkLinePoint) + 5);
        QCOMPARE(LoadLine(id)->PointCount(), 0);
        QVERIFY(!LoadLine(99));
    }

    void legAlongALineTakesItsLength()
    {
        ev->AddPoint(31, 0, 0);
        ev->AddPoint(32, 3, 9);
        const qint32 id = storedLine({{0, 0}, {3, 4}, {3, 9}});
        InstallMapLineHooks();
        // Straight from (0, 0) to (3, 9) would be about 9.49 mm, or 0.095 km. The line's 5 + 5 mm
        // give 0.1, so the result shows that the hook was asked.
        QCOMPARE(LegLength(31, 32, id, 10), 0.1);
        CurrentStage = 2; // the line belongs to stage 1
        QCOMPARE(CoursesPorts.MapLineLength(id), 0.0);
        CurrentStage = 1;
        // The hook is a global, so it is taken out again before other tests run.
        CoursesPorts.MapLineLength = nullptr;
    }

    void stageLinesInIndexOrder()
    {
        // A new line takes the stage that is current when it is made, so switching CurrentStage
        // puts the second line in stage 2. Indexes start at 1; 0 gives null, as an index past the
        // end does.
        const qint32 a = storedLine({{1, 1}});
        CurrentStage = 2;
        storedLine({{2, 2}});
        CurrentStage = 1;
        auto first = LoadStageLine(1);
        QVERIFY(first);
        QCOMPARE(first->RecordNo(), a);
        QVERIFY(!LoadStageLine(2)); // a line of stage 2
        QVERIFY(!LoadStageLine(3));
        QVERIFY(!LoadStageLine(0));
    }
};

VESK_TEST(TestMapLines)
#include "tst_MapLines.moc"
