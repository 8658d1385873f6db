#pragma once
// Readout commands over a whole stage: read a card log or a finish-times
// file again, recompute or reprint the runs of finish-queue rows, copy
// start-queue times into the runs and move start or punch times.
#include <functional>

namespace vesk {

class TFinishQueueRows;

TFinishQueueRows *GetFinishQueueGrid();

// The lane a command works on: 1, or in network mode the lane asked for
// (0 when the question is cancelled).
int AskCommandLane(bool ask);

void ReadAllFromCardLog();
void ReadFinishTimesLog();
// Mode 1 recomputes, mode 2 prints the tickets of the rows first..last (0
// asks) of the lane (0 asks) and the status in one print job.
constexpr int RecalcResults = 1;
constexpr int RecalcPrint = 2;
void RecalcFromFinishQueue(int mode, int first, int last, int lane, int status);
void CopyStartTimesFromStartQueue(int first, int last, int lane);
void MoveStartTimes();
// An action of the queue tools on the rows from..to of a queue status:
// print the tickets, recalculate (start queue: copy the start times) or
// shift the time or run items one row on (+1) or back (-1).
constexpr int QueueToolPrint = 1;
constexpr int QueueToolRecalc = 2;
constexpr int QueueToolShift = 3;
bool RunQueueTool(int status, int action, int from, int to, int direction, int kind, int rowCount);
void MovePunchTimes();

} // namespace vesk
