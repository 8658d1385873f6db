// A new course setter's first map: the program started as main() starts it,
// a new event with the defaults, controls, a start and a finish placed with
// the bar's tools, a course made in the bar and its controls added by
// bending its legs, the control's popup menu, a line drawn and deleted, a
// comment, the descriptions of the course, and the event saved, closed and
// opened again.
#include "TestFolders.h"
#include "TestMain.h"
#include "UserDriver.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/LineFields.h"
#include "analysis/ui/AnalWWW.h"
#include "courses/ui/ETrati.h"
#include "descriptions/ui/Pikt_edi.h"
#include "maps/CourseDrawing.h"
#include "maps/MapComments.h"
#include "maps/ui/LineType.h"
#include "maps/MapLines.h"
#include "maps/MapTools.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapForm.h"
#include "maps/ui/ToolMap.h"
#include "shell/MainForm.h"
#include "shell/OptApp.h"
#include "shell/OptEvent.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <memory>

using namespace vesk;
using namespace vesk::test;
namespace C = CourseField;

namespace {

// Builds the event by hand and sends it with sendEvent, which runs the widget's handlers before it
// returns, so a caller can check the result on its next line. The button argument is the one that
// changes, buttons the ones held once the event has happened; Qt handlers may ask for either.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

// Reads the codes of a course in running order, start and finish included, or gives an empty list
// when the record does not load. It leaves the course in the shared CourseBuf, and some steps
// below read the length from there afterwards.
QList<int> courseCodes(qint32 course)
{
    QList<int> out;
    if (!LoadRecordInPlace(rkCourse, course))
        return out;
    // Positions counts only what lies between start and finish, so the loop runs from 0 to
    // Positions + 1. A course without controls gives p = 0 and 1, the codes 1 and 21; with three
    // controls p runs to 4 and five codes come out.
    for (int p = 0; p <= GetI16(CourseBuf, C::Positions) + 1; ++p)
        out << GetU16(CourseBuf, C::Code(p, 1));
    return out;
}

int liveRecords(TRecordKind kind)
{
    int n = 0;
    // Record numbers begin at 1, and deleted records may still lie among them. IsRecordDeleted is
    // told only the kind and judges the record just loaded, so the load has to stand first in the
    // condition. The walk moves the kind's shared buffer, so load a record again before reading
    // its fields.
    for (qint32 r = 1; r <= LastRecordNo(kind); ++r)
        n += LoadRecordInPlace(kind, r) && !IsRecordDeleted(kind);
    return n;
}

} // namespace

// The slots run in the order they are declared and share one running program and one event, so
// each builds on what the earlier ones left: the course that loses control 32 in controlMenu is
// expected without it after the restart. Adding, removing or moving a step changes the counts and
// codes that later steps compare.
class TestMapEditingWalk : public TScenario {
    Q_OBJECT

    int m_comments = 0;

    // Where the objects go, in window pixels of the map.
    const QPoint m_start{60, 220}, m_finish{320, 220};
    const QPoint m_controls[3] = {{100, 80}, {200, 60}, {300, 100}};

    // Asked for anew at each use instead of being kept, since the last step closes the program and
    // starts it again with another map window.
    TMapForm *map() const { return MapWindowForm(); }
    QWidget *vp() const { return map()->viewport(); }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(vp(), QEvent::MouseButtonPress, p, button, button);
    }
    void move(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        sendMouse(vp(), QEvent::MouseMove, p, Qt::NoButton, buttons);
    }
    // The released button is named, but none is held any more, hence NoButton for the buttons;
    // press passes the same button for both.
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(vp(), QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        press(p, button);
        release(p, button);
    }
    // Goes by way of the midpoint, so the map sees a move under a held button before the one that
    // reaches the target.
    void drag(QPoint from, QPoint to)
    {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    // A failed QVERIFY2 leaves only this helper: the failure is recorded, but the calling step
    // goes on with its next line.
    void tool(const char *name)
    {
        QToolButton *b = ToolMap->Tool(QString::fromLatin1(name));
        QVERIFY2(b && b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Works out the window position from the coordinates stored in the control, so it follows the
    // object when the view or the object has moved. A control that does not load gives the point
    // 0,0. ControlBuf is left holding this control.
    QPoint objectAt(int number)
    {
        if (!LoadControl(CurrentStage, number))
            return {};
        return {map()->MapToWindowX(GetReal(ControlBuf, ControlField::X)),
                map()->MapToWindowY(GetReal(ControlBuf, ControlField::Y))};
    }
    qint32 courseA() const { return FindCourseByName(CurrentStage, QStringLiteral("A")); }

private slots:
    void initTestCase()
    {
        openRun();
    }
    void cleanupTestCase()
    {
        closeRun();
    }

    void newEventShowsTheMap()
    {
        StartWithNewEvent(*m_prompts, m_instance, m_form, QString());
        // Checks that fail inside StartWithNewEvent only return from that function, so the step
        // has to ask for itself before it touches the windows.
        if (QTest::currentTestFailed())
            return;
        // The bar comes back through the View menu.
        if (!ToolMap || !ToolMap->isVisible())
            run("ShowCSBar1");
        QVERIFY(map() && vp()->isVisible());
        QVERIFY(ToolMap && ToolMap->isVisible());
        // The points clicked later are fixed pixels, the farthest to the right and bottom being
        // the finish at 320,220. A smaller map would put clicks outside the viewport.
        QVERIFY2(vp()->width() > 340 && vp()->height() > 240,
                 qPrintable(QStringLiteral("%1x%2").arg(vp()->width()).arg(vp()->height())));
    }

    void objectsPlacedWithTheBar()
    {
        // Each control asks for its code, the next free one offered.
        tool("sbContAdd");
        // The answers are queued before the clicks, because each click asks for its code while it
        // is being handled. They are used in order, so the first point becomes 31.
        for (const QString code : {"31", "32", "33"})
            m_prompts->InputAnswer(code);
        for (const QPoint p : m_controls)
            click(p);
        tool("sbStart");
        click(m_start);
        tool("sbFinish");
        click(m_finish);
        for (int n : {31, 32, 33, 1, 21})
            QVERIFY2(LoadControl(CurrentStage, n), qPrintable(QString::number(n) + m_prompts->TextsSince(0).join(" | ")));
        // The click went from pixels to map coordinates and comes back rounded, so a difference of
        // two pixels in all is allowed.
        QVERIFY((objectAt(32) - m_controls[1]).manhattanLength() <= 2);
        QCOMPARE(liveRecords(rkControl), 5);
        tool("sbEdit");
        // The objects are drawn where they were clicked.
        map()->RefreshView();
        const QImage shot = vp()->grab().toImage();
        for (const QPoint p : {m_controls[0], m_controls[1], m_controls[2], m_start, m_finish}) {
            int inked = 0;
            // Counts the pixels of a 31 by 31 square, 961 in all, that differ from one pixel 30 to
            // the right and 30 down, which serves as the background. More than 50 must differ for
            // the object to count as drawn.
            for (int dy = -15; dy <= 15; ++dy)
                for (int dx = -15; dx <= 15; ++dx)
                    inked += shot.pixel(p + QPoint(dx, dy)) != shot.pixel(p + QPoint(30, 30));
            QVERIFY2(inked > 50, qPrintable(QStringLiteral("nothing drawn at %1,%2").arg(p.x()).arg(p.y())));
        }
    }

    // A course made in the bar runs from start 1 to finish 1; its legs bent
    // onto the controls take them in.
    void courseBuiltByBendingLegs()
    {
        m_prompts->InputAnswer(QStringLiteral("A"));
        // Remembers how many boxes have been shown so far, so that the check after the click looks
        // only at those the new course brought up.
        const size_t mark = m_prompts->Boxes.size();
        QTest::mouseClick(ToolMap->sbCourseAdd, Qt::LeftButton);
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty() || m_prompts->TextsSince(mark).size() == 1,
                 qPrintable(m_prompts->Unplanned(mark)));
        QVERIFY(courseA() > 0);
        QCOMPARE(ToolMap->SelectedCourseName(), QStringLiteral("A"));
        QCOMPARE(courseCodes(courseA()), (QList<int>{1, 21}));

        // The leg to bend is the last one, from the control just taken in to the finish. With the
        // points above, the first drag goes from about 190,220 to 100,80; the next leg then runs
        // from 31 to the finish and is taken at about 210,150. If from were not moved on, the next
        // drag would start off the leg.
        QPoint from = objectAt(1);
        for (int n : {31, 32, 33}) {
            const QPoint to = objectAt(21);
            drag((from + to) / 2, objectAt(n));
            from = objectAt(n);
        }
        QCOMPARE(courseCodes(courseA()), (QList<int>{1, 31, 32, 33, 21}));
        // A new event numbers the course's controls.
        QCOMPARE(ControlLabelText(32, 2, true, 0), QStringLiteral("2"));
        // The length is the straight legs' at the stage's scale.
        double mm = 0;
        const int codes[] = {1, 31, 32, 33, 21};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(LoadControl(CurrentStage, codes[i]));
            // The coordinates are copied out at once, because loading the next control overwrites
            // ControlBuf.
            const QPointF a(GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y));
            QVERIFY(LoadControl(CurrentStage, codes[i + 1]));
            const QPointF b(GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y));
            mm += std::hypot(b.x() - a.x(), b.y() - a.y());
        }
        // Millimetres on the map times the scale in thousands give metres, and a thousandth of
        // that kilometres: 100 mm at 1:10 000 is 100 * 10 / 1000 = 1 km.
        const double km = mm * StageMapScale(CurrentStage) / 1000; // the scale in thousands
        LoadRecordInPlace(rkCourse, courseA());
        // Allows 2 percent and 5 metres more, so for 2 km of legs the stored length may be off by
        // less than 0.045 km.
        QVERIFY2(km > 0 && std::abs(GetReal(CourseBuf, C::Length) - km) < 0.02 * km + 0.005,
                 qPrintable(QStringLiteral("length %1 km, legs %2 km").arg(GetReal(CourseBuf, C::Length)).arg(km)));
        QVERIFY2(!ToolMap->edLength->text().isEmpty() && ToolMap->edLength->text() != QStringLiteral("0"),
                 qPrintable(ToolMap->edLength->text()));
    }

    // The control's menu of a selected course: a junction is not offered on a
    // one-leg course, and the control goes out of the course.
    void controlMenu()
    {
        press(objectAt(32), Qt::RightButton);
        release(objectAt(32), Qt::RightButton);
        QMenu *menu = map()->PopupMenu2;
        // The menu is waited for instead of being checked at once, as it may appear only when the
        // event loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
        QVERIFY(!map()->Branchcontrol1->isEnabled());
        QVERIFY(map()->Removecontrolfromcourse1->isEnabled());
        menu->hide();
        // Both lengths are taken before the control goes out, since the removal and the reload
        // after it replace them.
        const QString longer = ToolMap->edLength->text();
        const double longerKm = GetReal(CourseBuf, C::Length);
        map()->Removecontrolfromcourse1->trigger();
        // Besides giving the codes, courseCodes loads the changed course into CourseBuf, and that
        // is where the shorter length is read next.
        QCOMPARE(courseCodes(courseA()), (QList<int>{1, 31, 33, 21}));
        // The bar shows the shorter course.
        QVERIFY(GetReal(CourseBuf, C::Length) < longerKm);
        QVERIFY2(ToolMap->edLength->text() != longer, qPrintable(longer));
        QCOMPARE(ToolMap->edControls->text(), QStringLiteral("2"));
        // Taking a control out of a course leaves the control itself in the event.
        QVERIFY(LoadControl(CurrentStage, 32));

        // The point object's menu opens the description editor.
        map()->Deselect();
        // With the course deselected, a right click on the same control brings up PopupMenu1, the
        // menu of the object, instead of PopupMenu2.
        tool("sbEdit");
        press(objectAt(32), Qt::RightButton);
        release(objectAt(32), Qt::RightButton);
        QTRY_VERIFY_WITH_TIMEOUT(map()->PopupMenu1->isVisible(), 2000);
        QVERIFY(map()->IOFDescription1->isVisible() && map()->IOFDescription1->isEnabled());
        map()->PopupMenu1->hide();

        // Everything the bar and the menus say is in the program's language.
        QStringList czech;
        const QRegularExpression accents(QStringLiteral("[ěščřžýáíéůúňťďĚŠČŘŽÝÁÍÉŮÚŇŤĎ]"));
        // Catches only texts with an accented letter; a Czech word written without any passes
        // unnoticed.
        auto look = [&](const QString &what) {
            if (what.contains(accents))
                czech << what;
        };
        for (QWidget *w : ToolMap->findChildren<QWidget *>()) {
            look(w->toolTip());
            if (auto *l = qobject_cast<QLabel *>(w))
                look(l->text());
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                look(b->text());
        }
        for (QMenu *m : map()->findChildren<QMenu *>())
            for (QAction *a : m->actions())
                look(a->text());
        QVERIFY2(czech.isEmpty(), qPrintable(czech.join(QStringLiteral(" | "))));
    }

    // Course setting > Courses lists the course with what the map made of it.
    void coursesEditorShowsTheCourse()
    {
        run("Courses1");
        auto *editor = TopLevel<TfEditTrati>();
        QVERIFY2(editor, "Course setting > Courses opened no editor");
        // Row 0 holds the headings, so one course makes two rows and its cells are read from row
        // 1.
        QCOMPARE(editor->Grid->RowCount(), 2);
        QString name, length, controls;
        editor->Grid->GetCellText(1, 1, name);
        editor->Grid->GetCellText(2, 1, length);
        editor->Grid->GetCellText(4, 1, controls);
        QCOMPARE(name, QStringLiteral("A"));
        QCOMPARE(controls, QStringLiteral("2"));
        QVERIFY2(length.toDouble() > 0, qPrintable(length));
        CloseWindow(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isVisible(), 2000);
    }

    void lineDrawnAndDeleted()
    {
        const int before = liveRecords(rkLine);
        // The line tool asks what kind of line comes: a forbidden route.
        const bool picked = WithModal([this] { tool("sbLineAdd"); }, [](QWidget *w) {
            auto *picker = qobject_cast<TFLineSelect *>(w);
            QVERIFY2(picker, qPrintable(w->metaObject()->className()));
            // The picker is modal and holds up the tool click until it closes, so its button is
            // pressed from this handler. The choice of sb2 is checked below as line type 2.
            QTest::mouseClick(picker->sb2, Qt::LeftButton);
        });
        QVERIFY2(picked, "the line tool offered no kinds of line");
        const QPoint a(150, 160), b(250, 160);
        // The first leg is drawn by dragging from a to b, and the further click on b ends the line
        // there without adding a third point.
        press(a);
        move(b);
        release(b);
        click(b);
        QCOMPARE(liveRecords(rkLine), before + 1);
        QVERIFY(LoadRecordInPlace(rkLine, LastRecordNo(rkLine)));
        QCOMPARE(GetU16(LineBuf, LineField::LineType), quint16(2));
        QCOMPARE(GetI16(LineBuf, LineField::PointCount), qint16(2));
        tool("sbEdit");
        // The line is selected at its middle, 200,160, away from its end points and from the
        // controls.
        click((a + b) / 2);
        QTest::keyClick(map(), Qt::Key_Delete);
        QCOMPARE(liveRecords(rkLine), before);
    }

    void commentPlaced()
    {
        const int before = MapCommentsManager().Count();
        WithModal([this] { run("Addlocationbasedcomment1"); }, [](QWidget *) {});
        const QPoint p(120, 180);
        WithModal([this, p] { click(p); }, [](QWidget *w) {
            auto *edit = w->findChild<QPlainTextEdit *>();
            QVERIFY2(edit, qPrintable(w->metaObject()->className()));
            QTest::keyClicks(edit, QStringLiteral("Water here"));
            auto *ok = w->findChild<QAbstractButton *>(QStringLiteral("btOK"));
            QVERIFY(ok);
            ok->click();
        });
        QCOMPARE(MapCommentsManager().Count(), before + 1);
        // Kept in a member so that the last step can compare the count after the program has been
        // started again.
        m_comments = MapCommentsManager().Count();
    }

    // "IOF Descriptions" of the control's menu opens the description editor
    // at that control.
    void descriptionOfAControl()
    {
        tool("sbEdit");
        press(objectAt(33), Qt::RightButton);
        release(objectAt(33), Qt::RightButton);
        QTRY_VERIFY_WITH_TIMEOUT(map()->PopupMenu1->isVisible() || map()->PopupMenu2->isVisible(), 2000);
        QMenu *menu = map()->PopupMenu1->isVisible() ? map()->PopupMenu1 : map()->PopupMenu2;
        // Either menu ends the wait, but only PopupMenu1 carries the item looked for; with the
        // other one item stays null and the check below fails with its message.
        QAction *item = menu == map()->PopupMenu1 ? map()->IOFDescription1 : nullptr;
        menu->hide();
        QVERIFY2(item && item->isEnabled(), "no IOF Descriptions for a control");
        int selected = 0;
        const bool shown = WithModal([item] { item->trigger(); }, [&selected](QWidget *w) {
            auto *editor = qobject_cast<Tfm_PikEdi *>(w);
            QVERIFY2(editor, qPrintable(w->metaObject()->className()));
            // Read while the editor is open, since the handler is the place where its window is
            // sure to exist.
            selected = editor->SeznKont->SelectedNumber();
        });
        QVERIFY2(shown, "IOF Descriptions opened no editor");
        QCOMPARE(selected, 33);
    }

    // Analyses > Export for WWW on an event with a course and no runners yet.
    void webExport()
    {
        const QString folder = m_folders->root() + QStringLiteral("/web");
        QDir().mkpath(folder);
        QString asked;
        // Answers the folder question without a dialog and notes the caption it was asked with.
        // The chooser that was set before is returned, and is put back after the export.
        const FolderChooser old = SetFolderChooser([&](const QString &caption, const QString &) {
            asked = caption;
            return folder;
        });
        // Planned before the export starts, so that this question is answered with No and does not
        // count as an unplanned box.
        m_prompts->Expect(QStringLiteral("Show pages?"), mrNo);
        const size_t mark = m_prompts->Boxes.size();
        const bool shown = WithModal([this] { run("ExportforWWW1"); }, [](QWidget *w) {
            auto *form = qobject_cast<TFAnalWWW *>(w);
            QVERIFY2(form, qPrintable(w->metaObject()->className()));
            QTest::mouseClick(form->btExport, Qt::LeftButton);
            QTest::mouseClick(form->btClose, Qt::LeftButton);
        });
        QVERIFY2(shown, "Export for WWW opened no window");
        SetFolderChooser(old);
        QCOMPARE(asked, QStringLiteral("Select folder"));
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/index.htm")));
    }

    // File > Save names the event; File > Exit closes the program; the next
    // start opens it again with the map's work in it.
    void savedClosedAndReopened()
    {
        // The path is given without an extension; the saved file is looked for under the path with
        // EventFileExt added.
        const QString path = GetDataFolder() + QStringLiteral("/MapWalk");
        m_prompts->EventFileAnswer(path);
        run("FileSaveItem");
        QVERIFY2(QFileInfo::exists(path + EventFileExt), qPrintable(m_prompts->FileRequests.join(", ")));
        run("FileExitItem");
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 5000);
        CloseProgram(std::move(m_form));

        m_instance = std::make_unique<TSingleInstance>();
        // Started with an empty name, so the check on EventBasePath shows that the program found
        // the last event by itself.
        m_form = StartProgram(QString(), *m_instance);
        QVERIFY(m_form);
        QCOMPARE(QFileInfo(EventBasePath).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        QVERIFY(courseA() > 0);
        QCOMPARE(courseCodes(courseA()), (QList<int>{1, 31, 33, 21}));
        // Still three controls, a start and a finish: 32 left the course but not the event.
        QCOMPARE(liveRecords(rkControl), 5);
        QCOMPARE(MapCommentsManager().Count(), m_comments);
        QVERIFY(ToolMap && ToolMap->ListBox1->count() == 1);
        QVERIFY2(!map()->CommentLabels().isEmpty(), "the comment has no label on the map");

        // Delete on a control a course uses keeps it, and says why.
        map()->Deselect();
        tool("sbEdit");
        click(objectAt(31));
        QCOMPARE(map()->SelNumber, 31);
        // The refusal is expected before the key is pressed, because the box comes up while the
        // key is being handled. Any other box would show up as unplanned.
        m_prompts->Expect(QStringLiteral("Course A contains the control 31"), mrOk);
        const size_t mark = m_prompts->Boxes.size();
        QTest::keyClick(map(), Qt::Key_Delete);
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        QVERIFY(LoadControl(CurrentStage, 31));
    }
};

VESK_TEST(TestMapEditingWalk)
#include "tst_MapEditingWalk.moc"
