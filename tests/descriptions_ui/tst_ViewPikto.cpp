/*
 * Draws description sheets and checks them by pixel colour on screen and by text or dark area in a
 * printed PDF. init writes a symbol file with two solid symbols and an event with points 1 and 31,
 * where 31 carries one of those symbols. Each test then replaces the FillDescriptionRows port with
 * its own rows, creates the view and draws or prints it. The port must be replaced before
 * CreateView, and the symbol files opened before drawing. The record buffers are shared, so a
 * control is loaded before it is edited and written back.
 */
#include "ScopedPort.h"
#include "../descriptions/SymbolFiles.h"
#include "FixtureEvent.h"
#include "SheetPixels.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ViewFixture.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "descriptions/ui/ViewPikto.h"
#include "descriptions/DescriptionsPorts.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <optional>

using namespace vesk;

namespace {

// With a solid bitmap, the one pixel at the middle of a column tells whether the symbol was drawn
// there.
TSymbolBitmap Full() { return test::FullBitmap(); }

} // namespace

class TestViewPikto : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(DescriptionsPorts.FillDescriptionRows)>> m_fillDescriptionRows;
    std::unique_ptr<test::TestFolders> folders;
    std::unique_ptr<test::TFixtureEvent> ev;

    QImage draw(TViewPikto &v) { return test::DrawSheet(v); }
    // Colour at the middle of column k of a row.
    QColor middle(TViewPikto &v, const QImage &image, int row, int k)
    {
        // The position is worked out in millimetres, the row's corner plus the column's offset
        // plus half a cell, and converted last, so the probe follows the view's scale. Columns
        // count from 1, which is A.
        const TPiktoGeometry &g = v.Geometry;
        return image.pixelColor(v.XToPixelMM(v.Layout.RowX(1) + g.ColumnInner(k) + g.W / 2),
                                v.YToPixelMM(v.Layout.RowY(row) + g.H / 2));
    }
    int inked(TViewPikto &v, const QImage &image, int row, int k) { return test::InkedInColumn(v, image, row, k); }

private slots:
    // Done once for the whole class, ahead of the first init, which already adds and loads
    // controls.
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        m_fillDescriptionRows.emplace(DescriptionsPorts.FillDescriptionRows);
        folders = std::make_unique<test::TestFolders>();
        const QString program = folders->root() + QStringLiteral("/program");
        qputenv("VESK_PROGRAM_FOLDER", program.toUtf8());
        // The two symbols differ in group, 0 for the start and 2 for 8.10, which is what the
        // colouring check in controlRowsWithSymbols relies on.
        QByteArray symbols = test::SymbolRecord("601.1", 0, Full()) + test::SymbolRecord("8.10", 2, Full());
        // Works on the sum over both records, so it has to come after the last one is appended and
        // before the file is written.
        test::BalanceByteSum(symbols);
        test::WriteProgramFile(program, QStringLiteral("SYMBOLS.DAT"), symbols);
        // A name file without records will do, since these tests look at drawn symbols and not at
        // their names.
        test::WriteProgramFile(program, QStringLiteral("SYM_NAME.ENG"), QByteArray());
        SymbolNameFile = QStringLiteral("SYM_NAME.ENG");
        OpenPiktoFiles();
        ev = std::make_unique<test::TFixtureEvent>(folders->root());
        ev->AddPoint(1);
        ev->AddPoint(31);
        LoadControl(CurrentStage, 31);
        // Description column 1 of the record is column C of the sheet, so this symbol is looked
        // for at k = 3.
        SetText(ControlBuf, ControlField::DescColumn(1), 7, QStringLiteral("8.10"));
        WriteRecordInPlace(rkControl);
    }
    void cleanup()
    {
        m_fillDescriptionRows.reset();
        // The event and the open symbol files both use the folders, so they go first and the
        // folders last.
        ev.reset();
        ClosePiktoFiles();
        folders.reset();
    }

    void controlRowsWithSymbols()
    {
        DescriptionsPorts.FillDescriptionRows = [](TViewPikto &v) {
            v.Rows.AddRow(1, 1, TPikRadek::Control, 1, QString(), -1, 0, 2, 1, 0);
            v.Rows.AddRow(2, 1, TPikRadek::Control, 31, QString(), -1, 0, 0, 1, 0);
            // Point 45 was never added to the event; this is the row expected to stay blank.
            v.Rows.AddRow(3, 1, TPikRadek::Control, 45, QStringLiteral("Z"), -1, 0, 0, 0, 0);
        };
        QWidget owner;
        TViewPiktoRep v(&owner);
        v.resize(700, 1000);
        v.CreateView(false);
        QCOMPARE(v.GetNumPages(), 1);
        QCOMPARE(v.Rows.RowCount(), 3);
        QImage image = draw(v);
        // The start symbol in column A, no number in B without a second start.
        QCOMPARE(middle(v, image, 1, 1), QColor(Qt::black));
        QCOMPARE(inked(v, image, 1, 2), 0);
        // Control 31: its number in B, its symbol in C, nothing in D.
        QVERIFY(inked(v, image, 2, 2) > 0);
        QCOMPARE(middle(v, image, 2, 3), QColor(Qt::black));
        QCOMPARE(inked(v, image, 2, 4), 0);
        // A control the stage lacks leaves its row blank.
        for (int k = 1; k <= 8; ++k)
            QCOMPARE(inked(v, image, 3, k), 0);

        // Coloured by symbol group; the start keeps the description colour.
        v.ColourBySymbolGroup = true;
        // Drawn again without a new CreateView: the switch is read while drawing, so the existing
        // rows are enough.
        image = draw(v);
        QCOMPARE(middle(v, image, 2, 3), QColor(0, 128, 0));
        QCOMPARE(middle(v, image, 1, 1), QColor(Qt::black));

        // In text mode the symbols give way to the description text.
        v.TextForAllControls = true;
        // ControlBuf may hold another control after the drawing above, and the write below goes to
        // the loaded record, so 31 is loaded afresh.
        LoadControl(CurrentStage, 31);
        SetText(ControlBuf, ControlField::Text, 40, QStringLiteral("Gully "));
        WriteRecordInPlace(rkControl);
        image = draw(v);
        QVERIFY(inked(v, image, 2, 3) > 0);
        // Ink alone would not tell text from symbol. The solid symbol would show its group's green
        // at this pixel.
        QVERIFY(middle(v, image, 2, 3) != QColor(0, 128, 0));
    }

    void specialRowAndPages()
    {
        DescriptionsPorts.FillDescriptionRows = [](TViewPikto &v) {
            // Sixty rows are meant to overflow one page. The page count is compared with the
            // layout's own answer, and the check for at least 2 keeps that comparison from holding
            // trivially on a single page.
            for (int r = 1; r <= 60; ++r)
                v.Rows.AddRow(r, 1, TPikRadek::Heading, TPikRadek::TextRow, QStringLiteral("x"), -1, 0, 0, 0, 0);
            // Uses row number 2 again, so the highest row stays 60 and the page count is not
            // affected.
            v.Rows.AddRow(2, 1, TPikRadek::Special, 1, QStringLiteral("120"), -1, 0, 0, 0, 0);
        };
        QWidget owner;
        TViewPiktoRep v(&owner);
        v.resize(700, 1000);
        v.CreateView(false);
        QCOMPARE(v.GetNumPages(), v.Layout.PageCount(60));
        QVERIFY(v.GetNumPages() >= 2);
        const QImage image = draw(v);
        // The distance is written in columns D and E.
        QVERIFY(inked(v, image, 2, 4) + inked(v, image, 2, 5) > 0);
    }

    void headingsPrinted()
    {
        // A machine without the tool skips the test instead of failing it.
        if (!test::havePdfTools())
            QSKIP("pdftotext is not installed");
        const qint32 course = test::TCourseBuilder("A").Codes({1, 31, 21}).Length(4.321).Climb(85).Append();
        ev->AddClass(QStringLiteral("H21"), course, 101);
        SetText(EventBuf, EventField::DescrEventName, 35, QStringLiteral("Spring Cup"));
        // Clears the switches for the optional header parts, so that the header does not depend on
        // the fixture's defaults.
        for (int f : {EventField::DescrDayOfWeek, EventField::DescrShowDay, EventField::DescrShowYear,
                      EventField::DescrShowPlace, EventField::DescrShowStageNo})
            EventBuf[f] = 0;
        DescriptionsPorts.FillDescriptionRows = [](TViewPikto &v) {
            v.Rows.AddRow(1, 1, TPikRadek::Heading, TPikRadek::EventHeader, QString(), -1, 0, 2, 2, 0);
            v.Rows.AddRow(2, 1, TPikRadek::Heading, TPikRadek::CourseHead, QStringLiteral("A"), -1, 0, 0, 1, 0);
            v.Rows.AddRow(3, 1, TPikRadek::Heading, TPikRadek::CourseHead, QStringLiteral("H21"), 3, 1, 0, 1, 0);
            v.Rows.AddRow(4, 1, TPikRadek::Heading, TPikRadek::SideRules, QStringLiteral("Hello"), -1, 0, 0, 1, 0);
        };
        QWidget owner;
        TViewPiktoRep v(&owner);
        v.resize(700, 1000);
        v.CreateView(false);
        const QString path = folders->root() + QStringLiteral("/sheet.pdf");
        // The PDF path has to be set before PrintViewer, which takes no path itself.
        test::printToPdf(path);
        QVERIFY(v.PrintViewer(false));
        // Runs of spaces and line breaks become single spaces, so cells printed far apart can be
        // matched as one phrase.
        const QString text = test::pdfText(path).simplified();
        QVERIFY2(text.contains(QStringLiteral("Spring Cup")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("VESK 14")), qPrintable(text));
        // The length 4.321 is printed as 4.320, without the single metres.
        QVERIFY2(text.contains(QStringLiteral("A 4.320 85")), qPrintable(text));
        // The class was added with 101 and its row carries 3; the number printed is 103, which is
        // 101 + 3 - 1.
        QVERIFY2(text.contains(QStringLiteral("H21 103 4.320 85")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Hello")), qPrintable(text));
    }

    // Printer drivers render the PDF through Ghostscript: the symbol of
    // column C must come out filled there, in a box of 0.9 W.
    void symbolsSurviveGhostscript()
    {
        if (!test::haveGhostscript())
            QSKIP("gs is not installed");
        DescriptionsPorts.FillDescriptionRows = [](TViewPikto &v) {
            v.Rows.AddRow(1, 1, TPikRadek::Control, 31, QString(), -1, 0, 0, 0, 0);
        };
        QWidget owner;
        TViewPiktoRep v(&owner);
        v.resize(700, 1000);
        v.CreateView(false);
        const QString path = folders->root() + QStringLiteral("/symbols.pdf");
        test::printToPdf(path);
        QVERIFY(v.PrintViewer(false));
        // At the printer's resolution the gaps between the symbol and the
        // column rules stay white.
        const int dpi = 300;
        const QImage page = test::ghostscriptPage(path, dpi);
        QVERIFY(!page.isNull());
        const QRect box = test::solidDarkBox(page, 6);
        // Millimetres to pixels by way of inches: a W of 7 mm would give 0.9 * 7 / 25.4 * 300,
        // about 74 pixels. The tolerance of 3 pixels is about a quarter of a millimetre.
        const double side = 0.9 * v.Geometry.W / 25.4 * dpi;
        QVERIFY2(qAbs(box.width() - side) <= 3 && qAbs(box.height() - side) <= 3,
                 qPrintable(QStringLiteral("%1 x %2, expected %3").arg(box.width()).arg(box.height()).arg(side)));
        // An outline would have the right box too, so the inside must be dark as well. For a box
        // of 74 by 74 that means at least 5203 of 5476 pixels.
        QVERIFY(test::darkPixels(page, box) >= 0.95 * box.width() * box.height());
    }
};

VESK_TEST(TestViewPikto)
#include "tst_ViewPikto.moc"
