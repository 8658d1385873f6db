/*
 * Runs the station driver against a scripted station over a pty pair. init() maps COM1 to end A
 * and opens end B; whatever the driver sends is gathered in m_received and then passed to
 * m_script, which answers through StationSend(). The driver works from its poll timer, so the
 * tests wait with the QTRY macros, which keep the event loop running, and then compare the
 * readout, the card log and the bytes sent. The later tests cover Emit readers, log lines held
 * back by a full disk, and line errors.
 */
#include "EmitFrames.h"
#include "EpunchFixtures.h"
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/EventStationFields.h"
#include "epunch/CardLog.h"
#include "epunch/ElPunObj.h"
#include "epunch/EpunchFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "platform/IniFile.h"
#include "devices/DevicesPorts.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// The cable: a socat pty pair; the driver opens A as COM1, the scripted
// station sits on B and answers what it receives.
class TestElPunObj : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    QProcess m_socat;
    QSerialPort m_station;
    // Everything the driver has sent since init(), not just the last chunk. Tests use it to find
    // whole commands and to prove that a command or acknowledgement was sent or was not.
    QByteArray m_received;
    // Called after the new bytes have been added to m_received, so a script can look at either.
    // Tests set lambdas here that hold references to their own locals.
    std::function<void(const QByteArray &)> m_script;

    QString Link(const char *name) const { return m_folders->root() + "/" + name; }

    // Bytes written here arrive at the driver's port. The flush hands them to the system without
    // waiting for the event loop.
    void StationSend(const QByteArray &bytes)
    {
        m_station.write(bytes);
        m_station.flush();
    }
    // A log that does not exist gives an empty list, so isEmpty() covers both no file and no
    // lines. The empty piece after the last CR LF is skipped.
    QStringList CardLogLines(int port = 1) const
    {
        QFile f(EventBasePath + QStringLiteral("11COM%1.EPL").arg(port));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        EventBasePath = m_folders->dataRoot() + "/Ev";
        SetEvent(13, 0, 1);
        ReadEpunchStartOptions();
        m_socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + Link("A"), "pty,raw,echo=0,link=" + Link("B")});
        if (!m_socat.waitForStarted(3000))
            QSKIP("socat is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Link("A")) && QFile::exists(Link("B")), 5000);
        // The driver opens ports by COM number and finds the device through this ini entry, so it
        // must be written before a test calls SetPortActive().
        IniFile(UserIniPath()).WriteString("Ports", "COM1", Link("A"));
        m_station.setPortName(Link("B"));
        QVERIFY(m_station.open(QIODevice::ReadWrite));
        m_received.clear();
        m_script = nullptr;
        connect(&m_station, &QSerialPort::readyRead, this, [this] {
            const QByteArray bytes = m_station.readAll();
            m_received += bytes;
            if (m_script)
                m_script(bytes);
        });
    }
    void cleanup()
    {
        // Cut first, because m_script may refer to locals of the test that has just ended; bytes
        // still arriving must not call it.
        m_station.disconnect(this);
        m_station.close();
        m_socat.terminate();
        m_socat.waitForFinished(3000);
        m_folders.reset();
    }

    void capturedSi5Readouts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("cardNo");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<double>("startRace");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("clocks");
        QTest::newRow("426173") << "sportident/si5-426173-readout.frames.txt" << 426173 << "01:25:41" << "01:28:43"
                                << "02:07:30" << 28.43 << QList<int>{31, 85, 40, 42, 44, 96}
                                << QStringList{"01:32:40", "01:37:53", "01:44:57", "01:52:19", "01:59:59", "02:04:42"};
        // 12-hour card, zero time 13:00: 10:13:45 is 22:13:45.
        QTest::newRow("426191 start only") << "sportident/si5-426191-start-only.frames.txt" << 426191 << "No_Time "
                                           << "10:13:45" << "No_Time " << 553.45 << QList<int>{} << QStringList{};
    }
    // The captured exchange replayed: card inserted, the read answered with
    // the captured answer, card removed.
    void capturedSi5Readouts()
    {
        QFETCH(QString, file);
        QFETCH(int, cardNo);
        QFETCH(double, startRace);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, clocks);
        EPUNCH_DATA_OR_SKIP(path, file);
        QList<QByteArray> station;
        for (const TFrameLine &l : ReadFrames(path))
            if (l.fromStation)
                station << l.bytes;
        // The capture must hold exactly three frames from the station, since they are used by
        // position: inserted, answer, removed.
        QCOMPARE(station.size(), 3);
        const QByteArray inserted = station[0], answer = station[1], removed = station[2];
        // Compares the end of all bytes received, not the chunk alone, so a read command that
        // arrives in pieces still gets its answer.
        m_script = [&](const QByteArray &) {
            if (m_received.endsWith(QByteArray("\x02\xB1\x00\xB1\x00\x03", 6)))
                StationSend(answer);
        };
        TElPunObj d;
        int detected = 0, read = 0;
        d.OnCardDetected = [&](TElPunObj &) { ++detected; };
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        // Port 0 also ends up at COM1, as the device name shows. The last argument is 1 in the
        // tests of the extended protocol and 0 in that of the base protocol.
        QVERIFY(d.SetPortActive(true, 0, 1));
        QCOMPARE(d.GetDeviceName(), QStringLiteral("COM1"));
        StationSend(inserted);
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 8000);
        QCOMPARE(detected, 1);
        // 5 is the state for the extended protocol; the base protocol test ends in 4.
        QCOMPARE(d.ProtocolState, 5);
        QCOMPARE(d.CardKind, ckSI5);
        QCOMPARE(d.Readout.CardNo, cardNo);
        // The comparison covers everything sent: one read command and one acknowledgement byte 06.
        // A repeated read or a second acknowledgement would fail here.
        QTRY_COMPARE_WITH_TIMEOUT(m_received, QByteArray("\x02\xB1\x00\xB1\x00\x03\x06", 7), 2000);
        StationSend(removed);
        // The removed frame must reset the card kind and also leave the buffer, or its bytes would
        // stand before the next card's frame.
        QTRY_COMPARE_WITH_TIMEOUT(d.CardKind, 0, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(d.ReceiveBuffer.isEmpty(), 2000);

        const QStringList lines = CardLogLines();
        QCOMPARE(lines.size(), 1);
        const QString &l = lines[0];
        QCOMPARE(l.size(), 74 + 13 * int(codes.size()));
        QCOMPARE(l.mid(23, 10), QStringLiteral("%1").arg(cardNo, 10));
        QCOMPARE(l.mid(34, 3), QStringLiteral("12h"));
        QCOMPARE(l.mid(38, 1), QStringLiteral("C"));
        QTEST(l.mid(40, 8), "check");
        QTEST(l.mid(51, 8), "start");
        QTEST(l.mid(62, 8), "finish");
        TCardReadout back;
        // No context is passed, so the zero time 13:00 set in init() has to come from the event;
        // startRace is counted from it.
        QVERIFY(ParseCardLogLine(l, back, true));
        QVERIFY(qAbs(back.Start.Time - startRace) < 1e-9);
        QList<int> gotCodes;
        QStringList gotClocks;
        for (int i = 1; i <= back.PunchCount; ++i) {
            gotCodes << back.Punches[i].Code;
            gotClocks << ClockToLogText(back.PunchClocks[i]);
        }
        QCOMPARE(gotCodes, codes);
        QCOMPARE(gotClocks, clocks);
        // The hex dump holds the frames and the read's commands and answers.
        QFile dump(UserFolder() + "/Ev11COM1.EPLB");
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(dump.readAll());
        QVERIFY(text.startsWith("v2 "));
        QVERIFY(text.contains("02 B1 00 B1 00 03"));
        QVERIFY(text.contains("02 E5 06 00 0B"));
        QVERIFY(text.contains("02 E7 06 00 0B"));
    }

    void storageCardsThroughTheDriver_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cardNo");
        QTest::addColumn<bool>("lateAnswer");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("seconds"); // -1: no time
        // Times of day as the cards hold them; where a record's PTD byte has
        // bit 0 set (these synthetic records carry the code there) it is an
        // afternoon time.
        QList<int> codes31, si5Seconds, si8Seconds;
        // Punch times rise by 257 s, or 4 min 17 s, from 7967 s, which is 02:12:47.
        for (int k = 0; k < 16; ++k) {
            codes31 << 31 + k;
            si5Seconds << 7967 + 257 * k;
            // Odd codes have bit 0 set and so move on by 12 h: the first punch, code 31, becomes
            // 7967 + 43200 = 51167 s, or 14:12:47, while code 32 stays in the morning.
            si8Seconds << 7967 + 257 * k + ((31 + k) % 2 ? 43200 : 0);
        }
        // A full SI5 holds 36 punches but times for only the first 30. The last six keep their
        // code and must be read as punches without a time.
        QList<int> fullCodes(36, 32), fullSeconds(30, 8224);
        for (int k = 0; k < 6; ++k)
            fullSeconds << -1;
        QList<int> si6Codes, si6Seconds;
        // The times run in groups of four, 256 s apart and one second apart inside a group: punch
        // 6 is 256 + 1 + 1 = 258 s, or 00:04:18.
        for (int i = 1; i <= 16; ++i) {
            si6Codes << i;
            si6Seconds << 256 * ((i - 1) / 4) + (i - 1) % 4 + 1;
        }
        const QString none = QStringLiteral("No_Time ");
        QTest::newRow("si5") << "si5-cardWith16Punches" << ckSI5 << 406402 << false << "02:07:23" << "02:08:47" << none
                             << codes31 << si5Seconds;
        QTest::newRow("si5 full") << "si5-fullCard" << ckSI5 << 406402 << false << "02:07:23" << "02:08:47" << "02:07:12"
                                  << fullCodes << fullSeconds;
        // The late answer is tried on cards read in several blocks, where an answer can belong to
        // a block other than the one asked for.
        for (bool late : {false, true}) {
            const QString tag = late ? QStringLiteral(" late answer") : QString();
            QTest::newRow(qPrintable("si6" + tag)) << "si6-cardWith16Punches" << ckSI6 << 500029 << late << "22:38:17"
                                                   << "02:50:50" << "22:38:03" << si6Codes << si6Seconds;
            QTest::newRow(qPrintable("si10" + tag)) << "si10-cardWith16Punches" << ckSI8 << 7050892 << late << "14:25:21"
                                                    << none << "14:25:35" << codes31 << si8Seconds;
        }
        QTest::newRow("si8") << "si8-cardWith16Punches" << ckSI8 << 2345678 << false << "14:25:21" << none << "14:25:35"
                             << codes31 << si8Seconds;
        QTest::newRow("si9") << "si9-cardWith16Punches" << ckSI8 << 1234567 << false << "14:25:21" << none << "14:25:35"
                             << codes31 << si8Seconds;
        QTest::newRow("pcard") << "pcard-cardWith16Punches" << ckSI8 << 4567890 << false << "14:25:21" << none
                               << "14:25:35" << codes31 << si8Seconds;
    }
    // A station of the extended protocol serving a card memory block by
    // block; with lateAnswer it first sends the answer of the card's last
    // page, as one that timed out would arrive late.
    void storageCardsThroughTheDriver()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(int, cardNo);
        QFETCH(bool, lateAnswer);
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, seconds);
        EPUNCH_DATA_OR_SKIP(path, "sportident/sportident-js-storage/" + file + ".hex");
        const QByteArray memory = ReadCardStorage(path);
        // The read command depends on the card kind, and the station's answer carries the same
        // command byte. SI8, SI9, SI10 and pCard rows all go through the EF branch.
        const char command = kind == ckSI5 ? char(0xB1) : kind == ckSI6 ? char(0xE1) : char(0xEF);
        auto block = [&](int b) { return ExtendedAnswer(command, b, memory.mid(128 * b, 128)); };
        // Used only for the late answer: a block that the driver has not asked for at that point.
        const int lastBlock = kind == ckSI6 ? 6 : 4;
        int served = 0;
        bool lateSent = false;
        m_script = [&](const QByteArray &) {
            // served marks how far the commands have been answered. A command still incomplete
            // makes the script return with served unchanged, so the next chunk takes it up again;
            // searching for STX skips wake-up and acknowledgement bytes in between.
            for (int at = m_received.indexOf(STX, served); at >= 0; at = m_received.indexOf(STX, served)) {
                if (m_received.size() < at + 2)
                    return;
                // The B1 command carries no block number and is 6 bytes long. The others are one
                // byte longer and hold the block at offset 3, which is why b is 0 for B1.
                const int length = quint8(m_received[at + 1]) == 0xB1 ? 6 : 7;
                if (m_received.size() < at + length)
                    return;
                served = at + length;
                const int b = length == 6 ? 0 : int(m_received[at + 3]);
                if (lateAnswer && !lateSent) {
                    // Sent once and ahead of the right block. The driver has to match the block
                    // number, or the last page's data would be stored as the first.
                    lateSent = true;
                    StationSend(block(lastBlock));
                }
                StationSend(block(b));
            }
        };
        TElPunObj d;
        int read = 0;
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 1, 1));
        QByteArray frame(1, char(0xE0 + kind));
        // The length is given because the text starts with a zero byte, at which append() would
        // otherwise stop.
        frame.append(char(0x06)).append("\x00\x0B", 2);
        // The card number goes into the frame highest byte first: 500029 is 07 A1 3D. For an SI5
        // the bytes come straight from the card memory instead, in the order 6, 4, 5.
        if (kind == ckSI5)
            frame.append(char(0)).append(memory[6]).append(memory[4]).append(memory[5]);
        else
            frame.append(char(0)).append(char(cardNo >> 16)).append(char(cardNo >> 8 & 0xFF)).append(char(cardNo & 0xFF));
        // The CRC covers the eight bytes from the command to the card number. STX and ETX stay
        // outside it, so STX is put in front only here.
        StationSend(QByteArray(1, STX) + frame + SiWordToText(SiCrc(frame, 1, 8)) + ETX);
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 10000);
        const TCardReadout &r = d.Readout;
        QCOMPARE(r.CardNo, cardNo);
        QTEST(ClockToLogText(r.StartClock), "start");
        QTEST(ClockToLogText(r.FinishClock), "finish");
        QTEST(ClockToLogText(r.CheckClock), "check");
        QCOMPARE(r.PunchCount, int(codes.size()));
        for (int i = 1; i <= r.PunchCount; ++i) {
            QCOMPARE(r.Punches[i].Code, codes[i - 1]);
            const int s = seconds[i - 1];
            QCOMPARE(ClockToLogText(r.PunchClocks[i]), s < 0 ? QStringLiteral("No_Time ") : ClockToLogText(SecondsToClock(quint32(s))));
        }
        // Even with a late answer the card gives a single log line.
        QCOMPARE(CardLogLines().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_received.endsWith('\x06'), 2000);
    }

    void baseProtocolDetectionAndSi5()
    {
        EPUNCH_DATA_OR_SKIP(path, "sportident/sportident-js-storage/si5-cardWith16Punches.hex");
        // An SI5 has only one block of 128 bytes, so a single answer carries the whole card.
        const QByteArray card = ReadCardStorage(path).left(128);
        const QByteArray answer = StuffedSi5Answer(card);
        // Two exchanges: the detection request gets the same three bytes back, and the SI5 read
        // command gets the card. Detection looks at the new chunk only, so an earlier request in
        // m_received is not answered again.
        m_script = [&](const QByteArray &bytes) {
            if (bytes.contains(QByteArray("\x02\x71\x03", 3)))
                StationSend("\x02\x71\x03");
            if (m_received.endsWith(QByteArray("\xFF\x02\x02\x31\x03", 5)))
                StationSend(answer);
        };
        TElPunObj d;
        int read = 0;
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 1, 0));
        QCOMPARE(d.DetectStation(), 4);
        // Takes away what detection may have left, so that the card frame sent next stands alone
        // in the buffer.
        d.ReceiveBuffer.clear();
        StationSend(QByteArray("\x02\x46\x49\x03", 4));
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 8000);
        QCOMPARE(d.ProtocolState, 4);
        QCOMPARE(d.Readout.CardNo, 406402);
        QCOMPARE(d.Readout.PunchCount, 16);
        QCOMPARE(d.Readout.Punches[16].Code, 46);
        QTRY_VERIFY_WITH_TIMEOUT(m_received.endsWith('\x06'), 2000);

        // A silent station: 0, or 2 with OldBMS.
        m_script = nullptr;
        QCOMPARE(d.DetectStation(), 0);
        // OldBMS is global and decides how a station that gives no answer is taken, so it goes
        // back to false after the check.
        OldBMS = true;
        QCOMPARE(d.DetectStation(), 2);
        OldBMS = false;
    }

    void silentExtendedStationFailsTheRead()
    {
        TElPunObj d;
        int read = 0;
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 1, 1));
        QByteArray frame("\xE5\x06\x00\x0B\x00\x04\x66\x3D", 8);
        frame = QByteArray(1, STX) + frame + SiWordToText(SiCrc(frame, 1, 8)) + ETX;
        QElapsedTimer t;
        t.start();
        StationSend(frame);
        // The second attempt begins at about 3.5 s, below the limit, and ends near 7 s; by then
        // the limit has passed and no third one starts.
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 12000);
        // Two attempts of 3.5 s pages: the limit of 6 s is checked before each.
        QVERIFY2(t.elapsed() > 6500 && t.elapsed() < 9500, qPrintable(QString::number(t.elapsed())));
        // OnCardRead is also called for a failed read, so a handler has to look at the number: -1
        // means that no card was read.
        QCOMPARE(d.Readout.CardNo, -1);
        QVERIFY(CardLogLines().isEmpty());
        // Without an acknowledgement the station does not tell the runner that the card has been
        // read.
        QVERIFY(!m_received.contains('\x06'));
        QCOMPARE(m_received.count(QByteArray("\x02\xB1\x00\xB1\x00\x03", 6)), 2);
    }

    void pollRules()
    {
        TElPunObj d;
        int detected = 0;
        d.OnCardDetected = [&](TElPunObj &) { ++detected; };
        QVERIFY(d.SetPortActive(true, 1, 1));
        // With the timer stopped the test fills the buffer and calls Poll() itself, so each case
        // is judged by exactly one poll.
        d.PollTimer.stop();
        // Two bytes are left alone; a removed card only at the start.
        d.ReceiveBuffer = "\x02\xE7";
        d.Poll();
        QCOMPARE(d.ReceiveBuffer.size(), 2);
        d.CardKind = 5;
        // Three bytes are enough to recognise the removed card. The poll must then drop them and
        // set the card kind back to 0.
        d.ReceiveBuffer = QByteArray("\x02\xE7\x06", 3);
        d.Poll();
        QVERIFY(d.ReceiveBuffer.isEmpty());
        QCOMPARE(d.CardKind, 0);
        // "F" "I" counts only at the end.
        d.ReceiveBuffer = QByteArray("\x02\x46\x49\x03\x41", 5);
        d.Poll();
        QCOMPARE(detected, 0);
        // A card-inserted frame with a wrong CRC starts no read and goes as garbage.
        QByteArray frame("\xE5\x06\x00\x0B\x00\x04\x66\x3D", 8);
        // One flipped bit in the checksum of an otherwise correct frame, so the CRC alone decides
        // that it is thrown away.
        frame = QByteArray(1, STX) + frame + SiWordToText(SiCrc(frame, 1, 8) ^ 1) + ETX;
        d.ReceiveBuffer = frame;
        d.Poll();
        QCOMPARE(detected, 0);
        QVERIFY(d.ReceiveBuffer.isEmpty());
        QVERIFY(m_received.isEmpty());
    }

    // A port that does not open is named with its device.
    void portThatDoesNotOpenIsNamed()
    {
        const QString missing = m_folders->root() + QStringLiteral("/no-such-tty");
        IniFile(UserIniPath()).WriteString("Ports", "COM7", missing);
        // Must exist before the port is opened, as it catches the message that the failed opening
        // shows. Exactly one message is expected.
        test::MessageRecorder messages;
        TElPunObj d;
        QVERIFY(!d.SetPortActive(true, 7, 0));
        QCOMPARE(messages.shown.size(), size_t(1));
        QVERIFY2(messages.shown[0].text.contains(QStringLiteral("COM7")) && messages.shown[0].text.contains(missing),
                 qPrintable(messages.shown[0].text));
    }

    void emitReaderType0()
    {
        EPUNCH_DATA_OR_SKIP(path, "emit/250-single-success-reading.bin");
        const QByteArray bin = ReadBytes(path);
        // Set before the driver is created, because its System is already compared right after
        // construction.
        SetEvent(10, 0, 2);
        SetU16(EventBuf, EventField::FinishControlCode, 100);
        TElPunObj d;
        QCOMPARE(d.System, 1);
        int read = 0;
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 1, 0));
        // The reader is not asked as a SportIdent station is: it is working.
        QCOMPARE(d.DetectStation(), 1);
        // Two stray bytes go ahead of the record, so the driver has to find where the record
        // begins and may not count from the first byte.
        StationSend(QByteArray("\x00\x13", 2) + bin);
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 5000);
        QCOMPARE(d.Readout.CardNo, 208560);
        QCOMPARE(d.Readout.PunchCount, 17);
        QStringList lines = CardLogLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].mid(34, 3), QStringLiteral("000"));
        QCOMPARE(lines[0].mid(38, 1), QStringLiteral("R"));
        // The reader repeats the card while it lies there: no second line.
        StationSend(bin);
        // The repeat does reach OnCardRead, so read becomes 2, but the card log stays at one line.
        QTRY_COMPARE_WITH_TIMEOUT(read, 2, 5000);
        QCOMPARE(CardLogLines().size(), 1);
        QVERIFY(d.ReceiveBuffer.isEmpty());
        QVERIFY2(m_received.isEmpty(), m_received.toHex(' ').constData());
    }

    // A cut record before a good frame, two cards and a repeat in one send:
    // every card is read once, none is lost.
    void emitCardsInOneSend_data()
    {
        // Serves both as the reader type for SetPortActive() and as the choice of frame that
        // EmitFrameOf() builds, so the two always agree.
        QTest::addColumn<int>("type");
        QTest::newRow("250 reader") << 0;
        QTest::newRow("MTR") << 1;
    }
    void emitCardsInOneSend()
    {
        QFETCH(int, type);
        SetEvent(10, 0, 2);
        const QByteArray first = EmitFrameOf(type, {{0, 0}, {31, 60}, {250, 90}}, 4242);
        const QByteArray second = EmitFrameOf(type, {{0, 0}, {32, 70}, {250, 95}}, 208560);
        TElPunObj d;
        QList<int> cards;
        d.OnCardRead = [&](TElPunObj &s) { cards << s.Readout.CardNo; };
        QVERIFY(d.SetPortActive(true, 1, type));
        // The first 150 bytes are a cut record of card 208560 and must not swallow the good frame
        // of 4242 that follows directly. The last frame is the repeat.
        StationSend(second.left(150) + first + second + second);
        QTRY_COMPARE_WITH_TIMEOUT(cards.size(), 3, 5000);
        // The repeat is reported with card number 0 rather than 208560, so a handler can tell it
        // from a new card. It adds no line to the log.
        QCOMPARE(cards, QList<int>({4242, 208560, 0}));
        const QStringList lines = CardLogLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].mid(23, 10), QStringLiteral("      4242"));
        QCOMPARE(lines[1].mid(23, 10), QStringLiteral("    208560"));
        // One byte may be left over; more would mean that part of a frame is still waiting.
        QTRY_VERIFY_WITH_TIMEOUT(d.ReceiveBuffer.size() <= 1, 2000);
    }

    // A card-log line that cannot be written (a full disk) is kept by the
    // station, which asks nothing in its poll and writes it, and the cards
    // read after it in their order, once there is room, even after its
    // port was closed.
    void cardLogLinesHeldUntilWritten()
    {
        TFullDisk disk(m_folders->root() + "/full");
        // Moves the event files to the small disk, so the card log is what runs out of room.
        // init() sets the path anew for the next test.
        EventBasePath = disk.Folder() + "/Ev";
        SetEvent(10, 0, 2);
        MessageRecorder messages;
        TElPunObj d;
        QList<int> cards;
        d.OnCardRead = [&](TElPunObj &s) { cards << s.Readout.CardNo; };
        QVERIFY(d.SetPortActive(true, 1, 0));
        QVERIFY(disk.Fill());
        for (const int card : {4242, 208560}) {
            StationSend(EmitFrameOf(0, {{0, 0}, {31, 60}, {250, 90}}, card));
            // The card is still reported while its line cannot be written, so the desk goes on
            // working. Waiting for each card also settles the order of the held lines.
            QTRY_COMPARE_WITH_TIMEOUT(cards.size(), card == 4242 ? 1 : 2, 5000);
        }
        QCOMPARE(d.CardLog().Held(), 2);
        // HeldByAll() is asked of the class, not of this station's writer; with a single station
        // holding lines both counts must be 2.
        QCOMPARE(TCardLogWriter::HeldByAll(), 2);
        QVERIFY2(d.CardLog().Cause().contains("11COM1.EPL") && d.CardLog().Cause().contains(disk.Cause()),
                 qPrintable(d.CardLog().Cause()));
        QVERIFY(CardLogLines().isEmpty());
        QVERIFY(messages.shown.empty());

        // Closed while the disk is still full, so the lines can be written only after the port is
        // gone.
        d.SetPortActive(false, 1, 0);
        disk.Free();
        // No call asks for the write here. It has to happen by itself once there is room, while
        // the macro keeps the event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(CardLogLines().size(), 2, 5000);
        const QStringList lines = CardLogLines();
        QCOMPARE(lines[0].mid(23, 10), QStringLiteral("      4242"));
        QCOMPARE(lines[1].mid(23, 10), QStringLiteral("    208560"));
        QCOMPARE(d.CardLog().Held(), 0);
        QVERIFY(messages.shown.empty());
    }

    void lineErrorReopensThePort()
    {
        MessageRecorder messages;
        TLineErrorCounts counts;
        // Replaces the reading of line errors, as a pty reports none of its own. The lambda hands
        // out counts by reference, so changing that variable later is enough to raise an error.
        test::TScopedPort lineErrors(DevicesPorts.ReadLineErrorCounts, [&](int, TLineErrorCounts &c) {
            c = counts;
            return true;
        });
        TElPunObj d;
        QVERIFY(d.SetPortActive(true, 1, 1));
        // Raised only after the port is open, so the error is met by the running poll and not by
        // the opening.
        counts.Parity = 1;
        QTRY_COMPARE_WITH_TIMEOUT(int(messages.shown.size()), 1, 3000);
        // The real port comes back once the message is there, so later polls no longer see the
        // parity count, which stays at 1 in the lambda's variable.
        lineErrors.reset();
        QCOMPARE(messages.texts()[0], QStringLiteral("ComPort - Parity error Try it again"));
        // After the error the port must be open and polling again without any call from the test,
        // or the desk would stop reading cards.
        QVERIFY(d.IsOpen());
        QVERIFY(d.PollTimer.isActive());
        QFile log(UserFolder() + "/ComPortErr.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("ComPort - Parity error"));
    }
};

VESK_TEST(TestElPunObj)
#include "tst_ElPunObj.moc"
