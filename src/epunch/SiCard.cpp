/*
 * Turns the raw bytes of SPORTident cards into a TCardReadout. SiPageBlocks and SiPagesToRead tell
 * which memory blocks to ask for, TSiBasePage or TSiExtendedPage collects and checks the answer
 * for one block in TCardMemory, and DecodeCardData picks the layout by card kind and series. Rows
 * in that memory count from 1 and begin with the protocol's header, so the header offset used for
 * decoding must belong to the protocol the pages were read with. Day times become race times
 * relative to the stage's zero on the way.
 */
#include "epunch/SiCard.h"

#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "epunch/EpunchFiles.h"
#include "platform/CodePage.h"
#include "epunch/EpunchPorts.h"
#include "foundation/FoundationPorts.h"

namespace vesk {

// The first two bytes seed the register, and the rest are shifted in as 16-bit words, high bit
// first, with polynomial 0x8005. Fewer than two bytes give 0, and exactly two are returned as they
// are.
quint16 SiCrc(const quint8 *p, int count)
{
    if (count < 2)
        return 0;
    quint16 value = quint16(p[0] << 8 | p[1]);
    if (count == 2)
        return value;
    int pos = 2;
    for (int round = count / 2; round > 0; --round) {
        quint16 word;
        if (round > 1) {
            word = quint16(p[pos] << 8 | p[pos + 1]);
            pos += 2;
        } else {
            // The last round closes the sum with the odd byte padded by zero, or with a zero word:
            // 5 bytes end with the fifth byte as high half, 4 bytes end with 0.
            word = count % 2 ? quint16(p[pos] << 8) : 0;
        }
        for (int bit = 0; bit < 16; ++bit) {
            // The top bit has to be noted before the shift drops it, because it decides whether
            // the polynomial is applied afterwards.
            const bool top = value & 0x8000;
            value = quint16(value << 1);
            if (word & 0x8000)
                ++value;
            if (top)
                value ^= 0x8005;
            word = quint16(word << 1);
        }
    }
    return value;
}

quint16 SiCrc(const QByteArray &bytes, int first, int count)
{
    // Here first counts from 1. A range outside the bytes gives 0, which can also be a real sum,
    // so the result alone does not show a bad range.
    if (first < 1 || count < 0 || first - 1 + count > bytes.size())
        return 0;
    return SiCrc(reinterpret_cast<const quint8 *>(bytes.constData()) + first - 1, count);
}

quint16 SiWord(quint8 hi, quint8 lo) { return quint16(hi << 8 | lo); }

quint16 SiWordAt(const QByteArray &text, int position)
{
    // The position counts from 1 and both bytes must lie inside: in a text of 10 bytes the last
    // valid position is 9.
    if (position < 1 || position + 1 > text.size())
        return 0;
    return SiWord(quint8(text[position - 1]), quint8(text[position]));
}

quint32 SiWord3(quint8 b1, quint8 b2, quint8 b3) { return quint32(b1) << 16 | quint32(b2) << 8 | b3; }

quint32 SiWord3At(const QByteArray &text, int position)
{
    // The position names the byte before the three that are read: position 1 takes indexes 1 to 3
    // and needs a text of four bytes. SiWordAt, in contrast, starts at the named byte itself.
    if (position < 1 || position + 3 > text.size())
        return 0;
    return SiWord3(quint8(text[position]), quint8(text[position + 1]), quint8(text[position + 2]));
}

QByteArray SiWordToText(quint16 value)
{
    QByteArray out;
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
    return out;
}

qint32 Si5CardNumber(int series, int low)
{
    // Series 0 and 1 add nothing to the number. Series 2 to 4 are put in front as a decimal digit:
    // series 3 with 12345 gives 312345.
    if (series <= 1)
        return low;
    if (series <= 4)
        return series * 100000 + low;
    return series * 65536 + low;
}

// The two top bits of PTD carry the code beyond 255: PTD 0x40 with CN 10 gives 266.
int SiControlCode(quint8 ptd, quint8 cn) { return (ptd >> 6) * 256 + cn; }

quint32 DecodeSiPunchTime(quint8 ptd, quint8 pth, quint8 ptl, bool reading24h)
{
    if (ptd == 0xEE && pth == 0xEE && ptl == 0xEE)
        return SiNoTime;
    // The two bytes count seconds within a half day, and bit 0 of PTD marks the second half. Bytes
    // 0E 10 are 3600, so 1:00, or 46800, so 13:00, when the bit is set and 24-hour reading is on.
    quint32 s = quint32(pth) << 8 | ptl;
    if ((ptd & 1) && reading24h)
        s += 43200;
    return s;
}

TTCardRecord DecodeTCardRecord(const quint8 *rec, bool reading24h, int currentYear)
{
    TTCardRecord t;
    t.Code = rec[0];
    // Returns with the code filled in but the record still marked empty, so a caller can tell a
    // slot without a time from one without a code.
    if (rec[3] == 0xEE && rec[4] == 0xEE)
        return t;
    t.Empty = false;
    // The card keeps four bits of the year, so the latest matching year not after the current one
    // is taken: 9 read in 2025 gives 2025, read in 2024 it gives 2009.
    const int y4 = (rec[3] >> 2) & 0x0F;
    t.Year = 2000 + y4;
    for (int base : {2016, 2032})
        if (base + y4 <= currentYear)
            t.Year = base + y4;
    // The month is split over two bytes. With low bits 01 in rec[3] and rec[4] at 0x9F, the month
    // is 6, the day 15, and the lowest bit marks the afternoon.
    t.Month = (rec[3] & 0x03) << 2 | rec[4] >> 6;
    t.Day = (rec[4] >> 1) & 0x1F;
    t.Seconds = quint32(rec[5]) << 8 | rec[6];
    if ((rec[4] & 1) && reading24h)
        t.Seconds += 43200;
    return t;
}

// Maps a card number to the series code by which page selection and decoding choose their layout.
// Numbers between the ranges, such as 3500000, give 0, and Si8Family then rejects the card.
int GetSiCardType(quint32 n)
{
    if (n >= 1 && n <= 499999)
        return 5;
    if (n >= 500000 && n <= 999999)
        return 6;
    if (n >= 1000000 && n <= 1999999)
        return 9;
    if (n >= 2000000 && n <= 2999999)
        return 8;
    if (n >= 4000000 && n <= 4999999)
        return 81;
    if (n >= 6000000 && n <= 6999999)
        return 91;
    if (n >= 7000001 && n <= 7999999)
        return 10;
    if (n >= 8000000 && n <= 8999999)
        return 101;
    if (n >= 9000000 && n <= 9999999)
        return 11;
    if (n >= 16711680 && n <= 16777215)
        return 61;
    return 0;
}

QString FillPercent(QString text, const QStringList &args)
{
    int at = 0;
    for (const QString &a : args) {
        const int s = text.indexOf(QStringLiteral("%s"), at);
        const int d = text.indexOf(QStringLiteral("%d"), at);
        const int pos = s < 0 ? d : (d < 0 ? s : qMin(s, d));
        if (pos < 0)
            break;
        text.replace(pos, 2, a);
        // The search goes on behind the inserted text, so a %s inside an argument is not filled by
        // the next one. Surplus arguments are ignored and surplus placeholders stay.
        at = pos + int(a.size());
    }
    return text;
}

std::function<void(const QString &text, const QString &key)> DefaultSiShowInformation()
{
    return ShowInformation;
}

void CheckSiCardFirmware(qint32 cardNo)
{
    const QString text = GetLangText(QStringLiteral("SI-průkaz %s vyžaduje verzi %s firmware SI jednotek"),
                                     QStringLiteral("SI-card %s requires new SI stations firmware %s"));
    // The two limits are tested independently: card 8000001 brings up both messages, each under
    // its own key.
    if (cardNo >= 1000000)
        EpunchPorts.SiShowInformation(FillPercent(text, {QString::number(cardNo), QStringLiteral("5")}),
                        QStringLiteral("SICard1000000"));
    if (cardNo >= 7000000)
        EpunchPorts.SiShowInformation(FillPercent(text, {QString::number(cardNo), QStringLiteral("5.74")}),
                        QStringLiteral("SICard7000000"));
}

namespace {

constexpr qint32 H = 6000; // hundredths in a minute

double DayHundredthsToRaceTime(const TClockTime &zero, qint32 t, qint32 period, bool addForAfternoonZero)
{
    // Times up to 20 minutes before zero stay negative, and earlier ones belong to the next
    // period. With zero at 10:00 and a period of 1440 minutes, 9:50 gives -10 minutes, while 9:30
    // gives 570 + 1440 - 600 = 1410.
    const qint32 z = (zero.hour * 60 + zero.minute) * H;
    // A 12-hour clock cannot show the afternoon, so half a day is added when zero lies there: zero
    // 13:00 and a reading of 1:30 give 810 - 780 = 30 minutes.
    if (addForAfternoonZero && zero.hour >= 12)
        t += 720 * H;
    const qint32 r = t > z - 20 * H ? t - z : t + period * H - z;
    return HundredthsToTime(r);
}

} // namespace

double DayTimeToRaceTime12h(const TClockTime &zero, double time)
{
    // NoPunchTime is caught before the conversion and yields 0; the tolerance allows for
    // floating-point error.
    return qAbs(time - NoPunchTime) < 0.001 ? 0 : DayHundredthsToRaceTime(zero, TimeToHundredths(time), 720, true);
}

double DayTimeToRaceTime24h(const TClockTime &zero, double time)
{
    return qAbs(time - NoPunchTime) < 0.001 ? 0 : DayHundredthsToRaceTime(zero, TimeToHundredths(time), 1440, false);
}

double DayHundredthsToRaceTime12h(const TClockTime &zero, qint32 hundredths)
{
    // Has no test for NoPunchTime, unlike the variant taking a time, so the caller must pass a
    // real time of day.
    return DayHundredthsToRaceTime(zero, hundredths, 720, true);
}

double DayHundredthsToRaceTime24h(const TClockTime &zero, qint32 hundredths)
{
    return DayHundredthsToRaceTime(zero, hundredths, 1440, false);
}

void TCardMemory::Clear()
{
    for (auto &b : Rows)
        b.fill(0);
}

quint8 TCardMemory::CardByte(int block, int k, int headerOffset) const
{
    // Card byte 0 lies in the row after the header: byte 0x16 with offset 2 is row 25. A place
    // outside the memory reads as 0, just like a stored zero.
    const int row = k + 1 + headerOffset;
    if (block < 0 || block > 7 || row < 1 || row > CardMemoryRows)
        return 0;
    return Rows[block][row];
}

void TCardMemory::SetCardBlock(int block, const QByteArray &bytes, int headerOffset)
{
    if (block < 0 || block > 7)
        return;
    for (int k = 0; k < bytes.size() && k + 1 + headerOffset <= CardMemoryRows; ++k)
        Rows[block][k + 1 + headerOffset] = quint8(bytes[k]);
}

int SiHeaderOffset(int protocolState, int cardKind)
{
    // These offsets must agree with the page checks: in state 5 the header and 128 card bytes make
    // the 132 or 133 rows the CRC covers, otherwise they precede the checksum row.
    if (protocolState == 5)
        return cardKind == ckSI5 ? 4 : 5;
    return cardKind == ckSI5 ? 1 : 2;
}

namespace {

bool IsLongSi8Series(int series) { return series == 10 || series == 101 || series == 11; }

} // namespace

// The order is the order of asking. Block 0 comes first because it holds the punch count, and the
// punch blocks follow in punch order, so reading can stop after the first few entries.
QList<int> SiPageBlocks(int cardKind, int series)
{
    if (cardKind == ckSI5)
        return {0};
    if (cardKind == ckSI6)
        return {0, 6, 7, 2, 3, 4, 5};
    if (IsLongSi8Series(series))
        return {0, 4, 5, 6, 7};
    return {0, 1};
}

// Counts the leading entries of SiPageBlocks that are needed, so block 0 must already be in
// memory. A block holds 32 punches: an SI6 with 40 gives 2 + 39 / 32 = 3 pages, blocks 0, 6 and 7.
int SiPagesToRead(int cardKind, int series, const TCardMemory &m, int ho)
{
    int pages;
    if (cardKind == ckSI5) {
        pages = 1;
    } else if (cardKind == ckSI6) {
        const int n = qMin<int>(m.CardByte(0, 0x12, ho), MaxCardPunches);
        pages = n == 0 ? 1 : 2 + (n - 1) / 32;
    } else {
        const int n = m.CardByte(0, 0x16, ho);
        // Block 0 of this series has room for 18 punches behind its other data, so the second page
        // is needed from the 19th on.
        if (series == 9)
            pages = n <= 18 ? 1 : 2;
        else if (IsLongSi8Series(series))
            pages = n == 0 ? 2 : 2 + (qMin(n, 128) - 1) / 32;
        else if (series == 91)
            pages = 2;
        else
            pages = n == 0 ? 1 : 2;
    }
    return qMin<int>(pages, int(SiPageBlocks(cardKind, series).size()));
}

TSiBasePage::TSiBasePage(int cardKind, int block) : m_kind(cardKind), m_block(block) {}

// Takes the answer in chunks of whatever size and returns true once the page has ended. Ended does
// not mean usable: a NAK, too many bytes or too many rows end it as well, so ask Good afterwards.
bool TSiBasePage::Feed(const QByteArray &bytes, TCardMemory &memory)
{
    if (m_ended)
        return true;
    QByteArray data = bytes;
    if (!m_started) {
        // A chunk may be cut between STX and the command byte, so bytes are gathered until the
        // pair is seen.
        m_pending.append(bytes);
        const char cmd = m_kind == ckSI5 ? 0x31 : 0x61;
        const int at = m_pending.indexOf(QByteArray{1, STX} + cmd);
        if (at < 0) {
            // Keep only a last STX that may begin the answer.
            if (m_pending.endsWith(STX))
                m_pending = QByteArray(1, STX);
            else
                m_pending.clear();
            return false;
        }
        // The answer's STX and command are not rows of the page.
        m_started = true;
        data = m_pending.mid(at + 2);
        m_pending.clear();
    }
    for (int i = 0; i < data.size(); ++i) {
        const quint8 c = quint8(data[i]);
        if (++m_handled > 512) {
            m_ended = true;
            break;
        }
        // A DLE makes the byte after it plain data, so a data byte equal to ETX or NAK does not
        // end the page. The flag holds for one byte, which lets DLE DLE deliver a DLE.
        const bool stuffed = m_afterDle;
        m_afterDle = false;
        if (!stuffed && c == quint8(DLE)) {
            m_afterDle = true;
            continue;
        }
        if (!stuffed && c == quint8(NAK)) {
            m_ended = true;
            break;
        }
        if (!stuffed && c < 0x20 && c != quint8(ETX))
            continue;
        if (m_rows >= CardMemoryRows) {
            // More than the rows hold: the page is not good.
            m_overflow = true;
            m_ended = true;
            break;
        }
        memory.Rows[m_block][++m_rows] = c;
        // The ETX has been stored as a row too; ChecksumHolds counts on that when it looks for the
        // checksum one row before the last.
        if (!stuffed && c == quint8(ETX)) {
            if (ChecksumHolds(memory) && !BlockMatches(memory)) {
                // A sound answer for another block, late from an earlier
                // request: ours may still follow.
                WriteLog(QStringLiteral("SI answer of block %1 while block %2 was asked: skipped")
                             .arg(memory.Rows[m_block][2]).arg(m_block), 1);
                m_started = false;
                m_rows = 0;
                m_handled = 0;
                // The rest of the chunk may already contain the wanted answer, so it is searched
                // afresh instead of being dropped.
                return Feed(data.mid(i + 1), memory);
            }
            m_received = true;
            m_ended = true;
            break;
        }
    }
    return m_ended;
}

bool TSiBasePage::BlockMatches(const TCardMemory &memory) const
{
    // An SI6 answer names its block in the row before the card's bytes.
    return m_kind != ckSI6 || memory.Rows[m_block][2] == m_block;
}

bool TSiBasePage::ChecksumHolds(const TCardMemory &memory) const
{
    const int ho = m_kind == ckSI5 ? 1 : 2;
    // An SI6 page has 2 header rows, 128 card bytes, the checksum in row 131 and the ETX in row
    // 132. Another length fails before the sum is formed over rows 1 to 130.
    const int last = m_rows - 1; // the checksum row before the ETX
    if (last != ho + 128 + 1)
        return false;
    const auto &rows = memory.Rows[m_block];
    quint32 sum = 0;
    for (int r = 1; r < last; ++r)
        sum += rows[r];
    return quint8(sum) == rows[last];
}

bool TSiBasePage::Good(const TCardMemory &memory) const
{
    return m_received && !m_overflow && ChecksumHolds(memory) && BlockMatches(memory);
}

TSiExtendedPage::TSiExtendedPage(int cardKind, int block) : m_kind(cardKind), m_block(block) {}

void TSiExtendedPage::Feed(const QByteArray &bytes, TCardMemory &memory)
{
    for (char ch : bytes) {
        if (m_seeking) {
            // After an answer of another block the next answer begins at its STX.
            m_seeking = ch != STX;
            continue;
        }
        // A leading STX is skipped once, at the first byte. This protocol has no stuffing, so the
        // same value later on is data and must be kept.
        if (m_first) {
            m_first = false;
            if (ch == STX)
                continue;
        }
        if (m_rows >= 135)
            return;
        memory.Rows[m_block][++m_rows] = quint8(ch);
        if (m_rows == 135 && CrcHolds(memory) && !BlockMatches(memory)) {
            // A sound answer for another block, late from an earlier request:
            // ours may still follow.
            WriteLog(QStringLiteral("SI answer of block %1 while block %2 was asked: skipped")
                         .arg(memory.Rows[m_block][5]).arg(m_block), 1);
            m_rows = 0;
            m_seeking = true;
        }
    }
}

bool TSiExtendedPage::BlockMatches(const TCardMemory &memory) const
{
    // SI6 and SI8-family answers name their block before the card's bytes.
    return m_kind == ckSI5 || memory.Rows[m_block][5] == m_block;
}

bool TSiExtendedPage::CrcHolds(const TCardMemory &memory) const
{
    // The CRC stands high byte first in the two rows behind the covered ones, which are rows 134
    // and 135 when 133 are covered.
    const int covered = m_kind == ckSI5 ? 132 : 133;
    const auto &rows = memory.Rows[m_block];
    return SiCrc(&rows[1], covered) == SiWord(rows[covered + 1], rows[covered + 2]);
}

bool TSiExtendedPage::Good(const TCardMemory &memory) const
{
    return Complete() && CrcHolds(memory) && BlockMatches(memory);
}

TSiDecodeContext SiDecodeContextOfStage()
{
    TSiDecodeContext c;
    c.Zero = TClockTime{quint8(StageZeroHour(CurrentStage)), quint8(StageZeroMinute(CurrentStage)), 0, 0};
    c.StageDate = StageDate(CurrentStage);
    c.Reading24h = SiReading24h;
    c.CurrentYear = FoundationPorts.ClockNow().date().year();
    return c;
}

namespace {

// Decodes one card through references, so memory, context and readout must outlive it. Layouts are
// written in card bytes and B adds the header offset, which keeps them the same for both
// protocols.
struct TDecode {
    const TCardMemory &m;
    int ho;
    const TSiDecodeContext &ctx;
    TCardReadout &r;
    QList<quint32> *raw;

    quint8 B(int block, int k) const { return m.CardByte(block, k, ho); }

    // A 4-byte record PTD CN PTH PTL at card byte k.
    void Record(int block, int k, TCardPunch &p, TClockTime &clock) const
    {
        p.Code = SiControlCode(B(block, k), B(block, k + 1));
        const quint32 s = DecodeSiPunchTime(B(block, k), B(block, k + 2), B(block, k + 3), ctx.Reading24h);
        // The code is kept, while time and clock stay as InitReadoutRecord left them.
        if (s == SiNoTime)
            return;
        p.Time = DayTimeToRaceTime24h(ctx.Zero, SecondsToMinSec(s));
        clock = SecondsToClock(s);
    }
    void Punch(int i, int block, int k) const
    {
        Record(block, k, r.Punches[i], r.PunchClocks[i]);
        // Appended even when the punch has no time, so that entry i - 1 stays the raw value of
        // punch i.
        if (raw)
            raw->append(DecodeSiPunchTime(B(block, k), B(block, k + 2), B(block, k + 3), ctx.Reading24h));
    }
    // SI5 16-bit time at k by the 12-hour rule; EE EE is no time.
    void Si5Time(int k, TCardPunch &p, TClockTime &clock) const
    {
        if (B(0, k) == 0xEE && B(0, k + 1) == 0xEE)
            return;
        const quint32 s = SiWord(B(0, k), B(0, k + 1));
        p.Time = DayTimeToRaceTime12h(ctx.Zero, SecondsToMinSec(s));
        clock = SecondsToClock(s);
    }
    QString Text(int from, int to) const
    {
        QByteArray bytes;
        for (int k = from; k <= to; ++k)
            bytes.append(char(B(0, k)));
        return FromCodePage(bytes).trimmed();
    }

    void Si5();
    void Si6();
    void Si8Family();
    void TCard(int n);
};

void TDecode::Si5()
{
    r.CardNo = Si5CardNumber(B(0, 6), SiWord(B(0, 4), B(0, 5)));
    r.HourMode = 12;
    // The card byte is one ahead of the number of punches, and the layout ends at 36.
    r.PunchCount = qMin(int(B(0, 0x17)) - 1, 36);
    for (int i = 1; i <= r.PunchCount; ++i) {
        if (i <= 30) {
            // Five 3-byte records follow the first byte of each 16-byte row: punch 7 lies at 0x20
            // + 16 + 1 + 3 = 0x34. Those first bytes hold the codes of punches 31 to 36, which
            // have no time.
            const int k = 0x20 + 16 * ((i - 1) / 5) + 1 + 3 * ((i - 1) % 5);
            r.Punches[i].Code = B(0, k);
            const quint32 s = SiWord(B(0, k + 1), B(0, k + 2));
            if (raw)
                raw->append(s);
            if (r.Punches[i].Code != 0) {
                r.Punches[i].Time = DayTimeToRaceTime12h(ctx.Zero, SecondsToMinSec(s));
                r.PunchClocks[i] = SecondsToClock(s);
            }
        } else {
            r.Punches[i].Code = B(0, 0x20 + 16 * (i - 31));
            if (raw)
                raw->append(SiNoTime);
        }
    }
    Si5Time(0x15, r.Finish, r.FinishClock);
    Si5Time(0x13, r.Start, r.StartClock);
    Si5Time(0x19, r.Check, r.CheckClock);
}

void TDecode::Si6()
{
    // Must match the block order in SiPageBlocks: punch 33 is the first one in block 7.
    static const int order[6] = {6, 7, 2, 3, 4, 5};
    r.CardNo = qint32(SiWord3(B(0, 0x0B), B(0, 0x0C), B(0, 0x0D)));
    r.HourMode = 24;
    r.PunchCount = qMin<int>(B(0, 0x12), MaxCardPunches);
    for (int i = 1; i <= r.PunchCount; ++i)
        Punch(i, order[(i - 1) / 32], 4 * ((i - 1) % 32));
    Record(0, 0x14, r.Finish, r.FinishClock);
    Record(0, 0x18, r.Start, r.StartClock);
    Record(0, 0x1C, r.Check, r.CheckClock);
    // Card bytes 30-43, 44-57 and 5C-7F, wherever the protocol's header puts them.
    r.CardText1 = Text(0x30, 0x43).left(30);
    r.CardText2 = Text(0x44, 0x57).left(30);
    r.CardText3 = Text(0x5C, 0x7F).left(36);
}

// The 25 records form a ring. The oldest one is found first, then the walk goes forward to the
// first record after the stage's zero, and from there to slot n, the last one written.
void TDecode::TCard(int n)
{
    std::array<TTCardRecord, 26> rec;
    for (int i = 1; i <= 25; ++i) {
        quint8 bytes[8];
        const int block = i <= 9 ? 0 : 1;
        // Nine records end block 0 and sixteen fill block 1: record 9 begins at byte 120, record
        // 10 at byte 0 of the next block.
        const int k = i <= 9 ? 0x38 + 8 * (i - 1) : 8 * (i - 10);
        for (int j = 0; j < 8; ++j)
            bytes[j] = B(block, k + j);
        rec[i] = DecodeTCardRecord(bytes, ctx.Reading24h, ctx.CurrentYear);
    }
    auto key = [&](int i) {
        const TTCardRecord &t = rec[i];
        // Packs date and seconds into one sortable number: 15 June 2024 at 3600 seconds is
        // 20240615003600. The start key below has to be built the same way.
        return qint64(t.Year) * 10000000000LL + qint64(t.Month) * 100000000LL + qint64(t.Day) * 1000000LL + t.Seconds;
    };
    int oldest = 0;
    for (int i = 1; i <= 25; ++i)
        if (rec[i].Code != 0 && !rec[i].Empty && (oldest == 0 || key(i) < key(oldest)))
            oldest = i;
    r.PunchCount = 0;
    if (oldest == 0 || n <= 0)
        return;
    const QDate d = ctx.StageDate;
    const qint64 startKey = qint64(d.year()) * 10000000000LL + qint64(d.month()) * 100000000LL
        + qint64(d.day()) * 1000000LL + (ctx.Zero.hour * 3600 + ctx.Zero.minute * 60);
    int s = 0;
    for (int step = 0, i = oldest; step < 25 && rec[i].Code != 0; ++step, i = i % 25 + 1) {
        if (!rec[i].Empty && key(i) > startKey) {
            s = i;
            break;
        }
    }
    // No record after the stage start: no punches.
    if (s == 0)
        return;
    // When the slots wrap, the count goes round the ring: from slot 23 to slot 2 it is 2 - 23 + 26
    // = 5, the slots 23, 24, 25, 1 and 2.
    const int count = qMin(n >= s ? n - s + 1 : n - s + 26, 25);
    for (int j = 1, i = s; j <= count; ++j, i = i % 25 + 1) {
        r.Punches[j].Code = rec[i].Code;
        if (!rec[i].Empty) {
            r.Punches[j].Time = DayTimeToRaceTime24h(ctx.Zero, SecondsToMinSec(rec[i].Seconds));
            r.PunchClocks[j] = SecondsToClock(rec[i].Seconds);
        }
        if (raw)
            raw->append(rec[i].Seconds);
    }
    r.PunchCount = count;
}

void TDecode::Si8Family()
{
    r.CardNo = qint32(SiWord3(B(0, 0x19), B(0, 0x1A), B(0, 0x1B)));
    r.HourMode = 24;
    const int series = GetSiCardType(quint32(r.CardNo));
    const int pointer = B(0, 0x16);
    switch (series) {
    case 9:
        r.PunchCount = qMin(pointer, 50);
        for (int i = 1; i <= r.PunchCount; ++i) {
            if (i <= 18)
                Punch(i, 0, 0x38 + 4 * (i - 1));
            else
                Punch(i, 1, 4 * (i - 19));
        }
        break;
    case 8:
        r.PunchCount = qMin(pointer, 30);
        for (int i = 1; i <= r.PunchCount; ++i)
            Punch(i, 1, 0x08 + 4 * (i - 1));
        break;
    case 81:
        r.PunchCount = qMin(pointer, 20);
        for (int i = 1; i <= r.PunchCount; ++i)
            Punch(i, 1, 0x30 + 4 * (i - 1));
        break;
    case 91:
        // The pointer is halved to get the last record's slot: 10 means slot 5.
        TCard(qMin(pointer / 2, 25));
        break;
    case 10:
    case 101:
    case 11:
        r.PunchCount = qMin(pointer, 128);
        for (int i = 1; i <= r.PunchCount; ++i)
            Punch(i, 4 + (i - 1) / 32, 4 * ((i - 1) % 32));
        break;
    default:
        // No layout is known for the card's punches.
        WriteLog(QStringLiteral("DecodeCardData: card %1 of no known series, read failed").arg(r.CardNo), 1);
        r.CardNo = -1;
        r.PunchCount = 0;
        return;
    }
    Record(0, 0x10, r.Finish, r.FinishClock);
    Record(0, 0x0C, r.Start, r.StartClock);
    Record(0, 0x08, r.Check, r.CheckClock);
    // Owner text: first field to CardText2, second to CardText1.
    QByteArray text;
    for (int k = 0x20; k < 128; ++k)
        text.append(char(B(0, k)));
    const QList<QByteArray> fields = text.split(';');
    // The piece behind the last semicolon is not taken, since other card data may follow the text
    // there. "A;B;rest" fills both fields, "A;rest" only CardText2.
    if (fields.size() >= 2) {
        r.CardText2 = FromCodePage(fields[0]).trimmed().left(30);
        if (fields.size() >= 3)
            r.CardText1 = FromCodePage(fields[1]).trimmed().left(30);
    }
}

} // namespace

qint32 DecodeCardData(const TCardMemory &memory, int cardKind, int headerOffset, const TSiDecodeContext &ctx,
                      TCardReadout &r, QList<quint32> *rawSeconds)
{
    // Clearing first lets the decoders return early and leave the remaining fields in their
    // initial state.
    InitReadoutRecord(r);
    r.CardText1.clear();
    r.CardText2.clear();
    r.CardText3.clear();
    if (rawSeconds)
        rawSeconds->clear();
    TDecode d{memory, headerOffset, ctx, r, rawSeconds};
    if (cardKind == ckSI5)
        d.Si5();
    else if (cardKind == ckSI6)
        d.Si6();
    else if (cardKind == ckSI8)
        d.Si8Family();
    else
        r.CardNo = -1;
    return r.CardNo;
}

QStringList ElPunchDiagnosticLines(int cardKind, const TCardReadout &r, const QList<quint32> &rawSeconds)
{
    QStringList lines;
    for (int i = 1; i <= r.PunchCount; ++i) {
        const quint32 s = i - 1 < rawSeconds.size() ? rawSeconds[i - 1] : SiNoTime;
        lines << QStringLiteral("%1   %2  %3%4")
                     .arg(i, 6)
                     .arg(r.Punches[i].Code)
                     .arg(r.Punches[i].Time, 7, 'f', 2)
                     .arg(s);
        // Shows the seconds again as their two bytes: 3600 is followed by 14 and 16.
        if (cardKind == ckSI5)
            lines << QStringLiteral("%1 %2 %3 sekundy").arg(s).arg(s >> 8 & 0xFF).arg(s & 0xFF);
    }
    return lines;
}

} // namespace vesk
