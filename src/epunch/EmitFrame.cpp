#include "epunch/EmitFrame.h"

#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "epunch/EpunchFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"

#include <QStringList>

namespace vesk {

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

quint8 EmitByteSum(const QByteArray &bytes, int count)
{
    quint32 s = 0;
    const int n = qMin(count, int(bytes.size()));
    for (int i = 0; i < n; ++i)
        s += quint8(bytes[i]);
    return quint8(s);
}

TEmitCut FindEmitFrame(const QByteArray &buf, int type)
{
    TEmitCut cut;
    if (type == 2) {
        const int etx = buf.lastIndexOf(char(0x03));
        if (etx < 0 || buf.size() <= 10)
            return cut;
        const int stx = buf.lastIndexOf(char(0x02), etx);
        if (stx < 0)
            return cut;
        return TEmitCut{TEmitCut::Text, stx, etx + 1};
    }
    const QByteArray marker = type == 0 ? QByteArray("\x20\x20") : QByteArray("\xFF\xFF");
    const int start = buf.indexOf(marker);
    if (start < 0)
        return cut;
    int length = EmitFrameLength0;
    TEmitCut::Kind kind = TEmitCut::Card;
    if (type == 1) {
        // FF FF FF FF, size, then 'M' for a card and 'S' for a status message.
        int q = start;
        while (q < buf.size() && quint8(buf[q]) == 0xFF)
            ++q;
        if (q + 1 >= buf.size())
            return cut;
        length = EmitFrameLength1;
        if (buf[q + 1] == 'S' && q - start == 4) {
            kind = TEmitCut::Status;
            length = EmitStatusLength1;
        }
    }
    if (buf.size() < start + length)
        return cut;
    return TEmitCut{kind, start, start + length};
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
        at = buf.lastIndexOf(marker);
        // Go back to the first byte of a run of markers.
        while (at > 0 && buf[at - 1] == marker[0])
            --at;
    }
    const int dropped = at < 0 ? int(buf.size()) : at;
    WriteLog(QStringLiteral("Emit: %1 bytes without a frame dropped").arg(dropped), 2);
    buf = at < 0 ? QByteArray() : buf.mid(at);
    if (buf.size() > EmitBufferLimit)
        buf.clear();
}

namespace {

// "Produced - Year: 1994+n" and "Produced - Week: nn" in the current
// language, made once per language and value.
const QString &ProducedText(bool year, quint8 value)
{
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
        const int summed = type == 0 ? 217 : 232;
        quint32 sum = 0;
        for (int i = 0; i < summed; ++i)
            sum += quint8(f[i] ^ mask);
        accepted = quint8(sum) == (type == 0 ? 0 : b(233));
    }
    const int cardAt = type == 0 ? 3 : 21;
    const int weekAt = type == 0 ? 7 : 24;
    const int yearAt = type == 0 ? 8 : 25;
    const int recordAt = type == 0 ? 11 : 30;
    r.CardNo = qint32(b(cardAt) | b(cardAt + 1) << 8 | b(cardAt + 2) << 16);
    r.HourMode = 0;
    r.CardText1 = ProducedText(true, b(yearAt));
    r.CardText2.clear();
    r.CardText3 = ProducedText(false, b(weekAt));
    r.Start.Time = 0.0;
    r.StartClock = TClockTime{0, 0, 0, 0};
    int n = 0;
    for (int i = 1; i <= 50; ++i) {
        const int at = recordAt + 3 * (i - 1);
        const int code = b(at);
        const quint32 seconds = quint32(b(at + 1) | b(at + 2) << 8);
        const double t = SecondsToMinSec(seconds);
        if (opt.FinishCode > 0 && code == opt.FinishCode) {
            r.Finish.Time = t;
            r.FinishClock = SecondsToClock(seconds);
        } else if (code >= 250 && code <= 253) {
            r.Check.Time = t;
            r.CheckClock = SecondsToClock(seconds);
        } else if ((code == 254 || code == 255) && !opt.Accept254_5) {
            continue;
        } else if (code > 0) {
            if (n >= MaxCardPunches)
                continue;
            ++n;
            r.Punches[n] = TCardPunch{code, t};
            r.PunchClocks[n] = SecondsToClock(seconds);
        } else if (i > 1) {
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
    r.CardNo = fields.size() >= 4 ? qint32(StrToIntRoundDef(fields[3].mid(1))) : 0;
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
            const QStringList p = field.mid(1).split(QLatin1Char('-'));
            if (p.size() != 3)
                return false;
            bool ok1, ok2;
            const int index = p[0].trimmed().toInt(&ok1);
            const int code = p[1].trimmed().toInt(&ok2);
            double t;
            if (!ok1 || !ok2 || !EmitClockText(p[2], t))
                return false;
            if (opt.FinishCode > 0 && code == opt.FinishCode && opt.ReadFinish) {
                r.Finish = TCardPunch{code, t};
                r.FinishClock = RealToClockTime(t);
            } else if (code == 0) {
                r.Start = TCardPunch{0, t};
                r.StartClock = RealToClockTime(t);
            } else if (code >= 250 && code <= 253) {
                if (index > checkIndex) {
                    checkIndex = index;
                    checkTime = t;
                    checkCode = code;
                }
            } else if (index >= 1 && index <= MaxCardPunches) {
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
