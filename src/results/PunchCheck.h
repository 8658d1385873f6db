#pragma once
// The punch check: the punches of one card against the course positions in
// CurrentCourse. The arrays of the last check stay for the ticket printing.
#include "results/CardReadout.h"

#include <QtGlobal>
#include <array>

namespace vesk {

// Course positions checked at most (the controls between start and finish).
constexpr int MaxCheckPositions = 70;
// Omitted positions a class may give (the list ends at the first 0).
constexpr int MaxOmittedLegs = 7;

enum TPunchState : qint8 {
    psInOrder = 0,
    psEarlierPosition = 1,
    psLaterPosition = 2,
    psNotOnCourse = 3,
    psFreeOrderControl = 4,
};

// Every array counts from 1: card punches 1..192, course positions 1..70.
struct TCheckArrays {
    static constexpr int Size = MaxCardPunches + 1;
    std::array<qint32, Size> CardCode{};
    std::array<double, Size> CardPunchTime{};
    std::array<qint32, Size> PunchControlNo{};
    std::array<qint32, Size> CourseCode{};
    std::array<qint32, Size> PunchMatch{};
    std::array<qint32, Size> PositionHits{};
    std::array<qint32, Size> FreeHits{};
    std::array<qint8, Size> PunchState{};
    std::array<bool, Size> Skip{};
    // Card punches and course controls of the last check.
    int CardPunches = 0;
    int ControlCount = 0;
};
extern TCheckArrays CheckArrays;

void ClearCheckArrays();

using TOmittedLegs = std::array<int, MaxOmittedLegs>;

// The class's early end and omitted positions in the stage (a class record).
void ClassCheckLimits(const quint8 *cls, int stage, int &earlyEnd, TOmittedLegs &omitted);

// The number of controls (31-599) among the positions of CurrentCourse, at
// most 70.
int CourseControlCount();

// Checks the first cardPunches of CheckArrays.CardCode against CurrentCourse.
// earlyEnd > 0: the race ends at that position; omitted: positions that
// need no punch. fixedOrderPass checks the fixed part of a course with
// free-order controls in order and then each free-order control anywhere
// (required only with requireFreeOrder). True when the punches pass.
bool CheckPunchesAgainstCourse(int cardPunches, int earlyEnd, const TOmittedLegs &omitted, bool fixedOrderPass,
                               bool requireFreeOrder, int &missing, int &shortfall);

// The class whose course (in the current stage) the card's punches equal
// position by position; -1 when none or more than one class.
int GuessClassFromPunches(const TCardReadout &readout);

} // namespace vesk
