/*
 * Runs the commands that rework a whole stage after the readout: shifting start and punch times,
 * reading card and finish logs again, recalculating from a queue and reprinting tickets. Each test
 * stores runs, queue rows or log lines, lays out the answers and inputs the command will ask for,
 * calls it and reads the tables back. The prompts take these in order, so their order must match
 * the questions. A time of 32000 means no time, and a queue row is compared as position, run and
 * time.
 */
#include "QueueFixture.h"
#include "TestMain.h"
#include "TicketFixture.h"
#include "datastore/CompetitionTables.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "epunch/ReadoutCommands.h"
#include "epunch/Tickets.h"
#include "foundation/Prompts.h"

#include <QDir>
#include <QTest>

using namespace vesk;
using test::RowValues;
using test::TRowValue;
namespace R = RunField;

namespace {

// Stands in for the printer and notes the calls in order, so a test can count jobs and sheets
// without drawing anything.
class TCountingDrawer : public TTicketDrawer {
public:
    QStringList Calls;
    void BeginJob() override { Calls << "begin"; }
    void DrawSheet(const TTicketSheet &) override { Calls << "draw"; }
    void NewPage() override { Calls << "page"; }
    void EndJob() override { Calls << "end"; }
};

} // namespace

class TestReadoutCommands : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;

    // The second number is the one typed at the prompt: the input 1 reads this log, and 7 in
    // missingFilesChangeNothing asks for another.
    QString log() const { return GetCardLogFileName(1, 1, true, false); }
    QStringList &messages() { return fx->ev->Messages; }
    // Assigning drops what an earlier command left unasked, so each call starts with just these.
    void answers(std::initializer_list<int> a) { fx->ev->Answers.assign(a); }
    void inputs(std::initializer_list<QString> i) { fx->ev->Inputs.assign(i); }

private slots:
    void init()
    {
        // QueueEvent also fills cls with its class. The two event settings come after it because
        // they are written into the event it has opened.
        fx = test::QueueEvent(folders, cls);
        EventBuf[EventField::ReadoutPort1] = 1;
        EventBuf[EventField::ReadFinishFromCard] = 1;
    }
    void cleanup() { fx.reset(); }

    void moveStartTimes()
    {
        const qint32 before = fx->Runner(cls, 1, 59.59);
        const qint32 at = fx->Runner(cls, 2, 60.00);
        const qint32 none = fx->Runner(cls, 3, 32000);
        // Shift by 1.42, from 60 on. The limit itself is moved, 60.00 to 61.42, while 59.59 stays,
        // and 32000 must not be taken for a late start.
        inputs({"1.42", "60"});
        MoveStartTimes();
        QCOMPARE(test::RunField(before, R::StartTime), 59.59);
        QCOMPARE(test::RunField(at, R::StartTime), 61.42);
        QCOMPARE(test::RunField(none, R::StartTime), 32000.0);
        // Cancel changes nothing.
        inputs({QString()});
        MoveStartTimes();
        QCOMPARE(test::RunField(at, R::StartTime), 61.42);
    }

    void movePunchTimesOfListedCodes()
    {
        // 131 and 313 contain the text 31, so comparing the list as text would move them too;
        // codes have to match as whole numbers.
        const QList<int> codes{31, 32, 131, 313, 33};
        for (int i = 0; i < codes.size(); ++i)
            AddPunchRecord(1, 77, 0, i + 1, codes[i], 70.00);
        AddPunchRecord(1, 77, 0, 6, 31, 5.00); // before the first minute
        // Shift 1.30, codes 31 and 32, from minute 10. That moves the first two punches to 71.30;
        // the sixth has a listed code but lies at 5.00.
        inputs({"1.30", "31,32", "10"});
        MovePunchTimes();
        QCOMPARE(messages().last(), QStringLiteral("2 punch times replaced"));
        const QList<double> expected{71.30, 71.30, 70.00, 70.00, 70.00, 5.00};
        for (int k = 1; k <= 6; ++k) {
            QVERIFY(LoadPunch(1, 77, 0, k));
            QCOMPARE(tablesupport::GetTime(PunchBuf, PunchField::Time), expected[k - 1]);
        }
    }

    void readAllAgainAfterDeleting()
    {
        const qint32 a = fx->Runner(cls, 11, 1.00);
        const qint32 other = fx->Runner(cls, 99, 1.00);
        // A result of a card that is not in the log, and a queue row.
        ProcessCardReadout(99, 0, nullptr, 25.0, 1, test::Readout(99, test::DefaultControls(), 25.0, 1.0));
        // Gives the run a place, so that the 32000 found later proves it was cleared and not
        // merely never set.
        fx->ev->Edit(rkRun, other, [](quint8 *run) { SetI32(run, R::Place, 5); });
        QVERIFY(LoadSplit(1, other, 1));
        test::AddRow(1, other, 25.0);
        test::AppendBytes(log(), test::LogLine(11) + test::LogLine(12345));

        // The first answer agrees to read all cards, the second to delete what the stage holds.
        answers({mrYes, mrYes});
        inputs({"1"});
        ReadAllFromCardLog();
        QCOMPARE(messages()[1], QStringLiteral("Delete all punches and results from the stage 1"));
        QVERIFY(!LoadPunch(1, 99, 0, 1));
        QVERIFY(!LoadSplit(1, other, 1));
        LoadRecordInPlace(rkRun, other);
        QCOMPARE(GetI32(RunBuf, R::Place), 32000);
        QCOMPARE(test::RunField(other, R::FinishTime), 32000.0);
        // The log's cards were read again, rows at their line numbers.
        QCOMPARE(test::RunField(a, R::RunTime), 29.0);
        // The old row of card 99 is gone. Card 12345 belongs to no run, yet it gets its row with
        // -1 so that the line is not lost.
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, a, 30.0}, {2, -1, 30.0}}));
    }

    // Reading the whole log again, without deleting, takes the cards that
    // already have their queue row once: every row stays single.
    void readAllKeepsOneRowPerCard()
    {
        const qint32 a = fx->Runner(cls, 11, 1.00);
        const qint32 b = fx->Runner(cls, 12, 1.00);
        test::AppendBytes(log(), test::LogLine(11) + test::LogLine(12) + test::LogLine(12345));
        // The second round meets the rows of the first. Card 12345 is the hard case, as its row
        // holds -1 and cannot be found by a run.
        for (int round = 0; round < 2; ++round) {
            answers({mrYes, mrNo});
            inputs({"1"});
            ReadAllFromCardLog();
            QCOMPARE(RowValues(), (QList<TRowValue>{{1, a, 30.0}, {2, b, 30.0}, {3, -1, 30.0}}));
        }
    }

    void readOneCardAgain()
    {
        const qint32 run = fx->Runner(cls, 20, 1.00);
        for (int p = 1; p <= 3; ++p)
            test::AddRow(p, 0, 10.0 + p);
        QByteArray bytes;
        for (int card = 1; card <= 50; ++card)
            bytes += test::LogLine(card);
        test::AppendBytes(log(), bytes);
        // No to reading all asks for a card first and then for the log; the question about
        // deleting does not come.
        answers({mrNo});
        inputs({"20", "1"});
        ReadAllFromCardLog();
        QCOMPARE(test::RunField(run, R::RunTime), 29.0);
        QVERIFY(!LoadPunch(1, 21, 0, 1));
        QVERIFY(!LoadPunch(1, 19, 0, 1));
        QCOMPARE(RowValues().size(), 4);
        // A single card goes behind the last row, position 4, and not to its line number 20 as it
        // would when the whole log is read. The neighbours 19 and 21 stay unread.
        QCOMPARE(RowValues().last(), (TRowValue{4, run, 30.0}));
    }

    void missingFilesChangeNothing()
    {
        answers({mrYes, mrNo});
        inputs({"7"});
        ReadAllFromCardLog();
        QCOMPARE(messages().last(), QStringLiteral("File %1 not found").arg(GetCardLogFileName(1, 7, true, false)));
        ReadFinishTimesLog();
        QCOMPARE(messages().last(), QStringLiteral("File %1 not found").arg(GetFinishTimesLogFileName(1)));
        QVERIFY(RowValues().isEmpty());
    }

    void finishTimesFileAppendsRows()
    {
        test::AddRow(1, 0, 1.00);
        test::AddRow(1, 0, 2.00, QueueStart);
        folders.writeFile("unused", QByteArray());
        QFile f(GetFinishTimesLogFileName(1));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(FinishTimesLogLine(1, " 12.30").toLatin1() + "\r\n" + FinishTimesLogLine(2, "  0.00").toLatin1() + "\r\n"
                + FinishTimesLogLine(3, " 14.05").toLatin1() + "\r\n");
        f.close();
        ReadFinishTimesLog();
        // The file's row number decides the position: row 1 takes the place of the old 1.00 and is
        // not doubled. A time of 0.00 is stored as no time, and the start queue's row 1 is left
        // alone.
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, 0, 12.30}, {2, 0, 32000.0}, {3, 0, 14.05}}));
        QCOMPARE(RowValues(1, QueueStart), (QList<TRowValue>{{1, 0, 2.00}}));
    }

    void recalcGoesOnPastAMissingRun()
    {
        const qint32 a = fx->Runner(cls, 31, 1.00);
        const qint32 b = fx->Runner(cls, 32, 1.00);
        for (qint32 card : {31, 32})
            ProcessCardReadout(card, 0, nullptr, 30.0, 1, test::Readout(card, test::DefaultControls(), 30.0, 1.0));
        test::AddRow(1, a, 40.0);
        // No run has this number. The row is reported and passed over, and row 3 behind it must
        // still be counted.
        test::AddRow(2, 9999, 41.0);
        test::AddRow(3, b, 42.0);
        answers({mrYes});
        RecalcFromFinishQueue(RecalcResults, 1, 3, 1, QueueFinish);
        QVERIFY(messages().contains(QStringLiteral("Competitor on the row 2 not found")));
        // The queue's times win over the card's 30.0: 40.0 - 1.00 = 39.0, and 42.0 - 1.00 = 41.0
        // for the other run.
        QCOMPARE(test::RunField(a, R::RunTime), 39.0);
        QCOMPARE(test::RunField(b, R::RunTime), 41.0);
        // No: the runs' own finish times.
        answers({mrNo});
        RecalcFromFinishQueue(RecalcResults, 1, 1, 1, QueueFinish);
        // Still 39.0 and not 29.0, because the pass before has left 40.0 as the run's own finish.
        QCOMPARE(test::RunField(a, R::RunTime), 39.0);
    }

    void copyStartTimes()
    {
        const qint32 a = fx->Runner(cls, 41, 1.00);
        test::AddRow(1, a, 7.30, QueueStart);
        // A row without a run has nobody to give its time to and is passed over.
        test::AddRow(2, 0, 8.00, QueueStart);
        CopyStartTimesFromStartQueue(1, 2, 1);
        QCOMPARE(test::RunField(a, R::StartTime), 7.30);
    }

    void reprintIsOneJob()
    {
        // The event of init has to be closed before TTicketEvent opens its own.
        fx.reset();
        test::TTicketEvent ev;
        TCountingDrawer drawer;
        TTicketDrawer *old = SetTicketDrawer(&drawer);
        SetTicketsPerPage(2);
        test::AddRow(1, ev.Run, 22.0);
        test::AddRow(2, ev.Run2, 20.0);
        test::AddRow(3, ev.Run, 22.0);
        // Row 4 lies outside the range 1 to 3 given below and must not be printed.
        test::AddRow(4, ev.Run2, 22.0);
        RecalcFromFinishQueue(RecalcPrint, 1, 3, 1, QueueFinish);
        // The former drawer goes back before the checks: a failing QCOMPARE leaves the function,
        // and the global pointer would then point to a destroyed local.
        SetTicketDrawer(old);
        QCOMPARE(drawer.Calls.count("begin"), 1);
        QCOMPARE(drawer.Calls.count("end"), 1);
        // Three tickets at two a page fill one sheet and half of another. The half sheet is drawn
        // at the end of the job, so no ticket stays in the buffer.
        QCOMPARE(drawer.Calls.count("draw"), 2);
        QCOMPARE(ReadTicketBuffer(1), 0);
    }
};

VESK_TEST(TestReadoutCommands)
#include "tst_ReadoutCommands.moc"
