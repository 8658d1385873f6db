/*
 * Drives the on-disk index tree through its public calls and checks it from three sides: the bytes
 * of the saved file, the answers of search and walk, and a model kept in memory. A typical test
 * creates file 1 of one kind, changes it, and reads the bytes back through a helper that flushes
 * first. Walks keep their position between calls and run on the selected file, so a test selects
 * its file before the first walk. Other tests write headers, links or whole files by hand and
 * expect an exception instead of a wrong record number.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/Index.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

using namespace vesk;

namespace {

constexpr int Kind = 6; // any kind: the index routines only name the file by it

// Returns the bytes of test.iox as saved. While file 1 is open it is flushed first, since changes
// not yet written would be missing; once closed, the file is read as it lies on disk. A file that
// cannot be opened gives empty bytes, so a size comparison fails.
QByteArray FileBytes()
{
    if (IndexFileOpen(Kind, 1))
        IndexFlush(Kind, 1);
    QFile f(IndexFolder() + "/test.iox");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Reads four bytes, lowest first. The casts to quint8 are needed where char is signed: 0xFF would
// otherwise fill the higher bytes with ones. The top byte becomes a quint32 before the shift, so a
// value from 0x80 up does not run into the sign of an int. The caller must keep off + 3 inside b.
quint32 U32(const QByteArray &b, int off)
{
    return quint8(b[off]) | quint8(b[off + 1]) << 8 | quint8(b[off + 2]) << 16 | quint32(quint8(b[off + 3])) << 24;
}
quint16 U16(const QByteArray &b, int off) { return quint8(b[off]) | quint8(b[off + 1]) << 8; }

// (pointer, leaf flag, integer key) of entry slot 1..5 of node n of a 32-bit file.
struct E {
    // A child's node number when leaf is 0, a record number when leaf is 1; 0 marks an unused
    // slot.
    quint32 ptr;
    int leaf;
    qint32 key;
    bool operator==(const E &o) const { return ptr == o.ptr && leaf == o.leaf && key == o.key; }
};
E EntryAt(const QByteArray &b, int node, int slot)
{
    // After the 31 header bytes come nodes of 53 bytes: two 4-byte links, then five entries of 9.
    // Node 3, slot 1 starts at 31 + 106 + 8 = 145. Nodes and slots both count from 1.
    const int off = 31 + (node - 1) * 53 + 8 + (slot - 1) * 9;
    return {U32(b, off), quint8(b[off + 4]), qint32(U32(b, off + 5))};
}

// Collects the record numbers in walk order. The loop ends on the 0 of an empty index as well as
// on the -1 after the last entry. The first half of each pair is just 0, as the walk hands out no
// key.
std::vector<std::pair<qint64, qint32>> Walk(int kind)
{
    std::vector<std::pair<qint64, qint32>> out;
    for (qint32 r = IndexFirst(kind); r > 0; r = IndexNext(kind))
        out.emplace_back(0, r);
    return out;
}

} // namespace

// QTest calls init and cleanup around each test and each data row, so no open index file passes
// from one to the next.
class TestIndexFile : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_folders.isValid());
        CloseIndexFiles(Kind);
    }
    // Runs even when a failed check has left the test early, so files still open at that point are
    // closed here.
    void cleanup() { CloseIndexFiles(Kind); }

    void newFileHeader_data()
    {
        QTest::addColumn<int>("keyType");
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("entrySize");
        QTest::addColumn<int>("keySize");
        QTest::addColumn<int>("nodeSize");
        // An entry is a 4-byte pointer, a leaf byte and the key: 4 + 1 + 4 = 9. A node has 8 bytes
        // of links and five entries: 8 + 5 * 9 = 53. A new file is the header and one node: 31 +
        // 53 = 84.
        QTest::newRow("integer") << 2 << 84 << 9 << 4 << 53;
        // The key is a length byte and 20 characters, 21 in all. That makes the entry 26, the node
        // 8 + 5 * 26 = 138 and the file 31 + 138 = 169.
        QTest::newRow("string") << 3 << 169 << 26 << 21 << 138;
    }
    void newFileHeader()
    {
        QFETCH(int, keyType);
        QFETCH(int, fileSize);
        QFETCH(int, entrySize);
        QFETCH(int, keySize);
        QFETCH(int, nodeSize);
        // The count is compared with its value before the create, and closing the file at the end
        // must bring it back to that value.
        const int before = IndexCount[Kind];
        IndexCreate(Kind, 1, "test.iox", keyType);
        QCOMPARE(IndexCount[Kind], before + 1);
        const QByteArray b = FileBytes();
        QCOMPARE(b.size(), fileSize);
        // The length is given because the text holds zero bytes; without it the array would stop
        // after the K.
        QCOMPARE(b.left(8), QByteArray("K\0W\0M\0I\0", 8));
        QCOMPARE(U16(b, 8), 100);
        QCOMPARE(U16(b, 10), 31);
        QCOMPARE(int(U16(b, 12)), entrySize);
        QCOMPARE(int(U16(b, 14)), keyType);
        QCOMPARE(int(U16(b, 16)), keySize);
        QCOMPARE(int(U16(b, 18)), nodeSize);
        QCOMPARE(U16(b, 20), 1);    // root
        QCOMPARE(U32(b, 22), 1u);   // nodes
        QCOMPARE(U32(b, 26), 0u);   // keys
        QCOMPARE(int(b[30]), 1);    // at end
        QVERIFY(b.mid(31).count('\0') == b.size() - 31);
        SetSelectedIndexFile(Kind, 1);
        // An empty tree has no first record and gives 0; a further step gives -1.
        QCOMPARE(IndexFirst(Kind), 0);
        QCOMPARE(IndexNext(Kind), -1);
        CloseIndexFile(Kind, 1);
        QCOMPARE(IndexCount[Kind], before);
    }

    // A node keeps at most four keys, so the fifth splits it. Node 1, the old root, stays a leaf
    // and keeps the upper two keys; the lower three move to a new leaf linked before it, and node
    // 2 becomes the root above both.
    void fiveKeysSplitTheRoot()
    {
        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        for (int k = 10; k <= 50; k += 10)
            IndexInsert(Kind, 1, k, k / 10);
        const QByteArray b = FileBytes();
        QCOMPARE(b.size(), 31 + 3 * 53);
        QCOMPARE(U16(b, 20), 2);  // root
        QCOMPARE(U32(b, 22), 3u); // nodes
        QCOMPARE(U32(b, 26), 5u); // keys
        // Node 3, the new leaf, holds 10, 20, 30 and precedes node 1.
        QCOMPARE(EntryAt(b, 3, 1), (E{1, 1, 10}));
        QCOMPARE(EntryAt(b, 3, 2), (E{2, 1, 20}));
        QCOMPARE(EntryAt(b, 3, 3), (E{3, 1, 30}));
        QCOMPARE(EntryAt(b, 3, 4).ptr, 0u);
        // A node begins with the number of its previous node, followed at +4 by that of its next
        // one.
        QCOMPARE(U32(b, 31 + 2 * 53 + 4), 1u); // node 3 next
        QCOMPARE(EntryAt(b, 1, 1), (E{4, 1, 40}));
        QCOMPARE(EntryAt(b, 1, 2), (E{5, 1, 50}));
        QCOMPARE(EntryAt(b, 1, 3).ptr, 0u);
        QCOMPARE(U32(b, 31), 3u); // node 1 previous
        // An inner entry carries the highest key of its child, 30 for node 3 and 50 for node 1,
        // and its leaf flag is 0.
        QCOMPARE(EntryAt(b, 2, 1), (E{3, 0, 30}));
        QCOMPARE(EntryAt(b, 2, 2), (E{1, 0, 50}));

        SetSelectedIndexFile(Kind, 1);
        QCOMPARE(Walk(Kind).size(), size_t(5));
        for (int k = 10; k <= 50; k += 10)
            QCOMPARE(IndexSearch(Kind, 1, k), k / 10);
        // 35 falls into the range of node 1 but is not stored there; 60 lies above the last key of
        // the root. Both must end in -1.
        QCOMPARE(IndexSearch(Kind, 1, 35), -1);
        QCOMPARE(IndexSearch(Kind, 1, 60), -1);
    }

    void duplicateKeysAndWalkEnd()
    {
        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        SetSelectedIndexFile(Kind, 1);
        IndexInsert(Kind, 1, 7, 1);
        IndexInsert(Kind, 1, 5, 2);
        IndexInsert(Kind, 1, 5, 3);
        QCOMPARE(IndexFirst(Kind), 3); // the later insertion first
        QCOMPARE(IndexNext(Kind), 2);
        QCOMPARE(IndexNext(Kind), 1);
        QCOMPARE(IndexNext(Kind), -1);
        QVERIFY(IndexAtEnd(Kind));
        QCOMPARE(IndexNext(Kind), -1); // stays at the end until the next IndexFirst

        // A delete names key and record, so of the two entries under 5 this one takes record 2 and
        // leaves record 3.
        IndexDelete(Kind, 1, 5, 2);
        QCOMPARE(IndexKeyCount(Kind), 2);
        QCOMPARE(IndexSearch(Kind, 1, 5), 3);
        // The key without that record: the search walks on over the other
        // keys to the end of the tree and records that it got there.
        QCOMPARE(IndexFirst(Kind), 3);
        QVERIFY(!IndexAtEnd(Kind));
        IndexDelete(Kind, 1, 5, 9);
        QVERIFY(IndexAtEnd(Kind));
        // Byte 30 of the header is the same flag, so the end position is saved along with the
        // tree.
        QCOMPARE(int(FileBytes().at(30)), 1);
        IndexDelete(Kind, 1, 6, 0); // no such key
        QCOMPARE(IndexKeyCount(Kind), 2);
        QCOMPARE(IndexFirst(Kind), 3);
        QCOMPARE(IndexNext(Kind), 1);
        QVERIFY(!IndexAtEnd(Kind));

        // Moves record 3 from key 5 to key 9: the old key must give nothing and the new one the
        // same record.
        IndexReplace(Kind, 1, 5, 3, 9);
        QCOMPARE(IndexSearch(Kind, 1, 5), -1);
        QCOMPARE(IndexSearch(Kind, 1, 9), 3);
    }

    void stringKeysCutTo20()
    {
        IndexCreate(Kind, 1, "test.iox", IndexKeyString);
        const QByteArray name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
        IndexInsert(Kind, 1, name25, 1);
        IndexInsert(Kind, 1, QByteArray("ABC"), 2);
        QCOMPARE(IndexSearch(Kind, 1, name25.left(20)), 1);
        QCOMPARE(IndexSearch(Kind, 1, QByteArray("ABCDEFGHIJKLMNOPQRSTxx")), 1); // shares the first 20
        // A stored key that merely begins with the text is no hit; after the cut to 20 characters
        // the match is exact.
        QCOMPARE(IndexSearch(Kind, 1, QByteArray("ABCD")), -1);
        // A prefix sorts first.
        SetSelectedIndexFile(Kind, 1);
        QCOMPARE(IndexFirst(Kind), 2);
        QCOMPARE(IndexNext(Kind), 1);
        // Stored as a length byte and the first 20 characters.
        const QByteArray b = FileBytes();
        const int entry1 = 31 + 8; // first entry of node 1
        // ABC is in slot 1 although it was inserted second. The key follows the 4 pointer bytes
        // and the leaf byte, so its length is at +5 and its characters start at +6; slot 2 lies 26
        // bytes further on.
        QCOMPARE(int(quint8(b[entry1 + 5])), 3);
        QCOMPARE(int(quint8(b[entry1 + 26 + 5])), 20);
        QCOMPARE(b.mid(entry1 + 26 + 6, 20), name25.left(20));
    }

    void randomAgainstMultimap_data()
    {
        QTest::addColumn<int>("keyType");
        QTest::newRow("32-bit") << int(IndexKeyInt);
        QTest::newRow("64-bit") << int(IndexKeyInt64);
        QTest::newRow("string") << int(IndexKeyString);
    }
    // Applies the same random inserts and deletes to the index and to a std::multimap and compares
    // the two after each 1000 rounds. The seed is fixed, so a failure comes back with the same
    // sequence.
    void randomAgainstMultimap()
    {
        QFETCH(int, keyType);
        IndexCreate(Kind, 1, "test.iox", keyType);
        SetSelectedIndexFile(Kind, 1);
        QRandomGenerator rng(4711);
        std::multimap<TIndexKeyValue, qint32> model;
        // Turns a number into the model's key and the index's key. As text, 7 becomes kkk7. As a
        // 64-bit key, 4 becomes 2^32 + 1 and 5 becomes 2 * 2^32 + 1, equal in their low halves. As
        // a 32-bit key the shift by 200 gives -200 to 199, so negative keys are covered.
        auto keyOf = [&](int v) -> std::pair<TIndexKeyValue, TIndexKey> {
            if (keyType == IndexKeyString) {
                const QByteArray s = QByteArray::number(v).rightJustified(4, 'k');
                return {{0, s}, TIndexKey(s)};
            }
            // 64-bit keys that agree in their low 32 bits must stay apart.
            const qint64 wide = keyType == IndexKeyInt64 ? (qint64(v % 3) << 32) + v / 3 : qint64(v) - 200;
            return {{wide, {}}, TIndexKey(wide)};
        };
        qint32 nextRec = 1;
        for (int i = 0; i < 10000; ++i) {
            // Below 50 entries each round inserts; from there on 55 of 100 do, so the tree gains
            // about one entry in ten rounds while deletes keep emptying nodes. With 400 numbers to
            // draw from, keys repeat often.
            const bool insert = model.size() < 50 || rng.bounded(100) < 55;
            if (insert) {
                const auto [mk, ik] = keyOf(int(rng.bounded(400)));
                IndexInsert(Kind, 1, ik, nextRec);
                model.emplace(mk, nextRec++);
            } else {
                auto it = model.begin();
                std::advance(it, rng.bounded(int(model.size())));
                const TIndexKey ik = it->first.str.isNull() ? TIndexKey(it->first.num) : TIndexKey(it->first.str);
                IndexDelete(Kind, 1, ik, it->second);
                // Comes last, because erasing invalidates the iterator that supplied key and
                // record for the index.
                model.erase(it);
            }
            if (i % 1000 == 999) {
                QCOMPARE(IndexKeyCount(Kind), qint32(model.size()));
                std::vector<qint32> walked;
                for (qint32 r = IndexFirst(Kind); r > 0; r = IndexNext(Kind))
                    walked.push_back(r);
                // Same records, and in key order: sort the model's records of
                // equal keys in the walk's order before comparing.
                std::vector<qint32> expected;
                // Equal keys have no agreed order between the two sides, so the walk's own order
                // is taken. A record the walk missed would read as position 0 here, but the
                // comparison still fails, since expected holds it and walked does not.
                std::map<qint32, size_t> posInWalk;
                for (size_t p = 0; p < walked.size(); ++p)
                    posInWalk[walked[p]] = p;
                for (auto it = model.begin(); it != model.end();) {
                    auto range = model.equal_range(it->first);
                    std::vector<qint32> group;
                    for (auto g = range.first; g != range.second; ++g)
                        group.push_back(g->second);
                    std::sort(group.begin(), group.end(),
                              [&](qint32 a, qint32 b) { return posInWalk[a] < posInWalk[b]; });
                    expected.insert(expected.end(), group.begin(), group.end());
                    // Jumps past the whole group, so records of one key are added once.
                    it = range.second;
                }
                QCOMPARE(walked, expected);
            }
        }
        // Every key is found, and found with one of its own records.
        for (auto it = model.begin(); it != model.end(); it = model.upper_bound(it->first)) {
            const TIndexKey ik = it->first.str.isNull() ? TIndexKey(it->first.num) : TIndexKey(it->first.str);
            const qint32 r = IndexSearch(Kind, 1, ik);
            auto range = model.equal_range(it->first);
            QVERIFY(std::any_of(range.first, range.second, [r](const auto &e) { return e.second == r; }));
        }
        // The inserted numbers stay below 400, so 1000 gives a key that was not stored: the text
        // 1000, the number 800, or 2^32 + 333, where the stored low halves end at 133.
        const auto [absent, ik] = keyOf(1000);
        QCOMPARE(IndexSearch(Kind, 1, ik), -1);

        // Draining the tree merges nodes level by level down to an empty root.
        while (!model.empty()) {
            auto it = model.begin();
            std::advance(it, rng.bounded(int(model.size())));
            const TIndexKey dk = it->first.str.isNull() ? TIndexKey(it->first.num) : TIndexKey(it->first.str);
            IndexDelete(Kind, 1, dk, it->second);
            model.erase(it);
            qint32 n = 0;
            // A walk at each 97th size keeps the cost down. Size 0 passes the condition too, so
            // the emptied tree is walked as well.
            if (model.size() % 97 == 0) {
                for (qint32 r = IndexFirst(Kind); r > 0; r = IndexNext(Kind))
                    ++n;
                QCOMPARE(n, qint32(model.size()));
            }
        }
        QCOMPARE(IndexKeyCount(Kind), 0);
        QCOMPARE(IndexFirst(Kind), 0);
    }

    // Trees of more than 65,535 nodes: the header's 16-bit root number must
    // never cut a node number, and every key stays found while the tree
    // grows and shrinks again.
    void moreNodesThanTheRootFieldHolds()
    {
        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        SetSelectedIndexFile(Kind, 1);
        // Falling keys leave every split node half full, the quickest way to
        // many nodes; the odd keys then go in at random places.
        constexpr int Keys = 140000;
        // A split sends the lower three keys left and leaves two behind, and falling keys do not
        // come back to those two. The 70,000 even keys therefore make about 35,000 leaves; the
        // levels above and the splits caused by the odd keys bring the total past 65,535.
        std::vector<qint32> keys;
        for (int k = Keys - 2; k >= 0; k -= 2)
            keys.push_back(k);
        std::vector<qint32> odd;
        for (int k = 1; k < Keys; k += 2)
            odd.push_back(k);
        std::mt19937 rng(65536);
        std::shuffle(odd.begin(), odd.end(), rng);
        keys.insert(keys.end(), odd.begin(), odd.end());
        // Key 0 is in use and a walk stops at record 0, so a record is its key plus one.
        const auto recordOf = [](qint32 k) { return k + 1; };
        for (qint32 k : keys)
            IndexInsert(Kind, 1, k, recordOf(k));
        const QByteArray b = FileBytes();
        QVERIFY2(U32(b, 22) > 65535u, qPrintable(QString::number(U32(b, 22))));
        QCOMPARE(U32(b, 26), quint32(Keys));
        int wrong = 0;
        // Misses are added up and checked once after the loop, not key by key.
        for (qint32 k : keys)
            wrong += IndexSearch(Kind, 1, k) != recordOf(k);
        QCOMPARE(wrong, 0);
        QCOMPARE(IndexSearch(Kind, 1, Keys), -1);

        // Deleting most keys collapses the root level by level.
        std::shuffle(keys.begin(), keys.end(), rng);
        // After the shuffle the last 1000 keys are a random sample. They are cut off keys, so the
        // loop below deletes the other 139,000.
        const std::vector<qint32> kept(keys.end() - 1000, keys.end());
        keys.resize(keys.size() - 1000);
        for (qint32 k : keys)
            IndexDelete(Kind, 1, k, recordOf(k));
        for (size_t i = 0; i < keys.size(); i += 7)
            wrong += IndexSearch(Kind, 1, keys[i]) != -1;
        for (qint32 k : kept)
            wrong += IndexSearch(Kind, 1, k) != recordOf(k);
        QCOMPARE(wrong, 0);
        std::vector<qint32> walked, expected;
        for (qint32 r = IndexFirst(Kind); r > 0; r = IndexNext(Kind))
            walked.push_back(r);
        for (qint32 k : kept)
            expected.push_back(recordOf(k));
        // A record is its key plus one, so sorting by record gives key order, which is the order
        // of the walk.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(walked, expected);

        // What is on disk after closing is the same tree.
        CloseIndexFile(Kind, 1);
        IndexOpen(Kind, 1, "test.iox");
        QCOMPARE(IndexKeyCountIn(Kind, 1), 1000);
        for (qint32 k : kept)
            wrong += IndexSearch(Kind, 1, k) != recordOf(k);
        QCOMPARE(wrong, 0);
    }

    // Building a whole index at once writes the file inserting the keys one
    // by one writes: rising keys past 65,535 nodes (where the root keeps its
    // number), falling ones, repeated text keys in random order, and rising
    // ones with earlier keys between; the trees then take further keys alike.
    void insertAllAsOneByOne_data()
    {
        QTest::addColumn<int>("keyType");
        QTest::addColumn<int>("order");
        QTest::newRow("rising, many nodes") << int(IndexKeyInt64) << 0;
        QTest::newRow("falling") << int(IndexKeyInt) << 1;
        QTest::newRow("random repeated texts") << int(IndexKeyString) << 2;
        QTest::newRow("rising, now and then an earlier one") << int(IndexKeyInt) << 3;
    }
    void insertAllAsOneByOne()
    {
        QFETCH(int, keyType);
        QFETCH(int, order);
        const int count = order == 0 ? 140000 : 20000;
        std::mt19937 rng(44);
        std::vector<TIndexEntry> entries;
        for (int i = 0; i < count; ++i) {
            // Order 2 draws 20,000 texts from 3000 values, so a key comes about seven times. Order
            // 3 takes i itself, except that each 37th entry takes a random number from 0 to i and
            // so usually lands before the end of the rising keys.
            const int v = order == 0   ? i
                          : order == 1 ? count - i
                          : order == 2 ? int(rng() % 3000)
                                       : i % 37 == 0 ? int(rng() % (i + 1)) : i;
            entries.push_back({keyType == IndexKeyString ? TIndexKey(QByteArray::number(v).rightJustified(6, 'k'))
                                                         : TIndexKey(qint64(v) * 7),
                               i + 1});
        }
        IndexCreate(Kind, 1, "test.iox", keyType);
        // File 1 takes the entries as a batch, file 2 takes the same ones singly; both are open
        // together under one kind.
        IndexInsertAll(Kind, 1, entries);
        IndexCreate(Kind, 2, "one.iox", keyType);
        for (const TIndexEntry &e : entries)
            IndexInsert(Kind, 2, e.Key, e.RecordNo);
        // FileBytes is tied to file 1, so file 2 needs its own flush and read.
        const auto oneByOne = [] {
            IndexFlush(Kind, 2);
            QFile f(IndexFolder() + "/one.iox");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray all = FileBytes();
        QCOMPARE(all.size(), oneByOne().size());
        QVERIFY(all == oneByOne());
        if (order == 0)
            QVERIFY(U32(all, 22) > 65535u);
        // Adds a second record under a key already present and deletes entry 9, whose record is 9
        // + 1 = 10. The bytes must still agree afterwards, so the batch has to leave behind
        // whatever later changes rely on, just as single inserts do.
        for (int f : {1, 2}) {
            IndexInsert(Kind, f, entries[5].Key, count + 1);
            IndexDelete(Kind, f, entries[9].Key, 10);
        }
        QVERIFY(FileBytes() == oneByOne());
        CloseIndexFile(Kind, 2);
    }

    void cursorsSaveAndRestore()
    {
        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        SetSelectedIndexFile(Kind, 1);
        for (int k = 1; k <= 9; ++k)
            IndexInsert(Kind, 1, k, k);
        QCOMPARE(IndexFirst(Kind), 1);
        QCOMPARE(IndexNext(Kind), 2);
        TIndexCursors saved;
        // Saved while the walk stands on record 2, so the next step after the restore must give 3.
        // The nested walk runs to the end, where IndexNext keeps giving -1, and the restore has to
        // undo that state as well.
        SaveIndexCursors(saved);
        QCOMPARE(IndexFirst(Kind), 1); // a nested walk, to the end
        while (IndexNext(Kind) > 0) {
        }
        RestoreIndexCursors(saved);
        QCOMPARE(IndexNext(Kind), 3);
        QCOMPARE(IndexNext(Kind), 4);
    }

    // A chain of full nodes 20 levels deep: a key that would need a 21st
    // level is refused, and the file and its key count stay as they were.
    void tooDeepInsertIsRefused()
    {
        // The header and 20 nodes, 31 + 1060 = 1091 bytes. Starting from zeros leaves the links
        // and the fifth slot of each node empty.
        QByteArray b(31 + 20 * 53, '\0');
        auto put16 = [&](int off, int v) { b[off] = char(v & 0xFF); b[off + 1] = char(v >> 8 & 0xFF); };
        auto put32 = [&](int off, qint32 v) { put16(off, v & 0xFFFF); put16(off + 2, v >> 16 & 0xFFFF); };
        b.replace(0, 8, QByteArray("K\0W\0M\0I\0", 8));
        // The header fields that newFileHeader checks, for a 32-bit file whose root is node 1.
        for (auto [off, v] : {std::pair{8, 100}, {10, 31}, {12, 9}, {14, 2}, {16, 4}, {18, 53}, {20, 1}})
            put16(off, v);
        put32(22, 20);
        put32(26, 4);
        b[30] = 1;
        for (int n = 1; n <= 20; ++n)
            for (int slot = 1; slot <= 4; ++slot) {
                const int off = 31 + (n - 1) * 53 + 8 + (slot - 1) * 9;
                // In nodes 1 to 19 the four entries lead to the next node; node 20 is the leaf
                // with records 1 to 4. Key 5 would split that leaf and then each full node above
                // it, up to a new root.
                put32(off, n < 20 ? n + 1 : slot);
                b[off + 4] = n < 20 ? 0 : 1;
                put32(off + 5, slot);
            }
        {
            // The inner block ends the life of f, which writes out its buffer and closes the file
            // before IndexOpen reads it.
            QFile f(IndexFolder() + "/test.iox");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        }
        IndexOpen(Kind, 1, "test.iox");
        QCOMPARE(IndexSearch(Kind, 1, 3), 3);
        QVERIFY_THROWS_EXCEPTION(EInOutError, IndexInsert(Kind, 1, 5, 5));
        QCOMPARE(IndexKeyCountIn(Kind, 1), 4);
        // FileBytes flushes first, so a node changed in memory before the refusal would show up
        // here.
        QCOMPARE(FileBytes(), b);
        QCOMPARE(IndexSearch(Kind, 1, 4), 4);
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("value");
        QTest::newRow("magic") << 0 << int('X');
        QTest::newRow("node size") << 18 << 54;
        // After one insert the file has a single node, so root 7 and a count of 9 both reach past
        // it. Writing one byte is enough because the higher bytes of these fields are 0.
        QTest::newRow("root beyond nodes") << 20 << 7;
        QTest::newRow("more nodes than the file holds") << 22 << 9;
    }
    void damagedFilesAreRefused()
    {
        QFETCH(int, offset);
        QFETCH(int, value);
        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        IndexInsert(Kind, 1, 1, 1);
        CloseIndexFile(Kind, 1);
        QFile f(IndexFolder() + "/test.iox");
        // ReadWrite keeps the content; WriteOnly alone would empty the file, and the one changed
        // byte would no longer be the only damage.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(offset);
        f.write(QByteArray(1, char(value)));
        f.close();
        const int before = IndexCount[Kind];
        QVERIFY_THROWS_EXCEPTION(EInOutError, IndexOpen(Kind, 1, "test.iox"));
        // A refused open must give its place back: the count is as before and file 1 is not open.
        QCOMPARE(IndexCount[Kind], before);
        QVERIFY(!IndexFileOpen(Kind, 1));
    }

    void damagedChildRaises_data()
    {
        QTest::addColumn<char>("child");
        QTest::newRow("beyond the file") << char(0x63);
        QTest::newRow("its own parent") << char(2); // a descent that never reaches a leaf
    }
    void damagedChildRaises()
    {
        QFETCH(char, child);
        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        for (int k = 1; k <= 5; ++k)
            IndexInsert(Kind, 1, k, k);
        CloseIndexFile(Kind, 1);
        QFile f(IndexFolder() + "/test.iox");
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Five keys give the layout of fiveKeysSplitTheRoot, where the first entry of root 2
        // covers keys up to 3. The search for 3 and the insert of 2 both have to pass through it.
        // 0x63 is node 99 in a file of three nodes.
        f.seek(31 + 53 + 8); // root (node 2), entry 1: its child
        f.write(QByteArray(1, child) + QByteArray(3, '\0'));
        f.close();
        IndexOpen(Kind, 1, "test.iox");
        // Never a node number taken for a record number.
        QVERIFY_THROWS_EXCEPTION(EInOutError, IndexSearch(Kind, 1, 3));
        QVERIFY_THROWS_EXCEPTION(EInOutError, IndexInsert(Kind, 1, 2, 9));
        // The failed insert must not have counted its key.
        QCOMPARE(IndexKeyCountIn(Kind, 1), 5);
    }

    // Leaves whose next numbers loop would make a walk run for ever.
    void loopingLeavesEndTheWalk()
    {
        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        SetSelectedIndexFile(Kind, 1);
        // A walk that deletes keys far behind it gives more entries than are
        // left at the end, and is no loop.
        for (int k = 1; k <= 200; ++k)
            IndexInsert(Kind, 1, k, k);
        int walked = 0;
        // Key and record are equal, so from record 101 on each step deletes the key 100 places
        // back. At record 200 the walk has given 200 entries while 100 are left; a loop check
        // against the present key count would stop it too early.
        for (qint32 r = IndexFirst(Kind); r > 0; r = IndexNext(Kind), ++walked)
            if (r > 100)
                IndexDelete(Kind, 1, r - 100, r - 100);
        QCOMPARE(walked, 200);
        QCOMPARE(IndexKeyCountIn(Kind, 1), 100);

        IndexCreate(Kind, 1, "test.iox", IndexKeyInt);
        for (int k = 1; k <= 9; ++k)
            IndexInsert(Kind, 1, k, k);
        CloseIndexFile(Kind, 1);
        // File 1 is closed, so this reads what closing wrote.
        QByteArray b = FileBytes();
        const int nodes = int(U32(b, 22));
        // The last leaf has a next number of 0 as well, so after its last entry the walk is led to
        // node 1 instead of to the end.
        for (int n = 1; n <= nodes; ++n) // every list end points back to node 1
            if (U32(b, 31 + (n - 1) * 53 + 4) == 0)
                b.replace(31 + (n - 1) * 53 + 4, 4, QByteArray("\1\0\0\0", 4));
        {
            QFile f(IndexFolder() + "/test.iox");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        }
        IndexOpen(Kind, 1, "test.iox");
        int steps = 0;
        auto walk = [&] {
            // The limit of 100 steps stops the loop if no exception comes, so the test then fails
            // instead of hanging.
            for (qint32 r = IndexFirst(Kind); r > 0 && steps < 100; r = IndexNext(Kind))
                ++steps;
        };
        QVERIFY_THROWS_EXCEPTION(EInOutError, walk());
        // steps is captured by reference and keeps its value through the exception. Nine keys
        // allow at most nine entries.
        QVERIFY(steps <= 9);

        // A header whose key count is far too large: the walk is bounded by
        // what the nodes can hold.
        CloseIndexFile(Kind, 1);
        // These bytes read as 2147483647 keys, so the key count no longer bounds the walk. The
        // links in b still loop, and the limit left is four entries for each node.
        b.replace(26, 4, QByteArray("\xff\xff\xff\x7f", 4));
        {
            QFile f(IndexFolder() + "/test.iox");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        }
        IndexOpen(Kind, 1, "test.iox");
        steps = 0;
        QVERIFY_THROWS_EXCEPTION(EInOutError, walk());
        QVERIFY(steps <= 4 * nodes);
    }

    void closedFileRaises()
    {
        QVERIFY_THROWS_EXCEPTION(EInOutError, IndexSearch(Kind, 1, 1));
        QVERIFY_THROWS_EXCEPTION(EInOutError, IndexCreate(Kind, 1, "test.iox", 9));
    }

private:
    struct TIndexKeyValue {
        qint64 num = 0;
        QByteArray str;
        // A null str marks a numeric key. One run uses one key type, so the two kinds do not meet
        // in a model; mixed, they would have no consistent order.
        bool operator<(const TIndexKeyValue &o) const { return str.isNull() ? num < o.num : str < o.str; }
    };
    test::TestFolders m_folders;
};

// The moc include that follows is needed because a class with Q_OBJECT is declared in a .cpp file.
VESK_TEST(TestIndexFile)
#include "tst_IndexFile.moc"
