#pragma once
// The record layer: every piece of event data is a record of one kind, reached
// through the kind's one global buffer. Kinds 1-8 always live in typed record
// files (kept in step with their index files); kinds 11-17 live either in typed
// files or, when KindInTable[kind] is set, in a database table reached through
// the table backend below.
//
// Calling pattern: by key FindRecord(kind, key) > 0 then ReadRecordInPlace;
// by number LoadRecord; in index order SelectIndex, FirstRecord,
// ReadRecordInPlace, NextRecord until -1; after editing the buffer
// WriteRecordInPlace; new records AppendRecord / AppendNewRecord; removal
// DeleteRecord on the current record. Errors of typed and index files raise
// EInOutError.
#include "datastore/TypedFile.h"
#include "foundation/RecordHeader.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

namespace vesk {

// ---- record kinds ----------------------------------------------------------

using TRecordKind = qint16;

constexpr TRecordKind rkEvent = 1;
constexpr TRecordKind rkControl = 2;
constexpr TRecordKind rkCourse = 3;
constexpr TRecordKind rkClass = 4;
constexpr TRecordKind rkTeamVariant = 5;
constexpr TRecordKind rkClimb = 6;
constexpr TRecordKind rkLine = 7;
constexpr TRecordKind rkLinePoint = 8;
constexpr TRecordKind rkClub = 11;
constexpr TRecordKind rkCompetitor = 12;
constexpr TRecordKind rkRun = 13;
constexpr TRecordKind rkSplit = 14;
constexpr TRecordKind rkPunch = 15;
constexpr TRecordKind rkFinishQueue = 16;
constexpr TRecordKind rkTeam = 17;

constexpr int MaxRecordKind = 17;

// 1-8 and 11-17; 9 and 10 are unused.
bool IsRecordKind(int kind);

// Record sizes: the buffer size and the typed-file record size of each kind.
constexpr int EventBufSize = 4064;
constexpr int ControlBufSize = 167;
constexpr int CourseBufSize = 3610;
constexpr int ClassBufSize = 1327;
constexpr int TeamVariantBufSize = 27;
constexpr int ClimbBufSize = 15;
constexpr int LineBufSize = 73;
constexpr int LinePointBufSize = 23;
constexpr int ClubBufSize = 319;
constexpr int CompetitorBufSize = 186;
constexpr int RunBufSize = 91;
constexpr int SplitBufSize = 27;
constexpr int PunchBufSize = 18;
constexpr int FinishQueueBufSize = 23;
constexpr int TeamBufSize = 56;

// 0 for a number that is no kind.
int RecordSizeOf(TRecordKind kind);
// The last letter of the kind's typed working file ('F', 'N', ... 'E'); 0 for no kind.
char RecordFileLetter(TRecordKind kind);
// "CLUB", "PERSON", "RUN", "SPLIT", "PUNCH", "FINISH", "TEAM" for 11-17, else empty.
QString RecordTableName(TRecordKind kind);

// ---- the global buffers ----------------------------------------------------
// Kinds 1, 3 and 4 are large and reached through a pointer. The layer points
// them at blocks of their size allocated once at program start, so they are
// never null; their record units use them as they are.

extern quint8 *EventBuf;
extern quint8 ControlBuf[ControlBufSize];
extern quint8 *CourseBuf;
extern quint8 *ClassBuf;
extern quint8 TeamVariantBuf[TeamVariantBufSize];
extern quint8 ClimbBuf[ClimbBufSize];
extern quint8 LineBuf[LineBufSize];
extern quint8 LinePointBuf[LinePointBufSize];
extern quint8 ClubBuf[ClubBufSize];
extern quint8 CompetitorBuf[CompetitorBufSize];
extern quint8 RunBuf[RunBufSize];
extern quint8 SplitBuf[SplitBufSize];
extern quint8 PunchBuf[PunchBufSize];
extern quint8 FinishQueueBuf[FinishQueueBufSize];
extern quint8 TeamBuf[TeamBufSize];

// The kind's buffer (RecordSizeOf(kind) bytes); null for no kind.
quint8 *RecordBuffer(TRecordKind kind);

// The typed record file of a kind. The working-files unit names, creates,
// opens and closes these; the layer only positions, reads and writes them.
TTypedFile &RecordFile(TRecordKind kind);

// ---- global state ----------------------------------------------------------

// Index 1..17 (0 unused). True for 11-17 at start; start-up clears all when
// [Database] DBTables is false.
extern std::array<bool, MaxRecordKind + 1> KindInTable;
extern bool UseDbTables;
extern bool DataModified;          // set by every WriteRecord
extern int CurrentStage;           // 1..10; editing and readout work on it
extern int SelectedClassNo;        // record number of the class last chosen in a list
extern int SelectedCourseNo;       // record number of the course last chosen in a list
extern int LastGroupNo;            // control group number last entered
// The relay-variant selection the views pass unchanged to the course loader.
extern std::array<int, 4> RelayVariantSelection; // starts 1, 1, 0, 0

// IndexFilesActive and IndexCount live with the index files (Index.h).

// ---- record clearing -------------------------------------------------------
// ClearRecord calls the kind's own clearing routine. The record units set
// theirs here at start-up (ClearEventRecord, InitControlRecord, ...); until
// then a kind's buffer is zero-filled, which is a valid cleared header.
// Kinds 7 and 8 have their defaults here (ClearLineRecord, ClearLinePointRecord).
using TClearRecordHook = std::function<void()>;
void SetClearRecordHook(TRecordKind kind, TClearRecordHook hook);

void ClearLineRecord();
void ClearLinePointRecord();

// ---- keys --------------------------------------------------------------------

// A search key: an integer (wide enough for the 64-bit keys of runs and
// punches) or an 8-bit string (class, course and club keys).
struct TRecordKey {
    qint64 Int = 0;
    QByteArray Str;
    bool IsString = false;

    TRecordKey() = default;
    TRecordKey(qint64 value) : Int(value) {}
    TRecordKey(int value) : Int(value) {}
    TRecordKey(uint value) : Int(value) {}
    TRecordKey(const QByteArray &text) : Str(text), IsString(true) {}
    // 8-bit characters as they are.
    TRecordKey(const char *text) : Str(text), IsString(true) {}
    // Converted to the system's 8-bit code page.
    TRecordKey(const QString &text);
};

// The index key of the record in the kind's buffer, built from its fields.
TRecordKey BufferKey(TRecordKind kind);

// Whether kinds with integer keys need the 64-bit index files (runs, splits,
// punches), so no lookup is ever answered by a key cut to 32 bits.
bool KindHasWideKey(TRecordKind kind);
// False for the event settings and for teams, which are reached by number only.
bool KindHasKey(TRecordKind kind);
bool KindHasStringKey(TRecordKind kind);

// Key formulas of the line and line-point records.
qint32 LineKey(int stage, qint16 lineNo);
qint32 PointKey(int lineNo, int vertexNo);

// ---- the table branch ------------------------------------------------------
// When KindInTable[kind] is set the layer hands every operation on that kind to
// this backend, which the SQL tables unit installs with SetRecordTableBackend.
// All row operations move or use the table's cursor; ids are the rows'
// 32-bit auto-increment ids. Without a backend a table operation raises
// EInOutError.
class TRecordTableBackend {
public:
    virtual ~TRecordTableBackend() = default;

    // Go to the row with that id (kind-specific index switching included).
    virtual bool GotoRow(TRecordKind kind, qint32 id) = 0;
    virtual void FirstRow(TRecordKind kind) = 0;
    // Moves to the last row; its id, 0 when the table is empty.
    virtual qint32 LastRowId(TRecordKind kind) = 0;
    // Id of the cursor row (0 when none).
    virtual qint32 CurrentRowId(TRecordKind kind) = 0;
    // Past the last row.
    virtual bool EndOfRows(TRecordKind kind) = 0;
    // Move one row on; the id of the row reached or -1 past the last.
    virtual qint32 NextRow(TRecordKind kind) = 0;
    virtual qint32 RowCount(TRecordKind kind) = 0;

    // Copy the cursor row into the kind's buffer (cursor stays).
    virtual void ReadRow(TRecordKind kind) = 0;
    // Post the kind's buffer into the cursor row.
    virtual void PostRow(TRecordKind kind) = 0;
    // Append a row from the buffer; the engine assigns the id.
    virtual void AppendRow(TRecordKind kind) = 0;
    // Append a row, ClearRecord(kind), number the buffer with the new id, post.
    virtual void AppendNewRow(TRecordKind kind) = 0;
    virtual void DeleteRow(TRecordKind kind) = 0;

    // Search by key; the row id or -1, cursor on the found row.
    virtual qint32 FindRow(TRecordKind kind, const TRecordKey &key) = 0;

    virtual bool TableExclusive(TRecordKind kind) = 0;
    // Close the table when open and open it again, exclusively or shared.
    virtual void ReopenTable(TRecordKind kind, bool exclusive) = 0;
    // Rebuild the table's indexes (with onlyMissing just those missing or
    // made otherwise); ReindexEvent has already reopened the table
    // exclusively and restores its mode afterwards.
    virtual void ReindexTable(TRecordKind kind, bool onlyMissing) = 0;

    // The kind's buffer is the cursor row as read earlier (asRead, the whole
    // record) with changes made since: a post then writes what differs from
    // asRead, as after ReadRow. By default the row is read again for that.
    virtual void TakeRowAsRead(TRecordKind kind, const quint8 *asRead);
    // A write batch over the tables (see TRecordWriteBatch); nothing by default.
    virtual void BeginWriteBatch(bool whole) { Q_UNUSED(whole); }
    virtual void EndWriteBatch(bool commit) { Q_UNUSED(commit); }
    // A read pass over the tables (see TRecordReadPass); nothing by default.
    virtual void BeginReadPass() {}
    virtual void EndReadPass() {}
};

// The layer does not own the backend; null removes it.
void SetRecordTableBackend(TRecordTableBackend *backend);
TRecordTableBackend *RecordTableBackend();

// True when the kind is handed to the table backend.
bool IsTableKind(TRecordKind kind);

// The first record of a typed-file kind in file order that is not deleted
// and that match accepts, read into the kind's buffer in place; -1 when none.
// The file is read in blocks, not record by record, so a lookup by a field
// without an index costs one pass over the bytes.
qint32 ScanTypedRecords(TRecordKind kind, const std::function<bool(const quint8 *record)> &match);
// Each live record of a typed-file kind in file order with its number, read
// in blocks, until fn returns false; the buffer and the file position stay.
void ForEachTypedRecord(TRecordKind kind, const std::function<bool(const quint8 *record, qint32 recordNo)> &fn);

// For the lifetime of the object, what a pass writes to the tables waits in
// memory and is written at its end in one transaction, under the lock for
// as long as the writing takes, so other programs on a shared database keep
// writing meanwhile; the pass reads its own changes, and reads the tables as
// a read pass does. Typed files need nothing. A pass that ends by an
// exception writes nothing of its changes.
// Keep it a plain local: its end may raise (a commit that fails), which a
// holder with a noexcept destructor (std::optional) would turn into a crash.
enum class TWriteBatchKind {
    Pass,  // the changes of a whole pass
    Whole, // the rows of one card or one record inside a pass: what the pass
           // changed before is committed first, so the card's rows commit
           // together at its end, or none of them
};
class TRecordWriteBatch {
public:
    // An inactive batch does nothing, for passes that only sometimes write.
    explicit TRecordWriteBatch(bool active = true, TWriteBatchKind kind = TWriteBatchKind::Pass);
    explicit TRecordWriteBatch(TWriteBatchKind kind) : TRecordWriteBatch(true, kind) {}
    ~TRecordWriteBatch() noexcept(false);
    TRecordWriteBatch(const TRecordWriteBatch &) = delete;
    TRecordWriteBatch &operator=(const TRecordWriteBatch &) = delete;

private:
    TRecordTableBackend *m_backend;
    int m_exceptions;
    bool m_whole;
};

// For the lifetime of the object, the reads of one list or export pass see
// the tables in one state and take their lock once, not row by row; a
// walk through a table reads many rows at a time, and a table searched row
// by row often enough is read whole, once, and answered from memory. The
// state is let go after a short hold and whenever the pass writes, so other
// programs on a shared database keep writing and the pass sees its own
// writes. Keep it to one pass: what another program writes meanwhile is
// seen by the next one. Typed files need nothing.
class TRecordReadPass {
public:
    TRecordReadPass();
    ~TRecordReadPass();
    TRecordReadPass(const TRecordReadPass &) = delete;
    TRecordReadPass &operator=(const TRecordReadPass &) = delete;

private:
    TRecordTableBackend *m_backend;
};

// ---- positioning and plain access ----------------------------------------------

bool GotoRecord(TRecordKind kind, qint32 n);
bool SeekRecord(TRecordKind kind, qint32 n);
bool RecordNoExists(TRecordKind kind, qint32 n);
void RewindRecords(TRecordKind kind);
qint32 LastRecordNo(TRecordKind kind);
qint32 MaxRecordNo(TRecordKind kind);
qint32 CurrentRecordNo(TRecordKind kind);
bool EndOfRecords(TRecordKind kind);
// The record number of the buffer. Headers hold 16 bits; the layer also keeps
// the full 32-bit number of the record last read, appended or numbered, and
// answers it while the header still agrees with it.
qint32 GetRecordId(TRecordKind kind);
void SetRecordId(TRecordKind kind, qint32 n);

void ReadRecord(TRecordKind kind);
// False when a class record was refused because the position does not match
// its record number (besides the message and the log line).
bool WriteRecord(TRecordKind kind);
void StepBackRecord(TRecordKind kind);
void ReadRecordInPlace(TRecordKind kind);
bool WriteRecordInPlace(TRecordKind kind);
void ClearRecord(TRecordKind kind);
void MarkRecordDeleted(TRecordKind kind);
bool IsRecordDeleted(TRecordKind kind);
bool LoadRecord(TRecordKind kind, qint32 n);
bool LoadRecordInPlace(TRecordKind kind, qint32 n);
// The kind's buffer, edited from asRead (record n as read in this pass, the
// whole record), written as record n without reading it again; in the
// event's tables only the fields that differ from asRead are written. False,
// with nothing written, when there is no record n.
bool WriteRecordOver(TRecordKind kind, qint32 n, const quint8 *asRead);

// ---- appending and deleting ---------------------------------------------------

void AppendRecord(TRecordKind kind);
void AppendNewRecord(TRecordKind kind);
void DeleteRecord(TRecordKind kind);
void AddIndexKey(TRecordKind kind, int f);
void DeleteIndexKey(TRecordKind kind, int f);

// ---- searching, iterating, counting ---------------------------------------------

TRecordKind SelectIndex(TRecordKind kind, int f);
int SelectedIndex(TRecordKind kind);
qint32 FindRecord(TRecordKind kind, const TRecordKey &key);
// The record of that key for which `same` (looking at the kind's buffer) is
// true, positioned as FindRecord positions it; -1 when none. The string keys
// of the index files hold 20 characters, so records of longer keys that begin
// alike share one key: this tells them apart. The buffer stays as it was.
qint32 FindRecordWith(TRecordKind kind, const TRecordKey &key, const std::function<bool()> &same);
qint32 FirstRecord(TRecordKind kind);
qint32 NextRecord(TRecordKind kind);
qint32 NthRecord(TRecordKind kind, qint32 n);
bool NthRecordExists(TRecordKind kind, qint32 n);
qint32 RecordCount(TRecordKind kind);

// ---- index files and tables -------------------------------------------------------

void BuildIndexFile(TRecordKind kind, int f);
void RebuildIndexFiles(TRecordKind kind);
void IndexAll();
void CloseAllIndexFiles();
void OpenTableExclusive(TRecordKind kind);
void RestoreTableMode(TRecordKind kind);
// All: every index of every table is made anew (the Reindex command).
// MissingOrDifferent: only indexes the database lacks or holds with another
// definition, as on opening an event: the engine keeps its indexes in step.
enum class TReindexMode { All, MissingOrDifferent };
void ReindexEvent(TReindexMode mode = TReindexMode::All);

// ---- record objects ------------------------------------------------------------------

// Base of the record objects, which copy themselves from and to their kind's
// buffer. A record object lives only as long as the routine that made it.
class TAbsObject {
public:
    TAbsObject();
    explicit TAbsObject(qint32 number); // CreateWithNumber
    virtual ~TAbsObject();

    // Create / CreateWithNumber: subclasses that are made as objects set Kind
    // and fill themselves from a cleared buffer in their own constructors.
    virtual void Create();
    virtual void CreateWithNumber(qint32 n);
    virtual void FreeObject();
    virtual void LoadFromBuffer() = 0;
    virtual void StoreToBuffer() = 0;

    // Fill from the kind's current record (ReadRecordInPlace, LoadFromBuffer).
    void CreateFromCurrent();
    // StoreToBuffer, then write in place when the record can be found by its
    // number; false when it was not written.
    bool Save();
    // DeleteRecord on the kind's current record.
    void Delete();

    qint32 Kind = 0;
    bool Found = true;
    qint32 Number = 0;
};

} // namespace vesk
