#pragma once
// Index files: small disk B-trees (at most 4 entries a node) that map a key to
// a record number, one per record kind and index number 1..3. They are
// temporary working files in the writable working folder, rebuilt whenever an
// event is opened. Every failing read or write raises EInOutError.
#include "foundation/Errors.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

namespace vesk {

// Key types: 1 and 2 signed 32-bit integers, 3 a string of at most 20 8-bit
// characters with a length byte, 4 a signed 64-bit integer (for the keys of
// runs, splits and punches, which do not fit 32 bits).
constexpr int IndexKeyInt = 2;
constexpr int IndexKeyString = 3;
constexpr int IndexKeyInt64 = 4;
constexpr int IndexHeaderSize = 31;
constexpr int IndexNodeEntries = 4;
constexpr int IndexMaxLevels = 20;
constexpr int IndexStringKeyChars = 20;
constexpr int IndexMaxFiles = 3;

// Key, entry and node sizes of a key type (0 for an unknown type).
int IndexKeySize(int keyType);
int IndexEntrySize(int keyType);
int IndexNodeSize(int keyType);

// Typed-file search and ordering go through index files; set by the first
// BuildIndexFile, never cleared.
extern bool IndexFilesActive;
// Open index files of each kind (index 1..17).
extern std::array<int, 18> IndexCount;

// The folder the index files are created in.
QString IndexFolder();

// A key as given to the index routines: the integer for integer files (a
// 64-bit value is used by its low 32 bits in a 32-bit file), the 8-bit
// characters for string files.
struct TIndexKey {
    qint64 Int = 0;
    QByteArray Str;
    TIndexKey() = default;
    TIndexKey(qint64 value) : Int(value) {}
    TIndexKey(int value) : Int(value) {}
    TIndexKey(const QByteArray &text) : Str(text) {}
    TIndexKey(const char *text) : Str(text) {}
};

void IndexCreate(int kind, int f, const QString &fileName, int keyType);
// Opens an index file written earlier; a file whose header does not hold
// together (magic, sizes, root and node count against the file size) raises
// EInOutError and stays closed.
void IndexOpen(int kind, int f, const QString &fileName);
// Closing writes what is still only in memory (see IndexFlush).
void CloseIndexFile(int kind, int f);
// An open index file is kept in memory and its changes reach the file at
// closing; this writes them now.
void IndexFlush(int kind, int f);
void CloseIndexFiles(int kind);
bool IndexFileOpen(int kind, int f);
bool IndexActive(int kind);

// Refuses (EInOutError) when the tree is too deep to take the key; the key
// count then stays right.
void IndexInsert(int kind, int f, const TIndexKey &key, qint32 recordNo);
// The entries inserted in their order, as IndexInsert one after the other
// would insert them, the file ending byte for byte the same. Into a new,
// empty file the tree is built decoded in memory and written once.
struct TIndexEntry {
    TIndexKey Key;
    qint32 RecordNo = 0;
};
void IndexInsertAll(int kind, int f, const std::vector<TIndexEntry> &entries);
// Record number 0 removes the first entry with the key.
void IndexDelete(int kind, int f, const TIndexKey &key, qint32 recordNo);
void IndexReplace(int kind, int f, const TIndexKey &oldKey, qint32 recordNo, const TIndexKey &newKey);
// Record number of the first entry with the key, -1 when none.
qint32 IndexSearch(int kind, int f, const TIndexKey &key);
// The record numbers of every entry with that key, in key order; the cursor
// and the at-end flag stay as they are.
std::vector<qint32> IndexSearchEvery(int kind, int f, const TIndexKey &key);

// Walks in the kind's selected index file (SelectedIndex, DataV.h).
qint32 IndexFirst(int kind);
qint32 IndexNext(int kind);
qint32 IndexKeyCount(int kind);
bool IndexAtEnd(int kind);

// Same, on an explicit index file.
qint32 IndexFirstIn(int kind, int f);
qint32 IndexNextIn(int kind, int f);
qint32 IndexKeyCountIn(int kind, int f);
bool IndexAtEndIn(int kind, int f);

// The walk cursors of all 17 x 3 index files, 12 bytes each.
using TIndexCursors = std::array<quint8, 612>;
void SaveIndexCursors(TIndexCursors &buffer);
void RestoreIndexCursors(const TIndexCursors &buffer);

// The selected index file of a kind, 1..3 (also SelectedIndex in DataV.h).
int SelectedIndexFile(int kind);
void SetSelectedIndexFile(int kind, int f);

} // namespace vesk
