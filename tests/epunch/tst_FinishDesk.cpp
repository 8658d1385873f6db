/*
 * Runs the finish desk against a small event set up afresh for each test: a card comes from a
 * reader's card log through Tick or directly through ServeCard, is stored in its run and gets a
 * row in the lane's finish queue. Answers and Inputs of the fixture are set before a call that
 * will ask, and Messages records what was shown. Other tests cover the opening of a lane, the
 * status buttons, times from external files and the frame sent to a finish server. Buffers such as
 * EventBuf and RunBuf are shared, so a record is loaded again before its stored values are
 * checked.
 */
#include "EventTables.h"
#include "FullDisk.h"
#include "QueueFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/FinishDesk.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/DebugLog.h"
#include "foundation/Prompts.h"
#include "platform/db/DbTable.h"
#include "foundation/TimeUtils.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <optional>

using namespace vesk;
using test::RowValues;
using test::TRowValue;
namespace R = RunField;

class TestFinishDesk : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Declared after folders and so destroyed before it, as the event is built in those folders.
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;

    // The 2 is the lane, the same one the desks that read these logs are made with.
    QString log(int port) const { return GetCardLogFileName(2, port, true, false); }

    // Both settings of a case: typed files, or the event's tables.
    static void settings()
    {
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("tables") << true;
    }
    // The optional belongs to the caller, which keeps the tables in place until the test ends.
    // Both callers call this before they add runners or load rows, and each names its own folder,
    // as the root is shared. A QVERIFY failing here leaves this helper and not the test.
    void useTables(std::optional<test::TEventTables> &inTables, const char *folder)
    {
        QFETCH(bool, tables);
        if (!tables)
            return;
        const QString path = folders.root() + QLatin1Char('/') + QLatin1String(folder);
        QVERIFY(QDir().mkpath(path));
        inTables.emplace(path);
    }
    // The split rows cannot be written (a damaged file, a table gone) until mended.
    static void BreakSplits(bool broken)
    {
        // Closing the file or table makes the next write of a split row fail while the rest of the
        // event still works. The kind is looked up at each call because the setting differs from
        // case to case.
        if (db::TDbTable *t = IsTableKind(rkSplit) ? KindTable(rkSplit) : nullptr)
            broken ? t->Close() : t->Open();
        else
            broken ? RecordFile(rkSplit).Close() : RecordFile(rkSplit).Reset();
    }

private slots:
    // Runs before each test. Both readers get a port and the finish is taken from the card, which
    // cardReadTwiceAsks switches off later for its last part.
    void init()
    {
        fx = test::QueueEvent(folders, cls);
        EventBuf[EventField::ReadoutPort1] = 1;
        EventBuf[EventField::ReadoutPort2] = 2;
        EventBuf[EventField::ReadFinishFromCard] = 1;
        LanMode = false;
    }
    // Also runs after a failed test, so a check that fails while LanMode is on does not carry it
    // into the next one.
    void cleanup()
    {
        LanMode = false;
        fx.reset();
    }

    void openingChecks()
    {
        // 0 means that no window is to be opened; any other result is the lane.
        QCOMPARE(FinishWindowLane(true), 0);
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("Finish queue window is already opened"));
        // H21 has no start times drawn: No opens nothing, Yes goes on.
        fx->ev->Answers = {mrNo};
        QCOMPARE(FinishWindowLane(false), 0);
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("No start times has been assign in the class H21. Continue?"));
        fx->ev->Answers = {mrYes};
        QCOMPARE(FinishWindowLane(false), 1);
        // With the start times drawn the class question no longer comes, so the number of messages
        // stays the same. That also leaves the answers scripted for the LAN part below to the
        // question about lanes.
        fx->ev->EditClass(cls, [](quint8 *c) { c[ClassField::StartTimesDrawn(1)] = 1; });
        const int asked = int(fx->ev->Messages.size());
        QCOMPARE(FinishWindowLane(false), 1);
        QCOMPARE(fx->ev->Messages.size(), asked);

        LanMode = true;
        // On a LAN the lane is typed in. Zero, a text that is no number and an empty entry open
        // nothing.
        for (const char *lane : {"0", "x", ""}) {
            fx->ev->Inputs = {QString::fromLatin1(lane)};
            QCOMPARE(FinishWindowLane(false), 0);
        }
        fx->ev->Inputs = {QString()};
        QCOMPARE(FinishWindowLane(false), 0);
        fx->ev->Inputs = {"2"};
        fx->ev->Answers = {mrNo};
        QCOMPARE(FinishWindowLane(false), 0);
        QCOMPARE(fx->ev->Messages.last(),
                 QStringLiteral("More than one finish lane will cause much more longer e-card reading time. Continue?"));
        // Refusing used up both the input and the answer, so both are set again. The accepted lane
        // is returned and kept in FinishLane too.
        fx->ev->Inputs = {"2"};
        fx->ev->Answers = {mrYes};
        QCOMPARE(FinishWindowLane(false), 2);
        QCOMPARE(FinishLane, 2);
    }

    void statusButtons_data()
    {
        // A status is stored as a run time with a minute value of its own, so that is what the
        // test compares. Calculate stores the real time: finish 30.00 less start 1.00 is 29
        // minutes.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("stored"); // minutes of the run time
        QTest::newRow("Disq.") << StatusDisq << 31950;
        QTest::newRow("DNF") << StatusDnf << 31960;
        QTest::newRow("Aver.") << StatusAverage << 31970;
        QTest::newRow("DNS") << StatusDns << 32000;
        QTest::newRow("Calculate") << StatusCalculate << 29;
    }
    void statusButtons()
    {
        QFETCH(int, code);
        QFETCH(int, stored);
        const qint32 run = fx->Runner(cls, 55, 1.00);
        LoadRecordInPlace(rkRun, run);
        const QString id = QString::number(GetU16(RunBuf, R::CompetitorId));
        QVERIFY(SetRunStatus(code, {id, "1.00", "30.00", "", "0", "0"}, 2));
        // Loaded again so that the comparison sees the stored record and not what the call left in
        // RunBuf.
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(int(ReadPackedTime(RunBuf, R::RunTime).Minutes), stored);
        QFile cng(GetChangeLogFileName(2, true));
        QVERIFY(cng.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(cng.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        const QStringList fields = lines[0].split(';');
        QCOMPARE(fields.size(), 10);
        // Field 1 is the status code, field 2 the competitor and field 4 the number of the run's
        // record.
        QCOMPARE(fields[1], QString::number(code));
        QCOMPARE(fields[2], id);
        QCOMPARE(fields[4], QString::number(run));
        cng.close();
        // Removed so that the check after the refused call can tell that no line was written: the
        // file must not come back.
        cng.remove();
        // No run of that number: nothing stored, no line.
        QVERIFY(!SetRunStatus(code, {"9999", "1.00", "30.00", "", "0", "0"}, 2));
        QVERIFY(!QFile::exists(GetChangeLogFileName(2, true)));
    }

    void readersAlternate()
    {
        TFinishQueueRows rows(2, QueueFinish);
        rows.LoadRows();
        // Three cards per reader, 200 to 202 for reader 2 and 100 to 102 for reader 1. Four ticks
        // take two from each and leave one each.
        for (int port : {1, 2})
            for (int k = 0; k < 3; ++k)
                test::AppendBytes(log(port), test::LogLine(100 * port + k));
        TFinishLaneDesk desk(2, rows);
        desk.ReaderChecked[1] = desk.ReaderChecked[2] = true;
        QList<int> served;
        for (int i = 0; i < 4; ++i)
            served << desk.Tick().Reader;
        QCOMPARE(served, (QList<int>{2, 1, 2, 1}));
        // Only reader 2 checked: every tick reads reader 2, whose last line is left.
        desk.ReaderChecked[1] = false;
        served.clear();
        for (int i = 0; i < 3; ++i)
            served << desk.Tick().Reader;
        QCOMPARE(served, (QList<int>{2, 0, 0}));
    }

    void cardReadTwiceAsks()
    {
        const qint32 run = fx->Runner(cls, 300, 1.00);
        TFinishQueueRows rows(2, QueueFinish);
        rows.LoadRows();
        TFinishLaneDesk desk(2, rows);
        QCOMPARE(desk.ServeCard(test::ReadBack(300, test::DefaultControls(), 30)).RunId, run);
        fx->ev->Answers = {mrNo};
        // The card now carries finish 45. After No the run must still have the 30.0 of the first
        // reading.
        QVERIFY(!desk.ServeCard(test::ReadBack(300, test::DefaultControls(), 45)).Processed);
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("E-card 300 has already been read. Read it again?"));
        QCOMPARE(test::RunField(run, R::FinishTime), 30.0);
        // Yes: the run's queue row takes the new finish; no second row comes.
        const QList<TRowValue> first = RowValues(2);
        QCOMPARE(first.size(), 1);
        fx->ev->Answers = {mrYes};
        QCOMPARE(desk.ServeCard(test::ReadBack(300, test::DefaultControls(), 45)).RunId, run);
        const QList<TRowValue> again = RowValues(2);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().Run, run);
        QVERIFY(again.first().Time != first.first().Time);
        // Without the card's finish: the next queue row's time, or the error.
        EventBuf[EventField::ReadFinishFromCard] = 0;
        // The Yes answers the question whether to read the card again. The desk then wants row 2
        // of the queue for the time, and there is just the one row.
        fx->ev->Answers = {mrYes};
        QVERIFY(!desk.ServeCard(test::ReadBack(300, test::DefaultControls(), 45)).Processed);
        QCOMPARE(fx->ev->Messages.last(),
                 QStringLiteral("It is not possible to read 2 row of finish queue (reading finish times without SI)"));
        // A row with run 0 is a finish time that has no runner yet. Reading the card puts the run
        // into it and takes its 50.0, not the 45 on the card.
        rows.AddQueueRow(0, 50.0);
        fx->ev->Answers = {mrYes};
        QCOMPARE(desk.ServeCard(test::ReadBack(300, test::DefaultControls(), 45)).RunId, run);
        QCOMPARE(test::RunField(run, R::FinishTime), 50.0);
        QCOMPARE(RowValues(2).last(), (TRowValue{2, run, 50.0}));
    }

    // "Read it again? Yes" for a card read before others: its own queue row
    // takes the new finish, the rows of the cards after it stay, also when
    // the rows are read again (a restart).
    void readAgainRewritesItsOwnRow_data() { settings(); }
    void readAgainRewritesItsOwnRow()
    {
        std::optional<test::TEventTables> inTables;
        useTables(inTables, "again");
        const qint32 runs[3] = {fx->Runner(cls, 301, 1.00), fx->Runner(cls, 302, 1.00), fx->Runner(cls, 303, 1.00)};
        TFinishQueueRows rows(2, QueueFinish);
        rows.LoadRows();
        TFinishLaneDesk desk(2, rows);
        // What a window draws again: every row after a load, then the rows
        // that changed, here the row of the card read again and no other.
        QList<int> changed;
        // True means that the whole list has to be drawn again. Taking the changes also clears
        // them, so the later calls return just what came since.
        QVERIFY(rows.TakeChangedRows(changed));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(desk.ServeCard(test::ReadBack(301 + i, test::DefaultControls(), 30 + i)).RunId, runs[i]);
        QVERIFY(!rows.TakeChangedRows(changed));
        // Sorted because the order in which changed rows are handed over is not part of what is
        // checked.
        std::sort(changed.begin(), changed.end());
        QCOMPARE(changed, (QList<int>{1, 2, 3}));
        fx->ev->Answers = {mrYes};
        // Card 301 sits in row 1 with two rows after it. Its finish goes from 30 to 45 there,
        // while 31.0 and 32.0 of the others stay.
        QCOMPARE(desk.ServeCard(test::ReadBack(301, test::DefaultControls(), 45)).RunId, runs[0]);
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("E-card 301 has already been read. Read it again?"));
        QVERIFY(!rows.TakeChangedRows(changed));
        QCOMPARE(changed, QList<int>{1});
        const QList<TRowValue> expected{{1, runs[0], 45.0}, {2, runs[1], 31.0}, {3, runs[2], 32.0}};
        QCOMPARE(RowValues(2), expected);
        // A second rows object reads the stored rows and so stands for a restart: it sees the
        // 45.00 only if the change was saved and not just held in memory.
        TFinishQueueRows again(2, QueueFinish);
        again.LoadRows();
        QCOMPARE(again.RowCount(), 3);
        QCOMPARE(again.CellText(1, 1), QStringLiteral("45.00"));
    }

    // A card that cannot be stored stays in its card log before the pointer
    // and is stored at a later tick, once; meanwhile the desk tells how many
    // cards wait and why, logs that once and asks nothing.
    void cardWaitsInTheLogUntilStored_data() { settings(); }
    void cardWaitsInTheLogUntilStored()
    {
        QFETCH(bool, tables);
        std::optional<test::TEventTables> inTables;
        useTables(inTables, "waits");
        // Opened here so that the messages the desk logs can be counted at the end of the test.
        OpenLog(folders.root() + "/debug");
        const qint32 a = fx->Runner(cls, 701, 1.00), b = fx->Runner(cls, 702, 1.00);
        TFinishQueueRows rows(2, QueueFinish);
        rows.LoadRows();
        // Both lines are in the log before the first tick, so card 702 waits behind 701 and the
        // desk counts two cards.
        test::AppendBytes(log(1), test::LogLine(701) + test::LogLine(702));
        const QString pointer = GetCardLogPointerFileName(2, 1, true, false);
        TFinishLaneDesk desk(2, rows);
        desk.ReaderChecked[1] = true;
        QList<TDeskWaiting> told;
        desk.OnWaitingChanged = [&](const TDeskWaiting &w) { told << w; };

        BreakSplits(true);
        // Each tick tries card 701 again and gets no further; 702 is not served ahead of it.
        for (int tick = 0; tick < 3; ++tick) {
            const TDeskTick t = desk.Tick();
            QVERIFY(t.Waiting);
            QCOMPARE(t.CardNo, 701);
        }
        // The pointer is the place in the log up to which cards are done. Staying at 0 is what
        // makes the next tick read the same card again.
        QCOMPARE(ReadCardLogPointer(pointer), 0);
        // Three failed ticks give one call, since neither the number of cards nor the cause
        // changed.
        QCOMPARE(told.size(), 1);
        QCOMPARE(desk.Waiting().Cards, 2);
        QVERIFY2(desk.Waiting().Cause.startsWith("E-card 701 was not stored: "), qPrintable(desk.Waiting().Cause));
        QVERIFY2(desk.Waiting().Text().startsWith("E-cards waiting in the card log: 2. Cause: E-card 701"),
                 qPrintable(desk.Waiting().Text()));
        QVERIFY(fx->ev->Messages.isEmpty());

        BreakSplits(false);
        QCOMPARE(desk.Tick().RunId, a);
        QCOMPARE(desk.Tick().RunId, b);
        // The second call comes when the waiting is over, and it carries a state in which Any is
        // false.
        QCOMPARE(told.size(), 2);
        QVERIFY(!told.last().Any());
        // Both lines are done once the pointer equals the size of the log in bytes.
        QCOMPARE(ReadCardLogPointer(pointer), QFileInfo(log(1)).size());
        // Stored once each, without asking whether to read the card again.
        QVERIFY(fx->ev->Messages.isEmpty());
        QCOMPARE(RowValues(2), (QList<TRowValue>{{1, a, 30.0}, {2, b, 30.0}}));
        int highest = 0;
        // The three failed attempts must not have left readouts of their own behind.
        QCOMPARE(CountCardReadouts(701, highest), 1);
        QCOMPARE(test::RunField(a, R::FinishTime), 30.0);
        // Closed before the file is read, so that the lines logged are in it.
        CloseLog();
        QFile debug(folders.root() + "/debug.LOG");
        QVERIFY(debug.open(QIODevice::ReadOnly));
        // The count is compared as qsizetype because QCOMPARE wants both sides of the same type.
        QCOMPARE(debug.readAll().count("E-card 701 was not stored"), qsizetype(1));
        Q_UNUSED(tables);
    }

    void writeTimeGoesToTheEventFolder()
    {
        TFinishQueueRows rows(2, QueueFinish);
        rows.LoadRows();
        // Takes row 1, so the time written next becomes row 2 and the line in the file starts with
        // that number.
        rows.AddQueueRow(0, 10.0);
        QVERIFY(WriteFinishTime(rows, 61.25));
        QFile ftl(QFileInfo(EventBasePath).path() + "/Ev12.FTL");
        QVERIFY(ftl.open(QIODevice::ReadOnly));
        QCOMPARE(ftl.readAll(), QByteArray("   2  61.25\r\n"));
        QCOMPARE(RowValues(2).last(), (TRowValue{2, 0, 61.25}));
    }

    void externalTimeFiles()
    {
        const QString dir = folders.root() + "/ext";
        QDir().mkpath(dir);
        // The time starts in column 1 and the mark stands in column 14, counted from 1: in
        // "12:34:56.789 A" the time fills 12 columns, a blank follows and A is the fourteenth.
        TExternalTimesSettings s{dir, 1, 14, QLatin1Char('A')};
        double t = 0;
        QVERIFY(ExternalTimeOfLine("12:34:56.789 A", s, t));
        // 12 * 60 + 34 = 754 minutes, with the 56.789 s as decimals behind them.
        QCOMPARE(t, 754.56789);
        QVERIFY(!ExternalTimeOfLine("12:34:56.789 B", s, t));
        // Too short to reach the mark's column.
        QVERIFY(!ExternalTimeOfLine("12:34", s, t));
        QVERIFY(!ExternalTimeOfLine("ab:cd:ef.ghi A", s, t));

        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        // Two of these lines count. The one marked B belongs to another mark, and the last has no
        // line end yet, so it is left for a later reading.
        test::AppendBytes(dir + "/t1.txt", "12:34:56.789 A\r\n12:35:00.000 B\r\n12:36:00.000 A\r\n12:37:00");
        // An older mark line (no count): that file counts as taken.
        test::AppendBytes(dir + "/old.txt", "10:00:00.000 A\r\n");
        test::AppendBytes(dir + "/vesk-mark.dat", QFileInfo(dir + "/old.txt").absoluteFilePath().toLocal8Bit() + "\r\n");
        QCOMPARE(ReadExternalTimes(rows, s), 2);
        QCOMPARE(RowValues().size(), 2);
        // 56.789 s is rounded to 56.79 s, which gives 754.5679.
        QCOMPARE(RowValues()[0].Time, 754.5679); // rows keep hundredths
        QCOMPARE(ReadExternalTimes(rows, s), 0);
        // The unfinished line, once complete, and a line appended later.
        test::AppendBytes(dir + "/t1.txt", ".000 A\r\n12:40:00.000 A\r\n");
        QCOMPARE(ReadExternalTimes(rows, s), 2);
        QCOMPARE(RowValues().size(), 4);
        QCOMPARE(RowValues()[3].Time, 760.0);
        QFile mark(dir + "/vesk-mark.dat");
        QVERIFY(mark.open(QIODevice::ReadOnly));
        const QByteArray marks = mark.readAll();
        QVERIFY(marks.contains("old.txt\r\n"));
        // The mark of a file is its path, a tab and the number of bytes taken, here the whole
        // file. That is how a line appended later is found without reading the earlier ones twice.
        QVERIFY(marks.contains("t1.txt\t" + QByteArray::number(QFileInfo(dir + "/t1.txt").size()) + "\r\n"));
    }

    // Marks that cannot be written on a full disk: the times read are kept,
    // an error names the mark file and the cause, and the marks stay as they
    // were rather than empty (which would read every file again).
    void externalTimeMarksOnFullDisk()
    {
        test::TFullDisk disk(folders.root() + "/ext");
        TExternalTimesSettings s{disk.Folder(), 1, 14, QLatin1Char('A')};
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        test::AppendBytes(disk.Folder() + "/t1.txt", "12:34:56.789 A\r\n");
        // This reading writes the mark file while there is still room; its contents are kept to
        // compare with after the failed write.
        QCOMPARE(ReadExternalTimes(rows, s), 1);
        const QString markFile = disk.Folder() + "/vesk-mark.dat";
        QFile mark(markFile);
        QVERIFY(mark.open(QIODevice::ReadOnly));
        const QByteArray before = mark.readAll();
        mark.close();
        // Appended before the disk is filled, as there would be no room for it afterwards.
        test::AppendBytes(disk.Folder() + "/t1.txt", "12:36:00.000 A\r\n");
        const qsizetype shown = fx->ev->Messages.size();
        QVERIFY(disk.Fill());
        const int added = ReadExternalTimes(rows, s);
        // Freed ahead of the checks, because a failing check would leave the test here.
        disk.Free();
        QCOMPARE(added, 1);
        QCOMPARE(RowValues().size(), 2);
        QCOMPARE(fx->ev->Messages.size(), shown + 1);
        QVERIFY2(fx->ev->Messages.last().contains(markFile) && fx->ev->Messages.last().contains(disk.Cause()),
                 qPrintable(fx->ev->Messages.last()));
        QVERIFY(mark.open(QIODevice::ReadOnly));
        QCOMPARE(mark.readAll(), before);
        // Hidden files are listed too, so a half-written temporary file left in the folder would
        // show.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"t1.txt", "vesk-mark.dat"}));
    }

    void serverAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host and port") << "10.0.0.5:4000" << "10.0.0.5" << 4000;
        QTest::newRow("no port") << "server" << "server" << 0;
        QTest::newRow("bad port") << "h:x" << "h" << 0;
        // What follows the first colon is "1:2", which is no number, so the port is 0 as for other
        // bad ports.
        QTest::newRow("second colon") << "h:1:2" << "h" << 0;
    }
    void serverAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString h;
        // Starts at 1 so that the expected 0 has to be written by the call.
        quint16 p = 1;
        SplitServerAddress(address, h, p);
        QCOMPARE(h, host);
        QCOMPARE(int(p), port);
    }

    void finishFrameGoesToTheServer()
    {
        QTcpServer server;
        // Without a port given the system picks a free one, and serverPort tells which. The QTRY
        // checks run the event loop while they wait, which the sockets need to connect and
        // deliver.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TFinishServerLink link;
        QSignalSpy connected(&link, &TFinishServerLink::Connected);
        QSignalSpy disconnected(&link, &TFinishServerLink::Disconnected);
        link.Open(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTcpSocket *peer = server.nextPendingConnection();

        const qint32 run = fx->Runner(cls, 400, 1.00);
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        TFinishLaneDesk desk(1, rows);
        // Set before the card is served, as the frame goes out while ServeCard stores the finish.
        desk.Server = &link;
        QCOMPARE(desk.ServeCard(test::ReadBack(400)).RunId, run);
        // 33 bytes: 11 for STARTFINISH, 12 of payload, 1 checksum and 9 for ENDFINISH. The payload
        // therefore starts at 11 and the checksum stands at 11 + 12 = 23.
        QTRY_COMPARE_WITH_TIMEOUT(peer->bytesAvailable(), 33, 5000);
        const QByteArray frame = peer->readAll();
        QVERIFY(frame.startsWith("STARTFINISH"));
        QVERIFY(frame.endsWith("ENDFINISH"));
        // Five controls: 6 and the finish point's object number.
        const QByteArray payload = frame.mid(11, 12);
        QCOMPARE(payload.left(9), QString::number(run).rightJustified(6).toLatin1() + "  6");
        QCOMPARE(quint8(frame.at(23)), Checksum8(payload));

        peer->close();
        server.close();
        // The server's side closing has to reach the link as a Disconnected signal, after which it
        // no longer counts as connected.
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 5000);
        QVERIFY(!link.IsConnected());
    }

    // "Change competitor" goes into the row it asked about, wherever the
    // rows loaded while the question was open put it.
    void changedCompetitorGoesToTheRowAsked()
    {
        const qint32 first = fx->Runner(cls, 300, 1.00);
        const qint32 other = fx->Runner(cls, 301, 1.00);
        LoadRecordInPlace(rkRun, other);
        const qint32 otherCompetitor = GetU16(RunBuf, R::CompetitorId);
        // Stands in for the competitor search and returns the other runner's competitor. It refers
        // to a local variable, so it is taken out again before the test ends.
        EpunchPorts.FindCompetitorForCard = [&](int, qint32) { return otherCompetitor; };
        TFinishQueueRows rows(2, QueueFinish);
        rows.LoadRows();
        rows.AddQueueRow(0, 10.0);
        rows.AddQueueRow(first, 30.0);
        // The record's key and not its position, since the position means another row as soon as
        // the rows are loaded again.
        const qint32 gone = rows.KeyOfRow(1);
        const MessageDlgAnswerer old =
            SetMessageDlgAnswerer([&](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons, int) {
                if (LoadRecordInPlace(rkFinishQueue, gone))
                    DeleteRecord(rkFinishQueue);
                rows.LoadRows();
                return int(mrYes);
            });
        const int changed = ChangeRowCompetitor(rows, 2);
        // Put back before the checks, because a failing one would leave the answerer in place with
        // references to locals that are gone.
        SetMessageDlgAnswerer(old);
        EpunchPorts.FindCompetitorForCard = {};
        // The entry of position 2 is the first row now.
        QCOMPARE(changed, 1);
        // The row keeps its number 2 and its time 30.0; just its run changes from first to other.
        QCOMPARE(RowValues(2), (QList<TRowValue>{{2, other, 30.0}}));
    }
};

VESK_TEST(TestFinishDesk)
#include "tst_FinishDesk.moc"
