/*
 * Rearranges a course into one numbered variant, by relay forks, by loops or by butterfly wings.
 * For a relay, the course is cut into sections at its common positions, each section gets a row of
 * branches to share out among the legs, and the variant number permutes these rows before one
 * leg's positions are copied out. The loop and butterfly functions work on a buffer that is
 * already filled and read from a copy of it, because they overwrite positions they still need.
 */
#include "courses/CourseVariants.h"

#include "courses/CourseAccess.h"
#include "courses/Trate.h"

namespace vesk {

using namespace course;

// Bit l - 1 of a branch's mask pins leg l to that branch, so mask 4 pins leg 3. Legs left at 0 are
// free, and when several branches claim a leg the highest one wins.
void PinnedBranches(std::array<int, MaxRelayLegs + 1> &legs, const quint8 *course, int section, int branchCount)
{
    legs.fill(0);
    for (int l = 1; l <= MaxRelayLegs; ++l)
        for (int b = 1; b <= qBound(1, branchCount, MaxBranches); ++b)
            if (ForkMask(course, section, b) & (1 << (l - 1)))
                legs[size_t(l)] = b;
}

// A section runs from one common position up to the next. With common positions 0, 3 and 5 and
// Positions 6, the bounds are 0, 3, 5 and the end mark 8, so the sections cover 0-2, 3-4 and 5-7.
void ComputeForkSections(const quint8 *course, int legs, TForkSections &out)
{
    out = TForkSections();
    legs = qBound(1, legs, MaxRelayLegs);
    const int positions = Positions(course);
    for (int p = 0; p <= positions + 1; ++p)
        if (Common(course, p))
            out.Bounds[size_t(++out.Sections)] = p;
    // Without a common position the whole course is a single section.
    if (out.Sections == 0)
        out.Bounds[size_t(++out.Sections)] = 0;
    out.Bounds[1] = 0; // section 1 starts at the start whatever comes first
    out.Bounds[size_t(out.Sections + 1)] = positions + 2;
    for (int j = 1; j <= out.Sections; ++j)
        out.BranchCount[size_t(j)] =
            CountBranchesInRange(course, out.Bounds[size_t(j)], out.Bounds[size_t(j + 1)], false);
    for (int j = 1; j <= qMin(out.Sections, MaxOrderSections); ++j) {
        const int branches = out.BranchCount[size_t(j)];
        TOrderRow &row = out.Rows[size_t(j)];
        int n = 0;
        std::array<int, MaxBranches + 1> held{};
        // A leg mask that gives one leg to several branches must not
        // overfill the row: it never takes more than `legs` entries.
        auto append = [&](int b) {
            if (n < legs) {
                row[size_t(++n)] = qint16(b);
                ++held[size_t(b)];
            }
        };
        for (int b = 1; b <= branches; ++b)
            for (int l = 1; l <= legs; ++l)
                if (ForkMask(course, j, b) & (1 << (l - 1)))
                    append(b);
        // Fills the row up to one entry per leg, taking the branches held least often first. Three
        // legs and two branches without masks give 1, 2, 1.
        for (int m = 0; m <= 9 && n < legs; ++m)
            for (int b = 1; b <= branches; ++b)
                if (held[size_t(b)] == m)
                    append(b);
        std::array<int, MaxRelayLegs + 1> &pinned = out.Pinned[size_t(j)];
        PinnedBranches(pinned, course, j, branches);
        // Each pinned leg takes one entry of its branch out of the row, so that only the free
        // legs' branches are permuted. With leg 2 pinned to branch 1, the row 1, 2, 1 becomes 2,
        // 1, 0.
        for (int l = 1; l <= legs; ++l) {
            if (pinned[size_t(l)] == 0)
                continue;
            for (int i = 1; i <= n; ++i)
                if (row[size_t(i)] == pinned[size_t(l)]) {
                    for (int k = i; k < n; ++k)
                        row[size_t(k)] = row[size_t(k + 1)];
                    row[size_t(n--)] = 0;
                    break;
                }
        }
    }
}

// The buffer is cleared before the course is read, so course must not point into it.
void SelectRelayLeg(TCourseBuffer &buffer, qint64 v, int leg, const quint8 *course,
                    std::array<int, CoursePositionCount> *sourcePosition)
{
    const int legs = Legs(course);
    leg = qBound(1, leg, MaxRelayLegs);
    TForkSections forks;
    ComputeForkSections(course, legs, forks);
    const int sections = qMin(forks.Sections, MaxOrderSections);
    const qint64 total = VariantTotal(forks.Rows, sections, legs);
    // Variant numbers wrap: with 6 variants, 7 gives 1 again, and anything below 1 counts as 1.
    v = (qMax<qint64>(v, 1) - 1) % total + 1;
    TOrderRows perm{};
    DecodeVariant(forks.Rows, sections, legs, perm, v);
    for (int j = 1; j <= sections; ++j) {
        TOrderRow &row = perm[size_t(j)];
        // Puts the pinned branches back at their legs by shifting later entries right. Legs must
        // go in ascending order, as a later insertion then leaves earlier pins in place. Row 2, 1,
        // 0 with leg 2 pinned to branch 1 becomes 2, 1, 1.
        for (int l = 1; l <= legs; ++l) {
            const int b = forks.Pinned[size_t(j)][size_t(l)];
            if (b == 0)
                continue;
            for (int k = legs; k > l; --k)
                row[size_t(k)] = row[size_t(k - 1)];
            row[size_t(l)] = qint16(b);
        }
    }
    ClearCourseBuffer(buffer);
    if (sourcePosition)
        sourcePosition->fill(-1);
    int target = 0;
    for (int j = 1; j <= forks.Sections; ++j) {
        // Sections beyond MaxOrderSections have no row and use branch 1.
        const int branch = j <= sections ? qBound(1, int(perm[size_t(j)][size_t(leg)]), MaxBranches) : 1;
        const int end = qMin(forks.Bounds[size_t(j + 1)] - 1, LastPosition);
        for (int p = forks.Bounds[size_t(j)]; p <= end; ++p) {
            const bool common = Common(course, p);
            // A common position keeps its control in branch 1, but its line is still taken from
            // the leg's own branch.
            const int from = common ? 1 : branch;
            const int code = Code(course, p, from);
            if (code == 0 || target > LastPosition)
                continue;
            SetPosition(buffer, target, code, Line(course, p, branch), LabelX(course, p, from),
                        LabelY(course, p, from), common ? 1 : 0, Sequence(course, p, from));
            if (sourcePosition)
                (*sourcePosition)[size_t(target)] = p;
            // Advances only for positions with a code, so the leg is stored without gaps;
            // sourcePosition keeps the way back to the course.
            ++target;
        }
    }
}

int ApplyLoopVariant(TCourseBuffer &buffer, qint64 v)
{
    const TCourseBuffer kept = buffer;
    std::array<std::array<int, CoursePositionCount + 1>, 5> occurrences{}; // [g][k], k from 1
    std::array<int, 5> count{};
    int highest = 0;
    for (int p = 0; p < CoursePositionCount; ++p) {
        const int g = kept.LoopGroup[size_t(p)];
        if (g < 1 || g > 4)
            continue;
        occurrences[size_t(g)][size_t(++count[size_t(g)])] = p;
        highest = qMax(highest, g);
    }
    std::array<int, 5> loops{};
    qint64 total = 1;
    for (int g = 1; g <= 4; ++g) {
        // n + 1 occurrences of a group enclose n loops. Groups with 2 and 3 loops give 2! * 3! =
        // 12 variants.
        loops[size_t(g)] = qMax(0, count[size_t(g)] - 1);
        total = qMin(MaxVariantTotal, total * CappedFactorial(loops[size_t(g)]));
    }
    total = qMax<qint64>(total, 1);
    v = (qMax<qint64>(v, 1) - 1) % total + 1;
    for (int g = 1; g <= highest; ++g) {
        const int n = loops[size_t(g)];
        if (n < 1)
            continue;
        std::array<int, CoursePositionCount + 1> order{};
        NthPermutation(n, MixedRadixDigit(loops, g, v), order.data());
        const auto &at = occurrences[size_t(g)];
        int target = at[1] + 1;
        for (int i = 1; i <= n; ++i) {
            const int k = order[size_t(i)];
            // A loop is copied together with the occurrence that closes it. For a group at
            // positions 2, 5 and 7, order 2, 1 fills positions 3 to 7 with the old 6, 7, 3, 4, 5.
            for (int p = at[size_t(k)] + 1; p <= at[size_t(k + 1)] && target < CoursePositionCount; ++p)
                CopyPosition(buffer, target++, kept, p);
        }
    }
    // Map exchanges after the flagged occurrences; occurrences past the
    // fifth have no flag.
    int inserted = 0;
    int counted = 0;
    int previous = 0;
    for (int p = 1; p <= 69; ++p) {
        const int g = buffer.LoopGroup[size_t(p)];
        if (g == 0)
            continue;
        // Counts occurrences in a row of the same group; positions without a group don't interrupt
        // the count, another group restarts it.
        counted = g == previous ? counted + 1 : 1;
        previous = g;
        if (g > 4 || counted > 5 || !buffer.LoopExchangeAt[size_t(g)][size_t(counted)])
            continue;
        const int exchange = buffer.LoopExchangeNo[size_t(g)];
        if (exchange < 11 || exchange > 20)
            continue;
        // Runs downwards so that each position is copied before it is overwritten.
        for (int q = 70; q >= p + 2; --q)
            CopyPosition(buffer, q, buffer, q - 1);
        SetPosition(buffer, p + 1, exchange, 0, 0, 0, 0, 0);
        ++inserted;
    }
    // The scan above reads the buffer's own group marks, so the marks from entry may return only
    // after it.
    buffer.LoopGroup = kept.LoopGroup;
    return inserted;
}

void ApplyButterflyVariant(TCourseBuffer &buffer, qint64 v)
{
    if (v != 2)
        return;
    int a[2] = {0, 0};
    int b[2] = {0, 0};
    int na = 0;
    int nb = 0;
    for (int p = 1; p <= qMin(buffer.Len, MaxCoursePositions); ++p) {
        if (buffer.ButterflyMark[size_t(p)] == 1 && na < 2)
            a[na++] = p;
        else if (buffer.ButterflyMark[size_t(p)] == 2 && nb < 2)
            b[nb++] = p;
    }
    // Only the shape the course editing keeps: entry, wing, exit, middle,
    // entry, wing, exit.
    if (na < 2 || nb < 2 || !(a[0] < b[0] && b[0] <= a[1] && a[1] < b[1]))
        return;
    // Swaps the two wings and keeps the middle between them. With marks 1 at 2 and 6 and marks 2
    // at 4 and 8, positions 2 to 8 become the old 2, 7, 4, 5, 6, 3, 8. The three copies together
    // fill exactly the space between the first entry and the last exit.
    const TCourseBuffer old = buffer;
    int target = a[0] + 1;
    for (int p = a[1] + 1; p <= b[1] - 1; ++p)
        CopyPosition(buffer, target++, old, p);
    for (int p = b[0]; p <= a[1]; ++p)
        CopyPosition(buffer, target++, old, p);
    for (int p = a[0] + 1; p <= b[0] - 1; ++p)
        CopyPosition(buffer, target++, old, p);
}

} // namespace vesk
