#pragma once
// Byte offsets of the class record (kind 4): how results are reckoned (kind,
// limits, precision, penalties) and the readouts of each stage.
// The numbers only: most code includes datastore/fields/ClassResultFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace ClassOffset {
constexpr int ResultKind(int s) { return 160 + s; }                // 0 time, 1 penalty, 2 mistakes, 3 score (also EvaluationType)
constexpr int TimeLimit(int s) { return 349 + 2 * s; }             // 16-bit minutes
constexpr int Loss(int s) { return 370 + s; }                      // also OvertimeLoss
constexpr int TimePrecision(int s) { return 591 + s; }             // 0 seconds, 1 tenths, 2 hundredths
constexpr int EarlyEnd(int s) { return 601 + s; }
constexpr int ValidStage(int s) { return 962 + s; }                // counts in the total
constexpr int ReadoutCount(int s) { return 1032 + s; }             // also FinishedCount
constexpr int HandedOut(int s) { return 1042 + s; }
constexpr int ResultsClosed(int s) { return 1022 + s; }            // boolean: prize places final
constexpr int PenaltyMinutes = 1296;                               // minutes per mistake (also MistakePenalty)
} // namespace ClassOffset

} // namespace vesk
