/*
 * Checks how read cards become finish queue rows and run results, and how those rows are edited,
 * shifted and reloaded. Cards reach a desk from log files through Tick, which keeps a byte pointer
 * for a port's log, or directly through ServeCard. The desk works on a TFinishQueueRows grid, and
 * the checks compare that grid with the stored rows and run records. Settings live in the global
 * EventBuf, so a test sets its ports and mode there first and builds its desk afterwards.
 */
#include "EventTables.h"
#include "QueueFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/FinishDesk.h"
#include "epunch/ReadoutCommands.h"
#include "epunch/Tickets.h"
#include "foundation/AppConfig.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"

#include <QDir>
#include <optional>
#include <QTest>

using namespace vesk;
using test::RowValues;
using test::TRowValue;
namespace R = RunField;

// Qt Test runs the private slots as tests, with init before and cleanup after each one, and once
// more for each data row. State meant for a single test therefore belongs in init or in the test
// itself.
class TestFinishQueue : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Owns the event for the length of one test. Its ev member holds the scripted Answers to
    // prompts and the Messages that were shown, which is how the tests see whether a question was
    // asked.
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;

    QString log(int port) const { return GetCardLogFileName(1, port, true, false); }
    QString pointer(int port) const { return GetCardLogPointerFileName(1, port, true, false); }
    void setPorts(int p1, int p2, int p3)
    {
        // The ports are stored as single bytes in the shared event record, so a test that changes
        // them affects whatever reads EventBuf afterwards, until the next init.
        EventBuf[EventField::ReadoutPort1] = quint8(p1);
        EventBuf[EventField::ReadoutPort2] = quint8(p2);
        EventBuf[EventField::ReadoutPort3] = quint8(p3);
    }
    void setMode(int mode) { EventBuf[EventField::ReadoutQueueAction] = quint8(mode); }

private slots:
    void init()
    {
        // The event must come first: the lines below write single fields into EventBuf, on top of
        // whatever the new event put there.
        fx = test::QueueEvent(folders, cls);
        setPorts(1, 2, 3);
        setMode(ReadModeAppend);
        // Recalculation after an edit is off by default. A test that expects an edited time to
        // reach the run has to switch it on itself.
        EventBuf[EventField::QueueEditRecalc] = 0;
    }
    // Qt Test calls this after a failed test too, so an event does not outlive the test that made
    // it.
    void cleanup() { fx.reset(); }

    void takesCompleteLinesOnly()
    {
        // The three lines differ on purpose: CR LF, bare LF and no ending at all. The first two
        // take 7 bytes each, 5 + 2 and 6 + 1, so the unfinished one starts at offset 14.
        const QString file = folders.writeFile("log.txt", "first\r\nsecond\nthi");
        QString line;
        qint64 consumed = 0;
        QVERIFY(TakeCardLogLine(file, 0, line, consumed));
        QCOMPARE(line, QStringLiteral("first"));
        // The consumed count covers the line ending, although the returned text does not. Adding
        // it to the offset gives the start of the next line.
        QCOMPARE(consumed, 7);
        // A bare LF line moves the offset by its own length only.
        QVERIFY(TakeCardLogLine(file, 7, line, consumed));
        QCOMPARE(line, QStringLiteral("second"));
        QCOMPARE(consumed, 7);
        // The last line is still being written: it waits.
        QVERIFY(!TakeCardLogLine(file, 14, line, consumed));
        // A refused line consumes nothing, so a caller that adds the count stays at 14 and finds
        // the whole line later.
        QCOMPARE(consumed, 0);
        test::AppendBytes(file, "rd\r\n");
        QVERIFY(TakeCardLogLine(file, 14, line, consumed));
        QCOMPARE(line, QStringLiteral("third"));
        // Offset 21 is the end of the file, 14 + 7 for "third" with its CR LF. Being at the end
        // and having no file at all both give false.
        QVERIFY(!TakeCardLogLine(file, 21, line, consumed));
        QVERIFY(!TakeCardLogLine(folders.root() + "/missing", 0, line, consumed));
    }

    void readersAreServedInTurnAndPointersMove()
    {
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        // The ports are set before the desk is built below. Port 12 beside port 1 shows that the
        // two do not end up sharing a log or a pointer file.
        setPorts(1, 12, 3);
        for (int port : {1, 12, 3})
            for (int k = 0; k < 2; ++k)
                test::AppendBytes(log(port), test::LogLine(1000 * port + k));
        TFinishQueueDesk desk(rows);
        // Collects the reader number of each tick, not the port. Reader 2 is on port 12, so its
        // cards are 12000 and 12001.
        QList<int> served;
        QList<qint32> cards;
        for (int i = 0; i < 7; ++i) {
            const TDeskTick t = desk.Tick();
            served << t.Reader;
            cards << t.CardNo;
        }
        // The turn begins at reader 2 and wraps around to reader 1. A tick serves at most one
        // card, so six waiting lines take six ticks and the seventh reports reader 0 for nothing
        // to read.
        QCOMPARE(served, (QList<int>{2, 3, 1, 2, 3, 1, 0}));
        // COM12 and COM1 keep logs of their own.
        QCOMPARE(cards, (QList<qint32>{12000, 3000, 1000, 12001, 3001, 1001, 0}));
        // Pointers are byte offsets, so the expected values are multiples of a line's length. Port
        // 12 is measured with its own line, because its card numbers have one digit more.
        const qint64 lineSize = test::LogLine(1000).size();
        QCOMPARE(ReadCardLogPointer(pointer(1)), 2 * lineSize);
        QCOMPARE(ReadCardLogPointer(pointer(12)), 2 * (test::LogLine(12000).size()));
        // Unknown cards in mode 0: "-" rows with the card's finish, last assigned stays.
        QCOMPARE(rows.RowCount(), 6);
        QCOMPARE(rows.FilledPosition(), 0);
        QCOMPARE(rows.CellText(2, 1), QStringLiteral("-"));
        QCOMPARE(rows.CellText(1, 1), QStringLiteral("30.00"));

        // A line still being written waits for its end.
        const QByteArray line = test::LogLine(1002);
        test::AppendBytes(log(1), line.left(20));
        QCOMPARE(desk.Tick().Reader, 0);
        // The 20 bytes already in the log do not move the pointer. If they did, the rest of the
        // line would later be read as a line of its own.
        QCOMPARE(ReadCardLogPointer(pointer(1)), 2 * lineSize);
        test::AppendBytes(log(1), line.mid(20));
        QCOMPARE(desk.Tick().CardNo, 1002);
        QCOMPARE(ReadCardLogPointer(pointer(1)), 3 * lineSize);
    }

    // A card log is read by one reader of a desk only: a reader stored on
    // another's port (the third station once defaulted to COM1) or on none
    // is not polled, so a card is read once and nobody is asked about it.
    void oneReaderPerCardLog()
    {
        const qint32 run = fx->Runner(cls, 4711, 1.00);
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        setPorts(1, 0, 1);
        test::AppendBytes(log(1), test::LogLine(4711));
        // Answers are ready in case a second read asks its question. With Yes the card would then
        // show up twice in the list, and the prompt would show up in Messages.
        fx->ev->Answers = {mrYes, mrYes};
        TFinishQueueDesk desk(rows);
        QList<qint32> cards;
        // Six ticks are two full rounds of three readers, so reader 3 would have had its turn at
        // the log it shares with reader 1.
        for (int i = 0; i < 6; ++i)
            cards << desk.Tick().CardNo;
        QCOMPARE(cards, (QList<qint32>{4711, 0, 0, 0, 0, 0}));
        QVERIFY(fx->ev->Messages.isEmpty());
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, run, 30.0}}));
        QVERIFY(desk.ReaderUsed(1) && !desk.ReaderUsed(2) && !desk.ReaderUsed(3));

        // The finish window's two readers likewise.
        setPorts(2, 2, 0);
        TFinishLaneDesk lane(1, rows);
        // When two readers name the same port, the lower numbered one keeps it.
        QVERIFY(lane.ReaderUsed(1) && !lane.ReaderUsed(2));
    }

    void pointerCheckAsks()
    {
        TFinishQueueRows rows(1, QueueFinish);
        // Two lines wait and no pointer has been written yet, so the check starts from 0, the
        // second number in the message's brackets.
        test::AppendBytes(log(1), test::LogLine(5) + test::LogLine(6));
        const qint64 size = QFileInfo(log(1)).size();
        TFinishQueueDesk desk(rows);

        fx->ev->Answers = {mrNo};
        desk.InitReaderPointer(true, 1);
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("Nonread e-cards are in the queue of readout unit No. 1. Read them? [%1,0]").arg(size));
        // No skips the waiting cards: the offset jumps to the end of the log. It is saved in the
        // pointer file as well, so the skipped lines are not offered again.
        QCOMPARE(desk.Reader(1).Offset, size);
        QCOMPARE(ReadCardLogPointer(pointer(1)), size);

        // A pointer 50 bytes past the end can match no line. Yes pulls it back to the log's size,
        // not to 0, so old cards are not read again.
        WriteCardLogPointer(pointer(1), size + 50);
        fx->ev->Answers = {mrYes};
        desk.InitReaderPointer(true, 1);
        QCOMPARE(fx->ev->Messages.last(),
                 QStringLiteral("Pointer to number in e-cards queue of readout unit No. 1 is higher than queue size. Correct it? [%1,%2]")
                     .arg(size)
                     .arg(size + 50));
        QCOMPARE(desk.Reader(1).Offset, size);

        // Yes reads the waiting lines.
        WriteCardLogPointer(pointer(1), 0);
        fx->ev->Answers = {mrYes};
        desk.InitReaderPointer(true, 1);
        QCOMPARE(desk.Reader(1).Offset, 0);
    }

    void typedRowsMoveTheNextCard()
    {
        setMode(ReadModeNextRow);
        // With the card's finish switched off, the finish time comes from the queue row that the
        // card is matched to.
        EventBuf[EventField::ReadFinishFromCard] = 0;
        const qint32 a = fx->Runner(cls, 501, 1.00, 0, "A");
        const qint32 b = fx->Runner(cls, 502, 1.00, 0, "B");
        const qint32 c = fx->Runner(cls, 503, 1.00, 0, "C");
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        for (int p = 1; p <= 9; ++p)
            rows.AddQueueRow(0, 20 + p);
        // The filled position is the last row already assigned; in this mode the next card takes
        // the row after it. The nine rows hold the times 21 to 29 and no run.
        rows.SetFilledPosition(3);
        // "-" into row 4: the next card takes row 5.
        QVERIFY(rows.SetCellText(2, 4, "-"));
        QCOMPARE(rows.FilledPosition(), 4);
        TFinishQueueDesk desk(rows);
        QCOMPARE(desk.ServeCard(test::ReadBack(501, test::DefaultControls()), 1).RunId, a);
        // RowValues counts from 0 while positions count from 1, so index 4 is row 5. That row's
        // time is 20 + 5 = 25, which becomes the run's finish.
        QCOMPARE(RowValues()[4].Run, a);
        QCOMPARE(test::RunField(a, R::FinishTime), 25.0);
        // A competitor typed into row 7: the next card takes row 8.
        QVERIFY(rows.SetCellText(2, 7, QString::number(GetU16((LoadRecordInPlace(rkRun, b), RunBuf), R::CompetitorId))));
        QCOMPARE(RowValues()[6].Run, b);
        QCOMPARE(rows.FilledPosition(), 7);
        QCOMPARE(desk.ServeCard(test::ReadBack(503, test::DefaultControls()), 1).RunId, c);
        QCOMPARE(RowValues()[7].Run, c);
        QCOMPARE(rows.CellText(4, 8), QStringLiteral("C"));

        // Past the last row: the error, nothing processed.
        rows.SetFilledPosition(9);
        const TDeskTick t = desk.ServeCard(test::ReadBack(502, test::DefaultControls()), 1);
        QVERIFY(!t.Processed);
        QCOMPARE(fx->ev->Messages.last(),
                 QStringLiteral("It is not possible to read 10 row of finish queue (reading finish times without SI)"));
        // The card is refused before its punches are stored, so a failed read leaves no punch
        // record for 502.
        QVERIFY(!LoadPunch(1, 502, 0, 1));
    }

    void appendAfterDeleteTakesAFreePosition()
    {
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        for (int p = 1; p <= 3; ++p)
            rows.AddQueueRow(0, 10 + p);
        // Two rows remain, at positions 1 and 3. Counting rows would give the new one position 3,
        // which is taken; going on from the highest position gives 4.
        rows.DeleteRow(2);
        rows.AddQueueRow(0, 20);
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, 0, 11}, {3, 0, 13}, {4, 0, 20}}));
        // The rows reload in position order.
        rows.LoadRows();
        QCOMPARE(rows.RowCount(), 3);
        // The grid's row number is not the stored position: after the reload, position 4 is shown
        // as row 3.
        QCOMPARE(rows.CellText(1, 3), QStringLiteral("20.00"));
        // A time that is no time is refused.
        QVERIFY(!rows.SetCellText(1, 1, "ab"));
        QCOMPARE(rows.CellText(1, 1), QStringLiteral("11.00"));
        QVERIFY(rows.SetCellText(1, 1, "12.34"));
        QCOMPARE(rows.CellText(1, 1), QStringLiteral("12.34"));
    }

    // The highest position of each queue (stage, lane, status), whichever
    // queues lie before or after it and in whatever order its rows came.
    void highestPositionOfEachQueue_data()
    {
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database tables") << true;
    }
    void highestPositionOfEachQueue()
    {
        QFETCH(bool, tables);
        // Declared outside the if, so that the tables stay in place for the whole test and not
        // just for the block that creates them.
        std::optional<test::TEventTables> inTables;
        if (tables) {
            QVERIFY(QDir().mkpath(folders.root() + "/tables"));
            inTables.emplace(folders.root() + "/tables");
        }
        QCOMPARE(HighestQueuePosition(1, 1, QueueFinish), 0);
        // Lane 1's finish rows come as 3, 7 and 1, with other queues in between, so neither the
        // first nor the last row found is the answer.
        const struct {
            int lane, status, position;
        } rows[] = {{2, QueueFinish, 9}, {1, QueueFinish, 3}, {1, QueueStart, 12}, {1, QueueFinish, 7},
                    {3, QueueFinish, 5}, {1, QueueFinish, 1}};
        for (const auto &r : rows)
            AppendFinishQueueRow(r.lane, r.status, r.position, 10, 0);
        QCOMPARE(HighestQueuePosition(1, 1, QueueFinish), 7);
        QCOMPARE(HighestQueuePosition(1, 1, QueueStart), 12);
        QCOMPARE(HighestQueuePosition(1, 2, QueueFinish), 9);
        // The last queue: the table ends in it.
        QCOMPARE(HighestQueuePosition(1, 3, QueueFinish), 5);
        // Queues without rows, after, before and between the others.
        QCOMPARE(HighestQueuePosition(1, 4, QueueFinish), 0);
        QCOMPARE(HighestQueuePosition(1, 0, QueueFinish), 0);
        QCOMPARE(HighestQueuePosition(1, 2, QueueStart), 0);
        QCOMPARE(HighestQueuePosition(2, 1, QueueFinish), 0);
    }

    void editedTimeRecomputesTheRun()
    {
        // This switch makes an edited queue time reach the run record.
        EventBuf[EventField::QueueEditRecalc] = 1;
        const qint32 run = fx->Runner(cls, 601, 2.00);
        // The card's punches are stored, so the check finds the course punched.
        ProcessCardReadout(601, 0, nullptr, 30.0, 1, test::Readout(601, test::DefaultControls(), 30.0, 2.0));
        // The run time is finish minus start: 30.00 - 2.00 = 28.00. After the edit below it is
        // 40.10 - 2.00 = 38.10.
        QCOMPARE(test::RunField(run, R::RunTime), 28.0);
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        rows.PrintTickets = true;
        QList<qint32> printed;
        rows.OnPrintTicket = [&](int, qint32 r) { printed << r; };
        rows.AddQueueRow(run, 30.0);
        QVERIFY(rows.SetCellText(1, 1, "40.10"));
        QCOMPARE(test::RunField(run, R::FinishTime), 40.10);
        QCOMPARE(test::RunField(run, R::RunTime), 38.10);
        // One edit prints one ticket. Adding the row with its time printed nothing.
        QCOMPARE(printed, QList<qint32>{run});
        QCOMPARE(rows.CellText(7, 1), QStringLiteral("38.10"));

        // The start queue gives the run its start time and never prints.
        TFinishQueueRows starts(1, QueueStart);
        starts.LoadRows();
        // The start grid gets the same callback and printing switched on, so an unwanted ticket
        // would raise the count above 1.
        starts.OnPrintTicket = rows.OnPrintTicket;
        starts.PrintTickets = true;
        starts.AddQueueRow(run, 3.00);
        QVERIFY(starts.SetCellText(1, 1, "4.00"));
        QCOMPARE(test::RunField(run, R::StartTime), 4.0);
        QCOMPARE(printed.size(), 1);
        // Both grids work on lane 1, yet each queue still holds one row: the status keeps start
        // and finish rows apart.
        QCOMPARE(RowValues(1, QueueStart).size(), 1);
        QCOMPARE(RowValues(1, QueueFinish).size(), 1);
    }

    void shiftMovesItems_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QList<double>>("expected"); // item of rows 1..rowCount
        // Items are 10 * position; -1 stands for an emptied item.
        QTest::newRow("time forward") << ShiftTime << 1 << 7 << QList<double>{10, 20, -1, 30, 40, 50, 70};
        // Backward, the same items move to rows 2 to 4. The 20 in row 2 is overwritten, row 5 is
        // left empty and rows 6 and 7 are untouched.
        QTest::newRow("time backward") << ShiftTime << -1 << 7 << QList<double>{10, 30, 40, 50, -1, 60, 70};
        QTest::newRow("run forward") << ShiftRun << 1 << 7 << QList<double>{10, 20, -1, 30, 40, 50, 70};
        // Backward without a row 6: row 5 keeps its item.
        QTest::newRow("run backward, no row 6") << ShiftRun << -1 << 5 << QList<double>{10, 30, 40, 50, 50};
    }
    void shiftMovesItems()
    {
        QFETCH(int, kind);
        QFETCH(int, direction);
        QFETCH(int, rowCount);
        QFETCH(QList<double>, expected);
        for (int p = 1; p <= rowCount; ++p)
            test::AddRow(p, 10 * p, 10 * p);
        ShiftQueueRows(QueueFinish, 1, 3, kind, direction, 5);
        const QList<TRowValue> rows = RowValues();
        QCOMPARE(rows.size(), rowCount);
        for (int p = 1; p <= rowCount; ++p) {
            const double item = kind == ShiftTime ? rows[p - 1].Time : rows[p - 1].Run;
            const double other = kind == ShiftTime ? rows[p - 1].Run : rows[p - 1].Time;
            // An emptied item has a marker that depends on its kind: 32000 for a time, -1 for a
            // run. The -1 in the expected list stands for either.
            QCOMPARE(item, expected[p - 1] < 0 ? (kind == ShiftTime ? 32000.0 : -1.0) : expected[p - 1]);
            // A shift moves one kind of item and leaves the other in its row; that is how a time
            // gets paired with a different run.
            QCOMPARE(other, 10.0 * p);
        }
    }

    void cardReadTwiceAsks()
    {
        EventBuf[EventField::ReadFinishFromCard] = 1;
        const qint32 run = fx->Runner(cls, 700, 1.00);
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        TFinishQueueDesk desk(rows);
        QCOMPARE(desk.ServeCard(test::ReadBack(700, test::DefaultControls(), 30), 1).RunId, run);
        QCOMPARE(test::RunField(run, R::FinishTime), 30.0);
        QCOMPARE(rows.FilledPosition(), 1);
        fx->ev->Answers = {mrNo};
        // No leaves everything as it was: the finish stays 30 and no second row appears. Yes,
        // further down, overwrites the finish with 40.
        QVERIFY(!desk.ServeCard(test::ReadBack(700, test::DefaultControls(), 40), 1).Processed);
        QCOMPARE(fx->ev->Messages.last(),
                 QStringLiteral("E-card 700 has already been read. Read it again and overwrite existing data?"));
        QCOMPARE(test::RunField(run, R::FinishTime), 30.0);
        QCOMPARE(rows.RowCount(), 1);
        fx->ev->Answers = {mrYes};
        QVERIFY(desk.ServeCard(test::ReadBack(700, test::DefaultControls(), 40), 1).Processed);
        QCOMPARE(test::RunField(run, R::FinishTime), 40.0);
    }

    // A row shows what was read when the queue loaded or changed it, not
    // what the tables hold while it is drawn; its run is read again with
    // the next refresh for that run.
    void rowsAreShownFromMemory()
    {
        EventBuf[EventField::ReadFinishFromCard] = 1;
        const qint32 run = fx->Runner(cls, 900, 1.00, 0, "Before");
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        TFinishQueueDesk desk(rows);
        QCOMPARE(desk.ServeCard(test::ReadBack(900, test::DefaultControls(), 30), 1).RunId, run);
        QCOMPARE(rows.CellText(4, 1), QStringLiteral("Before"));
        QVERIFY(LoadRecordInPlace(rkRun, run));
        // The run has to be loaded first, because the competitor's number is read from RunBuf. The
        // new name then goes to the table without the grid being told.
        QVERIFY(LoadRecordInPlace(rkCompetitor, GetU16(RunBuf, R::CompetitorId)));
        SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("After"));
        WriteRecordInPlace(rkCompetitor);
        ClearRecord(rkCompetitor);
        QCOMPARE(rows.CellText(4, 1), QStringLiteral("Before"));
        rows.RefreshViews(run);
        QCOMPARE(rows.CellText(4, 1), QStringLiteral("After"));
    }

    void checkOnlyModeReloadsRows()
    {
        setMode(ReadModeCheckOnly);
        const qint32 run = fx->Runner(cls, 800, 1.00);
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        int reloads = 0;
        rows.OnReloaded = [&] { ++reloads; };
        // Another desk appended a row behind this grid's back.
        test::AddRow(1, run, 25.0);
        TFinishQueueDesk desk(rows);
        QCOMPARE(desk.ServeCard(test::ReadBack(800, test::DefaultControls(), 30), 1).RunId, run);
        QCOMPARE(reloads, 1);
        // The grid shows the other desk's row after the reload, and the table still has just that
        // row: checking a card in this mode appends none.
        QCOMPARE(rows.RowCount(), 1);
        QCOMPARE(RowValues().size(), 1);
    }

    void toolsKeepTheShiftInsideTheRows()
    {
        for (int p = 1; p <= 4; ++p)
            test::AddRow(p, 10 * p, 10 * p);
        // Backward from row 1 starts at row 2; forward up to the last row stops before it.
        QVERIFY(RunQueueTool(QueueFinish, QueueToolShift, 1, 1, -1, ShiftRun, 4));
        // Row 4 has no row after it, so only row 3 moves: its time 30 replaces the 40 in row 4,
        // and row 3 gets 32000.
        QVERIFY(RunQueueTool(QueueFinish, QueueToolShift, 3, 4, 1, ShiftTime, 4));
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, 20, 10}, {2, -1, 20}, {3, 30, 32000}, {4, 40, 30}}));
    }

    void hundredCardsFromTheLog()
    {
        // Stands in for a real printer and counts sheets. With one ticket per page, set below, the
        // count equals the number of tickets printed.
        class TCounting : public TTicketDrawer {
        public:
            int Sheets = 0;
            void BeginJob() override {}
            void DrawSheet(const TTicketSheet &) override { ++Sheets; }
            void NewPage() override {}
            void EndJob() override {}
        } drawer;
        TTicketDrawer *old = SetTicketDrawer(&drawer);
        SetTicketPrinterKind(0);
        SetTicketsPerPage(1);
        SetPrintResultTickets(true);
        EventBuf[EventField::ReadFinishFromCard] = 1;
        QList<qint32> runs;
        QByteArray bytes;
        for (int i = 0; i < 100; ++i) {
            runs << fx->Runner(cls, 2001 + i, 1.00, 0, QStringLiteral("R%1").arg(i));
            // Finish times run from 20 to 49 and then repeat. With a start of 1.00, runner 35
            // finishes at 25 and has a run time of 24, which is the 19 + i % 30 checked below.
            bytes += test::LogLine(2001 + i, test::DefaultControls(), 20 + i % 30);
        }
        test::AppendBytes(log(1), bytes);
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        rows.OnPrintTicket = [](int channel, qint32 run) { PrintTicketBuffered(channel, run, true, false); };
        TFinishQueueDesk desk(rows);
        desk.PrintTickets = true;
        int ticks = 0;
        // The tick that finds nothing ends the loop before it is counted, so 100 cards give 100.
        // The limit of 200 stops a desk that keeps serving the same line.
        while (desk.Tick().Reader != 0 && ticks < 200)
            ++ticks;
        // Put back before the checks: a failing QCOMPARE returns at once, and the global drawer
        // would be left pointing at a local object that is gone.
        SetTicketDrawer(old);
        QCOMPARE(ticks, 100);
        QCOMPARE(ReadCardLogPointer(pointer(1)), qint64(bytes.size()));
        const QList<TRowValue> values = RowValues();
        QCOMPARE(rows.RowCount(), 100);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(values[i].Run, runs[i]);
            QCOMPARE(test::RunField(runs[i], R::RunTime), 19.0 + i % 30);
            QVERIFY(LoadSplit(1, runs[i], 6));
        }
        QCOMPARE(drawer.Sheets, 100);
    }
};

VESK_TEST(TestFinishQueue)
#include "tst_FinishQueue.moc"
