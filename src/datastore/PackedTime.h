#pragma once
// Times of competitors as stored in the records: four bytes of signed minutes
// (16-bit), seconds and hundredths. Run and total times whose minutes are
// 31950 or more hold a result state instead of a time.
#include <QChar>
#include <QString>
#include <QtGlobal>

namespace vesk {

struct TPackedTime {
    qint16 Minutes = 0;
    quint8 Seconds = 0;    // two's complement when the time is negative
    quint8 Hundredths = 0; // likewise
    bool operator==(const TPackedTime &) const = default;
};

constexpr qint16 NoTimeMinutes = 32000;
constexpr TPackedTime NoTime{NoTimeMinutes, 0, 0};

// Result states, kept in the minutes of a run time or a total time.
enum ResultStatus : qint16 {
    rsMispunch = 31950,
    rsMissingPunch = 31953,
    rsOvertime = 31958,
    rsDidNotFinish = 31960,
    rsSportWithdrawal = 31965,
    rsAverage = 31970,
    rsDisqualified = 31973,
    rsNotCompeting = 31980,
    rsNoTime = NoTimeMinutes,
    rsTotalDisqualified = 32010,
    rsTotalIncomplete = 32015,
    rsTotalNone = 32020,
};
// Stage values from here on, and total values from rsTotalDisqualified on,
// are not times.
constexpr int FirstResultState = rsMispunch;

// A time shown with tenths rounds the hundredths instead of cutting them.
extern bool RoundTenths;
// Set only while RunResultSortText runs.
extern bool ResultSortMode;
// Separator that ParseDecimalTimeText looks for.
extern QChar TimeDecimalChar;

inline bool IsNoTime(const TPackedTime &p) { return p.Minutes == NoTimeMinutes; }

// The four bytes as stored in a record.
TPackedTime ReadPackedTime(const quint8 *rec, int off);
void WritePackedTime(quint8 *rec, int off, const TPackedTime &p);

// Conversions; times are minutes.seconds reals (111.5930 = 111:59.30).
double PackedTimeToReal(const TPackedTime &p);
void RealToPackedTime(TPackedTime &p, double x);
qint32 TimeToHundredths(double x);
inline double HundredthsToTime(qint32 n)
{
    const qint32 q = n / 6000;
    const qint32 r = n % 6000;
    const qint32 s = r / 100;
    return q + s / 100.0 + (r - 100 * s) / 10000.0;
}
double AddTimes(double a, double b);
double SubtractTimes(double a, double b);
double DecimalMinutesToTime(double x);
double TimeToDecimalMinutes(double x);
// "12.30,5" is 12:30.50, "12.30,55" 12:30.55; an empty text is NoTime.
// A text that is no time gives false and NoTime.
bool TextToPackedTime(const QString &text, TPackedTime &p);
double ParseDecimalTimeText(const QString &text);
double ParseCommaTime(const QString &text);
// Run time = finish - start; 32000 when either is missing. With store set the
// result is written into the run record.
double ComputeRunTime(quint8 *run, bool store);

// Texts of times, places and results.
QString PackedTimeToText(const TPackedTime &p);
QString PackedTimeToColonText(const TPackedTime &p);
QString PackedTimeToHmsText(const TPackedTime &p);
QString PackedTimeToClockText(const TPackedTime &p);
QString PackedTimeToTextTenths(const TPackedTime &p, int mode);
QString FormatPackedTime(const TPackedTime &p, int mode, bool clock);
QString FormatRealTime(int mode, bool clock, double x);
QString TimeToText(int mode, double x);
QString PackedTimeToIsoDateTime(const TPackedTime &p);
QString NumberOrEmptyText(int n);
QString PlaceText(int place);
QString PlaceTextLeft(int place);
QString RealTimeOrBlankText(double x);
QString PackedTimeOrBlankText(const TPackedTime &p);
// run: a run record, cls: a class record; total selects the total result.
QString RunResultText(const quint8 *run, const quint8 *cls, int stage, bool total);
QString RunResultSortText(const quint8 *run, const quint8 *cls, int stage, bool total);
QString ResultSortKeyText(const TPackedTime &p);
QString ResultRankText(const TPackedTime &p);
QString ResultShortText(const TPackedTime &p);
// The text of a result state ("DNF" ...); empty for codes without one.
QString ResultStatusText(int code);

// Result setters on a run record: the minutes of the run time, and for the
// first four also of the total time.
void SetRunMispunchWrong(quint8 *run);
void SetRunMispunchMissing(quint8 *run);
void SetRunDisqualified(quint8 *run);
void SetRunOvertime(quint8 *run);
void SetRunDidNotFinish(quint8 *run);
void SetRunSportWithdrawal(quint8 *run);
void SetRunAverage(quint8 *run);
void ResetRunTimes(quint8 *run);

// Performance licence: E 1, A 2, R 3, B 4, C 5, D 6, any other 7.
int LicenceLetterToCode(QChar c);
QString LicenceCodeToLetter(int code);

} // namespace vesk
