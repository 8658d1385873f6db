/*
 * Tests how punching cards are laid out, drawn and requested for printing. Layout and emit
 * positions are plain calculations checked by their results, while drawings go to a canvas that
 * records texts, pins and line counts instead of pixels. A control reaches a pin pattern by name:
 * the control record holds the name and the pattern file holds the pins, so a test that expects
 * pins from the file must write both. The event, the control buffer, the current stage and the
 * course selection are shared state, which is why init builds a new folder and event for each test
 * function.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseSelection.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "descriptions/PunchCards.h"

#include <QFile>
#include <QTest>

using namespace vesk;

namespace {

// Writes down what a card draws: texts with their place, black ellipses by
// their left top corner.
class TRecordingCanvas : public TCardCanvas {
public:
    // The size of a text is dropped, so a test can check what is written, where and how bold, but
    // not how large.
    struct TText {
        QString Text;
        double X, Y;
        bool Bold;
    };
    QList<TText> Texts;
    // Kept in drawing order, and emitCardMarks relies on it: the front's mark is expected at index
    // 0 and the back's at index 1.
    QList<QPointF> Pins;
    int Lines = 0;
    int Circles = 0;
    void PenWidthMM(double) override {}
    void Line(double, double, double, double) override { ++Lines; }
    // The black flag separates filled pins and emit marks, whose places matter, from the other
    // ellipses, which are just counted.
    void Ellipse(double x1, double y1, double, double, bool black) override
    {
        if (black)
            Pins << QPointF(x1, y1);
        else
            ++Circles;
    }
    void Text(const QString &text, double x, double y, double, bool bold) override { Texts << TText{text, x, y, bold}; }
    // Both text and weight must match, because a field number and a control code can have the same
    // digits: numbers are looked up as not bold, codes as bold. The pointer leads into Texts and
    // is valid until the next text is recorded, so it should be used straight away.
    const TText *FindText(const QString &t, bool bold) const
    {
        for (const TText &x : Texts)
            if (x.Text == t && x.Bold == bold)
                return &x;
        return nullptr;
    }
};

// Pages and LeftToRight keep the defaults of TCardSettings here. A test that depends on the side
// or the direction sets them itself.
TCardSettings Settings(int fields, int perRow, int w, int h)
{
    TCardSettings c;
    c.Fields = fields;
    c.FieldsPerRow = perRow;
    c.Width = w;
    c.Height = h;
    c.ShowNumbers = true;
    c.ShowCodes = true;
    return c;
}

} // namespace

class TestPunchCards : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> folders;
    // Built on the root of the test folder, so the folder has to exist first and must outlive it.
    std::unique_ptr<test::TFixtureEvent> ev;

    // Stores a pattern file of a single record, named AB, with one pin in the corner. A failed
    // QVERIFY in here returns from this helper, not from the test that called it.
    void writePatterns()
    {
        std::array<bool, PunchPinCount> pins{};
        pins[0] = true; // row 1, column 1
        const TPunchPatternRec rec = MakePunchPattern(QStringLiteral("AB"), pins);
        QFile f(PunchPatternFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(rec.data()), rec.size());
    }

private slots:
    // Runs once before the first test, while init and cleanup run around each test function and
    // each of its data rows.
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        folders = std::make_unique<test::TestFolders>();
        ev = std::make_unique<test::TFixtureEvent>(folders->root());
    }
    void cleanup()
    {
        // The event goes before the folder that holds its files.
        ev.reset();
        folders.reset();
    }

    void layoutOnThePage()
    {
        TCardSettings c = Settings(21, 7, 90, 60);
        // trunc(180 / 99) = 1 card across, odd: the back goes below the front.
        TCardLayout l = MakeCardLayout(c, 180, 270);
        QVERIFY(!l.FoldAcross);
        QCOMPARE(l.SlotWidth, 90.0);
        // The slot holds front and back one below the other, each with a tenth of its height as
        // spacing: 2 x 66 = 132.
        QCOMPARE(l.SlotHeight, 2 * 60 * 1.1);
        QCOMPARE(l.PerRow, 1);
        // Two across: the back beside the front.
        QVERIFY(MakeCardLayout(Settings(21, 7, 60, 40), 180, 270).FoldAcross);
        // Too large: no card a page, no pages.
        l = MakeCardLayout(Settings(21, 7, 200, 60), 180, 270);
        // With spacing the card needs 220 of the 180 available, so nothing fits across. The page
        // count then has to be 0, even for five cards.
        QVERIFY(l.TooLarge());
        QCOMPARE(CardPageCount(l, 5), 0);
        // Six cards a page.
        l.PerRow = 2;
        // PerRow and PerColumn are overwritten by hand, so the paging sums are tested apart from
        // the fitting: 2 x 3 = 6 places a page.
        l.PerColumn = 3;
        QCOMPARE(CardPageCount(l, 12), 2);
        // One card more than two full pages starts a third.
        QCOMPARE(CardPageCount(l, 13), 3);
        // Page 1 takes cards 1 to 6, so the second place on page 2 belongs to card 8.
        QCOMPARE(CardNumberAt(l, 2, 1, 2), 8);
    }

    void fieldsOfTheGrid()
    {
        ev->AddPoint(1);
        ev->AddPoint(21);
        QList<int> controls;
        // Thirteen controls, one more than the grid of the settings below can hold.
        for (int code = 31; code <= 43; ++code) {
            ev->AddPoint(code);
            controls << code;
        }
        writePatterns();
        TCardSettings c = Settings(10, 4, 80, 60);
        // Ten fields in rows of four need three rows, which gives 12 places although just 10 are
        // numbered.
        QCOMPARE(CardGridRows(c), 3);
        TCardContent content;
        content.Controls = controls.mid(0, 12);
        TRecordingCanvas front;
        // 1 draws the front alone and 2 the back alone; the 0 in emitCardMarks draws both.
        c.Pages = 1;
        DrawCard(front, c, false, content, 0, 0);
        // Numbers 1-10 only; 12 controls fill all 12 fields.
        QVERIFY(front.FindText(QStringLiteral("10"), false));
        QVERIFY(!front.FindText(QStringLiteral("11"), false));
        // 42 is the twelfth control and lands in a place without a number.
        QVERIFY(front.FindText(QStringLiteral("42"), true));
        // The 13th control lies in a fourth row, below the grid.
        int column = 0, row = 0;
        // Columns and rows count from 0 and controls from 1: (13 - 1) / 4 gives row 3.
        CardFieldPlace(c, 13, 0, column, row);
        QCOMPARE(row, 3);
        content.Controls = controls;
        TRecordingCanvas thirteen;
        DrawCard(thirteen, c, false, content, 0, 0);
        // Three rows share the height of 60, so each is 20 high and the fourth begins at 60.
        QVERIFY(thirteen.FindText(QStringLiteral("43"), true)->Y > 60);

        // From right to left: control 1 rightmost on the front, leftmost on the back.
        c.LeftToRight = false;
        CardFieldPlace(c, 1, 0, column, row);
        QCOMPARE(column, 3);
        // The fourth argument is the side, 0 for the front and 1 for the back. The back mirrors
        // the front, so column 3 turns into 3 - 3 = 0.
        CardFieldPlace(c, 1, 1, column, row);
        QCOMPARE(column, 0);
        // Back side only: the mirrored back at the origin.
        c.LeftToRight = true;
        c.Pages = 2;
        content.Controls = {31};
        LoadControl(CurrentStage, 31);
        // LoadControl fills the shared ControlBuf, the name is set there, and WriteRecordInPlace
        // stores it. DrawCard finds the pin of control 31 through this name, so the three steps
        // must come before the drawing and in this order.
        SetText(ControlBuf, ControlField::PunchPattern, 3, QStringLiteral("AB"));
        WriteRecordInPlace(rkControl);
        TRecordingCanvas back;
        DrawCard(back, c, false, content, 0, 0);
        // Pin of column 1 on the back: x + ux (11 - 2), in the rightmost field.
        const double w = 80.0 / 4, ux = w / 11;
        QCOMPARE(back.Pins.size(), 1);
        // With w = 20 and ux = 1.818 this is 60 + 16.36 = 76.36. The tolerance allows for
        // rounding.
        QVERIFY(qAbs(back.Pins[0].x() - (3 * w + 9 * ux)) < 1e-9);
        QVERIFY(back.Pins[0].y() < 20);

        // Without the pattern file the card keeps its grid, numbers and
        // title; only the pins are missing.
        QFile::remove(PunchPatternFile());
        // Removing the user's file is not enough, since the patterns beside the program would
        // stand in for it. Pointing the program folder at a path without them leaves no source,
        // which the next check confirms.
        qputenv("VESK_PROGRAM_FOLDER", (folders->root() + QStringLiteral("/program")).toUtf8());
        QCOMPARE(PunchPatternSource(), QString());
        content.Title = QStringLiteral("Course A");
        TRecordingCanvas none;
        DrawCard(none, c, false, content, 0, 0);
        QCOMPARE(none.Lines, back.Lines);
        // The drawing kept in back had no title set, yet the number of texts has to be the same
        // with one.
        QCOMPARE(none.Texts.size(), back.Texts.size());
        QVERIFY(none.FindText(QStringLiteral("Course A"), false));
        QCOMPARE(none.Pins.size(), 0);
    }

    void emitMarks_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("column");
        // A column of -1 means that no mark is expected for the code.
        QTest::addColumn<int>("row");
        QTest::newRow("31 front") << 31 << 0 << 14 << 8;
        // The back mirrors columns 0 to 14, so column 14 in front becomes 0 while the row stays 8.
        QTest::newRow("31 back") << 31 << 1 << 0 << 8;
        QTest::newRow("39 shifted by 2") << 39 << 0 << 13 << 9;
        QTest::newRow("70 unshifted") << 70 << 1 << 3 << 0;
        QTest::newRow("176 shifted by 3") << 176 << 0 << 0 << 1;
        QTest::newRow("66 no mark") << 66 << 0 << -1 << -1;
        QTest::newRow("200 no mark") << 200 << 0 << -1 << -1;
    }
    void emitMarks()
    {
        QFETCH(int, code);
        QFETCH(int, side);
        QFETCH(int, column);
        QFETCH(int, row);
        int c = -1, r = -1;
        // The sign of the expected column doubles as the expected return value. The position is
        // compared just when a mark exists.
        QCOMPARE(EmitPosition(code, side, c, r), column >= 0);
        if (column >= 0)
            QCOMPARE(QPoint(c, r), QPoint(column, row));
    }

    void emitCardMarks()
    {
        for (int code : {31, 66})
            ev->AddPoint(code);
        writePatterns();
        // Marks lie 10 apart and start 1 inside the card, so a width of 150 gives the 15 columns,
        // 0 to 14.
        TCardSettings c = Settings(21, 7, 150, 100);
        c.Pages = 0;
        TCardContent content;
        content.Controls = {31, 66};
        content.Emit = true;
        TRecordingCanvas canvas;
        // The third argument puts the back beside the front instead of below it.
        DrawCard(canvas, c, true, content, 0, 0);
        // One mark a side for 31 (column 14 in front, 0 on the back beside it), none for 66.
        QCOMPARE(canvas.Pins.size(), 2);
        QVERIFY(qAbs(canvas.Pins[0].x() - (14 * 10 + 1)) < 1e-9);
        QVERIFY(qAbs(canvas.Pins[0].y() - (8 * 10 + 1)) < 1e-9);
        // The back begins at 165, which is the width plus a tenth. Its column 0 therefore has its
        // mark at 166.
        QVERIFY(qAbs(canvas.Pins[1].x() - (150 * 1.1 + 1)) < 1e-9);
        QCOMPARE(canvas.Circles, 8);
    }

    void exampleCardNeedsNoPatternFile()
    {
        // No points are added and no pattern file is written: Example makes the card take its pins
        // from ExamplePattern.
        TCardContent content;
        content.Controls = {31, 32, 33, 34, 35, 36};
        content.Title = QStringLiteral("Example");
        content.Example = true;
        TRecordingCanvas canvas;
        TCardSettings c = Settings(21, 7, 66, 40);
        c.Pages = 1;
        DrawCard(canvas, c, false, content, 5, 5);
        QVERIFY(canvas.FindText(QStringLiteral("Example"), false));
        // 4 + 7 + 3 + 5 + 1 + 5 pins; 35 has the centre pin alone.
        QCOMPARE(canvas.Pins.size(), 25);
        std::array<bool, PunchPinCount> centre{};
        // Index 12 is row 3, column 3 of the five by five grid: 5 x 2 + 2.
        centre[12] = true;
        QVERIFY(ExamplePattern(35) == centre);
    }

    void requestsOfAPrintList()
    {
        ev->AddPoint(1);
        ev->AddPoint(21);
        ev->AddPoint(31);
        test::TCourseBuilder("R", 3).Start(1).Common(31).Finish(21).Append();
        const qint32 forked = test::TCourseBuilder("F", 3).Start(1).Common(31).Finish(21).Variants(4).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), forked, 101);
        ev->EditClass(h21, [](quint8 *c) { SetI16(c, ClassField::CompetitorCount, 4); });
        // Cleared first, so the 1 checked further down must have been set by the call.
        CourseSelection.TeamNumber = 0;
        // The @ marks the name of a course and not of a class, and the & asks for its legs one by
        // one, here three.
        std::vector<TCardRequest> r = CardRequests({QStringLiteral("R@&")});
        QCOMPARE(int(r.size()), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(r[size_t(i)].Relay && r[size_t(i)].IsCourse);
            QCOMPARE(r[size_t(i)].Leg, i + 1);
            QCOMPARE(r[size_t(i)].Variant, 1);
        }
        QCOMPARE(CourseSelection.TeamNumber, 1);
        // Four teams of three legs give 12 cards.
        QCOMPARE(int(CardRequests({QStringLiteral("H21")}).size()), 12);
        // Class, team and leg are parted by backslashes. The unknown class and the unknown course
        // are passed over, so one request is left.
        r = CardRequests({QStringLiteral("H21\\2\\3"), QStringLiteral("Nobody"), QStringLiteral("Q@")});
        QCOMPARE(int(r.size()), 1);
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(r[0].Name).arg(r[0].Team).arg(r[0].Leg), QStringLiteral("H21 2 3"));
        QVERIFY(r[0].Relay && !r[0].IsCourse);
    }
};

// The class with Q_OBJECT is defined in a source file, so the output of moc has to be included
// after it.
VESK_TEST(TestPunchCards)
#include "tst_PunchCards.moc"
