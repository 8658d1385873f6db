/*
 * Checks the popup menus of the map window and the dialogs behind them: which items are visible,
 * enabled and ticked for a selection, and what triggering them writes. Instead of pressing the
 * mouse, a test sets the selection directly, opens the menu so that its items are brought up to
 * date, triggers an item and reads the stored record again. Message boxes are answered and
 * recorded through the event fixture. Dialogs that block their caller are handled by a timer armed
 * before the call.
 */
#include "MapWindowFixture.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "courses/CourseAccess.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "foundation/Prompts.h"
#include "maps/MapsPorts.h"
#include "maps/MapComments.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/UtmForm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vesk;
using namespace vesk::test;
namespace C = CourseField;

namespace {

// Runs `act` on the dialog of class T once it is shown modally (at most 5 s).
template <class T>
void OnModal(const std::function<void(T *)> &act)
{
    // Call this before the code that opens the dialog, because that code blocks and the timer
    // fires inside the dialog's event loop. It acts on one dialog and then ends, so each further
    // dialog needs its own call. What `act` captures by reference must still exist at that time.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ticks = 0]() mutable {
        T *form = qobject_cast<T *>(QApplication::activeModalWidget());
        if (form)
            act(form);
        // 500 ticks of 10 ms make the 5 seconds. deleteLater is used because the timer is still in
        // the middle of emitting its own signal and must not be destroyed there.
        if (form || ++ticks > 500)
            timer->deleteLater();
    });
    timer->start();
}

// Reads the route of the leg after position p in branch b. The markers 65534 for a mandatory
// crossing and 65535 for no connection share the field with line record numbers; 0 is the plain
// connection and also the result for a record that does not load.
quint16 legLine(qint32 r, int p, int b)
{
    return LoadRecordInPlace(rkCourse, r) ? GetU16(CourseBuf, C::LegLine(p, b)) : 0;
}

} // namespace

// The folders are declared first, so they are destroyed after the event and the window that use
// them.
class TestMapPopupMenus : public QObject {
    Q_OBJECT

    TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;
    std::unique_ptr<TMapForm> map;

    // Opens the menu as the press does and closes it again.
    void open(QMenu *menu)
    {
        // Item states are refreshed on opening, so a test opens the menu again after each change
        // before it reads them. QVERIFY in this helper leaves only the helper; the failure is
        // recorded, but the calling test runs on.
        map->OpenPopupMenu(menu, QPoint(10, 10));
        QVERIFY(menu->isVisible());
        menu->hide();
    }

private slots:
    // The window needs the event first. No view is centred here, as the selections are set
    // directly and not found by a press.
    void init()
    {
        ev = std::make_unique<TFixtureEvent>(folders.root(), 3);
        SetMapOptions();
        map = std::make_unique<TMapForm>();
        map->resize(400, 300);
        map->show();
        MapForm = map.get();
    }
    void cleanup()
    {
        MapForm = nullptr;
        map.reset();
        ev.reset();
        ClearMapWindowPorts();
    }

    void captions()
    {
        // The item arrays count from 0 while the captions count from 1, so index 9 reads
        // "10.stage" and "Leg 10".
        QCOMPARE(map->IOFDescription1->text(), QStringLiteral("IOF Descriptions"));
        QCOMPARE(map->stage[9]->text(), QStringLiteral("10.stage"));
        QCOMPARE(map->mniFreeOrderControl->text(), QStringLiteral("Free order kontrol"));
        QCOMPARE(map->Hardleg[9]->text(), QStringLiteral("Leg 10"));
        QCOMPARE(map->Changepart1->text(), QStringLiteral("Change part of line"));
        QCOMPARE(map->Route1->actions().size(), 4);
    }

    void pointObjectMenu()
    {
        const qint32 rec = ev->AddPoint(45, 100, 100);
        map->SetSelection(2, 45, 0, 0, 0, 0, rec);
        int described = 0;
        // An empty function stands for a program without a description editor: the item stays
        // visible but is disabled. Once the port is filled, the menu has to be opened again before
        // the item becomes enabled.
        TScopedPort editor(MapsPorts.ShowDescriptionEditor, std::function<void(int)>());
        open(map->PopupMenu1);
        QCOMPARE(int(MapObjectType), int(potControl));
        QVERIFY(!map->Rotate1->isVisible() && map->Place1->isVisible());
        QVERIFY(map->IOFDescription1->isVisible() && !map->IOFDescription1->isEnabled());
        MapsPorts.ShowDescriptionEditor = [&](int n) { described = n; };
        open(map->PopupMenu1);
        QVERIFY(map->IOFDescription1->isEnabled());
        map->IOFDescription1->trigger();
        QCOMPARE(described, 45);

        // Three stages: items 1..3; stage 1 alone may not be unticked.
        QVERIFY(map->stage[2]->isVisible() && !map->stage[3]->isVisible());
        // Item 0 is stage 1, the only stage that holds the control so far, and so it is ticked but
        // locked. Triggering item 2 adds the control to stage 3, after which either of the two may
        // be unticked.
        QVERIFY(map->stage[0]->isChecked() && !map->stage[0]->isEnabled());
        map->stage[2]->trigger();
        open(map->PopupMenu1);
        QVERIFY(map->stage[0]->isChecked() && map->stage[0]->isEnabled());
        QVERIFY(map->stage[2]->isChecked() && map->stage[2]->isEnabled());
        QVERIFY(!map->stage[1]->isChecked());
        QVERIFY(LoadControl(3, 45));

        // A crossing point turns; its code has no place.
        const qint32 crossing = ev->AddPoint(651, 50, 50);
        map->SetSelection(2, 651, 0, 0, 0, 0, crossing);
        open(map->PopupMenu1);
        QVERIFY(map->Rotate1->isVisible() && !map->Place1->isVisible() && !map->IOFDescription1->isVisible());
        // Triggering the item does not turn anything yet; it switches to mode 10 with the rotation
        // cursor, where a click on the map gives the angle.
        map->Rotate1->trigger();
        QCOMPARE(int(MapEditMode), 10);
        QCOMPARE(map->CursorNo(), int(crRotate));
    }

    void removeFromMenu()
    {
        ev->AddPoint(1);
        const qint32 rec = ev->AddPoint(45, 100, 100);
        ev->AddPoint(21);
        // Control 45 is used by a course, so Remove must refuse with a message naming it and leave
        // both control and selection alone.
        TCourseBuilder("A").Codes({1, 45, 21}).Append();
        map->SetSelection(2, 45, 0, 0, 0, 0, rec);
        map->Remove1->trigger();
        QCOMPARE(ev->Messages, QStringList{"Course A contains the control 45"});
        QVERIFY(LoadControl(1, 45));
        QCOMPARE(map->SelNumber, 45);

        // No course uses 46, so this time the question is asked, and the queued Yes deletes the
        // control and clears the selection.
        const qint32 free = ev->AddPoint(46, 50, 50);
        map->SetSelection(2, 46, 0, 0, 0, 0, free);
        ev->Answers = {mrYes};
        map->Remove1->trigger();
        QVERIFY(!LoadControl(1, 46));
        QCOMPARE(map->SelKind, 0);
    }

    void controlMenuStates_data()
    {
        QTest::addColumn<bool>("relay");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<bool>>("enabled"); // Place2, relay junction, loop, butterfly, free order
        QTest::addColumn<bool>("common");
        // Position and code have to agree: in the course 1, 31, 11, 32, 21 the start is position
        // 0, so 31 is at 1 and 11 at 2. In the relay the fork takes position 1 and control 50
        // follows at 2.
        QTest::newRow("one leg, control") << false << 1 << 31 << QList<bool>{true, false, true, true, true} << false;
        QTest::newRow("one leg, map exchange") << false << 2 << 11 << QList<bool>{false, false, true, true, false}
                                              << false;
        QTest::newRow("relay, junction") << true << 2 << 50 << QList<bool>{true, true, false, false, false} << true;
    }
    void controlMenuStates()
    {
        QFETCH(bool, relay);
        QFETCH(int, position);
        QFETCH(int, code);
        QFETCH(QList<bool>, enabled);
        QFETCH(bool, common);
        const qint32 r = relay ? TCourseBuilder("R", 2).Start(1).Fork({{41}, {42}}).Common(50).Finish(21).Append()
                               : TCourseBuilder("A").Codes({1, 31, 11, 32, 21}).Butterfly(1, 1).Append();
        map->SetSelection(3, r, 2, code, position, 1, r);
        // ReadPopupFlags works on the buffer it is given, so the course is loaded first, and the
        // flags are read before the menu opens, since the item states depend on them.
        QVERIFY(LoadRecordInPlace(rkCourse, r));
        map->ReadPopupFlags(CourseBuf, position);
        open(map->PopupMenu2);
        const QList<bool> states{map->Place2->isEnabled(), map->Branchcontrol1->isEnabled(),
                                 map->LoopControl->isEnabled(), map->mniButterfly->menuAction()->isEnabled(),
                                 map->mniFreeOrderControl->isEnabled()};
        QCOMPARE(states, enabled);
        QCOMPARE(map->Branchcontrol1->isChecked(), common);
        QVERIFY(map->Removecontrolfromcourse1->isEnabled());
        if (!relay) {
            // Position 1 is a butterfly point: only its reset is offered.
            map->ReadPopupFlags(CourseBuf, 1);
            open(map->PopupMenu2);
            QVERIFY(!map->mniSetButterfly1stpoint->isEnabled() && map->mniResetButterflyPoint->isEnabled());
        }
    }

    void removeControlFromMenu()
    {
        const qint32 r = TCourseBuilder("A").Codes({1, 31, 32, 33, 34, 35, 21}).Append();
        map->SetSelection(3, r, 2, 34, 4, 1, r);
        map->Removecontrolfromcourse1->trigger();
        // With 34 gone from position 4, the selection goes to the leg that closed the gap: part
        // 13, index 3, from 33 to 35. Five positions become four.
        const TMapSelection s = map->Selection();
        QCOMPARE((QList<int>{s.SelKind, s.SelNumber, s.SelPart, s.SelIndex, s.SelPosition, s.SelBranch, s.SelRecord}),
                 (QList<int>{3, r, 13, 3, 0, 1, r}));
        QVERIFY(LoadRecordInPlace(rkCourse, r));
        QCOMPARE(course::Positions(CourseBuf), 4);
    }

    void legMenu()
    {
        const qint32 relay = TCourseBuilder("R", 3)
                                 .Start(1)
                                 .Fork({{41}, {42}, {43}})
                                 .Common(50)
                                 .Finish(21)
                                 .LegMask(1, 2, 0b100)
                                 .Append();
        // Selects the fork as part 14, with index 1 and branch 2, the same pair that LegMask was
        // given above.
        map->SetSelection(3, relay, 14, 1, 0, 2, relay);
        open(map->PopupMenu3);
        QVERIFY(map->Hardleg[0]->isVisible() && map->Hardleg[2]->isVisible() && !map->Hardleg[3]->isVisible());
        // Bit n of the mask belongs to item n, so 0b100 ticks only item 2, which is leg 3.
        // Triggering item 1 must add its bit and keep the one already there.
        QVERIFY(!map->Hardleg[1]->isChecked() && map->Hardleg[2]->isChecked());
        map->Hardleg[1]->trigger();
        open(map->PopupMenu3);
        QVERIFY(map->Hardleg[1]->isChecked() && map->Hardleg[2]->isChecked());
        // A fork leg has no route of its own.
        map->Mandatorycrossing1->trigger();
        QCOMPARE(legLine(relay, 1, 2), quint16(0));

        // A course for single runners has no relay legs, so the leg items are hidden, and its leg
        // can hold a route. The three triggers replace each other's value in the same field.
        const qint32 single = TCourseBuilder("A").Codes({1, 31, 32, 21}).Append();
        map->SetSelection(3, single, 13, 1, 0, 1, single);
        open(map->PopupMenu3);
        QVERIFY(!map->Hardleg[0]->isVisible());
        map->Mandatorycrossing1->trigger();
        QCOMPARE(legLine(single, 1, 1), quint16(65534));
        map->Connection1->trigger();
        QCOMPARE(legLine(single, 1, 1), quint16(0));
        map->Withoutconnection1->trigger();
        QCOMPARE(legLine(single, 1, 1), quint16(65535));

        // "Marked route" waits for a line; the press on it sets the route of
        // the leg kept meanwhile.
        map->Markedroute1->trigger();
        QCOMPARE(ev->Messages.last(), QStringLiteral("Select marked route"));
        QCOMPARE(int(MapEditMode), 11);
        // Imitates the press on a line by moving the selection to a line with record 5.
        // SetLegRoute must write to the leg kept since the trigger, not to this selection, and
        // then select that leg again.
        map->SetSelection(7, 0, 0, 0, 0, 0, 5);
        map->SetLegRoute(5);
        QCOMPARE(legLine(single, 1, 1), quint16(5));
        QCOMPARE(map->SelKind, 3);
        QCOMPARE(map->SelIndex, 1);
    }

    // The comment items make a comment on what is selected.
    void commentItems()
    {
        ev->AddPoint(1, 50, 50);
        ev->AddPoint(31, 100, 50);
        ev->AddPoint(32, 100, 100);
        ev->AddPoint(21, 50, 100);
        const qint32 r = TCourseBuilder("A").Codes({1, 31, 32, 21}).Append();
        TMapCommentsManager &comments = MapCommentsManager();
        comments.ClearComments();
        const auto confirm = [](TCommentForm *form) {
            form->edSubject->setText(QStringLiteral("here"));
            form->memComment->setPlainText(QStringLiteral("text"));
            form->accept();
        };
        map->SetSelection(3, r, 2, 32, 2, 1, r);
        // Has to be armed before each trigger, which returns only after the dialog has closed.
        OnModal<TCommentForm>(confirm);
        map->Comment3->trigger();
        // The last argument is the record number: 31 was the second point added, so its record is
        // 2.
        map->SetSelection(2, 31, 0, 0, 0, 0, 2);
        OnModal<TCommentForm>(confirm);
        map->Comment1->trigger();
        QCOMPARE(comments.Count(), 2);
        const TComment &inCourse = comments.At(0), &control = comments.At(1);
        // The same kind of item gives two kinds of comment. With a control selected inside a
        // course the comment keeps the course and the position, here 2; with a bare point it keeps
        // the control's code.
        QCOMPARE((QList<int>{inCourse.ObjectType, inCourse.CourseId, inCourse.CoursePart}),
                 (QList<int>{cotControlInCourse, r, 2}));
        QCOMPARE((QList<int>{control.ObjectType, control.ControlId}), (QList<int>{cotControl, 31}));
        comments.ClearComments();
    }

    void utmDialog()
    {
        ev->AddPoint(631, 10, 10);
        QString shown;
        // Capturing `shown` by reference works because EditControlUTM does not return before the
        // dialog closes. The fields are read before they are overwritten, so the string holds what
        // the dialog offered at first.
        OnModal<TUTMForm>([&](TUTMForm *form) {
            shown = form->windowTitle() + QLatin1Char('|') + form->Edit1->text() + QLatin1Char('|') + form->Edit2->text();
            form->Edit1->setText(QStringLiteral("abc"));
            form->Edit2->setText(QStringLiteral("5512345"));
            form->btOK->click();
        });
        QVERIFY(map->EditControlUTM(631));
        QCOMPARE(shown, QStringLiteral("UTM properties|1000|1000"));
        QVERIFY(LoadControl(1, 631));
        // Text that is no number, "abc", is stored as 0 and does not stop the dialog from closing
        // with OK.
        QCOMPARE(GetU32(ControlBuf, ControlField::UtmX), 0u);
        QCOMPARE(GetU32(ControlBuf, ControlField::UtmY), 5512345u);

        // Beyond 32 bits the dialog stays with a message; Cancel keeps the record.
        OnModal<TUTMForm>([&](TUTMForm *form) {
            // The largest 32-bit value is 4294967295, so this eleven-digit number cannot be
            // stored. OK then gives the message and leaves the dialog open, and the form has to be
            // closed with Cancel for the call to return.
            form->Edit1->setText(QStringLiteral("99999999999"));
            form->btOK->click();
            QVERIFY(form->isVisible());
            form->BitBtn2->click();
        });
        QVERIFY(!map->EditControlUTM(631));
        QCOMPARE(ev->Messages, QStringList{"Wrong value"});
        QVERIFY(LoadControl(1, 631));
        // Still the value from the first dialog, so neither the refused OK nor the Cancel wrote to
        // the record.
        QCOMPARE(GetU32(ControlBuf, ControlField::UtmY), 5512345u);
    }
};

VESK_TEST(TestMapPopupMenus)
#include "tst_MapPopupMenus.moc"
