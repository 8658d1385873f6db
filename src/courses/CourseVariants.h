#pragma once
// Course variants: a course record can describe several concrete courses at
// once (loops around a master point run in any order, a butterfly whose two
// wings swap, relay forks where the legs of a team run different branches
// between common points). A variant number 1, 2, ... picks one; these
// routines turn it into the positions of a TCourseBuffer.
#include "courses/CurrentCourse.h"
#include "courses/RelayCombinatorics.h"

#include <array>

namespace vesk {

// The fork analysis of a course record: section j (1..Sections) covers
// positions Bounds[j] .. Bounds[j + 1] - 1 (section 1 from position 0).
// Rows and Pinned are filled for the first 32 sections.
struct TForkSections {
    int Sections = 0;
    std::array<int, 75> Bounds{};
    std::array<int, 74> BranchCount{};
    TOrderRows Rows{};
    std::array<std::array<int, MaxRelayLegs + 1>, MaxOrderSections + 1> Pinned{};
};

void ComputeForkSections(const quint8 *course, int legs, TForkSections &out);
// legs[l]: the highest branch (1..branchCount) whose leg mask of the section
// holds leg l; 0 = free.
void PinnedBranches(std::array<int, MaxRelayLegs + 1> &legs, const quint8 *course, int section, int branchCount);

// Rearranges the loops of the buffer for variant v and inserts the map
// exchanges of the loop master points; the number of exchanges inserted.
int ApplyLoopVariant(TCourseBuffer &buffer, qint64 v);
// Swaps the butterfly wings when v is 2.
void ApplyButterflyVariant(TCourseBuffer &buffer, qint64 v);
// Fills the buffer with the positions relay leg `leg` runs in variant v.
// sourcePosition[i] receives the record position that buffer position i
// came from (-1 for none).
void SelectRelayLeg(TCourseBuffer &buffer, qint64 v, int leg, const quint8 *course,
                    std::array<int, CoursePositionCount> *sourcePosition = nullptr);

} // namespace vesk
