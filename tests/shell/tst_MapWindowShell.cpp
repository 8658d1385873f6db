/*
 * Runs the main window, the map window and the course-setting bar through whole user steps, then
 * looks at the widgets, the shared record buffers and the ini file. The first two tests go through
 * StartProgram and CloseProgram with folders of their own; the others build a test::Session,
 * install the ports and then call CreateMapWindows, in that order. Calls into the map pass through
 * the form or the ports, and results come back in globals such as ToolMap, EventBuf, CourseBuf,
 * MapEditMode and DataModified. Since these globals outlive a test, each test sets up the ones it
 * judges by.
 */
#include "../maps/BmpFixture.h"
#include "MainSession.h"
#include "TestMain.h"
#include "courses/IofCourseXml.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/VeskConfig.h"
#include "datastore/RecordFields.h"
#include "foundation/DebugLog.h"
#include "foundation/ui/SubWin.h"
#include "maps/MapComments.h"
#include "maps/MapPrintLayout.h"
#include "maps/MapTools.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapPrintDlg.h"
#include "maps/ui/MapForm.h"
#include "maps/ui/ToolMap.h"
#include "online/SplitClient.h"
#include "platform/IniFile.h"
#include "courses/CoursesPorts.h"
#include "online/OnlinePorts.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <QFrame>
#include <QTabBar>
#include <QTest>

using namespace vesk;

namespace {

// What the debug log of this run holds so far.
QString logText(const QString &folder)
{
    // The files are joined in whatever order the iterator yields them, so positions in the text
    // tell a sequence only within one file. A file that cannot be opened is passed over, and a
    // folder without logs gives an empty text, where indexOf returns -1.
    QString text;
    QDirIterator it(folder, {QStringLiteral("*.LOG")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromLatin1(f.readAll());
    }
    return text;
}

} // namespace

// Qt Test runs the private slots one after another in one process; a slot whose name ends in _data
// supplies the rows for the slot named without it. A failing QVERIFY or QCOMPARE returns from its
// function, so later lines may use a pointer checked before them.
class TestMapWindowShell : public QObject {
    Q_OBJECT

private slots:
    // The program started on an empty event shows the map and the bar, and
    // the map's commands come alive.
    void startUpOnAnEmptyEvent()
    {
        test::TestFolders folders;
        // The environment belongs to the whole process, so the old value is kept here and put back
        // at the end. The new one has to be in place before TSingleInstance and StartProgram run.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", folders.root().toUtf8());
        QDir().mkpath(folders.userFolder());
        {
            // The inner block destroys the IniFile before the program starts and opens the same
            // settings itself. The 180 written here is the dock width expected further down.
            IniFile ini(UserIniPath());
            ini.WriteBool("Start", "FirstStart", false);
            ini.WriteInteger("ToolBars", "CSBarWidth", 180);
        }
        // Declared before the form, so it is destroyed after it; StartProgram receives it by
        // reference.
        TSingleInstance instance;
        std::unique_ptr<TMainForm> form = StartProgram(QString(), instance);
        QVERIFY(form);
        TMapForm *map = MapWindowForm();
        QVERIFY(map);
        // The map sits in Panel1 and the bar in Panel2, which is why the later checks read the
        // width of Panel2 to learn how much room the bar takes.
        QCOMPARE(map->parentWidget(), form->Panel1());
        QVERIFY(ToolMap && form->ToolMapReady);
        QCOMPARE(ToolMap->parentWidget(), form->Panel2());
        const QString log = logText(folders.userFolder());
        // This check has to stand beside the next one: a missing text gives -1, which is less than
        // any found position and would pass the comparison of order by itself.
        QVERIFY(log.indexOf("MapForm created") >= 0);
        QVERIFY(log.indexOf("MapForm created") < log.indexOf("TToolMap created"));

        // The item's name doubles as the failure message, so a failing run tells which command
        // stayed disabled.
        for (const char *name : {"Refresh1", "Move1", "Zoomin1", "Zoomout1", "UndoView1", "Dimmedmap1", "N0125x1", "N4x1",
                                 "Other1", "ShowCSBar1", "Movemap1", "Movecontrols1", "Addlocationbasedcomment1",
                                 "Expandallcomments1", "Collapseallcomments1", "Comments1"})
            QVERIFY2(form->Item(QString::fromLatin1(name))->isEnabled(), name);
        // No map template is open on the empty event. The same item is expected enabled in
        // stagesKeepTheirView once OpenMapTemplate has succeeded.
        QVERIFY(!form->Item("Entire1")->isEnabled());
        // The comment list disables its item while it is open.
        form->Item("Comments1")->trigger();
        QVERIFY(CommentListForm);
        QVERIFY(!form->Item("Comments1")->isEnabled());
        CommentListForm->close();
        // The item may come back only after the event loop has run, so the state is polled for up
        // to two seconds instead of being read once.
        QTRY_VERIFY_WITH_TIMEOUT(form->Item("Comments1")->isEnabled(), 2000);

        // Docked at the stored width; the View item hides and shows it.
        QApplication::processEvents();
        // The width is the CSBarWidth from the ini. It can be measured only after the pending
        // events have let the layout settle.
        QCOMPARE(form->Panel2()->width(), 180);
        QVERIFY(form->Item("ShowCSBar1")->isChecked());
        form->Item("ShowCSBar1")->trigger();
        QVERIFY(ToolMap->isHidden());
        QVERIFY(!form->Item("ShowCSBar1")->isChecked());
        QCOMPARE(form->Panel2()->width(), 5);
        // Clearing the remembered width forces the fallback: the dock goes from 5 pixels to 154,
        // neither to 0 nor back to the earlier 180.
        RunOptions.CourseBarWidth = 0;
        form->Item("ShowCSBar1")->trigger();
        QVERIFY(!ToolMap->isHidden());
        QCOMPARE(form->Panel2()->width(), 154);

        // Dragged out it floats on top, and the dock keeps 5 pixels.
        form->Panel2UnDock();
        // Both the bar's own flag and Qt's view are asked, because the flag could be set while the
        // widget was still a child of the panel.
        QVERIFY(ToolMap->Floating && ToolMap->isWindow());
        QVERIFY(ToolMap->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->Panel2()->width(), 5);
        form->Panel2DockDrop();
        QVERIFY(!ToolMap->Floating);
        QCOMPARE(ToolMap->parentWidget(), form->Panel2());
        // Undocked once more so that the window closes with a floating bar, the state the ini is
        // expected to record below.
        form->Panel2UnDock();
        // Closing the main window keeps the bar's place for the next start.
        form->SaveOnClose = false;
        QVERIFY(form->close());
        {
            // The defaults are the opposite of the expected values, false and -1, so a key that
            // was not written fails the test instead of passing unnoticed. The sizes are compared
            // with the live bar, which still exists after close() and goes only with CloseProgram.
            IniFile ini(UserIniPath());
            QVERIFY(ini.ReadBool("ToolBars", "CSBarFloating", false));
            QVERIFY(ini.ReadBool("ToolBars", "CSBarOn", false));
            QCOMPARE(ini.ReadInteger("ToolBars", "CSBarWidth", -1), ToolMap->width());
            QCOMPARE(ini.ReadInteger("ToolBars", "CSBarHeight", -1), ToolMap->height());
            QVERIFY(ini.ValueExists("ToolBars", "CSBarLeft") && ini.ValueExists("ToolBars", "CSBarTop"));
        }

        // Ownership moves into CloseProgram, so form is empty from here on and must not be used
        // again. The global MapForm has to read null afterwards, not point at a destroyed window.
        CloseProgram(std::move(form));
        QVERIFY(!MapForm);
        // The splash screen before its timer goes with the run.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parent())
                delete w;
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    // Sizes and places from a damaged ini keep the window, its menus and
    // the course-setting bar on the screen, docked or floating.
    void hostileIniSizesStayOnTheScreen_data()
    {
        // Both rows use the same damaged sizes. The flag goes into CSBarFloating and also picks
        // which of the two size checks applies at the end.
        QTest::addColumn<bool>("floating");
        QTest::newRow("docked") << false;
        QTest::newRow("floating") << true;
    }
    void hostileIniSizesStayOnTheScreen()
    {
        QFETCH(bool, floating);
        test::TestFolders folders;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", folders.root().toUtf8());
        QDir().mkpath(folders.userFolder());
        // The largest 32-bit int: a left edge plus a width, or any other sum with it, leaves the
        // int range, so the start has to limit the values before it calculates with them.
        constexpr int huge = 0x7fffffff;
        {
            IniFile ini(UserIniPath());
            ini.WriteBool("Start", "FirstStart", false);
            ini.WriteBool("ToolBars", "CSBarFloating", floating);
            for (const char *key : {"CSBarWidth", "CSBarHeight", "CSBarTop", "MainLeft", "EATop", "AnalLeft"})
                ini.WriteInteger("ToolBars", key, huge);
            // The smallest int, -2147483648, is reached as -2147483647 - 1, which stays in range
            // at each step.
            ini.WriteInteger("ToolBars", "CSBarLeft", -huge - 1);
            ini.WriteInteger("ToolBars", "ViewTop", -huge - 1);
            for (const char *key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"})
                ini.WriteInteger("Windows", key, huge);
        }
        TSingleInstance instance;
        std::unique_ptr<TMainForm> form = StartProgram(QString(), instance);
        QVERIFY(form);
        form->SaveOnClose = false;
        QApplication::processEvents();
        // Taken from where the window really ended up, after the events have been processed, so
        // the checks also hold on a desktop with several screens.
        const QRect screen = AvailableAreaAt(form->pos());
        // The size fits the screen and the window begins on it.
        const auto fits = [&screen](const QRect &r) {
            // Position, size and screen size go into the text because QVERIFY2 would otherwise
            // report only that the condition was false.
            const QString where = QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                      .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                      .arg(screen.width()).arg(screen.height());
            // Only the top left corner must lie on the screen, the size being judged apart. On an
            // 800x600 screen at 0,0 a 700x500 window at 300,200 passes although it reaches to
            // 1000, while one at 800,0 fails because the last column is 799.
            return std::make_pair(r.width() <= screen.width() && r.height() <= screen.height()
                                      && screen.contains(r.topLeft()),
                                  where);
        };
        QVERIFY2(fits(form->geometry()).first, qPrintable(fits(form->geometry()).second));
        // A menu or tool bar with a wider minimum would push the window past the screen whatever
        // size had been set, so the minimum is checked as well as the geometry.
        QVERIFY(form->minimumSizeHint().width() <= screen.width());
        QVERIFY(ToolMap);
        // Only the numbers were damaged. The floating flag was valid and has to survive the
        // correction of its neighbours.
        QCOMPARE(ToolMap->Floating, floating);
        // A floating bar is a window and is measured against the whole screen. A docked one is
        // measured by its panel, which may take at most half of the screen's width.
        if (floating)
            QVERIFY2(fits(ToolMap->geometry()).first, qPrintable(fits(ToolMap->geometry()).second));
        else
            QVERIFY(form->Panel2()->width() <= screen.width() / 2);
        // What the next start reads is as sane.
        QVERIFY(form->close());
        {
            // Both keys held huge before the start and huge is also the default here, so these
            // checks pass only if smaller values have been stored in the meantime.
            IniFile ini(UserIniPath());
            QVERIFY(ini.ReadInteger("ToolBars", "CSBarWidth", huge) <= screen.width());
            QVERIFY(ini.ReadInteger("Windows", "MainWidth", huge) <= screen.width());
        }
        CloseProgram(std::move(form));
        // Windows left from this row, such as a start-up window, would otherwise still be among
        // the top-level widgets when the next row starts.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parent())
                delete w;
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    // Each stage keeps its zoom and scroll; the template its corner.
    void stagesKeepTheirView()
    {
        test::Session s;
        // The test moves between stages 1 and 2 and later asks for one beyond the third.
        SetStageCount(3);
        InstallPorts();
        InstallMainWindowPorts(*s.form);
        s.form->CreateMapWindows();
        TMapForm *map = MapWindowForm();
        map->resize(400, 300);
        QDir().mkpath(GetMapsFolder());
        const QString path = test::WriteBmp(GetMapsFolder() + "/t.bmp", test::BmpBytes(300, 300, 1000, qRgb(255, 255, 255)));
        // The corner is stored before the template is opened, because the opening takes the
        // picture's place from it: the stored 50 comes back as BitmapLeft. The pair 50 and 560 is
        // expected again after the stage has been left and re-entered, so the round trip must not
        // shift the picture.
        SetReal(EventBuf, EventField::StageMapCornerX(1), 50);
        SetReal(EventBuf, EventField::StageMapCornerY(1), 40);
        QVERIFY(s.form->OpenMapTemplate(path, false, false));
        QCOMPARE(map->BitmapLeft(), 50.0);
        QCOMPARE(map->BmpBottom(), 560.0);
        QVERIFY(s.form->Item("Entire1")->isEnabled());
        // The arguments are the horizontal scroll, the vertical scroll and the zoom, as the
        // getters show below. This view belongs to stage 1, the current one, and must be kept when
        // stage 2 is selected.
        map->SetView(100, 200, 2, false);
        QVERIFY(s.form->SelectStage(2, false));
        // Tabs count from 0 and stages from 1, so stage 2 is tab 1.
        QCOMPARE(ToolMap->tcStages->currentIndex(), 1);
        QVERIFY(s.form->SelectStage(1, false));
        QCOMPARE(map->Zoom(), 2.0);
        QCOMPARE(map->HorzPosition(), 100);
        QCOMPARE(map->VertPosition(), 200);
        QCOMPARE(GetReal(EventBuf, EventField::StageMapCornerX(1)), 50.0);
        QCOMPARE(GetReal(EventBuf, EventField::StageMapCornerY(1)), 40.0);
        QCOMPARE(map->BitmapLeft(), 50.0);
        QCOMPARE(map->BmpBottom(), 560.0);
        // A stage beyond the event is refused, and the tab shows the current one.
        ToolMap->tcStages->setCurrentIndex(6);
        // Index 6 asks for stage 7 of 3. The message has to name the limit 3, the tab has to jump
        // back to index 0, and CurrentStage has to stay 1, so that the bar and the event agree
        // again.
        QVERIFY(s.boxes.texts.last().contains("3"));
        QCOMPARE(ToolMap->tcStages->currentIndex(), 0);
        QCOMPARE(CurrentStage, 1);
        // The size of the picture for the map extent of the IOF XML courses.
        QCOMPARE(CoursesPorts.MapBitmapSize(), QSizeF(300, 300));
    }

    // The comments of a course ticked in the bar's list show as the stage
    // opens, before any course is clicked.
    void courseCommentsShowWithTheStage()
    {
        test::Session s;
        InstallPorts();
        InstallMainWindowPorts(*s.form);
        // No course is clicked in this test, so with this option on, the tick in ShownInList is
        // what has to bring the comment out.
        VeskConfig.ShowCommentsForSelectedObjectsOnly = true;
        // The bar's list is filled before the course exists, as with the
        // event open before.
        s.form->CreateMapWindows();
        QVERIFY(CreatePointObject(1, ObjectTypeOfNumber(1), QString(), 100, 100));
        QVERIFY(CreatePointObject(31, ObjectTypeOfNumber(31), QString(), 150, 120));
        QVERIFY(CreatePointObject(21, ObjectTypeOfNumber(21), QString(), 200, 100));
        QVERIFY(AddCourse(QStringLiteral("A")));
        // The result of AddCourse is only tested for truth, so the id is looked up by stage and
        // name.
        const qint32 course = FindCourseByName(CurrentStage, QStringLiteral("A"));
        // The record is edited through the shared CourseBuf: load, change one byte, write. Without
        // the load the write would put whatever the buffer held before over this course.
        QVERIFY(LoadRecordInPlace(rkCourse, course));
        CourseBuf[CourseField::ShownInList] = 1;
        WriteRecordInPlace(rkCourse);
        auto comment = std::make_unique<TComment>();
        comment->ObjectType = cotControlInCourse;
        comment->CourseId = course;
        comment->ControlId = 31;
        comment->Subject = QStringLiteral("Too close");
        comment->Status = csNew;
        comment->CommentedLocation = {150, 120};
        // The unique_ptr hands the comment to the manager and is empty afterwards. The returned
        // reference stays usable until ClearComments at the end of the test.
        const TComment &added = MapCommentsManager().AddComment(std::move(comment), false);
        // Stage 1 is selected anew because the windows were made before the course and the comment
        // existed; opening the stage has to pick up both.
        QVERIFY(s.form->SelectStage(1, false));
        TMapForm *map = MapWindowForm();
        QVERIFY(map->CommentVisible(added));
        const auto labels = map->CommentLabels();
        QCOMPARE(labels.size(), 1);
        // isVisibleTo asks whether the label would show if the map did, so the answer does not
        // depend on the main window being on the screen.
        QVERIFY(labels[0]->isVisibleTo(map));
        // The manager is shared by the tests, and a comment left in it could add a label where the
        // next test counts exactly one.
        MapCommentsManager().ClearComments();
    }

    // The program started with the last event: the event, its course and its
    // comments are there before the map window is made, and the comments of
    // a ticked course show with it.
    void courseCommentsShowAtStartWithTheEvent()
    {
        test::Session s;
        InstallPorts();
        InstallMainWindowPorts(*s.form);
        VeskConfig.ShowCommentsForSelectedObjectsOnly = true;
        // An existing bar could hold a list filled earlier. With it gone, CreateMapWindows has to
        // make a new one from the records appended below.
        delete ToolMap.data();
        QVERIFY(CreatePointObject(31, ObjectTypeOfNumber(31), QString(), 150, 120));
        // Emptied first, so that no field of a former course is carried from the shared buffer
        // into the new record.
        ClearCourseRecord();
        SetText(CourseBuf, CourseField::Name, 30, QStringLiteral("A"));
        SetU16(CourseBuf, CourseField::Stage, 1);
        CourseBuf[CourseField::ShownInList] = 1;
        AppendRecord(rkCourse);
        auto comment = std::make_unique<TComment>();
        comment->ObjectType = cotControlInCourse;
        // The id is read from the current record, so this has to come after AppendRecord.
        comment->CourseId = GetRecordId(rkCourse);
        comment->ControlId = 31;
        comment->Subject = QStringLiteral("Too close");
        comment->Status = csNew;
        comment->CommentedLocation = {150, 120};
        MapCommentsManager().AddComment(std::move(comment), false);
        // No SelectStage follows: making the windows must by itself read the ticked course and lay
        // out its comment.
        s.form->CreateMapWindows();
        const auto labels = MapWindowForm()->CommentLabels();
        QCOMPARE(labels.size(), 1);
        QVERIFY(labels[0]->isVisibleTo(MapWindowForm()));
        MapCommentsManager().ClearComments();
    }

    // A split shown by a live-results window centres the map on its control
    // and draws the class's course.
    void splitShowsItsControl()
    {
        test::Session s;
        InstallPorts();
        InstallMainWindowPorts(*s.form);
        s.form->CreateMapWindows();
        TMapForm *map = MapWindowForm();
        map->resize(400, 300);
        // The point 200,300 in map coordinates is the one that has to end up in the middle of the
        // window.
        CreatePointObject(45, 1, QString(), 200, 300);
        ClearCourseRecord();
        SetText(CourseBuf, CourseField::Name, 30, QStringLiteral("A"));
        SetU16(CourseBuf, CourseField::Stage, 1);
        AppendRecord(rkCourse);
        const qint32 course = GetRecordId(rkCourse);
        ClearRecord(rkClass);
        SetText(ClassBuf, ClassField::Name, 30, QStringLiteral("H21"));
        // The port receives only the control and the class, so this link is the way from the class
        // to the course that must be drawn.
        SetI16(ClassBuf, ClassField::CourseId(1), qint16(course));
        AppendRecord(rkClass);
        const qint32 cls = GetRecordId(rkClass);
        OnlinePorts.ShowSplitOnMap(45, cls);
        QCOMPARE(map->CourseDrawnOnce(), course);
        // The halved width is rounded down and the map scrolls in whole pixels, so one pixel
        // either way is allowed: with a client width of 385 the middle counts as 192, and 191 to
        // 193 pass.
        QVERIFY(std::abs(map->MapToWindowX(200) - map->ClientWidth() / 2) <= 1);
        QVERIFY(std::abs(map->MapToWindowY(300) - map->ClientHeight() / 2) <= 1);
    }

    // The main window's own tool buttons run the bar's tools.
    void toolButtonsRunTheBarsTools()
    {
        test::Session s;
        InstallPorts();
        InstallMainWindowPorts(*s.form);
        s.form->CreateMapWindows();
        // Each row gives the main window's button, the bar tool it must press, and the edit mode
        // and object type expected then. The order matters: tbSelect changes the mode to 2 but
        // leaves the type at 8, as set by tbTitle just before it.
        const struct {
            const char *button, *tool;
            int mode, type;
        } tools[] = {{"tbControl", "sbContAdd", 1, 1}, {"tbText", "sbText", 1, 7}, {"tbTitle", "sbTitle", 1, 8},
                     {"tbSelect", "sbEdit", 2, 8}};
        for (const auto &t : tools) {
            QAction *button = s.form->ToolButton(QString::fromLatin1(t.button));
            QVERIFY2(button && button->isEnabled(), t.button);
            button->trigger();
            QCOMPARE(ToolMap->PressedTool(), QString::fromLatin1(t.tool));
            QCOMPARE(int(MapEditMode), t.mode);
            QCOMPARE(int(MapObjectType), t.type);
        }
        // The mode before the last button was 1, from tbTitle, and must be remembered when
        // tbSelect switches to 2.
        QCOMPARE(int(PrevMapEditMode), 1);
    }

    // What the map, the bar, the print dialogs and the comment form change is
    // written at once: each change alone marks the event, so Exit asks.
    void everyMapChangeMarksTheEvent()
    {
        test::Session s;
        SetStageCount(2);
        InstallPorts();
        InstallMainWindowPorts(*s.form);
        s.form->CreateMapWindows();
        TMapForm *map = MapWindowForm();
        map->resize(400, 300);
        // The bar takes over the event's state before the first step, so that the clicks below
        // start from stored values.
        ToolMap->UpdateFromEvent();
        auto fresh = std::make_unique<TComment>();
        fresh->Status = csNew;
        fresh->Subject = QStringLiteral("Gate");
        TComment &comment = MapCommentsManager().AddComment(std::move(fresh), false);
        // Built once, ahead of the loop. Anything its constructor does to DataModified is wiped by
        // the reset before each step and cannot pass for an edit.
        TTiskMapDlg print(1, false);
        // One edit in the comment form, confirmed.
        const auto edit = [&comment](const std::function<void(TCommentForm &)> &change) {
            // Each edit opens a new form on the same comment, so it starts from what the edit
            // before it stored. ApplyChanges is called directly, without showing the form.
            TCommentForm f(nullptr, &comment);
            change(f);
            f.ApplyChanges();
        };
        const std::vector<std::pair<const char *, std::function<void()>>> changes = {
            {"Controls box", [] { ToolMap->chbControls->click(); }},
            {"Codes box", [] {
                 // The click on Controls marks the event too, so the mark is cleared again before
                 // Codes is clicked; only the second click can then satisfy the check.
                 ToolMap->chbControls->click();
                 DataModified = false;
                 ToolMap->chbCodes->click();
             }},
            {"background stage", [] { ToolMap->StageButton(2)->click(); }},
            {"print window", [] { StorePrintWindow({10, 200, 150, 20}); }},
            {"template place",
             [map] {
                 // The drag is done in mode 6, and press and release lie 30 and 10 pixels apart,
                 // so there is a real shift to store.
                 MapEditMode = 6;
                 map->FormMouseDown(Qt::LeftButton, {}, QPoint(100, 100));
                 map->FormMouseUp(Qt::LeftButton, {}, QPoint(130, 110));
             }},
            {"print scale", [&print] { print.cbScale->setEditText(QStringLiteral("7500")); }},
            {"overlap", [&print] { print.seOverX->setValue(print.seOverX->value() + 3); }},
            {"DPI", [&print] { print.meDpi->setText(QStringLiteral("250")); }},
            {"template flag", [&print] { print.chbPrintMap->toggle(); }},
            {"subject", [&edit] { edit([](TCommentForm &f) { f.edSubject->setText(QStringLiteral("Gate 2")); }); }},
            {"entry", [&edit] { edit([](TCommentForm &f) { f.memComment->setPlainText(QStringLiteral("Moved")); }); }},
            {"status",
             [&edit] {
                 // Takes the next of five entries and wraps round, so 1 becomes 2 and 4 becomes 0.
                 // The new index differs from the old one, which a fixed number could not promise.
                 edit([](TCommentForm &f) { f.cmxStatus->setCurrentIndex((f.cmxStatus->currentIndex() + 1) % 5); });
             }},
            {"importance",
             [&edit] {
                 // The same step over three entries: 2 wraps to 0.
                 edit([](TCommentForm &f) { f.cmxImportance->setCurrentIndex((f.cmxImportance->currentIndex() + 1) % 3); });
             }},
            {"note", [&edit] { edit([](TCommentForm &f) { f.chxNote->toggle(); }); }},
        };
        // The mark is cleared before each step, so a change that fails to set it cannot hide
        // behind the one before.
        for (const auto &[name, change] : changes) {
            DataModified = false;
            change();
            QVERIFY2(DataModified, name);
        }
        // The settings went into the event's record, not only its buffer.
        QVERIFY(LoadRecord(rkEvent, 1));
        // LoadRecord has just refilled EventBuf from the stored record, so 150, the third number
        // given to StorePrintWindow, is there only if it was written through.
        QCOMPARE(GetReal(EventBuf, EventField::PrintWindowX2), 150.0);
        QCOMPARE(GetU16(EventBuf, EventField::BackgroundStages), quint16(2));
        // Confirming the form unchanged leaves the event as it is.
        DataModified = false;
        // An empty edit still runs ApplyChanges, which therefore has to mark the event by
        // comparing values and not merely because it was called.
        edit([](TCommentForm &) {});
        QVERIFY(!DataModified);
        MapCommentsManager().ClearComments();
    }
};

VESK_TEST(TestMapWindowShell)
#include "tst_MapWindowShell.moc"
