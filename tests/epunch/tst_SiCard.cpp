/*
 * Checks how the data of SI cards becomes a readout, from a single checksum up to whole cards. The
 * lowest tests call the checksum, number and time functions with fixed values. The card tests put
 * raw card bytes into a TCardMemory, either through MemoryOf and SetCardBlock or by feeding
 * station answers to a page object, and DecodeCardData then fills a TCardReadout from that memory.
 * Card bytes are addressed relative to a header offset, so the offset used for storing must also
 * be the one used for decoding.
 */
#include "EpunchFixtures.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "epunch/SiCard.h"
#include "epunch/StationSimulator.h"
#include "epunch/EpunchPorts.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills a table
// first, and the slot of the same name without the ending then runs once for each row.
class TestSiCard : public QObject {
    Q_OBJECT

    static TSiDecodeContext Ctx(int h = 0, int m = 0)
    {
        // The zero time is midnight unless a test passes another one. That is enough where codes
        // and clock times are compared; tCardRing checks race times and passes 10:00.
        TSiDecodeContext c;
        c.Zero = TClockTime{quint8(h), quint8(m), 0, 0};
        c.StageDate = QDate(2024, 5, 10);
        c.CurrentYear = 2024;
        return c;
    }

private slots:
    void crcVectors()
    {
        // The arguments are the text, the first position counted from 1, and the number of bytes.
        QCOMPARE(SiCrc(HexBytes("123456"), 1, 3), quint16(0xBABB));
        QCOMPARE(SiCrc(HexBytes("12345678"), 1, 4), quint16(0x1E83));
        QCOMPARE(SiCrc(HexBytes("F90102"), 1, 3), quint16(0x140A));
        // Two bytes are their own checksum, so B1 00 gives 0xB100. Anything shorter gives 0, as
        // the next two lines show.
        QCOMPARE(SiCrc(HexBytes("B100"), 1, 2), quint16(0xB100));
        QCOMPARE(SiCrc(HexBytes("01"), 1, 1), quint16(0));
        QCOMPARE(SiCrc(QByteArray(), 1, 0), quint16(0));
        // Positions outside the text give 0 rather than reading past it.
        QCOMPARE(SiCrc(HexBytes("1234"), 2, 3), quint16(0));

        EPUNCH_DATA_OR_SKIP(vectors, "sportident/crc-vectors.txt");
        QFile f(vectors);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        int checked = 0;
        // A vector line holds the input bytes in hex, an arrow and the two checksum bytes. The
        // first group takes blanks as well, which are removed before HexBytes sees the text; lines
        // of another form are passed over.
        static const QRegularExpression re(QStringLiteral("^([0-9A-F ]+?)\\s+->\\s+([0-9A-F]{2}) ([0-9A-F]{2})"));
        while (!f.atEnd()) {
            const auto m = re.match(QString::fromLatin1(f.readLine()).trimmed());
            if (!m.hasMatch())
                continue;
            const QByteArray in = HexBytes(m.captured(1).remove(QLatin1Char(' ')));
            if (in.size() < 2)
                continue; // shorter inputs give 0 here, the other source pads them
            // The shift binds tighter than the bitwise or, so the first byte becomes the high one:
            // 14 and 0A make 0x140A.
            QCOMPARE(SiCrc(in, 1, int(in.size())), quint16(m.captured(2).toUInt(nullptr, 16) << 8 | m.captured(3).toUInt(nullptr, 16)));
            ++checked;
        }
        // Without a minimum, a file in which no line matched would pass with nothing compared.
        QVERIFY(checked >= 6);
    }

    void crcOfEveryCapturedFrame()
    {
        for (const char *name : {"sportident/si5-426173-readout.frames.txt", "sportident/si5-426191-start-only.frames.txt"}) {
            EPUNCH_DATA_OR_SKIP(path, QString::fromLatin1(name));
            int frames = 0;
            for (const TFrameLine &l : ReadFrames(path)) {
                const QByteArray &b = l.bytes;
                // Six bytes are the shortest frame with STX, two bytes under the checksum, the
                // checksum itself and ETX. Lines that hold something else are not counted.
                if (b.size() < 6 || b[0] != STX || b.back() != ETX)
                    continue;
                // The four bytes left out are STX, the two checksum bytes and ETX. In a frame of 6
                // bytes n is 2: the checksum covers positions 2 and 3 and is itself read at
                // position 4, which is n + 2.
                const int n = int(b.size()) - 4; // command .. data
                QCOMPARE(SiCrc(b, 2, n), SiWordAt(b, n + 2));
                ++frames;
            }
            QVERIFY(frames >= 4);
        }
    }

    void cardNumbersAndSeries()
    {
        // Series 1 leaves the number as it is, series 3 puts its digit in front (300000 + 12345),
        // and series 5 counts in steps of 65536: 5 * 65536 + 12345 = 340025.
        QCOMPARE(Si5CardNumber(1, 12345), 12345);
        QCOMPARE(Si5CardNumber(3, 12345), 312345);
        QCOMPARE(Si5CardNumber(5, 12345), 340025);
        // 0 means that the number belongs to no known series. Series 10 begins one above the round
        // number, so 7000000 itself is outside.
        QCOMPARE(GetSiCardType(7000000), 0);
        QCOMPARE(GetSiCardType(7000001), 10);
        QCOMPARE(GetSiCardType(4000000), 81);
        QCOMPARE(GetSiCardType(16711680), 61);
        QCOMPARE(GetSiCardType(3500000), 0);
        // The two top bits of the first byte extend the code beyond 255: 0xC0 gives 3, and 3 * 256
        // + 5 is 773.
        QCOMPARE(SiControlCode(0xC0, 0x05), 3 * 256 + 5);
        QCOMPARE(DecodeSiPunchTime(0xEE, 0xEE, 0xEE, true), SiNoTime);
        // The lowest bit of the first byte marks the afternoon. With the last argument true it
        // adds 43200 s, so 16 becomes 43216; with false the bit is ignored.
        QCOMPARE(DecodeSiPunchTime(0x01, 0x00, 0x10, true), quint32(43216));
        QCOMPARE(DecodeSiPunchTime(0x01, 0x00, 0x10, false), quint32(16));
    }

    void firmwareWarnings()
    {
        QStringList shown;
        // The handler records key and text together, because both are compared below.
        test::TScopedPort old(EpunchPorts.SiShowInformation, [&](const QString &text, const QString &key) { shown << key + "|" + text; });
        CheckSiCardFirmware(999999);
        CheckSiCardFirmware(1000000);
        CheckSiCardFirmware(7000000);
        // Card 999999 gives no warning, 1000000 gives one, and 7000000 gives two, since it has
        // reached both limits. The key names the limit and not the card, so the first two entries
        // share theirs.
        QCOMPARE(shown, QStringList({"SICard1000000|SI-card 1000000 requires new SI stations firmware 5",
                                     "SICard1000000|SI-card 7000000 requires new SI stations firmware 5",
                                     "SICard7000000|SI-card 7000000 requires new SI stations firmware 5.74"}));
    }

    void raceTime_data()
    {
        QTest::addColumn<int>("zeroHour");
        QTest::addColumn<bool>("twelve");
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("race");
        // A 12-hour clock can't tell slightly early from very late. 585 is 9:45, 15 minutes before
        // zero, and stays negative; 580 is 20 minutes before and is taken as 12 hours later: 580 -
        // 600 + 720 = 700.
        QTest::newRow("12h just before zero") << 10 << true << 585.0 << -15.0;
        QTest::newRow("12h 20 min before zero") << 10 << true << 580.0 << 700.0;
        QTest::newRow("12h earlier") << 10 << true << 579.0 << 699.0;
        // The zero time is 840 minutes, but the card shows 2:10 for 14:10: 130 - 840 + 720 = 10.
        QTest::newRow("12h afternoon zero") << 14 << true << 130.0 << 10.0;
        // Times are written as minutes with the seconds in the two decimals, so 615.30 is 615
        // minutes 30 seconds.
        QTest::newRow("12h seconds") << 10 << true << 615.30 << 15.30;
        QTest::newRow("24h late") << 9 << false << 1439.0 << 899.0;
        // On the 24-hour clock a time before zero wraps by a whole day: 510 - 540 + 1440 = 1410.
        QTest::newRow("24h before") << 9 << false << 510.0 << 1410.0;
        QTest::newRow("no time") << 9 << false << 32000.0 << 0.0;
    }
    void raceTime()
    {
        QFETCH(int, zeroHour);
        QFETCH(bool, twelve);
        QFETCH(double, time);
        QFETCH(double, race);
        const TClockTime zero{quint8(zeroHour), 0, 0, 0};
        const double got = twelve ? DayTimeToRaceTime12h(zero, time) : DayTimeToRaceTime24h(zero, time);
        QVERIFY2(qAbs(got - race) < 1e-6, qPrintable(QString::number(got)));
    }

    void decodeStorageCards_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cardNo");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstCode");
        QTest::addColumn<int>("lastCode");
        QTest::newRow("si5") << "si5-cardWith16Punches" << ckSI5 << 406402 << 16 << 31 << 46;
        // The full card has 36 punches, and its first and last codes are both 32.
        QTest::newRow("si5 full") << "si5-fullCard" << ckSI5 << 406402 << 36 << 32 << 32;
        QTest::newRow("si6") << "si6-cardWith16Punches" << ckSI6 << 500029 << 16 << 1 << 16;
        QTest::newRow("si8") << "si8-cardWith16Punches" << ckSI8 << 2345678 << 16 << 31 << 46;
        QTest::newRow("si9") << "si9-cardWith16Punches" << ckSI8 << 1234567 << 16 << 31 << 46;
        QTest::newRow("si10") << "si10-cardWith16Punches" << ckSI8 << 7050892 << 16 << 31 << 46;
        QTest::newRow("pcard") << "pcard-cardWith16Punches" << ckSI8 << 4567890 << 16 << 31 << 46;
    }
    void decodeStorageCards()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(int, cardNo);
        QFETCH(int, count);
        QFETCH(int, firstCode);
        QFETCH(int, lastCode);
        EPUNCH_DATA_OR_SKIP(path, "sportident/sportident-js-storage/" + file + ".hex");
        // Both protocols' header offsets give the same card.
        for (int ho : {kind == ckSI5 ? 1 : 2, kind == ckSI5 ? 4 : 5}) {
            // A new readout for each header offset keeps results of the first pass from satisfying
            // the second.
            TCardReadout r;
            QCOMPARE(DecodeCardData(MemoryOf(ReadCardStorage(path), ho), kind, ho, Ctx(), r), cardNo);
            QCOMPARE(r.PunchCount, count);
            // Punches are counted from 1, so the last one is at PunchCount itself.
            QCOMPARE(r.Punches[1].Code, firstCode);
            QCOMPARE(r.Punches[count].Code, lastCode);
            QCOMPARE(r.HourMode, kind == ckSI5 ? 12 : 24);
            if (kind == ckSI6) {
                QCOMPARE(r.CardText1, QStringLiteral("b"));
                QCOMPARE(r.CardText2, QStringLiteral("a"));
                QCOMPARE(r.CardText3, QStringLiteral("e"));
            }
            if (kind == ckSI8) {
                // Check 8735 s on the afternoon clock, no finish.
                QCOMPARE(ClockToLogText(r.CheckClock), QStringLiteral("14:25:35"));
                QCOMPARE(r.Finish.Time, NoPunchTime);
                QCOMPARE(r.CardText2, QStringLiteral("a"));
                QCOMPARE(r.CardText1, QStringLiteral("b"));
            }
        }
    }

    void decodeSi5Details()
    {
        EPUNCH_DATA_OR_SKIP(path, "sportident/sportident-js-storage/si5-fullCard.hex");
        QByteArray mem = ReadCardStorage(path);
        TCardReadout r;
        DecodeCardData(MemoryOf(mem, 1), ckSI5, 1, Ctx(), r);
        // 7643 s is 02:07:23 on the 12-hour clock; punches 31-36 have codes only.
        QCOMPARE(ClockToLogText(r.StartClock), QStringLiteral("02:07:23"));
        // Punch 30 is the last one that has a time; from 31 on there is just a code.
        QCOMPARE(ClockToLogText(r.PunchClocks[30]), QStringLiteral("02:17:04"));
        QCOMPARE(r.Punches[31].Code, 32);
        QCOMPARE(r.Punches[31].Time, NoPunchTime);
        // The byte at 0x17 is one more than the number of punches, so 0 decodes to -1. The same
        // readout is used again, so each decode has to replace the old count.
        mem[0x17] = 0;
        DecodeCardData(MemoryOf(mem, 1), ckSI5, 1, Ctx(), r);
        QCOMPARE(r.PunchCount, -1);
        // 40 would mean 39 punches, but the count is held at 36, the number on the full card.
        mem[0x17] = 40;
        DecodeCardData(MemoryOf(mem, 1), ckSI5, 1, Ctx(), r);
        QCOMPARE(r.PunchCount, 36);
    }

    void unknownSi8SeriesFails()
    {
        QByteArray mem(1024, char(0xEE));
        mem[0x16] = char(200); // a pointer no layout caps
        // The card number is stored in three bytes, high byte first: 2D C6 C0 is 3000000. No
        // series claims it, so decoding returns -1 and leaves no punches, whatever the pointer
        // says.
        mem[0x19] = 0x2D;
        mem[0x1A] = char(0xC6);
        mem[0x1B] = char(0xC0); // 3000000
        TCardReadout r;
        QCOMPARE(DecodeCardData(MemoryOf(mem, 5), ckSI8, 5, Ctx(), r), -1);
        QCOMPARE(r.PunchCount, 0);
    }

    void pagePlanning_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("punches");
        QTest::addColumn<QList<int>>("blocks");
        // Block 0 has room for 18 punches of this series; the 19th is what makes block 1
        // necessary.
        QTest::newRow("si9 18") << ckSI8 << 9 << 18 << QList<int>{0};
        QTest::newRow("si9 19") << ckSI8 << 9 << 19 << QList<int>{0, 1};
        // Series 10 needs block 4 even with no punches. Each further block holds 32, so punch 33
        // calls for block 5.
        QTest::newRow("si10 0") << ckSI8 << 10 << 0 << QList<int>{0, 4};
        QTest::newRow("si10 33") << ckSI8 << 10 << 33 << QList<int>{0, 4, 5};
        QTest::newRow("si10 255") << ckSI8 << 10 << 255 << QList<int>{0, 4, 5, 6, 7};
        QTest::newRow("si6 0") << ckSI6 << 6 << 0 << QList<int>{0};
        QTest::newRow("si6 33") << ckSI6 << 6 << 33 << QList<int>{0, 6, 7};
        // A count too large for the card ends at the last block in the list. The order matters
        // too: blocks 6 and 7 come before 2 to 5.
        QTest::newRow("si6 255") << ckSI6 << 6 << 255 << QList<int>{0, 6, 7, 2, 3, 4, 5};
        QTest::newRow("tcard") << ckSI8 << 91 << 4 << QList<int>{0, 1};
    }
    void pagePlanning()
    {
        QFETCH(int, kind);
        QFETCH(int, series);
        QFETCH(int, punches);
        QFETCH(QList<int>, blocks);
        // Planning works from block 0 alone, as that is what has been read by then. The count sits
        // at 0x12 on an SI6 and at 0x16 on the SI8 family.
        QByteArray block0(128, '\0');
        block0[kind == ckSI6 ? 0x12 : 0x16] = char(punches);
        TCardMemory m;
        m.SetCardBlock(0, block0, 5);
        const int pages = SiPagesToRead(kind, series, m, 5);
        // SiPagesToRead returns a number of pages, not block numbers. The blocks are that many
        // entries from the front of the SiPageBlocks list.
        QCOMPARE(SiPageBlocks(kind, series).mid(0, pages), blocks);
    }

    void tCardRing()
    {
        // 25 records; records 24, 25, 1 and 2 lie after the stage start
        // (10 May 2024 10:00), the others on the day before; newest is 2.
        QByteArray mem(1024, char(0xEE));
        const quint32 card = 6100000;
        mem[0x19] = char(card >> 16);
        mem[0x1A] = char(card >> 8);
        mem[0x1B] = char(card);
        mem[0x16] = 4; // pointer 4: two records since the last wrap
        // Writes record i of 8 bytes. Records 1 to 9 fill block 0 from 0x38 up to its end (56 + 9
        // * 8 = 128), and record 10 starts block 1.
        auto put = [&](int i, int code, int day, int seconds, bool pm) {
            const int at = i <= 9 ? 0x38 + 8 * (i - 1) : 128 + 8 * (i - 10);
            const int year4 = 2024 - 2016, month = 5;
            mem[at] = char(code);
            mem[at + 1] = mem[at + 2] = 0;
            // Year, month, day and half of the day are packed across two bytes. For 10 May 2024
            // the year is 8 and the month 5, so the bytes are 8 * 4 + 1 = 33 and 64 + 20 = 84, or
            // 85 in the afternoon.
            mem[at + 3] = char(year4 << 2 | month >> 2);
            mem[at + 4] = char((month & 3) << 6 | day << 1 | (pm ? 1 : 0));
            mem[at + 5] = char(seconds >> 8);
            mem[at + 6] = char(seconds & 0xFF);
            mem[at + 7] = 0;
        };
        // These records have clock times just after 10:00:00, later than the zero time. Their date
        // alone keeps them out of the readout.
        for (int i = 3; i <= 23; ++i)
            put(i, 40 + i, 9, 36000 + i, false);
        put(24, 31, 10, 36600, false); // 10:10:00
        put(25, 32, 10, 37200, false);
        put(1, 33, 10, 1200, true);    // 12:20:00
        put(2, 34, 10, 1800, true);
        TSiDecodeContext c = Ctx(10, 0);
        c.CurrentYear = 2024;
        TCardReadout r;
        QCOMPARE(DecodeCardData(MemoryOf(mem, 5), ckSI8, 5, c, r), qint32(card));
        QCOMPARE(r.PunchCount, 4);
        // The readout runs from oldest to newest across the wrap: records 24, 25, 1 and 2 become
        // punches 1 to 4.
        QCOMPARE(r.Punches[1].Code, 31);
        QCOMPARE(r.Punches[4].Code, 34);
        QVERIFY(qAbs(r.Punches[1].Time - 10.0) < 1e-6);
        // Punch 3 is record 1, at 12:20:00, which is 140 minutes after 10:00.
        QVERIFY(qAbs(r.Punches[3].Time - 140.0) < 1e-6);

        // No record after the start: no punches.
        c.StageDate = QDate(2024, 5, 11);
        // The readout still holds four punches from before, so this also shows that the count is
        // reset.
        DecodeCardData(MemoryOf(mem, 5), ckSI8, 5, c, r);
        QCOMPARE(r.PunchCount, 0);

        // Year nibble 5 in 2021-2036 is 2021.
        const quint8 rec[8] = {31, 0, 0, quint8(5 << 2), 0x40, 0, 10, 0};
        // Four bits of year repeat every 16 years from 2016. The latest matching year not after
        // the current one is taken, so 2021 holds until 2037 is reached.
        QCOMPARE(DecodeTCardRecord(rec, true, 2021).Year, 2021);
        QCOMPARE(DecodeTCardRecord(rec, true, 2036).Year, 2021);
        QCOMPARE(DecodeTCardRecord(rec, true, 2037).Year, 2037);
    }

    void basePageStoresStuffedAnswer()
    {
        EPUNCH_DATA_OR_SKIP(path, "sportident/sportident-js-storage/si5-cardWith16Punches.hex");
        const QByteArray card = ReadCardStorage(path).left(128);
        const QByteArray answer = StuffedSi5Answer(card);
        TCardMemory m;
        TSiBasePage page(ckSI5, 0);
        // Noise before the answer and the answer in two pieces.
        QVERIFY(!page.Feed(QByteArray("\x15\x02", 2), m));
        // The STX that ended the noise is already the first byte of the answer, so the rest is fed
        // from its second byte.
        QVERIFY(!page.Feed(answer.mid(1, 40), m));
        QVERIFY(page.Feed(answer.mid(41), m));
        QVERIFY(page.Good(m));
        TCardReadout r;
        QCOMPARE(DecodeCardData(m, ckSI5, 1, Ctx(), r), 406402);

        // A bad checksum, a NAK and an endless answer are not good.
        TCardMemory m2;
        QByteArray bad = answer;
        // The byte before ETX belongs to the checksum. Flipping one bit leaves the framing as it
        // was but makes the sum wrong.
        bad[bad.size() - 2] = char(quint8(bad[bad.size() - 2]) ^ 1);
        TSiBasePage p2(ckSI5, 0);
        p2.Feed(bad, m2);
        QVERIFY(!p2.Good(m2));
        TSiBasePage p3(ckSI5, 0);
        // Feed returns true when there is nothing more to wait for, which is not the same as
        // success. The NAK at the end stops the waiting, and Good tells that the page failed.
        QVERIFY(p3.Feed(QByteArray("\x02\x31\x41\x15", 4), m2));
        QVERIFY(!p3.Good(m2));
        TSiBasePage p4(ckSI6, 0);
        // No ETX ever comes here, so the page has to give up on length.
        QVERIFY(p4.Feed(QByteArray("\x02\x61", 2) + QByteArray(600, 'x'), m2));
        QVERIFY(!p4.Good(m2));
    }

    void extendedPage()
    {
        // The explicit length is needed because the text contains zero bytes. Five bytes of head
        // and 128 of data make the 133 that the checksum covers.
        QByteArray body = QByteArray("\xE1\x83\x00\x0B\x00", 5) + QByteArray(128, 'z');
        const QByteArray frame = QByteArray(1, STX) + body + SiWordToText(SiCrc(body, 1, 133)) + ETX + "junk";
        TCardMemory m;
        TSiExtendedPage page(ckSI6, 0);
        // The frame is cut inside its data, so the page must keep what it has and wait for the
        // rest.
        page.Feed(frame.left(50), m);
        QVERIFY(!page.Complete());
        page.Feed(frame.mid(50), m);
        QVERIFY(page.Complete());
        QVERIFY(page.Good(m));
        QCOMPARE(m.CardByte(0, 0, 5), quint8('z'));
        QCOMPARE(m.Rows[0][136], quint8(0)); // nothing beyond the 135th byte is kept
    }

    void answerOfAnotherBlockIsSkipped_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("kind");
        QTest::newRow("extended SI6") << 5 << ckSI6;
        QTest::newRow("extended SI8 family") << 5 << ckSI8;
        QTest::newRow("base SI6") << 4 << ckSI6;
    }
    void answerOfAnotherBlockIsSkipped()
    {
        QFETCH(int, protocol);
        QFETCH(int, kind);
        const int ho = SiHeaderOffset(protocol, kind);
        // Builds a full answer for a block in the protocol of the row, with one fill letter so
        // that its origin can be seen in memory.
        auto answer = [&](int block, char fill) {
            const QByteArray card(128, fill);
            return protocol == 4 ? SimSi6Answer(block, card) : ExtendedAnswer(char(kind == ckSI6 ? 0xE1 : 0xEF), block, card);
        };
        // Block 6's answer, late from a request that timed out, comes before block 0's own.
        const QByteArray late = answer(6, 'L'), own = answer(0, 'O');
        TCardMemory m;
        if (protocol == 5) {
            TSiExtendedPage page(kind, 0);
            // The late answer is a whole frame with a valid checksum. The page must pass it by
            // because of its block number and still keep the first 30 bytes of its own answer.
            page.Feed(late + own.left(30), m);
            QVERIFY(!page.Complete());
            page.Feed(own.mid(30), m);
            QVERIFY(page.Complete());
            QVERIFY(page.Good(m));
            TSiExtendedPage alone(kind, 0);
            TCardMemory m2;
            alone.Feed(late, m2);
            // With the late answer alone the page must not count as good, or block 6 would be
            // taken for block 0.
            QVERIFY(!alone.Good(m2));
        } else {
            TSiBasePage page(kind, 0);
            QVERIFY(!page.Feed(late + own.left(30), m));
            QVERIFY(page.Feed(own.mid(30), m));
            QVERIFY(page.Good(m));
            TSiBasePage alone(kind, 0);
            TCardMemory m2;
            alone.Feed(late, m2);
            QVERIFY(!alone.Good(m2));
        }
        // The first and the last byte are compared, so that no part of the late answer is left in
        // the row.
        QCOMPARE(m.CardByte(0, 0, ho), quint8('O'));
        QCOMPARE(m.CardByte(0, 127, ho), quint8('O'));
    }
};

VESK_TEST(TestSiCard)
#include "tst_SiCard.moc"
