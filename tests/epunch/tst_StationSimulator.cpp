/*
 * Tests the station simulator, first its parts and then over a virtual serial cable. The parts are
 * plain functions: SimExamine classifies received bytes, ParseSimCardLine reads a card from a text
 * line, and SimSi6Block and SimSi6Answer build what is sent. In the cable tests the simulator
 * holds end B, while end A is held by the card driver or by a bare serial port acting as the
 * station. Both sides need the event loop, so results are awaited with QTRY comparisons.
 */
#include "EpunchFixtures.h"
#include "MessageRecorder.h"
#include "SocatPair.h"
#include "TestMain.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "epunch/ElPunObj.h"
#include "epunch/EpunchFiles.h"
#include "epunch/StationSimulator.h"
#include "foundation/AppConfig.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// A "data.epl" line: card 20-25, check 27-33, start 34-40, finish 41-47,
// punch i code at 37 + 11i, time at 41 + 11i.
QString DataLine(qint32 card, double check, double start, double finish, const QList<std::pair<int, double>> &punches)
{
    // The columns above are counted from 1 and replace counts from 0, so column 20 is index 19. A
    // value wider than its field would push all later columns to the right.
    QString line(47 + 11 * int(punches.size()), QLatin1Char(' '));
    line.replace(19, 6, QStringLiteral("%1").arg(card, 6));
    line.replace(26, 7, QStringLiteral("%1").arg(check, 7, 'f', 2));
    line.replace(33, 7, QStringLiteral("%1").arg(start, 7, 'f', 2));
    line.replace(40, 7, QStringLiteral("%1").arg(finish, 7, 'f', 2));
    for (int i = 1; i <= punches.size(); ++i) {
        // Punch 1 has its code at index 47 (column 48) and its time at index 51 (column 52). The
        // list itself counts from 0.
        line.replace(36 + 11 * i, 3, QStringLiteral("%1").arg(punches[i - 1].first, 3));
        line.replace(40 + 11 * i, 6, QStringLiteral("%1").arg(punches[i - 1].second, 6, 'f', 2));
    }
    return line;
}

} // namespace

class TestStationSimulator : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    // The cable is made from the root of m_folders, so it is created after the folders and given
    // up before them.
    std::unique_ptr<TSocatPair> m_cable;

    // Path of one end of the cable, "A" or "B", below the test folder.
    QString Link(const char *name) const { return m_folders->root() + "/" + name; }

private slots:
    void examinesWhatItReceived_data()
    {
        // Each row gives the bytes received so far, the kind of request expected, and the block
        // number, which is 0 where none was asked for.
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("block");
        QTest::newRow("version") << QByteArray("\x02\x71\x03", 3) << int(TSimRequest::Version) << 0;
        QTest::newRow("version twice STX") << QByteArray("\x02\x02\x71\x03", 4) << int(TSimRequest::Version) << 0;
        // Equality only: with other bytes around it the query is no version query.
        QTest::newRow("version with more") << QByteArray("\x02\x71\x03\x02\x46\x49\x03", 7) << int(TSimRequest::Card5In) << 0;
        // One byte in front is enough to spoil the comparison, and the bytes are dropped. The card
        // data requests below do have 0xFF and a second STX in front and are still recognised.
        QTest::newRow("version and noise") << QByteArray("\xFF\x02\x71\x03", 4) << int(TSimRequest::Drop) << 0;
        QTest::newRow("SI6 in") << QByteArray("\x02\x66\x10\x01", 4) << int(TSimRequest::Card6In) << 0;
        QTest::newRow("SI5 data") << QByteArray("\xFF\x02\x02\x31\x03", 5) << int(TSimRequest::Si5Data) << 0;
        QTest::newRow("SI6 block") << QByteArray("\xFF\x02\x02\x61\x10\x06\x03", 7) << int(TSimRequest::Si6Block) << 6;
        // The command is there but the block number isn't, so the result is None and not Drop: the
        // rest may still come.
        QTest::newRow("SI6 block not yet here") << QByteArray("\xFF\x02\x02\x61\x10", 5) << int(TSimRequest::None) << 0;
    }
    void examinesWhatItReceived()
    {
        QFETCH(QByteArray, received);
        const TSimRequest q = SimExamine(received);
        QTEST(int(q.Kind), "kind");
        QTEST(q.Block, "block");
    }

    void cardImages()
    {
        const TSimStart start{10, 0};
        // An empty block: 128 zero bytes, checksum (3 + 1).
        const QByteArray zero = SimSi6Block(3, nullptr, start);
        QCOMPARE(zero, QByteArray(128, '\0'));
        // The bytes 1, 3 and 4 are each sent with 0x10 in front, as they could be taken for
        // control characters. The sum 4 is formed from the values without those extra bytes.
        QCOMPARE(SimSi6Answer(3, zero), QByteArray("\x02\x61\x10\x01\x10\x03", 6) + SimStuff(QByteArray(128, '\0'))
                                            + QByteArray("\x10\x04\x03", 3));

        // Forty punches: block 6 holds 1-32, block 7 33-40.
        QList<std::pair<int, double>> punches;
        // Punch i has code 30 + i and is made i minutes after the start, so the code tells which
        // punch a record belongs to.
        for (int i = 1; i <= 40; ++i)
            punches.append({30 + i, i * 1.0});
        const TSimCard card = ParseSimCardLine(DataLine(765432, 0.30, 1.00, 45.00, punches), start);
        QCOMPARE(card.PunchCount, 40);
        QCOMPARE(card.Punches[40].Code, 70);
        const QByteArray b6 = SimSi6Block(6, &card, start), b7 = SimSi6Block(7, &card, start);
        // A punch takes 4 bytes with the code in the second. Punch 32 is the last in block 6, at 4
        // * 31, and has code 62.
        QCOMPARE(quint8(b6[4 * 31 + 1]), quint8(62));
        QCOMPARE(quint8(b7[1]), quint8(63));
        QCOMPARE(quint8(b7[4 * 7 + 1]), quint8(70));
        // Block 7 has 8 punches in its first 32 bytes; the other 96 stay zero.
        QCOMPARE(b7.mid(4 * 8), QByteArray(128 - 32, '\0'));
        // Punch 33 at 33 minutes past ten: 36000 + 1980 seconds.
        QCOMPARE(SiWord(quint8(b7[2]), quint8(b7[3])), quint16(37980));

        // Card times: the afternoon flag at noon, no time as EE EE.
        QCOMPARE(SimCardTime(120.00, start).Value, quint16(0));
        // 120 minutes after 10:00 is noon, where the seconds start again from 0 and the flag is
        // set. 119.59 is 119 minutes 59 seconds, so 11:59:59 and still morning.
        QVERIFY(SimCardTime(120.00, start).Afternoon);
        QVERIFY(!SimCardTime(119.59, start).Afternoon);
        QCOMPARE(SimCardTime(32000, start).Value, quint16(0xEEEE));
        // The data file's own mark of no time.
        QCOMPARE(ParseSimCardLine(DataLine(4101, SubtractTimes(600, 1019.26), 1, 2, {}), start).Check, 32000.0);
    }

    void init()
    {
        // Qt Test calls init before each test function and each data row, so they all start with
        // new folders and a new cable.
        m_folders = std::make_unique<TestFolders>();
        EventBasePath = m_folders->dataRoot() + "/Ev";
        SetEvent(10, 0, 1);
        ReadEpunchStartOptions();
        m_cable = std::make_unique<TSocatPair>(m_folders->root());
        // The reader test gives the driver no path. This entry ties COM1 to end A of the cable.
        IniFile(UserIniPath()).WriteString("Ports", "COM1", Link("A"));
    }
    void cleanup()
    {
        m_cable.reset();
        m_folders.reset();
    }

    // The simulator as the station, our driver reading the cards it serves.
    void servesCardsToTheReader()
    {
        if (!m_cable->Ready())
            QSKIP("socat is not installed");
        QFile data(m_folders->root() + "/data.epl");
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write(DataLine(312345, 0.30, 1.00, 25.40, {{31, 5.10}, {32, 9.45}, {33, 14.02}}).toLatin1() + "\r\n");
        data.write(DataLine(765432, 0.40, 2.00, 31.15, {{41, 6.00}, {42, 12.30}}).toLatin1() + "\r\n");
        // Closing writes out what is buffered, so the simulator finds both lines when it opens the
        // file.
        data.close();

        TStationSimulator sim;
        sim.DataFolder = m_folders->root();
        // The same zero time as given to SetEvent in init. Cards carry clock times: 5.10 travels
        // as 10:05:10 and comes back as 5.10 if both sides count from 10:00.
        sim.Start = {10, 0};
        QVERIFY(sim.OpenDataFile());
        QVERIFY(sim.OpenPort(Link("B")));
        sim.SetActive(true);

        TElPunObj d;
        d.WriteCardLog = false;
        d.ReadTimeOuts = {0.3, 0.3, 0.3, 0.3};
        int read = 0;
        // Counts finished cards. The waits below depend on it, as the readout belongs to the new
        // card once the count has gone up.
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 0, 0));

        sim.SendCard5Inserted();
        // The wait keeps the event loop running, which lets simulator and driver exchange their
        // bytes, and it ends as soon as the count is reached.
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 8000);
        QCOMPARE(d.Readout.CardNo, 312345);
        QCOMPARE(d.Readout.PunchCount, 3);
        QCOMPARE(d.Readout.Punches[2].Code, 32);
        QCOMPARE(d.Readout.Punches[2].Time, 9.45);
        QCOMPARE(d.Readout.Finish.Time, 25.40);
        QCOMPARE(sim.CardsServed, 1);

        // The simulator goes on to the second line of the data file and now serves it as an SI6,
        // so the driver has to change card type on an open port.
        sim.SendCard6Inserted();
        QTRY_COMPARE_WITH_TIMEOUT(read, 2, 10000);
        QCOMPARE(d.Readout.CardNo, 765432);
        QCOMPARE(d.Readout.PunchCount, 2);
        QCOMPARE(d.Readout.Punches[2].Code, 42);
        QCOMPARE(d.Readout.Punches[2].Time, 12.30);
        QCOMPARE(d.Readout.Start.Time, 2.00);
        QCOMPARE(sim.CardsServed, 2);
    }

    // The simulator as the reading side: it asks for the data of an inserted card.
    void requestsDataOfInsertedCard()
    {
        if (!m_cable->Ready())
            QSKIP("socat is not installed");
        TStationSimulator sim;
        sim.DataFolder = m_folders->root();
        // The recorder has to exist before the file is opened, since it collects the message about
        // the missing file.
        MessageRecorder boxes;
        QVERIFY(!sim.OpenDataFile());
        QCOMPARE(boxes.texts(), QStringList({"File data.epl not found"}));
        QVERIFY(sim.OpenPort(Link("B")));
        sim.SetActive(true);
        QSerialPort station;
        station.setPortName(Link("A"));
        QVERIFY(station.open(QIODevice::ReadWrite));
        QByteArray got;
        // Bytes may arrive in several pieces, so they are gathered and the whole is compared.
        connect(&station, &QSerialPort::readyRead, this, [&] { got += station.readAll(); });
        station.write(QByteArray("\x02\x46\x49\x03", 4));
        QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("\x02\x31\x03", 3), 3000);
        // Cleared so that the next comparison sees the version answer alone.
        got.clear();
        station.write(QByteArray("\x02\x71\x03", 3));
        QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("\x02\x71\x10\x0C\x53\x03", 6), 3000);

        // Autosend mode: each repeat sends the next line of "dataauto.txt".
        QFile autoData(m_folders->root() + "/DATAAUTO.TXT");
        QVERIFY(autoData.open(QIODevice::WriteOnly));
        autoData.write(" 12.05 033 312345\r\n 13.10 034 765432\r\n");
        autoData.close();
        // Start isn't set in this test. The line is parsed and the expected frames are built with
        // the same default, so the times agree.
        const TSimAutoPunch p = ParseSimAutoLine(" 12.05 033 312345", sim.Start);
        QCOMPARE(p.Time, 12.05);
        QCOMPARE(p.Code, 33);
        QCOMPARE(p.CardNo, 312345);
        sim.SetAutosendMode(true);
        // The one message is still that about data.epl; switching to autosend mode added none.
        QCOMPARE(boxes.shown.size(), size_t(1));
        got.clear();
        // The ticks are called directly, so the test need not wait for a timer. The first two send
        // one line each, in file order.
        sim.RepeatTick();
        sim.RepeatTick();
        sim.RepeatTick(); // the end of the file: nothing more
        QTRY_COMPARE_WITH_TIMEOUT(got, SimAutosendFrame(312345, 33, 12.05, sim.Start)
                                           + SimAutosendFrame(765432, 34, 13.10, sim.Start), 3000);
    }
};

VESK_TEST(TestStationSimulator)
#include "tst_StationSimulator.moc"
