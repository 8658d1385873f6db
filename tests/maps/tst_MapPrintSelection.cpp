/*
 * Checks the arithmetic behind printing a map: how many sheets cover a window, how scale text
 * becomes a zoom, how large a bitmap gets and which window a view yields. Those tests compare
 * plain functions with figures worked out by hand. The last test builds a small event of points,
 * courses and classes, turns it into the course and control trees, and feeds paths from them to a
 * print list. Each test function or data row runs on a fresh event, created in init and dropped in
 * cleanup.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "maps/MapPrintLayout.h"
#include "maps/PrintSelection.h"

#include <QTest>

using namespace vesk;

namespace {

// Flattens a tree into one string, recursing into children and putting them in brackets after
// their parent. A node Alpha with leaves D10 and D12 gives "Alpha(D10 D12)", so a single
// comparison checks texts, nesting and order.
QString dump(const std::vector<TPrintTreeNode> &nodes)
{
    QStringList parts;
    for (const TPrintTreeNode &n : nodes)
        parts << (n.Children.empty() ? n.Text : n.Text + QLatin1Char('(') + dump(n.Children) + QLatin1Char(')'));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The sheets, scale and sizes of the map print dialog, and the print
// selection's trees and list.
class TestMapPrintSelection : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    // Declared after the folders its root comes from, so it is destroyed before them.
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void init() { ev = std::make_unique<test::TFixtureEvent>(folders.root()); }
    // Drops the event before the next init; otherwise the assignment there would build the new
    // event while the old one still existed.
    void cleanup() { ev.reset(); }

    void sheets_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("overlap");
        QTest::addColumn<int>("across");
        // Neighbouring sheets share the overlap, so each further one adds 190 - 10 = 180 mm. Two
        // reach 370 mm, too little for 400, and three reach 550.
        QTest::newRow("400 mm on 190 mm pages") << 400.0 << 1.0 << 10 << 3;
        QTest::newRow("one page") << 190.0 << 1.0 << 10 << 1;
        QTest::newRow("360 mm: two sheets") << 360.0 << 1.0 << 10 << 2;
        // Zoom enlarges the map on paper: 150 mm becomes 300 mm, which needs two sheets of 190
        // with 10 shared.
        QTest::newRow("zoom 2") << 150.0 << 2.0 << 10 << 2;
        // An overlap of 190 would leave no advance from sheet to sheet. With 94 the step is 96 mm:
        // three sheets reach 382 mm and four reach 478.
        QTest::newRow("overlap of a whole page: 94") << 400.0 << 1.0 << 190 << 4;
    }
    void sheets()
    {
        QFETCH(double, width);
        QFETCH(double, zoom);
        QFETCH(int, overlap);
        QFETCH(int, across);
        const TMapRect window{100, 500, 100 + width, 500 - 100};
        const TMapSheets s = ComputeMapSheets(window, 190, 277, overlap, overlap, zoom);
        QCOMPARE(s.SheetsX, across);
        QCOMPARE(s.SheetsY, 1);
        // the sheets are centred on the window
        QCOMPARE((s.Printed.Left + s.Printed.Right) / 2, 100 + width / 2);
        // One sheet is 277 mm of paper, which covers 277 / zoom on the map: 138.5 mm at zoom 2.
        QCOMPARE(s.Printed.Top - s.Printed.Bottom, 277 / zoom);
    }

    void scaleAndBmpSize()
    {
        double zoom = 1;
        // A 1:15000 map printed at 1:10000 is enlarged 15000 / 10000 = 1.5 times; PrintScale below
        // goes the other way.
        QVERIFY(ZoomFromScale(QStringLiteral("10000"), 15, zoom));
        QCOMPARE(zoom, 1.5);
        for (const char *ignored : {"100", "0", "x", "-5000", "1000000"})
            QVERIFY2(!ZoomFromScale(QString::fromLatin1(ignored), 15, zoom), ignored);
        // Refused input must leave the caller's zoom as it was.
        QCOMPARE(zoom, 1.5);
        QCOMPARE(PrintScale(15, 1.5), 10000LL);
        // 254 mm is 10 inches, so 300 dots an inch give 3000 x 3000 dots; at 4 bytes each that is
        // 36,000,000 bytes, counted in thousands.
        QCOMPARE(BmpSizeKb({0, 254, 254, 0}, 300, 1, 4), 36000LL);
        QCOMPARE(BmpSizeKb({0, 254, 254, 0}, 0, 1, 4), 0LL);
    }

    void printWindowFromView()
    {
        const TMapRect visible{0, 600, 300, 400};
        // Mode 1 insets the visible rectangle by a tenth of its size on each side: 30 of 300 mm
        // across and 20 of 200 mm up.
        const TMapRect tenth = PrintWindowFromView(1, visible, 190, 277);
        QCOMPARE(tenth.Left, 30.0);
        QCOMPARE(tenth.Top, 580.0);
        QCOMPARE(tenth.Right, 270.0);
        QCOMPARE(tenth.Bottom, 420.0);
        // the page centred, its top above its bottom
        const TMapRect page = PrintWindowFromView(2, visible, 190, 277);
        // The view's centre is (150, 500), so a 190 x 277 page spans 150 ± 95 and 500 ± 138.5. It
        // may reach beyond the visible area.
        QCOMPARE(page.Left, 55.0);
        QCOMPARE(page.Top, 638.5);
        QCOMPARE(page.Right, 245.0);
        QCOMPARE(page.Bottom, 361.5);
    }

    void courseTree()
    {
        ev->AddPoint(1, 10, 10);
        ev->AddPoint(11, 30, 10);
        ev->AddPoint(31, 20, 20);
        ev->AddPoint(21, 40, 10);
        ev->AddPoint(32, 50, 20);
        // Courses are appended before the classes, since AddClass takes the number that Append
        // returns.
        const qint32 relay = test::TCourseBuilder(QStringLiteral("Relay"), 2)
                                 .Codes({1, 31, 11, 32, 21})
                                 .Variants(1)
                                 .Byte(CourseField::MapExchanges, 1)
                                 .Append();
        const qint32 single = test::TCourseBuilder(QStringLiteral("Alpha")).Codes({1, 31, 21}).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), relay);
        ev->EditClass(h21, [](quint8 *cls) { SetU16(cls, ClassField::CompetitorCount, 1); });
        ev->AddClass(QStringLiteral("D10"), single);
        ev->AddClass(QStringLiteral("D12"), single);
        // Record 3 is the third point added, code 31, which therefore moves to group 2 in the
        // controls tree.
        ev->Edit(rkControl, 3, [](quint8 *c) { c[ControlField::Group] = 2; });
        const auto tree = BuildCourseTree();
        // Relay was appended first but comes after Alpha. H21 unfolds down to the leaves /1 and
        // /2, whereas D10 and D12 stay leaves.
        QCOMPARE(dump(tree), QStringLiteral("Alpha(D10 D12) Relay(H21(1(1(/1 /2) 2(/1 /2))))"));
        // Points 11 and 21 do not appear here, although the relay course uses them.
        QCOMPARE(dump(BuildControlsTree()), QStringLiteral("0(1 32) 2(31)"));

        TPrintList list;
        // The path runs from the root of the tree to the chosen node. The course name is dropped
        // and the rest joined with backslashes. The flag is false for the course tree and true for
        // the controls tree.
        list.MoveItem({QStringLiteral("Relay"), QStringLiteral("H21"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("/2")},
                      false);
        QCOMPARE(list.Items, QStringList{QStringLiteral("H21\\1\\2\\/2")});
        // a control does not join a class, a group does not join controls
        list.MoveItem({QStringLiteral("2"), QStringLiteral("31")}, true);
        QCOMPARE(list.Items, QStringList{QStringLiteral("Control 31")});
        list.MoveItem({QStringLiteral("2")}, true);
        QCOMPARE(list.Items, QStringList{QStringLiteral("Group 2")});
        // All controls is replaced by the next item
        list.AllControls();
        QCOMPARE(list.Items, QStringList{QStringLiteral("All-controls")});
        list.MoveItem({QStringLiteral("Alpha"), QStringLiteral("D10")}, false);
        QCOMPARE(list.Items, QStringList{QStringLiteral("D10")});
        list.AllCourses(tree);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(list.Items, (QStringList{QStringLiteral("Alpha@"), QStringLiteral("Relay@&")}));
        list.AllClasses(tree);
        QCOMPARE(list.Items, (QStringList{QStringLiteral("D10"), QStringLiteral("D12"), QStringLiteral("H21")}));
        list.AllGroups(BuildControlsTree());
        QCOMPARE(list.Items, (QStringList{QStringLiteral("Group 0"), QStringLiteral("Group 2")}));
        QCOMPARE(list.ListKind, 0);
        list.OptimClasses();
        QCOMPARE(list.Items, QStringList{QStringLiteral("Optim-Classes")});
    }
};

// The moc include below has to follow the class, as it holds the meta-object code for a Q_OBJECT
// class defined in a .cpp file.
VESK_TEST(TestMapPrintSelection)
#include "tst_MapPrintSelection.moc"
