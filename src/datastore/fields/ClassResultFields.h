#pragma once
// Field offsets of the class record (kind 4): how results are reckoned (kind,
// limits, precision, penalties) and the readouts of each stage.
// The names are defined in ClassResultFields.cpp from the numbers of
// datastore/offsets/ClassResultOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClassField {
int ResultKind(int s);                // 0 time, 1 penalty, 2 mistakes, 3 score (also EvaluationType)
int TimeLimit(int s);             // 16-bit minutes
int Loss(int s);                      // also OvertimeLoss
int TimePrecision(int s);             // 0 seconds, 1 tenths, 2 hundredths
int EarlyEnd(int s);
int ValidStage(int s);                // counts in the total
int ReadoutCount(int s);             // also FinishedCount
int HandedOut(int s);
int ResultsClosed(int s);            // boolean: prize places final
extern const int PenaltyMinutes;                               // minutes per mistake (also MistakePenalty)
} // namespace ClassField

} // namespace vesk
