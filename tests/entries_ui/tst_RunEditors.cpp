/*
 * Tests the editors for the punches and split times of a run, both directly and through their
 * windows, and the ticking of a paper card. Most tests read a card into a new event, edit it and
 * compare the stored records with what the editor shows. The helpers load into shared buffers such
 * as PunchBuf, RunBuf and SplitBuf, so each load replaces what the buffer held before.
 */
#include "ReadRuns.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "courses/CourseOfRun.h"
#include "datastore/CompetitionTables.h"
#include "datastore/PackedTime.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "entries/RunPunches.h"
#include "entries/ui/EditMezZav.h"
#include "entries/ui/EditRazZav.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/ui/ViewECar.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace vesk;
namespace R = RunField;
using tablesupport::GetTime;

namespace {

// Reads from position 1 up to the first punch that can't be loaded, so a gap in the numbering
// would end the list early. A punch with code 0 is kept, which makes an inserted blank row
// visible.
QList<int> Codes(qint32 card)
{
    QList<int> codes;
    for (int k = 1; k <= 96 && LoadPunch(1, card, 0, k); ++k)
        codes << GetU16(PunchBuf, PunchField::ControlCode);
    return codes;
}

// The count comes from the run record and not from the punches, so checking it beside Codes shows
// that the two stay in step. RunBuf is left holding this run.
int PunchCount(qint32 run)
{
    LoadRecordInPlace(rkRun, run);
    return RunBuf[R::PunchCount];
}

// Returns -1 when there is no such split, a value no real time has.
double SplitAbs(qint32 run, int contNo)
{
    return LoadSplit(1, run, contNo) ? GetTime(SplitBuf, SplitField::AbsTime) : -1;
}

} // namespace

class TestRunEditors : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;

    qint32 readRunner(qint32 card, const QList<int> &codes) { return test::ReadRunner(*fx, cls, card, codes); }

private slots:
    void initTestCase() { InstallCardWindows(); }
    void init()
    {
        fx = std::make_unique<test::TReadoutEvent>(folders.root());
        cls = fx->ev->AddClass("H21", fx->Course(test::DefaultControls()));
    }
    void cleanup() { fx.reset(); }

    void cardWithoutPunchesGetsOneRow()
    {
        const qint32 run = readRunner(600, {});
        TRunPunchEditor ed;
        QVERIFY(ed.Open(run));
        // An empty card must come out of Open with a real punch record that the run counts, not
        // just a blank line on the screen.
        QCOMPARE(ed.Rows(), 1);
        QCOMPARE(PunchCount(run), 1);
        QVERIFY(LoadPunch(1, 600, 0, 1));
        // Cells are addressed by column, then row: 1 is the course, 2 the code, 3 the time.
        QCOMPARE(ed.CellText(1, 1), QStringLiteral("31"));
        ed.SetCellText(2, 1, QStringLiteral("31"));
        ed.SetCellText(3, 1, QStringLiteral("1.05"));
        QCOMPARE(ed.CellText(3, 1), QStringLiteral("1.05"));
        // Editing a code or a time sets Written, and Close rebuilds the splits only when it is
        // set.
        QVERIFY(ed.Written);
        // A run without a card has no punches of its own to edit.
        TRunPunchEditor none;
        QVERIFY(!none.Open(fx->Runner(cls, 0)));
    }

    void insertAndDeleteMovePunches()
    {
        const QList<int> five{31, 32, 33, 34, 35};
        const qint32 run = readRunner(601, five);
        QCOMPARE(SplitAbs(run, 2), 2.00);
        {
            TRunPunchEditor ed;
            QVERIFY(ed.Open(run));
            QCOMPARE(ed.Rows(), 5);
            // The new row takes position 3 with code 0 and no time. Punch 33 moves to row 4 and
            // takes its time 3.00 along.
            QVERIFY(ed.InsertRow(3));
            QCOMPARE(Codes(601), (QList<int>{31, 32, 0, 33, 34, 35}));
            QCOMPARE(ed.CellText(3, 3), QString());
            QCOMPARE(ed.CellText(3, 4), QStringLiteral("3.00"));
            QCOMPARE(PunchCount(run), 6);
            // The first call removes the blank row, the second removes 32. Working from the bottom
            // up keeps the number of the second row unchanged.
            ed.DeleteRow(3);
            ed.DeleteRow(2);
            QCOMPARE(Codes(601), (QList<int>{31, 33, 34, 35}));
            QCOMPARE(PunchCount(run), 4);
            // The course column ends with the fifth control, but the code column still goes on in
            // row 6, as a card may hold more punches than the course has controls.
            QCOMPARE(ed.CellValid(1, 5), true);
            QCOMPARE(ed.CellValid(1, 6), false);
            QCOMPARE(ed.CellValid(2, 6), true);
            ed.Close();
        }
        // No code or time edited, no write asked: the splits stay.
        QCOMPARE(SplitAbs(run, 2), 2.00);

        // With the write the splits are rebuilt and the status stays.
        fx->ev->Edit(rkRun, run, [](quint8 *r) { SetRunDisqualified(r); });
        TRunPunchEditor ed;
        QVERIFY(ed.Open(run));
        // Set by hand, because this editor has changed nothing itself and Close would otherwise
        // leave the splits as they are.
        ed.Written = true;
        ed.Close();
        QVERIFY(SplitAbs(run, 2) != 2.00);
        LoadRecordInPlace(rkRun, run);
        // The status is kept in the minutes of the run time, so that is where disqualification is
        // looked for.
        QCOMPARE(ReadPackedTime(RunBuf, R::RunTime).Minutes, qint16(rsDisqualified));
    }

    void punchesWindowButtons()
    {
        const qint32 run = readRunner(604, {31, 32, 33, 34, 35});
        QTimer::singleShot(0, [] {
            auto *w = qobject_cast<TfEditRazZav *>(QApplication::activeModalWidget());
            QVERIFY(w);
            QCOMPARE(w->windowTitle(), QStringLiteral("Punches in card"));
            // Five punches and the heading row.
            QCOMPARE(w->Grid->RowCount(), 6);
            // The headings, as painted and as the header tells them.
            QStringList painted, told;
            for (int c = 1; c < w->Grid->ColCount(); ++c) {
                QString text;
                w->Grid->GetCellText(c, 0, text);
                painted << text;
                // The model numbers its sections from 0 and has none for the grid's column 0,
                // hence c - 1.
                told << w->Grid->model()->headerData(c - 1, Qt::Horizontal).toString();
            }
            QCOMPARE(painted, (QStringList{"COURSE", "CODE", "TIME"}));
            QCOMPARE(told, painted);
            // Row 0 holds the headings, so row 3 is the third punch, and the new row goes in
            // before it.
            w->Grid->GotoCell(2, 3);
            w->btAdd->click();
            QCOMPARE(w->Grid->RowCount(), 7);
            QCOMPARE(Codes(604), (QList<int>{31, 32, 0, 33, 34, 35}));
            w->Grid->GotoCell(2, 2);
            w->btDelete->click();
            QCOMPARE(w->Grid->RowCount(), 6);
            w->btClose->click();
        });
        ShowRunPunches(run);
        QCOMPARE(Codes(604), (QList<int>{31, 0, 33, 34, 35}));
        QCOMPARE(PunchCount(run), 5);
        // The second split keeps its time although 32 is gone, because adding and deleting rows
        // edits no code or time.
        QCOMPARE(SplitAbs(run, 2), 2.00);
    }

    void splitTimesEditor()
    {
        const qint32 run = readRunner(602, test::DefaultControls());
        TRunSplitEditor ed;
        QVERIFY(ed.Open(run));
        // Five controls and the finish.
        QCOMPARE(ed.Rows(), 6);
        QCOMPARE(ed.CellText(1, 1), QStringLiteral("31"));
        QCOMPARE(ed.CellText(1, 6), QStringLiteral("Finish"));
        QCOMPARE(ed.CellText(2, 2), QStringLiteral("2.00"));
        LoadSplit(1, run, 2);
        const int place = GetI32(SplitBuf, SplitField::PlaceOnControl);
        // Both "0" and an empty text must clear the time but keep the place. Writing 7.15 first in
        // each round makes sure that the second one has a time to clear.
        for (const QString &text : {QStringLiteral("0"), QString()}) {
            ed.SetCellText(2, 2, QStringLiteral("7.15"));
            QCOMPARE(SplitAbs(run, 2), 7.15);
            ed.SetCellText(2, 2, text);
            LoadSplit(1, run, 2);
            QVERIFY(IsNoTime(ReadPackedTime(SplitBuf, SplitField::AbsTime)));
            QCOMPARE(GetI32(SplitBuf, SplitField::PlaceOnControl), place);
        }
        // Column 4 writes SplitTime, whereas column 2 above writes AbsTime.
        ed.SetCellText(4, 3, QStringLiteral("1.30"));
        LoadSplit(1, run, 3);
        QCOMPARE(GetTime(SplitBuf, SplitField::SplitTime), 1.30);

        const int punches = PunchCount(run);
        // The new row is numbered from the run's punch count, and both the split record and the
        // count must follow.
        QCOMPARE(ed.AppendRow(), punches + 1);
        QVERIFY(LoadSplit(1, run, punches + 1));
        QCOMPARE(PunchCount(run), punches + 1);
    }

    void splitTimesWindowCaption()
    {
        const qint32 run = readRunner(603, test::DefaultControls());
        // The caption is compared only after the window has closed. A failed QCOMPARE inside the
        // lambda would return before the click on btClose and leave the window open.
        QString caption;
        QTimer::singleShot(0, [&caption] {
            auto *w = qobject_cast<TfEditMezZav *>(QApplication::activeModalWidget());
            QVERIFY(w);
            caption = w->windowTitle();
            w->btClose->click();
        });
        ShowRunSplitTimes(run);
        QCOMPARE(caption, QStringLiteral("Comepetitor`s split times"));
    }

    void paperCard()
    {
        // The card layout is read from the event settings, so they are set before the card is
        // opened. Twelve fields at five per row give three rows, the last with two.
        EventBuf[EventField::ElPunchType] = 0;
        SetU16(EventBuf, EventField::CardFieldsPerRow, 5);
        SetU16(EventBuf, EventField::CardFields, 12);
        // Ten positions: controls 31-39 and a map exchange 11 at position 5.
        const QList<int> course{31, 32, 33, 34, 11, 35, 36, 37, 38, 39};
        fx->ev->AddPoint(11);
        const qint32 cls10 = fx->ev->AddClass("D10", fx->Course(course));
        // Each control is worth its code less 30, so 31 gives 1 point and 39 gives 9. The map
        // exchange gets none.
        for (int code : {31, 32, 33, 34, 35, 36, 37, 38, 39})
            fx->SetControl(code, ControlField::Points, code - 30);
        const qint32 run = fx->Runner(cls10, 0);
        LoadRecordInPlace(rkRun, run);
        const qint32 card = GetU16(RunBuf, R::CompetitorId);
        // Six punches are stored, but only the first has a code, 33. The rest hold 0 and tick
        // nothing.
        for (int k = 1; k <= 6; ++k)
            AddPunchRecord(1, card, 0, k, k == 1 ? 33 : 0, 0);
        // LoadCourseOfRun takes no argument, so the run has to be in RunBuf before the call.
        LoadRecordInPlace(rkRun, run);
        QVERIFY(LoadCourseOfRun());

        TPaperCard pc;
        pc.Open(card, 0);
        QCOMPARE(pc.Columns(), 5);
        QCOMPARE(pc.GridRows(), 3);
        // Boxes are numbered along the rows: column 2 of row 2 is 5 + 2 = 7. The map exchange
        // takes up position 5, so box 7 holds 36 and not 37.
        QCOMPARE(pc.BoxAt(2, 2), 7);
        QCOMPARE(pc.BoxCode(7), 36);
        QVERIFY(pc.Ticked(3)); // the stored punch of 33
        QVERIFY(!pc.BoxShown(5)); // the map exchange is blank
        // The card has twelve fields but the course only ten positions, so box 11 has nothing to
        // show.
        QVERIFY(!pc.BoxShown(11));
        pc.SetAll(true);
        QVERIFY(!pc.Ticked(5));
        // The points 1 to 9 add up to 45, with nothing for box 5, which can't be ticked.
        QCOMPARE(pc.Points(), 45);
        pc.SetAll(false);
        // The boxes hold 37, 32, the map exchange, 35 and 39. Toggling box 5 has no effect, so
        // four ticks count.
        for (int box : {8, 2, 5, 6, 10})
            pc.Toggle(box);
        QCOMPARE(pc.Points(), 2 + 5 + 7 + 9);
        // The ticks are stored in box order, not in the order of toggling. They replace all six
        // old punches, so no leftover may follow the four codes.
        pc.Store();
        QCOMPARE(Codes(card), (QList<int>{32, 35, 37, 39}));
    }
};

VESK_TEST(TestRunEditors)
#include "tst_RunEditors.moc"
