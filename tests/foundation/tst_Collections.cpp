/*
 * Checks the order kept by the sorted collection and who frees the items. Item counts its own
 * destruction, so each test can tell after the inner block how many items the collection freed
 * when it went away.
 */
#include "TestMain.h"
#include "foundation/Collections.h"

#include <QTest>

using namespace vesk;

namespace {
struct Item {
    Item(int v, int *freed) : value(v), freedCount(freed) {}
    // The counter lives outside the block, so it can still be read after the items are gone.
    ~Item() { ++*freedCount; }
    int value;
    int *freedCount;
};

class ByValue : public TSortedCollection<Item> {
public:
    int Compare(const Item *a, const Item *b) const override { return a->value - b->value; }
};
} // namespace

class TestCollections : public QObject {
    Q_OBJECT
private slots:
    void sortedInsert()
    {
        int freed = 0;
        {
            ByValue c;
            int index = -1;
            Item key(5, &freed);
            QVERIFY(!c.Search(&key, index));
            // When nothing matches, index is the place where the key would be inserted.
            QCOMPARE(index, 0);
            auto *first5 = new Item(5, &freed);
            auto *three = new Item(3, &freed);
            auto *second5 = new Item(5, &freed);
            c.Insert(first5);
            c.Insert(three);
            c.Insert(second5);
            QCOMPARE(c.Count(), 3);
            QCOMPARE(c.At(0), three);
            QCOMPARE(c.At(1), second5); // equal items: the newest first
            QCOMPARE(c.At(2), first5);
            QVERIFY(c.Search(&key, index));
            // Of several equal items, Search() gives the first position.
            QCOMPARE(index, 1);
            Item big(9, &freed);
            QVERIFY(!c.Search(&big, index));
            // Greater than everything, so one past the last item.
            QCOMPARE(index, 3);
        }
        QCOMPARE(freed, 3 + 2); // the three items and the two keys
    }

    // AtDelete() takes an item out without freeing it; from then on the caller owns it and must
    // delete it.
    void atDeleteHandsBack()
    {
        int freed = 0;
        Item *kept = nullptr;
        {
            TListCollection<Item> list;
            list.Add(new Item(1, &freed));
            kept = new Item(2, &freed);
            list.Add(kept);
            list.Add(new Item(3, &freed));
            list.AtDelete(1);
            QCOMPARE(list.Count(), 2);
            QCOMPARE(list.At(1)->value, 3);
        }
        QCOMPARE(freed, 2); // the handed-back item survived
        QCOMPARE(kept->value, 2);
        delete kept;
    }
};
VESK_TEST(TestCollections)
#include "tst_Collections.moc"
