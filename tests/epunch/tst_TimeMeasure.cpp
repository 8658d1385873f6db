/*
 * Tests how text from a finish timer becomes times that are stored. One half covers decoding: a
 * device section from an ini file gives the field positions and line end, a buffer cuts received
 * text into lines, and each line decodes to a channel and a time, which can then be rounded. The
 * other half covers files: times are appended to a file per channel, and a follower hands them on
 * through a store callback while a pointer file keeps how far it got. Times are doubles in the
 * form minutes.SShh, so 62.0345 is 62 min 3.45 s. Each test starts with fresh folders and a fresh
 * device file.
 */
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"

#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "epunch/CardLog.h"
#include "epunch/TimeMeasure.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTest>

using namespace vesk;

namespace {

// A timer sending "A 01:02:03.45": channel, hours, minutes, seconds, hundredths.
const char *const DevicesText = "[Clock]\r\n"
                                "ChannelBegin=1\r\nChannelLength=1\r\n"
                                "HoursBegin=3\r\nHoursLength=2\r\n"
                                "MinutesBegin=6\r\nMinutesLength=2\r\n"
                                "SecondsBegin=9\r\nSecondsLength=2\r\n"
                                "SecondsPartBegin=12\r\nSecondsPartMaxLength=3\r\n"
                                "DayTime=1\r\nEndLineLF=0\r\n"
                                "[Bare]\r\n"
                                "[Minutes]\r\n"
                                "MinutesBegin=1\r\nMinutesLength=3\r\nSecondsBegin=5\r\nSecondsPartBegin=8\r\n"
                                "EndLineCR=0\r\n"
                                "[Silent]\r\nEndLineCR=0\r\nEndLineLF=0\r\nHoursBegin=300\r\nHoursLength=2\r\n";

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with expected content rather than testing it for emptiness.
QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY leaves only this helper. The failure is recorded, but the calling test runs on.
void Append(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::Append));
    f.write(bytes);
}

} // namespace

// Timing device descriptions, timer lines, rounding of captured times and
// the times files of timer channels.
class TestTimeMeasure : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> folders;
    // Reads the file anew on each call, so a test sees what init() wrote or what it changed since.
    TTimingDevice Device(const char *section)
    {
        TTimingDevice d;
        ReadTimingDevice(IniFile(TimingDevicesFileName()), QString::fromLatin1(section), d);
        return d;
    }

private slots:
    // Qt Test runs this before each test function and each data row. The folders come first
    // because the device file and EventBasePath are placed with their help.
    void init()
    {
        folders = std::make_unique<test::TestFolders>();
        folders->writeFile(UserFolder() + "/TimeMeasureDevices.cfg", DevicesText);
        EventBasePath = folders->dataRoot() + "/Ev";
        CurrentStage = 1;
    }
    // Dropping the folders here means the old set is gone before init() builds the next one; the
    // assignment there would otherwise construct the new set while the old one still exists.
    void cleanup() { folders.reset(); }

    void descriptionsWithDefaults()
    {
        QVERIFY(TimingDevicesFileExists());
        QCOMPARE(TimingDeviceNames(IniFile(TimingDevicesFileName())),
                 (QStringList{"Clock", "Bare", "Minutes", "Silent"}));
        const TTimingDevice clock = Device("Clock");
        QCOMPARE(clock.HoursBegin, 3);
        QCOMPARE(clock.SecondsPartBegin, 12);
        QCOMPARE(clock.SecondsPartMaxLength, 3);
        QVERIFY(clock.DayTime);
        // EndLineLF=0 switches off LF alone, and CR stays on by default.
        QCOMPARE(clock.EndLine, QStringLiteral("\r"));

        const TTimingDevice bare = Device("Bare");
        // The section has no keys, so these values are the defaults: positions 0, two digits for
        // seconds and for their fraction, no channel.
        QCOMPARE(bare.HoursBegin, 0);
        QCOMPARE(bare.SecondsBegin, 0);
        QCOMPARE(bare.SecondsLength, 2);
        QCOMPARE(bare.SecondsPartMaxLength, 2);
        QCOMPARE(bare.ChannelLength, 0);
        QVERIFY(!bare.DayTime);
        // Both ends: LF first, then CR.
        QCOMPARE(bare.EndLine, QStringLiteral("\n\r"));
        QCOMPARE(Device("Minutes").EndLine, QStringLiteral("\n"));
        const TTimingDevice silent = Device("Silent");
        QCOMPARE(silent.EndLine, QString());
        // The 300 in the file is limited to 255, not wrapped round to 44.
        QCOMPARE(silent.HoursBegin, 255);
    }

    void missingDescriptionFile()
    {
        QFile::remove(UserFolder() + "/TimeMeasureDevices.cfg");
        QVERIFY(!TimingDevicesFileExists());
        QString shown;
        // Takes the place of the message box, so the test can read the text and needs nobody to
        // press OK.
        auto old = SetMessageDlgAnswerer([&](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            shown = msg;
            return int(mrOk);
        });
        QVERIFY(!CheckTimingDevicesFile());
        // The lambda refers to the local variable shown, so it must not stay installed after this
        // function ends.
        SetMessageDlgAnswerer(old);
        QCOMPARE(shown, "Definition file " + UserFolder() + "/TimeMeasureDevices.cfg was not found.");
    }

    void decodeLines_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<double>("time");
        // Hours are folded into minutes: 1 h 02 min gives 62, then 03.45 s gives .0345.
        QTest::newRow("well formed") << "Clock" << "A 01:02:03.45" << true << "A" << 62.0345;
        // The fraction field covers positions 12 to 14, here "99" and a blank. The blank is
        // accepted and the x lies outside the field.
        QTest::newRow("text after the fields") << "Clock" << "B 00:59:59.99 x" << true << "B" << 59.5999;
        QTest::newRow("blank hours count 0") << "Clock" << "A   :02:03.45" << true << "A" << 2.0345;
        QTest::newRow("blank channel") << "Clock" << "  00:00:07.05" << true << "" << 0.0705;
        // The line has 10 characters and the fraction starts at position 12, so the reading is
        // incomplete and is refused rather than taken as zero hundredths.
        QTest::newRow("no hundredths yet") << "Clock" << "A 01:02:03" << false << "" << 0.0;
        QTest::newRow("empty line") << "Clock" << "" << false << "" << 0.0;
        QTest::newRow("letter in minutes") << "Clock" << "A 01:0x:03.45" << false << "" << 0.0;
        QTest::newRow("sign in seconds") << "Clock" << "A 01:02:-3.45" << false << "" << 0.0;
        QTest::newRow("seconds past 59") << "Clock" << "A 01:02:75.00" << false << "" << 0.0;
        // Minutes are limited to 59 only where the device also sends hours; the "minutes only" row
        // below accepts 123.
        QTest::newRow("minutes past 59 with hours") << "Clock" << "A 01:62:03.00" << false << "" << 0.0;
        QTest::newRow("channel naming a folder") << "Clock" << "/ 01:02:03.45" << false << "" << 0.0;
        QTest::newRow("minutes only") << "Minutes" << "123.45.67" << true << "" << 123.4567;
        // The hours position was limited to 255, still far past the end of this 10-character line.
        QTest::newRow("field beyond any line") << "Silent" << "1234567890" << false << "" << 0.0;
    }
    void decodeLines()
    {
        QFETCH(QString, device);
        QFETCH(QString, line);
        QFETCH(bool, ok);
        QFETCH(QString, channel);
        QFETCH(double, time);
        const TTimerReading r = DecodeTimerLine(line, Device(device.toLatin1().constData()));
        QCOMPARE(r.Ok, ok);
        // Error and Ok must agree: a text exactly when the line is refused.
        QCOMPARE(r.Error.isEmpty(), ok);
        if (ok) {
            QCOMPARE(r.Channel, channel);
            // Compared as whole hundredths, since a double such as 62.0345 has no exact binary
            // form.
            QCOMPARE(TimeToHundredths(r.Time), TimeToHundredths(time));
        }
    }

    void linesOfReceivedText()
    {
        TTimerLineBuffer lf;
        lf.SetLineEnd(Device("Bare").EndLine);
        // Two lines in one piece are both taken; a line waits for its end.
        lf.Append("A 00:01:02.03\n\rA 00:01:04.");
        // Completes the second line and starts a third, which has no end yet and so must stay
        // pending.
        lf.Append("05\n\rA 00");
        QString line;
        QStringList lines;
        while (lf.TakeLine(line))
            lines << line;
        QCOMPARE(lines, (QStringList{"A 00:01:02.03", "A 00:01:04.05"}));
        QCOMPARE(lf.Pending(), QStringLiteral("A 00"));
        // CR LF is not the LF CR end: the CR stays in the next line.
        lf.Clear();
        lf.Append("x\r\ny\n\r");
        QVERIFY(lf.TakeLine(line));
        QCOMPARE(line, QStringLiteral("x\r\ny"));

        TTimerLineBuffer cr;
        cr.SetLineEnd("\r");
        cr.Append("one\rtwo\r");
        QVERIFY(cr.TakeLine(line) && line == "one");
        QVERIFY(cr.TakeLine(line) && line == "two");
        QVERIFY(!cr.TakeLine(line));

        // Without a line end nothing is a line, and the text does not pile up.
        TTimerLineBuffer none;
        none.SetLineEnd(QString());
        none.Append(QString(5000, QLatin1Char('1')) + "\r\n");
        QVERIFY(!none.TakeLine(line));
        // Of the 5002 characters added only MaxPending stay. The check after this shows that the
        // newest are kept and the oldest dropped.
        QCOMPARE(none.Pending().size(), TTimerLineBuffer::MaxPending);
        QVERIFY(none.Pending().endsWith("\r\n"));
    }

    void rounding_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("rounded");
        // The mode names the digits that are removed: without hundredths 34.59 s becomes 34.50 s,
        // while the tenths modes leave whole seconds.
        QTest::newRow("cut hundredths") << trCutHundredths << 12.3459 << 12.3450;
        // An exact half goes to the even tenth: 34.25 s gives 34.2, and 34.35 s in the next row
        // gives 34.4.
        QTest::newRow("round hundredths, half to even down") << trRoundHundredths << 12.3425 << 12.3420;
        QTest::newRow("round hundredths, half to even up") << trRoundHundredths << 12.3435 << 12.3440;
        QTest::newRow("round hundredths, up") << trRoundHundredths << 12.3437 << 12.3440;
        // 59.96 s rounds to 60.0 s, which must become the next minute, 13.0, and not 12.60.
        QTest::newRow("round hundredths, carry to minute") << trRoundHundredths << 12.5996 << 13.0;
        QTest::newRow("cut tenths") << trCutTenths << 12.3499 << 12.34;
        QTest::newRow("round tenths, 49 down") << trRoundTenths << 12.3449 << 12.34;
        // Unlike the hundredths mode, a half goes up here even to an odd second: 34.50 s gives 35.
        QTest::newRow("round tenths, 50 up") << trRoundTenths << 12.3450 << 12.35;
        QTest::newRow("round tenths, carry to minute") << trRoundTenths << 12.5950 << 13.0;
        // Minutes simply count on past 59, so the full hour is 60.0.
        QTest::newRow("round tenths, carry to hour") << trRoundTenths << 59.5970 << 60.0;
    }
    void rounding()
    {
        QFETCH(int, mode);
        QFETCH(double, time);
        QFETCH(double, rounded);
        QCOMPARE(TimeToHundredths(RoundCapturedTime(time, mode)), TimeToHundredths(rounded));
    }

    void timesFileFollowedAsItGrows()
    {
        QCOMPARE(TimesFileName("A"), EventBasePath + "_A.tdl");
        QVERIFY(AppendTimesFileTime("A", 62.0345));
        QCOMPARE(FileBytes(TimesFileName("A")), QByteArray("  62.03,45\r\n"));
        // With no pointer written yet, reading starts at the beginning of the file.
        QCOMPARE(ReadTimesPointer("A"), 0);

        QList<double> stored;
        const auto store = [&](double time, QString &) {
            stored << time;
            return true;
        };
        TTimesFileFollower follower;
        follower.SetChannel("A");
        QString line;
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trTaken);
        QCOMPARE(line, QStringLiteral("  62.03,45"));
        // Two blanks, eight characters of time and CR LF make 12 bytes, so the offset stands at
        // the start of the next line.
        QCOMPARE(follower.Offset(), 12);
        QCOMPARE(ReadTimesPointer("A"), 12);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(TimeToHundredths(stored[0]), TimeToHundredths(62.0345));

        // Nothing new, then a line still being written, then its end.
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trNone);
        Append(TimesFileName("A"), "  63.00,5");
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trNone);
        QCOMPARE(follower.Offset(), 12);
        // The first bytes finish the waiting line as 63.00,50. The line after it is no time.
        Append(TimesFileName("A"), "0\r\nnonsense\r\n");
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trTaken);
        QCOMPARE(TimeToHundredths(stored.last()), TimeToHundredths(63.0050));
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trNoTime);
        QCOMPARE(stored.size(), 2);
        // The unreadable line is passed over without calling store, yet the pointer moves beyond
        // it: 12 + 12 + 10 = 34 bytes. Otherwise it would block the times behind it.
        QCOMPARE(ReadTimesPointer("A"), FileBytes(TimesFileName("A")).size());

        // Another channel has its own file and pointer; a channel that
        // would leave the event's folder names none.
        QCOMPARE(ReadTimesPointer("B"), 0);
        QVERIFY(!AppendTimesFileTime("../B", 1.0));
        follower.SetChannel("../A");
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trNone);
    }

    // A time that was not stored stays in the file, the pointer before it,
    // and is taken at the next look; a pointer that cannot be written (a
    // full disk) takes no time at all, so a restart never brings one twice.
    void timesFileTimeTakenOnlyWhenStored()
    {
        test::TFullDisk disk(folders->root() + "/full");
        // Moves the times file and its pointer onto the small disk, so that filling it hits the
        // pointer write.
        EventBasePath = disk.Folder() + "/Ev";
        QVERIFY(AppendTimesFileTime("A", 10.0) && AppendTimesFileTime("A", 11.0));
        QList<double> stored;
        bool refuse = true;
        const auto store = [&](double time, QString &cause) {
            // The cause set here is what the follower must report through Trouble().
            if (refuse) {
                cause = QStringLiteral("the queue refused it");
                return false;
            }
            stored << time;
            return true;
        };
        TTimesFileFollower follower;
        follower.SetChannel("A");
        QString line;
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trFailed);
        QCOMPARE(follower.Trouble(), QStringLiteral("the queue refused it"));
        QCOMPARE(follower.Offset(), 0);
        QCOMPARE(ReadTimesPointer("A"), 0);
        refuse = false;
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trTaken);
        QCOMPARE(stored, QList<double>{10.0});
        QCOMPARE(ReadTimesPointer("A"), 12);
        QVERIFY(follower.Trouble().isEmpty());

        // A pointer of a few bytes outgrows no file limit: a full tmpfs it needs.
        if (!disk.Mounted())
            QSKIP("no tmpfs could be mounted to fill");
        QVERIFY(disk.Fill());
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trFailed);
        QVERIFY2(follower.Trouble().contains(TimesPointerFileName("A")) && follower.Trouble().contains(disk.Cause()),
                 qPrintable(follower.Trouble()));
        disk.Free();
        // Store would have accepted 11.0 by now, so the unchanged list proves that it was not
        // called while the pointer could not be written.
        QCOMPARE(stored, QList<double>{10.0});
        QCOMPARE(ReadTimesPointer("A"), 12);
        QCOMPARE(follower.Next(store, line), TTimesFileFollower::trTaken);
        QCOMPARE(stored, (QList<double>{10.0, 11.0}));
        QCOMPARE(ReadTimesPointer("A"), 24);
    }

    void capturedTimeLogLines()
    {
        // The log keeps tenths only and cuts the rest: 34.56 s is written as 34,5.
        QCOMPARE(CapturedTimeLogLine(12.3456), QStringLiteral("   0    12.34,5"));
        QVERIFY(AppendCapturedTimeLog(1, 12.3456));
        QVERIFY(AppendCapturedTimeLog(1, 125.0));
        const QList<QByteArray> lines = FileBytes(GetFinishTimesLogFileName(1)).split('\n');
        // Both lines end in CR LF, so splitting at LF gives two lines that still carry their CR
        // and an empty third piece.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], QByteArray("   0   125.00,0\r"));
        // The finish-times reader takes the time back with its tenths.
        QCOMPARE(TimeToHundredths(FinishTimesLogTime(QString::fromLatin1(lines[0]).chopped(1))),
                 TimeToHundredths(12.3450));
    }
};

VESK_TEST(TestTimeMeasure)
#include "tst_TimeMeasure.moc"
