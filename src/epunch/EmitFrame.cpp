/*
 * Finds Emit frames in a raw byte buffer and decodes them into a card readout. FindEmitFrame cuts
 * out the first frame that passes its checks, DecodeEmitFrame or ParseEmitTextFrame fills a
 * cleared readout with times counted from the card's start, and ShiftEmitTimes then derives the
 * clocks from them. Reader types 0 and 1 send binary frames that begin with a two-byte marker,
 * type 2 sends text between STX and ETX. EmitTrimBuffer keeps a buffer without a finished frame
 * from growing on.
 */
#include "epunch/EmitFrame.h"

#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "epunch/EpunchFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace vesk {

// Gathers the settings into one value, so that finding, checking and decoding a frame go by the
// same options.
TEmitOptions EmitOptionsNow()
{
    TEmitOptions o;
    o.DoNotXor = EpunchMarkerExists(QStringLiteral("DoNotXor"));
    o.NoCheckSum = EpunchMarkerExists(QStringLiteral("DoNotCheckEmitCheckSum"));
    o.Accept254_5 = EpunchMarkerExists(QStringLiteral("Accept254-5"));
    o.FinishCode = GetU16(EventBuf, EventField::FinishControlCode);
    o.ReadFinish = GetU8(EventBuf, EventField::ReadFinishFromCard) != 0;
    return o;
}

namespace {

const QByteArray &EmitMarker(int type)
{
    // The search runs on the raw bytes. Type 0 arrives XOR DF, so its FF FF shows up as 20 20: FF
    // ^ DF is 20.
    static const QByteArray line0("\x20\x20"), ff("\xFF\xFF");
    return type == 0 ? line0 : ff;
}

// Sum modulo 256 of the 1-based bytes from..to, each XOR mask.
quint8 SumOf(const QByteArray &f, int from, int to, quint8 mask)
{
    // The cast at the end keeps the low byte: a sum of 768 gives 0, as 768 is 3 * 256, and 770
    // gives 2.
    quint32 s = 0;
    for (int i = from; i <= to; ++i)
        s += quint8(f[i - 1]) ^ mask;
    return quint8(s);
}

// An MTR status message: FF FF FF FF, size, 'S', ..., its sum in byte 58.
bool IsStatusHead(const QByteArray &buf, int at)
{
    // The sixth byte is read without a length test, so the caller must make sure that at + 6 bytes
    // are there.
    return buf.mid(at, 4) == QByteArray(4, char(0xFF)) && buf[at + 5] == 'S';
}

} // namespace

quint8 EmitByteSum(const QByteArray &bytes, int count) { return SumOf(bytes, 1, qMin(count, int(bytes.size())), 0); }

// For type 0 the unmasked bytes 1 to 217 must sum to 0 modulo 256, and so must the card's bytes 3
// to 10 by themselves. For type 1 the sum of bytes 1 to 232 must equal byte 233, and the card's
// bytes 21 to 26 must sum to 0. A frame that is too short fails.
bool EmitFrameChecksHold(const QByteArray &f, int type, const TEmitOptions &opt)
{
    if (type == 0) {
        if (f.size() < EmitFrameLength0)
            return false;
        const quint8 mask = opt.DoNotXor ? 0x00 : 0xDF;
        return SumOf(f, 1, 217, mask) == 0 && SumOf(f, 3, 10, mask) == 0;
    }
    if (f.size() < EmitFrameLength1)
        return false;
    return SumOf(f, 1, 232, 0) == quint8(f[232]) && SumOf(f, 21, 26, 0) == 0;
}

// Start and end count from 0, the end being one past the frame; an empty result means that no
// finished frame is there yet. The buffer is not changed: the caller removes the bytes.
TEmitCut FindEmitFrame(const QByteArray &buf, int type, const TEmitOptions &opt)
{
    if (type == 2) {
        if (buf.size() <= 10)
            return {};
        // The first ETX with an STX before it; an ETX without one ends a cut frame.
        for (int etx = buf.indexOf(char(0x03)); etx >= 0; etx = buf.indexOf(char(0x03), etx + 1)) {
            // The nearest STX before the ETX counts: with STX at 0 and 6 and ETX at 30 the cut
            // runs from 6 to 31, and the broken frame at 0 is passed over.
            const int stx = buf.lastIndexOf(char(0x02), etx);
            if (stx >= 0)
                return TEmitCut{TEmitCut::Text, stx, etx + 1};
        }
        return {};
    }
    const QByteArray &marker = EmitMarker(type);
    for (int at = buf.indexOf(marker); at >= 0; at = buf.indexOf(marker, at + 1)) {
        TEmitCut::Kind kind = TEmitCut::Card;
        int length = type == 0 ? EmitFrameLength0 : EmitFrameLength1;
        if (type == 1) {
            // Byte at + 5 tells a status message from a card, and the two differ in length, so
            // nothing is decided before six bytes are there.
            if (buf.size() < at + 6)
                return {};
            if (IsStatusHead(buf, at)) {
                kind = TEmitCut::Status;
                length = EmitStatusLength1;
            }
        }
        // A later candidate of the same kind ends later still: wait for more bytes.
        if (buf.size() < at + length)
            return {};
        const QByteArray frame = buf.mid(at, length);
        // The marker's bytes can also occur inside data, so a candidate must pass its sums; after
        // a failed one the search goes on one byte later. With NoCheckSum the first marker with
        // enough bytes behind it is taken as a frame.
        const bool good = opt.NoCheckSum
            || (kind == TEmitCut::Status ? SumOf(frame, 1, 57, 0) == quint8(frame[57])
                                         : EmitFrameChecksHold(frame, type, opt));
        if (good)
            return TEmitCut{kind, at, at + length};
    }
    return {};
}

void EmitTrimBuffer(QByteArray &buf, int type)
{
    if (buf.size() <= EmitBufferLimit)
        return;
    int at;
    if (type == 2)
        at = buf.lastIndexOf(char(0x02));
    else {
        const QByteArray marker = type == 0 ? QByteArray("\x20\x20") : QByteArray("\xFF\xFF");
        // The last marker may begin a frame that is still arriving, so the rest is kept from
        // there. In a run of FF at 500 to 503 lastIndexOf gives 502, and the loop goes back to
        // 500.
        at = buf.lastIndexOf(marker);
        // Go back to the first byte of a run of markers.
        while (at > 0 && buf[at - 1] == marker[0])
            --at;
    }
    const int dropped = at < 0 ? int(buf.size()) : at;
    WriteLog(QStringLiteral("Emit: %1 bytes without a frame dropped").arg(dropped), 2);
    buf = at < 0 ? QByteArray() : buf.mid(at);
    // The kept rest can itself be over the limit, such as text after an STX whose ETX never came;
    // then nothing is kept.
    if (buf.size() > EmitBufferLimit)
        buf.clear();
}

namespace {

// "Produced - Year: 1994+n" and "Produced - Week: nn" in the current
// language, made once per language and value.
const QString &ProducedText(bool year, quint8 value)
{
    // Starts at a value meant to match no language. A change of language empties the whole table,
    // and the texts are made again when asked for. The returned reference points into this table,
    // so a caller that keeps the text must copy it.
    static int language = -1;
    static QString texts[2][256];
    if (language != int(AppConfig.Language)) {
        language = AppConfig.Language;
        for (auto &kind : texts)
            for (QString &t : kind)
                t.clear();
    }
    QString &text = texts[year ? 1 : 0][value];
    if (text.isEmpty()) {
        const QString produced = GetLangText(QStringLiteral("Vyrobeno"), QStringLiteral("Produced")) + QStringLiteral(" - ");
        text = year ? produced + GetLangText(QStringLiteral("Rok"), QStringLiteral("Year")) + QStringLiteral(": ")
                + QString::number(1994 + value)
                    : produced + GetLangText(QStringLiteral("Týden"), QStringLiteral("Week")) + QStringLiteral(": ")
                + QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
    return text;
}

} // namespace

// Fills r even when the checks fail, so only the result says whether r may be used. r must come in
// cleared by InitReadoutRecord: finish, check and unused punch slots are not reset here.
bool DecodeEmitFrame(const QByteArray &in, int type, const TEmitOptions &opt, TCardReadout &r)
{
    const int length = type == 0 ? EmitFrameLength0 : EmitFrameLength1;
    if (in.size() < length)
        return false;
    // A frame of reader type 0 arrives with every byte XOR DF.
    const quint8 mask = type == 0 && !opt.DoNotXor ? 0xDF : 0x00;
    const auto *f = reinterpret_cast<const quint8 *>(in.constData());
    auto b = [&](int pos) { return quint8(f[pos - 1] ^ mask); }; // 1-based
    bool accepted;
    if (opt.NoCheckSum) {
        WriteLog(QStringLiteral("Emit frame taken without its checksum (DoNotCheckEmitCheckSum)"), 1);
        accepted = true;
    } else {
        accepted = EmitFrameChecksHold(in, type, opt);
    }
    // Type 1: the head (26 bytes) ends with the card's check byte; record 1 follows it.
    const int cardAt = type == 0 ? 3 : 21;
    const int weekAt = type == 0 ? 7 : 24;
    const int yearAt = type == 0 ? 8 : 25;
    const int recordAt = type == 0 ? 11 : 27;
    // Low byte first: 40 E2 01 is 0x01E240, card 123456.
    r.CardNo = qint32(b(cardAt) | b(cardAt + 1) << 8 | b(cardAt + 2) << 16);
    r.HourMode = 0;
    r.CardText1 = ProducedText(true, b(yearAt));
    r.CardText2.clear();
    r.CardText3 = ProducedText(false, b(weekAt));
    // The card counts its times from the start, so the start is 0 here; ShiftEmitTimes later gives
    // it a real clock.
    r.Start.Time = 0.0;
    r.StartClock = TClockTime{0, 0, 0, 0};
    int n = 0;
    for (int i = 1; i <= 50; ++i) {
        // Each record has three bytes, the code and then the seconds with the low byte first: 1F
        // 7D 00 is code 31 at 125 s, which is 2.05.
        const int at = recordAt + 3 * (i - 1);
        const int code = b(at);
        const quint32 seconds = quint32(b(at + 1) | b(at + 2) << 8);
        const double t = SecondsToMinSec(seconds);
        if (code >= 250 && code <= 253) {
            // A history card (MTR) begins with such a record at time 0, left
            // from its clearing: the run's punches follow it.
            if (i == 1 && seconds == 0)
                continue;
            // The reader's own record, also where the event names its code
            // as the finish: the records after it are older uses of the card.
            r.Check.Time = t;
            r.CheckClock = SecondsToClock(seconds);
            if (code == opt.FinishCode) {
                r.Finish.Time = t;
                r.FinishClock = r.CheckClock;
            }
            break;
        } else if (opt.FinishCode > 0 && code == opt.FinishCode) {
            // The finish takes no punch slot and does not end the list; a later finish record
            // replaces an earlier one.
            r.Finish.Time = t;
            r.FinishClock = SecondsToClock(seconds);
        } else if ((code == 254 || code == 255) && !opt.Accept254_5) {
            // Passed over without ending the list. With Accept254_5 these two codes are stored as
            // punches.
            continue;
        } else if (code > 0) {
            if (n >= MaxCardPunches)
                continue;
            // Counted up only for stored punches, so the slots fill from 1 without gaps whatever
            // was skipped.
            ++n;
            r.Punches[n] = TCardPunch{code, t};
            r.PunchClocks[n] = SecondsToClock(seconds);
        } else if (i > 1) {
            // Code 0 ends the used records, except in the first place, where it is passed over.
            break;
        }
    }
    r.PunchCount = n;
    return accepted;
}

namespace {

// "h:m:s" or "h.m.s" to minutes.seconds; false when a part is no number.
bool EmitClockText(const QString &text, double &out)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(':'));
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    bool ok1, ok2, ok3;
    const int h = parts[0].toInt(&ok1);
    const int m = parts[1].toInt(&ok2);
    const int s = parts[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return false;
    // For example 1:02:05 gives 60 + 2 + 0.05, which is 62.05.
    out = h * 60 + m + s / 100.0;
    return true;
}

} // namespace

bool ParseEmitTextFrame(const QByteArray &frame, const TEmitOptions &opt, TCardReadout &r,
                        const std::function<void()> &onReadField)
{
    QByteArray body = frame;
    if (body.startsWith(char(0x02)))
        body.remove(0, 1);
    if (body.endsWith(char(0x03)))
        body.chop(1);
    const QStringList fields = QString::fromLatin1(body).split(QLatin1Char('\t'));
    r.CardNo = 0;
    // The fourth field, without its first character, gives the number to begin with; an S field
    // replaces it.
    if (fields.size() >= 4) {
        // A number no card carries is a damaged frame, not a card.
        const double card = std::nearbyint(StrToReal(fields[3].mid(1)));
        // Written as a negated comparison so that NaN is refused as well.
        if (!(std::fabs(card) <= std::numeric_limits<qint32>::max()))
            return false;
        r.CardNo = qint32(card);
    }
    r.HourMode = 0;
    r.FinishClock = r.StartClock = r.CheckClock = NoClockTime;
    int checkIndex = -1;
    double checkTime = 0;
    int checkCode = 0;
    for (const QString &field : fields) {
        if (field.isEmpty())
            continue;
        const QChar kind = field[0];
        if (kind == QLatin1Char('I')) {
            if (onReadField)
                onReadField();
        } else if (kind == QLatin1Char('S')) {
            bool ok;
            const qint32 n = field.mid(1).trimmed().toInt(&ok);
            if (!ok)
                return false;
            r.CardNo = n;
        } else if (kind == QLatin1Char('P')) {
            // A field P3-45-0:12:30 means slot 3, code 45, time 12.30.
            const QStringList p = field.mid(1).split(QLatin1Char('-'));
            if (p.size() != 3)
                return false;
            bool ok1, ok2;
            const int index = p[0].trimmed().toInt(&ok1);
            const int code = p[1].trimmed().toInt(&ok2);
            double t;
            if (!ok1 || !ok2 || !EmitClockText(p[2], t))
                return false;
            // Without ReadFinish the finish code is no finish here, and the punch goes through the
            // tests below like any other.
            const bool finish = opt.FinishCode > 0 && code == opt.FinishCode && opt.ReadFinish;
            const auto takeFinish = [&] {
                r.Finish = TCardPunch{code, t};
                r.FinishClock = RealToClockTime(t);
            };
            if (code >= 250 && code <= 253) {
                // A reader's record is a check, never a control: also where
                // the event names its code as the finish.
                if (finish)
                    takeFinish();
                // The record with the highest index wins, in whatever order they come; -1 stands
                // for none so far.
                if (index > checkIndex) {
                    checkIndex = index;
                    checkTime = t;
                    checkCode = code;
                }
            } else if (finish) {
                takeFinish();
            } else if (code == 0) {
                r.Start = TCardPunch{0, t};
                r.StartClock = RealToClockTime(t);
            } else if (index >= 1 && index <= MaxCardPunches) {
                // The frame's own index picks the slot, and PunchCount becomes the highest index.
                // Slots left out keep NoPunchTime from the clearing, and ShiftEmitTimes passes
                // over them.
                r.Punches[index] = TCardPunch{code, t};
                r.PunchClocks[index] = RealToClockTime(t);
                r.PunchCount = qMax(r.PunchCount, index);
            }
        }
    }
    if (checkIndex >= 0) {
        r.Check = TCardPunch{checkCode, checkTime};
        r.CheckClock = RealToClockTime(checkTime);
    }
    return true;
}

void ShiftEmitTimes(TCardReadout &r, double cardStart)
{
    // Both values are minutes.seconds: a start of 630.00 and a punch at 2.05 give 632.05, the
    // clock 10:32:05. Only the clocks are written; the Time fields go on counting from the start.
    auto shifted = [&](double t) { return RealToClockTime(AddTimes(t, cardStart)); };
    for (int i = 1; i <= qMin(r.PunchCount, MaxCardPunches); ++i)
        if (r.Punches[i].Time < NoPunchTime)
            r.PunchClocks[i] = shifted(r.Punches[i].Time);
    r.StartClock = RealToClockTime(cardStart);
    if (r.Finish.Time < NoPunchTime)
        r.FinishClock = shifted(r.Finish.Time);
    if (r.Check.Time < NoPunchTime)
        r.CheckClock = shifted(r.Check.Time);
}

} // namespace vesk
