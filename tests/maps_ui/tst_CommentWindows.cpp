/*
 * Checks the comment form, the comment labels on the map and the comment list against a small
 * event with one course. Each test starts in init() with a fresh event, a shown map window and an
 * empty comment manager, and cleanup() takes them down again in reverse. Comments are either
 * handed straight to a form or added to the manager, from which the labels and the list are built.
 * The global MapForm, the window ports and the language table are shared state, so cleanup()
 * resets them between tests.
 */
#include "../shell/LangTable.h"
#include "MapWindowFixture.h"
#include "TestMain.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "foundation/VeskConfig.h"
#include "maps/MapComments.h"
#include "maps/ui/CommentWindows.h"
#include "maps/MapsPorts.h"
#include "maps/ui/ToolMap.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vesk;
using namespace vesk::test;

namespace {

// Makes a comment outside the manager, owned by the caller. The default id of 0 is what the form
// takes for a new comment.
std::unique_ptr<TComment> comment(TCommentObjectType type, TCommentStatus status, qint32 id = 0)
{
    auto c = std::make_unique<TComment>();
    c->ObjectType = type;
    c->Status = status;
    c->Id = id;
    return c;
}

// Closes every modal window that opens while it lives and counts them.
struct TModalCloser {
    int closed = 0;
    QTimer timer;
    TModalCloser()
    {
        timer.setInterval(5);
        // A modal dialog blocks the test inside its own event loop, where this timer still fires
        // and rejects it as Cancel would. The lambda keeps a pointer to this object; the timer is
        // a member and dies with it, so no call can come later.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++closed;
                d->reject();
            }
        });
        timer.start();
    }
};

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for statusOfEntries()
// around each data row.
class TestCommentWindows : public QObject {
    Q_OBJECT

    TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;
    std::unique_ptr<TMapForm> map;
    // Record of course A, appended anew by each init().
    qint32 course = 0;

private slots:
    void init()
    {
        // The event is made before the options, which are written into its buffer.
        ev = std::make_unique<TFixtureEvent>(folders.root(), 1);
        SetMapOptions();
        // Gives codes 31 to 37 at x 50 to 110, all at y 100. The course uses 31 to 36, so 37 stays
        // off it.
        for (int i = 0; i <= 6; ++i)
            ev->AddPoint(31 + i, 50 + 10 * i, 100);
        ev->AddPoint(1, 40, 100);
        ev->AddPoint(21, 130, 100);
        course = TCourseBuilder("A").Codes({1, 31, 32, 33, 34, 35, 36, 21}).Append();
        // The course starts unticked in the course bar, so that visibilityFollowsTheCourseBar()
        // can tick it.
        ev->Edit(rkCourse, course, [](quint8 *c) { c[CourseField::ShownInList] = 0; });
        map = std::make_unique<TMapForm>();
        map->resize(400, 300);
        map->show();
        MapForm = map.get();
        MapCommentsManager().ClearComments();
    }
    void cleanup()
    {
        // Deleting a null pointer does nothing, so this also suits the tests that never open the
        // list.
        delete CommentListForm;
        MapCommentsManager().ClearComments();
        // The global is cleared before its window goes, and the window goes before the event it
        // draws.
        MapForm = nullptr;
        map.reset();
        ev.reset();
        // A port may hold a lambda that refers to a test's local variables, as in
        // listOrderAndCount(), and must not outlive them.
        ClearMapWindowPorts();
        LangKeys.clear();
        LangTexts.clear();
        AppConfig.Language = 2;
    }

    void statusOfEntries_data()
    {
        // Each row gives the status and id at the start, the text entered, the status expected
        // afterwards and whether the status list can be used.
        QTest::addColumn<int>("status");
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("statusList");
        QTest::newRow("first entry keeps New") << int(csWriting) << 0 << "first" << int(csNew) << false;
        QTest::newRow("an entry on New makes it Pending") << int(csNew) << 1 << "more" << int(csPending) << true;
        QTest::newRow("no entry keeps New") << int(csNew) << 1 << "  " << int(csNew) << true;
        QTest::newRow("Removed stays") << int(csRemoved) << 1 << "more" << int(csRemoved) << false;
    }
    void statusOfEntries()
    {
        QFETCH(int, status);
        QFETCH(qint32, id);
        QFETCH(QString, entry);
        QFETCH(int, after);
        QFETCH(bool, statusList);
        auto c = comment(cotControl, TCommentStatus(status), id);
        TCommentForm form(nullptr, c.get());
        // Read before ApplyChanges(), so it shows the list's state for the status the form was
        // opened with.
        QCOMPARE(form.cmxStatus->isEnabled(), statusList);
        form.memComment->setPlainText(entry);
        form.ApplyChanges();
        QCOMPARE(int(c->Status), after);
        // A blank entry such as two spaces adds no iteration to the comment.
        QCOMPARE(c->Iterations.size(), entry.trimmed().isEmpty() ? 0 : 1);
    }

    void emptyFormCannotBeConfirmed()
    {
        auto c = comment(cotControl, csWriting);
        TCommentForm form(nullptr, c.get());
        QVERIFY(!form.btOK->isEnabled());
        QVERIFY(!form.btSuggest->isEnabled());
        // A subject alone is enough to allow OK; further down the comment text alone is enough
        // too.
        form.edSubject->setText(QStringLiteral("Bad place"));
        QVERIFY(form.btOK->isEnabled() && form.btSuggest->isEnabled());
        auto position = comment(cotPosition, csWriting);
        TCommentForm other(nullptr, position.get());
        other.memComment->setPlainText(QStringLiteral("x"));
        // A comment on a position can be confirmed but not sent as a suggestion, and it has no
        // leg, so the leg list is hidden.
        QVERIFY(other.btOK->isEnabled() && !other.btSuggest->isEnabled());
        QVERIFY(other.cmxFrom->isHidden());
    }

    void czechImportance()
    {
        QTemporaryDir dir;
        loadTable(dir.path(), "Vysoká|Vysoká|High\nNormální|Normální|Normal\nNízká|Nízká|Low\n", 1);
        auto c = comment(cotControl, csNew, 1);
        TCommentForm form(nullptr, c.get());
        QCOMPARE(form.cmxImportance->itemText(0), QStringLiteral("Vysoká"));
        // The list holds the translated words, so ApplyChanges() has to turn the Czech entry back
        // into ciHigh.
        form.cmxImportance->setCurrentIndex(form.cmxImportance->findText(QStringLiteral("Vysoká")));
        form.ApplyChanges();
        QCOMPARE(c->Importance, ciHigh);
        QVERIFY(form.Changed);
    }

    void legPositions()
    {
        auto c = comment(cotLeg, csNew, 1);
        c->CourseId = course;
        c->CoursePart = 3;
        c->CoursePartTo = 4;
        {
            TCommentForm form(nullptr, c.get());
            // The course has eight places, the start at 0, codes 31 to 36 at 1 to 6 and the finish
            // at 7. A leg can't start at the finish or end at the start, so each list leaves one
            // place out.
            QCOMPARE(form.cmxFrom->count(), 7); // 0..6
            QCOMPARE(form.cmxTo->count(), 7);   // 1..7, the finish
            // The leg must start before it ends. With the end at 4 a start of 5 is refused and the
            // list goes back to 3; below, an end of 2 is refused in the same way.
            form.cmxFrom->setCurrentText(QStringLiteral("5"));
            QCOMPARE(form.cmxFrom->currentText(), QStringLiteral("3"));
            form.cmxTo->setCurrentText(QStringLiteral("2"));
            QCOMPARE(form.cmxTo->currentText(), QStringLiteral("4"));
            // Cancel after touching the lists leaves the leg where it was.
            form.cmxFrom->setCurrentText(QStringLiteral("1"));
            // The start has to be changed first: with the start still at 3, an end of 2 would be
            // refused.
            form.cmxTo->setCurrentText(QStringLiteral("2"));
            form.reject();
        }
        QCOMPARE(c->CoursePart, 3);
        QCOMPARE(c->CoursePartTo, 4);
        // OK on a new leg comment takes the lists and rebuilds the path.
        c->Id = 0;
        // With the id back at 0 the form handles the same comment as a new one. It opens with the
        // leg 3 to 4 left by the cancelled form.
        TCommentForm form(nullptr, c.get());
        form.cmxFrom->setCurrentText(QStringLiteral("1"));
        form.cmxTo->setCurrentText(QStringLiteral("3"));
        form.memComment->setPlainText(QStringLiteral("steep"));
        form.btOK->click();
        QCOMPARE(c->CoursePart, 1);
        QCOMPARE(c->CoursePartTo, 3);
        // Places 1 to 3 are codes 31, 32 and 33, so the path has three points and begins at
        // control 31, (50, 100).
        QCOMPARE(c->CommentedPath.size(), 3);
        QCOMPARE(c->CommentedPath.first(), (TPointReal{50, 100}));
    }

    void labelGeometryAndMouse()
    {
        TComment &c = MapCommentsManager().AddComment(comment(cotPosition, csNew), false);
        c.Subject = QStringLiteral("Here");
        c.CommentedLocation = {100, 200};
        auto *label = new TCommentViewControl(map.get(), &c);
        label->PlaceLabel(100, 200, 1);
        // The label is set off by 2.75 and 5.5, which equal half and the whole of the course
        // circle diameter from SetMapOptions().
        QCOMPARE(c.LabelLocation, (TPointReal{102.75, 205.5}));
        // LabelLocation is the label's lower-left corner. QRect::bottomLeft() gives the last row
        // inside the rectangle, one above the edge, hence the added pixel.
        QCOMPARE(label->geometry().bottomLeft() + QPoint(0, 1), QPoint(map->MapToWindowX(102.75), map->MapToWindowY(205.5)));
        QCOMPARE(TCommentViewControl::LabelSize(0.5, false), QSize(100, 16));
        // Folded, the label keeps its height and a tenth of its width.
        QCOMPARE(TCommentViewControl::LabelSize(0.5, true), QSize(10, 16));

        // Brings the label into the window; it is placed again because its window position depends
        // on the view.
        map->CenterAt(1, 150, 180);
        label->PlaceLabel(100, 200, map->Zoom());
        label->show();
        TModalCloser closer;
        // The right tenth folds the label without the form; a folded one unfolds.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 3, 5));
        QVERIFY(label->Collapsed);
        QCOMPARE(label->width(), 20);
        // The same spot on an open label would open the form, so this shows that a folded one only
        // unfolds.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!label->Collapsed);
        QCOMPARE(closer.closed, 0);
        QCOMPARE(int(MapEditMode), 2);
        // A click on the rest opens the form.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
        // The form may open after the click has returned, so the test waits until the closer has
        // rejected it.
        QTRY_COMPARE_WITH_TIMEOUT(closer.closed, 1, 2000);
        // A drag moves the label only.
        const TPointReal before = c.LabelLocation;
        SendMouse(label, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        // Edit mode 13 lasts from the press to the release, which puts back the mode that was set
        // before.
        QCOMPARE(int(MapEditMode), 13);
        SendMouse(label, QEvent::MouseMove, {25, 15}, Qt::NoButton, Qt::LeftButton);
        SendMouse(label, QEvent::MouseMove, {45, 25}, Qt::NoButton, Qt::LeftButton);
        SendMouse(label, QEvent::MouseButtonRelease, {45, 25}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(int(MapEditMode), 2);
        QCOMPARE(closer.closed, 1);
        const double mm = map->MmPerPixel() / map->Zoom();
        // The pointer goes 40 pixels right and 20 down. Map y grows upwards, so y falls by 20
        // pixels' worth; the tolerance is one pixel in map units.
        QVERIFY(std::abs(c.LabelLocation.x - (before.x + 40 * mm)) < mm);
        QVERIFY(std::abs(c.LabelLocation.y - (before.y - 20 * mm)) < mm);
        // The place commented on stays put while its label is dragged.
        QCOMPARE(c.CommentedLocation, (TPointReal{100, 200}));
        QCOMPARE(label->geometry().bottomLeft() + QPoint(0, 1),
                 QPoint(map->MapToWindowX(c.LabelLocation.x), map->MapToWindowY(c.LabelLocation.y)));
    }

    // Collapsing a label asks for the paint of its own rectangle only.
    void collapsePaintsOnlyTheLabel()
    {
        TComment &c = MapCommentsManager().AddComment(comment(cotPosition, csNew), false);
        c.CommentedLocation = {100, 200};
        map->CenterAt(1, 110, 200);
        map->ShowComments();
        // Lets the first paint of the whole view finish, so that LastPaintRect below comes from
        // the collapse alone.
        QApplication::processEvents();
        TCommentViewControl *label = map->CommentLabels().value(0);
        QVERIFY(label);
        // Taken while the label is open, as the larger rectangle has to be cleared when it folds.
        const QRect before = label->geometry();
        label->Collapse();
        QApplication::processEvents();
        QVERIFY(before.contains(map->LastPaintRect));
        QVERIFY(map->LastPaintRect.width() < map->viewport()->width());
        // Comments replaced under the labels (an event closed or read anew)
        // leave labels that draw nothing.
        MapCommentsManager().ClearComments();
        // The label outlives its comment and must answer with null; unfolding and painting it
        // afterwards have to cope with that.
        QVERIFY(!label->ioComment());
        label->Expand();
        Grab(*map);
        label->grab();
    }

    void visibilityFollowsTheCourseBar()
    {
        TToolMap bar(nullptr, true);
        VeskConfig.ShowCommentsForSelectedObjectsOnly = true;
        VeskConfig.ShowActiveComments = true;
        TComment &leg = MapCommentsManager().AddComment(comment(cotLeg, csNew), false);
        leg.CourseId = course;
        leg.CoursePart = 1;
        TComment &control = MapCommentsManager().AddComment(comment(cotControl, csNew), false);
        control.ControlId = 31;
        map->ShowComments();
        // Compares addresses, so it needs the references that AddComment() returned. It gives null
        // when no label shows the comment.
        auto labelOf = [&](const TComment &c) {
            for (TCommentViewControl *l : map->CommentLabels())
                if (l->ioComment() == &c)
                    return l;
            return static_cast<TCommentViewControl *>(nullptr);
        };
        // With no course selected and the controls switched off, neither comment belongs to a
        // selected object.
        EventBuf[EventField::ShowAllControls] = 0;
        map->UpdateCommentVisibility();
        QVERIFY(labelOf(leg)->isHidden());
        QVERIFY(labelOf(control)->isHidden());
        // Selecting course A brings back the leg, and showing all controls brings back control 31.
        bar.SelectCourseByName(QStringLiteral("A"));
        EventBuf[EventField::ShowAllControls] = 1;
        map->UpdateCommentVisibility();
        QVERIFY(!labelOf(leg)->isHidden());
        QVERIFY(!labelOf(control)->isHidden());
        bar.SelectCourseQuietly(QString());
        // No call to UpdateCommentVisibility() follows, so the tick itself must refresh the
        // labels.
        bar.ListBox1->item(0)->setCheckState(Qt::Checked); // ticks the course
        QVERIFY(!labelOf(leg)->isHidden());
        // The setting is global and cleanup() leaves it alone, so it is put back here.
        VeskConfig.ShowCommentsForSelectedObjectsOnly = false;
    }

    void listOrderAndCount()
    {
        auto low = comment(cotPosition, csNew);
        low->Importance = ciLow;
        low->Subject = QStringLiteral("low new");
        auto high = comment(cotPosition, csPending);
        high->Importance = ciHigh;
        high->Subject = QStringLiteral("high pending");
        auto done = comment(cotPosition, csResolved);
        // The pending comment of high importance goes in first, yet the new one of low importance
        // is expected on top: status counts before importance and order of adding.
        MapCommentsManager().AddComment(std::move(high), false);
        MapCommentsManager().AddComment(std::move(low), false);
        MapCommentsManager().AddComment(std::move(done), false);
        QList<bool> open;
        MapsPorts.CommentListOpen = [&](bool o) { open << o; };
        ShowCommentList();
        QVERIFY(CommentListForm);
        QCOMPARE(CommentListForm->sgComments->rowCount(), 3);
        QCOMPARE(CommentListForm->RowComment(0)->Subject, QStringLiteral("low new"));
        QCOMPARE(CommentListForm->RowComment(1)->Subject, QStringLiteral("high pending"));
        // The resolved comment has a row but is left out of the count, hence 3 rows and 2
        // unresolved.
        QCOMPARE(CommentListForm->lbUnresolved->text(), QStringLiteral("2 Unresolved comments"));
        QCOMPARE(CommentListForm->sgComments->item(0, 0)->background().color(), CommentListForm->RowComment(0)->Colour());
        // A comment added meanwhile shows at once.
        MapCommentsManager().AddComment(comment(cotPosition, csNew), false);
        RefreshCommentList();
        QCOMPARE(CommentListForm->sgComments->rowCount(), 4);
        CommentListForm->close();
        // The pointer becomes null some time after close() returns, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(!CommentListForm, 2000);
        QCOMPARE(open, (QList<bool>{true, false}));
    }
};

VESK_TEST(TestCommentWindows)
#include "tst_CommentWindows.moc"
