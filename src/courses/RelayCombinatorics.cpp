/*
 * Numbers the variants of a relay and turns a variant number back into the order of items in each
 * section. A section's distinct orders are listed once, thinned if there are too many, and held in
 * PermutationCache. VariantTotal multiplies the order counts, and DecodeVariant splits a variant
 * number into one digit per section, the first section changing fastest. Both must walk the
 * sections alike, or numbers and orders no longer agree. Totals stop at MaxVariantTotal instead of
 * overflowing.
 */
#include "courses/RelayCombinatorics.h"

#include <algorithm>
#include <cmath>

namespace vesk {

// Slots count from 1, so element 0 stays unused. Count 0 marks an empty slot.
std::array<TPermutationSlot, PermutationCacheSlots + 1> PermutationCache;

namespace {

// A factor of zero or less is left out and the other one returned. The division tests the size
// before multiplying, so the product cannot overflow.
qint64 CappedProduct(qint64 a, qint64 b)
{
    if (a <= 0 || b <= 0)
        return a <= 0 ? b : a;
    return a > MaxVariantTotal / b ? MaxVariantTotal : qMin(MaxVariantTotal, a * b);
}

} // namespace

qint64 CappedFactorial(int n)
{
    qint64 f = 1;
    for (int i = 2; i <= n && f < MaxVariantTotal; ++i)
        f = CappedProduct(f, i);
    return f;
}

// Fills out[1] to out[n], so out needs n + 1 elements. For n = 3 and k = 4, rest is 3: 3 / 2!
// picks the second number, 2, and leaves 1, which picks 3 from 1 and 3, giving 2 3 1. A k above n!
// gives the last permutation.
void NthPermutation(int n, qint64 k, int *out)
{
    // The factorial number system gives the k-th permutation at once; a held
    // factorial is larger than any k, so it picks the smallest number left.
    n = qBound(0, n, 70);
    std::vector<int> left;
    for (int i = 1; i <= n; ++i)
        left.push_back(i);
    qint64 rest = qMax<qint64>(k, 1) - 1;
    for (int i = 1; i <= n; ++i) {
        const qint64 block = CappedFactorial(n - i);
        const qint64 index = block >= MaxVariantTotal ? 0 : qMin<qint64>(rest / block, qint64(left.size()) - 1);
        rest -= index * (block >= MaxVariantTotal ? 0 : block);
        out[i] = left[size_t(index)];
        left.erase(left.begin() + index);
    }
}

// Group g has counts[g]! orders, and lower groups change faster. With counts 2 and 3 for groups 1
// and 2, v = 4 gives digit (3 % 2) / 1 + 1 = 2 for group 1 and (3 % 12) / 2 + 1 = 2 for group 2.
qint64 MixedRadixDigit(const std::array<int, 5> &counts, int g, qint64 v)
{
    g = qBound(1, g, 4);
    qint64 previous = 1;
    qint64 radix = 1;
    for (int i = 1; i <= g; ++i) {
        previous = radix;
        radix = CappedProduct(radix, CappedFactorial(counts[size_t(i)]));
    }
    const qint64 digit = ((qMax<qint64>(v, 1) - 1) % radix) / previous + 1;
    return qMin(digit, CappedFactorial(counts[size_t(g)]));
}

// Slots are matched by their items, so results do not depend on this call; it only drops the held
// orders.
void ClearPermutationCache()
{
    for (TPermutationSlot &slot : PermutationCache)
        slot = TPermutationSlot();
}

std::vector<int> ThinnedOrderIndices(int count)
{
    std::vector<int> kept;
    if (count <= 0)
        return kept;
    if (count <= MaxSectionOrders) {
        for (int i = 0; i < count; ++i)
            kept.push_back(i);
        return kept;
    }
    // The list is walked once: k points at the first string not yet decided,
    // which is original string i because every string before it is decided.
    const double step = double(count) / MaxSectionOrders;
    double limit = step;
    int deleted = 0;
    int remaining = count;
    kept.push_back(0);
    int i = 1;
    // At twice MaxSectionOrders the step is 2: 0 stays, 1 and 2 go, 3 stays, 4 and 5 go. Once only
    // MaxSectionOrders remain, the rest is kept whole.
    while (i < count && remaining > MaxSectionOrders) {
        if (deleted < std::rint(limit)) { // halves to even
            ++deleted;
            --remaining;
        } else {
            kept.push_back(i);
            limit += step;
        }
        ++i;
    }
    for (; i < count; ++i)
        kept.push_back(i);
    return kept;
}

// Items are read from items[1] on and, unless countOnly is set, overwritten with order number
// which, counted from 1. The array is also the cache key, so a second call needs the original
// items again. A which out of range leaves them unchanged.
int SectionOrders(qint16 *items, int which, int n, bool countOnly, int slot)
{
    if (n < 1 || n > MaxRelayLegs)
        return 0;
    TPermutationSlot *found = nullptr;
    // All slots are searched, so sections with the same items in the same sequence share one slot.
    for (int s = 1; s <= PermutationCacheSlots && !found; ++s) {
        TPermutationSlot &c = PermutationCache[size_t(s)];
        if (c.Count > 0 && c.Count == n && std::equal(items + 1, items + n + 1, c.Items.begin() + 1))
            found = &c;
    }
    if (!found) {
        found = &PermutationCache[size_t(qBound(1, slot, PermutationCacheSlots))];
        found->Count = n;
        found->Items.fill(0);
        std::copy(items + 1, items + n + 1, found->Items.begin() + 1);
        found->Orders.clear();
        // Every distinct order in sorted order: the permutations of the sorted
        // items. Counted first, so only the orders that stay are kept.
        std::array<quint8, MaxRelayLegs> order{};
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = quint8(qBound(0, int(items[i + 1]), 9));
        std::sort(order.begin(), order.begin() + n);
        qint64 total = CappedFactorial(n);
        for (int i = 0; i < n;) {
            int j = i;
            while (j < n && order[size_t(j)] == order[size_t(i)])
                ++j;
            // Equal items are not told apart: 1, 1, 2, 3 give 4! / 2! = 12 orders.
            total /= CappedFactorial(j - i);
            i = j;
        }
        const std::vector<int> kept = ThinnedOrderIndices(int(total));
        size_t next = 0;
        int index = 0;
        // Starting from sorted items, next_permutation yields each distinct order once, so index
        // matches the numbering of kept. The walk ends with the last kept order.
        do {
            if (next < kept.size() && kept[next] == index) {
                found->Orders.push_back(order);
                ++next;
            }
            ++index;
        } while (next < kept.size() && std::next_permutation(order.begin(), order.begin() + n));
    }
    const int count = int(found->Orders.size());
    if (!countOnly && which >= 1 && which <= count)
        for (int i = 1; i <= n; ++i)
            items[i] = found->Orders[size_t(which - 1)][size_t(i - 1)];
    return count;
}

int CountSectionOrders(const qint16 *items, int n, int slot)
{
    qint16 copy[MaxRelayLegs + 1] = {};
    // The limit protects the copy; a larger n then makes SectionOrders return 0.
    for (int i = 1; i <= qMin(n, MaxRelayLegs); ++i)
        copy[i] = items[i];
    return SectionOrders(copy, 1, n, true, slot);
}

namespace {

// The non-zero items of a row, moved to its front; their count.
int RowItems(const TOrderRow &row, int legs, qint16 *items)
{
    int n = 0;
    for (int l = 1; l <= qBound(0, legs, MaxRelayLegs); ++l)
        if (row[size_t(l)] != 0)
            items[++n] = row[size_t(l)];
    return n;
}

} // namespace

// Empty sections do not change the total: sections of 2 and 3 different items give 2 * 6 = 12
// variants, unless thinning lowers a count.
qint64 VariantTotal(const TOrderRows &rows, int sections, int legs)
{
    qint64 total = 1;
    for (int j = 1; j <= qBound(0, sections, qMin(MaxOrderSections, PermutationCacheSlots)); ++j) {
        qint16 items[MaxRelayLegs + 1] = {};
        const int n = RowItems(rows[size_t(j)], legs, items);
        if (n == 0)
            continue;
        const int count = CountSectionOrders(items, n, j);
        if (count > 0)
            total = CappedProduct(total, count);
    }
    return qMax<qint64>(total, 1);
}

// With 2 and 6 orders, v = 4 gives digit 2 in both sections, and v = 13 wraps round to variant 1.
// The row of perm is cleared before rows is read, so the two must be different objects. Rows of
// perm beyond the sections stay as they were.
void DecodeVariant(const TOrderRows &rows, int sections, int legs, TOrderRows &perm, qint64 v)
{
    qint64 radix = 1;
    v = qMax<qint64>(v, 1);
    for (int j = 1; j <= qBound(0, sections, qMin(MaxOrderSections, PermutationCacheSlots)); ++j) {
        TOrderRow &out = perm[size_t(j)];
        out.fill(0);
        qint16 items[MaxRelayLegs + 1] = {};
        const int n = RowItems(rows[size_t(j)], legs, items);
        if (n == 0)
            continue;
        const int count = CountSectionOrders(items, n, j);
        if (count <= 0)
            continue;
        const qint64 previous = radix;
        radix = CappedProduct(radix, count);
        const qint64 digit = ((v - 1) % radix) / previous + 1;
        // The count above worked on a copy, so items still match the cached slot here.
        SectionOrders(items, int(qMin<qint64>(digit, count)), n, false, j);
        for (int i = 1; i <= n; ++i)
            out[size_t(i)] = items[i];
    }
}

} // namespace vesk
