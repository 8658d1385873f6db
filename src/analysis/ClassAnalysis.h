#pragma once
// The analysis state of one class of the current stage: per runner of the
// analysis run list the cumulative and leg times at every course position
// with their places, the best times per position and the distances along
// the course. ComputeClassAnalysis fills it; the table, the chart and the
// web pages only read it.
//
// Runner slots are 1..AnalMaxRunners in run-list order; positions 1..
// AnalMaxPositions, the finish being position n + 1 for n controls. Index 0
// of every array is unused so that slot and position numbers index directly.
// Lines of the run list beyond the last slot and positions beyond the last
// are left out of the analysis; nothing is written past the arrays.
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"

#include <QString>
#include <QtGlobal>
#include <array>

namespace vesk {

constexpr int AnalMaxRunners = 200;
constexpr int AnalMaxPositions = 70;

struct TClassAnalysis {
    template <typename T>
    using PerPosition = std::array<T, AnalMaxPositions + 1>;
    template <typename T>
    using PerRunner = std::array<T, AnalMaxRunners + 1>;

    qint32 ControlCount = 0;
    // Lines of the run list taken into the slots (at most AnalMaxRunners).
    int RunnerCount = 0;
    PerRunner<PerPosition<TPackedTime>> CumTime{};
    PerRunner<PerPosition<TPackedTime>> SplitTime{};
    // Places at the control and on the leg, 0 = none.
    PerRunner<PerPosition<quint16>> CumPlace{};
    PerRunner<PerPosition<quint16>> SplitPlace{};
    PerRunner<qint32> RunId{};
    PerRunner<QString> RunnerName{};
    PerRunner<qint32> ClubId{};
    PerRunner<qint32> ResultPlace{};
    PerRunner<std::array<quint8, RunBufSize>> RunCopy{};
    PerPosition<TPackedTime> BestCumTime{};
    PerPosition<TPackedTime> BestSplitTime{};
    // Kilometres from the start (position 0) along straight legs.
    std::array<double, 72> CumDistance{};

    // Empties every slot: no times, places and numbers 0, empty names.
    void Clear();
    // Positions with data for the class's course: n + 1, at most the last.
    int PositionCount() const;
};

extern TClassAnalysis ClassAnalysis;

// Fills ClassAnalysis for the lines of AnalRunList and the class's course in
// CurrentStage. An unknown class leaves it cleared.
void ComputeClassAnalysis(const QString &className);

// Decimal minutes of a packed time: the base of the loss percentages and
// the averages.
double PackedDecimalMinutes(const TPackedTime &t);

} // namespace vesk
