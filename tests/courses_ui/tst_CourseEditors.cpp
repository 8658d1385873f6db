/*
 * Operates the class, course and control editors with real clicks and keys, and checks both the
 * cells shown and the records stored. Most tests build an event, open an editor through its Show
 * function, activate it and type into grid cells, then load the record into its global buffer to
 * look at the result. Modal lists block the click that opens them, so their answers are queued on
 * a timer beforehand. Message boxes are answered and logged by the fixture event.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "GridTyping.h"
#include "ScopedPort.h"
#include "courses/EditorCells.h"
#include "courses/Kontroly.h"
#include "courses/ui/EKategor.h"
#include "courses/ui/EditorWindows.h"
#include "courses/ui/EKontrol.h"
#include "courses/ui/ETrati.h"
#include "courses/ui/Seznam.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SmallDialogs.h"
#include "courses/CoursesPorts.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace vesk;
using vesk::test::Cell;
using vesk::test::Type;
using vesk::test::KeyTarget;
namespace K = ClassField;
namespace C = CourseField;
namespace F = ControlField;

namespace {

// Makes the window active and puts the keyboard on the grid.
void Activate(QWidget *form, TMyEditGrid *grid)
{
    form->show();
    QApplication::setActiveWindow(form);
    // QVERIFY returns from the function it stands in, so a failure here ends the helper, not the
    // calling test.
    QVERIFY(QTest::qWaitForWindowActive(form));
    grid->setFocus();
}

// Columns and rows are counted with the header as 0, as in Cell, while the model has no header
// cells; hence the two subtractions. Click(g, 2, 1) hits model row 0, column 1.
void Click(TMyEditGrid *grid, int col, int row)
{
    const QRect r = grid->visualRect(grid->model()->index(row - 1, col - 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Leaves out column 0, which holds row labels.
QStringList Headers(TMyEditGrid *grid)
{
    QStringList texts;
    for (int c = 1; c < grid->ColCount(); ++c)
        texts << Cell(grid, c, 0);
    return texts;
}

// Picks item `index` (from 0) of the next pop-up list.
void PickFromPopup(int index)
{
    // Call this before the click that opens the list: that click does not return until the list
    // closes, and the timer fires inside the list's own loop. The index is captured by value
    // because the helper has returned by then.
    QTimer::singleShot(20, [index] {
        // The list is looked for first as a pop-up, then as a modal window.
        auto *popup = qobject_cast<TFGridCombo *>(QApplication::activePopupWidget());
        if (!popup)
            popup = qobject_cast<TFGridCombo *>(QApplication::activeModalWidget());
        QVERIFY(popup);
        popup->ListBox1->setCurrentRow(index);
        popup->done(mrOk);
    });
}

// Leaves the class in ClassBuf, replacing what was there. A test that changes the buffer
// afterwards must write it back with WriteRecordInPlace.
void ReadClass(const QString &name)
{
    QVERIFY(FindRecord(rkClass, ClassKey(name)) > 0);
    ReadRecordInPlace(rkClass);
}

// A closed form is destroyed a little later, through the event loop. The QPointer turns null at
// that moment, so the wait ends when the form is really gone.
template <class W>
void CloseAndWait(QPointer<W> &form)
{
    form->close();
    QTRY_VERIFY(form.isNull());
}

} // namespace

class TestCourseEditors : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(CoursesPorts.ShowCombinedLegsEditor)>> m_showCombinedLegsEditor;
    std::optional<test::TScopedPort<decltype(CoursesPorts.SelectPunchPattern)>> m_selectPunchPattern;
    test::TestFolders folders;

private slots:
    void init()
    {
        // Both ports are bracketed for one test, so handlers that a test assigns directly do not
        // reach the next.
        m_selectPunchPattern.emplace(CoursesPorts.SelectPunchPattern);
        m_showCombinedLegsEditor.emplace(CoursesPorts.ShowCombinedLegsEditor);
    }
    // A failed test leaves no editor behind for the next.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TKWMForm *>(w))
                delete w;
        m_showCombinedLegsEditor.reset();
        m_selectPunchPattern.reset();
        // A global switch that coursesEditor() turns on; a failure there could leave it set.
        LanMode = false;
    }

    void classesGrid()
    {
        test::TFixtureEvent ev(folders.root(), 2);
        const qint32 a = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append();
        ev.AddClass(QStringLiteral("D21"), a);
        const qint32 h = ev.AddClass(QStringLiteral("H21"), a);
        // This run makes H21 a class in use, which the refused deletions below depend on.
        ev.AddRun(ev.AddCompetitor(QStringLiteral("X")), h);
        QPointer<TfEditKateg> form = ShowClassesEditor(1);
        // Asking for the editor while it is open gives the same window, not a second one.
        QCOMPARE(ShowClassesEditor(1), form.data());
        TKategGrid *g = form->Grid;
        Activate(form, g);
        QCOMPARE(Headers(g), (QStringList{"Name", "Course", "Compet.", "First NO.", "Text.des.", "Stage 1", "EMIT"}));
        QCOMPARE(g->ColMaxLen[1], int(EventBuf[EventField::EventClassLength]));
        QCOMPARE(g->ColMaxLen[1], 6);

        // Renaming to another class's name or to its own changes nothing.
        Type(g, 1, 2, QStringLiteral("D21"));
        QCOMPARE(ev.Messages, QStringList{"Name already exist D21"});
        // After the refusal the open cell editor holds the old name again, not the rejected text.
        QCOMPARE(g->InplaceEditor()->text(), QStringLiteral("H21"));
        Type(g, 1, 2, QStringLiteral("H21"));
        QCOMPARE(ev.Messages.size(), 1);
        QCOMPARE(FindClassByName(QStringLiteral("H21")), h);
        // The name cell takes six characters.
        Type(g, 1, 2, QStringLiteral("H21Elite"));
        // The text is cut to "H21Eli" and found under the same number h, so the record was renamed
        // and not replaced.
        QCOMPARE(FindClassByName(QStringLiteral("H21Eli")), h);

        // Unticking the stage drops the course of the stage.
        QCOMPARE(Cell(g, 2, 1), QStringLiteral("A"));
        Click(g, 6, 1);
        QCOMPARE(Cell(g, 6, 1), QStringLiteral("0"));
        QCOMPARE(Cell(g, 2, 1), QString());
        // The cell alone does not prove it, so the stored class is read as well: its course for
        // stage 1 is 0.
        ReadClass(QStringLiteral("D21"));
        QCOMPARE(ClassCourseId(ClassBuf, 1), 0);

        // Choosing the course again from the list.
        QTimer::singleShot(20, [] {
            auto *list = qobject_cast<TF_Seznam *>(QApplication::activeModalWidget());
            QVERIFY(list);
            list->ListBox1->setCurrentRow(0);
            list->BitBtn1->click();
        });
        Click(g, 2, 1);
        QCOMPARE(Cell(g, 2, 1), QStringLiteral("A"));

        // Numbers wider than the field are refused.
        Type(g, 3, 1, QStringLiteral("-5"));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Value must be in the range 0 to 65535"));
        Type(g, 4, 1, QStringLiteral("101"));
        QCOMPARE(Cell(g, 4, 1), QStringLiteral("101"));

        // Add appends an empty class; a second Add is refused by the name check.
        form->BitBtnAdd->click();
        // The count includes the header: header, D21, H21 and the new unnamed row.
        QCOMPARE(g->RowCount(), 4);
        QCOMPARE(Cell(g, 1, 3), QString());
        form->BitBtnAdd->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("Current row is not valid"));
        QCOMPARE(g->RowCount(), 4);
        Type(g, 1, 3, QStringLiteral("H35"));
        QVERIFY(FindClassByName(QStringLiteral("H35")) > 0);

        // A class a run uses is kept; another is deleted after the question.
        g->GotoCell(1, 2);
        form->BitBtnDelete->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("Competitor ID 1 uses class H21Eli"));
        QCOMPARE(g->RowCount(), 4);
        // With the log emptied, the comparison below proves that the key gives this one message
        // and asks no question before it.
        ev.Messages.clear();
        g->GotoCell(1, 2);
        QTest::keyClick(KeyTarget(g), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(ev.Messages, QStringList{"Competitor ID 1 uses class H21Eli"});
        QCOMPARE(g->RowCount(), 4);
        g->GotoCell(1, 3);
        // Answers the coming question with Yes; without a queued answer the deletion would not be
        // confirmed by the test.
        ev.Answers = {mrYes};
        form->BitBtnDelete->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("Delete row 3 ?!"));
        QCOMPARE(g->RowCount(), 3);
        // A name that is not found gives -1.
        QCOMPARE(FindClassByName(QStringLiteral("H35")), -1);

        // Closed, it is freed; opened again it shows the stored values.
        CloseAndWait(form);
        form = ShowClassesEditor(1);
        QCOMPARE(Cell(form->Grid, 4, 1), QStringLiteral("101"));
        QCOMPARE(Cell(form->Grid, 1, 2), QStringLiteral("H21Eli"));

        // A name cut at the length says so; the open window follows a
        // longer length set in the options.
        Activate(form, form->Grid);
        // Cleared so that the text checked below must come from this entry.
        SetApplicationHint(QString());
        Type(form->Grid, 1, 2, QStringLiteral("H21Elite"));
        QCOMPARE(ApplicationHint(), QStringLiteral("This column takes at most 6 characters"));
        // Changed while the window is open: the next entry has eight characters, fits into ten and
        // is no longer cut.
        EventBuf[EventField::EventClassLength] = 10;
        Type(form->Grid, 1, 2, QStringLiteral("H21Elite"));
        QCOMPARE(FindClassByName(QStringLiteral("H21Elite")), h);
        CloseAndWait(form);
    }

    // An event without classes: Add and Ctrl+Insert make its first class.
    void firstClassOfAnEventWithoutClasses()
    {
        // Runs once with the button and once with the key, each time on a new event, since both
        // must start without classes.
        for (const bool byKey : {false, true}) {
            test::TFixtureEvent ev(folders.root());
            QPointer<TfEditKateg> form = ShowClassesEditor(1);
            TKategGrid *g = form->Grid;
            Activate(form, g);
            // Just the header row.
            QCOMPARE(g->RowCount(), 1);
            if (byKey)
                QTest::keyClick(g, Qt::Key_Insert, Qt::ControlModifier);
            else
                form->BitBtnAdd->click();
            // There is no current row to check yet, so the first Add must pass without the
            // validity message.
            QCOMPARE(ev.Messages, QStringList());
            QCOMPARE(g->RowCount(), 2);
            QCOMPARE(g->Row(), 1);
            Type(g, 1, 1, QStringLiteral("H21"));
            QVERIFY(FindClassByName(QStringLiteral("H21")) > 0);
            // The second one is checked as usual.
            form->BitBtnAdd->click();
            // The click above added an unnamed row after H21, which makes three rows with the
            // header. This one finds that row without a name and is refused.
            form->BitBtnAdd->click();
            QCOMPARE(ev.Messages, QStringList{"Current row is not valid"});
            QCOMPARE(g->RowCount(), 3);
            CloseAndWait(form);
        }
    }

    // Every header text fits its column, and the header row is painted again
    // after the course list that covered the grid has closed.
    void headerRow()
    {
        test::TFixtureEvent ev(folders.root());
        test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append();
        ev.AddClass(QStringLiteral("H21"), 0);
        QPointer<TfEditKateg> form = ShowClassesEditor(1);
        TKategGrid *g = form->Grid;
        Activate(form, g);
        QFont font = g->horizontalHeader()->font();
        // A fixed pixel size keeps the measured widths independent of the font size the header
        // happens to have.
        font.setPixelSize(14);
        for (int c = 1; c < g->ColCount(); ++c)
            QVERIFY2(QFontMetrics(font).horizontalAdvance(Cell(g, c, 0)) + 2 <= g->ColWidth(c), qPrintable(Cell(g, c, 0)));

        QHeaderView *header = g->horizontalHeader();
        QTimer::singleShot(20, [header] {
            auto *list = qobject_cast<TF_Seznam *>(QApplication::activeModalWidget());
            QVERIFY(list);
            // What the window system asks of a covered window.
            header->viewport()->repaint();
            list->ListBox1->setCurrentRow(0);
            list->BitBtn1->click();
        });
        // Opens the course list, whose queued handler repaints the covered header, picks A and
        // closes the list.
        Click(g, 2, 1);
        QCOMPARE(Cell(g, 2, 1), QStringLiteral("A"));
        // Takes the pixels the screen shows where the header lies, which can differ from what the
        // header would draw now.
        const auto shown = [header] {
            const QPoint at = header->mapTo(header->window(), QPoint(0, 0));
            return header->screen()
                ->grabWindow(header->window()->winId(), at.x(), at.y(), header->width(), header->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // grab() renders the header afresh, so equal images mean that the screen is up to date.
        // Both sides are brought to one pixel format, and the comparison is repeated until the
        // pending repaint has happened.
        QTRY_COMPARE(shown(), header->grab().toImage().convertToFormat(QImage::Format_RGB32));
        CloseAndWait(form);
    }

    void relayStage()
    {
        test::TFixtureEvent ev(folders.root());
        // Set before the editor opens, as the stage type decides the headers and whether the
        // button for combined legs is there.
        SetStageRelay(1, true);
        const qint32 relay = test::TCourseBuilder(QStringLiteral("R"), 3).Codes({1, 31, 21}).Append();
        const qint32 h = ev.AddClass(QStringLiteral("H"), relay);
        const qint32 d = ev.AddClass(QStringLiteral("D"), relay);
        // Gives D a combined leg, and so the click on its course below must end in a message
        // instead of the course list.
        ev.SetCombinedLeg(d, 1, 1, relay, 1);
        QList<qint32> opened;
        // Records the class numbers for which the legs editor would open.
        test::TScopedPort showCombinedLegsEditor(CoursesPorts.ShowCombinedLegsEditor, [&opened](qint32 id) { opened << id; });
        QPointer<TfEditKateg> form = ShowClassesEditor(1);
        TKategGrid *g = form->Grid;
        Activate(form, g);
        QVERIFY(form->BitBtnLegs->isVisibleTo(form));
        QCOMPARE(Headers(g),
                 (QStringList{"Name", "Course", "Teams", "First NO.", "Text.des.", "Stage 1", "Comb.legs", "EMIT"}));
        // Rows: D, H.
        Click(g, 2, 1);
        QCOMPARE(ev.Messages, QStringList{"Teams in the class D are combined from more courses"});
        Type(g, 3, 2, QStringLiteral("3"));
        // Three teams entered means three team variant records stored.
        QCOMPARE(LastRecordNo(rkTeamVariant), 3);
        Type(g, 3, 2, QStringLiteral("1000"));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Number of teams in a class can be max. 999"));
        QCOMPARE(Cell(g, 3, 2), QStringLiteral("3"));
        Type(g, 7, 2, QStringLiteral("11"));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Value must be in the range 0 to 10"));
        // A refused number of legs must not open the legs editor.
        QVERIFY(opened.isEmpty());
        g->GotoCell(1, 2);
        form->BitBtnLegs->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("It has not been entered number of legs for combine teams in class H"));
        Type(g, 7, 2, QStringLiteral("3"));
        // The list holds h once: the button without a number of legs opened nothing, and entering
        // the 3 opened the editor by itself.
        QCOMPARE(opened, QList<qint32>{h});
        QCOMPARE(Cell(g, 7, 2), QStringLiteral("3"));
        CloseAndWait(form);
    }

    void startIntervalsAndEventClasses()
    {
        test::TFixtureEvent ev(folders.root(), 2);
        const qint32 a = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 45, 21}).Append();
        ev.AddClass(QStringLiteral("H"), a);
        ReadClass(QStringLiteral("H"));
        // The last start is worked out from this count, so it must be stored before the window
        // opens.
        SetU16(ClassBuf, K::CompetitorCount, 5);
        WriteRecordInPlace(rkClass);

        QPointer<TfEditKateg> form = ShowClassesEditor(2);
        QCOMPARE(form->windowTitle(), QStringLiteral("Start intervals"));
        TKatIntGrid *ig = form->IntGrid;
        Activate(form, ig);
        QCOMPARE(Cell(ig, 3, 1), QStringLiteral("A"));
        QCOMPARE(Cell(ig, 4, 1), QStringLiteral("45"));
        Type(ig, 5, 1, QStringLiteral("60"));
        Type(ig, 6, 1, QStringLiteral("10"));
        // The last of five competitors starts at 60 + 4 * 10 = 100.
        QCOMPARE(Cell(ig, 7, 1), QStringLiteral("100"));

        // Mode 3 replaces the window; the drawing tab stores as typed.
        QPointer<TfEditKateg> events = ShowClassesEditor(3);
        // Checked without waiting: the old window is gone as soon as the call returns.
        QVERIFY(form.isNull());
        QCOMPARE(events->PageControl1->tabText(events->PageControl1->currentIndex()), QStringLiteral("Fees"));
        events->PageControl1->setCurrentIndex(1);
        TKatDrawGrid *dg = events->DrawGrid;
        Activate(events, dg);
        Type(dg, 3, 1, QStringLiteral("70"));
        Type(dg, 4, 1, QStringLiteral("2"));
        // From 70 with interval 2, five competitors would end at 78. The last start stays at the
        // 100 stored before, because this tab does not work it out again.
        QCOMPARE(Cell(dg, 5, 1), QStringLiteral("100"));
        PickFromPopup(2);
        Click(dg, 6, 1);
        ReadClass(QStringLiteral("H"));
        // Item 2 from 0 is stored as 3, so this field counts from 1.
        QCOMPARE(int(ClassBuf[K::DrawMethod(1)]), 3);

        events->PageControl1->setCurrentIndex(4);
        TKatResGrid *rg = events->ResGrid;
        Activate(events, rg);
        // The result lists are stored with the item's own index, unlike the draw method: item 2
        // gives 2, item 1 gives 1.
        PickFromPopup(2);
        Click(rg, 3, 1);
        PickFromPopup(1);
        Click(rg, 10, 1);
        ReadClass(QStringLiteral("H"));
        QCOMPARE(int(ClassBuf[K::ResultKind(1)]), 2);
        QCOMPARE(int(ClassBuf[K::TeamKind(1)]), 1);
        Type(rg, 9, 1, QStringLiteral("2,4"));
        QCOMPARE(Cell(rg, 9, 1), QStringLiteral("2,4"));
        Type(rg, 4, 1, QStringLiteral("256"));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Value must be in the range 0 to 255"));

        // Report templates come from the reports folder, 20 characters at most.
        events->PageControl1->setCurrentIndex(3);
        TKatRepGrid *pg = events->RepGrid;
        Activate(events, pg);
        // Expected in the cell without folder and extension, and the extension is accepted in
        // capitals.
        QString chosen = QStringLiteral("/x/Winners.VRE");
        // The handler reads the name by reference, so a later change of the variable alters the
        // next answer. The old handler is kept and put back at the end, as this one must not
        // outlive the local name.
        const FileDialogRunner old = SetFileDialogRunner([&chosen](const TFileDialogRequest &, QString &file) {
            file = chosen;
            return true;
        });
        Click(pg, 8, 1);
        QCOMPARE(Cell(pg, 8, 1), QStringLiteral("Winners"));
        // The name is 21 characters without its extension, one over the limit, so the earlier
        // report has to stay.
        chosen = QStringLiteral("/x/%1.vre").arg(QString(21, QLatin1Char('w')));
        Click(pg, 8, 1);
        QCOMPARE(ev.Messages.last(), QStringLiteral("Length of the report name can be max. 20 characters"));
        QCOMPARE(Cell(pg, 8, 1), QStringLiteral("Winners"));
        SetFileDialogRunner(old);
        CloseAndWait(events);
    }

    void fees()
    {
        test::TFixtureEvent ev(folders.root(), 2);
        ev.AddClass(QStringLiteral("H"), 0);
        CurrentStage = 2;
        // In this mode column 5 takes the fee, while columns 4, 6, 7 and 8 are locked.
        EventBuf[EventField::MultiStageFeeMode] = 1;
        QPointer<TfEditKateg> form = ShowClassesEditor(3);
        TKatFeesGrid *fg = form->FeesGrid;
        Activate(form, fg);
        QVERIFY(!fg->ColEditable[4] && !fg->ColEditable[6] && !fg->ColEditable[7] && !fg->ColEditable[8]);
        Type(fg, 5, 1, QStringLiteral("150"));
        ReadClass(QStringLiteral("H"));
        QCOMPARE(GetFloat(ClassBuf, 227), 150.0f);
        QCOMPARE(Cell(fg, 5, 1), QStringLiteral("  150.00"));
        CloseAndWait(form);
        // The settings are changed between two windows, so the new editor works out afresh which
        // columns are open. The three together unlock the four columns locked before.
        EventBuf[EventField::TimeFeeType] = 2;
        EventBuf[EventField::CardRentPerClass] = 1;
        EventBuf[EventField::MultiStageFeeMode] = 2;
        form = ShowClassesEditor(3);
        fg = form->FeesGrid;
        QVERIFY(fg->ColEditable[4] && fg->ColEditable[6] && fg->ColEditable[7] && fg->ColEditable[8]);
        Activate(form, fg);
        Type(fg, 4, 1, QStringLiteral("80.5"));
        ReadClass(QStringLiteral("H"));
        // The fee typed in column 4 belongs in Fee(1, 2); 80.5 has an exact float value, so
        // nothing is lost in storing it.
        QCOMPARE(GetFloat(ClassBuf, K::Fee(1, 2)), 80.5f);
        CloseAndWait(form);
    }

    void coursesEditor()
    {
        test::TFixtureEvent ev(folders.root(), 2);
        const qint32 a = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Length(5.2).Append();
        test::TCourseBuilder(QStringLiteral("B")).Codes({1, 31, 21}).Append();
        // Placed in stage 2, so the editor opened for stage 1 must not list it; its name still
        // matters below.
        test::TCourseBuilder(QStringLiteral("C")).Codes({1, 31, 21}).Stage(2).Append();
        ev.AddClass(QStringLiteral("H"), a);
        {
            // Two forms are built but not shown, each under its own settings. LanMode with
            // automatic length locks columns 1 and 2, and automatic climb alone locks column 3.
            // The switches are set back before the real editor opens, which needs its columns
            // open.
            ev.SetAutoClimb(false);
            LanMode = true;
            ev.SetAutoLength(true);
            TfEditTrati lan;
            QVERIFY(!lan.Grid->ColEditable[1] && !lan.Grid->ColEditable[2] && lan.Grid->ColEditable[3]);
            LanMode = false;
            ev.SetAutoLength(false);
            ev.SetAutoClimb(true);
            TfEditTrati climb;
            QVERIFY(climb.Grid->ColEditable[1] && climb.Grid->ColEditable[2] && !climb.Grid->ColEditable[3]);
            ev.SetAutoClimb(false);
        }
        QPointer<TfEditTrati> form = ShowCoursesEditor();
        QCOMPARE(ShowCoursesEditor(), form.data());
        TTrateGrid *g = form->Grid;
        Activate(form, g);
        // Header, A and B.
        QCOMPARE(g->RowCount(), 3);
        QCOMPARE(Cell(g, 2, 1), QStringLiteral(" 5.2"));
        Type(g, 1, 2, QStringLiteral("A"));
        QCOMPARE(ev.Messages, QStringList{"Name already exist A"});
        // Allowed although stage 2 has a C: a course name needs to be unique within its own stage.
        Type(g, 1, 2, QStringLiteral("C"));
        QCOMPARE(Cell(g, 1, 2), QStringLiteral("C"));
        Type(g, 3, 2, QStringLiteral("-1"));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Value must be in the range 0 to 65535"));

        form->PageControl1->setCurrentIndex(1);
        TTrateCasyGrid *t = form->TimesGrid;
        Activate(form, t);
        // The other tab takes over the current row, left at 2 by the last entries.
        QCOMPARE(t->Row(), 2);
        // Length 5.2 at pace 6 gives 31.2, shown as 31 in column 5. That is near the wanted 30, so
        // the text is black; a wanted 35 is too far off and turns it red.
        Type(t, 4, 1, QStringLiteral("6"));
        Type(t, 2, 1, QStringLiteral("30"));
        QCOMPARE(Cell(t, 5, 1), QStringLiteral("31"));
        QCOMPARE(t->TextColor, QColor(Qt::black));
        Type(t, 2, 1, QStringLiteral("35"));
        QCOMPARE(Cell(t, 5, 1), QStringLiteral("31"));
        QCOMPARE(t->TextColor, QColor(Qt::red));
        Type(t, 4, 1, QStringLiteral("700"));
        // The pace is stored in hundredths in 16 bits: 655 becomes 65500 and fits, 656 would be
        // 65600 and exceed 65535.
        QCOMPARE(ev.Messages.last(), QStringLiteral("Value must be in the range 0 to 655"));
        LoadRecord(rkCourse, a);
        // Still 6 * 100, so the refused 700 was not stored.
        QCOMPARE(int(GetU16(CourseBuf, C::WinnerPace)), 600);
        t->GotoCell(2, 1);
        QTest::keyClick(KeyTarget(t), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(ev.Messages.last(), QStringLiteral("Class H uses course A"));
        QCOMPARE(t->RowCount(), 3);

        // A course in use is kept; one whose class does not run here goes.
        form->PageControl1->setCurrentIndex(0);
        g->GotoCell(1, 1);
        form->BitBtnDelete->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("Class H uses course A"));
        ReadClass(QStringLiteral("H"));
        // H now runs in stage 2 and not in stage 1. It no longer holds course A here, though its
        // course field was not touched.
        SetU16(ClassBuf, K::StageSet, 2);
        WriteRecordInPlace(rkClass);
        ev.Answers = {mrYes};
        form->BitBtnDelete->click();
        QCOMPARE(ev.Messages.last(), QStringLiteral("Delete row 1 ?!"));
        QCOMPARE(g->RowCount(), 2);
        // The former B, renamed above, has moved up to row 1.
        QCOMPARE(Cell(g, 1, 1), QStringLiteral("C"));
        CloseAndWait(form);
    }

    void pointObjectsEditor()
    {
        test::TFixtureEvent ev(folders.root(), 3);
        for (int n : {31, 1000, 1, 21, 11, 605, 620, 700})
            ev.AddPoint(n);
        ev.AddPoint(31, 0, 0, 3);
        // Ties control 31 of stage 3 to the one edited in stage 1; later checks expect an entry to
        // arrive in both records.
        ShareControlWithStage(31, 3);
        QPointer<TfEditKontrol> form = ShowControlsEditor();
        QCOMPARE(ShowControlsEditor(), form.data());
        TKontrolGrid *g = form->Grid;
        Activate(form, g);
        // The points were added out of order but must be listed by number, which puts 31 in row 4.
        // The ending of a label follows from its number.
        QStringList labels;
        for (int r = 1; r < g->RowCount(); ++r)
            labels << Cell(g, 0, r);
        QCOMPARE(labels, (QStringList{"1Start", "11Exch.", "21Fin.", "31", "605Desc.", "620Pen", "700Cros.", "1000Point"}));

        Type(g, 3, 4, QStringLiteral("7"));
        // Both loads fill the same ControlBuf, so each result is checked before the next load.
        QVERIFY(LoadControl(3, 31));
        QCOMPARE(int(ControlBuf[F::Group]), 7);
        QVERIFY(LoadControl(1, 31));
        QCOMPARE(int(ControlBuf[F::Group]), 7);

        Type(g, 1, 4, QStringLiteral("12.5"));
        QCOMPARE(Cell(g, 1, 4), QStringLiteral("12.50"));
        // The open editor takes over the formatted text too, not just the cell.
        QCOMPARE(g->InplaceEditor()->text(), QStringLiteral("12.50"));
        Type(g, 7, 4, QStringLiteral("300"));
        QCOMPARE(ev.Messages, QStringList{"Value must be in the range 0 to 255"});
        QCOMPARE(Cell(g, 7, 4), QStringLiteral("0"));

        // The pattern chooser: cancelled, the pattern stays.
        Click(g, 4, 4);
        QCOMPARE(Cell(g, 4, 4), QString());
        QString offered;
        CoursesPorts.SelectPunchPattern = [&offered](const QString &current) {
            offered = current;
            return QStringLiteral("ABCD");
        };
        Click(g, 4, 4);
        // The chooser answered with four characters, but the cell keeps three.
        QCOMPARE(Cell(g, 4, 4), QStringLiteral("ABC"));
        CoursesPorts.SelectPunchPattern = [&offered](const QString &current) {
            offered = current;
            // The answer "-1" stands for a cancelled chooser and must not be stored as a pattern.
            return QStringLiteral("-1");
        };
        Click(g, 4, 4);
        QCOMPARE(offered, QStringLiteral("ABC"));
        QCOMPARE(Cell(g, 4, 4), QStringLiteral("ABC"));
        CoursesPorts.SelectPunchPattern = [](const QString &) { return QStringLiteral("-1"); };
        // One click ticks the radio column, and the mark must reach stage 3 as well.
        Click(g, 9, 4);
        QVERIFY(LoadControl(3, 31));
        QCOMPARE(int(ControlBuf[F::Radio]), 1);

        form->PageControl1->setCurrentIndex(1);
        TPopisyGrid *t = form->TextGrid;
        Activate(form, t);
        QCOMPARE(t->Row(), 4);
        // 45 characters, five more than the field holds, so the letters at the end are cut off.
        const QString text = QStringLiteral("0123456789").repeated(4) + QStringLiteral("abcde");
        Type(t, 1, 4, text);
        QCOMPARE(Cell(t, 1, 4), text.left(40));
        QVERIFY(LoadControl(3, 31));
        QCOMPARE(GetText(ControlBuf, F::Text, 40), text.left(40));
        CloseAndWait(form);
    }

    void mdiChildren()
    {
        test::TFixtureEvent ev(folders.root());
        QMdiArea area;
        area.show();
        // With an area set, the editor opens as a child window inside it and does without the
        // stay-on-top flag.
        EditorMdiArea = &area;
        QPointer<TfEditTrati> form = ShowCoursesEditor();
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QVERIFY(sub);
        QVERIFY(!(form->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(area.subWindowList().size(), 1);
        // Closing the frame must free the editor as well, and the frame must then leave the area.
        sub->close();
        QTRY_VERIFY(form.isNull());
        QTRY_COMPARE(area.subWindowList().size(), 0);
        // The area is a local of this test, so the global pointer has to be cleared before it
        // goes. Without an area the editor is a window of its own and stays on top.
        EditorMdiArea = nullptr;
        form = ShowCoursesEditor();
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        CloseAndWait(form);
    }
};

VESK_TEST(TestCourseEditors)
#include "tst_CourseEditors.moc"
