#pragma once
// Counting and ordering for course variants: the n-th permutation of the loops
// at a loop master point, one digit of a variant number in a mixed-radix
// system, and the distinct orders in which the branches of one fork section
// can go to the relay legs. The order lists are cached: one relay course is
// loaded again and again (every map redraw, every read-out card).
//
// Totals and radices are 64-bit and held at MaxVariantTotal, so no count of
// loops or sections makes a total 0 (which a variant number is divided by).
#include <QtGlobal>

#include <array>
#include <vector>

namespace vesk {

constexpr qint64 MaxVariantTotal = 2147483647; // 2^31 - 1
constexpr int MaxRelayLegs = 10;
constexpr int MaxOrderSections = 32;
constexpr int PermutationCacheSlots = 35;
// A fork section keeps at most this many orders.
constexpr int MaxSectionOrders = 24;

// Rows 1..32, entries 1..10 (index 0 unused).
using TOrderRow = std::array<qint16, MaxRelayLegs + 1>;
using TOrderRows = std::array<TOrderRow, MaxOrderSections + 1>;

// 1 for n <= 0, else n!, held at MaxVariantTotal.
qint64 CappedFactorial(int n);
// out[1..n]: the k-th (from 1) permutation of 1..n in lexicographic order.
// n is at most 70; k below 1 counts as 1.
void NthPermutation(int n, qint64 k, int *out);
// counts[1..4] loops per master point: the digit (1..counts[g]!) of master
// point g in variant v.
qint64 MixedRadixDigit(const std::array<int, 5> &counts, int g, qint64 v);

// One cache slot: the items a list was made from and its distinct orders,
// sorted, each order as one digit per item.
struct TPermutationSlot {
    int Count = 0; // 0 = empty
    std::array<qint32, MaxRelayLegs + 1> Items{};
    std::vector<std::array<quint8, MaxRelayLegs>> Orders;
};
// Slots 1..35 (0 unused).
extern std::array<TPermutationSlot, PermutationCacheSlots + 1> PermutationCache;
void ClearPermutationCache();

// items[1..n] (branch numbers 1-9, n <= 10): the number of their distinct
// orders (at most 24 after thinning). With countOnly false items[1..n]
// receive order number `which` (from 1). slot 1..35 is refilled when no slot
// holds these items.
int SectionOrders(qint16 *items, int which, int n, bool countOnly, int slot);
int CountSectionOrders(const qint16 *items, int n, int slot);

// Product of the order counts of the rows 1..sections, held at
// MaxVariantTotal; 1 when no row has items.
qint64 VariantTotal(const TOrderRows &rows, int sections, int legs);
// perm rows j receive the order of row j that variant v (1..VariantTotal)
// selects; entries after the row's items are 0.
void DecodeVariant(const TOrderRows &rows, int sections, int legs, TOrderRows &perm, qint64 v);

// The indices (0-based) that thinning keeps of a sorted list of `count`
// orders: every string up to 24, else 24 of them spread over the list.
std::vector<int> ThinnedOrderIndices(int count);

} // namespace vesk
