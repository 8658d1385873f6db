#pragma once
// SportIdent byte routines, card series, the card memory as a read stores it,
// the page planning of a read and the decoding of a card's memory into a
// TCardReadout. Everything here takes values and returns values.
#include "results/CardReadout.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>
#include <array>
#include <functional>

namespace vesk {

// Card kinds of a card-inserted frame.
constexpr int ckNone = 0;
constexpr int ckSI5 = 5;
constexpr int ckSI6 = 6;
constexpr int ckSI8 = 8; // SI8, SI9, SI10, SIAC, SI11, pCard, tCard

// Frame bytes.
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;
constexpr char DLE = 0x10;
constexpr char NAK = 0x15;

// CRC of count bytes from 1-based position first; fewer than 2 bytes give 0.
quint16 SiCrc(const QByteArray &bytes, int first, int count);
quint16 SiCrc(const quint8 *bytes, int count);

// Big-endian readers; positions in texts are 1-based.
quint16 SiWord(quint8 hi, quint8 lo);
quint16 SiWordAt(const QByteArray &text, int position);
quint32 SiWord3(quint8 b1, quint8 b2, quint8 b3);
// Of four bytes at position, the first is ignored.
quint32 SiWord3At(const QByteArray &text, int position);
// A 16-bit value as two characters, high byte first (a CRC to append).
QByteArray SiWordToText(quint16 value);

qint32 Si5CardNumber(int series, int low);
int SiControlCode(quint8 ptd, quint8 cn);
// "No time" of a punch: PTD, PTH and PTL all EE.
constexpr quint32 SiNoTime = 0xEEEEEE;
// Seconds of a 12-hour clock, plus 43200 for an afternoon punch when reading24h.
quint32 DecodeSiPunchTime(quint8 ptd, quint8 pth, quint8 ptl, bool reading24h);

struct TTCardRecord {
    int Code = 0;
    int Year = 0;
    int Month = 0;
    int Day = 0;
    quint32 Seconds = 0;
    bool Empty = true;
};
// One 8-byte record of a tCard; the year is the latest of 2000, 2016, 2032
// plus the 4-bit value that is not after currentYear.
TTCardRecord DecodeTCardRecord(const quint8 *rec, bool reading24h, int currentYear);

// Series code of a card number (5, 6, 9, 8, 81, 91, 10, 101, 11, 61 or 0).
int GetSiCardType(quint32 cardNo);
// Warns once about card series that need newer station firmware, through
// EpunchPorts.SiShowInformation (the show-once information box unless replaced).
void CheckSiCardFirmware(qint32 cardNo);

// Card times of day (minutes.seconds) to race times from the stage zero time.
double DayTimeToRaceTime12h(const TClockTime &zero, double time);
double DayTimeToRaceTime24h(const TClockTime &zero, double time);
// The same for a time of day in hundredths of a second (taken as a time).
double DayHundredthsToRaceTime12h(const TClockTime &zero, qint32 hundredths);
double DayHundredthsToRaceTime24h(const TClockTime &zero, qint32 hundredths);

// Rows 1..256 of 8 blocks: row r of block b is the r-th byte stored from the
// station's answer for card block b. Card byte k is row k + 1 + header offset.
constexpr int CardMemoryRows = 256;
struct TCardMemory {
    std::array<std::array<quint8, CardMemoryRows + 1>, 8> Rows{};
    void Clear();
    // 0 for a byte outside the stored rows.
    quint8 CardByte(int block, int k, int headerOffset) const;
    // Puts 128 card bytes of a block where a read with that offset stores them.
    void SetCardBlock(int block, const QByteArray &bytes, int headerOffset);
};

// Header offsets: base protocol SI5 1, SI6 2; extended SI5 4, others 5.
int SiHeaderOffset(int protocolState, int cardKind);

// Blocks a read plans, in order, for the kind and the series of the card
// number (SI8 family); and how many of them the memory read so far needs.
QList<int> SiPageBlocks(int cardKind, int series);
int SiPagesToRead(int cardKind, int series, const TCardMemory &memory, int headerOffset);

// Storing one page of a base-protocol answer: from 02 31 (SI5) or 02 61
// (SI6) on, DLE-stuffed, ended by ETX or NAK.
class TSiBasePage {
public:
    TSiBasePage(int cardKind, int block);
    // Handles the bytes; true once the page has ended.
    bool Feed(const QByteArray &bytes, TCardMemory &memory);
    bool Ended() const { return m_ended; }
    // Received with ETX, of the right length, its checksum holds and, for
    // SI6, it answers the block asked for. A sound answer of another block
    // is skipped and the page waits for its own.
    bool Good(const TCardMemory &memory) const;

private:
    bool ChecksumHolds(const TCardMemory &memory) const;
    bool BlockMatches(const TCardMemory &memory) const;

    int m_kind;
    int m_block;
    QByteArray m_pending; // bytes before the answer's start was seen
    bool m_started = false;
    bool m_afterDle = false;
    bool m_ended = false;
    bool m_received = false;
    bool m_overflow = false;
    int m_handled = 0;
    int m_rows = 0;
};

// Storing one page of an extended answer: 135 rows without the leading STX.
// A sound answer (CRC holds) of another block than the one asked for is
// skipped and the page waits for its own.
class TSiExtendedPage {
public:
    TSiExtendedPage(int cardKind, int block);
    void Feed(const QByteArray &bytes, TCardMemory &memory);
    bool Complete() const { return m_rows >= 135; }
    bool Good(const TCardMemory &memory) const;

private:
    bool CrcHolds(const TCardMemory &memory) const;
    bool BlockMatches(const TCardMemory &memory) const;

    int m_kind;
    int m_block;
    int m_rows = 0;
    bool m_first = true;
    bool m_seeking = false;
};

// What decoding needs of the event: the stage's zero time and date, the
// 24-hour reading, the current year (tCard years).
struct TSiDecodeContext {
    TClockTime Zero{0, 0, 0, 0};
    QDate StageDate;
    bool Reading24h = true;
    int CurrentYear = 2024;
};
// From CurrentStage of the open event and the clock.
TSiDecodeContext SiDecodeContextOfStage();

// Decodes a read memory. A card of the SI8 family whose number lies in no
// known series has no layout: CardNo -1. Returns CardNo.
// rawSeconds, when given, receives the card's own seconds of punches 1..count.
qint32 DecodeCardData(const TCardMemory &memory, int cardKind, int headerOffset, const TSiDecodeContext &ctx,
                      TCardReadout &r, QList<quint32> *rawSeconds = nullptr);

// The lines of the diagnostic file "el_punch<port>.txt".
QStringList ElPunchDiagnosticLines(int cardKind, const TCardReadout &r, const QList<quint32> &rawSeconds);

// Texts with "%s" or "%d" filled in order.
QString FillPercent(QString text, const QStringList &args);

} // namespace vesk
