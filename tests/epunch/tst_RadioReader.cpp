/*
 * Takes radio punches from raw bytes to stored splits. Frames built here or by the station
 * simulator go through TRadioFrameBuffer and DecodeRadioFrame alone, or whole through
 * TRadioReader, which finds the card's run, subtracts its start, stores the split and passes it to
 * the RadioSplitSender port. The same reader also follows a text file and keeps its position in an
 * offset file. Results are read back through the shared SplitBuf, so init has to build the event
 * and set EventBasePath before a test makes a reader. Times are written minutes.seconds: a punch
 * at 12.30 with a start of 2.00 gives the split 10.30.
 */
#include "FullDisk.h"
#include "ScopedPort.h"
#include "MessageRecorder.h"
#include "../results/ReadoutFixture.h"
#include "SocatPair.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/SplitFields.h"
#include "epunch/RadioReader.h"
#include "epunch/SiCard.h"
#include "epunch/StationSimulator.h"
#include "foundation/AppConfig.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"
#include "epunch/EpunchPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>

using namespace vesk;
using tablesupport::GetTime;

namespace {

// STX, command, code, CN1, CN0, PTH, PTL, checksum (stuffed), ETX.
QByteArray Fw2Frame(int code, int card, quint32 seconds, int checksumDelta = 0)
{
    // The sum runs over the unstuffed body, without STX and command. Code 31, card 4101 (10 05
    // hex) and 10:12:30 (36750 s, 8F 8E hex) give 31+16+5+143+142 = 337, so the checksum is 81.
    // Stuffing comes last, and ETX stays outside it because it has to end the frame. The card has
    // two bytes here, so it must stay below 65536.
    QByteArray body;
    body += char(code);
    body += char(card >> 8);
    body += char(card & 0xFF);
    body += char(seconds >> 8);
    body += char(seconds & 0xFF);
    int sum = 0;
    for (char c : body)
        sum += quint8(c);
    body += char((sum + checksumDelta) % 256);
    return QByteArray("\x02\x53", 2) + SimStuff(body) + ETX;
}

// 02 D3 0D, code (2), card (4), PTD, PTH, PTL, four bytes, CRC, 03.
QByteArray Fw5Frame(int code, qint32 card, quint8 ptd, quint32 seconds, bool spoil = false)
{
    // Nothing is stuffed in this format, so any byte may equal ETX and the frame is known by its
    // length: 3 head bytes, 13 data bytes, 2 CRC bytes and ETX make 19.
    QByteArray f("\x02\xD3\x0D", 3);
    f += SiWordToText(quint16(code));
    f += char(0);
    f += char(card >> 16);
    f += char((card >> 8) & 0xFF);
    f += char(card & 0xFF);
    f += char(ptd);
    f += char(seconds >> 8);
    f += char(seconds & 0xFF);
    f += QByteArray(4, '\0');
    // The CRC is taken while f holds its first 16 bytes and lands at indexes 16 and 17. Spoiling
    // flips one bit of index 17, so code, card and time stay readable and just the check fails.
    f += SiWordToText(SiCrc(f, 2, 15));
    if (spoil)
        f[17] = char(f[17] ^ 0x40);
    return f + ETX;
}

// Stations count seconds within a half day, so 14:05:00 is 50700 - 43200 = 7500. The reader has to
// find the half again, from the PTD byte or from the zero time.
quint32 DaySeconds(int h, int m, int s) { return quint32((h * 3600 + m * 60 + s) % 43200); }

// A reader with the firmware setting taken and its list lines collected.
struct TWatchedReader {
    // The lambda below captures this, so an object of this type has to stay where it was built.
    TRadioReader reader;
    QStringList lines;
    explicit TWatchedReader(int setting)
    {
        // The member reader is built before this body runs, so the setting has to be handed to it
        // afterwards through RefreshFirmware.
        Firmware(setting);
        QObject::connect(&reader, &TRadioReader::ListLine, &reader, [this](const QString &l) { lines << l; });
    }
    // Settings are not firmware numbers: the tests pair setting 1 with firmware 2 frames, 2 with
    // firmware 4 and 3 with firmware 5, while 0 lets the reader find out by itself.
    void Firmware(int setting)
    {
        VeskConfig.SIRadioVersion = setting;
        reader.RefreshFirmware();
    }
};

} // namespace

class TestRadioReader : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EpunchPorts.RadioSplitSender)>> m_radioSplitSender;
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;
    // Run, position and control code of each split passed to the sender port, in the order they
    // came.
    QList<std::tuple<qint32, int, int>> relayed;

    // The absolute split of the run at the position, or -1 when none.
    double Split(qint32 run, int position)
    {
        // LoadSplit fills the shared SplitBuf, which is read at once, before another load can
        // replace it. No stored split is below zero in these tests, so -1 can stand for none.
        return LoadSplit(1, run, position) ? GetTime(SplitBuf, SplitField::AbsTime) : -1;
    }

private slots:
    void init()
    {
        fx = std::make_unique<test::TReadoutEvent>(folders.root());
        EventBasePath = folders.root() + "/Ev";
        // The offset file's name follows EventBasePath, so the path is set first. An offset left
        // by an earlier test would make a new reader start in the middle of its file.
        QFile::remove(RadioOffsetFileName());
        // 32 twice: its split belongs to the later position.
        cls = fx->ev->AddClass("H21", fx->Course({31, 32, 33, 32, 34}));
        relayed.clear();
        // The port is global and its lambda writes to this object; cleanup puts the former sender
        // back before the event goes.
        m_radioSplitSender.emplace(EpunchPorts.RadioSplitSender, [this](qint32 run, int pos, int code) { relayed.append({run, pos, code}); });
        VeskConfig.SIRadioVersion = 0;
    }
    void cleanup()
    {
        m_radioSplitSender.reset();
        fx.reset();
    }

    void decodesFrames_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("good");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("card");
        QTest::addColumn<double>("race");
        const TSimStart ten{10, 0};
        // Codes and card bytes below 20 hex are stuffed; 0x0103 holds an escaped ETX.
        QTest::newRow("fw2") << 2 << Fw2Frame(31, 4101, DaySeconds(10, 12, 30)) << true << 31 << 4101 << 12.30;
        QTest::newRow("fw2 escaped ETX") << 2 << Fw2Frame(33, 0x0103, DaySeconds(10, 5, 0)) << true << 33 << 259 << 5.00;
        // 14:05 arrives as 7500 s, which alone reads as 2:05. With the zero time 10:00 it has to
        // be the afternoon, 4 h 5 min after zero, hence 245.00.
        QTest::newRow("fw2 afternoon") << 2 << Fw2Frame(33, 4101, DaySeconds(14, 5, 0)) << true << 33 << 4101 << 245.00;
        QTest::newRow("fw2 checksum") << 2 << Fw2Frame(31, 4101, DaySeconds(10, 12, 30), 1) << false << 31 << 4101 << 12.30;
        QTest::newRow("fw4") << 4 << SimAutosendFrame(312345, 32, 15.45, ten) << true << 32 << 312345 << 15.45;
        QTest::newRow("fw4 SI6") << 4 << SimAutosendFrame(765432, 34, 200.00, ten) << true << 34 << 765432 << 200.00;
        QTest::newRow("fw5") << 5 << Fw5Frame(33, 1234567, 0, DaySeconds(10, 20, 0)) << true << 33 << 1234567 << 20.00;
        // Here PTD = 1 names the afternoon half: 3600 s plus 12 hours is 13:00, 180 minutes after
        // zero. Code 300 needs both code bytes.
        QTest::newRow("fw5 afternoon") << 5 << Fw5Frame(300, 8000001, 1, DaySeconds(13, 0, 0)) << true << 300 << 8000001 << 180.00;
        QTest::newRow("fw5 crc") << 5 << Fw5Frame(33, 1234567, 0, DaySeconds(10, 20, 0), true) << false << 33 << 1234567 << 20.00;
    }
    void decodesFrames()
    {
        QFETCH(int, firmware);
        QFETCH(QByteArray, frame);
        TRadioFrameBuffer buffer;
        int completes = 0;
        QByteArray got;
        // Bytes are fed singly, as a port may deliver them, and the frame may complete just once.
        // An escaped 03 taken for ETX would end it too early.
        for (char c : frame)
            if (buffer.Feed(quint8(c), firmware) == TRadioFrameBuffer::frComplete) {
                ++completes;
                got = buffer.Bytes();
            }
        QCOMPARE(completes, 1);
        const TRadioPunch p = DecodeRadioFrame(got, firmware, TClockTime{10, 0, 0, 0}, true);
        QTEST(p.Good, "good");
        QTEST(p.Code, "code");
        QTEST(int(p.CardNo), "card");
        QTEST(p.RaceTime, "race");
        // This holds for the spoiled rows as well: a failed check clears Good, while code, card
        // and time are still decoded so that the list can show what came.
        QVERIFY(p.ValidTime);
    }

    void framing()
    {
        // Firmware 5: an ETX among the first 18 bytes does not end the frame; one as byte 19 does.
        TRadioFrameBuffer b;
        // The head's 3 bytes and 14 fillers make 17, so this ETX is byte 18, one too early. The
        // ETX fed after the loop is byte 19 and completes the frame.
        QByteArray early = QByteArray("\x02\xD3\x0D", 3) + QByteArray(14, 'x') + ETX; // ETX as byte 18
        for (char c : early)
            QCOMPARE(b.Feed(quint8(c), 5), TRadioFrameBuffer::frNone);
        QCOMPARE(b.Feed(quint8(ETX), 5), TRadioFrameBuffer::frComplete);
        QCOMPARE(b.Bytes().size(), 19);
        // Noise before a firmware-5 frame is skipped.
        b.Reset();
        QCOMPARE(b.Feed(0x55, 5), TRadioFrameBuffer::frNone);
        QVERIFY(b.Bytes().isEmpty());
        // A frame never holds 40 bytes.
        b.Reset();
        TRadioFrameBuffer::TResult r = b.Feed(quint8(STX), 4);
        // The bound of 60 keeps the test finite should the buffer never report an overflow; the
        // size check then shows that it stopped growing at its limit.
        for (int i = 0; i < 60 && r == TRadioFrameBuffer::frNone; ++i)
            r = b.Feed('A', 4);
        QCOMPARE(r, TRadioFrameBuffer::frOverflow);
        QCOMPARE(b.Bytes().size(), RadioFrameMax);
        // A short frame is refused, not read past its end.
        QVERIFY(!DecodeRadioFrame(QByteArray("\x02\x53\x1F", 3), 4, TClockTime{10, 0, 0, 0}, true).Good);
        QVERIFY(!DecodeRadioFrame(QByteArray("\x02\x53", 2), 2, TClockTime{10, 0, 0, 0}, true).Good);
    }

    void storesPunchesOfEveryFirmware()
    {
        const qint32 a = fx->Runner(cls, 4101, 2.00);
        const qint32 b = fx->Runner(cls, 312345, 2.00);
        const qint32 c = fx->Runner(cls, 1234567, 2.00);
        TWatchedReader w(1);
        TRadioReader &reader = w.reader;
        reader.HandleBytes(Fw2Frame(31, 4101, DaySeconds(10, 12, 30)));
        w.Firmware(2);
        const TSimStart ten{10, 0};
        // Two frames in one chunk are both taken.
        reader.HandleBytes(SimAutosendFrame(312345, 32, 15.45, ten) + SimAutosendFrame(312345, 33, 14.00, ten));
        // Automatic firmware, the frame arriving byte by byte.
        w.Firmware(0);
        for (char ch : Fw5Frame(33, 1234567, 0, DaySeconds(10, 20, 0)))
            reader.HandleBytes(QByteArray(1, ch));
        QCOMPARE(reader.Firmware(), 5);

        // The list shows the race time while the split is counted from the run's start of 2.00:
        // 12.30 becomes 10.30, 15.45 becomes 13.45 and 20.00 becomes 18.00.
        QCOMPARE(Split(a, 1), 10.30);
        QCOMPARE(Split(b, 4), 13.45); // the later position of 32
        QVERIFY(Split(b, 2) < 0);
        QCOMPARE(Split(b, 3), 12.00);
        QCOMPARE(Split(c, 3), 18.00);
        // The last digit is 0 as long as the card has not been read out; cardReadOutKeepsItsSplits
        // shows the 1.
        QCOMPARE(w.lines, QStringList({" 31     4101  12.30 0", " 32   312345  15.45 0", " 33   312345  14.00 0",
                                     " 33  1234567  20.00 0"}));
        QCOMPARE(relayed.size(), 4);
        QCOMPARE(relayed[1], std::make_tuple(b, 4, 32));
    }

    void refusesWhatIsNoPunch()
    {
        const qint32 a = fx->Runner(cls, 1234567, 2.00);
        // One reader takes all six inputs in turn, so a refused frame that left bytes behind in
        // the buffer would spoil the next one.
        TWatchedReader w(3);
        TRadioReader &reader = w.reader;
        const QStringList &lines = w.lines;
        reader.HandleBytes(Fw5Frame(31, 1234567, 0, DaySeconds(10, 20, 0), true));  // CRC broken
        // F9 00 hex is 63744 seconds, beyond the 43200 of a half day. The CRC is right, so the
        // time alone is refused and the line starts with Err instead of CS Error.
        reader.HandleBytes(Fw5Frame(32, 1234567, 0, quint32(0xF9) << 8));            // PTH F9: no time
        reader.HandleBytes(Fw5Frame(33, 1234567, 1, DaySeconds(20, 0, 0)));          // 600 minutes
        reader.HandleBytes(Fw5Frame(35, 1234567, 0, DaySeconds(10, 20, 0)));          // not on the course
        // STX and 45 fillers exceed the buffer. The fillers after the overflow are noise without
        // an STX and add no second line, which the count of six lines checks.
        reader.HandleBytes(QByteArray(1, STX) + QByteArray(45, 'A'));                // overflow
        reader.HandleBytes(Fw5Frame(34, 1234567, 0, DaySeconds(10, 30, 0)));          // still read after all that
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[0].startsWith("CS Error  31  1234567"));
        QVERIFY(lines[1].startsWith("Err  32  1234567"));
        QCOMPARE(lines[2], QStringLiteral(" 33  1234567 600.00 0"));
        QCOMPARE(lines[4], QStringLiteral("Array overflow"));
        QCOMPARE(lines[5], QStringLiteral(" 34  1234567  30.00 0"));
        // Positions 0 and 6 are asked too, so a refused punch stored before the first control or
        // at the finish would show. Position 5 is control 34, from the last frame.
        for (int p = 0; p <= 6; ++p)
            QCOMPARE(Split(a, p) >= 0, p == 5);
        QCOMPARE(Split(a, 5), 28.00);
        QVERIFY(QFile::exists(folders.userFolder() + "/vesk-radio.log"));
    }

    void cardReadOutKeepsItsSplits()
    {
        const qint32 a = fx->Runner(cls, 4101, 2.00);
        // Row number 99 is the finish row, and it is what marks the card as read out. The radio
        // punch is still listed, with a 1 at the end, but it stores no split.
        AddPunchRecord(1, 4101, 0, 99, 0, 40.00); // the finish row of a readout
        TWatchedReader w(1);
        w.reader.HandleBytes(Fw2Frame(31, 4101, DaySeconds(10, 12, 30)));
        QCOMPARE(w.lines, QStringList({" 31     4101  12.30 1"}));
        QVERIFY(Split(a, 1) < 0);
    }

    void followsRacomFile()
    {
        const qint32 a = fx->Runner(cls, 4101, 2.00);
        const TRacomLine parsed = ParseRacomLine(QStringLiteral("12345678  045 10:15:30"));
        QCOMPARE(parsed.CardNo, 12345678);
        QCOMPARE(parsed.Code, 45);
        QCOMPARE(parsed.TimeText, QStringLiteral("10:15:30"));

        const QString path = folders.root() + "/split.txt";
        test::MessageRecorder boxes;
        TRadioReader reader;
        reader.SetFileName(path);
        reader.SetFileActive(true);
        reader.PollFile();
        reader.PollFile();
        // One message for the missing file, although it was switched on and then polled twice.
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("File %1 not found").arg(path)}));

        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first line has 23 characters and the second 22, both with their line ends, which
        // gives the offset 45 checked below. The line without a time stores nothing but is passed
        // over; the third has no line end yet and must wait.
        f.write("    4101  031 10:12:30\n    4101  032 No time\n    4101  033 10:2");
        f.flush();
        reader.PollFile();
        QCOMPARE(Split(a, 1), 10.30);
        QVERIFY(Split(a, 4) < 0);
        QVERIFY(Split(a, 3) < 0); // the last line is still being written
        QCOMPARE(reader.FileOffset(), qint64(45));
        // The rest of the line turns 10:2 into 10:25:00, so the split is 25.00 - 2.00 = 23.00. Had
        // the poll taken the half line earlier, this piece would be unreadable.
        f.write("5:00\n");
        f.flush();
        reader.PollFile();
        QCOMPARE(Split(a, 3), 23.00);
        QCOMPARE(reader.FileOffset(), f.size());
        QVERIFY(reader.FileActive());

        // A new window goes on from the kept offset.
        QFile offset(RadioOffsetFileName());
        QVERIFY(offset.open(QIODevice::ReadOnly));
        QCOMPARE(offset.readLine().trimmed().toLongLong(), f.size());
        QVERIFY(RadioOffsetFileName().endsWith("11COM1.ESC"));
        // No file name is set on this reader: the offset is already there when the constructor
        // returns.
        TRadioReader again;
        QCOMPARE(again.FileOffset(), f.size());
        QCOMPARE(boxes.shown.size(), size_t(1));
    }

    // An offset that cannot be kept on a full disk: the kept one stays as it
    // was, the list says why once, and the splits are still stored.
    void offsetOnFullDisk()
    {
        const qint32 a = fx->Runner(cls, 4101, 2.00);
        test::TFullDisk disk(folders.root() + "/full");
        // Only the base path moves to the small disk, and with it the offset file. The event was
        // opened under the root folder by init and the radio file lies there too, so both can
        // still be written when the disk is full.
        EventBasePath = disk.Folder() + "/Ev";
        const QString path = folders.root() + "/split.txt";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("    4101  031 10:12:30\n");
        f.flush();
        test::MessageRecorder boxes;
        TWatchedReader w(0);
        w.reader.SetFileName(path);
        // This poll keeps a first offset while there is room, so that there is an earlier content
        // to compare with.
        w.reader.PollFile();
        QFile offset(RadioOffsetFileName());
        QVERIFY(offset.open(QIODevice::ReadOnly));
        const QByteArray before = offset.readAll();
        offset.close();
        f.write("    4101  033 10:25:00\n    4101  034 10:30:00\n");
        f.flush();
        QVERIFY(disk.Fill());
        w.reader.PollFile();
        disk.Free();
        QCOMPARE(Split(a, 3), 23.00);
        QCOMPARE(Split(a, 5), 28.00);
        // The reader's own position goes on although it could not be written down, so a later poll
        // of this reader does not take the two lines again.
        QCOMPARE(w.reader.FileOffset(), f.size());
        const QStringList errors = w.lines.filter(RadioOffsetFileName());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(disk.Cause()), qPrintable(errors[0]));
        QVERIFY(boxes.shown.empty());
        QVERIFY(offset.open(QIODevice::ReadOnly));
        QCOMPARE(offset.readAll(), before);
        // The offset file is alone in the folder: the failed write leaves no partial file beside
        // it.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(offset).fileName()});
    }

    // The radio-file poll asks nothing: what it cannot do (a file it cannot
    // read, a split it cannot store) goes into the status and the list once
    // and is tried again at the next poll; a split not stored keeps its line
    // before the offset.
    void filePollTellsAndTriesAgain()
    {
        const qint32 a = fx->Runner(cls, 4101, 2.00);
        test::MessageRecorder boxes;
        TWatchedReader w(0);
        QStringList status;
        QObject::connect(&w.reader, &TRadioReader::Status, &w.reader, [&](const QString &t) { status << t; });
        const QString path = folders.root() + "/tells.txt";
        w.reader.SetFileName(path);
        for (int i = 0; i < 3; ++i)
            w.reader.PollFile();
        QCOMPARE(status, QStringList{QStringLiteral("File %1 not found").arg(path)});

        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("    4101  031 10:12:30\n    4101  033 10:25:00\n");
        f.flush();
        // Closing the split table makes each store fail until Reset opens it again below.
        RecordFile(rkSplit).Close();
        for (int i = 0; i < 3; ++i)
            w.reader.PollFile();
        // One offset covers the whole file, so it cannot pass the failed first line, and the
        // second line waits behind it. Three polls still add one list line and one status.
        QCOMPARE(w.reader.FileOffset(), 0);
        QCOMPARE(w.lines.filter("31 4101 10:12:30").size(), 1);
        QCOMPARE(status.size(), 2);
        QVERIFY2(status[1].startsWith("The split of card 4101 at control 31 was not stored, it stays in the file: "),
                 qPrintable(status[1]));
        RecordFile(rkSplit).Reset();
        w.reader.PollFile();
        QCOMPARE(Split(a, 1), 10.30);
        QCOMPARE(Split(a, 3), 23.00);
        QCOMPARE(w.reader.FileOffset(), f.size());
        // An empty status takes the trouble message away once everything is stored.
        QCOMPARE(status.last(), QString());
        QVERIFY(boxes.shown.empty());
    }

    // A split of the port or typed by hand that cannot be stored is held and
    // stored again every second, in its order, without a box.
    void heldSplitsStoredLater()
    {
        const qint32 a = fx->Runner(cls, 4101, 2.00);
        test::MessageRecorder boxes;
        TWatchedReader w(1);
        RecordFile(rkSplit).Close();
        w.reader.HandleBytes(Fw2Frame(31, 4101, DaySeconds(10, 12, 30)));
        w.reader.ManualPunch(4101, 34, 41.20);
        // Both ways in, port and hand, share one store of held punches. Trouble names the oldest
        // of them, control 31.
        QCOMPARE(w.reader.HeldPunches(), 2);
        QVERIFY2(w.reader.Trouble().startsWith("The split of card 4101 at control 31 was not stored: "),
                 qPrintable(w.reader.Trouble()));
        // A split is passed on after it is stored, so a held one has not reached the sender.
        QVERIFY(relayed.isEmpty());
        RecordFile(rkSplit).Reset();
        // The retry runs on a timer, so the wait has to keep the event loop turning; 10 seconds
        // leave room for several tries.
        QTRY_COMPARE_WITH_TIMEOUT(w.reader.HeldPunches(), 0, 10000);
        QCOMPARE(Split(a, 1), 10.30);
        QCOMPARE(Split(a, 5), 39.20);
        QCOMPARE(relayed.size(), 2);
        QVERIFY(w.reader.Trouble().isEmpty());
        QVERIFY(boxes.shown.empty());
    }

    void manualPunch()
    {
        const qint32 a = fx->Runner(cls, 4101, 2.00);
        TRadioReader reader;
        reader.ManualPunch(4101, 34, 41.20);
        QCOMPARE(Split(a, 5), 39.20);
        reader.ManualPunch(999, 34, 41.20); // no run: nothing
        QCOMPARE(relayed.size(), 1);
    }

    // The simulator's autosend punches through a pty pair into the reader.
    void simulatorAutosendOverSerial()
    {
        const test::TSocatPair cable(folders.root());
        if (!cable.Ready())
            QSKIP("socat is not installed");
        // The reader takes its device from the COM1 entry, so the entry and the port number have
        // to be set before SetPortActive.
        IniFile(UserIniPath()).WriteString("Ports", "COM1", cable.A);
        EventBuf[EventField::ReadoutPort1] = 1;
        const qint32 a = fx->Runner(cls, 312345, 2.00);
        {
            TRadioReader reader;
            QVERIFY(reader.SetPortActive(true));
            TStationSimulator sim;
            sim.Start = {10, 0};
            QVERIFY(sim.OpenPort(cable.B));
            sim.SendAutosend(312345, 33, 12.05);
            QTRY_COMPARE_WITH_TIMEOUT(Split(a, 3), 10.05, 5000);
            // init left the setting at 0, so the reader recognised the simulator's frames by
            // itself.
            QCOMPARE(reader.Firmware(), 4);
        }
    }
};

VESK_TEST(TestRadioReader)
#include "tst_RadioReader.moc"
