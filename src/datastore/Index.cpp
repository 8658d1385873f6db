#include "datastore/Index.h"

#include "datastore/RecordFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace vesk {

bool IndexFilesActive = false;
std::array<int, 18> IndexCount{};

namespace {

constexpr int MaxKeySize = 21;
constexpr int MaxKinds = 17;
constexpr int NodeLinkSize = 8;
constexpr quint16 IndexVersion = 100;
// The header keeps the root's node number in 16 bits; other node numbers
// have 32. The root never moves beyond this number (see IndexInsert).
constexpr qint32 MaxRootNo = 65535;

struct Header {
    qint16 version = IndexVersion;
    qint16 headerSize = IndexHeaderSize;
    qint16 entrySize = 0;
    qint16 keyType = 0;
    qint16 keySize = 0;
    qint16 nodeSize = 0;
    quint16 root = 1;
    qint32 nodes = 1;
    qint32 keys = 0;
    quint8 atEnd = 1;
};

struct Entry {
    qint32 ptr = 0;
    quint8 leaf = 0;
    std::array<quint8, MaxKeySize> key{};
};

// Slots 1..5 are used; slot 5 only while a node splits.
struct Node {
    qint32 prev = 0;
    qint32 next = 0;
    Entry e[IndexNodeEntries + 2];

    int count() const
    {
        int d = 0;
        while (d < IndexNodeEntries && e[d + 1].ptr > 0)
            ++d;
        return d;
    }
};

struct Cursor {
    qint32 node = 0;
    qint32 slot = 0;
    qint32 rec = 0;
};

// The file's bytes are kept in memory while it is open: every change goes
// to the image, and the changed range reaches the file at IndexFlush and at
// closing, so the file ends byte for byte as if written node by node.
struct IndexFile {
    std::unique_ptr<QFile> file;
    QString name;
    Header h;
    Cursor cur;
    qint32 walked = 0; // entries the walk has given since it started
    std::vector<quint8> image;
    size_t dirtyFrom = SIZE_MAX;
    size_t dirtyTo = 0;
    // While a whole index is built (IndexInsertAll) its nodes stay decoded
    // here, node n at n - 1, and reach the image once at the end; greatest
    // is the greatest key in the tree so far. A key beyond it makes every
    // last entry down the right edge of the tree take it: that is put off
    // (spineBehind) until a search compares keys there, or the build ends.
    bool building = false;
    std::vector<Node> nodes;
    bool hasGreatest = false;
    std::array<quint8, MaxKeySize> greatest{};
    bool beyond = false;
    bool spineBehind = false;
};

struct PathStep {
    qint32 node = 0;
    int slot = 0;
    int count = 0;
};

IndexFile g_files[MaxKinds + 1][IndexMaxFiles + 1];
int g_selected[MaxKinds + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The search path of the last descent, shared by all files.
PathStep g_path[IndexMaxLevels + 1];
int g_pathLen = 0;

[[noreturn]] void Fail(const IndexFile &x, const QString &what, const QString &cause = QString())
{
    QString text = QStringLiteral("I/O error: %1 %2").arg(what, x.name);
    if (!cause.isEmpty())
        text += QStringLiteral(": ") + cause;
    throw EInOutError(text);
}

IndexFile &FileOf(int kind, int f)
{
    if (kind < 1 || kind > MaxKinds || f < 1 || f > IndexMaxFiles)
        throw EInOutError(QStringLiteral("I/O error: no index file %1 of kind %2").arg(f).arg(kind));
    IndexFile &x = g_files[kind][f];
    if (!x.file)
        throw EInOutError(QStringLiteral("I/O error: index file %1 of kind %2 is not open").arg(f).arg(kind));
    return x;
}

// ---- keys ----

void EncodeKey(const IndexFile &x, const TIndexKey &key, quint8 *out)
{
    std::memset(out, 0, MaxKeySize);
    switch (x.h.keyType) {
    case IndexKeyString: {
        const int len = qMin<int>(key.Str.size(), IndexStringKeyChars);
        out[0] = quint8(len);
        std::memcpy(out + 1, key.Str.constData(), size_t(len));
        break;
    }
    case IndexKeyInt64:
        for (int i = 0; i < 8; ++i)
            out[i] = quint8(quint64(key.Int) >> (8 * i));
        break;
    default: // a wider key is used by its low 32 bits
        SetI32(out, 0, qint32(quint32(quint64(key.Int))));
        break;
    }
}

qint64 GetI64(const quint8 *p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return qint64(v);
}

int CompareKeys(int keyType, const quint8 *a, const quint8 *b)
{
    switch (keyType) {
    case IndexKeyString: {
        const int la = qMin<int>(a[0], IndexStringKeyChars);
        const int lb = qMin<int>(b[0], IndexStringKeyChars);
        const int c = std::memcmp(a + 1, b + 1, size_t(qMin(la, lb)));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    case IndexKeyInt64: {
        const qint64 x = GetI64(a), y = GetI64(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
        const qint32 x = GetI32(a, 0), y = GetI32(b, 0);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

// ---- file access ----

void WriteAt(IndexFile &x, qint64 offset, const quint8 *data, int size)
{
    const size_t from = size_t(offset), to = from + size_t(size);
    if (x.image.size() < to)
        x.image.resize(to);
    std::memcpy(x.image.data() + from, data, size_t(size));
    x.dirtyFrom = std::min(x.dirtyFrom, from);
    x.dirtyTo = std::max(x.dirtyTo, to);
}

void FlushImage(IndexFile &x)
{
    if (x.dirtyFrom >= x.dirtyTo)
        return;
    const qint64 size = qint64(x.dirtyTo - x.dirtyFrom);
    QString cause;
    errno = 0;
    const bool ok = x.file->seek(qint64(x.dirtyFrom))
        ? WriteAllBytes(*x.file, reinterpret_cast<const char *>(x.image.data() + x.dirtyFrom), size, cause)
        : (cause = FileErrorCause(*x.file, errno), false);
    if (!ok)
        Fail(x, QStringLiteral("cannot write"), cause);
    x.dirtyFrom = SIZE_MAX;
    x.dirtyTo = 0;
}

void WriteIndexHeader(IndexFile &x)
{
    if (x.building)
        return; // written when the build ends
    quint8 b[IndexHeaderSize] = {};
    const char magic[] = "KWMI";
    for (int i = 0; i < 4; ++i)
        SetU16(b, 2 * i, quint16(magic[i]));
    SetI16(b, 8, x.h.version);
    SetI16(b, 10, x.h.headerSize);
    SetI16(b, 12, x.h.entrySize);
    SetI16(b, 14, x.h.keyType);
    SetI16(b, 16, x.h.keySize);
    SetI16(b, 18, x.h.nodeSize);
    SetU16(b, 20, x.h.root);
    SetI32(b, 22, x.h.nodes);
    SetI32(b, 26, x.h.keys);
    b[30] = x.h.atEnd;
    WriteAt(x, 0, b, IndexHeaderSize);
}

qint64 NodeOffset(const IndexFile &x, qint32 n) { return IndexHeaderSize + qint64(n - 1) * x.h.nodeSize; }

void CheckNodeNo(const IndexFile &x, qint32 n, bool inImage = true)
{
    const bool stored = x.building ? size_t(n) <= x.nodes.size()
                                   : NodeOffset(x, n) + x.h.nodeSize <= qint64(x.image.size());
    if (n < 1 || n > x.h.nodes || (inImage && !stored))
        Fail(x, QStringLiteral("damaged index (node %1 of %2) in").arg(n).arg(x.h.nodes));
}

// A node of the index being built, in place.
Node &BuiltNode(IndexFile &x, qint32 n)
{
    CheckNodeNo(x, n);
    return x.nodes[size_t(n - 1)];
}

// The node to read: in place while building, else decoded into spare.
const Node &NodeView(IndexFile &x, qint32 n, Node &spare);

void ReadIndexNode(IndexFile &x, qint32 n, Node &node)
{
    node = Node();
    if (x.h.nodes < 1)
        return;
    if (x.building) {
        node = BuiltNode(x, n);
        return;
    }
    CheckNodeNo(x, n);
    const quint8 *b = x.image.data() + NodeOffset(x, n);
    node.prev = GetI32(b, 0);
    node.next = GetI32(b, 4);
    for (int i = 1; i <= IndexNodeEntries + 1; ++i) {
        const quint8 *p = b + NodeLinkSize + (i - 1) * x.h.entrySize;
        node.e[i].ptr = GetI32(p, 0);
        node.e[i].leaf = p[4];
        std::memcpy(node.e[i].key.data(), p + 5, size_t(x.h.keySize));
    }
}

void EncodeNode(const IndexFile &x, const Node &node, quint8 *b)
{
    std::memset(b, 0, size_t(x.h.nodeSize));
    SetI32(b, 0, node.prev);
    SetI32(b, 4, node.next);
    for (int i = 1; i <= IndexNodeEntries + 1; ++i) {
        quint8 *p = b + NodeLinkSize + (i - 1) * x.h.entrySize;
        SetI32(p, 0, node.e[i].ptr);
        p[4] = node.e[i].leaf;
        std::memcpy(p + 5, node.e[i].key.data(), size_t(x.h.keySize));
    }
}

const Node &NodeView(IndexFile &x, qint32 n, Node &spare)
{
    if (x.building && x.h.nodes >= 1)
        return BuiltNode(x, n);
    ReadIndexNode(x, n, spare);
    return spare;
}

void WriteIndexNode(IndexFile &x, qint32 n, const Node &node)
{
    CheckNodeNo(x, n, false);
    if (x.building) {
        if (x.nodes.size() < size_t(n))
            x.nodes.resize(size_t(n));
        x.nodes[size_t(n - 1)] = node;
        return;
    }
    quint8 b[NodeLinkSize + 5 * (4 + 1 + MaxKeySize)];
    EncodeNode(x, node, b);
    WriteAt(x, NodeOffset(x, n), b, x.h.nodeSize);
}

// The number the next appended node gets.
qint32 NextNodeNo(const IndexFile &x)
{
    if (x.building)
        return qint32(x.nodes.size() + 1);
    return qint32((qint64(x.image.size()) - IndexHeaderSize) / x.h.nodeSize + 1);
}

qint32 AppendIndexNode(IndexFile &x, const Node &node)
{
    if (x.building) {
        if (x.h.nodes >= INT_MAX - 1)
            Fail(x, QStringLiteral("too many nodes in"));
        x.nodes.push_back(node);
        ++x.h.nodes;
        return qint32(x.nodes.size());
    }
    quint8 b[NodeLinkSize + 5 * (4 + 1 + MaxKeySize)];
    EncodeNode(x, node, b);
    const qint64 end = qint64(x.image.size());
    if (x.h.nodes >= INT_MAX - 1)
        Fail(x, QStringLiteral("too many nodes in"));
    WriteAt(x, end, b, x.h.nodeSize);
    ++x.h.nodes;
    return qint32((end + x.h.nodeSize - IndexHeaderSize) / x.h.nodeSize);
}

// ---- tree ----

// The slot a key goes to in a node: the first entry whose key is at least k,
// except that a key beyond an inner node's greatest goes down its last child.
int FindSlot(const IndexFile &x, const Node &node, const quint8 *k, bool &found)
{
    found = false;
    const int d = node.count();
    for (int i = d; i >= 1; --i) {
        const int c = CompareKeys(x.h.keyType, node.e[i].key.data(), k);
        if (c == 0)
            found = true;
        if (c < 0)
            return (i == d && !node.e[d].leaf) ? d : i + 1;
    }
    return 1;
}

// The last entries down the right edge of the tree being built take the
// greatest key, as the inserts beyond it would have left them.
void CatchUpSpine(IndexFile &x)
{
    x.spineBehind = false;
    qint32 n = x.h.root;
    for (int depth = 0; depth < IndexMaxLevels; ++depth) {
        Node &node = BuiltNode(x, n);
        const int d = node.count();
        if (d == 0 || node.e[d].leaf || node.e[d].ptr <= 0)
            return;
        node.e[d].key = x.greatest;
        n = node.e[d].ptr;
    }
}

// Descends from the root; leaves the path in g_path and the last node in leaf.
bool SearchPath(IndexFile &x, const quint8 *k, Node &leaf)
{
    g_pathLen = 0;
    bool found = false;
    if (x.h.keys == 0) {
        ReadIndexNode(x, x.h.root, leaf);
        g_path[g_pathLen++] = {qint32(x.h.root), 1, leaf.count()};
        return false;
    }
    // A key beyond the greatest goes down the last entry of every node,
    // where the comparisons would take it.
    const bool beyond = x.building && x.hasGreatest && CompareKeys(x.h.keyType, k, x.greatest.data()) > 0;
    x.beyond = beyond;
    if (x.spineBehind && !beyond)
        CatchUpSpine(x);
    Node spare;
    qint32 n = x.h.root;
    for (;;) {
        const Node &node = NodeView(x, n, spare);
        const int d = node.count();
        const int slot = !beyond ? FindSlot(x, node, k, found) : d > 0 && !node.e[d].leaf ? d : d + 1;
        g_path[g_pathLen++] = {n, slot, d};
        const Entry &e = node.e[slot];
        if (slot > IndexNodeEntries || e.ptr <= 0 || e.leaf) {
            leaf = node;
            break;
        }
        // A damaged tree (a loop, or deeper than allowed) never reaches a
        // leaf: refuse rather than take a node number for a record number.
        if (g_pathLen >= IndexMaxLevels)
            Fail(x, QStringLiteral("damaged index (no leaf within %1 levels) in").arg(IndexMaxLevels));
        n = e.ptr;
    }
    return found;
}

const quint8 *LastKey(const Node &node)
{
    const int d = node.count();
    return d > 0 ? node.e[d].key.data() : nullptr;
}

// The node at path level `level` has a new greatest key: its entry in the
// parent takes it, and so on up while that entry is the parent's last.
void FixGreatestKeyUp(IndexFile &x, int level, const quint8 *key)
{
    if (!key)
        return;
    // A key beyond the greatest only ever moves up the right edge.
    if (x.building && x.beyond) {
        x.spineBehind = true;
        return;
    }
    std::array<quint8, MaxKeySize> k;
    std::memcpy(k.data(), key, MaxKeySize);
    for (int l = level - 1; l >= 0; --l) {
        Node copy;
        Node &p = x.building ? BuiltNode(x, g_path[l].node) : copy;
        if (!x.building)
            ReadIndexNode(x, g_path[l].node, p);
        const int s = g_path[l].slot;
        if (s < 1 || s > p.count())
            break;
        if (std::memcmp(p.e[s].key.data(), k.data(), size_t(x.h.keySize)) == 0)
            break;
        p.e[s].key = k;
        if (!x.building)
            WriteIndexNode(x, g_path[l].node, p);
        if (s != p.count())
            break;
    }
}

void RemoveSlot(Node &node, int slot)
{
    for (int i = slot; i <= IndexNodeEntries; ++i)
        node.e[i] = node.e[i + 1];
    node.e[IndexNodeEntries + 1] = Entry();
}

void InsertSlot(Node &node, int slot, const Entry &entry)
{
    for (int i = IndexNodeEntries + 1; i > slot; --i)
        node.e[i] = node.e[i - 1];
    node.e[slot] = entry;
}

// Moves the path to the first entry of the next leaf; false at the end.
bool StepToNextLeaf(IndexFile &x, Node &leaf)
{
    const int leafLevel = g_pathLen - 1;
    int l = leafLevel - 1;
    Node p;
    for (; l >= 0; --l) {
        ReadIndexNode(x, g_path[l].node, p);
        if (g_path[l].slot < p.count()) {
            ++g_path[l].slot;
            break;
        }
    }
    if (l < 0)
        return false;
    for (int m = l + 1; m <= leafLevel; ++m) {
        const qint32 child = p.e[g_path[m - 1].slot].ptr;
        ReadIndexNode(x, child, p);
        g_path[m] = {child, 1, p.count()};
    }
    leaf = p;
    return true;
}

// Merges or refills underfull nodes from the leaf level up to below the root.
void Rebalance(IndexFile &x)
{
    for (int level = g_pathLen - 1; level > 0; --level) {
        const qint32 nodeNo = g_path[level].node;
        Node node;
        ReadIndexNode(x, nodeNo, node);
        const int cnt = node.count();
        if (cnt >= 2)
            return;
        const qint32 parentNo = g_path[level - 1].node;
        Node parent;
        ReadIndexNode(x, parentNo, parent);
        const int ps = g_path[level - 1].slot;
        const int pc = parent.count();
        if (pc < 2 || ps < 1 || ps > pc)
            return;
        const bool sibLeft = ps > 1;
        const int ss = sibLeft ? ps - 1 : ps + 1;
        const qint32 sibNo = parent.e[ss].ptr;
        Node sib;
        ReadIndexNode(x, sibNo, sib);
        const int sc = sib.count();
        if (sc >= 3) {
            // The sibling lends its nearest entry.
            if (sibLeft) {
                InsertSlot(node, 1, sib.e[sc]);
                sib.e[sc] = Entry();
                parent.e[ss].key = sib.e[sc - 1].key;
            } else {
                node.e[cnt + 1] = sib.e[1];
                RemoveSlot(sib, 1);
            }
            // An emptied node kept its old greatest key in the parent.
            parent.e[ps].key = node.e[node.count()].key;
            WriteIndexNode(x, sibNo, sib);
            WriteIndexNode(x, nodeNo, node);
            WriteIndexNode(x, parentNo, parent);
            if (ps == pc)
                FixGreatestKeyUp(x, level - 1, LastKey(parent));
            return;
        }
        // The node's entries move into the sibling; the node leaves its level.
        if (sibLeft) {
            for (int i = 1; i <= cnt; ++i)
                sib.e[sc + i] = node.e[i];
        } else {
            for (int i = sc; i >= 1; --i)
                sib.e[i + cnt] = sib.e[i];
            for (int i = 1; i <= cnt; ++i)
                sib.e[i] = node.e[i];
        }
        if (sibLeft) {
            sib.next = node.next;
        } else {
            sib.prev = node.prev;
        }
        WriteIndexNode(x, sibNo, sib);
        const qint32 other = sibLeft ? node.next : node.prev;
        if (other > 0) {
            Node o;
            ReadIndexNode(x, other, o);
            (sibLeft ? o.prev : o.next) = sibNo;
            WriteIndexNode(x, other, o);
        }
        if (sibLeft)
            parent.e[ss].key = sib.e[sib.count()].key;
        RemoveSlot(parent, ps);
        WriteIndexNode(x, parentNo, parent);
        // Removing the parent's last entry changes its greatest key.
        g_path[level - 1].slot = sibLeft ? ss : ps;
        if (sibLeft && ps == pc)
            FixGreatestKeyUp(x, level - 1, LastKey(parent));
    }
}

Cursor &CursorOf(int kind, int f) { return g_files[kind][f].cur; }

qint32 WalkFirst(IndexFile &x)
{
    qint32 n = x.h.root;
    Node node;
    ReadIndexNode(x, n, node);
    for (int depth = 0; node.e[1].ptr > 0 && !node.e[1].leaf; ++depth) {
        if (depth >= IndexMaxLevels - 1) {
            x.cur = Cursor();
            return -1;
        }
        n = node.e[1].ptr;
        ReadIndexNode(x, n, node);
    }
    const qint32 result = node.e[1].ptr;
    x.cur = {n, 1, result};
    x.walked = result > 0 ? 1 : 0;
    x.h.atEnd = 0;
    WriteIndexHeader(x);
    return result;
}

// A sound tree gives each key once: more entries than keys means the leaf
// list loops, and the walk would never end. The key count of a damaged
// header may be anything: no node holds more than four entries.
qint32 CountWalked(IndexFile &x)
{
    if (++x.walked > std::min<qint64>(x.h.keys, qint64(x.h.nodes) * IndexNodeEntries)) {
        x.cur = Cursor();
        x.h.atEnd = 1;
        Fail(x, QStringLiteral("damaged index (leaf list loops) in"));
    }
    return x.cur.rec;
}

qint32 WalkNext(IndexFile &x)
{
    if (x.h.atEnd)
        return -1;
    if (x.cur.node == 0 && WalkFirst(x) < 0)
        return -1;
    Node node;
    ReadIndexNode(x, x.cur.node, node);
    if (x.cur.slot < node.count()) {
        ++x.cur.slot;
        x.cur.rec = node.e[x.cur.slot].ptr;
        return CountWalked(x);
    }
    if (node.next > 0) {
        const qint32 n = node.next;
        ReadIndexNode(x, n, node);
        if (node.e[1].ptr > 0) {
            x.cur = {n, 1, node.e[1].ptr};
            x.h.atEnd = 0;
            return CountWalked(x);
        }
    }
    x.h.atEnd = 1;
    x.cur = Cursor();
    return -1;
}

} // namespace

int IndexKeySize(int keyType)
{
    switch (keyType) {
    case 1:
    case IndexKeyInt:
        return 4;
    case IndexKeyString:
        return 1 + IndexStringKeyChars;
    case IndexKeyInt64:
        return 8;
    default:
        return 0;
    }
}

int IndexEntrySize(int keyType)
{
    const int k = IndexKeySize(keyType);
    return k ? 4 + 1 + k : 0;
}

int IndexNodeSize(int keyType)
{
    const int e = IndexEntrySize(keyType);
    return e ? NodeLinkSize + 5 * e : 0;
}

QString IndexFolder()
{
    QString folder = WorkFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(folder);
    return folder;
}

void IndexCreate(int kind, int f, const QString &fileName, int keyType)
{
    if (kind < 1 || kind > MaxKinds || f < 1 || f > IndexMaxFiles || IndexKeySize(keyType) == 0)
        throw EInOutError(QStringLiteral("I/O error: bad index file %1 of kind %2").arg(f).arg(kind));
    IndexFile &x = g_files[kind][f];
    if (x.file)
        CloseIndexFile(kind, f);
    const QString path = QDir::isAbsolutePath(fileName) ? fileName : IndexFolder() + "/" + fileName;
    x.name = path;
    // A new file in place of the old one rather than the old one cut short:
    // the file system flushes a file cut to nothing and written again when
    // it is closed, which costs a disk write per index at every opening.
    QFile::remove(path);
    x.file = std::make_unique<QFile>(path);
    if (!x.file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const QString cause = FileErrorCause(*x.file);
        x.file.reset();
        Fail(x, QStringLiteral("cannot create"), cause);
    }
    x.h = Header();
    x.h.keyType = qint16(keyType);
    x.h.keySize = qint16(IndexKeySize(keyType));
    x.h.entrySize = qint16(IndexEntrySize(keyType));
    x.h.nodeSize = qint16(IndexNodeSize(keyType));
    x.image.clear();
    x.dirtyFrom = SIZE_MAX;
    x.dirtyTo = 0;
    WriteIndexHeader(x);
    WriteIndexNode(x, 1, Node());
    try {
        FlushImage(x);
    } catch (...) {
        x.file.reset();
        throw;
    }
    x.cur = Cursor();
    ++IndexCount[kind];
}

void IndexOpen(int kind, int f, const QString &fileName)
{
    if (kind < 1 || kind > MaxKinds || f < 1 || f > IndexMaxFiles)
        throw EInOutError(QStringLiteral("I/O error: bad index file %1 of kind %2").arg(f).arg(kind));
    IndexFile &x = g_files[kind][f];
    if (x.file)
        CloseIndexFile(kind, f);
    x.name = QDir::isAbsolutePath(fileName) ? fileName : IndexFolder() + "/" + fileName;
    x.file = std::make_unique<QFile>(x.name);
    quint8 b[IndexHeaderSize];
    const bool read = x.file->exists() && x.file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)
        && x.file->read(reinterpret_cast<char *>(b), IndexHeaderSize) == IndexHeaderSize;
    Header h;
    if (read) {
        h.version = GetI16(b, 8);
        h.headerSize = GetI16(b, 10);
        h.entrySize = GetI16(b, 12);
        h.keyType = GetI16(b, 14);
        h.keySize = GetI16(b, 16);
        h.nodeSize = GetI16(b, 18);
        h.root = GetU16(b, 20);
        h.nodes = GetI32(b, 22);
        h.keys = GetI32(b, 26);
        h.atEnd = b[30];
    }
    if (read) {
        x.file->seek(0);
        const QByteArray all = x.file->readAll();
        x.image.assign(all.begin(), all.end());
    }
    x.dirtyFrom = SIZE_MAX;
    x.dirtyTo = 0;
    const bool sound = read && std::memcmp(b, "K\0W\0M\0I\0", 8) == 0 && h.version == IndexVersion
        && h.headerSize == IndexHeaderSize && IndexKeySize(h.keyType) == h.keySize && h.keySize > 0
        && IndexEntrySize(h.keyType) == h.entrySize && IndexNodeSize(h.keyType) == h.nodeSize && h.nodes >= 1
        && h.root >= 1 && h.root <= h.nodes && h.keys >= 0
        && IndexHeaderSize + qint64(h.nodes) * h.nodeSize <= qint64(x.image.size());
    if (!sound) {
        x.file.reset();
        x.image.clear();
        Fail(x, read ? QStringLiteral("damaged index file") : QStringLiteral("cannot open"));
    }
    x.h = h;
    x.cur = Cursor();
    ++IndexCount[kind];
}

void CloseIndexFile(int kind, int f)
{
    if (kind < 1 || kind > MaxKinds || f < 1 || f > IndexMaxFiles)
        return;
    IndexFile &x = g_files[kind][f];
    if (!x.file)
        return;
    // The file is closed whether or not its last changes could be written.
    std::exception_ptr failed;
    try {
        FlushImage(x);
    } catch (...) {
        failed = std::current_exception();
    }
    x.file->close();
    x.file.reset();
    x.image = std::vector<quint8>();
    x.dirtyFrom = SIZE_MAX;
    x.dirtyTo = 0;
    x.cur = Cursor();
    if (IndexCount[kind] > 0)
        --IndexCount[kind];
    if (failed)
        std::rethrow_exception(failed);
}

void IndexFlush(int kind, int f) { FlushImage(FileOf(kind, f)); }

void CloseIndexFiles(int kind)
{
    if (kind < 1 || kind > MaxKinds)
        return;
    for (int f = 1; f <= IndexMaxFiles; ++f)
        CloseIndexFile(kind, f);
}

bool IndexFileOpen(int kind, int f)
{
    return kind >= 1 && kind <= MaxKinds && f >= 1 && f <= IndexMaxFiles && g_files[kind][f].file != nullptr;
}

bool IndexActive(int kind)
{
    return IndexFilesActive && kind >= 1 && kind <= MaxKinds && IndexCount[kind] > 0;
}

void IndexInsert(int kind, int f, const TIndexKey &key, qint32 recordNo)
{
    IndexFile &x = FileOf(kind, f);
    quint8 k[MaxKeySize];
    EncodeKey(x, key, k);
    Node node;
    SearchPath(x, k, node);

    // A split that would need a level beyond the deepest allowed is refused
    // before anything is written, so the file and its key count stay right.
    if (g_pathLen >= IndexMaxLevels) {
        bool allFull = true;
        for (int l = 0; l < g_pathLen && allFull; ++l)
            allFull = g_path[l].count >= IndexNodeEntries;
        if (allFull) {
            std::fputs("error index - 123\n", stdout);
            WriteLog(QStringLiteral("error index - 123"), 1);
            Fail(x, QStringLiteral("index too deep, key left out of"));
        }
    }

    Entry entry;
    entry.ptr = recordNo;
    entry.leaf = 1;
    std::memcpy(entry.key.data(), k, MaxKeySize);

    int level = g_pathLen - 1;
    int slot = g_path[level].slot;
    for (;;) {
        qint32 nodeNo = g_path[level].node;
        const int d = node.count();
        const bool newGreatest = d < slot && level > 0;
        InsertSlot(node, slot, entry);
        if (d + 1 <= IndexNodeEntries) {
            WriteIndexNode(x, nodeNo, node);
            if (newGreatest)
                FixGreatestKeyUp(x, level, node.e[d + 1].key.data());
            break;
        }
        if (level == 0) {
            // The root splits: a new root above it, first pointing to it alone.
            Node root;
            root.e[1].leaf = 0;
            root.e[1].key = node.e[5].key;
            for (int l = g_pathLen; l > 0; --l)
                g_path[l] = g_path[l - 1];
            ++g_pathLen;
            level = 1;
            if (NextNodeNo(x) <= MaxRootNo) {
                root.e[1].ptr = nodeNo;
                const qint32 rootNo = AppendIndexNode(x, root);
                x.h.root = quint16(rootNo);
                WriteIndexHeader(x);
                g_path[0] = {rootNo, 1, 1};
            } else {
                // The header holds the root's number in 16 bits: the new root
                // takes the old root's place, whose entries move to a new node.
                const qint32 moved = AppendIndexNode(x, Node());
                root.e[1].ptr = moved;
                WriteIndexNode(x, nodeNo, root);
                g_path[0] = {nodeNo, 1, 1};
                g_path[1].node = moved;
                nodeNo = moved;
            }
        }
        Node left;
        for (int i = 1; i <= 3; ++i)
            left.e[i] = node.e[i];
        left.prev = node.prev;
        left.next = nodeNo;
        const qint32 leftNo = AppendIndexNode(x, left);
        const qint32 oldPrev = node.prev;
        node.e[1] = node.e[4];
        node.e[2] = node.e[5];
        for (int i = 3; i <= IndexNodeEntries + 1; ++i)
            node.e[i] = Entry();
        node.prev = leftNo;
        WriteIndexNode(x, nodeNo, node);
        if (oldPrev > 0) {
            Node p;
            ReadIndexNode(x, oldPrev, p);
            p.next = leftNo;
            WriteIndexNode(x, oldPrev, p);
        }
        if (newGreatest)
            FixGreatestKeyUp(x, level, node.e[2].key.data());
        // The new node goes into the parent right before the old one.
        --level;
        ReadIndexNode(x, g_path[level].node, node);
        entry = Entry();
        entry.ptr = leftNo;
        entry.leaf = 0;
        entry.key = left.e[3].key;
        slot = g_path[level].slot;
    }
    ++x.h.keys;
    WriteIndexHeader(x);
}

void IndexInsertAll(int kind, int f, const std::vector<TIndexEntry> &entries)
{
    IndexFile &x = FileOf(kind, f);
    // Only a new, empty file is built in memory; into another tree the keys
    // go one by one.
    const bool empty = x.h.keys == 0 && x.h.nodes == 1 && x.image.size() == size_t(IndexHeaderSize + x.h.nodeSize);
    if (!empty) {
        for (const TIndexEntry &entry : entries)
            IndexInsert(kind, f, entry.Key, entry.RecordNo);
        return;
    }
    x.nodes.assign(1, Node());
    ReadIndexNode(x, 1, x.nodes[0]);
    x.building = true;
    x.hasGreatest = false;
    x.spineBehind = false;
    // Every node is encoded into the image at the end, also when an insert
    // fails: the file then holds what the inserts before it made.
    const auto finish = [&x] {
        if (x.spineBehind)
            CatchUpSpine(x);
        x.building = false;
        x.image.resize(size_t(IndexHeaderSize) + x.nodes.size() * size_t(x.h.nodeSize));
        for (size_t i = 0; i < x.nodes.size(); ++i)
            EncodeNode(x, x.nodes[i], x.image.data() + NodeOffset(x, qint32(i + 1)));
        x.nodes = std::vector<Node>();
        x.dirtyFrom = 0;
        x.dirtyTo = x.image.size();
        WriteIndexHeader(x);
    };
    try {
        std::array<quint8, MaxKeySize> k;
        for (const TIndexEntry &entry : entries) {
            IndexInsert(kind, f, entry.Key, entry.RecordNo);
            EncodeKey(x, entry.Key, k.data());
            if (!x.hasGreatest || CompareKeys(x.h.keyType, k.data(), x.greatest.data()) > 0) {
                x.greatest = k;
                x.hasGreatest = true;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void IndexDelete(int kind, int f, const TIndexKey &key, qint32 recordNo)
{
    IndexFile &x = FileOf(kind, f);
    quint8 k[MaxKeySize];
    EncodeKey(x, key, k);
    Node leaf;
    if (!SearchPath(x, k, leaf))
        return;
    int slot = g_path[g_pathLen - 1].slot;
    // Walk on in key order until an entry of this key has the record number;
    // entries of other keys are stepped over. The walk ends with the tree or
    // after key count + 100 steps.
    for (qint64 steps = 0;; ++steps) {
        if (steps > qint64(x.h.keys) + 100)
            return;
        if (slot > leaf.count()) {
            if (!StepToNextLeaf(x, leaf)) {
                x.h.atEnd = 1;
                WriteIndexHeader(x);
                return;
            }
            slot = 1;
            continue;
        }
        const Entry &e = leaf.e[slot];
        if (CompareKeys(x.h.keyType, e.key.data(), k) == 0 && (recordNo == 0 || e.ptr == recordNo))
            break;
        ++slot;
    }
    const int leafLevel = g_pathLen - 1;
    const qint32 leafNo = g_path[leafLevel].node;
    const int oldCount = leaf.count();
    RemoveSlot(leaf, slot);
    WriteIndexNode(x, leafNo, leaf);
    if (slot == oldCount)
        FixGreatestKeyUp(x, leafLevel, LastKey(leaf));

    Rebalance(x);

    Node root;
    ReadIndexNode(x, x.h.root, root);
    if (root.count() < 2 && root.e[1].ptr > 0 && !root.e[1].leaf) {
        const qint32 child = root.e[1].ptr;
        if (child <= MaxRootNo) {
            x.h.root = quint16(child);
        } else {
            // A child beyond the header's 16 bits moves into the root's place;
            // it is the only node of its level, so nothing else points to it.
            Node c;
            ReadIndexNode(x, child, c);
            c.prev = c.next = 0;
            WriteIndexNode(x, x.h.root, c);
        }
    }
    --x.h.keys;
    // A walk that deletes as it goes must not count the keys it removed.
    if (x.walked > 0)
        --x.walked;
    WriteIndexHeader(x);
}

void IndexReplace(int kind, int f, const TIndexKey &oldKey, qint32 recordNo, const TIndexKey &newKey)
{
    IndexDelete(kind, f, oldKey, recordNo);
    IndexInsert(kind, f, newKey, recordNo);
}

qint32 IndexSearch(int kind, int f, const TIndexKey &key)
{
    IndexFile &x = FileOf(kind, f);
    quint8 k[MaxKeySize];
    EncodeKey(x, key, k);
    Node leaf;
    if (!SearchPath(x, k, leaf))
        return -1;
    const PathStep &p = g_path[g_pathLen - 1];
    const qint32 rec = leaf.e[p.slot].ptr;
    x.cur = {p.node, p.slot, rec};
    x.walked = 1;
    return rec;
}

std::vector<qint32> IndexSearchEvery(int kind, int f, const TIndexKey &key)
{
    std::vector<qint32> out;
    IndexFile &x = FileOf(kind, f);
    quint8 k[MaxKeySize];
    EncodeKey(x, key, k);
    Node leaf;
    if (!SearchPath(x, k, leaf))
        return out;
    int slot = g_path[g_pathLen - 1].slot;
    // Equal keys lie next to each other, across leaves too.
    for (qint32 steps = 0; steps <= x.h.keys; ++steps) {
        if (slot > leaf.count()) {
            if (leaf.next <= 0)
                break;
            ReadIndexNode(x, leaf.next, leaf);
            slot = 1;
            if (leaf.count() == 0)
                break;
        }
        if (CompareKeys(x.h.keyType, leaf.e[slot].key.data(), k) != 0)
            break;
        out.push_back(leaf.e[slot].ptr);
        ++slot;
    }
    return out;
}

qint32 IndexFirstIn(int kind, int f) { return WalkFirst(FileOf(kind, f)); }
qint32 IndexNextIn(int kind, int f) { return WalkNext(FileOf(kind, f)); }
qint32 IndexKeyCountIn(int kind, int f) { return FileOf(kind, f).h.keys; }
bool IndexAtEndIn(int kind, int f) { return FileOf(kind, f).h.atEnd != 0; }

qint32 IndexFirst(int kind) { return IndexFirstIn(kind, SelectedIndexFile(kind)); }
qint32 IndexNext(int kind) { return IndexNextIn(kind, SelectedIndexFile(kind)); }
qint32 IndexKeyCount(int kind) { return IndexKeyCountIn(kind, SelectedIndexFile(kind)); }
bool IndexAtEnd(int kind) { return IndexAtEndIn(kind, SelectedIndexFile(kind)); }

void SaveIndexCursors(TIndexCursors &buffer)
{
    int off = 0;
    for (int kind = 1; kind <= MaxKinds; ++kind)
        for (int f = 1; f <= IndexMaxFiles; ++f) {
            const Cursor &c = CursorOf(kind, f);
            SetI32(buffer.data(), off, c.node);
            SetI32(buffer.data(), off + 4, c.slot);
            SetI32(buffer.data(), off + 8, c.rec);
            off += 12;
        }
}

void RestoreIndexCursors(const TIndexCursors &buffer)
{
    int off = 0;
    for (int kind = 1; kind <= MaxKinds; ++kind)
        for (int f = 1; f <= IndexMaxFiles; ++f) {
            IndexFile &x = g_files[kind][f];
            x.cur.node = GetI32(buffer.data(), off);
            x.cur.slot = GetI32(buffer.data(), off + 4);
            x.cur.rec = GetI32(buffer.data(), off + 8);
            // A nested walk that ran to the end must not end the walk it interrupted.
            if (x.cur.node != 0)
                x.h.atEnd = 0;
            x.walked = 0;
            off += 12;
        }
}

int SelectedIndexFile(int kind)
{
    return kind >= 1 && kind <= MaxKinds ? g_selected[kind] : 1;
}

void SetSelectedIndexFile(int kind, int f)
{
    if (kind >= 1 && kind <= MaxKinds)
        g_selected[kind] = f;
}

} // namespace vesk
