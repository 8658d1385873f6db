/*
 * Checks how control description sheets are laid out in rows and strips, and how a print list item
 * is split into its parts. The layout tests put their own controls, courses and classes into a
 * fixture event, let a builder fill a TPiktoRows, and read that grid back by row and strip, both
 * counted from 1. Small helpers boil the grid down to short strings, so that a whole strip
 * compares in one line. The control buffer, the current course and CourseSelection are shared
 * state, so the event is rebuilt and the selection reset before each test.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseSelection.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ControlFields.h"
#include "descriptions/DescriptionSets.h"

#include <QTest>

using namespace vesk;

namespace {

TPiktoLayout Layout(int rowsPerPage, int strips)
{
    TPiktoLayout l;
    l.RowsPerPage = rowsPerPage;
    l.StripsPerPage = strips;
    return l;
}

// A null cell counts as no heading. Inside QVERIFY, which leaves the test on failure, this also
// guards a following line that dereferences the same cell.
bool IsHeading(const TPikRadek *r, int style) { return r && r->Kind == TPikRadek::Heading && r->Code == style; }

// "row:strip" of every event line: one per sheet.
QStringList SheetStarts(const TPiktoRows &rows)
{
    // The event line is the second row of a sheet, so r - 1 is the row where the sheet starts: a
    // header in row 10 of strip 1 gives "9:1". With rows in the outer loop, sheets side by side
    // are listed before those further down.
    QStringList starts;
    for (int r = 1; r <= rows.RowCount(); ++r)
        for (int s = 1; s <= rows.StripCount(r); ++s)
            if (IsHeading(rows.At(r, s), TPikRadek::EventHeader))
                starts << QStringLiteral("%1:%2").arg(r - 1).arg(s);
    return starts;
}

// The codes of the control and special rows of a strip, top down: "31", "s4" for a route type 4.
QStringList StripRows(const TPiktoRows &rows, int strip, int from = 1, int to = 1 << 20)
{
    QStringList out;
    // Both bounds are inclusive, and the huge default for the upper one is cut to the row count.
    // Headings and null cells are skipped, so a row's place in the result is not its row number.
    for (int r = from; r <= qMin(to, rows.RowCount()); ++r) {
        const TPikRadek *p = rows.At(r, strip);
        if (p && p->Kind == TPikRadek::Control)
            out << QString::number(p->Code);
        else if (p && p->Kind == TPikRadek::Special)
            out << QStringLiteral("s%1").arg(p->Code);
    }
    return out;
}

} // namespace

class TestDescriptionSets : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> folders;
    // Declared after folders, whose root it is built on, so it is also destroyed first if cleanup
    // does not run.
    std::unique_ptr<test::TFixtureEvent> ev;

    void setGroup(int number, int group)
    {
        // The control must already exist through AddPoint. Its record is loaded into ControlBuf,
        // one byte is changed there, and the buffer is written back, so these three steps can't
        // change places.
        LoadControl(CurrentStage, number);
        ControlBuf[ControlField::Group] = quint8(group);
        WriteRecordInPlace(rkControl);
    }
    // Entries and vacant places together give the number of copies in a class sheet's title.
    void setEntries(qint32 classId, int entries, int vacant = 0)
    {
        ev->EditClass(classId, [&](quint8 *c) {
            SetI16(c, ClassField::CompetitorCount, qint16(entries));
            SetI16(c, ClassField::VacantCount, qint16(vacant));
        });
    }

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        folders = std::make_unique<test::TestFolders>();
        ev = std::make_unique<test::TFixtureEvent>(folders->root());
        // The selection is global and would otherwise carry over from one test to the next; -1
        // stands for no team, as 0 does for the other fields.
        CourseSelection.TeamNumber = -1;
        CourseSelection.Leg = CourseSelection.Part = CourseSelection.Variant = 0;
    }
    void cleanup()
    {
        // The event goes before the folders it was created in.
        ev.reset();
        folders.reset();
    }

    void allControlsSpreadOverTheStrips()
    {
        // A start with a route to it, 39 controls, one with a taped route.
        ev->AddPoint(1, 0, 0, 0, 9);
        for (int code = 31; code <= 69; ++code)
            ev->AddPoint(code, 0, 0, 0, code == 50 ? 4 : 0);
        // Were the finish counted, the sum below would be 51 and the strips 18 rows long, so the
        // closing row checks would fail too.
        ev->AddPoint(21); // finishes are not listed
        TPiktoRows rows;
        BuildAllControls(rows, 3);
        // (40 + 2 + 9 - 1) div 3 + 1 = 17 rows a strip.
        for (int s = 1; s <= 3; ++s) {
            QVERIFY(IsHeading(rows.At(1, s), TPikRadek::TextRow));
            QVERIFY(IsHeading(rows.At(2, s), TPikRadek::EventHeader));
            QVERIFY(IsHeading(rows.At(3, s), TPikRadek::SideRules));
            QCOMPARE(rows.At(3, s)->Text, QStringLiteral("All controls"));
        }
        for (int s = 1; s <= 2; ++s) {
            QVERIFY(IsHeading(rows.At(18, s), TPikRadek::TextRow));
            QCOMPARE(rows.At(18, s)->TopRule, qint16(2));
        }
        // Rows 4 to 17 lie between the three head rows and the closing row. The route to the start
        // comes before the start itself, while the taped route of 50 follows its control.
        const QStringList strip1 = StripRows(rows, 1, 4, 17);
        QCOMPARE(strip1.mid(0, 3), QStringList({"s9", "1", "31"}));
        QCOMPARE(strip1.size(), 14);
        // Three strips of 14 rows hold exactly the 40 points and 2 routes, so nothing is lost or
        // repeated where one strip ends and the next begins.
        const QStringList all = StripRows(rows, 1, 4, 17) + StripRows(rows, 2, 4, 17) + StripRows(rows, 3, 4, 17);
        QCOMPARE(all.size(), 42);
        QCOMPARE(all.mid(all.indexOf("50"), 2), QStringList({"50", "s4"}));
        // Rules follow the row within the strip: thick above rows 4, 7, ...;
        // thick below rows 6, 9, ... and the strip's last row.
        QCOMPARE(rows.At(5, 1)->TopRule, qint16(1));
        QCOMPARE(rows.At(7, 1)->TopRule, qint16(2));
        QCOMPARE(rows.At(6, 1)->BottomRule, qint16(2));
        // Row 17 is not in the series 6, 9, 12, 15, so its thick rule can come only from being the
        // last; row 16 shows the ordinary thin one.
        QCOMPARE(rows.At(17, 1)->BottomRule, qint16(2));
        QCOMPARE(rows.At(16, 1)->BottomRule, qint16(1));
    }

    void groupSheetsOneBelowTheOther()
    {
        for (int code : {1, 31, 32, 33, 34})
            ev->AddPoint(code, 0, 0, 0, code == 32 ? 6 : 0);
        for (int code : {31, 32, 33})
            setGroup(code, 3);
        setGroup(34, 4);
        // Three head rows, the listed rows and one closing row: 3 + 4 + 1 = 8, as the route of 32
        // takes a row of its own, and 3 + 1 + 1 = 5 for group 4.
        QCOMPARE(GroupSheetRows(3), 8);
        QCOMPARE(GroupSheetRows(4), 5);
        TPiktoRows rows;
        BuildPrintList(rows, Layout(40, 1), {QStringLiteral("Group 3"), QStringLiteral("Group 4")}, false);
        QCOMPARE(rows.At(3, 1)->Text, QStringLiteral("Group 3"));
        QCOMPARE(StripRows(rows, 1, 1, 8), QStringList({"31", "32", "s6", "33"}));
        // The group's first control has a thick top rule; its last a thick bottom one.
        QCOMPARE(rows.At(4, 1)->TopRule, qint16(2));
        QCOMPARE(rows.At(4, 1)->Text, QStringLiteral("1"));
        QCOMPARE(rows.At(7, 1)->BottomRule, qint16(2));
        // The closing row stays; group 4 starts below it.
        QVERIFY(IsHeading(rows.At(8, 1), TPikRadek::TextRow));
        QCOMPARE(rows.At(8, 1)->TopRule, qint16(2));
        // The first sheet fills rows 1 to 8, so the second starts in row 9 of the same strip.
        QCOMPARE(SheetStarts(rows), QStringList({"1:1", "9:1"}));
        QCOMPARE(StripRows(rows, 1, 9), QStringList({"34"}));
    }

    void allClassesPackedOnPages()
    {
        for (int code : {1, 21, 31, 32, 33, 34, 35, 36})
            ev->AddPoint(code);
        // Six has just one control more than Five, and that row decides whether the sheet fits: 10
        // rows against 9 with a page of 10.
        const qint32 six = test::TCourseBuilder("Six").Codes({1, 31, 32, 33, 34, 35, 36, 21}).Append();
        const qint32 five = test::TCourseBuilder("Five").Codes({1, 31, 32, 33, 34, 35, 21}).Append();
        const qint32 two = test::TCourseBuilder("Two").Codes({1, 31, 32, 21}).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), six);
        const qint32 d21 = ev->AddClass(QStringLiteral("D21"), five);
        const qint32 a = ev->AddClass(QStringLiteral("A"), two);
        const qint32 b = ev->AddClass(QStringLiteral("B"), two);
        // H21 has the most entries, so only its length can keep it out. D21 comes to 10 + 2 = 12
        // copies, ahead of the 5 each of A and B.
        setEntries(h21, 30);
        setEntries(d21, 10, 2);
        setEntries(a, 5);
        setEntries(b, 5);
        TPiktoRows rows;
        const TPiktoLayout layout = Layout(10, 2);
        BuildAllClasses(rows, layout);
        // H21 needs 10 rows, a whole page: it is left out with the message.
        QCOMPARE(ev->Messages.size(), 1);
        QVERIFY2(ev->Messages[0].contains(QStringLiteral("Class H21 is too large for one page")), qPrintable(ev->Messages[0]));
        // D21 (9 rows) first in strip 1 of the page, titled with its copies;
        // A and B, equal in entries, in list order on the next strips.
        QCOMPARE(SheetStarts(rows), QStringList({"2:1", "2:2", "12:1"}));
        QCOMPARE(rows.At(2, 1)->Text, QStringLiteral("12x"));
        QCOMPARE(rows.At(4, 1)->Text, QStringLiteral("D21"));
        QCOMPARE(rows.At(4, 2)->Text, QStringLiteral("A"));
        // Both strips of the first page are taken, so B goes to the second page, whose rows start
        // at 11. Its sheet begins in row 12 and its name stands two rows lower.
        QCOMPARE(rows.At(14, 1)->Text, QStringLiteral("B"));
        // Pages are filled out, so the third class starts a page of its own.
        QVERIFY(rows.RowCount() >= 20);
    }

    void printListItems()
    {
        for (int code : {1, 21, 31, 32, 45})
            ev->AddPoint(code, 0, 0, 0, code == 31 ? 4 : 0);
        const qint32 relay = test::TCourseBuilder("R", 3).Start(1).Common(31).Common(32).Finish(21).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), relay, 101);
        setEntries(h21, 4);
        const TPiktoLayout layout = Layout(40, 3);
        {
            TPiktoRows rows;
            // Single controls get no head rows, so 45 is already in row 1. The numbering runs on
            // over the items, the route row takes no number, and 77, which does not exist, leaves
            // no gap.
            BuildPrintList(rows, layout, {QStringLiteral("Control 45"), QStringLiteral("Control 31"), QStringLiteral("Control 77")}, false);
            QCOMPARE(StripRows(rows, 1), QStringList({"45", "31", "s4"}));
            QCOMPARE(rows.At(1, 1)->Text, QStringLiteral("1"));
            QCOMPARE(rows.At(2, 1)->Text, QStringLiteral("2"));
            QCOMPARE(rows.RowCount(), 3);
        }
        struct {
            QString item;
            int sheets;
        } cases[] = {
            {QStringLiteral("H21\\3"), 3},     // every leg of entry 3
            {QStringLiteral("H21\\3\\2"), 1},  // that leg only
            {QStringLiteral("H21"), 12},       // every entry, every leg
            {QStringLiteral("R@&"), 3},        // a relay course: a sheet per leg
            {QStringLiteral("X21"), 0},        // unknown names add nothing
            {QStringLiteral("Q@"), 0},
        };
        for (const auto &c : cases) {
            TPiktoRows rows;
            BuildPrintList(rows, layout, {c.item}, false);
            // The counts follow from 4 entries and 3 legs: 12 sheets for the whole class, 3 for
            // one entry, 1 for one leg. The message shows the item and the sheets found.
            QVERIFY2(SheetStarts(rows).size() == c.sheets, qPrintable(c.item + ": " + SheetStarts(rows).join(' ')));
        }
        // One entry's legs: a sheet per leg in the strips side by side, the
        // head naming the entry and leg.
        TPiktoRows rows;
        BuildPrintList(rows, layout, {QStringLiteral("H21\\3")}, false);
        QCOMPARE(SheetStarts(rows), QStringList({"1:1", "1:2", "1:3"}));
        QCOMPARE(rows.At(3, 2)->Team, qint16(3));
        QCOMPARE(rows.At(3, 2)->Leg, qint16(2));
        QCOMPARE(StripRows(rows, 2), QStringList({"1", "31", "s4", "32"}));
    }

    void sectionMarksOfACourse()
    {
        for (int code : {1, 21, 31, 32, 33, 34, 35, 36})
            ev->AddPoint(code);
        // Group positions count from 0 at the start, so 2 is control 32 and 5 is control 35.
        const qint32 course = test::TCourseBuilder("S").Codes({1, 31, 32, 33, 34, 35, 36, 21}).Group(2, 1).Group(5, 1).Append();
        // The sheet builder is given no course id and works on the current course, so this load
        // has to come first.
        LoadCourseById(0, true, course, 0, 0, 0, 0, false);
        TPiktoRows rows;
        BuildCurrentCourseSheet(rows, 1, 1, 0, QString());
        QCOMPARE(StripRows(rows, 1), QStringList({"1", "31", "32", "33", "34", "35", "36"}));
        QList<int> marks;
        for (int r = 5; r <= 10; ++r)
            marks << rows.At(r, 1)->Mark;
        // 32 opens the section after its row; 35 closes it before its own.
        QCOMPARE(marks, QList<int>({0, 0, 3, 1, 4, 0}));
        // Building a sheet must leave the selection as init set it.
        QCOMPARE(CourseSelection.TeamNumber, -1);
    }

    // The doubled backslashes are single ones in the item. A number after a slash is the part, so
    // "H21\/2" sets part 2 and leaves team and leg at 0.
    void classItemsParsed_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("class") << "H21" << "H21 0 0 0 --";
        QTest::newRow("team") << "H21\\3" << "H21 3 0 0 t-";
        QTest::newRow("leg") << "H21\\3\\2" << "H21 3 2 0 tl";
        QTest::newRow("part") << "H21\\/2" << "H21 0 0 2 --";
        QTest::newRow("leg and part") << "H21\\1\\2\\/2" << "H21 1 2 2 tl";
    }
    // All six fields are joined into one string, so a failure shows the whole result. The two
    // flags tell a team or leg that was given from one that is merely 0.
    void classItemsParsed()
    {
        QFETCH(QString, item);
        QFETCH(QString, parsed);
        const TClassItem c = ParseClassItem(item);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5%6")
                     .arg(c.Name)
                     .arg(c.Team)
                     .arg(c.Leg)
                     .arg(c.Part)
                     .arg(c.HasTeam ? "t" : "-")
                     .arg(c.HasLeg ? "l" : "-"),
                 parsed);
    }
};

VESK_TEST(TestDescriptionSets)
#include "tst_DescriptionSets.moc"
