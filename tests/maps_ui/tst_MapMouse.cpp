/*
 * Drives a real map window with synthetic mouse and key events, then checks what got selected,
 * which edit mode remains and what the stored records hold. A test stores points, lines and
 * courses, turns map coordinates into window pixels, sends presses, moves and releases to the
 * viewport, and reads the records back. Much of the state is global: the edit mode and the buffers
 * of the event, course and control records, where a buffer holds the record loaded last. A record
 * is therefore loaded again after a mouse action before its fields are compared. Modal dialogs
 * block the click that opens them, so their answers are queued or timed beforehand.
 */
#include "../maps/LineFixture.h"
#include "MapWindowFixture.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "datastore/fields/LineFields.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "maps/MapComments.h"
#include "maps/MapLines.h"
#include "maps/MapTools.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/ToolMap.h"

#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;
namespace C = CourseField;
namespace F = EventField;
namespace K = ControlField;
namespace L = LineField;

namespace {

// Counts the control records not marked deleted, over the whole record range and so over the
// stages together. IsRecordDeleted is told only the kind, so it has to follow the load of the
// record it is asked about; the order around && matters. Afterwards ControlBuf holds another
// record than before the call.
int controlCount()
{
    int n = 0;
    for (qint32 r = 1; r <= LastRecordNo(rkControl); ++r)
        n += LoadRecordInPlace(rkControl, r) && !IsRecordDeleted(rkControl);
    return n;
}

// Lists the codes along branch 1 from start to finish. Positions counts only what lies between
// them, so the loop runs from 0 to Positions + 1: a course 1, 45, 46, 21 has two positions and
// gives four codes. Overwrites CourseBuf.
QList<int> courseCodes(qint32 course)
{
    LoadRecordInPlace(rkCourse, course);
    QList<int> out;
    for (int p = 0; p <= GetI16(CourseBuf, C::Positions) + 1; ++p)
        out << GetU16(CourseBuf, C::Code(p, 1));
    return out;
}

} // namespace

// Members are destroyed in reverse order, so the folders declared first outlast the event stored
// in them.
class TestMapMouse : public QObject {
    Q_OBJECT

    TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;
    std::unique_ptr<TMapForm> map;

    // Mouse events must go to the viewport, while the key events of these tests go to the map
    // window itself.
    QWidget *vp() const { return map->viewport(); }
    QPoint at(double x, double y) const { return {map->MapToWindowX(x), map->MapToWindowY(y)}; }
    // The map point a window pixel stands for: objects put there are hit
    // exactly by a press on it.
    QPointF snap(double x, double y) const
    {
        // Going to whole pixels and back takes the rounding into the coordinates, so an expected
        // value built this way can equal what the window computes from the same pixel. A plain 100
        // could miss by a fraction of a pixel.
        const QPoint p = at(x, y);
        return {map->ScreenToMapX(p.x()), map->ScreenToMapY(p.y())};
    }
    // Stores a point object at a snapped place and returns its record number, which is not the
    // same as its `number`, the code shown on the map.
    qint32 point(int number, double x, double y)
    {
        const QPointF p = snap(x, y);
        return ev->AddPoint(number, p.x(), p.y());
    }
    // On a press the button is both the one that changed and one of those held; on a release it is
    // no longer held.
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(vp(), QEvent::MouseButtonPress, p, button, button, mods);
    }
    // No button changes during a move. Pass Qt::NoButton as `buttons` for a move with nothing
    // held, as freehand drawing needs.
    void move(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(vp(), QEvent::MouseMove, p, Qt::NoButton, buttons, mods);
    }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(vp(), QEvent::MouseButtonRelease, p, button, Qt::NoButton, mods);
    }
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        press(p, button);
        release(p, button);
    }
    // Sends one move halfway before the move to the end, so the window goes through an
    // intermediate drag state as it would under a real hand. The modifiers are the same for all
    // four events.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(from, Qt::LeftButton, mods);
        move((from + to) / 2, Qt::LeftButton, mods);
        move(to, Qt::LeftButton, mods);
        release(to, Qt::LeftButton, mods);
    }
    // Looks the control up in the current stage and leaves it in ControlBuf, so a caller may read
    // more of its fields directly afterwards. `real` picks the field's storage type and must match
    // the offset: coordinates are reals, label offsets and angles 16-bit integers.
    double controlField(int number, int offset, bool real = false)
    {
        LoadControl(CurrentStage, number);
        return real ? GetReal(ControlBuf, offset) : GetI16(ControlBuf, offset);
    }

private slots:
    // Qt Test runs this before each test function and again for each data row. The event has to
    // exist before the map window, and the window is shown and centred before a test converts
    // coordinates, since at() and snap() depend on its view.
    void init()
    {
        ev = std::make_unique<TFixtureEvent>(folders.root(), 3);
        SetMapOptions();
        ClearLinePointKeys();
        MapCommentsManager().ClearComments();
        map = std::make_unique<TMapForm>();
        map->resize(400, 300);
        map->show();
        MapForm = map.get();
        map->CenterAt(1, 100, 100);
        // These are globals that outlive the window. Resetting them here keeps a change in one
        // test, such as the NewLinePurpose of suggestedPath, out of the next.
        VeskConfig.ClickDistance = 5;
        VeskConfig.Smooth = 2;
        PrevMapEditMode = 2;
        NewLinePurpose = 0;
    }
    // The global pointer is cleared before the window dies so that it never dangles, and the
    // window goes before the event whose records it shows.
    void cleanup()
    {
        MapCommentsManager().ClearComments();
        MapForm = nullptr;
        map.reset();
        ev.reset();
        ClearLinePointKeys();
        ClearMapWindowPorts();
    }

    // Check 1: placing and selecting.
    void clustersAlternate()
    {
        point(45, 100, 100);
        point(46, 101, 100);
        // The two points lie one map unit apart, so a press between them is within reach of both.
        // Repeating it at the same pixel has to step to the other point and then wrap round: 45,
        // 46, 45.
        const QPoint between = at(100.5, 100);
        QList<int> picked;
        for (int i = 0; i < 3; ++i) {
            click(between);
            QCOMPARE(map->SelKind, 2);
            picked << map->SelNumber;
        }
        QCOMPARE(picked, (QList<int>{45, 46, 45}));
    }

    // A right press opens the menu of what it selected, after reading what
    // the menu shows.
    void rightPressOpensMenus()
    {
        point(1, 60, 100);
        point(45, 100, 100);
        point(651, 100, 80);
        point(21, 140, 100);
        const qint32 course = TCourseBuilder("A").Codes({1, 45, 21}).Group(1, 1).Append();
        // The course is switched to shown so that the presses below can meet its leg and its
        // controls as parts of the course, not just as point objects.
        ev->Edit(rkCourse, course, [](quint8 *c) { c[C::ShownInList] = 1; });
        // Hides the menu after reading its state, so that it is not still open when the next press
        // is sent.
        auto opened = [](QMenu *menu) {
            const bool shown = menu->isVisible();
            menu->hide();
            return shown;
        };
        // Starts from another object type, so that the crossing type found after the press must
        // have been set by that press.
        MapObjectType = 1;
        click(at(100, 80), Qt::RightButton);
        QCOMPARE(map->SelNumber, 651);
        QCOMPARE(int(MapObjectType), int(potCrossing));
        QVERIFY(opened(map->PopupMenu1));
        // 120 is halfway between control 45 at 100 and the finish at 140, so only the leg is near:
        // kind 3 with part 13.
        click(at(120, 100), Qt::RightButton);
        QCOMPARE(map->SelKind, 3);
        QCOMPARE(map->SelPart, 13);
        QVERIFY(opened(map->PopupMenu3));
        // The same place would select the bare point if no course used it. Here the selection is
        // part 2, the control within the course, at position 1, and the menu flags report the
        // group built there.
        click(at(100, 100), Qt::RightButton);
        QCOMPARE(map->SelPart, 2);
        QCOMPARE(map->SelPosition, 1);
        QVERIFY(map->PopupFlags.Group);
        QVERIFY(opened(map->PopupMenu2));
        const qint32 line = StoredLine({snap(60, 120), snap(140, 120)});
        // Without a selection the left press has to find the line by itself. It selects the line
        // but must leave the menu closed; the right press that follows opens it.
        map->Deselect();
        click(at(100, 120));
        QCOMPARE(map->SelNumber, line);
        QVERIFY(!map->pmRoute->isVisible());
        click(at(100, 120), Qt::RightButton);
        QVERIFY(opened(map->pmRoute));
    }

    // A selected leg with a mandatory crossing shows the crossing in the
    // selection colour.
    void selectedCrossingLeg()
    {
        point(1, 60, 100);
        point(45, 90, 100);
        point(21, 110, 100);
        const qint32 course = TCourseBuilder("A").Codes({1, 45, 21}).Append();
        // 65534 in a leg's line field is the marker for a mandatory crossing, not a line record.
        // Leg 1 runs from 45 at x 90 to the finish at x 110, so its middle is at 100.
        ev->Edit(rkCourse, course, [](quint8 *c) { SetU16(c, C::LegLine(1, 1), 65534); });
        map->SetSelection(3, course, 13, 1, 1, 1, course);
        const QImage shot = map->viewport()->grab().toImage();
        const QRgb selected = SelectedItemColour().rgb();
        int pixels = 0;
        const QPoint middle = at(100, 100);
        // Searches a box of 121 by 121 pixels around the middle of the leg for the exact selection
        // colour. The valid() test comes first because the box may reach beyond the image, where
        // pixel() must not be called.
        for (int y = middle.y() - 60; y <= middle.y() + 60; ++y)
            for (int x = middle.x() - 60; x <= middle.x() + 60; ++x)
                pixels += shot.valid(x, y) && shot.pixel(x, y) == selected;
        QVERIFY2(pixels > 20, qPrintable(QString::number(pixels)));
    }

    void rightClickLeavesAndReturnsToPlacing()
    {
        // The toolbar takes part because the mode and its pressed button have to change together:
        // the right press is made on the map, yet the button checked afterwards is the toolbar's.
        TToolMap bar(nullptr, true);
        point(45, 100, 100);
        bar.ToolClick(QStringLiteral("sbContAdd"));
        QCOMPARE(int(MapEditMode), 1);
        const int before = controlCount();
        // In placing mode a right press must place nothing. It switches to editing, mode 2, and
        // remembers mode 1 in PrevMapEditMode, which the second right press, on empty map, uses to
        // come back.
        click(at(100, 100), Qt::RightButton);
        QCOMPARE(controlCount(), before);
        QCOMPARE(int(MapEditMode), 2);
        QCOMPARE(int(PrevMapEditMode), 1);
        QVERIFY(bar.Tool(QStringLiteral("sbEdit"))->isChecked());
        click(at(80, 90), Qt::RightButton);
        QCOMPARE(int(MapEditMode), 1);
        QCOMPARE(int(MapObjectType), 1);
        QVERIFY(bar.Tool(QStringLiteral("sbContAdd"))->isChecked());
        QCOMPARE(controlCount(), before);
        // A left press now places a control where it is made.
        ev->Inputs.push_back(QStringLiteral("77"));
        click(at(80, 90));
        QVERIFY(LoadControl(1, 77));
    }

    void draggingObjects_data()
    {
        // Both rows run the same drag. Locked controls must keep their place, and their comment
        // must keep its untouched anchor.
        QTest::addColumn<bool>("locked");
        QTest::newRow("free") << false;
        QTest::newRow("controls locked") << true;
    }
    void draggingObjects()
    {
        QFETCH(bool, locked);
        // Set directly in the event buffer before the press, so the lock is in force when the drag
        // starts.
        EventBuf[F::StageLocked(1)] = locked ? 1 : 0;
        point(45, 100, 100);
        auto comment = std::make_unique<TComment>();
        comment->ObjectType = cotControl;
        comment->ControlId = 45;
        TComment &c = MapCommentsManager().AddComment(std::move(comment), false);
        const QPointF to = snap(110, 95);
        drag(at(100, 100), at(110, 95));
        QCOMPARE(map->SelKind, 2);
        const QPointF now(controlField(45, K::X, true), controlField(45, K::Y, true));
        QCOMPARE(now, locked ? snap(100, 100) : to);
        // The anchor starts at zero and is filled in when the commented control really moves, so a
        // nonzero value shows that the drag reached the comment too.
        QCOMPARE(c.Anchor.x != 0, !locked);
        // Delete removes the selected object through "Remove"; a locked stage
        // keeps it with the message.
        ev->Answers.push_back(mrNo);
        // Cleared so that the count below covers the Delete key alone. Both rows end with one
        // message and the control still stored: the free row because the queued answer is No, the
        // locked row because of the lock.
        ev->Messages.clear();
        QTest::keyClick(map.get(), Qt::Key_Delete);
        QVERIFY(LoadControl(1, 45));
        QCOMPARE(ev->Messages.size(), 1);
        QCOMPARE(ev->Messages[0].contains(QStringLiteral("Controls are locked")), locked);
    }

    // A control dragged takes its legs along on the screen and, with
    // automatic lengths, gives its courses their new lengths.
    void movedControlTakesItsLegs()
    {
        // Has to be on before the drag, since the new course length is expected from the move
        // itself; RecalcCourseLengths is called here only for the starting value.
        ev->SetAutoLength(true);
        point(1, 60, 100);
        point(45, 100, 100);
        point(21, 140, 100);
        const qint32 course = TCourseBuilder("A").Codes({1, 45, 21}).Append();
        ev->Edit(rkCourse, course, [](quint8 *c) { c[C::ShownInList] = 1; });
        RecalcCourseLengths(0);
        // Reloads the course on each call, so the second call sees the length written by the drag
        // and not an old buffer.
        const auto length = [course] {
            LoadRecordInPlace(rkCourse, course);
            return GetReal(CourseBuf, C::Length);
        };
        // Adds up the two straight legs in map units from the stored coordinates. Before the drag
        // that is 40 + 40 = 80.
        const auto path = [this] {
            const QPointF a(controlField(1, K::X, true), controlField(1, K::Y, true));
            const QPointF b(controlField(45, K::X, true), controlField(45, K::Y, true));
            const QPointF c(controlField(21, K::X, true), controlField(21, K::Y, true));
            return std::hypot(b.x() - a.x(), b.y() - a.y()) + std::hypot(c.x() - b.x(), c.y() - b.y());
        };
        const double before = length(), pathBefore = path();
        QVERIFY(before > 0);
        const QRgb colour = CourseColour().rgb();
        // 80, 100 is the middle of the first leg. Finding the course colour here first gives
        // meaning to its absence at the same spot after the drag.
        QVERIFY(CountColour(Grab(*map), at(80, 100), 1, colour) > 0);
        drag(at(100, 100), at(100, 130));
        QCOMPARE(map->SelKind, 2);
        // What the window shows now, without a repaint of the whole window.
        const QImage shot = map->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(CountColour(shot, at(80, 100), 1, colour), 0);
        // With 45 at 100, 130 the legs from 60, 100 and to 140, 100 have their middles at 80, 115
        // and 120, 115, so both must show the course colour there.
        QVERIFY(CountColour(shot, at(80, 115), 2, colour) > 0);
        QVERIFY(CountColour(shot, at(120, 115), 2, colour) > 0);
        // Compares ratios, which need no scale. Each leg grows from 40 to about 50 units (40
        // across, 30 along y), so the path goes from 80 to 100 and the stored length must grow by
        // the same factor of about 1.25.
        QVERIFY(qAbs(length() / before - path() / pathBefore) < 1e-3);
    }

    void positionComment()
    {
        MapEditMode = 12;
        MapObjectType = quint8(MapCommentObjectType);
        int forms = 0;
        // The click does not return while the comment dialog is open, so the dialog must be
        // accepted from within its own event loop. The timer is started before the click and looks
        // for the form every 5 ms; counting the forms shows that the dialog came up once.
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [&] {
            if (auto *form = qobject_cast<TCommentForm *>(QApplication::activeModalWidget())) {
                ++forms;
                form->accept();
            }
        });
        timer.start();
        click(at(120, 110));
        QCOMPARE(forms, 1);
        QCOMPARE(MapCommentsManager().Count(), 1);
        const TComment &c = MapCommentsManager().At(0);
        QCOMPARE(int(c.ObjectType), int(cotPosition));
        // The place is compared with a tolerance because the click falls on a whole pixel, not
        // exactly on 120, 110.
        QVERIFY(std::abs(c.CommentedLocation.x - 120) < 0.2 && std::abs(c.CommentedLocation.y - 110) < 0.2);
    }

    // Check 2: the one-shot modes.
    void codeLabelRotationAndCut()
    {
        const qint32 control = point(45, 100, 100);
        point(651, 100, 90);
        map->SetSelection(2, 45, 0, 0, 0, 0, control);
        MapEditMode = 4;
        const QPointF c45 = snap(100, 100);
        // The stored offsets fit a distance rounded to whole map units and kept in tenths: 2.6
        // becomes 3 and is stored as 30, 0.4 becomes 0.
        click(at(c45.x() + 2.6, c45.y() + 0.4));
        QCOMPARE(controlField(45, K::LabelDX), 30.0);
        QCOMPARE(controlField(45, K::LabelDY), 0.0);
        // Reads ControlBuf directly, which works because the controlField call above has just
        // loaded control 45.
        QCOMPARE(int(ControlBuf[K::LabelPlacement]), 5);
        QCOMPARE(int(MapEditMode), 2);

        // The angle is stored in hundredths of a radian, cut to a whole number. The crossing is at
        // y 90: a click at y 110 lies a quarter turn round, 1.5707 or 157, and one at y 70 three
        // quarters, 4.712 or 471.
        for (auto [y, angle] : {std::pair{110.0, 157}, std::pair{70.0, 471}}) {
            // Loaded first because CurrentRecordNo answers for the control record loaded last, and
            // the selection needs the record of 651. The mode is set in each pass, since one click
            // ends it.
            LoadControl(1, 651);
            map->SetSelection(2, 651, 0, 0, 0, 0, CurrentRecordNo(rkControl));
            MapEditMode = 10;
            click(at(100, y));
            QCOMPARE(int(controlField(651, K::CrossingAngle)), angle);
            QCOMPARE(int(MapEditMode), 2);
        }

        // Mode 9 works as a toggle on the circle: the click at 100 degrees sets bit 4 of the gap
        // mask and the same click again clears it. Unlike labels and rotation the mode stays on
        // afterwards, so several cuts can follow each other.
        MapEditMode = 9;
        const double a = 100 * M_PI / 180;
        const QPoint cut = at(100 + 1.5 * std::cos(a), 100 + 1.5 * std::sin(a));
        click(cut);
        LoadControl(1, 45);
        QCOMPARE(GetU32(ControlBuf, K::CircleGaps), 1u << 4);
        click(cut);
        LoadControl(1, 45);
        QCOMPARE(GetU32(ControlBuf, K::CircleGaps), 0u);
        QCOMPARE(int(MapEditMode), 9);
    }

    void moveTemplate()
    {
        // Corners away from zero show that the drag is added to the old position and does not
        // replace it.
        SetReal(EventBuf, F::StageMapCornerX(1), 20);
        SetReal(EventBuf, F::StageMapCornerY(1), 30);
        MapEditMode = 6;
        const QPoint from = at(100, 100), to = at(110, 95);
        drag(from, to);
        // The expected shift is taken from the two pixels, because they only approximate the asked
        // 10 and -5. The tolerance check then makes sure that the pixels stand for about that
        // distance.
        const double dx = map->ScreenToMapX(to.x()) - map->ScreenToMapX(from.x());
        const double dy = map->ScreenToMapY(to.y()) - map->ScreenToMapY(from.y());
        QVERIFY(std::abs(dx - 10) < 0.2 && std::abs(dy + 5) < 0.2);
        QCOMPARE(GetReal(EventBuf, F::StageMapCornerX(1)), 20 + dx);
        QCOMPARE(GetReal(EventBuf, F::StageMapCornerY(1)), 30 + dy);
        QCOMPARE(int(MapEditMode), 2);
    }

    // "Move controls": every point object and line vertex of the stage by the drag.
    void moveEverything()
    {
        point(45, 100, 100);
        // This point belongs to stage 2 while the drag happens in stage 1, so it must stay at 50.
        // It is read back by record number, as controlField would look in the current stage.
        const qint32 other = ev->AddPoint(46, 50, 50, 2);
        const qint32 line = StoredLine({snap(80, 90), snap(90, 90)});
        MapEditMode = 7;
        const QPoint from = at(100, 100), to = at(110, 95);
        drag(from, to);
        const QPointF by(map->ScreenToMapX(to.x()) - map->ScreenToMapX(from.x()),
                         map->ScreenToMapY(to.y()) - map->ScreenToMapY(from.y()));
        QCOMPARE(QPointF(controlField(45, K::X, true), controlField(45, K::Y, true)), snap(100, 100) + by);
        QCOMPARE(LineVertices(line).value(1), snap(90, 90) + by);
        LoadRecordInPlace(rkControl, other);
        QCOMPARE(GetReal(ControlBuf, K::X), 50.0);
        QCOMPARE(int(MapEditMode), 2);
    }

    // "Marked route": the next press on a line gives the saved leg that route.
    void markedRoutePick()
    {
        point(1, 60, 100);
        point(45, 100, 100);
        point(21, 140, 100);
        const qint32 course = TCourseBuilder("A").Codes({1, 45, 21}).Append();
        const qint32 line = StoredLine({snap(60, 110), snap(100, 110)});
        // The leg waits in SavedSelection, not in the current selection, because the press in mode
        // 11 is on a line. Leg 0 of branch 1 runs from start 1 to 45, and that leg must receive
        // the line's record number.
        map->SavedSelection = {3, course, 13, 0, 0, 1, course};
        MapEditMode = 11;
        click(at(80, 110));
        LoadRecordInPlace(rkCourse, course);
        QCOMPARE(int(GetU16(CourseBuf, C::LegLine(0, 1))), int(line));
        QCOMPARE(int(MapEditMode), 2);
    }

    // The number labels of positions 62..70 share their words with the
    // hard-leg sets of a relay's fork sections.
    void numberPosition()
    {
        point(1, 60, 100);
        point(45, 100, 100);
        point(21, 140, 100);
        const qint32 single = TCourseBuilder("A").Codes({1, 45, 21}).Append();
        // With part 2 the index field of the selection carries the control code, here 45, and the
        // position field says where it stands in the course. For a leg, part 13, the index is the
        // leg's number instead.
        map->SetSelection(3, single, 2, 45, 1, 1, single);
        MapEditMode = 5;
        click(at(102.6, 96.6));
        LoadRecordInPlace(rkCourse, single);
        // Same rounding as for code labels: the click is 2.6 and -3.4 from the control, which
        // gives 3 and -3 units, stored as 30 and -30.
        QCOMPARE(GetI16(CourseBuf, C::LabelX(1, 1)), qint16(30));
        QCOMPARE(GetI16(CourseBuf, C::LabelY(1, 1)), qint16(-30));
        QCOMPARE(int(MapEditMode), 2);

        // The start is position 0 and controls 31 to 36 fill 1 to 6, so the fork begins at 7 and
        // its 60 controls per branch reach position 66. Position 64 then has label words that are
        // shared with the leg sets of the fork.
        TCourseBuilder relay("R", 3);
        relay.Start(1);
        for (int code = 31; code <= 36; ++code)
            relay.Common(code);
        std::vector<int> b1, b2;
        for (int i = 0; i < 60; ++i)
            b1.push_back(100 + i), b2.push_back(200 + i);
        relay.Fork({b1, b2}).Finish(21).LegMask(7, 1, 0b10);
        const qint32 r = relay.Append();
        const QStringList before = ev->Messages;
        map->SetSelection(3, r, 2, 45, 64, 1, r);
        MapEditMode = 5;
        click(at(102.6, 96.6));
        LoadRecordInPlace(rkCourse, r);
        // The label must be refused here: the fork's leg set keeps its bits, the label reads as 0,
        // and one message more than before is given. The mode still ends as after a successful
        // placement.
        QCOMPARE(GetU16(CourseBuf, C::ForkLegMask(7, 1)), quint16(0b10));
        QCOMPARE(GetI16(CourseBuf, C::LabelY(64, 1)), qint16(0));
        QCOMPARE(ev->Messages.size(), before.size() + 1);
        QCOMPARE(int(MapEditMode), 2);
    }

    // Check 3: the print window.
    void printWindow()
    {
        const QPointF p1 = snap(80, 110), p2 = snap(120, 90);
        // Writes the window from 80, 110 to 120, 90, so x1 is below x2 but y1 above y2. Called
        // again before the Shift case to undo the drag that came before.
        auto store = [&] {
            SetReal(EventBuf, F::PrintWindowX1, p1.x());
            SetReal(EventBuf, F::PrintWindowY1, p1.y());
            SetReal(EventBuf, F::PrintWindowX2, p2.x());
            SetReal(EventBuf, F::PrintWindowY2, p2.y());
        };
        auto stored = [] {
            return QList<QPointF>{{GetReal(EventBuf, F::PrintWindowX1), GetReal(EventBuf, F::PrintWindowY1)},
                                  {GetReal(EventBuf, F::PrintWindowX2), GetReal(EventBuf, F::PrintWindowY2)}};
        };
        store();
        const QList<QPointF> original = stored();
        // A plain click on the corner selects the window, kind 15, and must not shift it by even
        // the pixel rounding.
        click(at(80, 110));
        QCOMPARE(map->SelKind, 15);
        QCOMPARE(stored(), original);

        // The x1 edge dragged past x2: stored the other way round.
        const QPointF far = snap(130, 100);
        drag(at(80, 100), at(130, 100));
        // x1 goes from 80 to 130, past x2 at 120. The values change places, so x1 becomes 120 and
        // x2 becomes 130 and x1 stays the smaller one.
        QCOMPARE(stored(), (QList<QPointF>{{p2.x(), p1.y()}, {far.x(), p2.y()}}));

        // Shift moves the y1 edge with the window's height.
        store();
        const QPointF up = snap(100, 115);
        drag(at(100, 110), at(100, 115), Qt::ShiftModifier);
        const QList<QPointF> moved = stored();
        QCOMPARE(moved[0], QPointF(p1.x(), up.y()));
        // The height is 110 - 90 = 20, so with y1 at 115 the other edge has to follow to about 95.
        // Both x values stay as they were.
        QCOMPARE(moved[1], QPointF(p2.x(), up.y() - (p1.y() - p2.y())));
    }

    // Check 3: bent legs.
    void bentLegs()
    {
        point(1, 60, 100);
        // A second start off the course, used as the target on which legs are dropped.
        point(2, 60, 80);
        point(45, 100, 100);
        point(46, 140, 100);
        point(21, 180, 100);
        const qint32 course = TCourseBuilder("A").Codes({1, 45, 46, 21}).Append();
        ev->Edit(rkCourse, course, [](quint8 *c) { c[C::ShownInList] = 1; });
        auto comment = std::make_unique<TComment>();
        comment->ObjectType = cotControlInCourse;
        comment->CourseId = course;
        // Position 2 is control 46, the one after the leg that is bent below, so the comment shows
        // whether positions are renumbered when a control is inserted.
        comment->CoursePart = 2;
        TComment &onSecond = MapCommentsManager().AddComment(std::move(comment), false);
        const int controls = controlCount();

        // Empty map without Shift: nothing.
        drag(at(120, 100), at(120, 110));
        QCOMPARE(map->SelKind, 3);
        QCOMPARE(map->SelIndex, 1);
        QCOMPARE(courseCodes(course), (QList<int>{1, 45, 46, 21}));
        QCOMPARE(controlCount(), controls);

        // A middle leg on start 2: nothing.
        drag(at(120, 100), at(60, 80));
        QCOMPARE(courseCodes(course), (QList<int>{1, 45, 46, 21}));

        // The first leg on start 2: the course starts there; no position moved.
        drag(at(80, 100), at(60, 80));
        QCOMPARE(courseCodes(course), (QList<int>{2, 45, 46, 21}));
        QCOMPARE(onSecond.CoursePart, 2);

        // Shift alone: a new control with the next free number after the leg's start.
        press(at(120, 100));
        // Shift goes down after the mouse press and reaches the window as a key event. The move
        // and release that follow carry no modifier, so it is ShiftAlone, held between key press
        // and release, that permits the new control.
        QTest::keyPress(map.get(), Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(map->ShiftAlone);
        move(at(120, 110));
        release(at(120, 110));
        QTest::keyRelease(map.get(), Qt::Key_Shift, Qt::NoModifier);
        QVERIFY(!map->ShiftAlone);
        // The drop at 120, 110 meets no point, so control 31 is made and put between 45 and 46,
        // the ends of the bent leg.
        QCOMPARE(courseCodes(course), (QList<int>{2, 45, 31, 46, 21}));
        QVERIFY(LoadControl(1, 31));
        QCOMPARE(controlCount(), controls + 1);
        // The comment on the control after the leg moved on with it.
        QCOMPARE(onSecond.CoursePart, 3);
    }

    // In a relay stage a second press on the same leg of a fork that leaves a
    // branch free takes the whole fork section; elsewhere it stays the leg.
    void forkLegOnSecondPress_data()
    {
        QTest::addColumn<bool>("relayStage");
        QTest::addColumn<int>("part");
        QTest::newRow("relay stage") << true << 14;
        QTest::newRow("single stage") << false << 13;
    }
    void forkLegOnSecondPress()
    {
        QFETCH(bool, relayStage);
        QFETCH(int, part);
        // The relay flag of the stage is the only difference between the rows; the course with its
        // fork is the same.
        EventBuf[F::StageRelay(1)] = relayStage ? 1 : 0;
        point(1, 60, 100);
        point(45, 100, 110);
        point(46, 100, 90);
        point(21, 140, 100);
        // The empty third list is the branch without controls, the free branch that the second
        // press depends on.
        const qint32 course = TCourseBuilder("R", 2).Start(1).Fork({{45}, {46}, {}}).Finish(21).Append();
        ev->Edit(rkCourse, course, [](quint8 *c) { c[C::ShownInList] = 1; });
        // 80, 105 is the middle of the leg from 60, 100 to control 45 at 100, 110, which belongs
        // to branch 1. The second press at the same place changes only the part, 13 to 14, and not
        // the branch.
        click(at(80, 105));
        QCOMPARE(map->SelKind, 3);
        QCOMPARE(map->SelPart, 13);
        QCOMPARE(map->SelBranch, 1);
        click(at(80, 105));
        QCOMPARE(map->SelPart, part);
        QCOMPARE(map->SelBranch, 1);
    }

    // A bent leg paints no course while it moves: only its own pixels.
    void bentLegPaintsOnlyItself()
    {
        point(1, 60, 100);
        point(45, 100, 100);
        point(21, 140, 100);
        const qint32 course = TCourseBuilder("A").Codes({1, 45, 21}).Append();
        ev->Edit(rkCourse, course, [](quint8 *c) { c[C::ShownInList] = 1; });
        press(at(80, 100));
        // Lets the repaint caused by the press finish before the counters are read, or it would be
        // counted as part of the moves.
        QApplication::processEvents();
        Grab(*map);
        const int layers = map->LayerRenderCount, paints = map->PaintCount;
        for (int i = 1; i <= 5; ++i) {
            // Events are processed after every move, since Qt joins pending updates and would
            // otherwise paint fewer times.
            move(at(80, 100 + i));
            QApplication::processEvents();
        }
        QVERIFY(map->LegDragged);
        QVERIFY(map->PaintCount > paints);
        // The paint count must rise while the layer count stays: the moving leg is drawn over
        // layers already rendered, and the last painted area is narrower than the window.
        QCOMPARE(map->LayerRenderCount, layers);
        QVERIFY(map->LastPaintRect.width() < map->viewport()->width());
        release(at(80, 105));
    }

    // Check 4: drawing.
    void straightLine()
    {
        MapEditMode = 8;
        // These are window pixels, not map units, so they can be passed to the mouse helpers
        // without at().
        const QPoint a(100, 150), b(200, 150);
        press(a);
        move(QPoint(150, 150));
        move(b);
        release(b);
        // Releasing the button ends a segment but not the line; a click on the last point ends the
        // line. The move through 150 leaves no vertex, because with the button held only the end
        // of the straight segment counts.
        QVERIFY(map->LineDrawing);
        click(b);
        QVERIFY(!map->LineDrawing);
        QVERIFY(map->DrawnPoints.isEmpty());
        const qint32 r = LastRecordNo(rkLine);
        QCOMPARE(LineVertices(r), (QList<QPointF>{{map->ScreenToMapX(a.x()), map->ScreenToMapY(a.y())},
                                              {map->ScreenToMapX(b.x()), map->ScreenToMapY(b.y())}}));
        QCOMPARE(int(MapEditMode), 8);
    }

    void freehandLine()
    {
        MapEditMode = 8;
        const int y = 150;
        click(QPoint(100, y));
        // With no button held the line follows the mouse in steps of 5 pixels.
        for (int x = 105; x <= 300; x += 5)
            move(QPoint(x, y), Qt::NoButton);
        click(QPoint(300, y));
        QList<QPointF> expected;
        // The many moves are thinned to a vertex every 70 pixels: 100, 170, 240. The last gap is
        // only 60, but the click that ends the line keeps its own point, 300.
        for (int x : {100, 170, 240, 300})
            expected << QPointF(map->ScreenToMapX(x), map->ScreenToMapY(y));
        QCOMPARE(LineVertices(LastRecordNo(rkLine)), expected);
    }

    // A move back onto the last release is not stored twice; a point that
    // shares only x or only y with it is.
    void releasePointStoredOnce()
    {
        MapEditMode = 8;
        press(QPoint(100, 100));
        move(QPoint(150, 100));
        release(QPoint(150, 100));
        for (QPoint p : {QPoint(150, 110), QPoint(150, 100), QPoint(150, 105), QPoint(155, 100)})
            move(p, Qt::NoButton);
        QStringList points;
        // The first eight characters of an entry are the x and y in pixels, each four wide, as in
        // " 150 110"; the rest is left out of the comparison.
        for (const QString &e : map->DrawnPoints)
            points << e.left(8);
        QCOMPARE(points, (QStringList{" 100 100", " 150 100", " 150 110", " 150 105", " 155 100"}));
    }

    void suggestedPath()
    {
        auto comment = std::make_unique<TComment>();
        comment->ObjectType = cotPosition;
        comment->CommentedLocation = {100, 100};
        TComment &c = MapCommentsManager().AddComment(std::move(comment), false);
        // Showing the comments must have set LastCommentLabel before the path is drawn, because
        // the new line is expected to carry the id of this comment.
        map->ShowComments();
        QVERIFY(map->LastCommentLabel);
        MapEditMode = 8;
        NewLinePurpose = 2;
        drag(QPoint(100, 200), QPoint(160, 200));
        click(QPoint(160, 200));
        QVERIFY(LoadRecord(rkLine, LastRecordNo(rkLine)));
        QCOMPARE(int(GetU16(LineBuf, L::CommentId)), int(c.Id));
        // A path drawn for a comment gets its own dash and gap, and the mode falls back to 2,
        // whereas a plain line leaves drawing on in mode 8.
        QCOMPARE(int(LineBuf[L::DashLength]), 60);
        QCOMPARE(int(LineBuf[L::GapLength]), 10);
        QCOMPARE(int(MapEditMode), 2);
    }

    void changePartOfLine_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("forwards") << false;
        QTest::newRow("backwards") << true;
    }
    void changePartOfLine()
    {
        QFETCH(bool, backwards);
        // Ten vertices from x 75 to 120 in steps of 5, all at y 95.
        QList<QPointF> ten;
        for (int i = 1; i <= 10; ++i)
            ten << snap(70 + 5 * i, 95);
        const qint32 r = StoredLine(ten);
        map->SetSelection(7, r, 0, 0, 0, 0, r);
        map->Changepart1Click();
        QCOMPARE(int(MapEditMode), 8);
        // The stroke begins near the vertex at x 85 and ends near the one at 105, leaving the line
        // in between.
        QList<QPoint> stroke = {at(85, 97), at(90, 100), at(100, 100), at(105, 97)};
        if (backwards)
            std::reverse(stroke.begin(), stroke.end());
        for (int i = 0; i + 1 < stroke.size(); ++i)
            drag(stroke[i], stroke[i + 1]);
        click(stroke.last());
        // The vertices at 75, 80 and 85 stay, those at 90, 95 and 100 give way to the four stroke
        // points, and the line goes on from 105. A stroke drawn backwards is turned round, so the
        // line keeps its direction.
        QList<QPointF> expected = ten.mid(0, 3);
        for (QPoint p : backwards ? QList<QPoint>(stroke.rbegin(), stroke.rend()) : stroke)
            expected << QPointF(map->ScreenToMapX(p.x()), map->ScreenToMapY(p.y()));
        expected << ten.mid(6);
        QCOMPARE(LineVertices(r), expected);
        QCOMPARE(int(map->NewLineMode), 1);
        QCOMPARE(int(MapEditMode), 2);
    }

    // Check 5: line editing.
    void dropSegment()
    {
        QList<QPointF> six;
        // Six vertices 8 units apart, at x 80, 88, 96, 104, 112 and 120.
        for (int i = 0; i < 6; ++i)
            six << snap(80 + 8 * i, 100);
        const qint32 r = StoredLine(six);
        // The line has to be selected before its parts can be dragged. 84 lies between two
        // vertices, so the line as a whole is taken, part 0.
        click(at(84, 100));
        QCOMPARE(map->SelKind, 7);
        QCOMPARE(map->SelPart, 0);
        const QPoint to = at(108, 106);
        drag(at(108, 100), to);
        QCOMPARE(map->SelPart, 2);
        // 108 is between the fourth vertex at 104 and the fifth at 112, so the new one becomes the
        // fifth. SelIndex counts vertices from 1 while the list counts from 0, hence now[4] below.
        QCOMPARE(map->SelIndex, 5);
        QCOMPARE(map->SelRecord, -1);
        const QList<QPointF> now = LineVertices(r);
        QCOMPARE(now.size(), 7);
        QCOMPARE(now[4], QPointF(map->ScreenToMapX(to.x()), map->ScreenToMapY(to.y())));

        // A vertex dragged moves.
        const QPoint moved = at(80, 94);
        drag(at(80, 100), moved);
        QCOMPARE(map->SelIndex, 1);
        QCOMPARE(LineVertices(r)[0], QPointF(map->ScreenToMapX(moved.x()), map->ScreenToMapY(moved.y())));
    }

    void deleteVertexAndLine()
    {
        ev->SetAutoLength(true);
        const qint32 r = StoredLine({snap(80, 100), snap(120, 100)});
        const qint32 other = StoredLine({snap(80, 120), snap(120, 120)});
        point(1, 80, 100);
        point(45, 120, 100);
        point(21, 120, 80);
        // The stored length of 9.9 is wrong on purpose, so a correct value at the end proves that
        // deleting the line had the length computed again.
        const qint32 course = TCourseBuilder("A").Codes({1, 45, 21}).Line(0, 1, r).Length(9.9).Append();
        ev->Edit(rkCourse, course, [&](quint8 *c) {
            SetU16(c, C::MarkedRoute, quint16(r));
            // The first leg runs exactly along line r. With the course not shown, the presses
            // below take the line and not the leg.
            c[C::ShownInList] = 0;
        });

        click(at(100, 100));
        // The first press selects the line, and only then does a press on its end select the
        // vertex. Delete removes that vertex alone, and the selection falls back to the whole
        // line, which lives on with one vertex.
        click(at(80, 100));
        QCOMPARE(map->SelPart, 2);
        QCOMPARE(map->SelIndex, 1);
        QTest::keyClick(map.get(), Qt::Key_Delete);
        QCOMPARE(LineVertices(r).size(), 1);
        QCOMPARE(map->SelKind, 7);
        QCOMPARE(map->SelPart, 0);

        // With part 0 selected, Delete removes the whole line. Both places in the course that name
        // its record, the leg and the marked route, must be cleared too, while the other line
        // keeps its vertices.
        map->SetSelection(7, r, 0, 0, 0, 0, r);
        QTest::keyClick(map.get(), Qt::Key_Delete);
        QCOMPARE(map->SelKind, 0);
        QVERIFY(!LoadLine(r));
        QCOMPARE(LineVertices(other).size(), 2);
        LoadRecordInPlace(rkCourse, course);
        QCOMPARE(int(GetU16(CourseBuf, C::LegLine(0, 1))), 0);
        QCOMPARE(int(GetU16(CourseBuf, C::MarkedRoute)), 0);
        // Recomputed straight: 40 mm + 20 mm at 1:10000.
        QVERIFY(std::abs(GetReal(CourseBuf, C::Length) - 0.6) < 0.005);
    }

    void areaByItsBox()
    {
        // The last argument makes the stored line an area. The press in the middle is 20 units or
        // more from its outline, so it can be hit only through its extent.
        const qint32 area = StoredLine({snap(70, 80), snap(130, 80), snap(130, 120), snap(70, 120)}, 1);
        click(at(100, 100));
        QCOMPARE(map->SelKind, 7);
        QCOMPARE(map->SelNumber, area);
    }
};

// The moc output is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same file.
VESK_TEST(TestMapMouse)
#include "tst_MapMouse.moc"
