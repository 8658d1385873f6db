/*
 * Plays a SportIdent station on a serial port, with the cards taken from lines of a text file.
 * Incoming bytes are collected by OnReadyRead, and a 500 ms timer lets Respond classify them with
 * SimExamine and send back a card image built from the next data line. A second timer announces
 * cards or sends single punches unasked. The free functions above the class do the parsing, image
 * building and framing without touching its state. Both timers draw on the same file position, and
 * the data file and port must be open before cards can be served.
 */
#include "epunch/StationSimulator.h"

#include "datastore/PackedTime.h"
#include "epunch/SiCard.h"
#include "foundation/FileUtils.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <QDir>
#include <cmath>

namespace vesk {

namespace {

// Marks a missing time inside the simulator. SimCardTime tests with >=, so a race time of 32000
// minutes or more counts as missing too.
constexpr double SimNoTime = 32000.0;

// The time a data file writes for a punch without time.
bool IsFileNoTime(double t, const TSimStart &start)
{
    // Brings the stage zero time into the minutes.seconds form of the file: 10:30 becomes 600.30.
    // The comparison below needs a tolerance because the values are doubles with decimal
    // fractions.
    const double z = start.Hour * 60 + start.Minute / 100.0;
    return std::fabs(t - SubtractTimes(z, 1019.26)) < 0.001;
}

// A blank or unreadable field becomes SimNoTime and not 0, which would be a real time at the stage
// zero. Columns past the end of a short line read as blank and end up the same way.
double ParseFileTime(const QString &field, const TSimStart &start)
{
    bool ok = false;
    const double t = field.trimmed().toDouble(&ok);
    return !ok || IsFileNoTime(t, start) ? SimNoTime : t;
}

// High byte first, the order SiWordAt reads. The image must already reach at + 1.
void PutWord(QByteArray &image, int at, quint16 value)
{
    image[at] = char(value >> 8);
    image[at + 1] = char(value & 0xFF);
}

// Writes the 12-hour value only, so the half of the day is lost here. A missing time is written as
// the default Value of TSimCardTime.
void PutCardTime(QByteArray &image, int at, double t, const TSimStart &start)
{
    PutWord(image, at, SimCardTime(t, start).Value);
}

// A 4-byte SI6 record: PTD (EE no time, 01 afternoon), code, time.
void PutSi6Record(QByteArray &image, int at, int code, double t, const TSimStart &start)
{
    const TSimCardTime ct = SimCardTime(t, start);
    // NoTime is tested first because the afternoon flag means nothing without a time.
    image[at] = char(ct.NoTime ? 0xEE : ct.Afternoon ? 0x01 : 0x00);
    image[at + 1] = char(code & 0xFF);
    PutWord(image, at + 2, ct.Value);
}

// Sum modulo 256. The extra argument brings in the answer's header bytes that are summed but are
// not part of the image.
quint8 Checksum(const QByteArray &image, int extra)
{
    quint32 sum = quint32(extra);
    for (char c : image)
        sum += quint8(c);
    return quint8(sum);
}

} // namespace

// Reads fixed columns counted from 0. Punch i has its code at 36 + 11 * i and its time at 40 + 11
// * i, so punch 1 ends just before column 57, which is the length the loop asks for. A punch cut
// off by the line end is not read.
TSimCard ParseSimCardLine(const QString &line, const TSimStart &start)
{
    TSimCard c;
    c.CardNo = line.mid(19, 6).trimmed().toInt();
    c.Check = ParseFileTime(line.mid(26, 7), start);
    c.Start = ParseFileTime(line.mid(33, 7), start);
    c.Finish = ParseFileTime(line.mid(40, 7), start);
    for (int i = 1; i <= SimMaxPunches && line.size() >= 46 + 11 * i; ++i) {
        TSimPunch &p = c.Punches[size_t(i)];
        p.Code = line.mid(36 + 11 * i, 3).trimmed().toInt();
        p.Time = ParseFileTime(line.mid(40 + 11 * i, 6), start);
        // The count is the position of the last non-zero code, so codes 31, 0, 33 give 3 and keep
        // the gap, while blank columns at the end do not count.
        if (p.Code != 0)
            c.PunchCount = i;
    }
    return c;
}

TSimAutoPunch ParseSimAutoLine(const QString &line, const TSimStart &start)
{
    TSimAutoPunch p;
    p.Time = ParseFileTime(line.mid(0, 6), start);
    p.Code = line.mid(7, 3).trimmed().toInt();
    p.CardNo = line.mid(10, 7).trimmed().toInt();
    return p;
}

// Turns minutes.seconds after the zero time into a 12-hour clock. With a start at 11:50, 12.34 is
// 754 s + 42600 s = 43354 s, hence Afternoon and Value 154.
TSimCardTime SimCardTime(double raceTime, const TSimStart &start)
{
    TSimCardTime ct;
    if (raceTime >= SimNoTime)
        return ct;
    const double whole = std::floor(raceTime);
    // Rounded, since a fraction such as .34 may be held as slightly less and truncation would lose
    // a second.
    const int seconds = int(std::lround((raceTime - whole) * 100));
    const qint64 sum = qint64(whole) * 60 + seconds + start.Hour * 3600 + start.Minute * 60;
    ct.NoTime = false;
    ct.Afternoon = sum >= 43200;
    // The remainder of a negative sum is negative in C++; adding 43200 and reducing again keeps
    // Value within 0..43199.
    ct.Value = quint16(((sum % 43200) + 43200) % 43200);
    return ct;
}

QByteArray SimSi5Image(const TSimCard *card, const TSimStart &start)
{
    QByteArray m(128, '\0');
    static const struct {
        int at;
        quint8 value;
    } fixed[] = {{0x00, 0xAA}, {0x01, 0x2A}, {0x03, 0x01}, {0x04, 0x10}, {0x05, 0x05}, {0x06, 0x01},
                 {0x10, 0x65}, {0x11, 0x10}, {0x12, 0x05}, {0x13, 0xEE}, {0x14, 0xEE}, {0x15, 0xEE},
                 {0x16, 0xEE}, {0x17, 0x01}, {0x18, 0x56}, {0x19, 0xEE}, {0x1A, 0xEE}, {0x1B, 0x1E},
                 {0x1C, 0x01}, {0x1D, 0x16}, {0x1E, 0x01}, {0x1F, 0x01}};
    for (const auto &f : fixed)
        m[f.at] = char(f.value);
    // Without a card, or with a number of 0 from a blank line, the answer is still a full 128
    // bytes holding just the fixed values.
    if (!card || card->CardNo <= 0)
        return m;
    const qint32 n = card->CardNo;
    // Lower numbers keep the fixed 1 at 0x06. Card 245678 stores 2 here and 45678 in the word at
    // 0x04.
    if (n > 199999)
        m[0x06] = char(n / 100000);
    PutWord(m, 0x04, quint16(n % 100000));
    // Stored one higher than the count; the fixed 1 at this place therefore means no punches.
    m[0x17] = char(card->PunchCount + 1);
    PutCardTime(m, 0x13, card->Start, start);
    PutCardTime(m, 0x15, card->Finish, start);
    PutCardTime(m, 0x19, card->Check, start);
    for (int i = 1; i <= qMin(card->PunchCount, 36); ++i) {
        const TSimPunch &p = card->Punches[size_t(i)];
        if (i <= 30) {
            // Six rows of 16 bytes, each with a spare first byte and five 3-byte records. Punch 7
            // has k = 1 and j = 1 and lands at 0x34.
            const int k = (i - 1) / 5, j = (i - 1) % 5;
            const int at = 0x20 + 16 * k + 1 + 3 * j;
            m[at] = char(p.Code & 0xFF);
            PutCardTime(m, at + 1, p.Time, start);
        } else {
            // Punches 31 to 36 use the spare first bytes of the rows, 0x20 to 0x70, which leaves
            // room for a code but no time.
            m[0x20 + 16 * (i - 31)] = char(p.Code & 0xFF);
        }
    }
    return m;
}

QByteArray SimSi6Block(int block, const TSimCard *card, const TSimStart &start)
{
    QByteArray m(128, '\0');
    if (block == 0) {
        for (int i = 0; i < 4; ++i) {
            m[i] = char(0x01);
            m[4 + i] = char(0xED);
        }
        m[0x08] = char(0x55);
        m[0x09] = char(0xAA);
        m[0x0C] = char(0x10);
        m[0x0D] = char(0x05);
        m[0x13] = char(0x01);
        m.replace(0x30, 7, "Unknown");
        m.replace(0x44, 7, "Unknown");
        if (card && card->CardNo > 0) {
            const qint32 n = card->CardNo;
            // Three bytes, high first, replacing the fixed values at 0x0C and 0x0D: 500123 becomes
            // 07 A1 9B.
            m[0x0B] = char((n / 65536) & 0xFF);
            m[0x0C] = char((n / 256) % 256);
            m[0x0D] = char(n % 256);
            m[0x12] = char(card->PunchCount);
            m[0x13] = char(card->PunchCount + 1);
            PutSi6Record(m, 0x14, 0, card->Finish, start);
            PutSi6Record(m, 0x18, 0, card->Start, start);
            PutSi6Record(m, 0x1C, 0, card->Check, start);
        }
    } else if ((block == 6 || block == 7) && card && card->CardNo > 0) {
        const int first = block == 6 ? 1 : 33;
        for (int i = first; i <= qMin(card->PunchCount, first + 31); ++i) {
            const TSimPunch &p = card->Punches[size_t(i)];
            // The slot restarts in each block: punch 40 is slot 7 of block 7, at byte 28. 32
            // records of 4 bytes fill the block exactly.
            PutSi6Record(m, 4 * ((i - 1) % 32), p.Code, p.Time, start);
        }
    }
    return m;
}

// Puts DLE before each byte below 0x20, DLE itself included, so that a data byte 03 travels as 10
// 03 and cannot be taken for the closing ETX.
QByteArray SimStuff(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        if (quint8(c) < 0x20)
            out.append(DLE);
        out.append(c);
    }
    return out;
}

// The checksum covers the 01 of the header but not the DLE before it, hence the extra 1. It is
// stuffed with the image because it can fall below 0x20 as well.
QByteArray SimSi5Answer(const QByteArray &image)
{
    return QByteArray("\x02\x31\x10\x01", 4) + SimStuff(image + char(Checksum(image, 1))) + ETX;
}

// The header holds 01 and the block number, each behind a DLE. Their sum, block + 1, goes into the
// checksum; the DLEs do not.
QByteArray SimSi6Answer(int block, const QByteArray &image)
{
    return QByteArray("\x02\x61\x10\x01\x10", 5) + char(block)
        + SimStuff(image + char(Checksum(image, block + 1))) + ETX;
}

// Splits the number by decimal hundred thousands below 500000 and by 65536 from there on: 123456
// gives 1 and 23456, 500123 gives 7 and 41371.
QByteArray SimAutosendFrame(qint32 cardNo, int code, double raceTime, const TSimStart &start)
{
    int series, low;
    if (cardNo < 500000) {
        series = cardNo / 100000;
        low = cardNo % 100000;
    } else {
        series = cardNo / 65536;
        low = cardNo % 65536;
    }
    const TSimCardTime ct = SimCardTime(raceTime, start);
    QByteArray body(11, '\0');
    // The afternoon bit of PTD, so the receiver can tell the half of the day.
    body[0] = char(ct.Afternoon ? 0x01 : 0x00);
    body[1] = char(code & 0xFF);
    body[2] = char(series & 0xFF);
    PutWord(body, 3, quint16(low));
    PutWord(body, 6, ct.Value);
    return QByteArray("\x02\x53", 2) + SimStuff(body) + ETX;
}

// The version query must be the whole text, while the other requests may lie anywhere in it. When
// several match, the first test wins, and Respond then discards the rest along with it.
TSimRequest SimExamine(const QByteArray &r)
{
    TSimRequest q;
    if (r.isEmpty())
        return q;
    if (r == QByteArray("\x02\x71\x03", 3) || r == QByteArray("\x02\x02\x71\x03", 4))
        q.Kind = TSimRequest::Version;
    else if (r.contains(QByteArray("\x02\x46\x49\x03", 4)))
        q.Kind = TSimRequest::Card5In;
    else if (r.contains(QByteArray("\x02\x66", 2)))
        q.Kind = TSimRequest::Card6In;
    else if (r.contains(QByteArray("\x02\x31\x03", 3)) || r.contains(QByteArray("\x02\x32\x03", 3)))
        q.Kind = TSimRequest::Si5Data;
    else if (!r.contains(QByteArray("\x02\x61", 2)))
        q.Kind = TSimRequest::Drop;
    else {
        // The number is the fourth byte counted from 02, with one byte skipped after 61: 02 61 10
        // 06 03 asks for block 6.
        const qsizetype at = r.indexOf(QByteArray("\x02\x61", 2)) + 3;
        // The block number may still be on its way; a long text without it is dropped.
        if (at < r.size()) {
            q.Kind = TSimRequest::Si6Block;
            q.Block = quint8(r[at]);
        } else if (r.size() > 64) {
            q.Kind = TSimRequest::Drop;
        }
    }
    return q;
}

// Bytes appear in decimal, each followed by a dot: 02 71 03 is logged as 2.113.3.
QString SimFrameLog(const QString &label, const QByteArray &bytes)
{
    QString out = label + QStringLiteral(": ");
    for (char c : bytes)
        out += QString::number(quint8(c)) + QLatin1Char('.');
    return out;
}

// ---- the simulator -----------------------------------------------------------------

TStationSimulator::TStationSimulator(QObject *parent) : QObject(parent), DataFolder(QDir::currentPath())
{
    m_port.setBaudRate(4800);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setParity(QSerialPort::NoParity);
    connect(&m_port, &QSerialPort::readyRead, this, &TStationSimulator::OnReadyRead);
    // Sets the pace only; SetActive starts this timer. Answering on a tick, not on arrival, gives
    // a request that comes in several reads time to complete.
    m_responder.setInterval(500);
    connect(&m_responder, &QTimer::timeout, this, &TStationSimulator::Respond);
    connect(&m_repeat, &QTimer::timeout, this, &TStationSimulator::RepeatTick);
}

TStationSimulator::~TStationSimulator()
{
    m_responder.stop();
    m_repeat.stop();
    ClosePort();
    m_data.close();
}

// Any open port is closed first, so after a failure no port is open, not even the former one.
bool TStationSimulator::OpenPort(const QString &device)
{
    ClosePort();
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        MyMessageDlg(QString(), QStringLiteral("Error %1: %2").arg(int(m_port.error())).arg(m_port.errorString()),
                     mtError, mbOK);
        return false;
    }
    return true;
}

void TStationSimulator::ClosePort()
{
    if (m_port.isOpen())
        m_port.close();
}

QString TStationSimulator::DataFileName() const
{
    return m_autosend ? QStringLiteral("dataauto.txt") : QStringLiteral("data.epl");
}

bool TStationSimulator::OpenDataFile()
{
    m_data.close();
    // The file restarts at its first line, so the card remembered from block 0 must not serve
    // later blocks any more.
    m_haveBlock0Card = false;
    const QString path = FindFileAnyCase(DataFolder, DataFileName());
    m_data.setFileName(path.isEmpty() ? DataFolder + QLatin1Char('/') + DataFileName() : path);
    if (!m_data.open(QIODevice::ReadOnly)) {
        MyMessageDlg(QString(), QStringLiteral("File %1 not found").arg(DataFileName()), mtError, mbOK);
        return false;
    }
    return true;
}

// The mode stays switched even if its file cannot be opened; NextDataLine then returns nothing.
void TStationSimulator::SetAutosendMode(bool on)
{
    m_autosend = on;
    OpenDataFile();
}

// Each call uses up a line, and at the end of the file there is no return to the start. A blank
// line still counts as a line and comes back as empty text.
std::optional<QString> TStationSimulator::NextDataLine()
{
    if (!m_data.isOpen() || m_data.atEnd())
        return std::nullopt;
    QString line = QString::fromLatin1(m_data.readLine(4096));
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// Bytes go on collecting while inactive, and the first tick after switching on examines them.
void TStationSimulator::SetActive(bool on)
{
    if (on)
        m_responder.start();
    else
        m_responder.stop();
}

void TStationSimulator::SetRepeat(bool on, int seconds, int cardType)
{
    m_cardType = cardType;
    // Held within 2 to 9 seconds: 1 gives 2000 ms and 30 gives 9000 ms.
    m_repeat.setInterval(qBound(2, seconds, 9) * 1000);
    if (on)
        m_repeat.start();
    else
        m_repeat.stop();
}

// With the port closed nothing is written, logged or counted.
void TStationSimulator::Send(const QString &label, const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return;
    m_port.write(bytes);
    m_port.flush();
    WriteBytes += bytes.size();
    emit Log(SimFrameLog(label, bytes));
    emit CountersChanged();
}

void TStationSimulator::SendVersionQuery() { Send(QStringLiteral("SEND What version?"), QByteArray("\x02\x71\x03", 3)); }

void TStationSimulator::SendCard5Inserted() { Send(QStringLiteral("SEND SI Card 5 IN"), QByteArray("\x02\x46\x49\x03", 4)); }

void TStationSimulator::SendCard6Inserted()
{
    Send(QStringLiteral("SEND SI Card 6 IN"), QByteArray("\x02\x66\x10\x01\x55\xAA\x10\x00\x10\x1E\x85\x48\x03", 13));
}

void TStationSimulator::SendAutosend(qint32 cardNo, int code, double raceTime)
{
    Send(QStringLiteral("SENT: SI card IN autosend"), SimAutosendFrame(cardNo, code, raceTime, Start));
}

void TStationSimulator::SendText(const QString &text)
{
    Send(QStringLiteral("SEND text"), text.toLatin1() + '\r');
}

void TStationSimulator::OnReadyRead()
{
    const QByteArray bytes = m_port.readAll();
    // Collected even when blank; the check below only spares listeners text made of whitespace
    // alone.
    m_received += bytes;
    ReadBytes += bytes.size();
    if (!bytes.trimmed().isEmpty())
        emit Received(bytes);
    emit CountersChanged();
}

void TStationSimulator::Respond()
{
    if (m_received.isEmpty())
        return;
    const TSimRequest q = SimExamine(m_received);
    switch (q.Kind) {
    case TSimRequest::None:
        // Returns without clearing, so that a request still missing its block number can be
        // completed by later bytes.
        return;
    case TSimRequest::Version:
        emit Log(SimFrameLog(QStringLiteral("RECEIVED What version?"), m_received));
        Send(QStringLiteral("SEND version"), QByteArray("\x02\x71\x10\x0C\x53\x03", 6));
        emit Status(QStringLiteral("I sent version"));
        break;
    case TSimRequest::Card5In:
    case TSimRequest::Card6In: {
        const bool five = q.Kind == TSimRequest::Card5In;
        emit Log(SimFrameLog(five ? QStringLiteral("RECEIVED SI Card 5 IN") : QStringLiteral("RECEIVED SI Card 6 IN"),
                             m_received));
        // The explicit lengths matter: 02 61 00 03 contains a zero byte, at which a plain C string
        // would end.
        Send(QStringLiteral("SEND I want data"), five ? QByteArray("\x02\x31\x03", 3) : QByteArray("\x02\x61\x00\x03", 4));
        emit Status(five ? QStringLiteral("FI 5 - SI card in, require data") : QStringLiteral("FI 6 - SI card in, require data"));
        break;
    }
    case TSimRequest::Si5Data: {
        emit Log(SimFrameLog(QStringLiteral("RECEIVED Send data version 5"), m_received));
        emit Status(QStringLiteral("Sending data v.5"));
        const std::optional<QString> line = NextDataLine();
        const TSimCard card = line ? ParseSimCardLine(*line, Start) : TSimCard{};
        // When the lines have run out, the reader still gets an answer, built without a card.
        Send(QStringLiteral("SEND CARD DATA"), SimSi5Answer(SimSi5Image(line ? &card : nullptr, Start)));
        ++CardsServed;
        emit CountersChanged();
        break;
    }
    case TSimRequest::Drop:
        break;
    case TSimRequest::Si6Block: {
        const int b = q.Block;
        emit Status(QStringLiteral("Sending data v.6/7, block %1").arg(b));
        emit Log(SimFrameLog(QStringLiteral("RECEIVED Send data version 6 block %1").arg(b), m_received));
        // Only block 0 takes a new line. The card is kept so that blocks 6 and 7 deliver punches
        // of the same card and not of the next ones.
        if (b == 0) {
            const std::optional<QString> line = NextDataLine();
            m_haveBlock0Card = line.has_value();
            m_block0Card = line ? ParseSimCardLine(*line, Start) : TSimCard{};
        }
        const QByteArray image = SimSi6Block(b, m_haveBlock0Card ? &m_block0Card : nullptr, Start);
        Send(QStringLiteral("SEND CARD DATA"), SimSi6Answer(b, image));
        // Counted once per card, at block 0, and not for every block.
        if (b == 0) {
            ++CardsServed;
            emit CountersChanged();
        }
        break;
    }
    }
    m_received.clear();
}

void TStationSimulator::RepeatTick()
{
    if (m_autosend) {
        if (const std::optional<QString> line = NextDataLine()) {
            const TSimAutoPunch p = ParseSimAutoLine(*line, Start);
            SendAutosend(p.CardNo, p.Code, p.Time);
        }
        return;
    }
    // Type 2 alternates by cards served, not by ticks: an even count announces card 6, an odd one
    // card 5, and the same kind is repeated until a card has been read.
    if (m_cardType == 2 && CardsServed % 2 == 0)
        SendCard6Inserted();
    else
        SendCard5Inserted();
}

} // namespace vesk
