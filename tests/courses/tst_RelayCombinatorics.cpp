/*
 * Checks the arithmetic that turns a 1-based number into an order of relay sections. One test
 * takes single permutations and digits, the next the distinct orders of a section list together
 * with their cache, and the last takes totals too large to count exactly. Positions start at index
 * 1 and element 0 is left unused.
 */
#include "TestMain.h"
#include "courses/RelayCombinatorics.h"

#include <QTest>

using namespace vesk;

class TestRelayCombinatorics : public QObject {
    Q_OBJECT

private slots:
    // The permutation cache is global, so a list left in a slot by one test could be seen by the
    // next.
    void init() { ClearPermutationCache(); }

    void permutationAndDigits()
    {
        int out[4] = {};
        // The orders of 123 run 123, 132, 213, 231, 312, 321, so number 4 is 231.
        NthPermutation(3, 4, out);
        QCOMPARE((std::vector<int>{out[1], out[2], out[3]}), (std::vector<int>{2, 3, 1}));
        NthPermutation(3, 6, out);
        QCOMPARE((std::vector<int>{out[1], out[2], out[3]}), (std::vector<int>{3, 2, 1}));
        const std::array<int, 5> counts{0, 2, 3, 0, 0};
        // The digits have the radixes 2! and 3!, and position 1 turns fastest. Number 9 is 8 from
        // zero: 8 mod 2 = 0 gives digit 1, and 8 / 2 = 4, mod 6, gives digit 5.
        QCOMPARE(MixedRadixDigit(counts, 1, 9), qint64(1));
        QCOMPARE(MixedRadixDigit(counts, 2, 9), qint64(5));
    }

    void sectionOrders()
    {
        qint16 items[11] = {0, 1, 2, 1};
        QCOMPARE(CountSectionOrders(items, 3, 1), 3);
        const char *expected[] = {"112", "121", "211"};
        for (int which = 1; which <= 3; ++which) {
            qint16 row[11] = {0, 1, 2, 1};
            SectionOrders(row, which, 3, false, 1);
            QCOMPARE(QString("%1%2%3").arg(row[1]).arg(row[2]).arg(row[3]), QString(expected[which - 1]));
        }
        // The second list goes to its own slot; the first one stays cached.
        qint16 five[11] = {0, 1, 2, 3, 4, 5};
        QCOMPARE(CountSectionOrders(five, 5, 2), 24);
        QCOMPARE(PermutationCache[1].Count, 3);
        // Thinning keeps 0, 6, ..., 114 and 116-119 of the 120 orders.
        std::vector<int> kept;
        for (int i = 0; i <= 114; i += 6)
            kept.push_back(i);
        for (int i = 116; i <= 119; ++i)
            kept.push_back(i);
        QCOMPARE(ThinnedOrderIndices(120), kept);
        qint16 last[11] = {0, 1, 2, 3, 4, 5};
        // Order 24 is the last of the 20 + 4 kept ones, index 119, which is the fully reversed
        // list.
        SectionOrders(last, 24, 5, false, 2);
        QCOMPARE(QString("%1%2%3%4%5").arg(last[1]).arg(last[2]).arg(last[3]).arg(last[4]).arg(last[5]),
                 QStringLiteral("54321"));
    }

    void totalsAreHeldNotWrapped()
    {
        // 34! and 13! wrap a 32-bit integer (34! to 0); totals are held.
        QCOMPARE(CappedFactorial(13), MaxVariantTotal);
        QCOMPARE(CappedFactorial(34), MaxVariantTotal);
        QCOMPARE(CappedFactorial(0), qint64(1));
        const std::array<int, 5> counts{0, 34, 0, 0, 0};
        const qint64 digit = MixedRadixDigit(counts, 1, MaxVariantTotal);
        QVERIFY(digit >= 1 && digit <= MaxVariantTotal);
        std::vector<int> out(71);
        // The index is far below 34!, yet the result must hold each of 1 to 34 once.
        NthPermutation(34, MaxVariantTotal, out.data());
        std::vector<int> sorted(out.begin() + 1, out.begin() + 35);
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 34; ++i)
            QCOMPARE(sorted[size_t(i)], i + 1);
        // 11 sections of 24 orders each.
        TOrderRows rows{};
        for (int j = 1; j <= 11; ++j)
            for (int l = 1; l <= 5; ++l)
                rows[size_t(j)][size_t(l)] = qint16(l);
        // 24 to the power 11 is about 1.5e15, so the total stops at the cap.
        QCOMPARE(VariantTotal(rows, 11, 5), MaxVariantTotal);
        TOrderRows perm{};
        DecodeVariant(rows, 11, 5, perm, MaxVariantTotal);
        QVERIFY(perm[11][1] >= 1);
    }
};

VESK_TEST(TestRelayCombinatorics)
#include "tst_RelayCombinatorics.moc"
