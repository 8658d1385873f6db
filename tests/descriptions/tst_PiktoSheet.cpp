/*
 * Tests the calculations behind a printed description sheet, without printing anything.
 * TPiktoGeometry gives column positions and line widths, TPiktoLayout places rows and strips on
 * pages from it, and TPiktoRows holds the contents of the rows. Further tests cover text fitting,
 * the symbols of special instruction rows and the header line. Only the header test needs an
 * event, because it reads the global EventBuf, CurrentStage and AppConfig; the others work on
 * local values.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventFields.h"
#include "descriptions/PiktoSheet.h"
#include "foundation/AppConfig.h"

#include <QTest>

using namespace vesk;

namespace {

// Sums of widths such as 0.3 and 0.6 are not exact in binary, so positions are compared with a
// small tolerance instead of for equality.
bool Near(double a, double b) { return std::abs(a - b) < 1e-9; }

// Every character half as wide as the font is high.
double HalfWidth(const QString &text, double height) { return text.size() * height * 0.5; }

// Keeps the order of the list, so a test can state exactly which codes a column holds.
QStringList Codes(const std::vector<TSpecialSymbol> &symbols, int column)
{
    QStringList codes;
    for (const TSpecialSymbol &s : symbols)
        if (s.Column == column)
            codes << s.Code;
    return codes;
}

} // namespace

class TestPiktoSheet : public QObject {
    Q_OBJECT

private slots:
    void columnGeometry()
    {
        TPiktoGeometry g;
        QVERIFY(Near(g.Thin(), 0.3) && Near(g.Thick(), 0.6));
        // The last boundary starts at 51.3, and its thick line of 0.6 ends the sheet at 51.9.
        QVERIFY(Near(g.SheetWidth(), 51.9));
        QVERIFY(Near(g.ColumnStart(9), 51.3));
        // Column 2 starts after one thick line and a box of 6, so at 6.6; its inner edge lies one
        // thin line further, at 6.9.
        QVERIFY(Near(g.ColumnStart(2), 6.6) && Near(g.ColumnInner(2), 6.9));
        QVERIFY(Near(g.ColumnStart(4), 18 + 0.6 + 0.3 + 0.3));
        // The narrow column A moves boundary 2 alone, and not in special rows.
        g.NarrowA = true;
        // Column A shrinks from 6 to 4.8, which puts boundary 2 at 0.6 + 4.8 = 5.4. Column B takes
        // up the difference, so boundary 3 and the sheet width stay as they were.
        QVERIFY(Near(g.ColumnStart(2), 5.4) && Near(g.ColumnInner(2), 5.7));
        QVERIFY(Near(g.ColumnStart(2, true), 6.6));
        QVERIFY(Near(g.ColumnStart(3), 12 + 0.6 + 0.3));
        QVERIFY(Near(g.SheetWidth(), 51.9));
    }

    void pageLayout()
    {
        // On a body of 180 x 270, 270 / 6 gives 45 rows. A strip takes 51.9 * 1.1 = 57.09, so
        // three fit in the width.
        const TPiktoLayout l = TPiktoLayout::Make(TPiktoGeometry(), 180, 270);
        QCOMPARE(l.RowsPerPage, 45);
        QCOMPARE(l.StripsPerPage, 3);
        QCOMPARE(l.StripPitch(), 57.0); // 57.09 in whole millimetres
        // The margin is worked out from the unrounded 57.09 (about 4.37 on each side), while the
        // strips themselves are set 57 apart.
        QVERIFY(Near(l.LeftOffset, (180 - 51.9 * 1.1 * 3) / 2));
        QVERIFY(Near(l.RowX(2), 57 + l.LeftOffset));
        QVERIFY(Near(l.RowY(1), 0.2) && Near(l.RowY(45), 44 * 6 + 0.2) && Near(l.RowY(46), 270.2));
        // Even an empty list takes one page.
        QCOMPARE(l.PageCount(0), 1);
        QCOMPARE(l.PageCount(45), 1);
        QCOMPARE(l.PageCount(46), 2);
        int first = 0, last = 0;
        // Row n covers 6 units from (n - 1) * 6 + 0.2. Row 2 spans 6.2 to 12.2 and contains 10;
        // row 4 spans 18.2 to 24.2 and contains 20.
        l.PaintedRows(10, 20, 1, 1, 100, first, last);
        QCOMPARE(first, 2);
        QCOMPARE(last, 4);
        // Over two pages, cut to the rows there are.
        l.PaintedRows(200, 300, 1, 2, 50, first, last);
        // Row 34 spans 198.2 to 204.2, so it is the first one touched by an area starting at 200.
        QCOMPARE(first, 34);
        QCOMPARE(last, 50);
        // A box taller than the page body still gives a row a page.
        TPiktoGeometry tall;
        tall.H = 400;
        QCOMPARE(TPiktoLayout::Make(tall, 180, 270).PageCount(3), 3);
    }

    void rowList()
    {
        TPiktoRows rows;
        rows.AddRow(3, 2, TPikRadek::Control, 31, QStringLiteral("A"), -1, 0, 1, 0, 0);
        // Adding at row 3, strip 2 makes the list three rows long, but the places skipped stay
        // null. Places past the last row or strip are null too, so callers have to test the result
        // of At before using it.
        QCOMPARE(rows.RowCount(), 3);
        QCOMPARE(rows.StripCount(3), 2);
        QVERIFY(!rows.At(3, 1) && !rows.At(1, 1) && !rows.At(4, 1) && !rows.At(3, 3));
        QCOMPARE(rows.At(3, 2)->Code, qint16(31));
        // Setting a filled place replaces its contents; the last argument ends up in Mark.
        rows.SetRow(3, 2, TPikRadek::Special, 5, QStringLiteral("120"), -1, 0, 0, 2, 0, 4);
        QCOMPARE(rows.At(3, 2)->Kind, qint16(TPikRadek::Special));
        QCOMPARE(int(rows.At(3, 2)->Mark), 4);
        QCOMPARE(rows.At(3, 2)->Text, QStringLiteral("120"));
    }

    void fittedTexts()
    {
        TPiktoGeometry g;
        QVERIFY(Near(FittedTextHeight(g, 1, 1), g.T) && Near(FittedTextHeight(g, 1, 2), g.T));
        QVERIFY(Near(FittedTextHeight(g, 1, 3), 0.8 * g.T));
        g.NarrowA = true;
        double w = 0;
        // The last argument hands back the width available: 7.2 is a box of 6 plus the 1.2 given
        // up by column A, and 7.2 / 6 is the factor on the text height. The narrowed column gives
        // 4.8.
        QVERIFY(Near(FittedTextHeight(g, 2, 2, &w), 1.2 * g.T));
        QVERIFY(Near(w, 7.2));
        FittedTextHeight(g, 1, 1, &w);
        QVERIFY(Near(w, 4.8));
    }

    void descriptionTextBreaks()
    {
        const TPiktoGeometry g;
        // HalfWidth makes the sums easy to follow: 11 characters at height 4 are 22 wide and fit
        // on one line.
        TDescriptionLines l = BreakDescriptionText(g, QStringLiteral("Short text "), HalfWidth);
        QCOMPARE(l.Lines, QStringList{QStringLiteral("Short text ")});
        QVERIFY(Near(l.FontHeight, 4));
        // These 35 characters would be 70 wide at height 4, more than the 51.9 of the sheet. The
        // break falls at the first blank past the middle, not after the last word that would fit,
        // and the blanks at the break and at the end are dropped.
        l = BreakDescriptionText(g, QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg "), HalfWidth);
        QCOMPARE(l.Lines, (QStringList{QStringLiteral("aaaa bbbb cccc dddd"), QStringLiteral("eeee ffff gggg")}));
        QVERIFY(Near(l.FontHeight, 3));
        // A text without blanks cannot be broken. Its 40 characters would be 60 wide even at
        // height 3, so the font shrinks further; at 1.5 they take 30.
        l = BreakDescriptionText(g, QString(40, QLatin1Char('x')), HalfWidth);
        QCOMPARE(l.Lines.size(), 1);
        QVERIFY(Near(l.FontHeight, 1.5));
    }

    void specialInstructionRows()
    {
        // Distances are rounded to the nearest multiple of five, so 12 becomes 10 and 13 becomes
        // 15. Text that is no number gives 0, while rows of type 7 and 8 show no distance at all.
        QCOMPARE(SpecialRowDistance(1, QStringLiteral("7")), QStringLiteral("5"));
        QCOMPARE(SpecialRowDistance(1, QStringLiteral("12")), QStringLiteral("10"));
        QCOMPARE(SpecialRowDistance(1, QStringLiteral("13")), QStringLiteral("15"));
        QCOMPARE(SpecialRowDistance(1, QStringLiteral("x")), QStringLiteral("0"));
        QCOMPARE(SpecialRowDistance(7, QStringLiteral("120")), QString());
        QCOMPARE(SpecialRowDistance(8, QStringLiteral("120")), QString());

        const auto t1 = SpecialRowSymbols(1);
        QCOMPARE(Codes(t1, 1), QStringList{"602"});
        QCOMPARE(Codes(t1, 4), QStringList{"603"});
        QCOMPARE(Codes(t1, 7), QStringList{"603.2"});
        QCOMPARE(Codes(t1, 8), QStringList{"604"});
        const auto t3 = SpecialRowSymbols(3);
        QCOMPARE(Codes(t3, 2), QStringList{"603.3"});
        QVERIFY(Codes(t3, 3).isEmpty() && Codes(t3, 6).isEmpty());
        const auto t7 = SpecialRowSymbols(7);
        QCOMPARE(Codes(t7, 4), QStringList{"606.1"});
        // The order of the list counts here: the fourth entry is the one marked FromStart.
        QVERIFY(t7[3].Code == QLatin1String("606.2") && t7[3].FromStart && t7[3].Column == 5);
        const auto t8 = SpecialRowSymbols(8);
        QCOMPARE(Codes(t8, 5), QStringList{"606.4"});
        QCOMPARE(Codes(t8, 8), QStringList{"602"});
        QVERIFY(Codes(SpecialRowSymbols(4), 8).isEmpty());
        const auto t9 = SpecialRowSymbols(9);
        QVERIFY(Codes(t9, 1).isEmpty());
        QCOMPARE(Codes(t9, 8), QStringList{"601.2"});
        QCOMPARE(Codes(SpecialRowSymbols(2), 2), QStringList{"603.1"});
    }

    void eventLine()
    {
        namespace E = EventField;
        // Declared before the event so that it is destroyed after it; the event lives in this
        // folder.
        test::TestFolders folders;
        test::TFixtureEvent ev(folders.root(), 2);
        AppConfig.Language = 2;
        // The stage selects both the date read from EventBuf and the second of the places
        // separated by bars, which is Praha.
        CurrentStage = 2;
        SetText(EventBuf, E::DescrEventName, 35, QStringLiteral("Cup"));
        // A stage date is three 16-bit numbers in a row: day, month, year.
        SetU16(EventBuf, E::StageDates(2), 16);
        SetU16(EventBuf, E::StageDates(2) + 2, 12);
        SetU16(EventBuf, E::StageDates(2) + 4, 2026);
        SetText(EventBuf, E::StagePlaces, 99, QStringLiteral("Brno|Praha|"));
        // The title begins with its own dot because it follows the stage number directly, giving
        // "2. E".
        SetText(EventBuf, E::DescrStageTitle, 10, QStringLiteral(". E"));
        // With the five switches at 0 only the event name is left, although date, places and stage
        // title are filled in.
        for (int f : {E::DescrDayOfWeek, E::DescrShowDay, E::DescrShowYear, E::DescrShowPlace, E::DescrShowStageNo})
            EventBuf[f] = 0;
        QCOMPARE(DescriptionHeaderText(), QStringLiteral("Cup"));
        EventBuf[E::DescrDayOfWeek] = 2;
        EventBuf[E::DescrShowDay] = 1;
        EventBuf[E::DescrShowYear] = 1;
        EventBuf[E::DescrShowPlace] = 1;
        EventBuf[E::DescrShowStageNo] = 1;
        QCOMPARE(DescriptionHeaderText(), QStringLiteral("Cup Wednesday 16.12.2026 Praha 2. E"));
        QCOMPARE(DescriptionProductMark(), QStringLiteral("VESK 14"));
    }
};

VESK_TEST(TestPiktoSheet)
#include "tst_PiktoSheet.moc"
