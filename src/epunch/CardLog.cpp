/*
 * Writes card readouts to log files, one text line per card, and reads such lines back into
 * readouts. TCardLogWriter queues a line before writing it, so a line the disk refuses waits and
 * goes out later in its order; lines left by a destroyed writer pass to one shared writer that
 * retries on a timer. Reading goes by byte offsets: TakeCardLogLine cuts a line, ParseCardLogLine
 * picks one of three layouts, and a pointer file keeps the offset. Columns written by
 * ComposeCardLogLine must match those read by ParseV1. Race times are doubles of minutes with
 * seconds as hundredths, so 62.30 is 62 minutes 30 seconds.
 */
#include "epunch/CardLog.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/EpunchFiles.h"
#include "epunch/SiCard.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "results/ClassRankLists.h"
#include "foundation/FoundationPorts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace vesk {

// Skips the first three characters, so "COM12" gives 12. A name with no plain number after them
// gives 0.
int PortOfDeviceName(const QString &deviceName)
{
    return deviceName.mid(3).toInt();
}

namespace {

QString IniString(const QString &section, const QString &key)
{
    return IniFile(UserIniPath()).ReadString(section, key, QString());
}

// Read from the settings at each call, so a change of the option takes effect with the next file
// name or context.
bool RacomModeOn() { return ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("RacomEPL"), false); }

// EventBasePath is a path with the beginning of a file name, not a folder: the callers append
// directly to it. The short form keeps the part after the last slash.
QString Base(bool fullPath)
{
    return fullPath ? EventBasePath : QFileInfo(EventBasePath).fileName();
}

// Stage and lane are joined without a separator: stage 2, lane 1 gives "21".
QString StageLane(int lane) { return QString::number(CurrentStage) + QString::number(lane); }

} // namespace

// Stage 2, lane 1 and port 3 give the event's base name followed by "21COM3.EPL". In RACOM mode a
// caller that asks for the shared file gets the name from the settings as it stands there, and
// lane, port and fullPath play no part.
QString GetCardLogFileName(int lane, int port, bool fullPath, bool sharedFile)
{
    if (sharedFile && RacomModeOn())
        return IniString(QStringLiteral("Options"), QStringLiteral("RacomEPLFile"));
    return Base(fullPath) + StageLane(lane) + QStringLiteral("COM") + QString::number(port) + QStringLiteral(".EPL");
}

QString GetCardLogPointerFileName(int lane, int port, bool fullPath, bool sharedFile)
{
    if (sharedFile && RacomModeOn())
        return Base(fullPath) + StageLane(lane) + QStringLiteral(".RPC");
    // The shared file is refused here, so the name is sure to end in ".EPL" and the last letter
    // can be replaced: "21COM3.EPL" becomes "21COM3.EPC". Each log thus has its own pointer beside
    // it.
    QString name = GetCardLogFileName(lane, port, fullPath, false);
    name[name.size() - 1] = QLatin1Char('C');
    return name;
}

QString GetCardAssignLogFileName(int lane, bool fullPath)
{
    return Base(fullPath) + StageLane(lane) + QStringLiteral(".CAR");
}

// This name carries the folder in every case; there is no short form as for the card logs.
QString GetFinishTimesLogFileName(int lane)
{
    return QFileInfo(EventBasePath).path() + QLatin1Char('/') + QFileInfo(EventBasePath).fileName() + StageLane(lane)
        + QStringLiteral(".FTL");
}

QString GetFinishInfoLogFileName(int lane)
{
    return EventBasePath + QStringLiteral("-finish") + StageLane(lane) + QStringLiteral(".log");
}

namespace {

// value right-aligned in width (wider when it needs more), as arg(value, width).
char *WriteRightAligned(char *out, qint32 value, int width)
{
    // Room for the longest value: ten digits and a sign. The digits are produced from the last to
    // the first and copied out backwards below.
    char digits[12];
    int n = 0;
    const bool negative = value < 0;
    // The sign is removed in unsigned arithmetic, because negating the lowest qint32 as a signed
    // number would overflow.
    quint32 v = negative ? 0u - quint32(value) : quint32(value);
    // The loop body runs at least once, so 0 is written as "0" and not as blanks.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        digits[n++] = '-';
    // Pads when the number is shorter than the width: 42 in width 5 gives three blanks and "42". A
    // longer number is written whole and pushes the rest of the line to the right.
    for (int i = n; i < width; ++i)
        *out++ = ' ';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// A punch code right-aligned in 4.
char *WriteCode(char *out, qint32 code)
{
    // The fast path below has exactly four places. Negative and longer codes go through the
    // general writer, which may take more than four.
    if (code < 0 || code > 9999)
        return WriteRightAligned(out, code, 4);
    // The code is split into two pairs looked up in the digit table, with blanks for leading
    // zeros: 105 gives hi 1 and lo 5, written " 105"; 7 gives three blanks and "7".
    const int hi = code / 100, lo = code % 100;
    out[0] = hi >= 10 ? TwoDigitTable[2 * hi] : ' ';
    out[1] = hi > 0 ? TwoDigitTable[2 * hi + 1] : ' ';
    out[2] = code >= 10 ? TwoDigitTable[2 * lo] : ' ';
    out[3] = TwoDigitTable[2 * lo + 1];
    return out + 4;
}

// Needs a value from 0 to 99; a larger one would give a character that is not a digit.
char *WriteTwoDigits(char *out, int v)
{
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
    return out + 2;
}

char *WriteText(char *out, const char *text, int size)
{
    for (int i = 0; i < size; ++i)
        out[i] = text[i];
    return out + size;
}

// "yyyy.MM.ddTHH:mm:ss" of now.
QByteArray LogStamp(const QDateTime &now)
{
    const QDate d = now.date();
    // The digit writer below holds four-digit years. An invalid time or a year outside 1 to 9999
    // goes through Qt's formatting, so the stamp may then have another length than 19.
    if (!now.isValid() || d.year() < 1 || d.year() > 9999)
        return (now.toString(QStringLiteral("yyyy.MM.dd")) + QLatin1Char('T') + now.toString(QStringLiteral("HH:mm:ss")))
            .toLatin1();
    const QTime t = now.time();
    QByteArray s(19, Qt::Uninitialized);
    char *p = s.data();
    // The year goes out in two halves: 2024 as 20 and 24.
    p = WriteTwoDigits(p, d.year() / 100);
    p = WriteTwoDigits(p, d.year() % 100);
    *p++ = '.';
    p = WriteTwoDigits(p, d.month());
    *p++ = '.';
    p = WriteTwoDigits(p, d.day());
    *p++ = 'T';
    p = WriteTwoDigits(p, t.hour());
    *p++ = ':';
    p = WriteTwoDigits(p, t.minute());
    *p++ = ':';
    WriteTwoDigits(p, t.second());
    return s;
}

// The line's characters (all ASCII), with CR LF when crlf is set.
QByteArray ComposeCardLogLine(const TCardReadout &r, int system, const QDateTime &now, bool crlf)
{
    // Fields have fixed columns, counted from 1: stamp 4-22, card number 24-33, hour mode 35-37,
    // check 41-48, start 52-59, finish 63-70, punch count 72-74, then 13 columns for each punch.
    // ParseV1 reads by these numbers, so a change of width here breaks the reading of the log.
    const QByteArray stamp = LogStamp(now);
    // Keeps the loop inside the punch array and the buffer size sensible for a count that is
    // negative or too high. The line itself still shows the count as read from the card.
    const int n = qMax(0, qMin(r.PunchCount, MaxCardPunches));
    // Each number takes at most 11 characters.
    QByteArray out(int(stamp.size()) + 80 + 20 * n, Qt::Uninitialized);
    char *const begin = out.data();
    char *p = WriteText(begin, "v1 ", 3);
    p = WriteText(p, stamp.constData(), int(stamp.size()));
    *p++ = ' ';
    p = WriteRightAligned(p, r.CardNo, 10);
    *p++ = ' ';
    // Three characters in each case; ParseV1 reads the first two as a number, so "000" gives 0,
    // "24h" 24 and "12h" 12. A mode other than 0 and 24 is written as 12 hours.
    p = WriteText(p, r.HourMode == 0 ? "000" : r.HourMode == 24 ? "24h" : "12h", 3);
    *p++ = ' ';
    *p++ = system == sysEmit ? 'R' : 'C';
    *p++ = '/';
    p = WriteClockLogText(p, r.CheckClock);
    p = WriteText(p, " S/", 3);
    p = WriteClockLogText(p, r.StartClock);
    p = WriteText(p, " F/", 3);
    p = WriteClockLogText(p, r.FinishClock);
    *p++ = ' ';
    p = WriteRightAligned(p, r.PunchCount, 3);
    // Punches are counted from 1; index 0 of the arrays is not used.
    for (int i = 1; i <= n; ++i) {
        p = WriteCode(p, r.Punches[i].Code);
        *p++ = '/';
        p = WriteClockLogText(p, r.PunchClocks[i]);
    }
    if (crlf)
        p = WriteText(p, "\r\n", 2);
    // The buffer was made for the widest case and left uninitialized, so the unused tail must be
    // cut off.
    out.truncate(p - begin);
    return out;
}

} // namespace

QString CardLogLine(const TCardReadout &r, int system, const QDateTime &now)
{
    return QString::fromLatin1(ComposeCardLogLine(r, system, now, false));
}

QByteArray CardLogLineBytes(const TCardReadout &r, int system, const QDateTime &now)
{
    return ComposeCardLogLine(r, system, now, true);
}

// The composed line is ASCII, so its bytes can go to the file directly when the code page keeps
// ASCII as it is. Otherwise the text is converted, and the line end is added after the conversion.
QByteArray CardLogRecordBytes(const TCardReadout &r, int system, const QDateTime &now)
{
    if (!CodePageKeepsAscii())
        return ToCodePage(CardLogLine(r, system, now)) + "\r\n";
    return CardLogLineBytes(r, system, now);
}

namespace {

// The writers alive now, not owned by the list. As a local static it exists before the first
// writer has finished its construction, and so it also outlives static writers, whose destructors
// still remove themselves from it.
QList<const TCardLogWriter *> &CardLogWriters()
{
    static QList<const TCardLogWriter *> writers;
    return writers;
}

QString CardLogCannotWrite(const QString &fileName, const QString &cause)
{
    return FormatPercentS(GetLangText(QStringLiteral("Nelze zapsat do souboru %s: %s"),
                                      QStringLiteral("Cannot write to file %s: %s")),
                          {fileName, cause});
}

} // namespace

namespace {

// The lines of stations that went (their window was closed) while they held
// some: the program writes them on until it ends.
struct TOrphanCardLines {
    // An ordinary writer, so it is in the list of writers too, and HeldByAll counts its lines.
    TCardLogWriter Writer;
    // The timer belongs to the application object and is deleted with it; QPointer then shows null
    // here, not a dangling pointer.
    QPointer<QTimer> Retry;
};

TOrphanCardLines &OrphanCardLines()
{
    static TOrphanCardLines orphans;
    return orphans;
}

} // namespace

TCardLogWriter::TCardLogWriter() { CardLogWriters().append(this); }

TCardLogWriter::~TCardLogWriter()
{
    // Comes before any return, so that HeldByAll cannot meet a pointer to a destroyed writer.
    CardLogWriters().removeAll(this);
    // With no lines held there is nothing to hand on, and without the application object there is
    // nothing to own the retry timer.
    if (m_held.isEmpty() || !QCoreApplication::instance())
        return;
    TOrphanCardLines &orphans = OrphanCardLines();
    // The shared writer has nobody to hand its lines to; adding them to itself would lose them
    // without a word.
    if (this == &orphans.Writer) {
        // The last trace of cards that never reached their log.
        for (const THeldLine &held : std::as_const(m_held))
            WriteLog(QStringLiteral("Card log line lost (%1): %2").arg(held.File, QString::fromLatin1(held.Bytes).trimmed()), 0);
        return;
    }
    // Added behind lines taken over earlier, so the order within each source stays. The cause goes
    // along so that an unchanged error is not logged again.
    orphans.Writer.m_held += m_held;
    orphans.Writer.m_cause = m_cause;
    // One timer serves all lines taken over. It tries once a second, stops when Flush has emptied
    // the queue and is started again by the next writer that leaves lines behind.
    if (!orphans.Retry) {
        orphans.Retry = new QTimer(QCoreApplication::instance());
        orphans.Retry->setInterval(1000);
        QObject::connect(orphans.Retry, &QTimer::timeout, [] {
            TOrphanCardLines &o = OrphanCardLines();
            if (o.Writer.Flush() && o.Retry)
                o.Retry->stop();
        });
    }
    orphans.Retry->start();
}

// Goes to the file of this lane and port, even in RACOM mode, since the shared file is not asked
// for.
bool TCardLogWriter::Write(int lane, int port, int system, const TCardReadout &r)
{
    return WriteBytes(GetCardLogFileName(lane, port, true, false),
                      CardLogRecordBytes(r, system, FoundationPorts.ClockNow()));
}

bool TCardLogWriter::WriteBytes(const QString &fileName, const QByteArray &bytes)
{
    // The copy on the backup drive goes at once: it may be all that keeps
    // the card while the event's disk is full.
    AppendJournalBackupCopy(fileName, bytes);
    // The new line is queued even when the disk works, because Flush starts at the front: lines
    // held from earlier are written first and the log keeps the order of readout. True therefore
    // means that nothing is left waiting, not just that this line was written.
    m_held.append({fileName, bytes});
    return Flush();
}

// Writes from the front and stops at the first failure, so no later line overtakes an earlier one,
// even one meant for another file. A line is removed after its write succeeded; a failure keeps it
// for the next call.
bool TCardLogWriter::Flush()
{
    while (!m_held.isEmpty()) {
        const THeldLine &held = m_held.first();
        QString cause;
        if (!AppendJournalBytesQuietly(held.File, held.Bytes, cause)) {
            const QString text = CardLogCannotWrite(held.File, cause);
            // Flush may be tried every second for a long time. Logging a changed text alone keeps
            // the same error from filling the program log.
            if (text != m_cause)
                WriteLog(QStringLiteral("Card log: %1 line(s) held: %2").arg(m_held.size()).arg(text), 1);
            m_cause = text;
            return false;
        }
        m_held.removeFirst();
        // The recovery is reported once, when the last held line is out, and the cleared cause
        // lets the same error be logged again if it returns.
        if (m_held.isEmpty() && !m_cause.isEmpty()) {
            WriteLog(QStringLiteral("Card log: the held lines are written"), 1);
            m_cause.clear();
        }
    }
    return true;
}

// The cause returned is that of the first writer that holds lines. A string that is not empty on
// entry is kept, so callers should pass an empty one.
int TCardLogWriter::HeldByAll(QString *cause)
{
    int held = 0;
    for (const TCardLogWriter *w : std::as_const(CardLogWriters())) {
        if (cause && cause->isEmpty() && w->Held() > 0)
            *cause = w->Cause();
        held += w->Held();
    }
    return held;
}

// A single attempt without a queue: when the write fails the line is not kept for later, and the
// caller learns it from the result. The backup copy is written in either case. cause is set on
// failure and left alone on success.
bool WriteCardLogLine(int lane, int port, int system, const TCardReadout &r, QString *cause)
{
    const QString fileName = GetCardLogFileName(lane, port, true, false);
    const QByteArray bytes = CardLogRecordBytes(r, system, FoundationPorts.ClockNow());
    QString error;
    const bool ok = AppendJournalBytesQuietly(fileName, bytes, error);
    AppendJournalBackupCopy(fileName, bytes);
    if (!ok && cause)
        *cause = CardLogCannotWrite(fileName, error);
    return ok;
}

// A missing file counts as empty, so a log that nobody has written yet needs no special case.
qint64 CardLogFileSize(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.size() : 0;
}

// Takes one line starting at offset; the caller moves on by consumed, which includes the line end.
// "abc" with CR LF gives the line "abc" and consumed 5. False always comes with consumed 0, so the
// same place can be tried again later.
bool TakeCardLogLine(const QString &fileName, qint64 offset, QString &line, qint64 &consumed)
{
    line.clear();
    consumed = 0;
    QFile f(fileName);
    if (offset < 0 || !f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return false;
    // A line far longer than any card needs is taken as it is, so that a
    // log without line ends cannot stop the reader for good.
    constexpr qint64 MaxLine = 64 * 1024;
    const QByteArray bytes = f.read(MaxLine);
    qsizetype end = bytes.indexOf('\n');
    if (end < 0) {
        // No line end yet and less than the limit read: the line may still be in the middle of
        // being written, so it is left for a later call. At the end of the file this is also the
        // answer, with no bytes read.
        if (bytes.size() < MaxLine)
            return false;
        // The whole block of 65536 bytes becomes the line, and consumed moves the reader past it.
        end = bytes.size() - 1;
    }
    consumed = end + 1;
    QByteArray text = bytes.left(end + 1);
    // Tested, not assumed, because a block taken for its length may end in any character, which
    // must then stay.
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.endsWith('\r'))
        text.chop(1);
    line = QString::fromLatin1(text);
    return true;
}

// Collects the settings of the event and the current stage that the decoding needs, so the parsers
// do not read them themselves. The values are fixed at this moment; the start lookup below asks
// for the current stage at the time it is called.
TCardLogContext CardLogContextNow()
{
    TCardLogContext c;
    c.PunchingSystem = PunchingSystem();
    c.Zero = TClockTime{quint8(StageZeroHour(CurrentStage)), quint8(StageZeroMinute(CurrentStage)), 0, 0};
    c.RacomMode = RacomModeOn();
    c.ReadStartFromCard = GetU8(EventBuf, EventField::ReadStartFromCard) != 0;
    c.RunStartOfCard = [](qint32 cardNo) {
        try {
            // The lookup loads the run into the shared RunBuf, so decoding a line may replace the
            // run a caller had there.
            if (cardNo <= 0 || !LoadRunByCard(CurrentStage, cardNo))
                return NoPunchTime;
        } catch (const std::exception &e) {
            // No event open, or its runs cannot be read: the card has no known start.
            WriteLog(QStringLiteral("Run of card %1 not looked up: %2").arg(cardNo).arg(QString::fromLocal8Bit(e.what())), 1);
            return NoPunchTime;
        }
        const TPackedTime p = ReadPackedTime(RunBuf, RunField::StartTime);
        // An empty start is turned into NoPunchTime, the value EmitReferenceTime tests to fall
        // back to 0.
        return IsNoTime(p) ? NoPunchTime : PackedTimeToReal(p);
    };
    return c;
}

namespace {

// "hh:mm:ss" of ASCII digits at c (8 characters).
inline bool AsciiLogClock(const char16_t *c, TClockTime &out)
{
    // The subtraction is unsigned, so characters below '0' wrap to large numbers and the one test
    // against 9 catches both sides. The places of the colons, 2 and 5, are not looked at.
    const unsigned d[6] = {c[0] - 48u, c[1] - 48u, c[3] - 48u, c[4] - 48u, c[6] - 48u, c[7] - 48u};
    if (d[0] > 9 || d[1] > 9 || d[2] > 9 || d[3] > 9 || d[4] > 9 || d[5] > 9)
        return false;
    out = TClockTime{quint8(d[0] * 10 + d[1]), quint8(d[2] * 10 + d[3]), quint8(d[4] * 10 + d[5]), 0};
    return true;
}

// The path for clocks the fast test did not accept, mostly the mark for a missing time. It also
// takes texts shorter than 8 characters, for which the length test in the helper gives -1.
Q_NEVER_INLINE TClockTime ParseOtherLogClock(QStringView text, bool &ok)
{
    ok = true;
    auto two = [&](int at) {
        if (text.size() < at + 2 || !text[at].isDigit() || !text[at + 1].isDigit())
            return -1;
        return (text[at].unicode() - '0') * 10 + (text[at + 1].unicode() - '0');
    };
    const int h = two(0), m = two(3), s = two(6);
    if (h >= 0 && m >= 0 && s >= 0)
        return TClockTime{quint8(h), quint8(m), quint8(s), 0};
    // A missing time is a good reading: ok stays true and the value is NoClockTime. Any other text
    // sets ok to false, and the parsers then reject the whole line.
    if (text.trimmed() == QStringLiteral("No_Time"))
        return NoClockTime;
    ok = false;
    return NoClockTime;
}

} // namespace

TClockTime ParseLogClock(QStringView text, bool &ok)
{
    TClockTime c;
    // The length is tested first, because the fast reader looks at eight characters without a
    // check of its own.
    if (text.size() >= 8 && AsciiLogClock(text.utf16(), c)) {
        ok = true;
        return c;
    }
    return ParseOtherLogClock(text, ok);
}

TClockTime ParseLogClock(const QString &text, bool &ok) { return ParseLogClock(QStringView(text), ok); }

// Hour mode 0 means the clock is already counted from the start of timing, so it is just rewritten
// as minutes and hundredths: 1:02:30 gives 62.30. Mode 24 and the 12-hour mode, which any other
// value selects, are set against the zero time of the stage.
double LogClockToRaceTime(const TClockTime &clock, int hourMode, const TClockTime &zero)
{
    if (IsNoClock(clock))
        return NoPunchTime;
    if (hourMode == 0)
        return clock.hour * 60 + clock.minute + clock.second / 100.0;
    if (clock.second >= 100)
        return hourMode == 24 ? DayTimeToRaceTime24h(zero, ClockTimeToReal(clock))
                              : DayTimeToRaceTime12h(zero, ClockTimeToReal(clock));
    // Whole minutes and seconds below 100 make the hundredths of the time exactly.
    const qint32 t = (clock.hour * 60 + clock.minute) * 6000 + clock.second * 100;
    return hourMode == 24 ? DayHundredthsToRaceTime24h(zero, t) : DayHundredthsToRaceTime12h(zero, t);
}

double RacomTimeToRaceTime(const QString &text, const TClockTime &zero, bool &ok)
{
    ok = true;
    if (text.trimmed() == QStringLiteral("No time"))
        return NoPunchTime;
    bool a, b, c;
    int h = text.mid(0, 2).toInt(&a) * 60;
    const int m = text.mid(3, 2).toInt(&b);
    const int s = text.mid(6, 2).toInt(&c);
    if (!a || !b || !c) {
        ok = false;
        return NoPunchTime;
    }
    // h is in minutes here, so 720 is noon. Afternoon hours are brought to the 12-hour dial:
    // "13:05:20" has h 780, becomes 60 and gives 65.20. Twelve o'clock itself stays at 720.
    if (h > 720)
        h -= 720;
    return DayTimeToRaceTime12h(zero, h + m + s / 100.0);
}

// Emit clocks count from the moment the card was started, so a race time for that moment is
// needed. With a check clock and the option set it is the time of readout less the check clock:
// read at 10:40:00 with zero time 10:00 and check 0:35:00 gives 40.00 - 35.00 = 5.00. Otherwise
// the start stored for the card's run is used, and 0 when there is none.
double EmitReferenceTime(const TClockTime &readClock, const TClockTime &checkClock, qint32 cardNo,
                         const TCardLogContext &ctx)
{
    if (!IsNoClock(checkClock) && ctx.ReadStartFromCard)
        return SubtractTimes(DayTimeToRaceTime24h(ctx.Zero, ClockTimeToReal(readClock)), ClockTimeToReal(checkClock));
    if (ctx.RunStartOfCard) {
        const double start = ctx.RunStartOfCard(cardNo);
        if (start < NoPunchTime)
            return start;
    }
    return 0;
}

namespace {

// Columns from..to (1-based) of the line.
QString Cols(const QString &line, int from, int to) { return line.mid(from - 1, to - from + 1); }
// The same without a copy; the view points into the line, which must live as long as the view is
// used.
QStringView ColsView(const QString &line, int from, int to) { return QStringView(line).mid(from - 1, to - from + 1); }

// Returns false so that callers can log and fail in one statement. The line is cut to 80
// characters in the log.
bool ParseFailed(const QString &line, const QString &what)
{
    WriteLog(QStringLiteral("Card log line not read (%1): %2").arg(what, line.left(80)), 1);
    return false;
}

// text.trimmed().toInt(), read directly when the text is blanks around at
// most nine ASCII digits.
bool ToInt(QStringView text, qint32 &out)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() == ' ')
        ++from;
    while (to > from && text[to - 1].unicode() == ' ')
        --to;
    // Nine digits give at most 999999999, which fits a qint32, so the loop needs no overflow test.
    if (to > from && to - from <= 9) {
        qint32 v = 0;
        qsizetype i = from;
        for (; i < to; ++i) {
            const unsigned d = unsigned(text[i].unicode()) - '0';
            if (d > 9)
                break;
            v = v * 10 + qint32(d);
        }
        // Reached the end, so each character was a digit. Signs, longer numbers, empty texts and
        // other kinds of blanks go on to Qt's conversion, which decides whether they are numbers.
        if (i == to) {
            out = v;
            return true;
        }
    }
    bool ok;
    out = text.trimmed().toInt(&ok);
    return ok;
}

double ZeroMinutes(const TClockTime &zero) { return zero.hour * 60 + zero.minute; }

// Slots of the older and the RACOM layouts: the count ends before the first
// slot with code 0, or after the last slot the line holds.
template <class ReadSlot>
bool ReadSlots(const QString &line, TCardReadout &r, int width, int lastColumnOffset, ReadSlot readSlot)
{
    r.PunchCount = 0;
    for (int i = 1; i <= MaxCardPunches; ++i) {
        // width * i + lastColumnOffset is the last column of slot i, so a slot cut off by the end
        // of the line is not read. In the RACOM layout the first slot needs 13 + 46 = 59
        // characters.
        if (line.size() < width * i + lastColumnOffset)
            break;
        bool ok = true;
        const int code = readSlot(i, ok);
        if (!ok)
            return false;
        if (code == 0)
            break;
        r.PunchCount = i;
    }
    // The reader stores a slot before its code is tested, so the closing slot with code 0 was
    // written too. This clears it and the rest, and no punch stands behind the count.
    for (int i = r.PunchCount + 1; i <= MaxCardPunches; ++i)
        r.Punches[i] = TCardPunch{};
    return true;
}

bool ParseRacom(const QString &line, TCardReadout &r, bool full, const TCardLogContext &ctx)
{
    // Blanks inside the number are removed as well, not just those around it: "12 34567" is card
    // 1234567.
    if (!ToInt(Cols(line, 1, 8).remove(QLatin1Char(' ')), r.CardNo))
        return ParseFailed(line, QStringLiteral("card number"));
    // A quick decode ends here with the card number alone. A line without a positive card number
    // is also accepted as read, with its other values left as they were reset.
    if (r.CardNo <= 0 || !full)
        return true;
    bool ok1, ok2, ok3;
    r.Check.Time = RacomTimeToRaceTime(Cols(line, 13, 20), ctx.Zero, ok1);
    r.Start.Time = RacomTimeToRaceTime(Cols(line, 24, 31), ctx.Zero, ok2);
    r.Finish.Time = RacomTimeToRaceTime(Cols(line, 35, 42), ctx.Zero, ok3);
    if (!ok1 || !ok2 || !ok3)
        return ParseFailed(line, QStringLiteral("time"));
    if (!ReadSlots(line, r, 13, 46, [&](int i, bool &ok) {
            // Slot i has its code in columns 13i+35 to 13i+37 and its clock in 13i+39 to 13i+46,
            // so the first slot is 48-50 and 52-59. A bad clock also clears ok, which fails the
            // whole line.
            qint32 code;
            ok = ToInt(Cols(line, 13 * i + 35, 13 * i + 37), code);
            if (ok)
                r.Punches[i] = TCardPunch{code, RacomTimeToRaceTime(Cols(line, 13 * i + 39, 13 * i + 46), ctx.Zero, ok)};
            return ok ? code : 0;
        }))
        return ParseFailed(line, QStringLiteral("punch"));
    return true;
}

// This layout holds race times as decimal numbers, not clocks, so neither the zero time nor the
// punching system is needed to decode it.
bool ParseOlder(const QString &line, TCardReadout &r, bool full)
{
    if (!ToInt(Cols(line, 20, 25), r.CardNo))
        return ParseFailed(line, QStringLiteral("card number"));
    if (r.CardNo <= 0 || !full)
        return true;
    r.Check.Time = StrToReal(Cols(line, 27, 33).trimmed());
    r.Start.Time = StrToReal(Cols(line, 34, 40).trimmed());
    r.Finish.Time = StrToReal(Cols(line, 41, 47).trimmed());
    if (!ReadSlots(line, r, 11, 46, [&](int i, bool &ok) {
            // Slots are 11 columns wide here: for the first one the code is in 48-50 and the time
            // in 52-57.
            qint32 code;
            ok = ToInt(Cols(line, 11 * i + 37, 11 * i + 39), code);
            if (ok)
                r.Punches[i] = TCardPunch{code, StrToReal(Cols(line, 11 * i + 41, 11 * i + 46).trimmed())};
            return ok ? code : 0;
        }))
        return ParseFailed(line, QStringLiteral("punch"));
    return true;
}

bool ParseV1(const QString &line, TCardReadout &r, bool full, const TCardLogContext &ctx)
{
    if (!ToInt(ColsView(line, 24, 33), r.CardNo))
        return ParseFailed(line, QStringLiteral("card number"));
    if (r.CardNo <= 0 || !full)
        return true;
    if (!ToInt(ColsView(line, 35, 36), r.HourMode))
        return ParseFailed(line, QStringLiteral("hour mode"));
    bool ok[4];
    // Columns 15-22 are the time of day within the line's stamp, the moment of readout that
    // EmitReferenceTime works from.
    r.ReadClock = ParseLogClock(ColsView(line, 15, 22), ok[0]);
    const TClockTime check = ParseLogClock(ColsView(line, 41, 48), ok[1]);
    const TClockTime start = ParseLogClock(ColsView(line, 52, 59), ok[2]);
    const TClockTime finish = ParseLogClock(ColsView(line, 63, 70), ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
        return ParseFailed(line, QStringLiteral("clock"));
    const double zeroMinutes = ZeroMinutes(ctx.Zero);
    double ref = 0;
    // Turns a clock counted from the card's start into a race time and a time of day. With ref
    // 5.00 and zero time 10:00, a card clock of 0:07:30 gives race time 12.30 and the clock
    // 10:12:30. ref is captured by reference, so it must be set before the first call.
    auto emitTime = [&](const TClockTime &c, TCardPunch &p, TClockTime &clock) {
        p.Time = AddTimes(ref, ClockTimeToReal(c));
        clock = RealToClockTime(AddTimes(p.Time, zeroMinutes));
    };
    // System 1 has times of day on the card and keeps them as they are; system 2 has running times
    // that need the reference. For other systems the clocks and times stay as InitReadoutRecord
    // left them, while the codes are still read.
    if (ctx.PunchingSystem == 1) {
        r.CheckClock = check;
        r.StartClock = start;
        r.FinishClock = finish;
        r.Check.Time = LogClockToRaceTime(check, r.HourMode, ctx.Zero);
        r.Start.Time = LogClockToRaceTime(start, r.HourMode, ctx.Zero);
        r.Finish.Time = LogClockToRaceTime(finish, r.HourMode, ctx.Zero);
    } else if (ctx.PunchingSystem == 2) {
        ref = EmitReferenceTime(r.ReadClock, check, r.CardNo, ctx);
        emitTime(start, r.Start, r.StartClock);
        // A missing finish or check is skipped, since adding the reference to it would make up a
        // time that was never punched.
        if (!IsNoClock(finish))
            emitTime(finish, r.Finish, r.FinishClock);
        if (!IsNoClock(check))
            emitTime(check, r.Check, r.CheckClock);
    }
    if (!ToInt(ColsView(line, 72, 74), r.PunchCount))
        return ParseFailed(line, QStringLiteral("punch count"));
    // The count comes from the text and is used as an array bound, so it is reduced to the array's
    // size; the punches beyond it are dropped after a message to the user.
    if (r.PunchCount > MaxCardPunches) {
        MyMessageDlg(QString(),
                     FillPercent(GetLangText(QStringLiteral("Počet ražení (%d) v čipu je vyšší než možná hodnota (%d). Hodnoty budou ignorovány."),
                                             QStringLiteral("The number of punches (%d) in e-card is higher than possible value (%d). Values will be ignored.")),
                                 {QString::number(r.PunchCount), QString::number(MaxCardPunches)}),
                     mtError, mbOK);
        r.PunchCount = MaxCardPunches;
    }
    // Punch i: code in columns 13i+63..65, clock in 13i+67..74.
    const QStringView text(line);
    // The fixed part takes 74 columns and each punch 13, so this is the number of punches wholly
    // present: a line of 100 characters holds (100 - 74) / 13 = 2. The slicing below does no
    // bounds check of its own and relies on it.
    const int whole = qMin<qsizetype>(r.PunchCount, (text.size() - 74) / 13);
    for (int i = 1; i <= whole; ++i) {
        // The slice starts at column 13i+63 counted from 1 and covers the code, the slash and the
        // clock, 12 characters in all. For the first punch these are columns 76-87.
        const QStringView slot = text.sliced(13 * i + 62, 12);
        qint32 code;
        if (!ToInt(slot.first(3), code))
            return ParseFailed(line, QStringLiteral("punch code"));
        r.Punches[i].Code = code;
        bool clockOk;
        const TClockTime c = ParseLogClock(slot.sliced(4), clockOk);
        if (!clockOk)
            return ParseFailed(line, QStringLiteral("punch clock"));
        if (ctx.PunchingSystem == 1) {
            r.PunchClocks[i] = c;
            r.Punches[i].Time = LogClockToRaceTime(c, r.HourMode, ctx.Zero);
        } else if (ctx.PunchingSystem == 2) {
            emitTime(c, r.Punches[i], r.PunchClocks[i]);
        }
    }
    return true;
}

} // namespace

bool ParseCardLogLine(const QString &line, TCardReadout &r, bool fullDecode, const TCardLogContext &ctx)
{
    // The readout is reset before anything can fail, so a rejected line leaves no values of the
    // card read before.
    InitReadoutRecord(r);
    r.CardNo = 0;
    // The RACOM setting decides first, and the start of the line is then not looked at. Without
    // it, lines that begin with "v1" use that layout and the rest go to the older one.
    if (ctx.RacomMode)
        return ParseRacom(line, r, fullDecode, ctx);
    if (line.startsWith(QStringLiteral("v1")))
        return ParseV1(line, r, fullDecode, ctx);
    return ParseOlder(line, r, fullDecode);
}

// Builds a new context for each line, which reads the settings again. A caller with many lines can
// make one context and use the other overload.
bool ParseCardLogLine(const QString &line, TCardReadout &r, bool fullDecode)
{
    return ParseCardLogLine(line, r, fullDecode, CardLogContextNow());
}

// A missing or unreadable file, a text that is no number and a negative number all give 0, so the
// log is then read from its beginning.
qint64 ReadCardLogPointer(const QString &pointerFile)
{
    QFile f(pointerFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok;
    const qint64 v = QString::fromLatin1(f.readLine()).trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : 0;
}

bool WriteCardLogPointer(const QString &pointerFile, qint64 offset, QString *cause)
{
    // Without cause the write is a best effort. With it the file is written whole and a failure is
    // returned with a text for the user; cause stays untouched on success.
    if (!cause)
        return RewriteLinesBestEffort(pointerFile, {QString::number(offset)});
    QString error;
    if (WriteFileWholeCause(pointerFile, QByteArray::number(offset) + "\r\n", error))
        return true;
    *cause = CardLogCannotWrite(pointerFile, error);
    return false;
}

// Competitor 120, leg 1, run 340 and card 51234 give the stamp followed by ";10;120;1;340;51234;".
// The line ends with a semicolon after the last value.
QString CardAssignLogLine(const QDateTime &now, qint32 idComp, int leg, qint32 idRun, qint32 cardNo)
{
    return JournalStamp(now) + QStringLiteral(";10;%1;%2;%3;%4;").arg(idComp).arg(leg).arg(idRun).arg(cardNo);
}

QString FinishInfoLine(const QDateTime &now, const quint8 *run)
{
    const qint32 idComp = GetU16(run, RunField::CompetitorId);
    const qint32 idClass = GetU16(run, RunField::ClassId);
    QString name, natCode, startNo, clubShort, clubName, className;
    // Records that cannot be loaded leave their texts empty but keep their places, so the line has
    // the same 14 fields in each case. The loads replace the shared competitor, club and class
    // buffers.
    if (LoadCompetitor(idComp, false)) {
        name = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
        natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed();
        // Takes no argument and works from the loaded competitor, so it belongs after
        // LoadCompetitor.
        startNo = CompetitorStartNoText();
        const qint32 club = GetU16(CompetitorBuf, CompetitorField::ClubId);
        if (club > 0 && LoadRecordInPlace(rkClub, club) && !IsRecordDeleted(rkClub)) {
            clubShort = GetText(ClubBuf, ClubField::ShortName, 10).trimmed();
            clubName = GetText(ClubBuf, ClubField::Name, 40).trimmed();
        }
    }
    int precision = 0;
    if (idClass > 0 && LoadRecordInPlace(rkClass, idClass) && !IsRecordDeleted(rkClass)) {
        className = GetText(ClassBuf, ClassField::Name, 30).trimmed();
        precision = ClassTimePrecision(ClassBuf, CurrentStage);
    } else {
        // RunResultText below is given ClassBuf in either case. Clearing it keeps the settings of
        // a class loaded earlier from shaping this run's result.
        ClearRecord(rkClass);
    }
    const TPackedTime runTime = ReadPackedTime(run, RunField::RunTime);
    int place = 0, count = 0;
    // A place is worked out for a run with a time, in a class below 99 with at most one leg.
    // Otherwise place and count are both written as 0.
    if (runTime.Minutes < NoTimeMinutes && idClass < 99 && LegCountOfClass(idClass) <= 1)
        PlaceInClass(run, place, count);
    const QStringList fields{JournalStamp(now),
                             QString::number(idComp),
                             startNo,
                             name,
                             natCode,
                             clubShort,
                             clubName,
                             className,
                             PackedTimeToText(ReadPackedTime(run, RunField::CheckTime)),
                             PackedTimeToText(ReadPackedTime(run, RunField::StartTime)),
                             PackedTimeToTextTenths(ReadPackedTime(run, RunField::FinishTime), precision),
                             RunResultText(run, ClassBuf, CurrentStage, false),
                             QString::number(place),
                             QString::number(count)};
    return fields.join(QLatin1Char(';')) + QLatin1Char(';');
}

void FinishLogLine(const quint8 *run, int lane)
{
    // The option is off unless set, and the test comes first, so no records are loaded for a line
    // nobody wants.
    if (!ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("FinishInfo"), false))
        return;
    AppendJournalLine(GetFinishInfoLogFileName(lane), FinishInfoLine(FoundationPorts.ClockNow(), run), false);
}

// The number fills four places and a blank follows, so the time starts at the sixth character:
// number 12 with "12.30" gives "  12 12.30". FinishTimesLogTime relies on this when it skips five
// characters.
QString FinishTimesLogLine(int number, const QString &timeText)
{
    return QStringLiteral("%1 ").arg(number, 4) + timeText;
}

double FinishTimesLogTime(const QString &line)
{
    // The finish window writes "12.30" (minutes.seconds), the timing devices
    // "12.30,5": without the comma the text is still minutes.seconds, not
    // whole minutes.
    const QString text = line.mid(5).trimmed();
    if (text.contains(TimeDecimalChar))
        return ParseDecimalTimeText(text);
    return StrToReal(text);
}

} // namespace vesk
