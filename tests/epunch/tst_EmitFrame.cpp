/*
 * Feeds Emit card frames, captured and built, to the frame finder, the decoder and the text
 * parser, and compares the readout record they fill. Type 0 is the 250 reader, type 1 the MTR and
 * type 2 the text form. FindEmitFrame marks a cut from start to end in a buffer, that slice goes
 * to DecodeEmitFrame, and the result lands in a TCardReadout, normally set up by
 * InitReadoutRecord. Times are minutes with the seconds as decimals, so 3953 s is 65.53.
 */
#include "EmitFrames.h"
#include "EpunchFixtures.h"
#include "TestMain.h"
#include "epunch/EmitFrame.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;

// Qt Test runs the private slots as tests. Where a slot of the same name ending in _data exists,
// it runs first and the test is then called once per row, with QFETCH reading that row's columns.
// A failing QCOMPARE or QVERIFY leaves the slot at once.
class TestEmitFrame : public QObject {
    Q_OBJECT

    static TEmitOptions Opt(int finish = 100)
    {
        // The run's entries of the real captures hold no code 100, so they give no finish with the
        // default; the built frames use 100 where they want one.
        TEmitOptions o;
        o.FinishCode = finish;
        return o;
    }

    static QList<int> Codes(const TCardReadout &r)
    {
        // Punches count from 1 and PunchCount is the last index in use, hence the inclusive bound.
        QList<int> c;
        for (int i = 1; i <= r.PunchCount; ++i)
            c << r.Punches[i].Code;
        return c;
    }

private slots:
    void realCaptures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::newRow("250 reader") << "emit/250-single-success-reading.bin" << 0;
        QTest::newRow("MTR4") << "emit/mtr4-single-card-reading.bin" << 1;
    }
    void realCaptures()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        // Both rows ask for the status file as well, so the 250 row depends on it too although
        // only the MTR row reads it.
        EPUNCH_DATA_OR_SKIP(path, file);
        EPUNCH_DATA_OR_SKIP(status, "emit/mtr4-status-message.bin");
        const QByteArray bin = ReadBytes(path);
        QByteArray buffer = bin;
        if (type == 1) {
            // The MTR spools a status message before the card.
            buffer = ReadBytes(status) + bin;
            // The finder reports the status message as a cut of its own kind. Its 59 bytes have to
            // be taken off before the next search can find the card at 0.
            const TEmitCut s = FindEmitFrame(buffer, 1);
            QCOMPARE(s.kind, TEmitCut::Status);
            QCOMPARE(s.end, 59);
            buffer.remove(0, s.end);
        } else {
            QCOMPARE(bin.left(2), QByteArray("\x20\x20"));
        }
        const TEmitCut cut = FindEmitFrame(buffer, type);
        QCOMPARE(cut.kind, TEmitCut::Card);
        QCOMPARE(cut.start, 0);
        TCardReadout r;
        InitReadoutRecord(r);
        // Just the slice from start to end is decoded, so the finder and the decoder have to agree
        // on where the frame ends.
        QVERIFY(DecodeEmitFrame(buffer.mid(cut.start, cut.end - cut.start), type, Opt(), r));
        QCOMPARE(r.CardNo, 208560);
        QCOMPARE(r.CardText1, QStringLiteral("Produced - Year: 2008"));
        QCOMPARE(r.CardText3, QStringLiteral("Produced - Week: 27"));
        // The run's entries in card order; the readout record that follows
        // them (3953 s) is the check, the code-250 records after it are not.
        const QList<int> codes{31, 33, 49, 129, 174, 121, 128, 173, 120, 48, 52, 32, 51, 53, 111, 112, 175};
        const QList<int> seconds{168, 468, 912, 1063, 1688, 1916, 2152, 2435, 2712, 2922, 2997, 3248, 3369, 3507, 3624, 3738, 3759};
        QCOMPARE(Codes(r), codes);
        // The codes have matched by now, so PunchCount is 17 and seconds[i - 1] stays in range.
        // The list counts from 0, the punches from 1: punch 1 has 168 s, which is 2.48 and
        // 00:02:48.
        for (int i = 1; i <= r.PunchCount; ++i) {
            QCOMPARE(r.Punches[i].Time, SecondsToMinSec(quint32(seconds[i - 1])));
            QCOMPARE(ClockToLogText(r.PunchClocks[i]), ClockToLogText(SecondsToClock(quint32(seconds[i - 1]))));
        }
        QCOMPARE(r.Check.Time, SecondsToMinSec(3953));
        QCOMPARE(ClockToLogText(r.CheckClock), QStringLiteral("01:05:53"));
        // Without a finish code among the entries the finish keeps NoPunchTime. The start is a
        // real 0.0, since the card's times count from its own zero.
        QCOMPARE(r.Finish.Time, NoPunchTime);
        QCOMPARE(r.Start.Time, 0.0);

        if (type == 0) {
            // The 250 reader's bytes come XORed. Taken as they are they are refused, and accepted
            // once the sums are switched off too, so it is the sums that tell the two apart.
            TEmitOptions noXor = Opt();
            noXor.DoNotXor = true;
            QVERIFY(!DecodeEmitFrame(bin, 0, noXor, r));
            TEmitOptions unchecked = noXor;
            unchecked.NoCheckSum = true;
            QVERIFY(DecodeEmitFrame(bin, 0, unchecked, r));
        } else {
            // A frame cut short is never accepted nor found.
            QVERIFY(!DecodeEmitFrame(buffer.left(217), 1, Opt(), r));
            QCOMPARE(FindEmitFrame(buffer.left(200), 1).kind, TEmitCut::None);
        }
    }

    // The reader's own record (250-253) is the check and never a control,
    // also where the event gives one of those codes as its finish code: the
    // card's finish is then its first such record, not the last of the older
    // ones after it (the real captures end with 250 at 0 s).
    void readerRecordsAreNoControls_data() { realCaptures_data(); }
    void readerRecordsAreNoControls()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        EPUNCH_DATA_OR_SKIP(path, file);
        // Cut by the fixed length of the type and not by the finder, which keeps the bytes after
        // the first frame out.
        const QByteArray frame = ReadBytes(path).left(type == 0 ? EmitFrameLength0 : EmitFrameLength1);
        TCardReadout r;
        InitReadoutRecord(r);
        // Finish code 250 makes the record at 3953 s both finish and check, and code 175 stays the
        // last control.
        QVERIFY(DecodeEmitFrame(frame, type, Opt(250), r));
        QCOMPARE(r.PunchCount, 17);
        QCOMPARE(r.Punches[17].Code, 175);
        QCOMPARE(r.Finish.Time, SecondsToMinSec(3953));
        QCOMPARE(ClockToLogText(r.FinishClock), QStringLiteral("01:05:53"));
        QCOMPARE(r.Check.Time, SecondsToMinSec(3953));

        // A text frame: the reader's record read as the finish is the check
        // as well, and no control either way.
        for (const bool readFinish : {true, false}) {
            TEmitOptions opt = Opt(250);
            opt.ReadFinish = readFinish;
            InitReadoutRecord(r);
            // The STX has a literal of its own because a hex escape takes all hex digits that
            // follow: \x02E would be the single character 0x2E. The time 10:21:00 is 10 * 60 + 21
            // = 621.0 minutes.
            QVERIFY(ParseEmitTextFrame("\x02" "E\tV1\tX\tN77\tP1-31-10:01:00\tP2-32-10:20:00\tP3-250-10:21:00\x03",
                                       opt, r));
            QCOMPARE(Codes(r), QList<int>({31, 32}));
            QCOMPARE(r.Check.Code, 250);
            QCOMPARE(r.Check.Time, 621.0);
            QCOMPARE(r.Finish.Time, readFinish ? 621.0 : NoPunchTime);
        }
    }

    void fiftyRecordsAtTheirPlace_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("250 reader") << 0;
        QTest::newRow("MTR") << 1;
    }
    void fiftyRecordsAtTheirPlace()
    {
        QFETCH(int, type);
        // Record 1 holds a punch and no record is 0: all 50 are the card's.
        TEmitRecords records;
        // Record i holds code 30 + i at i whole minutes, so a list shifted by one place would show
        // at both ends: 31 at 1.0 and 80 at 50.0. The codes stay below 250, where a reader's
        // record would end the list.
        for (int i = 1; i <= 50; ++i)
            records.append({30 + i, 60 * i});
        TCardReadout r;
        InitReadoutRecord(r);
        QVERIFY(DecodeEmitFrame(EmitFrameOf(type, records), type, Opt(0), r));
        QCOMPARE(r.CardNo, 12345);
        QCOMPARE(r.PunchCount, 50);
        QCOMPARE(r.Punches[1].Code, 31);
        QCOMPARE(r.Punches[1].Time, 1.0);
        QCOMPARE(r.Punches[50].Code, 80);
        QCOMPARE(r.Punches[50].Time, 50.0);
        QCOMPARE(ClockToLogText(r.PunchClocks[50]), QStringLiteral("00:50:00"));
    }

    void frameChecks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("headDelta");    // the card's head sum spoilt, the transfer sum right
        QTest::addColumn<bool>("transferSpoilt");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("250 sound") << 0 << 0 << false << true;
        QTest::newRow("250 transfer sum") << 0 << 0 << true << false;
        QTest::newRow("250 card head") << 0 << 1 << false << false;
        QTest::newRow("MTR sound") << 1 << 0 << false << true;
        QTest::newRow("MTR transfer sum") << 1 << 0 << true << false;
        QTest::newRow("MTR card head") << 1 << 1 << false << false;
    }
    void frameChecks()
    {
        QFETCH(int, type);
        QFETCH(int, headDelta);
        QFETCH(bool, transferSpoilt);
        QFETCH(bool, accepted);
        QByteArray f = EmitFrameOf(type, {{31, 60}, {32, 120}}, 12345, headDelta);
        // Changed after the sums were made, so they no longer fit. The addition runs on 0 to 255,
        // and 255 becomes 0 when cut back to a byte.
        if (transferSpoilt)
            f[100] = char(quint8(f[100]) + 1);
        TCardReadout r;
        InitReadoutRecord(r);
        QCOMPARE(DecodeEmitFrame(f, type, Opt(), r), accepted);
        // The finder applies the sums as well: a spoilt frame is not even offered as a card. It
        // needs the same options as the decoder, or with NoCheckSum it would hold back frames the
        // decoder accepts.
        QCOMPARE(FindEmitFrame(f, type).kind, accepted ? TEmitCut::Card : TEmitCut::None);
        TEmitOptions unchecked = Opt();
        unchecked.NoCheckSum = true;
        QVERIFY(DecodeEmitFrame(f, type, unchecked, r));
        QCOMPARE(FindEmitFrame(f, type, unchecked).kind, TEmitCut::Card);
    }

    void finderResynchronises_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("before");
        // The frames in front carry card 4242 and the good one 777, so the number decoded tells
        // which frame was taken.
        const QByteArray other0 = EmitType0Frame({{33, 90}}, 4242), other1 = EmitType1Frame({{33, 90}}, 4242);
        QByteArray stray0 = other0, stray1 = other1;
        // The byte goes in at place 50, so the beginning still looks right while what follows
        // stands one place too far on.
        stray0.insert(50, 'x');
        stray1.insert(50, 'x');
        QByteArray head1 = other1;
        head1[4] = char(0xE7); // the size byte
        // 4 + 2 + 53 = 59 bytes, as long as the real status message.
        QByteArray status = QByteArray(4, char(0xFF)) + QByteArray("\x37S", 2) + QByteArray(53, '\1');
        // With 120 bytes of the record there, a finder that jumped a whole frame length from its
        // marker would swallow the start of the good frame.
        QTest::newRow("250 cut record") << 0 << other0.left(120);
        QTest::newRow("250 stray byte in a record") << 0 << stray0;
        QTest::newRow("250 marker in noise") << 0 << QByteArray("\x20\x20noise", 7);
        QTest::newRow("MTR cut record") << 1 << other1.left(150);
        QTest::newRow("MTR stray byte in a record") << 1 << stray1;
        QTest::newRow("MTR damaged header byte") << 1 << head1;
        QTest::newRow("MTR damaged status") << 1 << status;
        // The good frame starts with FF bytes itself, so the marker seems to begin one byte early;
        // the cut must still start at 1.
        QTest::newRow("MTR five FF") << 1 << QByteArray(1, char(0xFF));
    }
    void finderResynchronises()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, before);
        const QByteArray good = EmitFrameOf(type, {{31, 60}}, 777);
        const QByteArray buffer = before + good;
        const TEmitCut cut = FindEmitFrame(buffer, type);
        QCOMPARE(cut.kind, TEmitCut::Card);
        QCOMPARE(cut.start, int(before.size()));
        TCardReadout r;
        InitReadoutRecord(r);
        QVERIFY(DecodeEmitFrame(buffer.mid(cut.start, cut.end - cut.start), type, Opt(), r));
        QCOMPARE(r.CardNo, 777);
        // Without the good frame nothing is found.
        QCOMPARE(FindEmitFrame(before, type).kind, TEmitCut::None);
    }

    void textFinderTakesTheFirstFrame()
    {
        const QByteArray one("\x02" "E\tV1\tX\tN11\tP1-31-10:01:00\x03");
        const QByteArray two("\x02" "E\tV1\tX\tN22\tP1-31-10:02:00\x03");
        // A frame cut before its STX, then two whole frames.
        const QByteArray buffer = QByteArray("31-10:00:00\x03") + one + two;
        TEmitCut cut = FindEmitFrame(buffer, 2);
        QCOMPARE(cut.kind, TEmitCut::Text);
        QCOMPARE(buffer.mid(cut.start, cut.end - cut.start), one);
        // The second search begins at the first cut's end and finds its frame at 0, so that end
        // lies directly behind the ETX.
        cut = FindEmitFrame(buffer.mid(cut.end), 2);
        QCOMPARE(cut.kind, TEmitCut::Text);
        QCOMPARE(cut.start, 0);
        // An STX without its ETX is a frame still arriving, and no cut is given.
        QCOMPARE(FindEmitFrame(QByteArray("\x02" "E\tV1\tX\tN11"), 2).kind, TEmitCut::None);
    }

    void punchRecordRules()
    {
        TCardReadout r;
        // Code 0 in record 1 is skipped, a later 0 ends the list (also with finish code 0).
        for (int finish : {100, 0}) {
            InitReadoutRecord(r);
            // Code 45 stands behind the second 0 and must not appear. With finish code 0 the
            // record that ends the list is not taken for the finish either.
            QVERIFY(DecodeEmitFrame(EmitType0Frame({{0, 0}, {31, 60}, {32, 120}, {0, 0}, {45, 200}}), 0, Opt(finish), r));
            QCOMPARE(Codes(r), QList<int>({31, 32}));
            QCOMPARE(r.Finish.Time, NoPunchTime);
        }
        // The first readout record (250-253) is the check and ends the run's
        // entries: the records after it are left from earlier uses of the card.
        for (int type : {0, 1}) {
            InitReadoutRecord(r);
            // The finish at 150 s is 2.30 and the check at 200 s is 3.20. Were the older records
            // read too, code 100 at 90 s would turn the finish into 1.30.
            QVERIFY(DecodeEmitFrame(EmitFrameOf(type, {{0, 0}, {31, 60}, {32, 70}, {100, 150}, {250, 200}, {250, 7796}, {250, 1},
                                                 {33, 30}, {34, 50}, {100, 90}}),
                                    type, Opt(), r));
            QCOMPARE(Codes(r), QList<int>({31, 32}));
            QCOMPARE(r.Check.Time, 3.20);
            QCOMPARE(r.Finish.Time, 2.30);
        }
        // A history card (MTR) starts with a 250 record at time 0: the punches
        // after it are the run's, and the same rule holds from there on.
        for (int type : {0, 1}) {
            InitReadoutRecord(r);
            QVERIFY(DecodeEmitFrame(EmitFrameOf(type, {{250, 0}, {31, 60}, {32, 70}, {100, 150}, {250, 200}, {33, 300}}),
                                    type, Opt(), r));
            QCOMPARE(Codes(r), QList<int>({31, 32}));
            QCOMPARE(r.Finish.Time, 2.30);
            QCOMPARE(r.Check.Time, 3.20);
        }
        InitReadoutRecord(r);
        // The check is the first 253 record: 100 s is 1 min 40 s, so 1.40. The second one, at 140
        // s, would give 2.20.
        DecodeEmitFrame(EmitType0Frame({{31, 60}, {32, 70}, {253, 100}, {35, 110}, {253, 140}}), 0, Opt(), r);
        QCOMPARE(r.Check.Time, 1.40);
        QCOMPARE(Codes(r), QList<int>({31, 32}));
        // 254 only with "Accept254-5".
        const QByteArray f = EmitType0Frame({{31, 60}, {254, 70}, {32, 80}});
        // The record is not set up anew here and still holds 31 and 32, so a decode has to replace
        // the punch list and not add to it. Code 254 is left out without ending the list, as 32
        // behind it stays.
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
        // The number after P gives the punch its place, not the order in the frame: P3 comes first
        // and becomes punch 3. Dots and colons both separate the parts of a time.
        const QByteArray frame("\x02" "E\tV1\tX\tN123\tI\tP3-45-10.15.30\tP1-31-10:01:00\tP4-250-10.20.00\tP5-251-10:21:00"
                               "\tP2-100-10:30:00\tP6-0-09:55:00\x03");
        QVERIFY(ParseEmitTextFrame(frame, Opt(), r, [&] { ++readFields; }));
        QCOMPARE(readFields, 1);
        QCOMPARE(r.CardNo, 123);
        QCOMPARE(r.PunchCount, 3);
        QCOMPARE(r.Punches[3].Code, 45);
        QVERIFY(qAbs(r.Punches[3].Time - 615.30) < 1e-9);
        QCOMPARE(r.Punches[2].Code, 100); // finish code while the card's finish is not read
        // Of the two reader's records the later one, P5, is the check here, while in a binary run
        // the first one counts.
        QCOMPARE(r.Check.Code, 251);
        // The record with code 0 is the start: 09:55:00 is 9 * 60 + 55 = 595.0.
        QVERIFY(qAbs(r.Start.Time - 595.0) < 1e-9);

        TEmitOptions readFinish = Opt();
        readFinish.ReadFinish = true;
        InitReadoutRecord(r);
        QVERIFY(ParseEmitTextFrame(frame + QByteArray(), readFinish, r));
        QVERIFY(qAbs(r.Finish.Time - 630.0) < 1e-9);
        // Once code 100 is read as the finish it is no control any more, and its place 2 is left
        // with code 0.
        QCOMPARE(r.Punches[2].Code, 0);

        InitReadoutRecord(r);
        // An N field that is no number is passed over and the card number comes from the S field.
        QVERIFY(ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tNxx\tS77\x03"), Opt(), r));
        QCOMPARE(r.CardNo, 77);
        // One wrong character in a punch refuses the whole frame; the card is not taken with that
        // punch missing.
        QVERIFY(!ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tN1\tP1-3x-10:00:00\x03"), Opt(), r));
        QVERIFY(!ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tN1\tP1-31-10:0a:00\x03"), Opt(), r));
        // A card number beyond any card refuses the frame instead of raising
        // or cutting it to another card.
        QVERIFY(!ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tN1e300\x03"), Opt(), r));
        // 4294967297 is 2^32 + 1, which cut to 32 bits would be card 1.
        QVERIFY(!ParseEmitTextFrame(QByteArray("\x02" "a\tb\tc\tN4294967297\x03"), Opt(), r));
    }

    void bufferNeverGrowsUnbounded()
    {
        QByteArray buf(5000, 'x');
        // The marker may be the start of a frame still arriving, so trimming keeps everything from
        // it on: 5000 - 4500 = 500 bytes.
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
        // 2.48 is 2 min 48 s and not a fraction of a minute, so a start at 10:25:00 gives
        // 10:27:48.
        r.Punches[1] = TCardPunch{31, 2.48};
        // A check at 0.0 is a time and moves to 10:25:00. The finish was not set and must stay
        // without a time instead of becoming one.
        r.Check.Time = 0.0;
        ShiftEmitTimes(r, 625.0); // card started 10:25:00
        QCOMPARE(ClockToLogText(r.PunchClocks[1]), QStringLiteral("10:27:48"));
        QCOMPARE(ClockToLogText(r.StartClock), QStringLiteral("10:25:00"));
        QCOMPARE(ClockToLogText(r.CheckClock), QStringLiteral("10:25:00"));
        QCOMPARE(ClockToLogText(r.FinishClock), QStringLiteral("No_Time "));
    }
};

// The .moc include after this brings in what moc generates for a Q_OBJECT class declared in a
// source file; the class does not link without it.
VESK_TEST(TestEmitFrame)
#include "tst_EmitFrame.moc"
