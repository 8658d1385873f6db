/*
 * Checks the text format of card logs in both directions, and the names, pointers, journal lines
 * and backup copies that go with them. Most tests build a readout with Card(), turn it into a line
 * with a fixed timestamp and compare columns, or parse the line back with a context that gives the
 * punching system and zero time. Event base path, event buffer, current stage and code page are
 * global; init() sets a fresh folder and event before each test, and message boxes are caught in
 * m_messages.
 */
#include "EpunchFixtures.h"
#include "FullDisk.h"
#include "TestMain.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/EventReadoutFields.h"
#include "epunch/CardLog.h"
#include "foundation/Prompts.h"
#include "platform/IniFile.h"
#include "foundation/AppConfig.h"

#include <QDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

class TestCardLog : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    QStringList m_messages;
    MessageDlgAnswerer m_oldAnswerer;

    // Punches count from 1. Punch n has code 30 + n and clock 01:(30 + n):n for small n; the
    // remainders keep minutes and seconds in range up to a full card. Punch 31 gets code 61 and
    // 01:32:31, since 31 % 29 is 2.
    static TCardReadout Card(int punches)
    {
        TCardReadout r;
        InitReadoutRecord(r);
        r.CardNo = 426173;
        r.HourMode = 12;
        r.CheckClock = TClockTime{1, 25, 41, 0};
        r.StartClock = TClockTime{1, 28, 43, 0};
        r.FinishClock = TClockTime{2, 7, 30, 0};
        r.PunchCount = punches;
        for (int i = 1; i <= punches; ++i) {
            r.Punches[i].Code = 30 + i % 500;
            r.PunchClocks[i] = TClockTime{quint8(1), quint8(30 + i % 29), quint8(i % 60), 0};
        }
        return r;
    }
    // The tests pass system 1 with SportIdent lines and 2 with Emit lines. Fields not set here
    // keep their defaults, so a test switches on only what it checks.
    static TCardLogContext Ctx(int system, int zeroHour)
    {
        TCardLogContext c;
        c.PunchingSystem = system;
        c.Zero = TClockTime{quint8(zeroHour), 0, 0, 0};
        return c;
    }
    static QDateTime Now() { return QDateTime(QDate(2024, 5, 10), QTime(13, 30, 5)); }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        EventBasePath = m_folders->dataRoot() + "/Ev";
        SetEvent(13, 0, 1);
        m_messages.clear();
        // Answers each box at once with 1, so no test waits for a user, and keeps the text so that
        // a test can also prove that no box came.
        m_oldAnswerer = SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            m_messages << msg;
            return 1;
        });
    }
    void cleanup()
    {
        SetMessageDlgAnswerer(m_oldAnswerer);
        // The backup letter sits in the shared event buffer; left there it would make later log
        // writes look for a backup folder.
        SetText(EventBuf, EventField::SiLogBackupDisk, 1, QString());
        m_folders.reset();
    }

    void names()
    {
        const QString base = EventBasePath;
        // The two digits after the base are CurrentStage and the method's first argument, and the
        // number after COM is the port. With the third argument false the folder is left off.
        QCOMPARE(GetCardLogFileName(1, 1, true, false), base + "11COM1.EPL");
        QCOMPARE(GetCardLogPointerFileName(1, 1, true, false), base + "11COM1.EPC");
        QCOMPARE(GetCardLogFileName(1, 12, false, false), QStringLiteral("Ev11COM12.EPL"));
        // The stage is looked up at each call, so the first digit turns to 2 from here on:
        // argument 3 now gives Ev23.CAR.
        CurrentStage = 2;
        QCOMPARE(GetChangeLogFileName(0, true), base + "20.CNG");
        QCOMPARE(GetCardAssignLogFileName(3, false), QStringLiteral("Ev23.CAR"));
        QCOMPARE(GetFinishTimesLogFileName(1), base + "21.FTL");
        QCOMPARE(GetFinishInfoLogFileName(1), base + "-finish21.log");
        QCOMPARE(PortOfDeviceName("COM12"), 12);
        // With this option the log comes from the configured path, but only for calls whose last
        // argument is true. The pointer stays beside the event under its own ending, so it does
        // not mix with the pointer of the COM port.
        IniFile ini(UserIniPath());
        ini.WriteBool("Options", "RacomEPL", true);
        ini.WriteString("Options", "RacomEPLFile", "/srv/racom/all.epl");
        QCOMPARE(GetCardLogFileName(1, 1, true, true), QStringLiteral("/srv/racom/all.epl"));
        QCOMPARE(GetCardLogPointerFileName(1, 1, true, true), base + "21.RPC");
        QCOMPARE(GetCardLogPointerFileName(1, 1, true, false), base + "21COM1.EPC");
    }

    void lineLayout()
    {
        const QString line0 = CardLogLine(Card(0), sysSportIdent, Now());
        QCOMPARE(line0.size(), 74);
        QCOMPARE(line0, QStringLiteral("v1 2024.05.10T13:30:05     426173 12h C/01:25:41 S/01:28:43 F/02:07:30   0"));
        // Each punch takes 13 columns: the code right-aligned in four, a slash and eight for the
        // clock. A full card of 192 is thus 74 + 2496 = 2570 characters.
        QCOMPARE(CardLogLine(Card(192), sysSportIdent, Now()).size(), 74 + 13 * 192);
        TCardReadout e = Card(1);
        e.HourMode = 0;
        // A missing clock is written as No_Time with a trailing blank, eight characters like a
        // real clock, so the columns behind it do not move.
        e.CheckClock = NoClockTime;
        const QString emitLine = CardLogLine(e, sysEmit, Now());
        QCOMPARE(emitLine.mid(34, 3), QStringLiteral("000"));
        QCOMPARE(emitLine.mid(38, 10), QStringLiteral("R/No_Time "));
        QCOMPARE(emitLine.mid(74), QStringLiteral("  31/01:31:01"));
    }

    void lineWideFields()
    {
        // Numbers wider than their columns push the line on; clocks out of range are no time.
        TCardReadout r = Card(4);
        r.CardNo = -42;
        r.HourMode = 24;
        // Hour 100 would need three digits, and minute 60 below is just past the range; both
        // become No_Time instead of a shifted or false clock.
        r.FinishClock = TClockTime{100, 0, 0, 0};
        r.Punches[1].Code = 12345;
        r.Punches[2].Code = -7;
        r.Punches[3].Code = 0;
        r.PunchClocks[4] = TClockTime{23, 60, 0, 0};
        const QString expected = QStringLiteral("v1 2024.05.10T13:30:05        -42 24h C/01:25:41 S/01:28:43 F/No_Time    4"
                                                "12345/01:31:01  -7/01:32:02   0/01:33:03  34/No_Time ");
        QCOMPARE(CardLogLine(r, sysSportIdent, Now()), expected);
        QCOMPARE(CardLogLineBytes(r, sysSportIdent, Now()), expected.toLatin1() + "\r\n");
        // An invalid date leaves its text empty, but the mark, the T and the blank behind it are
        // still written.
        QCOMPARE(CardLogLine(r, sysSportIdent, QDateTime()).left(5), QStringLiteral("v1 T "));
    }

    void roundTripSportIdent()
    {
        const TCardReadout in = Card(6);
        TCardReadout out;
        // With the third argument false the parser stops after the card number, which is enough to
        // see whose line it is.
        QVERIFY(ParseCardLogLine(CardLogLine(in, sysSportIdent, Now()), out, false, Ctx(1, 13)));
        QCOMPARE(out.CardNo, 426173);
        QCOMPARE(out.PunchCount, 0); // only the number without the full decode
        QVERIFY(ParseCardLogLine(CardLogLine(in, sysSportIdent, Now()), out, true, Ctx(1, 13)));
        QCOMPARE(out.HourMode, 12);
        // With zero at 13:00 a 12-hour 01:28:43 means 13:28:43, so 28.43 in minutes.seconds; the
        // finish 02:07:30 is 67 min 30 s after zero.
        QVERIFY(qAbs(out.Start.Time - 28.43) < 1e-9);
        QVERIFY(qAbs(out.Finish.Time - 67.30) < 1e-9);
        QCOMPARE(out.PunchCount, 6);
        QCOMPARE(out.Punches[6].Code, in.Punches[6].Code);
        QCOMPARE(out.PunchClocks[6], in.PunchClocks[6]);
        // The read time comes from the timestamp at the head of the line, not from the moment of
        // parsing.
        QCOMPARE(out.ReadClock, (TClockTime{13, 30, 5, 0}));
    }

    void countsAndCutLines()
    {
        QString line = CardLogLine(Card(192), sysSportIdent, Now());
        // The count is in the last three columns of the 74-column head, at index 71 to 73, so only
        // the count changes and all 192 punches stay in place.
        line.replace(71, 3, QStringLiteral("200"));
        TCardReadout out;
        QVERIFY(ParseCardLogLine(line, out, true, Ctx(1, 13)));
        QCOMPARE(out.PunchCount, 192);
        QCOMPARE(m_messages, QStringList("The number of punches (200) in e-card is higher than possible value (192). "
                                         "Values will be ignored."));
        // Cut inside punch 4: codes 1-3 kept, the count as written.
        const QString cut = CardLogLine(Card(6), sysSportIdent, Now()).left(74 + 13 * 3 + 6);
        QVERIFY(ParseCardLogLine(cut, out, true, Ctx(1, 13)));
        QCOMPARE(out.PunchCount, 6);
        QCOMPARE(out.Punches[3].Code, 33);
        // The cut leaves the code 34 readable but not its clock, and such a punch is not taken.
        // The 0 also shows that punches from the parse before are cleared, as out still held 34
        // here.
        QCOMPARE(out.Punches[4].Code, 0);
    }

    void badFieldsAreRefused()
    {
        QString line = CardLogLine(Card(2), sysSportIdent, Now());
        TCardReadout out;
        QString badClock = line;
        badClock.replace(52, 8, QStringLiteral("ab:cd:ef"));
        QVERIFY(!ParseCardLogLine(badClock, out, true, Ctx(1, 13)));
        // The number is checked even without the full decode, so a letter inside it refuses the
        // line rather than giving card 42.
        QString badCard = line;
        badCard.replace(23, 10, QStringLiteral("   42x4000"));
        QVERIFY(!ParseCardLogLine(badCard, out, false, Ctx(1, 13)));
        QVERIFY(!ParseCardLogLine(QStringLiteral("v1 short"), out, true, Ctx(1, 13)));
    }

    void emitLineFromReadTime()
    {
        // Read 10:30:00, check 00:05:00 on the card's clock: the card started at 25.00.
        TCardReadout in;
        InitReadoutRecord(in);
        in.CardNo = 208560;
        in.HourMode = 0;
        in.CheckClock = TClockTime{0, 5, 0, 0};
        in.StartClock = TClockTime{0, 0, 0, 0};
        in.PunchCount = 1;
        in.Punches[1].Code = 31;
        in.PunchClocks[1] = TClockTime{0, 2, 48, 0};
        const QString line = CardLogLine(in, sysEmit, QDateTime(QDate(2024, 5, 10), QTime(10, 30, 0)));
        TCardLogContext c = Ctx(2, 10);
        c.ReadStartFromCard = true;
        TCardReadout out;
        QVERIFY(ParseCardLogLine(line, out, true, c));
        // The punch lies 2 min 48 s after the card's own zero: 25.00 + 2.48 = 27.48, which is
        // 10:27:48 with zero time 10:00.
        QVERIFY(qAbs(out.Punches[1].Time - 27.48) < 1e-9);
        QCOMPARE(ClockToLogText(out.PunchClocks[1]), QStringLiteral("10:27:48"));
        QVERIFY(qAbs(out.Start.Time - 25.0) < 1e-9);
        // Without the switch the start of the card's run counts.
        c.ReadStartFromCard = false;
        // The same 2 min 48 s are now added to the run's start, 40.00 + 2.48 = 42.48. Another card
        // number would get NoPunchTime.
        c.RunStartOfCard = [](qint32 card) { return card == 208560 ? 40.0 : NoPunchTime; };
        QVERIFY(ParseCardLogLine(line, out, true, c));
        QVERIFY(qAbs(out.Punches[1].Time - 42.48) < 1e-9);
    }

    void olderAndRacomLayouts()
    {
        // Older layout: card in 20-25, times in 27-47, 11-column punch slots.
        QString old = QString(19, QLatin1Char(' ')) + QStringLiteral("123456") + QLatin1Char(' ')
            + QStringLiteral("   1.00   2.00  50.00");
        // Slot 5 has code 0, which ends the list: slot 6 is filled but not read, so the count is
        // 4. The slot is 3 + 1 + 6 + 1 columns wide.
        for (int i = 1; i <= 6; ++i)
            old += QStringLiteral("%1 %2 ").arg(i == 5 ? 0 : 30 + i, 3).arg(QStringLiteral("10.%1").arg(i, 2, 10, QLatin1Char('0')), 6);
        TCardReadout out;
        QVERIFY(ParseCardLogLine(old, out, true, Ctx(1, 13)));
        QCOMPARE(out.CardNo, 123456);
        QCOMPARE(out.PunchCount, 4);
        QVERIFY(qAbs(out.Finish.Time - 50.0) < 1e-9);
        QVERIFY(qAbs(out.Punches[2].Time - 10.02) < 1e-9);
        // This layout holds race times rather than times of day, so the time is filled and the
        // clock stays empty.
        QCOMPARE(out.PunchClocks[1], NoClockTime);

        bool ok;
        // 13:05:00 is 12 h 5 min after a zero of 1:00:00; the half day drops out and 5.0 remains.
        QVERIFY(qAbs(RacomTimeToRaceTime("13:05:00", TClockTime{1, 0, 0, 0}, ok) - 5.0) < 1e-9);
        QCOMPARE(RacomTimeToRaceTime("No time", TClockTime{1, 0, 0, 0}, ok), NoPunchTime);
        // RACOM: number in 1-8, times at 13, 24, 35, 13-column punch slots.
        QString racom = QStringLiteral(" 1234567    13:05:00   13:10:00   14:00:00");
        racom += QString(5, QLatin1Char(' '));
        // As in the older layout, code 0 ends the punches, so two of three count. A slot here is 3
        // + 1 + 8 + 1 columns.
        for (const auto &[code, time] : QList<QPair<int, QString>>{{31, "13:20:00"}, {32, "13:30:00"}, {0, "13:40:00"}})
            racom += QStringLiteral("%1 %2 ").arg(code, 3).arg(time);
        TCardLogContext c = Ctx(1, 13);
        // Tells the parser which layout to expect. Of the three times in the head the second is
        // the start: 13:10:00 with zero 13:00 gives 10.0.
        c.RacomMode = true;
        QVERIFY(ParseCardLogLine(racom, out, true, c));
        QCOMPARE(out.CardNo, 1234567);
        QCOMPARE(out.PunchCount, 2);
        QVERIFY(qAbs(out.Start.Time - 10.0) < 1e-9);
        QVERIFY(qAbs(out.Punches[2].Time - 30.0) < 1e-9);
    }

    void writerAppendsAndBacksUp()
    {
        const QString backup = m_folders->root() + "/backup";
        QDir().mkpath(backup);
        // The event names only a letter; the ini file maps it to a folder. The letter is stored in
        // lower case below and still finds the key E.
        IniFile(UserIniPath()).WriteString("BackupDisks", "E", backup);
        SetText(EventBuf, EventField::SiLogBackupDisk, 1, QStringLiteral("e"));
        QVERIFY(WriteCardLogLine(1, 12, sysSportIdent, Card(2)));
        QVERIFY(WriteCardLogLine(1, 12, sysSportIdent, Card(3)));
        QFile log(EventBasePath + "11COM12.EPL");
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Two lines ending in CR LF split into three parts, the last one empty. The second part is
        // the head, three punches of 13 and the CR.
        const QList<QByteArray> lines = log.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith('\r'));
        QCOMPARE(lines[1].size(), 74 + 39 + 1);
        QCOMPARE(ReadBytes(backup + "/Ev11COM12.EPL"), ReadBytes(log.fileName()));
        // A code page that does not keep ASCII gets the line converted.
        QVERIFY(SetCodePageName(QStringLiteral("UTF-16LE")));
        QVERIFY(WriteCardLogLine(2, 12, sysSportIdent, Card(1)));
        QVERIFY(SetCodePageName(QStringLiteral("windows-1250")));
        const QByteArray wide = ReadBytes(EventBasePath + "12COM12.EPL");
        // The line has 74 + 13 = 87 characters of two bytes each, 174 in all, and two more bytes
        // for the line end.
        QCOMPARE(wide.size(), 2 * (74 + 13) + 2);
        QCOMPARE(wide.left(4), QByteArray("v\0" "1\0", 4));
        QVERIFY(!QFile::exists(EventBasePath + "11COM1.EPL"));

        // A blank letter writes no copy; an unmapped one neither.
        for (const QString &letter : {QStringLiteral(" "), QStringLiteral("F")}) {
            SetText(EventBuf, EventField::SiLogBackupDisk, 1, letter);
            QVERIFY(AppendJournalLine(GetChangeLogFileName(0, true), QStringLiteral("x")));
            QVERIFY(!QFile::exists(backup + "/Ev10.CNG"));
        }

        // A log that cannot be written gives its cause to the station, which
        // keeps the line: no box stops the station's poll.
        EventBasePath = m_folders->root() + "/missing/dir/Ev";
        // With a place for the cause the writer returns false and fills in the text instead of
        // opening a box, so m_messages must stay empty.
        QString cause;
        QVERIFY(!WriteCardLogLine(1, 1, sysSportIdent, Card(0), &cause));
        QVERIFY2(cause.contains("11COM1.EPL") && cause.contains("No such file"), qPrintable(cause));
        QVERIFY(m_messages.isEmpty());
    }

    void journalLinesAndPointers()
    {
        // Times are padded to six columns, and NoTime becomes six blanks, so a field without a
        // time still keeps its width between the semicolons.
        QCOMPARE(ChangeLogLine(Now(), 3, 12, 1, 40, NoTime, TPackedTime{5, 30, 0}, TPackedTime{65, 2, 0}, 1, 0),
                 QStringLiteral("2024.05.10 13:30:05;3;12;1;40;      ;  5.30; 65.02;1;0"));
        QCOMPARE(CardAssignLogLine(Now(), 0, 0, 0, 0), QStringLiteral("2024.05.10 13:30:05;10;0;0;0;0;"));
        QCOMPARE(FinishTimesLogLine(0, QStringLiteral("61.25,3")), QStringLiteral("   0 61.25,3"));
        // The digit after the comma is the tenth of a second and is added behind the seconds:
        // 61.25,3 reads as 61 min 25.3 s, or 61.253.
        QVERIFY(qAbs(FinishTimesLogTime(FinishTimesLogLine(0, "61.25,3")) - 61.253) < 1e-9);
        // The finish window's "Write time" line keeps its seconds.
        QCOMPARE(FinishTimesLogTime(FinishTimesLogLine(3, RealToStrF(6, 2, 61.25))), 61.25);
        QCOMPARE(FinishTimesLogTime(FinishTimesLogLine(3, "61")), 61.0);
        const QString ptr = m_folders->root() + "/p.EPC";
        // A pointer file that does not exist reads as 0, the start of the log.
        QCOMPARE(ReadCardLogPointer(ptr), 0);
        QVERIFY(WriteCardLogPointer(ptr, 1234));
        QCOMPARE(ReadCardLogPointer(ptr), 1234);
    }

    // A pointer that cannot be written on a full disk keeps the last one:
    // an emptied pointer would read the whole log again.
    void pointerOnFullDisk()
    {
        test::TFullDisk disk(m_folders->root() + "/full");
        const QString ptr = disk.Folder() + "/p.EPC";
        // The value is larger than 32 bits can hold, so this also checks that the pointer keeps
        // its full width.
        QVERIFY(WriteCardLogPointer(ptr, 1234567890123));
        QVERIFY(disk.Fill());
        // The result is kept and checked only after Free(), because a failed QVERIFY leaves the
        // method at once and the disk would stay full.
        const bool written = WriteCardLogPointer(ptr, 1234567890123456789);
        disk.Free();
        QVERIFY(!written);
        QCOMPARE(ReadCardLogPointer(ptr), 1234567890123);
        // The failed write may leave no temporary file behind either, which is why hidden files
        // are listed too.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.EPC"});
    }
};

VESK_TEST(TestCardLog)
#include "tst_CardLog.moc"
