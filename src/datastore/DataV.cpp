/*
 * Gives one way to read, write, find, walk and delete records, whether a kind lives in a typed
 * file or in a database table. Each kind has one shared buffer; positioning, reading and writing
 * go to the table backend or to the kind's TTypedFile, as IsTableKind decides. The position, the
 * buffer, its full record number and the selected index are shared state, so a caller positions
 * first, then reads, edits the buffer and writes. Index files serve typed kinds for key searches
 * and ordered walks; without them a search scans the file.
 */
#include "datastore/DataV.h"

#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClimbFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/LinePointFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/TeamFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"

#include "foundation/ScopeGuard.h"
#include "datastore/EventWorkFiles.h"
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace vesk {

// ---- buffers and state -------------------------------------------------------

namespace {
quint8 g_eventBlock[EventBufSize];
quint8 g_courseBlock[CourseBufSize];
quint8 g_classBlock[ClassBufSize];
} // namespace

// The event, course and class buffers are reached through pointers that can be set to another
// block, so RecordBuffer looks them up at each call and no one should keep an old address.
quint8 *EventBuf = g_eventBlock;
quint8 ControlBuf[ControlBufSize];
quint8 *CourseBuf = g_courseBlock;
quint8 *ClassBuf = g_classBlock;
quint8 TeamVariantBuf[TeamVariantBufSize];
quint8 ClimbBuf[ClimbBufSize];
quint8 LineBuf[LineBufSize];
quint8 LinePointBuf[LinePointBufSize];
quint8 ClubBuf[ClubBufSize];
quint8 CompetitorBuf[CompetitorBufSize];
quint8 RunBuf[RunBufSize];
quint8 SplitBuf[SplitBufSize];
quint8 PunchBuf[PunchBufSize];
quint8 FinishQueueBuf[FinishQueueBufSize];
quint8 TeamBuf[TeamBufSize];

// Indexed by kind: 0 to 10 are not in tables, 11 to 17 start out as tables.
std::array<bool, MaxRecordKind + 1> KindInTable = {false, false, false, false, false, false, false, false, false,
                                                   false, false, true,  true,  true,  true,  true,  true,  true};
bool UseDbTables = true;
// WriteRecord sets this before it tries to write, so a refused write counts as well; nothing here
// clears it.
bool DataModified = false;
int CurrentStage = 1;
int SelectedClassNo = 1;
int SelectedCourseNo = 1;
int LastGroupNo = 0;
std::array<int, 4> RelayVariantSelection = {1, 1, 0, 0};

namespace {

// What is fixed for a kind. An empty index2 means that the second index name is derived from the
// first, and a null fixedBuf that the buffer is found through a pointer that may change.
struct KindInfo {
    int size;
    char letter;
    const char *table;
    const char *index1;
    const char *index2;
    quint8 *fixedBuf;
};

// The rows are indexed by kind number, so their order must not change; 0, 9 and 10 are no kinds
// and hold the place. Answers null for anything that is not a kind.
const KindInfo *InfoOf(TRecordKind kind)
{
    static const KindInfo infos[MaxRecordKind + 1] = {
        {0, 0, "", "", "", nullptr},
        {EventBufSize, 'F', "", "", "", nullptr},
        {ControlBufSize, 'N', "", "i01.iox", "i01a.iox", ControlBuf},
        {CourseBufSize, 'T', "", "i02.iox", "i02a.iox", nullptr},
        {ClassBufSize, 'K', "", "i03.iox", "i31.ioo", nullptr},
        {TeamVariantBufSize, 'V', "", "i04.iox", "", TeamVariantBuf},
        {ClimbBufSize, 'U', "", "i05.iox", "", ClimbBuf},
        {LineBufSize, 'L', "", "i06.iox", "", LineBuf},
        {LinePointBufSize, 'B', "", "i07.iox", "", LinePointBuf},
        {0, 0, "", "", "", nullptr},
        {0, 0, "", "", "", nullptr},
        {ClubBufSize, 'O', "CLUB", "i08.iox", "", ClubBuf},
        {CompetitorBufSize, 'Z', "PERSON", "i09.iox", "", CompetitorBuf},
        {RunBufSize, 'C', "RUN", "i10.iox", "", RunBuf},
        {SplitBufSize, 'M', "SPLIT", "i11.iox", "", SplitBuf},
        {PunchBufSize, 'P', "PUNCH", "i12.iox", "", PunchBuf},
        {FinishQueueBufSize, 'I', "FINISH", "i13.iox", "", FinishQueueBuf},
        {TeamBufSize, 'E', "TEAM", "i14.iox", "", TeamBuf},
    };
    return IsRecordKind(kind) ? &infos[kind] : nullptr;
}

[[noreturn]] void BadKind(TRecordKind kind)
{
    throw EInOutError(QStringLiteral("I/O error: no record kind %1").arg(kind));
}

// The full record number of what each buffer holds; headers keep only 16 bits.
qint32 g_bufferId[MaxRecordKind + 1] = {};

// Filled by the record units' start-up, whatever the order of static initialisation.
std::array<TClearRecordHook, MaxRecordKind + 1> &ClearHooks()
{
    static std::array<TClearRecordHook, MaxRecordKind + 1> hooks;
    return hooks;
}

// Not owned: whoever sets it must keep it alive while table kinds are in use.
TRecordTableBackend *g_backend = nullptr;

// One memory for all kinds: a second OpenTableExclusive before RestoreTableMode would overwrite
// it, so the two go in pairs, one table at a time.
bool g_rememberedExclusive = false;

// Turns a missing backend into an I/O error at the first table access, in place of a null pointer.
TRecordTableBackend &Backend(TRecordKind kind)
{
    if (!g_backend)
        throw EInOutError(QStringLiteral("I/O error: no table for record kind %1").arg(kind));
    return *g_backend;
}

// Like RecordBuffer, but a kind without a buffer raises an error, so callers can use the result
// unchecked.
quint8 *Buf(TRecordKind kind)
{
    quint8 *b = RecordBuffer(kind);
    if (!b)
        BadKind(kind);
    return b;
}

bool Typed(TRecordKind kind) { return !IsTableKind(kind); }

// A length byte followed by the text. The length is capped, so a damaged byte of 200 in a field of
// 30 still reads 30 bytes and stays inside the field.
QByteArray ShortString(const quint8 *rec, int off, int maxLen)
{
    const int len = qMin<int>(rec[off], maxLen);
    return QByteArray(reinterpret_cast<const char *>(rec + off + 1), len);
}

// Packs the key fields into one number, the most significant first, so that numeric order sorts by
// the first field, then by the next. A search key must be built with the same factors, or it finds
// nothing.
TRecordKey KeyOfRecord(TRecordKind kind, const quint8 *r)
{
    switch (kind) {
    case rkControl: {
        using namespace ControlField;
        // Stage 2 and number 31 give 2031.
        return qint64(GetU16(r, Stage)) * 1000 + GetU16(r, Number);
    }
    case rkCourse:
        // The stage is padded to two digits, so stage 2 sorts before stage 10 as text.
        return QByteArray::number(r[CourseField::Stage]).rightJustified(2, '0') + ShortString(r, CourseField::Name, 30);
    case rkClass:
        return ShortString(r, ClassField::Name, 30);
    case rkTeamVariant: {
        using namespace TeamVariantField;
        return qint64(GetU16(r, ClassId)) * 1000 + GetU16(r, TeamNo);
    }
    case rkClimb: {
        using namespace ClimbField;
        // Stage 1, from 31 to 45, gives 1031045.
        return qint64(GetU16(r, Stage)) * 1000000 + qint64(GetU16(r, FromCode)) * 1000 + GetU16(r, ToCode);
    }
    case rkLine:
        return qint64(LineKey(GetU16(r, LineField::Stage), GetI16(r, LineField::LineNo)));
    case rkLinePoint:
        return qint64(PointKey(GetU16(r, LinePointField::LineNo), GetU16(r, LinePointField::VertexNo)));
    case rkClub:
        return ShortString(r, ClubField::ShortName, 10);
    case rkCompetitor:
        return qint64(GetU16(r, CompetitorField::Id));
    case rkRun: {
        using namespace RunField;
        // Stage 1, team 12, leg 3 and competitor 456 give 10012300456. The competitor has five
        // digits of its own, enough for any 16-bit number.
        return qint64(GetU16(r, Stage)) * 10000000000LL + qint64(GetU16(r, TeamId)) * 1000000 + qint64(r[Leg]) * 100000
            + GetU16(r, CompetitorId);
    }
    case rkSplit:
        // Run 57 and control 4 give 5704.
        return qint64(GetU32(r, SplitField::RunId)) * 100 + r[SplitField::ControlNo];
    case rkPunch: {
        using namespace PunchField;
        // Stage 1, card 123456, use 2 and punch 7 give 1001234562007; three digits are enough for
        // the one-byte punch number.
        return qint64(r[Stage]) * 1000000000000LL + qint64(GetU32(r, CardNo)) * 10000 + qint64(r[CardUse]) * 1000
            + r[PunchNo];
    }
    case rkFinishQueue: {
        using namespace FinishQueueField;
        // Stage 1, finish 2, status 3 and position 45 give 1230045.
        return qint64(GetU16(r, Stage)) * 1000000 + qint64(r[FinishNo]) * 100000 + qint64(r[Status]) * 10000
            + GetU16(r, Position);
    }
    default:
        return TRecordKey();
    }
}

TIndexKey ToIndexKey(const TRecordKey &key)
{
    return key.IsString ? TIndexKey(key.Str) : TIndexKey(key.Int);
}

// The stage a second index file filters on; -1 for kinds that take all records.
int StageOfRecord(TRecordKind kind, const quint8 *r)
{
    switch (kind) {
    case rkControl:
        return GetU16(r, ControlField::Stage);
    case rkCourse:
        return GetU16(r, CourseField::Stage);
    case rkClimb:
        return GetU16(r, ClimbField::Stage);
    case rkLinePoint:
        return GetU16(r, LinePointField::Stage);
    case rkFinishQueue:
        return GetU16(r, FinishQueueField::Stage);
    case rkTeam:
        return GetU16(r, TeamField::Stage);
    case rkTeamVariant:
        return GetU16(r, TeamVariantField::Stage);
    case rkLine:
        return GetU16(r, LineField::Stage);
    case rkRun:
        return GetU16(r, RunField::Stage);
    case rkSplit:
        // Splits keep no stage: their reserved byte (never set) stands in.
        return r[SplitField::Reserved];
    case rkPunch:
        return r[PunchField::Stage];
    default:
        // A negative stage makes BuildIndexFile take the record whatever the current stage is.
        return -1;
    }
}

// Must agree with KeyOfRecord: run, split and punch keys can pass 32 bits, a run's already at
// 10000000000 for stage 1, so they need the 64-bit type.
int IndexKeyTypeOf(TRecordKind kind)
{
    if (KindHasStringKey(kind))
        return IndexKeyString;
    return KindHasWideKey(kind) ? IndexKeyInt64 : IndexKeyInt;
}

QString IndexFileName(TRecordKind kind, int f)
{
    const KindInfo *info = InfoOf(kind);
    const QString first = QString::fromLatin1(info->index1);
    if (f == 1)
        return first;
    if (f == 2 && *info->index2)
        return QString::fromLatin1(info->index2);
    // Two open files under one name would overwrite each other.
    QString name = first;
    // Puts a letter before the dot, starting with a for file 2: file 2 of i04.iox is i04a.iox, and
    // file 3 of i03.iox is i03b.iox.
    return name.insert(first.indexOf('.'), QChar('a' + f - 2));
}

// FindRecord without an index file: a scan in physical order.
qint32 ScanForKey(TRecordKind kind, const TRecordKey &key)
{
    TTypedFile &file = RecordFile(kind);
    const qint64 pos = file.FilePos();
    const qint32 last = LastRecordNo(kind);
    // Reads into a block of its own, so the kind's buffer keeps its record during the scan.
    std::vector<quint8> rec(size_t(RecordSizeOf(kind)));
    const int keyType = IndexKeyTypeOf(kind);
    qint32 found = -1;
    file.Seek(0);
    for (qint32 n = 1; n <= last && found < 0; ++n) {
        file.Read(rec.data());
        if (HeaderIsDeleted(rec.data()))
            continue;
        const TRecordKey k = KeyOfRecord(kind, rec.data());
        // Compares no more of a text key than an index file keeps, so that the scan and the index
        // agree on what matches.
        if (keyType == IndexKeyString)
            found = k.Str.left(IndexStringKeyChars) == key.Str.left(IndexStringKeyChars) ? n : -1;
        else if (keyType == IndexKeyInt)
            found = qint32(k.Int) == qint32(key.Int) ? n : -1;
        else
            found = k.Int == key.Int ? n : -1;
    }
    // Back to where the caller was; FindRecord moves the file itself when there is a match.
    file.Seek(pos);
    return found;
}

} // namespace

// 9 and 10 are gaps between the kinds that live in typed files alone and those that may be tables.
bool IsRecordKind(int kind) { return (kind >= 1 && kind <= 8) || (kind >= 11 && kind <= MaxRecordKind); }

int RecordSizeOf(TRecordKind kind)
{
    const KindInfo *info = InfoOf(kind);
    return info ? info->size : 0;
}

char RecordFileLetter(TRecordKind kind)
{
    const KindInfo *info = InfoOf(kind);
    return info ? info->letter : 0;
}

QString RecordTableName(TRecordKind kind)
{
    const KindInfo *info = InfoOf(kind);
    return info ? QString::fromLatin1(info->table) : QString();
}

quint8 *RecordBuffer(TRecordKind kind)
{
    switch (kind) {
    case rkEvent:
        return EventBuf;
    case rkCourse:
        return CourseBuf;
    case rkClass:
        return ClassBuf;
    default: {
        const KindInfo *info = InfoOf(kind);
        return info ? info->fixedBuf : nullptr;
    }
    }
}

// Made at first use with the record size of the kind and kept from then on, so the reference stays
// good for later calls.
TTypedFile &RecordFile(TRecordKind kind)
{
    static std::array<std::unique_ptr<TTypedFile>, MaxRecordKind + 1> files;
    if (!IsRecordKind(kind))
        BadKind(kind);
    auto &f = files[size_t(kind)];
    if (!f)
        f = std::make_unique<TTypedFile>(RecordSizeOf(kind));
    return *f;
}

// A hook replaces the plain zeroing in ClearRecord, for kinds whose blank record has defaults.
void SetClearRecordHook(TRecordKind kind, TClearRecordHook hook)
{
    if (!IsRecordKind(kind))
        BadKind(kind);
    ClearHooks()[size_t(kind)] = std::move(hook);
}

// A new line of the current stage: drawn, dashed 4.0/2.0 mm, no area, hatch
// lines upright 1 mm apart.
void ClearLineRecord()
{
    namespace L = LineField;
    std::memset(LineBuf, 0, sizeof LineBuf);
    SetU16(LineBuf, L::Stage, quint16(CurrentStage));
    SetU16(LineBuf, L::DrawLine, 1);
    SetU16(LineBuf, L::LineType, 1);
    SetU16(LineBuf, L::AreaType, 3);
    SetU16(LineBuf, L::HatchAngle, 90);
    SetReal(LineBuf, L::HatchSpacing, 1.0);
    // Tenths of a millimetre: 40 is 4.0 mm, the 20 below 2.0 mm.
    LineBuf[L::DashLength] = 40;
    LineBuf[L::GapLength] = 20;
    SetU16(LineBuf, L::Reserved71, 255);
}

void ClearLinePointRecord()
{
    std::memset(LinePointBuf, 0, sizeof LinePointBuf);
    SetU16(LinePointBuf, LinePointField::Stage, quint16(CurrentStage));
}

// Text keys are held as code page bytes, because the records store their names that way and the
// two are compared byte by byte.
TRecordKey::TRecordKey(const QString &text) : Str(ToCodePage(text)), IsString(true) {}

TRecordKey BufferKey(TRecordKind kind) { return KeyOfRecord(kind, Buf(kind)); }

bool KindHasWideKey(TRecordKind kind) { return kind == rkRun || kind == rkSplit || kind == rkPunch; }

bool KindHasStringKey(TRecordKind kind) { return kind == rkCourse || kind == rkClass || kind == rkClub; }

qint32 LineKey(int stage, qint16 lineNo) { return qint32(stage * 10000 + lineNo); }

qint32 PointKey(int lineNo, int vertexNo) { return qint32(lineNo * 1000 + vertexNo); }

void SetRecordTableBackend(TRecordTableBackend *backend) { g_backend = backend; }

TRecordTableBackend *RecordTableBackend() { return g_backend; }

// Notes how many exceptions are in flight, so that the destructor can tell a normal end from an
// unwinding one. An inactive batch, or one made with no backend set, keeps a null pointer and does
// nothing.
TRecordWriteBatch::TRecordWriteBatch(bool active, TWriteBatchKind kind)
    : m_backend(active ? g_backend : nullptr), m_exceptions(std::uncaught_exceptions()),
      m_whole(kind == TWriteBatchKind::Whole)
{
    if (m_backend)
        m_backend->BeginWriteBatch(m_whole);
}

// May throw, because a failure to write the batch at its normal end has to reach the caller.
TRecordWriteBatch::~TRecordWriteBatch() noexcept(false)
{
    if (!m_backend)
        return;
    // The count is compared with the one at the start, not with zero, so a batch opened and ended
    // normally while another exception is unwinding is still written.
    if (std::uncaught_exceptions() == m_exceptions) {
        m_backend->EndWriteBatch(true);
        return;
    }
    // Already unwinding: the first error is the one reported, and nothing
    // of the batch is written.
    try {
        m_backend->EndWriteBatch(false);
    } catch (...) {
    }
}

// Holds on to the backend of this moment, so that the pass ends on the one it began on even if
// another is set meanwhile.
TRecordReadPass::TRecordReadPass() : m_backend(g_backend)
{
    if (m_backend)
        m_backend->BeginReadPass();
}

TRecordReadPass::~TRecordReadPass()
{
    if (m_backend)
        m_backend->EndReadPass();
}

// The range is tested first, which also keeps the array index within bounds for any number passed
// in.
bool IsTableKind(TRecordKind kind) { return kind >= 11 && kind <= MaxRecordKind && KindInTable[kind]; }

// Passes the live records in file order without using the kind's buffer; fn stops the walk by
// answering false. The record pointer is good only during the call, as the next block overwrites
// it. Callers that need a file position afterwards set it themselves.
void ForEachTypedRecord(TRecordKind kind, const std::function<bool(const quint8 *record, qint32 recordNo)> &fn)
{
    TTypedFile &file = RecordFile(kind);
    const qint64 size = file.RecordSize();
    const qint64 total = file.FileSize();
    // A small file (the controls, read for every card) gets a block its size.
    const qint64 blockRecords = std::clamp<qint64>(total, 1, 4096);
    std::vector<quint8> block(size_t(size * blockRecords));
    for (qint64 first = 0; first < total; first += blockRecords) {
        const qint64 n = file.ReadRecords(first, block.data(), blockRecords);
        for (qint64 i = 0; i < n; ++i) {
            const quint8 *record = block.data() + i * size;
            // Numbers start at 1: the first record of the second full block is 4097.
            if (!HeaderIsDeleted(record) && !fn(record, qint32(first + i + 1)))
                return;
        }
        if (n < blockRecords)
            break;
    }
}

// On a match the record is in the kind's buffer and the file stands on it, ready for
// WriteRecordInPlace; with no match the answer is -1 and the buffer is left alone.
qint32 ScanTypedRecords(TRecordKind kind, const std::function<bool(const quint8 *record)> &match)
{
    qint32 found = -1;
    ForEachTypedRecord(kind, [&](const quint8 *record, qint32 recordNo) {
        if (match(record))
            found = recordNo;
        return found < 0;
    });
    if (found > 0) {
        GotoRecord(kind, found);
        ReadRecordInPlace(kind);
    }
    return found;
}

// ---- positioning and plain access ----------------------------------------------

bool GotoRecord(TRecordKind kind, qint32 n)
{
    // 0 means the first record; RewindRecords counts on this.
    if (n == 0)
        n = 1;
    if (IsTableKind(kind))
        return Backend(kind).GotoRow(kind, n);
    // No check against the end: AppendRecord has to stand one past the last record. SeekRecord is
    // the checked form.
    RecordFile(kind).Seek(n - 1);
    return true;
}

bool SeekRecord(TRecordKind kind, qint32 n)
{
    if (IsTableKind(kind))
        return GotoRecord(kind, n);
    if (n < 1 || n > LastRecordNo(kind))
        return false;
    return GotoRecord(kind, n);
}

// Not a mere question: when the record exists, the position moves to it.
bool RecordNoExists(TRecordKind kind, qint32 n) { return SeekRecord(kind, n); }

void RewindRecords(TRecordKind kind)
{
    if (IsTableKind(kind))
        Backend(kind).FirstRow(kind);
    else
        GotoRecord(kind, 0);
}

// The highest number in use, not a count of live records: in a typed file deleted ones are
// included.
qint32 LastRecordNo(TRecordKind kind)
{
    if (IsTableKind(kind))
        return Backend(kind).LastRowId(kind);
    return qint32(RecordFile(kind).FileSize());
}

qint32 MaxRecordNo(TRecordKind kind) { return LastRecordNo(kind); }

// In a typed file this is the record the next read will take, so after a plain ReadRecord of
// record 5 it is 6. A table answers in the same manner, the current row's ID plus one.
qint32 CurrentRecordNo(TRecordKind kind)
{
    if (IsTableKind(kind))
        return Backend(kind).CurrentRowId(kind) + 1;
    return qint32(RecordFile(kind).FilePos() + 1);
}

bool EndOfRecords(TRecordKind kind)
{
    if (IsTableKind(kind))
        return Backend(kind).EndOfRows(kind);
    return RecordFile(kind).Eof();
}

// The full number is believed while its low 16 bits agree with the header. Record 70000 has 4464
// in the header, which agrees, so 70000 is answered; if another record was copied into the buffer
// and its header says 12, the answer is 12.
qint32 GetRecordId(TRecordKind kind)
{
    const qint16 header = GetHeaderRecordNo(Buf(kind));
    const qint32 full = g_bufferId[kind];
    return qint16(full) == header ? full : header;
}

// Header and full number change together; GetRecordId needs both to answer a number beyond 16
// bits.
void SetRecordId(TRecordKind kind, qint32 n)
{
    SetHeaderRecordNo(Buf(kind), qint16(n));
    g_bufferId[kind] = n;
}

void ReadRecord(TRecordKind kind)
{
    quint8 *b = Buf(kind);
    if (IsTableKind(kind)) {
        Backend(kind).ReadRow(kind);
        g_bufferId[kind] = Backend(kind).CurrentRowId(kind);
        return;
    }
    TTypedFile &file = RecordFile(kind);
    // Taken before the read, which moves the position on. The number comes from the place in the
    // file, not from the header.
    const qint64 n = file.FilePos() + 1;
    file.Read(b);
    g_bufferId[kind] = qint32(n);
}

bool WriteRecord(TRecordKind kind)
{
    quint8 *b = Buf(kind);
    DataModified = true;
    if (IsTableKind(kind)) {
        Backend(kind).PostRow(kind);
        return true;
    }
    TTypedFile &file = RecordFile(kind);
    // The event record is written at the start of its file, wherever the file stood.
    if (kind == rkEvent) {
        file.Seek(0);
    } else if (kind == rkClass) {
        const auto name = [b] { return FromCodePage(ShortString(b, 10, 30)); };
        if (LogLevelOn(3))
            WriteLog(QStringLiteral("Změněna kategorie ") + name(), 3);
        // A class is written only over the record whose number the buffer carries. Otherwise the
        // user is warned and false returned, before the file or its position is touched.
        if (file.FilePos() + 1 != GetRecordId(kind)) {
            MyMessageDlg(QString(),
                         QStringLiteral("Chyba při zápisu do tabulky kategorií.") + QChar(13)
                             + QStringLiteral("Kategorie ") + name() + QStringLiteral(" nebyla uložena.") + QChar(13)
                             + QStringLiteral("Zaznamenejte prosím přesně situaci uvědomte autora."),
                         mtWarning, mbOK);
            WriteLog(QStringLiteral("CHYBA !!! Nezměněna kategorie ") + name(), 1);
            return false;
        }
    }
    file.Write(b);
    return true;
}

// After reading record 5 the position is 6, and this returns it to 5.
void StepBackRecord(TRecordKind kind) { GotoRecord(kind, CurrentRecordNo(kind) - 1); }

// Leaves a typed file on the record just read, so that a change to the buffer can be written back
// over it. A table stays on its row after a read and needs no step back.
void ReadRecordInPlace(TRecordKind kind)
{
    ReadRecord(kind);
    if (Typed(kind))
        StepBackRecord(kind);
}

bool WriteRecordInPlace(TRecordKind kind)
{
    // A refused write did not move the position, so there is nothing to undo.
    const bool written = WriteRecord(kind);
    if (written && Typed(kind))
        StepBackRecord(kind);
    return written;
}

// A hook goes first, then the defaults of lines and line points; other kinds are filled with
// zeros.
void ClearRecord(TRecordKind kind)
{
    quint8 *b = Buf(kind);
    if (const TClearRecordHook &hook = ClearHooks()[size_t(kind)])
        hook();
    else if (kind == rkLine)
        ClearLineRecord();
    else if (kind == rkLinePoint)
        ClearLinePointRecord();
    else
        std::memset(b, 0, size_t(RecordSizeOf(kind)));
    // Without this the number of the record held before could still pass for the cleared one's.
    g_bufferId[kind] = GetHeaderRecordNo(b);
}

// Marks the buffer only; the stored record stays live until the buffer is written.
void MarkRecordDeleted(TRecordKind kind) { SetHeaderDeleted(Buf(kind)); }

bool IsRecordDeleted(TRecordKind kind) { return HeaderIsDeleted(Buf(kind)); }

// On failure the buffer never keeps the earlier record. A number below 1 leaves it cleared, while
// a number that is not found leaves it cleared and marked deleted, so that a test with
// IsRecordDeleted catches it too.
bool LoadRecord(TRecordKind kind, qint32 n)
{
    if (n < 1) {
        ClearRecord(kind);
        return false;
    }
    if (SeekRecord(kind, n)) {
        ReadRecord(kind);
        return true;
    }
    ClearRecord(kind);
    MarkRecordDeleted(kind);
    return false;
}

// As LoadRecord, but for a record that is found a typed file ends up standing on it, so the edited
// buffer can go back with WriteRecordInPlace.
bool LoadRecordInPlace(TRecordKind kind, qint32 n)
{
    if (n < 1) {
        ClearRecord(kind);
        return false;
    }
    const bool found = LoadRecord(kind, n);
    if (Typed(kind))
        StepBackRecord(kind);
    return found;
}

void TRecordTableBackend::TakeRowAsRead(TRecordKind kind, const quint8 *asRead)
{
    Q_UNUSED(asRead);
    quint8 *buf = RecordBuffer(kind);
    // ReadRow fills the kind's buffer, so the edited bytes are set aside and put back afterwards:
    // the backend has then read its row, and the buffer still holds what is to be written.
    const std::vector<quint8> edited(buf, buf + RecordSizeOf(kind));
    ReadRow(kind);
    std::copy(edited.begin(), edited.end(), buf);
}

// Writes the buffer over record n, and answers false with nothing written when there is no such
// record.
bool WriteRecordOver(TRecordKind kind, qint32 n, const quint8 *asRead)
{
    if (n < 1 || !SeekRecord(kind, n))
        return false;
    if (IsTableKind(kind))
        Backend(kind).TakeRowAsRead(kind, asRead);
    // The buffer may have been filled from elsewhere, so its full number is set to the record it
    // now overwrites.
    g_bufferId[kind] = n;
    return WriteRecordInPlace(kind);
}

// ---- appending and deleting ---------------------------------------------------

namespace {
// Called right after a write, while the file stands one past the new record; AddIndexKey depends
// on that position.
void AddKeysToOpenIndexes(TRecordKind kind)
{
    for (int f = 1; f <= IndexMaxFiles; ++f)
        if (IndexFileOpen(kind, f))
            AddIndexKey(kind, f);
}
} // namespace

// Stores the buffer as it is at the end of the kind. In a table the backend gives the ID, which is
// then taken over as the buffer's number.
void AppendRecord(TRecordKind kind)
{
    if (IsTableKind(kind)) {
        Backend(kind).AppendRow(kind);
        g_bufferId[kind] = Backend(kind).CurrentRowId(kind);
        return;
    }
    const qint32 n = LastRecordNo(kind) + 1;
    // Before the write, so that the header is stored with its number and the check on classes in
    // WriteRecord finds it equal to the position.
    SetRecordId(kind, n);
    GotoRecord(kind, n);
    WriteRecord(kind);
    if (kind != rkLinePoint)
        AddKeysToOpenIndexes(kind);
}

void AppendNewRecord(TRecordKind kind)
{
    if (IsTableKind(kind)) {
        Backend(kind).AppendNewRow(kind);
        g_bufferId[kind] = Backend(kind).CurrentRowId(kind);
        return;
    }
    const qint32 n = LastRecordNo(kind) + 1;
    GotoRecord(kind, n);
    // Cleared first and numbered after, as clearing also resets the number.
    ClearRecord(kind);
    SetRecordId(kind, n);
    WriteRecord(kind);
    AddKeysToOpenIndexes(kind);
}

void DeleteRecord(TRecordKind kind)
{
    if (IsTableKind(kind)) {
        Backend(kind).DeleteRow(kind);
        return;
    }
    // Deletes the record the file stands on. It is read again because the buffer may hold another
    // one, and the keys removed below are built from the buffer.
    ReadRecordInPlace(kind);
    MarkRecordDeleted(kind);
    // A refused class write left the record live: it keeps its keys too.
    if (!WriteRecordInPlace(kind) || kind == rkLinePoint)
        return;
    for (int f = 1; f <= IndexMaxFiles; ++f)
        if (IndexFileOpen(kind, f))
            DeleteIndexKey(kind, f);
}

// Teams are reached by their number only: their index file takes no keys.
bool KindHasKey(TRecordKind kind) { return kind != rkEvent && kind != rkTeam; }

void AddIndexKey(TRecordKind kind, int f)
{
    if (IsTableKind(kind) || !KindHasKey(kind))
        return;
    // One less than the position, since the write that came before moved on past the record.
    IndexInsert(kind, f, ToIndexKey(BufferKey(kind)), CurrentRecordNo(kind) - 1);
}

void DeleteIndexKey(TRecordKind kind, int f)
{
    if (IsTableKind(kind) || !KindHasKey(kind))
        return;
    // The position itself, unlike in AddIndexKey: DeleteRecord writes in place, so the file still
    // stands on the record.
    IndexDelete(kind, f, ToIndexKey(BufferKey(kind)), CurrentRecordNo(kind));
}

// ---- searching, iterating, counting ---------------------------------------------

TRecordKind SelectIndex(TRecordKind kind, int f)
{
    SetSelectedIndexFile(kind, f);
    return kind;
}

int SelectedIndex(TRecordKind kind) { return SelectedIndexFile(kind); }

qint32 FindRecord(TRecordKind kind, const TRecordKey &key)
{
    if (IsTableKind(kind))
        return Backend(kind).FindRow(kind, key);
    if (!KindHasKey(kind))
        return -1;
    // A key that no record of the kind can have must not match one by its
    // low 32 bits, nor a text key a number.
    if (key.IsString != KindHasStringKey(kind)
        || (IndexKeyTypeOf(kind) == IndexKeyInt && key.Int != qint64(qint32(key.Int))))
        return -1;
    qint32 r;
    // The selected index answers if it is open; otherwise the file is scanned in record order.
    if (IndexFileOpen(kind, SelectedIndex(kind)))
        r = IndexSearch(kind, SelectedIndex(kind), ToIndexKey(key));
    else
        r = ScanForKey(kind, key);
    // Just the position moves; the caller has to read the record into the buffer.
    if (r >= 0)
        GotoRecord(kind, r);
    return r;
}

// For keys that may match more than one record: same() is asked with each candidate loaded in the
// kind's buffer, and the first live one it accepts wins. Answers -1 when there is none.
qint32 FindRecordWith(TRecordKind kind, const TRecordKey &key, const std::function<bool()> &same)
{
    qint32 found = -1;
    {
        TKeepBuffer keep(kind);
        const auto matches = [&](qint32 r) {
            if (!GotoRecord(kind, r))
                return false;
            ReadRecordInPlace(kind);
            return !IsRecordDeleted(kind) && same();
        };
        if (IsTableKind(kind) || !key.IsString || key.IsString != KindHasStringKey(kind)) {
            // A table compares the whole key, a number key has no cut.
            const qint32 r = FindRecord(kind, key);
            found = r > 0 && matches(r) ? r : -1;
        } else if (IndexFileOpen(kind, SelectedIndex(kind))) {
            // Records that share the index key lie next to each other in it.
            for (const qint32 r : IndexSearchEvery(kind, SelectedIndex(kind), ToIndexKey(key)))
                if (matches(r)) {
                    found = r;
                    break;
                }
        } else {
            const QByteArray shared = key.Str.left(IndexStringKeyChars);
            const qint32 last = LastRecordNo(kind);
            // The candidate is loaded by matches before its key is compared, since BufferKey reads
            // the buffer; the order of the two tests matters.
            for (qint32 r = 1; r <= last && found < 0; ++r)
                if (matches(r) && BufferKey(kind).Str.left(IndexStringKeyChars) == shared)
                    found = r;
        }
    }
    // Set again once the buffer guard has ended, so that the position left for the caller is that
    // of the match.
    if (found > 0)
        GotoRecord(kind, found);
    return found;
}

// Teams in typed files have an index file that takes no keys: walking that
// index would find no team at all, so they are walked by record number.
bool KeylessTypedKind(TRecordKind kind) { return !IsTableKind(kind) && !KindHasKey(kind); }
// True when a walk goes by record number. Such a walk also meets deleted records, so its users
// have to test for them.
bool WalkedByNumber(TRecordKind kind) { return !IndexActive(kind) || KeylessTypedKind(kind); }

qint32 FirstRecord(TRecordKind kind)
{
    if (!IndexActive(kind)) {
        RewindRecords(kind);
        return 1;
    }
    if (KeylessTypedKind(kind)) {
        RewindRecords(kind);
        return EndOfRecords(kind) ? -1 : 1;
    }
    if (IsTableKind(kind)) {
        TRecordTableBackend &b = Backend(kind);
        b.FirstRow(kind);
        return b.EndOfRows(kind) || b.RowCount(kind) == 0 ? -1 : b.CurrentRowId(kind);
    }
    const qint32 r = IndexFirst(kind);
    // The index gives a number only; the file is moved along so that the caller can read at once.
    if (r > 0)
        GotoRecord(kind, r);
    return r;
}

qint32 NextRecord(TRecordKind kind)
{
    if (IsTableKind(kind))
        return Backend(kind).NextRow(kind);
    if (WalkedByNumber(kind)) {
        // Goes on from the file's position, so the loop must read in place: a plain ReadRecord has
        // already moved on by one, and a record would be skipped.
        GotoRecord(kind, CurrentRecordNo(kind) + 1);
        return EndOfRecords(kind) ? -1 : CurrentRecordNo(kind);
    }
    const qint32 r = IndexNext(kind);
    if (r > 0)
        GotoRecord(kind, r);
    return r;
}

// Counts from 1 by walking from the start, so the cost grows with n: for 3 it takes the first
// record and two steps. Answers -1 when the walk ends earlier.
qint32 NthRecord(TRecordKind kind, qint32 n)
{
    qint32 r = FirstRecord(kind);
    for (qint32 i = 1; i < n && r != -1; ++i)
        r = NextRecord(kind);
    return r;
}

bool NthRecordExists(TRecordKind kind, qint32 n) { return NthRecord(kind, n) != -1; }

qint32 RecordCount(TRecordKind kind)
{
    // A kind walked by number counts its deleted records too, in line with what the walk visits.
    if (WalkedByNumber(kind))
        return LastRecordNo(kind);
    if (IsTableKind(kind))
        return Backend(kind).RowCount(kind);
    return IndexKeyCount(kind);
}

// ---- index files and tables -------------------------------------------------------

void BuildIndexFile(TRecordKind kind, int f)
{
    if (!IsRecordKind(kind) || kind == rkEvent)
        BadKind(kind);
    IndexFilesActive = true;
    if (IsTableKind(kind)) {
        // Tables keep their own indexes; the file only marks the kind indexed.
        IndexCreate(kind, f, IndexFileName(kind, f), IndexKeyTypeOf(kind));
        return;
    }
    const qint32 n = LastRecordNo(kind);
    IndexCreate(kind, f, IndexFileName(kind, f), IndexKeyTypeOf(kind));
    // The record file read in blocks and its keys inserted in record order,
    // the tree kept in memory meanwhile: the same file as inserting record
    // after record.
    std::vector<TIndexEntry> entries;
    if (KindHasKey(kind)) {
        entries.reserve(size_t(n));
        ForEachTypedRecord(kind, [&](const quint8 *record, qint32 recordNo) {
            const int stage = StageOfRecord(kind, record);
            // File 2 takes only the current stage, so it has to be built again when CurrentStage
            // changes. With stage 1 current, a control of stage 2 goes into file 1 alone.
            if (f != 2 || stage < 0 || stage == CurrentStage)
                entries.push_back({ToIndexKey(KeyOfRecord(kind, record)), recordNo});
            return true;
        });
    }
    IndexInsertAll(kind, f, entries);
    // The file and the buffer as the walk through every record left them:
    // past the last record, which the buffer holds.
    if (n > 0) {
        GotoRecord(kind, n);
        ReadRecord(kind);
    } else {
        RewindRecords(kind);
    }
}

// Rebuilds the files that are open and leaves the others closed. File 2 is filtered anew by the
// stage current now.
void RebuildIndexFiles(TRecordKind kind)
{
    for (int f = 1; f <= IndexMaxFiles; ++f)
        if (IndexFileOpen(kind, f)) {
            CloseIndexFile(kind, f);
            BuildIndexFile(kind, f);
        }
}

// Controls and courses get a second file for the current stage, which NthCourseId relies on. The
// kinds from clubs to teams get one each, in tables as well as in typed files.
void IndexAll()
{
    BuildIndexFile(rkControl, 1);
    BuildIndexFile(rkControl, 2);
    BuildIndexFile(rkCourse, 1);
    BuildIndexFile(rkCourse, 2);
    for (TRecordKind kind : {rkClass, rkTeamVariant, rkClimb, rkLine, rkLinePoint})
        BuildIndexFile(kind, 1);
    for (TRecordKind kind = rkClub; kind <= rkTeam; ++kind)
        BuildIndexFile(kind, 1);
}

void CloseAllIndexFiles()
{
    // All kinds but the event, which has no index.
    for (TRecordKind kind : {2, 3, 4, 5, 6, 7, 8, 14, 15, 13, 12, 11, 16, 17})
        CloseIndexFiles(kind);
}

void OpenTableExclusive(TRecordKind kind)
{
    TRecordTableBackend &b = Backend(kind);
    // The mode is noted before the reopening changes it; RestoreTableMode has no other way to know
    // it.
    g_rememberedExclusive = b.TableExclusive(kind);
    b.ReopenTable(kind, true);
}

void RestoreTableMode(TRecordKind kind) { Backend(kind).ReopenTable(kind, g_rememberedExclusive); }

void ReindexEvent(TReindexMode mode)
{
    // Rebuilding the tables needs the database alone.
    if (!CheckSingleClient())
        return;
    ProgressStart(QStringLiteral("Reindex"), 7);
    const TProgressGuard progress;
    int step = 0;
    for (TRecordKind kind : {rkClub, rkPunch, rkSplit, rkRun, rkTeam, rkCompetitor, rkFinishQueue}) {
        ProgressStep(++step);
        // After the progress step, so that a kind kept in a typed file still counts and the steps
        // add up to 7.
        if (!IsTableKind(kind))
            continue;
        OpenTableExclusive(kind);
        // Runs at the end of each turn, also when ReindexTable throws, so no table is left in
        // exclusive mode.
        const auto restore = TScopeGuard([kind] { RestoreTableMode(kind); });
        Backend(kind).ReindexTable(kind, mode == TReindexMode::MissingOrDifferent);
    }
}

// ---- record objects ------------------------------------------------------------------

TAbsObject::TAbsObject() = default;

TAbsObject::TAbsObject(qint32 number) : Number(number) {}

TAbsObject::~TAbsObject() = default;

// Kind 0 is no record kind, so a derived class has to set its own kind before any record call, as
// TTrate does.
void TAbsObject::Create()
{
    Kind = 0;
    Found = true;
    Number = 0;
}

void TAbsObject::CreateWithNumber(qint32 n)
{
    // Create comes first because it sets Number to 0.
    Create();
    Number = n;
}

// For objects made with new and owned by no one else.
void TAbsObject::FreeObject() { delete this; }

void TAbsObject::CreateFromCurrent()
{
    // Create may clear the kind's buffer, as TTrate's does, so the record is read after it and
    // only then copied into the object.
    Create();
    ReadRecordInPlace(TRecordKind(Kind));
    LoadFromBuffer();
}

// Copies the object into the kind's buffer and writes it over the record whose number that buffer
// then carries, wherever the file stood before.
bool TAbsObject::Save()
{
    StoreToBuffer();
    const TRecordKind kind = TRecordKind(Kind);
    // Record number 0 means nothing was loaded: never let it land on record 1.
    const qint32 id = GetRecordId(kind);
    if (id <= 0 || !GotoRecord(kind, id))
        return false;
    return WriteRecordInPlace(kind);
}

// Deletes the record the kind is positioned on, so the caller must stand on the right one first.
void TAbsObject::Delete() { DeleteRecord(TRecordKind(Kind)); }

} // namespace vesk
