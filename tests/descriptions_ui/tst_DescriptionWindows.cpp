/*
 * Tests the windows for control descriptions and punching cards, mostly by calling their handlers
 * or widgets as a user would and then reading the records, the global course selection or the
 * messages. init prepares symbol files and an event with points 1, 21 and 31 to 50 and then
 * installs the windows; classes and courses are added by the tests that need them. Modal windows
 * block their caller, so WithModal works on them from a timer. Cleanup closes the symbol files
 * before it removes the folder they lie in.
 */
#include "ScopedPort.h"
#include "../descriptions/SymbolFiles.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ViewFixture.h"
#include "courses/CourseSelection.h"
#include "courses/CoursesPorts.h"
#include "courses/RecordList.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/DescriptionsPorts.h"
#include "descriptions/ui/DescriptionWindows.h"
#include "descriptions/ui/Pikt_edi.h"
#include "descriptions/PunchPatterns.h"
#include "descriptions/ui/PunchCardWindows.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace vesk;

namespace {

// Runs the modal window that `open` shows through `body`, then closes it.
template <class T>
void WithModal(const std::function<void()> &open, const std::function<void(T *)> &body)
{
    // Stays false when open returns without having shown a modal window, and the last check then
    // fails.
    bool seen = false;
    // The timer must be set before open is called: a modal window blocks there in its own event
    // loop, and the shot fires inside that loop.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY2(w, "no modal window of the class opened");
        seen = true;
        body(w);
        // The body may have closed the window itself, for example with done. Rejecting it again is
        // left out in that case.
        if (w->isVisible())
            w->reject();
    });
    open();
    QVERIFY(seen);
}

// Clicking the button runs the same signals as a user's click, so the handlers that store values
// run too. The index counts the buttons from 0 in the order in which they are found.
void ClickItem(TRadioGroup *group, int index)
{
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    QVERIFY(index < buttons.size());
    buttons[index]->click();
}

} // namespace

class TestDescriptionWindows : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(DescriptionsPorts.FillDescriptionRows)>> m_fillDescriptionRows;
    std::unique_ptr<test::TestFolders> folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        // Taken before InstallDescriptionWindows and released first in cleanup, so the port is
        // held for exactly one test.
        m_fillDescriptionRows.emplace(DescriptionsPorts.FillDescriptionRows);
        folders = std::make_unique<test::TestFolders>();
        QByteArray symbols;
        // Pairs of symbol code and palette group. The codes are out of order on purpose of the
        // editor test, which expects them sorted by their numbers.
        for (const auto &[code, group] : std::vector<std::pair<QByteArray, int>>{
                 {"1.10", 1}, {"10.1", 1}, {"1.2", 1}, {"1.1", 1}, {"5.2", 2}, {"8.3", 4}, {"601.1", 0}, {"604", 0}})
            symbols += test::SymbolRecord(code, quint8(group), test::FullBitmap());
        // Gives names to symbols 1.1 and 1.2. The editor shows such a name when its symbol is
        // clicked.
        test::OpenTestSymbols(folders->root(), symbols,
                              test::NameRecord("1", "Terrace", "1.1") + test::NameRecord("2", "Spur", "1.2"));
        ev = std::make_unique<test::TFixtureEvent>(folders->root());
        ev->AddPoint(1);
        ev->AddPoint(21);
        // Together with points 1 and 21 this makes 22 objects, the count that the editor's scroll
        // positions rest on.
        for (int code = 31; code <= 50; ++code)
            ev->AddPoint(code);
        InstallDescriptionWindows();
    }
    void cleanup()
    {
        m_fillDescriptionRows.reset();
        ev.reset();
        ClosePiktoFiles();
        folders.reset();
    }

    void sheetOnTheMap()
    {
        const qint32 course = test::TCourseBuilder("A").Codes({1, 31, 32, 21}).Append();
        // The sheet is drawn from the loaded course, so loading comes before drawing.
        LoadCourseById(0, true, course, 0, 0, 0, 0, false);
        // Two colours unlike white and black, so bare map, sheet background and ink can be told
        // apart by one pixel.
        const QColor background(10, 20, 30), brush(200, 255, 200);
        QImage image(500, 400, QImage::Format_RGB32);
        image.fill(background);
        QPainter p(&image);
        p.setBrush(brush);
        // Pen, font, brush and background mode are set to values other than the defaults. Drawing
        // must hand the painter back with them, since the map goes on drawing with it.
        const QPen pen(Qt::red, 3);
        p.setPen(pen);
        QFont font(QStringLiteral("Courier"));
        font.setPixelSize(17);
        p.setFont(font);
        p.setBackgroundMode(Qt::TransparentMode);
        TPiktMapa::DrawDescriptionsOnMap(&p, 100, 100, 2.0, 0.5, 0.5, 1, 0);
        QCOMPARE(p.pen(), pen);
        QCOMPARE(p.font(), font);
        QCOMPARE(p.backgroundMode(), Qt::TransparentMode);
        QCOMPARE(p.brush().color(), brush);
        p.end();
        // Seven rows from the origin; six of them under the brush; d = 2 mm = 8 pixels.
        const int d = 8, right = 100 + 208 + d, bottom = 100 + 6 * 24 + 2 * d;
        QCOMPARE(image.pixelColor(100 + 150, 100 + 3), background); // the empty title row
        // The brush area reaches 8 pixels to the left of the origin, so the pixel at 93, 259 is
        // just inside its lower left corner.
        QCOMPARE(image.pixelColor(100 - d + 1, bottom - 1), brush);
        QCOMPARE(image.pixelColor(right - 1, bottom - 1), brush);
        // Goes down the full height of the picture, one pixel outside either edge, at x = 91 and x
        // = 317.
        for (int y = 0; y < image.height(); ++y) {
            QCOMPARE(image.pixelColor(100 - d - 1, y), background);
            QCOMPARE(image.pixelColor(right + 1, y), background);
        }
        // The event line's thick top rule one row down, the closing rule six.
        const auto inked = [&](int y) { return image.pixelColor(200, y) == QColor(Qt::black); };
        // The rule is expected at 100 + 24 = 124. One pixel either way is allowed for rounding.
        QVERIFY(inked(124) || inked(125) || inked(123));
        // The same for the closing rule: 100 + 6 x 24 = 244.
        QVERIFY(inked(244) || inked(245) || inked(243));
        // Nothing is drawn when the first row asked for is the last.
        QImage none(50, 50, QImage::Format_RGB32);
        none.fill(background);
        QPainter q(&none);
        // The sheet has seven rows, so starting at row 7 leaves nothing to draw.
        TPiktMapa::DrawDescriptionsOnMap(&q, 10, 10, 1.0, 0.5, 0.5, 7, 0);
        q.end();
        QCOMPARE(none.pixelColor(20, 20), background);
    }

    void viewerOfAllControls()
    {
        Tfm_pikto *w = ShowDescriptions(dmAllControls, {}, false);
        QCOMPARE(w->windowTitle(), QStringLiteral("Descriptions"));
        QCOMPARE(w->Pikto()->DescriptionMode, int(dmAllControls));
        // The next line reads row 3. A failed check returns from the test, so that row is read
        // just when it exists.
        QVERIFY(w->Pikto()->Rows.RowCount() >= 4);
        QCOMPARE(w->Pikto()->Rows.At(3, 1)->Text, QStringLiteral("All controls"));
        w->Frame()->close();
    }

    // A set that asks for a class, a course or a group and is cancelled
    // opens no window; one chosen opens with its sheet.
    void cancelledQuestionOpensNoWindow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("class") << int(dmClass);
        QTest::newRow("every entry of a class") << int(dmEveryEntry);
        QTest::newRow("course") << int(dmCourse);
        QTest::newRow("group") << int(dmGroup);
    }
    void cancelledQuestionOpensNoWindow()
    {
        QFETCH(int, mode);
        // One course and one class, so ordinal 1 is the right choice for both kinds of list.
        const qint32 course = test::TCourseBuilder("A").Codes({1, 31, 32, 21}).Append();
        ev->AddClass(QStringLiteral("H21"), course);
        InstallDescriptionWindows();
        int chosen = 0;
        // Replaces the list window: it answers by setting the selected ordinal, where 0 stands for
        // a cancelled list. It holds chosen by reference, so the change further down affects the
        // second call.
        test::TScopedPort list(CoursesPorts.ShowRecordList, [&chosen](const QString &, int kind) {
            if (kind == rkClass)
                SelectedClassOrdinal = chosen;
            else
                SelectedCourseOrdinal = chosen;
        });
        // An empty answer for the mode that asks for text, the group. It counts as cancelled too.
        ev->Inputs = {QString()};
        const auto windows = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<Tfm_pikto *>(w) && w->isVisible();
            return n;
        };
        QCOMPARE(ShowDescriptions(mode, {}, false), nullptr);
        // A window given up with deleteLater still exists until its event is delivered. Sending
        // those events first keeps it out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(windows(), 0);
        // No second answer is prepared for the group question, so this mode ends after the
        // cancelled case.
        if (mode == dmGroup)
            return;
        chosen = 1;
        Tfm_pikto *w = ShowDescriptions(mode, {}, false);
        QVERIFY(w);
        // Read before the frame is closed, since the window may not outlive it.
        const int rows = w->Pikto()->Rows.RowCount();
        w->Frame()->close();
        // The class has no entries to make sheets of.
        QVERIFY(rows > 0 || mode == dmEveryEntry);
    }

    void editorOpensAtItsObject()
    {
        // Object 1 is the first in the list, so there is nothing to scroll.
        WithModal<Tfm_PikEdi>([] { ExecDescriptionEditor(1); }, [](Tfm_PikEdi *e) {
            QCOMPARE(e->SeznKont->ScrollPos, 0);
            QCOMPARE(e->SeznKont->SelectedRow, 0);
            QCOMPARE(e->windowTitle(), QStringLiteral("IOF descriptions"));
        });
        // Objects 1, 21, 31 ... 50: 45 is the 17th of 22.
        WithModal<Tfm_PikEdi>([] { ExecDescriptionEditor(45); }, [](Tfm_PikEdi *e) {
            // Scroll positions count from 0, so the 17th object at the top means 16.
            QCOMPARE(e->SeznKont->ScrollPos, 16);
            QCOMPARE(e->SeznKont->SelectedNumber(), 45);
            QCOMPARE(e->SeznKont->SelectedColumn, 4);
            QCOMPARE(e->rgRoute->title(), QStringLiteral("Route type from: 45"));
        });
        // The last objects cannot come to the top row: their own row is selected.
        WithModal<Tfm_PikEdi>([] { ExecDescriptionEditor(50); }, [](Tfm_PikEdi *e) {
            // ScrollPos is not checked here, because 50 is the last of the 22 objects and the list
            // cannot scroll far enough to put it on top.
            QCOMPARE(e->SeznKont->SelectedNumber(), 50);
            QCOMPARE(e->SeznKont->SelectedColumn, 4);
        });
    }

    void editorWritesTheSlots()
    {
        Tfm_PikEdi e;
        e.show();
        qint64 now = 0;
        // Replaces the clock, so the time between two clicks is set by the test and does not
        // depend on how fast it runs.
        e.Clock = [&now] { return now; };
        const TPiktoGeometry &g = e.SeznKont->Geometry;
        // Gives a point 5 pixels inside column k, clear of the rule. Columns count from 1 for A,
        // so 3 is C and 6 is F.
        const auto column = [&](int k) { return int(g.ColumnStart(k)) + 5; };
        // Object 31, the third row, column C.
        e.ListMouseDown(column(3), 2 * PikEdiPitch + 5);
        QCOMPARE(e.SeznKont->SelectedNumber(), 31);
        // Sorted by number and not as text: 1.10 follows 1.2, and 10.1 comes last, although the
        // file has them in another order.
        QCOMPARE(e.GroupSymbols(e.SeznPikt->Group), QStringList({"1.1", "1.2", "1.10", "10.1"}));
        // A first click chooses the symbol and shows its name. It takes a second one soon after to
        // store it.
        e.PaletteMouseDown(5, 5);
        QCOMPARE(e.Edit1->text(), QStringLiteral("Terrace"));
        now = 200;
        // 200 after the first click, which still counts as a double click, so the slot is written.
        e.PaletteMouseDown(5, 5);
        QCOMPARE(DescriptionSlot(31, dsC), QStringLiteral("1.1"));
        now = 1000;
        e.PaletteMouseDown(PikEdiPitch + 5, 5);
        // 300 after the click before it is too late: the choice moves to 1.2 but the slot keeps
        // 1.1.
        now = 1300;
        e.PaletteMouseDown(PikEdiPitch + 5, 5);
        QCOMPARE(e.PaletteChoice, QStringLiteral("1.2"));
        QCOMPARE(DescriptionSlot(31, dsC), QStringLiteral("1.1"));
        // Goes to the editor window itself and empties the selected slot, whatever the palette has
        // chosen.
        QTest::keyClick(&e, Qt::Key_Delete);
        QCOMPARE(DescriptionSlot(31, dsC), QString());

        // Column F: its values shown; "2x2" empties them, "Symbol" offers group 4.
        WriteDescriptionSlot(31, dsF1, QStringLiteral("3"));
        WriteDescriptionSlot(31, dsF2, QStringLiteral("4"));
        e.ListMouseDown(column(6), 2 * PikEdiPitch + 5);
        QVERIFY(!e.Panel1->isHidden());
        QCOMPARE(e.Edit2->text(), QStringLiteral("3"));
        // Item 1 is the type 2x2. Choosing it clears both values, stores the item's index as the
        // type and shows an empty palette.
        ClickItem(e.rgTypeF, 1);
        QCOMPARE(DescriptionSlot(31, dsF1), QString());
        QCOMPARE(DescriptionSlot(31, dsF2), QString());
        QCOMPARE(DescriptionSlot(31, dsFType), QStringLiteral("1"));
        QCOMPARE(e.SeznPikt->Group, int(EmptyPaletteGroup));
        ClickItem(e.rgTypeF, 4);
        QCOMPARE(e.SeznPikt->Group, 4);
        // Route: a type enables the distance; a distance beyond the field is not stored.
        ClickItem(e.rgRoute, 4);
        QVERIFY(e.meRoute->isEnabled());
        // Values are stored while typing: after four digits the distance is 4000, and the fifth
        // makes 40000, which is refused, so 4000 stays.
        QTest::keyClicks(e.meRoute, QStringLiteral("40000"));
        QCOMPARE(RouteType(31), 4);
        QCOMPARE(RouteDistance(31), 4000);
        // Clicks in columns A and B and below the last object do nothing.
        e.ListMouseDown(5, 5);
        QCOMPARE(e.SeznKont->SelectedNumber(), 31);
        QImage shot(e.size(), QImage::Format_RGB32);
        // The picture is not compared. Rendering runs the paint code of the whole editor with the
        // state reached above.
        e.render(&shot);
    }

    void relayLegDialog()
    {
        const qint32 relay = test::TCourseBuilder("R", 3).Start(1).Common(31).Finish(21).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), relay, 101);
        // Four competitors make four teams for the relay, and the dialog offers one entry for
        // each.
        ev->EditClass(h21, [](quint8 *c) { SetI16(c, ClassField::CompetitorCount, 4); });
        // Must be set before the dialog is constructed, because its two lists are checked right
        // afterwards and come from this class.
        CourseSelection.ChosenClass = 1;
        Tfm_vStafeta dialog;
        QCOMPARE(dialog.cbNumber->count(), 4);
        QCOMPARE(dialog.cbLeg->count(), 3);
        dialog.show();
        dialog.cbNumber->setEditText(QStringLiteral("999"));
        // Accepting is refused while the number is not one of the four teams: the dialog stays
        // open and a message names the value.
        dialog.done(QDialog::Accepted);
        QVERIFY(dialog.isVisible());
        QVERIFY2(ev->Messages.join('|').contains(QStringLiteral("Value for: Number: - 999 is not valid.")),
                 qPrintable(ev->Messages.join('|')));
        // Indexes count from 0, so 1 is team 2, and the index 2 below is leg 3.
        dialog.cbNumber->setCurrentIndex(1);
        dialog.cbLeg->setCurrentIndex(2);
        dialog.done(QDialog::Accepted);
        QVERIFY(!dialog.isVisible());
        // The same form of class, team and leg that a print list takes. The choice is also left in
        // the global selection, as the next two checks show.
        QCOMPARE(dialog.Result(), QStringLiteral("H21\\2\\3"));
        QCOMPARE(CourseSelection.TeamNumber, 2);
        QCOMPARE(CourseSelection.Leg, 3);
    }

    void relayLegDialogWithoutClasses()
    {
        // The event has no classes here, so the lists have nothing to offer. Cancelling must still
        // close the dialog without a message about the values.
        Tfm_vStafeta dialog;
        dialog.show();
        dialog.done(QDialog::Rejected);
        QVERIFY(!dialog.isVisible());
        QVERIFY(ev->Messages.isEmpty());
    }

    void cardViewer()
    {
        const qint32 relay = test::TCourseBuilder("R", 3).Start(1).Common(31).Common(32).Finish(21).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), relay, 101);
        ev->EditClass(h21, [](quint8 *c) { SetI16(c, ClassField::CompetitorCount, 4); });
        // The viewer takes the size and grid of the cards from the event record, so these fields
        // are set before it opens.
        SetU16(EventBuf, EventField::CardWidth, 60);
        SetU16(EventBuf, EventField::CardHeight, 40);
        SetU16(EventBuf, EventField::CardFields, 10);
        SetU16(EventBuf, EventField::CardFieldsPerRow, 5);
        SetU16(EventBuf, EventField::CardPages, 1);
        CourseSelection.ChosenClass = 1;
        Tfm_punch *w = ShowPunchCards(cmAllTeams);
        QCOMPARE(w->windowTitle(), QStringLiteral("Punching cards"));
        TViewPunchReport *v = w->Cards();
        // Four teams of three legs.
        QCOMPARE(v->CardCount(), 12);
        QCOMPARE(v->GetNumPages(), CardPageCount(v->Layout, 12));
        QVERIFY(v->GetNumPages() >= 1);
        // Change: the chosen entry's leg alone.
        WithModal<Tfm_vStafeta>([w] { w->btChange->ButtonClick(); }, [](Tfm_vStafeta *d) {
            // Index 2 is team 3 and index 1 is leg 2, the values looked for in the request below.
            d->cbNumber->setCurrentIndex(2);
            d->cbLeg->setCurrentIndex(1);
            d->done(QDialog::Accepted);
        });
        // The change turns the view of all teams into a print list with a single request.
        QCOMPARE(v->Mode, int(cmPrintList));
        QCOMPARE(int(v->Requests.size()), 1);
        QCOMPARE(v->Requests[0].Team, 3);
        QCOMPARE(v->Requests[0].Leg, 2);
        w->Frame()->close();

        // A card larger than the page: the warning and no pages.
        SetU16(EventBuf, EventField::CardWidth, 400);
        // Cleared so that the warning found below can come from the second window alone.
        ev->Messages.clear();
        Tfm_punch *large = ShowPunchCards(cmAllClasses);
        QVERIFY(ev->Messages.join('|').contains(QStringLiteral("Card is too large")));
        QCOMPARE(large->Cards()->GetNumPages(), 0);
        large->Frame()->close();
    }

    // Without pin-punch patterns the cards say so in a box that no
    // stay-on-top window of the program hides: the card window waits for it.
    void noPatternsBoxIsNotHidden()
    {
        ev->AddClass(QStringLiteral("D21"), test::TCourseBuilder("Long").Codes({1, 31, 21}).Append());
        // Confirms the precondition: neither a user's file nor a shipped set exists, so the box
        // has to appear.
        QVERIFY(PunchPatternSource().isEmpty());
        // Starts as true, so the test also fails when the box is never asked for.
        bool hidden = true;
        const MessageDlgAnswerer previous = SetMessageDlgAnswerer(
            [&hidden](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons buttons, int) {
                // Read at the moment the box would be on the screen, which is when a window that
                // stays on top could cover it.
                hidden = StayOnTopWindowShown();
                return AutoMessageAnswer(buttons);
            });
        CourseSelection.ChosenClass = 1;
        Tfm_punch *w = ShowPunchCards(cmClass);
        // Put back before the checks, since a failed check would return and leave a lambda that
        // refers to a local variable.
        SetMessageDlgAnswerer(previous);
        QVERIFY(!hidden);
        QVERIFY(w->Frame()->isVisible());
        w->Frame()->close();
    }

    void cardsPrinted()
    {
        // The printed text is read back with an outside tool. Without it the test is skipped and
        // not failed.
        if (!test::havePdfTools())
            QSKIP("pdftotext is not installed");
        const qint32 course = test::TCourseBuilder("Long").Codes({1, 31, 32, 33, 21}).Append();
        ev->AddClass(QStringLiteral("D21"), course);
        QFile f(PunchPatternFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is left empty. It just has to exist, so that the cards have a pattern source.
        f.close();
        SetU16(EventBuf, EventField::CardWidth, 80);
        SetU16(EventBuf, EventField::CardHeight, 50);
        SetU16(EventBuf, EventField::CardFields, 10);
        SetU16(EventBuf, EventField::CardFieldsPerRow, 5);
        SetU16(EventBuf, EventField::CardShowFlags, 3);
        SetU16(EventBuf, EventField::CardPages, 1);
        // One entry names the course, marked by the @, and the other the class that runs it, so
        // two cards are made.
        Tfm_punch *w = ShowPunchCardsForList({QStringLiteral("Long@"), QStringLiteral("D21")});
        QCOMPARE(int(w->Cards()->Requests.size()), 2);
        const QString path = folders->root() + QStringLiteral("/cards.pdf");
        // Redirects printing to a file, so it comes before PrintViewer.
        test::printToPdf(path);
        QVERIFY(w->Cards()->PrintViewer(false));
        // Runs of blanks and line breaks are folded to single blanks, so the breaks in the page do
        // not matter to the search.
        const QString text = test::pdfText(path).simplified();
        QVERIFY2(text.contains(QStringLiteral("Long")) && text.contains(QStringLiteral("D21")), qPrintable(text));
        // 33 is the last control before the finish, so finding it shows that the codes are printed
        // up to the end of the course.
        QVERIFY2(text.contains(QStringLiteral("33")), qPrintable(text));
        w->Frame()->close();
    }
};

VESK_TEST(TestDescriptionWindows)
#include "tst_DescriptionWindows.moc"
