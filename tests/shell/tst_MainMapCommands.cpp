#include "MainSession.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "courses/CourseSelection.h"
#include "courses/CoursesPorts.h"
#include "courses/Kontroly.h"
#include "datastore/Comments.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/ui/DescriptionWindows.h"
#include "descriptions/ui/PunchCardWindows.h"
#include "foundation/Desktop.h"
#include "foundation/MapWindow.h"
#include "online/ui/FTPEvent.h"
#include "foundation/ui/KWMForms.h"
#include "foundation/VeskConfig.h"
#include "shell/OptEvAdmin.h"
#include "shell/ShellPorts.h"
#include "foundation/FoundationNotifier.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

using namespace vesk;
using test::Session;

namespace {

// Stands for the map window: keeps a zoom and a template, and writes down
// what the main window asked of it.
struct StubMap : TMapWindow {
    // The start values of zoom and fit differ, so the entire-map item is not ticked by accident at
    // zoom 1.
    double zoom = 1.0;
    double fit = 0.5;
    // Path of the loaded template; empty means none. Tests may set it directly, but the menus
    // notice that only after a refresh.
    QString bitmap;
    bool loads = true;
    // Requests in the order they came. The const queries, such as Zoom or BitmapPath, are not
    // logged, so expected lists hold only actions.
    QStringList calls;

    double Zoom() const override { return zoom; }
    double FitZoom() const override { return fit; }
    void SetZoom(double z) override
    {
        calls << QStringLiteral("SetZoom %1").arg(z);
        zoom = z;
    }
    // Leaves zoom as it was: the frame has still to be placed, so a test that wants the new zoom
    // must set it and emit the signal itself.
    void StartViewFrame(double z) override { calls << QStringLiteral("StartViewFrame %1").arg(z); }
    void ZoomToFit() override
    {
        calls << QStringLiteral("ZoomToFit");
        zoom = fit;
    }
    // There is no view history here; the fixed zoom of 2 is enough to show that the menu follows
    // the zoom after an undo.
    void UndoView() override
    {
        calls << QStringLiteral("UndoView");
        zoom = 2;
    }
    // The position is logged but not kept, so ScrollX and ScrollY go on answering 11 and 22.
    void SetView(qint32 x, qint32 y, double z, bool) override
    {
        calls << QStringLiteral("SetView %1 %2 %3").arg(x).arg(y).arg(z);
        zoom = z;
    }
    // Fixed and unequal, so that a scroll position saved in the event record can be recognised as
    // coming from here.
    qint32 ScrollX() const override { return 11; }
    qint32 ScrollY() const override { return 22; }
    void RefreshView() override { calls << QStringLiteral("RefreshView"); }
    // Logs only the file name, left and top, which keeps expected strings independent of the
    // folder. The entry is made before the outcome is decided, so a failed load appears in the log
    // too.
    bool LoadBitmap(const QString &path, bool, double left, double top, double) override
    {
        calls << QStringLiteral("LoadBitmap %1 %2 %3").arg(QFileInfo(path).fileName()).arg(left).arg(top);
        // A bitmap that does not load leaves the one before.
        if (loads)
            bitmap = path;
        return loads;
    }
    QString BitmapLoadError() const override { return QStringLiteral("Not a Windows 3.0 bitmap file"); }
    void CloseBitmap() override
    {
        calls << QStringLiteral("CloseBitmap");
        bitmap.clear();
    }
    void PlaceBitmap(double left, double top) override { calls << QStringLiteral("PlaceBitmap %1 %2").arg(left).arg(top); }
    QString BitmapPath() const override { return bitmap; }
    // The corner does not follow what LoadBitmap or PlaceBitmap was given. A test can thus tell a
    // value read back from the map window (10) from the one passed in (0).
    double BitmapLeft() const override { return 10; }
    double BitmapTop() const override { return 500; }
    void SetDimmed(bool on) override { calls << QStringLiteral("SetDimmed %1").arg(on); }
    void ToggleDimmed() override { calls << QStringLiteral("ToggleDimmed"); }
    void SetEditMode(int mode, int type, int cursor) override
    {
        calls << QStringLiteral("SetEditMode %1 %2 %3").arg(mode).arg(type).arg(cursor);
    }
    void Deselect() override { calls << QStringLiteral("Deselect"); }
    void LocateControl(int number) override { calls << QStringLiteral("LocateControl %1").arg(number); }
    void UpdateCommentVisibility() override { calls << QStringLiteral("UpdateCommentVisibility"); }
    void ExpandAllComments() override { calls << QStringLiteral("ExpandAllComments"); }
    void CollapseAllComments() override { calls << QStringLiteral("CollapseAllComments"); }
    bool VisibleMapArea(double &left, double &top, double &right, double &bottom) const override
    {
        // Top is larger than bottom, so y grows upwards. The area is 300 wide and 200 high, which
        // gives the print window test round numbers.
        left = 0, top = 600, right = 300, bottom = 400;
        return true;
    }
    void SelectPrintWindow() override { calls << QStringLiteral("SelectPrintWindow"); }
};

// A session whose main window has the stub as its map window.
struct MapSession : Session {
    StubMap map;
    // The map window is attached after the form was built without one, which also brings the map
    // items to life.
    MapSession() { form->SetMapWindow(&map); }
    // The map is a member of this derived type and is destroyed before the base session with its
    // form. Detaching it first keeps the form from holding a pointer to a dead map.
    ~MapSession() { form->SetMapWindow(nullptr); }
    // Joins the names of all ticked zoom items. Comparing the result with a single name therefore
    // also proves that no second item is ticked: two ticks would give something like
    // "Entire1,N1x1".
    QString checkedZoomItem() const
    {
        QStringList checked;
        for (const char *name : {"Entire1", "Other1", "N0125x1", "N0251", "N05x1", "N075x1", "N1x1", "N151", "N2x1", "N4x1"})
            if (form->Item(QString::fromLatin1(name))->isChecked())
                checked << QString::fromLatin1(name);
        return checked.join(QLatin1Char(','));
    }
    // The caption of the free zoom item, which carries the zoom in figures while that item is the
    // ticked one.
    QString other() const { return form->Item(QStringLiteral("Other1"))->text(); }
};

// The ports of the windows that come with later work, each paired with its
// menu item; filled, a port writes its item's name into the list.
struct HookedItem {
    // Object name of the menu item, as the form looks it up.
    const char *item;
    // Installs a port that keeps the given list pointer, so the list must live until the port is
    // emptied.
    std::function<void(QStringList *log)> fill;
};
const std::vector<HookedItem> &hookedItems()
{
    // A port added here must also be emptied in clearHooks, and its entry belongs in the expected
    // log of the test that runs through this list.
    static const std::vector<HookedItem> items = {
        {"Descriptions", [](QStringList *log) { ShellPorts.ShowPrintSelectionDialog = [log](int mode) { *log << QStringLiteral("print %1").arg(mode); }; }},
        {"Piktogramy1", [](QStringList *log) { ShellPorts.ShowDescriptionEditor = [log](int mode) { *log << QStringLiteral("descriptions %1").arg(mode); }; }},
    };
    return items;
}

// ShellPorts outlives each session. A port left filled would write into the list of a test that
// has ended and would enable items for the next one.
void clearHooks()
{
    ShellPorts.ShowPrintSelectionDialog = nullptr;
    ShellPorts.ShowDescriptionEditor = nullptr;
}

// Fills the ports for one scope. They point at the log inside this object, so it must stay where
// it was built. The menus are not refreshed here; the caller has to do that before the items
// become enabled.
struct FilledHooks {
    QStringList log;
    FilledHooks()
    {
        for (const HookedItem &h : hookedItems())
            h.fill(&log);
    }
    ~FilledHooks() { clearHooks(); }
};

// The class of a window without its namespace.
QString className(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()).section(QStringLiteral("::"), -1); }

// Writes a tiny valid BMP and hands the path back for use in an expression. Saving creates no
// folders, so callers make the folder first.
QString writeBitmap(const QString &path)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(path, "BMP");
    return path;
}

// The items of the File menu's import, data, archive and template commands
// and of the View, Course setting, Course consulting and Options menus whose
// check mark is off; an enabled one must have its handler.
QStringList disabledCommands(TMainForm &form)
{
    // Filled depth first in menu order, so the lists the tests compare with depend on the order of
    // the menus.
    QStringList disabled;
    // A std::function held by name, because the lambda calls itself for submenus. A submenu
    // contributes its items, not its own state.
    std::function<void(QAction *)> visit = [&](QAction *a) {
        if (a->isSeparator())
            return;
        if (QMenu *sub = a->menu()) {
            for (QAction *inner : sub->actions())
                visit(inner);
            return;
        }
        // Items are reported by object name, which does not change with the caption.
        const QString name = a->objectName();
        // A missing handler is reported with qFail, which marks the test as failed but does not
        // leave the function. One run thus names each item that lacks its handler. Items whose
        // name ends in ToolBar1 are exempt from the check.
        if (!a->isEnabled())
            disabled << name;
        else if (!form.HandlesItem(name) && !name.endsWith(QLatin1String("ToolBar1")))
            QTest::qFail(qPrintable(name + QStringLiteral(" is enabled without a handler")), __FILE__, __LINE__);
    };
    // These are picked one by one and come first, which is why Movemap1 leads the expected list
    // while Movecontrols1 comes later.
    for (const char *name : {"Import1", "Compressdata1", "Readdatafrombackup1", "Updatearchive1", "Opentemplate1",
                             "Closetemplate1", "Movemap1"})
        visit(form.Item(QString::fromLatin1(name)));
    for (const char *menu : {"View1", "CourseSetting", "Courseconsulting1", "Options1"})
        for (QAction *a : form.Menu(QString::fromLatin1(menu))->actions())
            visit(a);
    return disabled;
}
} // namespace

// Each test builds its own session, so it starts with a new main window. Slots ending in _data
// supply the rows for the test of the same name.
class TestMainMapCommands : public QObject {
    Q_OBJECT

private slots:
    void viewItemsWaitForTheMapWindow()
    {
        Session s;
        // Items that need nothing but a map window. Entire1 is checked apart because it also needs
        // a template.
        const char *mapItems[] = {"Refresh1", "Move1", "Zoomin1", "Zoomout1", "UndoView1", "Dimmedmap1", "N0125x1",
                                  "N4x1", "Other1", "ShowCSBar1", "Movemap1", "Movecontrols1",
                                  "Addlocationbasedcomment1", "Expandallcomments1", "Collapseallcomments1"};
        for (const char *name : mapItems)
            QVERIFY2(!s.enabled(name), name);
        QVERIFY(!s.enabled("Entire1"));
        StubMap map;
        // Setting the map window must refresh the items by itself; no RefreshMenus call comes
        // between this and the checks.
        s.form->SetMapWindow(&map);
        for (const char *name : mapItems)
            QVERIFY2(s.enabled(name), name);
        // The entire map only with a template loaded.
        QVERIFY(!s.enabled("Entire1"));
        // The path is changed behind the main window's back, hence the explicit refresh that
        // follows.
        map.bitmap = QStringLiteral("map.bmp");
        s.form->RefreshMenus();
        QVERIFY(s.enabled("Entire1"));
        // The command has to refresh the menus itself, since Entire1 is checked right after it.
        s.run("Closetemplate1");
        QVERIFY(map.calls.contains("CloseBitmap"));
        QVERIFY(!s.enabled("Entire1"));
        // Detached before the end of the test, because the map was declared after the session and
        // is destroyed first.
        s.form->SetMapWindow(nullptr);
        QVERIFY(!s.enabled("Zoomin1"));
    }

    void zoomMenuTicksTheMatchingItem_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("fit");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("other");
        // While another item is ticked, the free item shows its bare caption without a number.
        QTest::newRow("exactly 0.75") << 0.75 << 0.3 << "N075x1" << "Other";
        // A fixed item needs a closer match than the caption shows: 0.7501 reads as 0.75 in the
        // caption, yet N075x1 stays unticked.
        QTest::newRow("just above 0.75") << 0.7501 << 0.3 << "Other1" << "Other  0.75";
        QTest::newRow("3") << 3.0 << 0.3 << "Other1" << "Other  3.00";
        // Zoom 1 and fit 1.0004 are both 1.000 at three decimals, so the zoom counts as the fit,
        // and the fit is tried before the fixed items.
        QTest::newRow("fit beats the fixed item") << 1.0 << 1.0004 << "Entire1" << "Other";
        // 0.3333 and 0.33329 both round to 0.333, so a small difference in the computed fit does
        // not lose the tick.
        QTest::newRow("fit at three decimals") << 0.3333 << 0.33329 << "Entire1" << "Other";
        // The number is right-aligned in five characters after one space: 12.50 fills them, while
        // 3.00 gets a second space in front.
        QTest::newRow("two digits before the point") << 12.5 << 0.3 << "Other1" << "Other 12.50";
    }
    void zoomMenuTicksTheMatchingItem()
    {
        QFETCH(double, zoom);
        QFETCH(double, fit);
        MapSession s;
        s.map.fit = fit;
        // The zoom is passed in directly and the stub's own zoom stays at 1, which matters for the
        // last check.
        s.form->UpdateZoomMenu(zoom);
        QTEST(s.checkedZoomItem(), "ticked");
        QTEST(s.other(), "other");
        // The caption survives the menus' own refresh.
        s.form->RefreshMenus();
        // The map still reports zoom 1. A refresh that worked the caption out from it would turn
        // "Other  3.00" back into "Other".
        QTEST(s.other(), "other");
    }

    void zoomCommands()
    {
        MapSession s;
        // Doubling from 4 leads to 8, a zoom without a fixed item, so the later tick has to move
        // to Other1.
        s.map.zoom = 4;
        // Zooming in lets the user place the frame; nothing is ticked anew
        // until the map window reports the zoom.
        s.run("Zoomin1");
        // The doubled zoom goes to StartViewFrame and not to SetZoom, so the map stays at 4 for
        // now.
        QCOMPARE(s.map.calls, QStringList{"StartViewFrame 8"});
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("N4x1"));
        // Plays the part of the user placing the frame: the map takes the new zoom, then the
        // signal tells the main window.
        s.map.zoom = 8;
        emit FoundationNotifier().MapZoomChanged(8);
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("Other1"));
        QCOMPARE(s.other(), QStringLiteral("Other  8.00"));
        // Zooming out happens at once.
        s.map.calls.clear();
        // From 8 down to 0.75 is zooming out, so SetZoom is called directly without a frame.
        s.run("N075x1");
        QCOMPARE(s.map.calls, QStringList{"SetZoom 0.75"});
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("N075x1"));
        s.run("Zoomout1");
        // Half of 0.75. Only the last entry is looked at because the log still holds the call
        // before it.
        QCOMPARE(s.map.calls.last(), QStringLiteral("SetZoom 0.375"));
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("Other1"));

        // Other offers the zoom with two decimals; 0, a negative number and
        // a word change nothing.
        s.map.calls.clear();
        // Each rejected answer is typed into a prompt of its own; the log must stay empty after
        // all three.
        for (const char *typed : {"0", "-1", "abc"}) {
            s.inputs = {typed};
            s.run("Other1");
        }
        // The prompt offers the current zoom rounded to two decimals, so 0.375 appears as 0.38.
        QCOMPARE(s.prompts.first(), QStringLiteral("Other scale=0.38"));
        QVERIFY(s.map.calls.isEmpty());
        QCOMPARE(s.other(), QStringLiteral("Other  0.38"));
        // A typed zoom that equals a fixed one ticks the fixed item, so 0.25 moves the tick away
        // from Other1.
        s.inputs = {"0.25"};
        s.run("Other1");
        QCOMPARE(s.map.calls, QStringList{"SetZoom 0.25"});
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("N0251"));

        // Entire1 is enabled only with a template, so one is set before the command is run.
        s.map.bitmap = QStringLiteral("map.bmp");
        s.form->RefreshMenus();
        s.run("Entire1");
        QCOMPARE(s.map.calls.last(), QStringLiteral("ZoomToFit"));
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("Entire1"));
        // The stub goes to zoom 2 on undo, and the tick on N2x1 shows that the main window asks
        // for the zoom after the command.
        s.run("UndoView1");
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("N2x1"));
        // Moving places a frame at the unchanged zoom, here the 2 left by the undo.
        s.run("Move1");
        QCOMPARE(s.map.calls.last(), QStringLiteral("StartViewFrame 2"));
    }

    void editModesAndDimmedMap()
    {
        MapSession s;
        s.run("Movemap1");
        s.run("Movecontrols1");
        s.run("Addlocationbasedcomment1");
        // The whole list is compared, so Deselect must come after the second mode change and
        // before the third.
        QCOMPARE(s.map.calls, QStringList({"SetEditMode 6 0 21", "SetEditMode 7 0 22", "Deselect", "SetEditMode 12 7 24"}));
        s.map.calls.clear();
        // Read first so that the test holds whichever way the flag starts.
        const bool dimmed = GetU8(EventBuf, EventField::DimmedMap) != 0;
        // Triggered from the tool button, while the check mark is read from the menu item: both
        // must show the one flag in the event record.
        s.form->ToolButton("tbDimmed")->trigger();
        QCOMPARE(GetU8(EventBuf, EventField::DimmedMap) != 0, !dimmed);
        QCOMPARE(s.form->Item("Dimmedmap1")->isChecked(), !dimmed);
        // The map is toggled before it is redrawn; the other order would draw the old state.
        QCOMPARE(s.map.calls, QStringList({"ToggleDimmed", "RefreshView"}));
    }

    void openTemplate()
    {
        MapSession s;
        QDir().mkpath(GetMapsFolder());
        const QString map = writeBitmap(GetMapsFolder() + QStringLiteral("/map.bmp"));
        TFileDialogRequest asked;
        // Captured by reference, so later steps change what the dialog returns by assigning to it.
        // An empty answer stands for Cancel.
        QString answer = map;
        const FileDialogRunner previous = SetFileDialogRunner([&](const TFileDialogRequest &r, QString &fileName) {
            asked = r;
            fileName = answer;
            return !answer.isEmpty();
        });
        // Position of stage 1's template path in the event record, used again after each run of
        // the command.
        const int path = EventField::StageTemplatePath(1);
        // The record counts the corner's y from the other end: 100 is passed to the map as top
        // 500, and a corner of 0 as top 600.
        SetReal(EventBuf, EventField::StageMapCornerY(1), 100);
        s.run("Opentemplate1");
        QCOMPARE(asked.title, QStringLiteral("Open map template"));
        QCOMPARE(asked.filter, QStringLiteral("Bitmap file |*.BMP"));
        QCOMPARE(asked.folder, GetMapsFolder());
        // Placed at the stage's corner; the corner kept as the map window placed it.
        QCOMPARE(s.map.calls.first(), QStringLiteral("LoadBitmap map.bmp 0 500"));
        const QString stored = GetText(EventBuf, path, 79);
        // The field holds 79 characters. A longer path, say of 80, is stored as the bare file
        // name, which is looked up in the maps folder when the template is shown.
        QCOMPARE(stored, map.size() <= 79 ? map : QStringLiteral("map.bmp"));
        // 10 is the left edge the map window reports, not the 0 it was asked for, so the corner is
        // read back after loading.
        QCOMPARE(GetReal(EventBuf, EventField::StageMapCornerX(1)), 10.0);
        // The reported top of 500 turns back into 100, the value the stage started with.
        QCOMPARE(GetReal(EventBuf, EventField::StageMapCornerY(1)), 100.0);
        QVERIFY(s.enabled("Entire1"));
        // The new template is shown whole, not the stage's old view.
        QVERIFY(s.map.calls.contains(QStringLiteral("ZoomToFit")));
        QVERIFY(s.map.calls.filter(QStringLiteral("SetView")).isEmpty());
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("Entire1"));

        // A file the map window cannot load keeps the template shown and
        // says why.
        s.map.loads = false;
        s.map.calls.clear();
        s.boxes.texts.clear();
        // The name ends in .bmp but the content is text; the stub refuses it because loads is
        // false, whatever the file holds.
        answer = s.folders.writeFile(QStringLiteral("broken.bmp"), "not a bitmap");
        s.run("Opentemplate1");
        // A single call: the old template is not closed first and the zoom is left alone. The
        // corner 10 and 500 comes from the one stored by the first run.
        QCOMPARE(s.map.calls, QStringList{"LoadBitmap broken.bmp 10 500"});
        QCOMPARE(s.map.BitmapPath(), map);
        QCOMPARE(GetText(EventBuf, path, 79), stored);
        QVERIFY(s.enabled("Entire1"));
        // The message shows the path with the platform's separators and ends with the reason given
        // by the map window.
        QCOMPARE(s.boxes.texts, QStringList{QStringLiteral("The map template %1 cannot be loaded: Not a Windows 3.0 bitmap file")
                                                .arg(QDir::toNativeSeparators(answer))});
        // Cancelled: nothing changes.
        s.map.calls.clear();
        // The runner now returns false, as a cancelled dialog does.
        answer.clear();
        s.run("Opentemplate1");
        QVERIFY(s.map.calls.isEmpty());
        // Without a map window the stage keeps a template that exists.
        s.form->SetMapWindow(nullptr);
        // The file exists, so its path can be stored even with no map window to load it.
        answer = map;
        s.run("Opentemplate1");
        QCOMPARE(GetText(EventBuf, path, 79), stored);
        SetFileDialogRunner(previous);
    }

    void templateOfAStageIsFoundAndShownWithTheStage()
    {
        MapSession s;
        SetStageCount(2);
        QDir().mkpath(GetMapsFolder());
        writeBitmap(GetMapsFolder() + QStringLiteral("/two.bmp"));
        // Nothing is written at this path; a file of the same name lies in the maps folder, and
        // that one has to be found.
        SetText(EventBuf, EventField::StageTemplatePath(2), 79, QStringLiteral("elsewhere/two.bmp"));
        SetReal(EventBuf, EventField::StageZoom(2), 2);
        // The view that stage 1 is left with. It must be saved before stage 2's view is applied,
        // or stage 1 would receive zoom 2.
        s.map.zoom = 0.5;
        QVERIFY(s.form->SelectStage(2, false));
        // Stage 1 keeps the view it was left with.
        QCOMPARE(GetReal(EventBuf, EventField::StageZoom(1)), 0.5);
        // 11 is the stub's scroll position, so the view was asked of the map window at the change
        // of stage.
        QCOMPARE(GetI32(EventBuf, EventField::StageScrollX(1)), 11);
        QVERIFY(s.map.calls.contains(QStringLiteral("LoadBitmap two.bmp 0 600")));
        // Finding the file elsewhere does not rewrite the stored path.
        QCOMPARE(GetText(EventBuf, EventField::StageTemplatePath(2), 79), QStringLiteral("elsewhere/two.bmp"));
        // Zoom 2 comes from stage 2's record, so here the stage's own view is restored instead of
        // the whole map being shown.
        QCOMPARE(s.checkedZoomItem(), QStringLiteral("N2x1"));
    }

    void findControlAndTemplateDpiUseTheMapWindow()
    {
        MapSession s;
        // The control has to exist, since the command takes a number and looks for its object.
        QVERIFY(CreatePointObject(31, ObjectTypeOfNumber(31), QString(), 100, 100));
        s.inputs = {"31"};
        s.run("Findcontrol1");
        QCOMPARE(s.map.calls, QStringList{"LocateControl 31"});
        QVERIFY(s.boxes.texts.isEmpty());

        // A new resolution shows the template again; a bare name stays bare.
        QDir().mkpath(GetMapsFolder());
        writeBitmap(GetMapsFolder() + QStringLiteral("/map.bmp"));
        // Stored without a folder, so it has to be resolved against the maps folder on loading and
        // must not be expanded in the record.
        SetText(EventBuf, EventField::StageTemplatePath(1), 79, QStringLiteral("map.bmp"));
        s.map.calls.clear();
        s.inputs = {"300"};
        s.run("TemplateDPI1");
        // Only the first three calls are fixed: the old picture is closed and the map redrawn
        // before the file is loaded again.
        QCOMPARE(s.map.calls.mid(0, 3), QStringList({"CloseBitmap", "RefreshView", "LoadBitmap map.bmp 0 600"}));
        QCOMPARE(GetText(EventBuf, EventField::StageTemplatePath(1), 79), QStringLiteral("map.bmp"));
        QVERIFY(s.enabled("Entire1"));
    }

    void templatePatternsMatchEitherCase()
    {
        Session s;
        QDir().mkpath(GetMapsFolder());
        writeBitmap(GetMapsFolder() + QStringLiteral("/map.bmp"));
        // A file the pattern must leave out; without it the test could not tell a working filter
        // from none.
        QFile notes(GetMapsFolder() + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        const FileDialogRunner previous = SetFileDialogRunner(nullptr); // the real dialog
        QStringList listed;
        // The command blocks while the dialog is open, so this is queued beforehand and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The name Qt gives the list inside its own file dialog; a native dialog would have no
            // such child.
            auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
            QVERIFY(view);
            // The folder is read in the background.
            QElapsedTimer waited;
            waited.start();
            // Waits at most five seconds. Processing events lets the file model deliver its rows,
            // and the list is built anew on each pass so that no row is counted twice.
            while (waited.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                const QModelIndex root = view->rootIndex();
                listed.clear();
                for (int row = 0; row < view->model()->rowCount(root); ++row)
                    listed << view->model()->index(row, 0, root).data().toString();
                if (listed.contains(QStringLiteral("map.bmp")))
                    break;
            }
            // Closing the dialog lets the blocked command return.
            dialog->reject();
        });
        s.run("Opentemplate1");
        SetFileDialogRunner(previous);
        // The pattern is written *.BMP and the file is map.bmp, so the match ignores case, and
        // notes.txt is absent.
        QCOMPARE(listed, QStringList{"map.bmp"});
    }

    // Print window: 80 % of the visible part; Cancel changes nothing.
    void printWindowCommand()
    {
        MapSession s;
        for (const char *button : {"OK", "Cancel"}) {
            // A marker value: it must survive Cancel and be overwritten by OK.
            SetReal(EventBuf, EventField::PrintWindowX1, 1);
            s.map.calls.clear();
            // The button name is captured by value, as the lambda runs later, inside the modal
            // dialog opened by the command.
            QTimer::singleShot(0, [button] {
                if (QWidget *dialog = QApplication::activeModalWidget())
                    for (QPushButton *b : dialog->findChildren<QPushButton *>())
                        if (b->text() == QLatin1String(button))
                            b->click();
            });
            s.run("FilePrintItem");
            const bool ok = qstrcmp(button, "OK") == 0;
            // A tenth is taken off each side of the visible area: of the width 300 that is 30,
            // giving 30 to 270; of the height 200 it is 20, giving 580 to 420.
            QCOMPARE(GetReal(EventBuf, EventField::PrintWindowX1), ok ? 30.0 : 1.0);
            if (ok) {
                QCOMPARE(GetReal(EventBuf, EventField::PrintWindowY1), 580.0);
                QCOMPARE(GetReal(EventBuf, EventField::PrintWindowX2), 270.0);
                QCOMPARE(GetReal(EventBuf, EventField::PrintWindowY2), 420.0);
            }
            // Cancel must not even redraw the map.
            QCOMPARE(s.map.calls, ok ? QStringList({"SelectPrintWindow", "RefreshView"}) : QStringList());
        }
    }

    void printItems()
    {
        Session s;
        QStringList log;
        // Filled before the refresh, because the print items are enabled only when this port is
        // there.
        ShellPorts.ShowPrintSelectionDialog = [&](int mode) { log << QString::number(mode); };
        s.form->RefreshMenus();
        s.run("Maps");
        // With no print window set, printing maps stops at a message and the port is not reached.
        QCOMPARE(s.boxes.texts, QStringList{"First set print window"});
        QVERIFY(log.isEmpty());
        // Moving one edge is enough for the print window to count as set.
        SetReal(EventBuf, EventField::PrintWindowX2, 200);
        s.run("Maps");
        s.run("Descriptions");
        s.run("Cards");
        // The three commands share one port and differ only in the mode they pass, in the order
        // they were run.
        QCOMPARE(log, QStringList({"2", "1", "3"}));
        // The print selection dialog locks the three items and their buttons.
        s.form->SetCoursePrintLocked(true);
        for (const char *name : {"Descriptions", "Maps", "Cards"})
            QVERIFY2(!s.enabled(name), name);
        for (const char *name : {"tbDescriptions", "tbMaps", "tbCards"})
            QVERIFY2(!s.form->ToolButton(QString::fromLatin1(name))->isEnabled(), name);
        s.form->SetCoursePrintLocked(false);
        QVERIFY(s.form->ToolButton("tbMaps")->isEnabled());
        // The port holds references to locals of this test and must be emptied before they go.
        clearHooks();
    }

    void noEnabledItemLacksItsCommand()
    {
        Session s;
        // Without the map window, the later windows and the database tables.
        QCOMPARE(disabledCommands(*s.form),
                 QStringList({"Movemap1", "Refresh1", "Move1", "Zoomin1", "Zoomout1", "Entire1",
                              "UndoView1", "Dimmedmap1", "N0125x1", "N0251", "N05x1", "N075x1", "N1x1", "N151", "N2x1",
                              "N4x1", "Other1", "ShowCSBar1", "Descriptions", "Maps", "Cards", "Lengthsforallteams1",
                              "Climbingforallteams1", "Codesforallteams1", "Piktogramy1", "Movecontrols1",
                              "Addlocationbasedcomment1", "Expandallcomments1", "Collapseallcomments1",
                              "OptEventAdmin1", "OptAnalysis1", "OptSpectators1"}));
        // With all of them only the team lists wait for a relay stage.
        StubMap map;
        // Set before the map window is attached, so that Entire1 is already enabled by that first
        // refresh.
        map.bitmap = QStringLiteral("map.bmp");
        // The ports and the database flag are in place before SetMapWindow, whose refresh then
        // sees all of them.
        FilledHooks hooks;
        UseDbTables = true;
        s.form->SetMapWindow(&map);
        QCOMPARE(disabledCommands(*s.form), QStringList({"Lengthsforallteams1", "Climbingforallteams1", "Codesforallteams1"}));
        // The lists for teams depend on the kind of the current stage; after this nothing may stay
        // disabled.
        SetStageRelay(CurrentStage, true);
        s.form->RefreshMenus();
        QVERIFY(disabledCommands(*s.form).isEmpty());
        s.form->SetMapWindow(nullptr);
    }

    void eventAdministrationOptionsOpenOnTheGeneralPage()
    {
        Session s;
        UseDbTables = true;
        s.form->RefreshMenus();
        // Stays false if the window does not come up, so the final check fails in that case as
        // well.
        bool general = false;
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TFOptEvAdmin *>(QApplication::activeModalWidget());
            QVERIFY(w);
            // The page is read while the window is open; after the command returns the pointer is
            // of no use.
            general = w->PageControl1->currentWidget() == w->tsGeneral;
            w->reject();
        });
        s.run("OptEventAdmin1");
        QVERIFY(general);
    }

    void itemsOfLaterWindowsFollowTheirHooks()
    {
        Session s;
        UseDbTables = true; // the analysis options need the database tables
        s.form->RefreshMenus();
        for (const HookedItem &h : hookedItems())
            QVERIFY2(!s.enabled(h.item), h.item);
        FilledHooks hooks;
        s.form->RefreshMenus();
        // Set before the items are run, as the event record belongs to the session and not to the
        // ports.
        SetReal(EventBuf, EventField::PrintWindowX1, 1);
        for (const HookedItem &h : hookedItems()) {
            QVERIFY2(s.enabled(h.item), h.item);
            s.run(h.item);
        }
        UseDbTables = false;
        // Entries follow the order of hookedItems, each with the mode its menu item passes.
        QCOMPARE(hooks.log, QStringList({"print 1", "descriptions 0"}));
    }

    // The items of the other parts' windows open them: a modal window is
    // named by its class and title as it comes up and closed, a file chooser
    // by its title, a message box by its text, a window left open by its class.
    void itemsOpenTheirWindows_data()
    {
        // The second column is the full record of what came up, with several entries joined by " |
        // ", so an unexpected extra window fails the row.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("opened");
        QTest::newRow("punch patterns") << "Editpunchpattern1" << "TPunchEditDlg";
        QTest::newRow("export of punches") << "Exportpunchesforcontrols1" << "file: Export punches of controls";
        QTest::newRow("import of punches") << "Importpunchesforcontrols1" << "file: Import punches of controls";
        QTest::newRow("plotter co-ordinates") << "Takecoordinatesbyplotter1"
                                              << "box: Internal plotter driver has not been set";
        QTest::newRow("plotter driver") << "Plotterdriver1" << "TFPlotrDef";
        QTest::newRow("printer file to BMP")
            << "Prn2BMP1"
            << "TFPrnToBmp Convert Epson file to BMP: Epson 24 needles (LQ1050), Laser color - OCAD 4 only "
               "-noncompressed print, Black-White, 16 Colours";
        QTest::newRow("foreign results") << "ImportSPORTidentformat1" << "TFAnalImpSI";
        // The class comes from the record list first; without one nothing opens.
        QTest::newRow("results with splits") << "ImportResults1" << "class list: Import results with splittimes";
        QTest::newRow("Swedish splits") << "ImportSWE1" << "file: Import of splittimes";
        QTest::newRow("WOC 2003") << "ImportWOC2003" << "file: Import of splittimes";
        QTest::newRow("WOC 2008") << "ImportWOC2008mn" << "file: Import of splittimes";
        QTest::newRow("analysis options") << "OptAnalysis1" << "TFAnalOptions";
        QTest::newRow("analysis table") << "Table1" << "TAnalTable";
        QTest::newRow("analysis chart") << "Chart1" << "TFAnalChart";
        // This window is not modal: the command returns while it is open, and it is found among
        // the top-level widgets afterwards.
        QTest::newRow("leg comparison") << "CompareLegs1" << "window TFAnalLegs";
    }
    void itemsOpenTheirWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, opened);
        Session s;
        UseDbTables = true; // the analysis windows need the database tables
        s.form->RefreshMenus();
        QVERIFY(s.form->Item(item)->isEnabled());
        QStringList seen;
        // Only notes the title and chooses no class, so the command must stop there.
        test::TScopedPort classList(CoursesPorts.ShowRecordList, [&](const QString &title, int) {
            seen << QStringLiteral("class list: ") + title;
        });
        // Returning false cancels each chooser, so no file is read or written.
        const FileDialogRunner previousFiles = SetFileDialogRunner([&](const TFileDialogRequest &request, QString &) {
            seen << QStringLiteral("file: ") + request.title;
            return false;
        });
        // A repeating timer and not a single shot, because one command may open several modal
        // windows in turn. It ticks inside their event loops, which is what lets the blocked
        // trigger call return.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            QString name = className(w);
            // For this window the title and the radio button texts are part of the expected string
            // as well.
            if (item == QLatin1String("Prn2BMP1")) {
                QStringList choices;
                for (QAbstractButton *b : w->findChildren<QRadioButton *>())
                    choices << b->text();
                name += QLatin1Char(' ') + w->windowTitle() + QStringLiteral(": ") + choices.join(QStringLiteral(", "));
            }
            seen << name;
            w->close();
        });
        closer.start();
        s.form->Item(item)->trigger();
        closer.stop();
        SetFileDialogRunner(previousFiles);
        // Message boxes are added after the windows and choosers, whatever the order they appeared
        // in.
        for (const QString &text : s.boxes.texts)
            seen << QStringLiteral("box: ") + text;
        // The windows are gathered first and deleted later. Deleting one may take another with it;
        // its QPointer then turns null, and deleting null does nothing.
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != s.form.get() && qobject_cast<TKWMForm *>(w)) {
                seen << QStringLiteral("window ") + className(w);
                left << w;
            }
        for (const QPointer<QWidget> &w : left)
            delete w.data(); // a window may own another
        UseDbTables = false;
        QCOMPARE(seen.join(QStringLiteral(" | ")), opened);
    }

    // The single description sets open their viewer in their mode; the card
    // items ask for the class where they need one and open nothing without.
    void printItemsOpenTheirSets()
    {
        Session s;
        QStringList asked;
        // Set anew for each row; 0 means that no class was chosen.
        int answer = 0;
        test::TScopedPort classList(CoursesPorts.ShowRecordList, [&](const QString &title, int) {
            asked << title;
            CourseSelection.ChosenClass = answer;
        });
        // Returns the modes of the viewers now open and disposes of them, so each row starts with
        // none.
        const auto opened = [] {
            QStringList windows;
            // The viewers sit inside a frame, so a search among top-level widgets would not be
            // enough.
            for (QWidget *w : QApplication::allWidgets()) {
                if (auto *d = qobject_cast<Tfm_pikto *>(w))
                    windows << QStringLiteral("descriptions %1").arg(d->Pikto()->DescriptionMode);
                else if (auto *c = qobject_cast<Tfm_punch *>(w))
                    windows << QStringLiteral("cards %1").arg(c->Cards()->Mode);
                else
                    continue;
                // The frame is removed, not just the viewer. Deletion is deferred, so widgets
                // still to come in this list stay valid.
                static_cast<Tfm_view *>(w)->Frame()->deleteLater();
            }
            // No event loop runs between the rows, so the deferred deletions are carried out here;
            // otherwise the next row would still find the old window.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return windows.join(QLatin1Char(','));
        };
        // The items that need a class appear twice: with answer 0 nothing opens, with answer 1 the
        // card viewer comes up.
        const struct {
            const char *item;
            int answer;
            const char *window;
        } rows[] = {
            {"Piktogramyskupiny1", 0, "descriptions 0"},  {"Piktogramyvsechkontrol1", 0, "descriptions 1"},
            {"Piktogramytrati1", 0, "descriptions 2"},    {"IOFdescrforclass1", 0, "descriptions 3"},
            {"Piktogramyoptim1", 0, "descriptions 4"},    {"IOFdescriptionsforrelay1", 0, "descriptions 5"},
            {"Punchingcard1", 0, ""},                     {"Punchingcard1", 1, "cards 1"},
            {"Forallclasses1", 0, "cards 2"},             {"Forallteamsinclass1", 0, ""},
            {"Forallteamsinclass1", 1, "cards 3"},
        };
        for (const auto &r : rows) {
            answer = r.answer;
            QVERIFY2(s.enabled(r.item), r.item);
            s.run(r.item);
            QCOMPARE(opened(), QString::fromLatin1(r.window));
        }
        // Two items ask for a class and each is run twice; the other items must not ask.
        QCOMPARE(asked.count(QStringLiteral("Punch pattern card")), 4);
    }

    // "Load event from WEB": the online results window with [Options] FTP,
    // else the program's web page in the browser.
    void loadEventFromWeb()
    {
        Session s;
        QList<QUrl> browsed;
        // Returning true reports the page as opened, so no browser is started.
        const DesktopOpener previous = SetDesktopOpener([&](const QUrl &url) {
            browsed << url;
            return true;
        });
        // The option is global and is put back once both branches have run.
        const bool ftp = RunOptions.FTP;
        RunOptions.FTP = false;
        s.run("LoadeventfromWEB1");
        QCOMPARE(browsed.size(), 1);
        QCOMPARE(browsed[0].host(), QStringLiteral("www.vesklan.cz"));
        RunOptions.FTP = true;
        s.run("LoadeventfromWEB1");
        RunOptions.FTP = ftp;
        SetDesktopOpener(previous);
        // Still the one page from the first run: with FTP on, the browser is not used.
        QCOMPARE(browsed.size(), 1);
        int windows = 0;
        // The window is not modal and remains open after the command, so it is counted here and
        // then removed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFFtp *>(w) && w->isVisible()) {
                ++windows;
                w->deleteLater();
            }
        QCOMPARE(windows, 1);
    }

    void commentFiltersAndExport()
    {
        MapSession s;
        // The setting is global and may start either way, so the test compares with its opposite
        // and restores it later.
        const bool active = VeskConfig.ShowActiveComments;
        s.run("Showactivecomments1");
        QCOMPARE(VeskConfig.ShowActiveComments, !active);
        QCOMPARE(s.form->Item("Showactivecomments1")->isChecked(), !active);
        const bool selected = VeskConfig.ShowCommentsForSelectedObjectsOnly;
        s.run("Showcommentforselectedobjects1");
        QCOMPARE(VeskConfig.ShowCommentsForSelectedObjectsOnly, !selected);
        s.run("Expandallcomments1");
        s.run("Collapseallcomments1");
        // Each of the two filters makes the map update its comments once; expanding and collapsing
        // go straight to the map.
        QCOMPARE(s.map.calls, QStringList({"UpdateCommentVisibility", "UpdateCommentVisibility", "ExpandAllComments",
                                           "CollapseAllComments"}));
        VeskConfig.ShowActiveComments = active;
        VeskConfig.ShowCommentsForSelectedObjectsOnly = selected;

        // One empty comment gives the export a known text to write.
        CommentsManager().FromXml(QStringLiteral("<Comments><Comment/></Comments>"));
        QString answer;
        TFileDialogRequest asked;
        const FileDialogRunner previous = SetFileDialogRunner([&](const TFileDialogRequest &r, QString &fileName) {
            asked = r;
            fileName = answer;
            return true;
        });
        const QString dir = s.folders.root();
        // A name without an extension gets .xml, so x becomes x.xml; x.txt and a.b already have
        // one and are kept.
        for (const char *chosen : {"x", "x.txt", "a.b"}) {
            answer = dir + QLatin1Char('/') + QString::fromLatin1(chosen);
            s.run("Exportcomments1");
        }
        SetFileDialogRunner(previous);
        // The comments are shared beyond this session, so the one added above is removed.
        CommentsManager().Clear();
        // The request is that of the last of the three runs.
        QCOMPARE(asked.filter, QStringLiteral("XML files |*.XML|"));
        QCOMPARE(asked.folder, GetDataFolder());
        QVERIFY(asked.save);
        for (const char *written : {"x.xml", "x.txt", "a.b"}) {
            QFile file(dir + QLatin1Char('/') + QString::fromLatin1(written));
            QVERIFY2(file.open(QIODevice::ReadOnly), written);
            QCOMPARE(file.readAll().trimmed(), QByteArray("<Comments><Comment/></Comments>"));
        }
        // The name as typed must not be left behind beside x.xml.
        QVERIFY(!QFile::exists(dir + QStringLiteral("/x")));
        QVERIFY(s.boxes.texts.isEmpty());
    }
};
// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
VESK_TEST(TestMainMapCommands)
#include "tst_MainMapCommands.moc"
