#include "EpunchFixtures.h"
#include "TestMain.h"
#include "epunch/EmitFrame.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;

class TestEmitFrame : public QObject {
    Q_OBJECT

    static TEmitOptions Opt(int finish = 100)
    {
        TEmitOptions o;
        o.FinishCode = finish;
        return o;
    }

    // A reader-type-0 frame (as on the line) with these punch records.
    static QByteArray Type0Frame(const QList<QPair<int, int>> &records)
    {
        QByteArray f(217, '\0');
        f[0] = f[1] = char(0xFF);
        f[2] = char(0x39);
        f[3] = char(0x30);
        f[6] = 27;
        f[7] = 14;
        for (int i = 0; i < records.size(); ++i) {
            f[10 + 3 * i] = char(records[i].first);
            f[11 + 3 * i] = char(records[i].second & 0xFF);
            f[12 + 3 * i] = char(records[i].second >> 8);
        }
        f[216] = char(-EmitByteSum(f, 216));
        for (char &c : f)
            c = char(quint8(c) ^ 0xDF);
        return f;
    }

    static QList<int> Codes(const TCardReadout &r)
    {
        QList<int> c;
        for (int i = 1; i <= r.PunchCount; ++i)
            c << r.Punches[i].Code;
        return c;
    }

private slots:
    void reader250Capture()
    {
        EPUNCH_DATA_OR_SKIP(path, "emit/250-single-success-reading.bin");
        const QByteArray bin = ReadBytes(path);
        QCOMPARE(bin.left(2), QByteArray("\x20\x20"));
        TCardReadout r;
        InitReadoutRecord(r);
        QVERIFY(DecodeEmitFrame(bin, 0, Opt(), r));
        QCOMPARE(r.CardNo, 208560);
        QCOMPARE(r.CardText1, QStringLiteral("Produced - Year: 2008"));
        QCOMPARE(r.CardText3, QStringLiteral("Produced - Week: 27"));
        QCOMPARE(r.PunchCount, 17);
        QCOMPARE(r.Punches[1].Code, 31);
        QVERIFY(qAbs(r.Punches[1].Time - 2.48) < 1e-9);
        QCOMPARE(r.Punches[17].Code, 175);
        QVERIFY(qAbs(r.Punches[17].Time - 62.39) < 1e-9);
        QCOMPARE(ClockToLogText(r.PunchClocks[17]), QStringLiteral("01:02:39"));
        QCOMPARE(r.Check.Time, 0.0); // the last 250 record wins

        TEmitOptions noXor = Opt();
        noXor.DoNotXor = true;
        QVERIFY(!DecodeEmitFrame(bin, 0, noXor, r));
        TEmitOptions unchecked = noXor;
        unchecked.NoCheckSum = true;
        QVERIFY(DecodeEmitFrame(bin, 0, unchecked, r));
    }

    void mtr4CaptureAfterStatusMessage()
    {
        EPUNCH_DATA_OR_SKIP(card, "emit/mtr4-single-card-reading.bin");
        EPUNCH_DATA_OR_SKIP(status, "emit/mtr4-status-message.bin");
        QByteArray buffer = ReadBytes(status) + ReadBytes(card);
        TEmitCut cut = FindEmitFrame(buffer, 1);
        QCOMPARE(cut.kind, TEmitCut::Status);
        QCOMPARE(cut.end, 59);
        buffer.remove(0, cut.end);
        cut = FindEmitFrame(buffer, 1);
        QCOMPARE(cut.kind, TEmitCut::Card);
        QCOMPARE(cut.end - cut.start, 233);
        TCardReadout r;
        InitReadoutRecord(r);
        QVERIFY(DecodeEmitFrame(buffer.mid(cut.start, 233), 1, Opt(), r));
        QCOMPARE(r.CardNo, 208560);
        QCOMPARE(r.PunchCount, 17);
        QCOMPARE(r.Punches[17].Code, 175);
        // A frame cut short is never accepted.
        QVERIFY(!DecodeEmitFrame(buffer.left(217), 1, Opt(), r));
        QCOMPARE(FindEmitFrame(buffer.left(200), 1).kind, TEmitCut::None);
    }

    void punchRecordRules()
    {
        TCardReadout r;
        // Code 0 in record 1 is skipped, a later 0 ends the list (also with finish code 0).
        for (int finish : {100, 0}) {
            InitReadoutRecord(r);
            QVERIFY(DecodeEmitFrame(Type0Frame({{0, 0}, {31, 60}, {32, 120}, {0, 0}, {45, 200}}), 0, Opt(finish), r));
            QCOMPARE(Codes(r), QList<int>({31, 32}));
            QCOMPARE(r.Finish.Time, NoPunchTime);
        }
        // The later check record wins; the finish code sets the finish.
        InitReadoutRecord(r);
        DecodeEmitFrame(Type0Frame({{31, 60}, {32, 70}, {33, 80}, {34, 90}, {253, 100}, {35, 110}, {36, 120}, {37, 130},
                                    {253, 140}, {100, 150}}),
                        0, Opt(), r);
        QVERIFY(qAbs(r.Check.Time - 2.20) < 1e-9);
        QVERIFY(qAbs(r.Finish.Time - 2.30) < 1e-9);
        QCOMPARE(Codes(r), QList<int>({31, 32, 33, 34, 35, 36, 37}));
        // 254 only with "Accept254-5".
        const QByteArray f = Type0Frame({{31, 60}, {254, 70}, {32, 80}});
        DecodeEmitFrame(f, 0, Opt(), r);
        QCOMPARE(Codes(r), QList<int>({31, 32}));
        TEmitOptions accept = Opt();
        accept.Accept254_5 = true;
        DecodeEmitFrame(f, 0, accept, r);
        QCOMPARE(Codes(r), QList<int>({31, 254, 32}));
    }

    void textFrames()
    {
        TCardReadout r;
        InitReadoutRecord(r);
        int readFields = 0;
        const QByteArray frame("\x02" "E\tV1\tX\tN123\tI\tP3-45-10.15.30\tP1-31-10:01:00\tP4-250-10.20.00\tP5-251-10:21:00"
                               "\tP2-100-10:30:00\tP6-0-09:55:00\x03");
        QVERIFY(ParseEmitTextFrame(frame, Opt(), r, [&] { ++readFields; }));
        QCOMPARE(readFields, 1);
        QCOMPARE(r.CardNo, 123);
        QCOMPARE(r.PunchCount, 3);
        QCOMPARE(r.Punches[3].Code, 45);
        QVERIFY(qAbs(r.Punches[3].Time - 615.30) < 1e-9);
        QCOMPARE(r.Punches[2].Code, 100); // finish code while the card's finish is not read
        QCOMPARE(r.Check.Code, 251);
        QVERIFY(qAbs(r.Start.Time - 595.0) < 1e-9);

        TEmitOptions readFinish = Opt();
        readFinish.ReadFinish = true;
        InitReadoutRecord(r);
        QVERIFY(ParseEmitTextFrame(frame + QByteArray(), readFinish, r));
        QVERIFY(qAbs(r.Finish.Time - 630.0) < 1e-9);
        QCOMPARE(r.Punches[2].Code, 0);

        InitReadoutRecord(r);
        QVERIFY(ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tNxx\tS77\x03"), Opt(), r));
        QCOMPARE(r.CardNo, 77);
        QVERIFY(!ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tN1\tP1-3x-10:00:00\x03"), Opt(), r));
        QVERIFY(!ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tN1\tP1-31-10:0a:00\x03"), Opt(), r));
    }

    void bufferNeverGrowsUnbounded()
    {
        QByteArray buf(5000, 'x');
        buf.replace(4500, 2, "\x20\x20");
        EmitTrimBuffer(buf, 0);
        QCOMPARE(buf.size(), 500);
        QVERIFY(buf.startsWith("\x20\x20"));
        QByteArray noise(5000, 'x');
        EmitTrimBuffer(noise, 1);
        QVERIFY(noise.isEmpty());
    }

    void shiftToTimesOfDay()
    {
        TCardReadout r;
        InitReadoutRecord(r);
        r.PunchCount = 1;
        r.Punches[1] = TCardPunch{31, 2.48};
        r.Check.Time = 0.0;
        ShiftEmitTimes(r, 625.0); // card started 10:25:00
        QCOMPARE(ClockToLogText(r.PunchClocks[1]), QStringLiteral("10:27:48"));
        QCOMPARE(ClockToLogText(r.StartClock), QStringLiteral("10:25:00"));
        QCOMPARE(ClockToLogText(r.CheckClock), QStringLiteral("10:25:00"));
        QCOMPARE(ClockToLogText(r.FinishClock), QStringLiteral("No_Time "));
    }
};

VESK_TEST(TestEmitFrame)
#include "tst_EmitFrame.moc"
