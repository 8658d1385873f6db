/*
 * Drives the finish queue, the start queue and the finish window on a scratch event, checking what
 * they show as well as the rows, logs and run records they leave behind. init() builds the event
 * and its class before a test, and cleanup() closes the queue windows before that event is
 * released. The tests work the windows through their public widgets and timer, then read the
 * result back from the queue rows or from a run record loaded into the shared RunBuf. Where a
 * serial reader is needed, a socat cable pair joins the window, through the COM1 entry of the user
 * ini, to a port on which the test plays the device.
 */
#include "ScopedPort.h"
#include "../epunch/QueueFixture.h"
#include "../epunch/EmitFrames.h"
#include "../epunch/SocatPair.h"
#include "TestMain.h"

#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/FinishDesk.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/EditCile.h"
#include "epunch/ElPunObj.h"
#include "epunch/ui/FinishQueue.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/AppConfig.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"
#include "results/ClassRankLists.h"
#include "epunch/EpunchPorts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <optional>

using namespace vesk;
using test::RowValues;
using test::TRowValue;
namespace R = RunField;

// The finish and start queue windows and the finish window.
class TestFinishWindows : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EpunchPorts.ShowCompetitorForm)>> m_showCompetitorForm;
    // Both hook guards are optional so that they can be made in init() and dropped in cleanup(),
    // one pair for a test. Two tests assign their own hooks, and one of these captures local
    // variables by reference, so it must not be called after its test has returned.
    std::optional<test::TScopedPort<decltype(EpunchPorts.ShowSportIdentWindow)>> m_showSportIdentWindow;
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    // Filled in by QueueEvent() in init(); the tests add their runners to this class.
    qint32 cls = 0;

private slots:
    void init()
    {
        // The guards are set up before a test can assign to the hooks.
        m_showSportIdentWindow.emplace(EpunchPorts.ShowSportIdentWindow);
        m_showCompetitorForm.emplace(EpunchPorts.ShowCompetitorForm);
        fx = test::QueueEvent(folders, cls);
        fx->ev->EditClass(cls, [](quint8 *c) { c[ClassField::StartTimesDrawn(1)] = 1; });
        // Times come from typing or from the queue unless a test turns reading the finish from the
        // card on, as the Emit one does. With no ticket printers set, storing a result stays free
        // of printing.
        EventBuf[EventField::ReadFinishFromCard] = 0;
        EventBuf[EventField::TicketPrinterCount] = 0;
        // The lane shows up again in the title "Lane:1" and in the log file names asked for with
        // 1.
        FinishLane = 1;
    }
    void cleanup()
    {
        // A test may leave both, one or neither of the queue windows open, hence the null check.
        for (TFFinishQueue *w : {FinishQueueWindow(), StartQueueWindow()})
            if (w)
                w->close();
        // The window functions turn null only after the event loop has run, so this has to wait
        // instead of checking once. The event must not be released while a queue window still
        // exists.
        QTRY_VERIFY(!FinishQueueWindow() && !StartQueueWindow());
        m_showCompetitorForm.reset();
        m_showSportIdentWindow.reset();
        fx.reset();
    }

    // One queue window exists at a time, it takes in the windows the two hooks hand over, and
    // while it is open the finish window is refused with a message.
    void finishQueueDocksWindowsAndExcludesTheFinishWindow()
    {
        // The QPointers turn null if the queue deletes the labels with itself. That makes the
        // checks after closing and the two deletes at the end valid in either case, since deleting
        // null does nothing.
        QPointer<QLabel> form = new QLabel("competitor form");
        QPointer<QLabel> si = new QLabel("SPORTident");
        // Docking needs no more than a QWidget, so plain labels will do and no reader or form is
        // started.
        EpunchPorts.ShowCompetitorForm = [&]() -> QWidget * { return form; };
        EpunchPorts.ShowSportIdentWindow = [&]() -> QWidget * { return si; };
        TFFinishQueue *w = ShowFinishQueue();
        QCOMPARE(ShowFinishQueue(), w);
        QCOMPARE(w->DockedWindows().size(), 2);
        QVERIFY(w->UpperPanel->isAncestorOf(form));
        QVERIFY(w->UpperPanel->isAncestorOf(si));

        OpenFinishWindow();
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("Finish queue window is already opened"));
        QVERIFY(!FinishWindow());

        // Closing closes the docked windows too.
        w->close();
        QTRY_VERIFY(!FinishQueueWindow());
        QTRY_VERIFY(!form || !form->isVisible());
        delete form;
        delete si;
    }

    // The real SPORTident window in the queue: it takes its own size in the
    // upper panel, its station can be seen and switched there, and a queue
    // opened again keeps the station as the user left it.
    void dockedSportIdentWindowShowsAndKeepsItsStation()
    {
        // One end of the cable goes to the program and the other is opened by the test. Without
        // socat there is no such pair, and the test is skipped.
        test::TSocatPair cable(folders.root());
        if (!cable.Ready())
            QSKIP("socat is not installed");
        // The event refers to ports by number. ReadoutPort1 = 1 below picks COM1, and this entry
        // leads COM1 to the program's end of the cable.
        IniFile(UserIniPath()).WriteString("Ports", "COM1", cable.A);
        QSerialPort station;
        station.setPortName(cable.B);
        QVERIFY(station.open(QIODevice::ReadWrite));
        QByteArray received;
        connect(&station, &QSerialPort::readyRead, this, [&] {
            received += station.readAll();
            // Serial data can arrive in pieces, so bytes are gathered until the whole query is at
            // the end of the buffer. Clearing it lets the next query be recognised too: the
            // station is switched on several times in this test and has to answer again.
            if (received.endsWith(QByteArray("\x02\x71\x03", 3))) {
                received.clear();
                station.write(QByteArray("\x02\xF0\x01\x4D\x03", 5));
                station.flush();
            }
        });
        VeskConfig.SITimeSwitchOn = 2;
        EventBuf[EventField::ReadoutPort1] = 1;
        EventBuf[EventField::ReadoutPort2] = 0;
        EventBuf[EventField::ReadoutPort3] = 0;
        // This flag carries the station's switch from one opening of the queue to the next. With 1
        // the first station comes up switched on; after the user switches it off and the queue is
        // opened again it reads 0.
        EventBuf[EventField::ReaderFlags] = 1;
        // The lambda turns the function's own window type into the QWidget pointer the hook
        // returns.
        EpunchPorts.ShowSportIdentWindow = []() -> QWidget * { return ShowSportIdentWindow(); };

        TFFinishQueue *w = ShowFinishQueue();
        // Sizes and visibility are settled once the window is really on the screen, so the checks
        // below wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        TFViewECard *si = SportIdentWindow();
        QVERIFY(si && w->UpperPanel->isAncestorOf(si));
        QVERIFY(si->isVisible());
        // The compact size. The panel may be higher than 120 but must not cut the window off; the
        // same holds for the 410 with details open.
        QCOMPARE(si->size(), QSize(285, 120));
        QVERIFY(w->UpperPanel->height() >= 120);
        QCOMPARE(si->lbSI[0]->text(), QStringLiteral("ON"));
        QVERIFY(si->Station(1).IsOpen());

        // Details make it taller in the panel too.
        QTest::mouseClick(si->btDetails, Qt::LeftButton);
        QTRY_COMPARE(si->size(), QSize(487, 410));
        QTRY_VERIFY(w->UpperPanel->height() >= 410);
        QTest::mouseClick(si->btDetails, Qt::LeftButton);

        // Switched off in the queue: the queue opened again leaves it off.
        QTest::mouseClick(si->chbPort[0], Qt::LeftButton);
        // The click closes the port at once, so no waiting is needed here.
        QVERIFY(!si->Station(1).IsOpen());
        w->close();
        // Both windows are deleted on closing, which leaves w and si dangling. They are fetched
        // again after the queue has been reopened.
        QTRY_VERIFY(!FinishQueueWindow() && !SportIdentWindow());
        w = ShowFinishQueue();
        si = SportIdentWindow();
        QVERIFY(si && w->UpperPanel->isAncestorOf(si));
        QVERIFY(!si->chbPort[0]->isChecked());
        QVERIFY(!si->Station(1).IsOpen());
        QCOMPARE(int(EventBuf[EventField::ReaderFlags]), 0);

        // Switched on again, it is on when the queue comes back.
        QTest::mouseClick(si->chbPort[0], Qt::LeftButton);
        QVERIFY(si->Station(1).IsOpen());
        w->close();
        QTRY_VERIFY(!FinishQueueWindow() && !SportIdentWindow());
        w = ShowFinishQueue();
        si = SportIdentWindow();
        QVERIFY(si->chbPort[0]->isChecked());
        // On reopening, the station may come up a little after the window does, unlike the direct
        // click above, which opens it at once.
        QTRY_VERIFY(si->Station(1).IsOpen());
        QCOMPARE(si->lbSI[0]->text(), QStringLiteral("ON"));
        w->close();
        QTRY_VERIFY(!FinishQueueWindow() && !SportIdentWindow());
        station.close();
        // The flag and the port entry outlive the windows, so they are put back for the tests that
        // follow.
        EventBuf[EventField::ReaderFlags] = 0;
        IniFile(UserIniPath()).DeleteKey("Ports", "COM1");
    }

    // Covers adding rows, typing into cells and the link from a competitor's number to a run, then
    // checks that the start queue is a window of its own with its own, still empty, rows.
    void queueGridEditsAndStartQueue()
    {
        const qint32 run = fx->Runner(cls, 901, 1.00, 0, "Queue Runner");
        TFFinishQueue *w = ShowFinishQueue();
        TCilFrontaGrid *grid = w->Grid();
        QTest::mouseClick(w->btAdd, Qt::LeftButton);
        // A row without a time takes no row after it.
        QTest::mouseClick(w->btAdd, Qt::LeftButton);
        QCOMPARE(grid->Rows().RowCount(), 1);
        // Cells are addressed by column, then row. Column 1 takes the time, column 2 the
        // competitor's number, and column 4 shows the name.
        grid->SetCellText(1, 1, "20.00");
        QTest::mouseClick(w->btAdd, Qt::LeftButton);
        QCOMPARE(grid->Rows().RowCount(), 2);
        // The grid counts its heading as row 0, so two queue rows make three grid rows and the
        // first queue row is grid row 1.
        QCOMPARE(grid->RowCount(), 3);
        // The cell takes a competitor id, while fx->Runner() gave a run number. The id is read
        // from the run record, which has to be in RunBuf first.
        LoadRecordInPlace(rkRun, run);
        grid->SetCellText(2, 2, QString::number(GetU16(RunBuf, R::CompetitorId)));
        grid->SetCellText(1, 2, "25.00");
        QString name;
        grid->GetCellText(4, 2, name);
        QCOMPARE(name, QStringLiteral("Queue Runner"));
        // A row reads as position, run, time. The first row has a time but no competitor, so its
        // run is 0; typing the id in the second row resolved it to the run.
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, 0, 20.0}, {2, run, 25.0}}));
        QCOMPARE(grid->Rows().FilledPosition(), 2);
        QVERIFY(w->btTools->isEnabled());

        TFFinishQueue *s = ShowStartQueue();
        QVERIFY(s != w);
        // Reading cards, printing and the timer belong to the finish queue. The start queue hides
        // those controls and leaves its timer stopped.
        QVERIFY(s->sbReadQueue->isHidden());
        QVERIFY(s->chbPrint->isHidden());
        QVERIFY(!s->Timer1.isActive());
        QCOMPARE(s->windowTitle(), QStringLiteral("Start queue"));
        QCOMPARE(s->Grid()->Rows().RowCount(), 0);
    }

    // A card the queue cannot store waits in its card log; the queue window
    // says so above its rows, with the count and the cause, until the card
    // is stored at a later tick.
    void queueWindowTellsOfWaitingCards()
    {
        const qint32 run = fx->Runner(cls, 801, 1.00, 0, "Waiting Runner");
        EventBuf[EventField::ReadoutPort1] = 1;
        // The card is put in the log before the queue opens, so it is there to be read at the
        // first tick.
        test::AppendBytes(GetCardLogFileName(1, 1, true, false), test::LogLine(801));
        fx->ev->Answers = {mrYes};
        TFFinishQueue *w = ShowFinishQueue();
        // With its own timer stopped the window ticks just when Timer1Timer() is called, so the
        // failing and the succeeding try are kept apart.
        w->Timer1.stop();
        QVERIFY(!w->lbWaiting->isVisible());
        // Closing the split file makes storing the card fail, which is the cause the label has to
        // give.
        RecordFile(rkSplit).Close();
        w->Timer1Timer();
        // Opened again before the checks, because a failing QVERIFY leaves the function and would
        // leave the file closed for later tests.
        RecordFile(rkSplit).Reset();
        QVERIFY(w->lbWaiting->isVisible());
        QVERIFY2(w->lbWaiting->text().startsWith("E-cards waiting in the card log: 1. Cause: E-card 801 was not stored: "),
                 qPrintable(w->lbWaiting->text()));
        QCOMPARE(w->Grid()->Rows().RowCount(), 0);
        // Stopped once more so that the call below is the next try. The card is still in the log,
        // nothing is added to it again, and this time it becomes a row.
        w->Timer1.stop();
        w->Timer1Timer();
        QVERIFY(!w->lbWaiting->isVisible());
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, run, 30.0}}));
    }

    // Goes through one runner in the finish window: a status set by button, a calculated time in
    // its place, then a bare time taken with the time button.
    void finishWindowStatusAndTimes()
    {
        const qint32 run = fx->Runner(cls, 902, 1.00, 0, "Finisher");
        TfEditCile w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Finish queue - Lane:1"));
        LoadRecordInPlace(rkRun, run);
        const QString id = QString::number(GetU16(RunBuf, R::CompetitorId));
        // Setting the text is enough to look the competitor up; no Enter or button is needed for
        // the name.
        w.edZavodnik->setText(id);
        QCOMPARE(w.lbName->text(), QStringLiteral("Finisher"));
        w.edFinish->setText("31.00");
        QTest::mouseClick(w.btStatus[StatusDnf], Qt::LeftButton);
        // The comma expression reloads the record before RunBuf is read, so the stored value is
        // checked and not an older buffer. A status is kept in the minutes of the run time, where
        // a normal result has its minutes.
        QCOMPARE(int(ReadPackedTime((LoadRecordInPlace(rkRun, run), RunBuf), R::RunTime).Minutes), int(rsDidNotFinish));
        QVERIFY(QFile::exists(GetChangeLogFileName(1, true)));
        w.edFinish->setText("31.00");
        QTest::mouseClick(w.btStatus[StatusCalculate], Qt::LeftButton);
        // The finish of 31.00 less the start of 1.00 gives 30.0, which replaces the status stored
        // before.
        QCOMPARE(test::RunField(run, R::RunTime), 30.0);

        QVERIFY(w.btTime->isEnabled());
        QTest::mouseClick(w.btTime, Qt::LeftButton);
        // The time button adds a queue row without a competitor being typed for it, writes the
        // finish times log and raises the counter to 1.
        QCOMPARE(w.Grid()->Rows().RowCount(), 1);
        QVERIFY(QFile::exists(GetFinishTimesLogFileName(1)));
        QCOMPARE(w.lbCount->text(), QStringLiteral("1"));
    }

    // The place label belongs to results with a place: a mispunch alone in
    // its class is no first place.
    void placeOnlyForResultsWithOne()
    {
        const qint32 ok = fx->Runner(cls, 903, 1.00, 0, "Placed");
        const qint32 bad = fx->Runner(cls, 904, 1.00, 0, "Mispunched");
        // The run times are written straight into the records, past the window: a status in the
        // minutes for one runner, 31 minutes for the other.
        for (const auto &[run, time] : {std::pair{bad, TPackedTime{rsMispunch, 0, 0}}, std::pair{ok, TPackedTime{31, 0, 0}}}) {
            LoadRecordInPlace(rkRun, run);
            WritePackedTime(RunBuf, R::RunTime, time);
            WriteRecordInPlace(rkRun);
        }
        auto idOf = [](qint32 run) {
            LoadRecordInPlace(rkRun, run);
            return QString::number(GetU16(RunBuf, R::CompetitorId));
        };
        // The lists are built from the stored run times, so this has to follow the writes above.
        // They are freed at the end of the test.
        BuildClassRankLists();
        TfEditCile w;
        w.edZavodnik->setText(idOf(bad));
        QCOMPARE(w.lbName->text(), QStringLiteral("Mispunched"));
        QCOMPARE(w.lbPlace->text(), QString());
        w.edZavodnik->setText(idOf(ok));
        // First of two: the second number is 2 although just one of these two runners has a place.
        QCOMPARE(w.lbPlace->text(), QStringLiteral("(1/2)"));
        QVERIFY(w.lbPlace->styleSheet().contains(QStringLiteral("red")));
        // Shown again after the placed one, it loses the label and its colour.
        w.edZavodnik->setText(idOf(bad));
        QCOMPARE(w.lbPlace->text(), QString());
        QVERIFY(!w.lbPlace->styleSheet().contains(QStringLiteral("red")));
        FreeClassRankLists();
    }

    // An Emit reader at the finish is switched on without the SportIdent
    // query it never answers, and the card handed in makes its queue row.
    void emitReaderInTheFinishWindow()
    {
        test::TSocatPair cable(folders.root());
        if (!cable.Ready())
            QSKIP("socat is not installed");
        IniFile(UserIniPath()).WriteString("Ports", "COM1", cable.A);
        // This type makes the window treat the reader as Emit, as the "Read EMIT" caption shows.
        EventBuf[EventField::ElPunchType] = 2;
        EventBuf[EventField::ReadoutPort1] = 1;
        EventBuf[EventField::ReadoutBaud1] = 0;
        EventBuf[EventField::ReaderFlags] = 0;
        EventBuf[EventField::ReadFinishFromCard] = 1;
        // With the finish read from the card, the punch with code 100 in the frame below, at 330,
        // is the finish.
        SetU16(EventBuf, EventField::FinishControlCode, 100);
        // The card number must match the one in the frame, or the row could not be tied to this
        // run.
        const qint32 run = fx->Runner(cls, 4242, 1.00, 0, "Emit Runner");
        QSerialPort reader;
        reader.setPortName(cable.B);
        QVERIFY(reader.open(QIODevice::ReadWrite));
        QByteArray asked;
        // Whatever the window sends is collected, so that the last check can prove it sent
        // nothing.
        connect(&reader, &QSerialPort::readyRead, this, [&] { asked += reader.readAll(); });

        TfEditCile w;
        QCOMPARE(w.chbSI[1]->text(), QStringLiteral("Read EMIT"));
        QTest::mouseClick(w.chbSI[1], Qt::LeftButton);
        QCOMPARE(w.lbVersion[1]->text(), QStringLiteral("EMIT"));
        QVERIFY(w.Timer1.isActive());
        reader.write(test::EmitType0Frame({{0, 0}, {31, 60}, {32, 120}, {33, 180}, {34, 240}, {35, 300}, {100, 330}, {250, 360}}, 4242));
        reader.flush();
        // The frame has to pass the cable and be taken in by the window, so a longer wait than the
        // default is given.
        QTRY_COMPARE_WITH_TIMEOUT(w.Grid()->Rows().RowCount(), 1, 10000);
        QCOMPARE(RowValues().value(0).Run, run);
        QVERIFY2(asked.isEmpty(), asked.toHex(' ').constData());
        w.close();
        IniFile(UserIniPath()).WriteString("Ports", "COM1", QString());
    }

    void serverLinkOfTheFinishWindow()
    {
        QTcpServer server;
        // No port is named, so the system picks a free one; the address below is therefore built
        // after listening has begun.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        VeskConfig.AppServerIP = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        TfEditCile w;
        w.chbServer->setChecked(true);
        QTRY_VERIFY(w.Server().IsConnected());
        QTRY_VERIFY(fx->ev->Messages.contains(QStringLiteral("Connected")));
        // The client can see itself connected before the server has the connection ready to hand
        // out, and nextPendingConnection() would then give null.
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        // The far side hangs up. The window has to notice by itself, clear its check box and
        // report it.
        peer->close();
        server.close();
        QTRY_VERIFY(!w.chbServer->isChecked());
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("Disconnected"));
        VeskConfig.AppServerIP.clear();
    }
};

VESK_TEST(TestFinishWindows)
#include "tst_FinishWindows.moc"
