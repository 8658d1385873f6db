/*
 * Builds the sorted line lists of start and result reports and prints their lines through column
 * templates. The builders walk the record tables and pack class, order text and identifier into
 * one fixed-width key; TSortedKeyList sorts the keys, and readers cut them apart by position. Data
 * passes through shared record buffers such as RunBuf and ClassBuf, so a record must be loaded
 * before a routine that reads it. TListedRuns and TPassRecords hold copies of records to spare
 * repeated lookups. LoadReportFormat fills ReportLayout, which the template routines then use.
 */
#include "reportcore/ReportCore.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TagReader.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/FoundationPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>

namespace vesk {

TReportOptions ReportOptions;
// Holds the template read last. LoadReportFormat must run again when the next class uses another
// template, or its lines come out in the old columns.
TReportLayout ReportLayout;

// ---- sorted key lists -------------------------------------------------------

TSortedKeyList::TSortedKeyList() : m_collator(QLocale())
{
    // Texts that differ only in case count as equal here, so the list keeps one of them.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
    m_collator.setIgnorePunctuation(false);
}

bool TSortedKeyList::Add(const QString &text)
{
    // Keys come in bulk: they are kept aside and merged when first read. A
    // text equal to one held (or added before it) is dropped then.
    if (m_pending.empty() && m_items.isEmpty()) {
        // The first text can't repeat anything, so it is left pending and no merge is needed to
        // answer.
        m_pending.emplace_back(m_collator.sortKey(text), text);
        return true;
    }
    const int before = int(m_items.size() + m_pending.size());
    m_pending.emplace_back(m_collator.sortKey(text), text);
    settle();
    return m_items.size() > before;
}

// Gives no answer about duplicates, which spares the merge that Add needs. Bulk builders use this
// and pay for one sort at the first read.
void TSortedKeyList::Append(const QString &text) { m_pending.emplace_back(m_collator.sortKey(text), text); }

void TSortedKeyList::Reserve(qsizetype more)
{
    // A negative count is taken as 0. Growing at least twofold keeps many small reservations from
    // copying the pending keys each time.
    const size_t need = m_pending.size() + size_t(std::max<qsizetype>(more, 0));
    if (need > m_pending.capacity())
        m_pending.reserve(std::max(need, 2 * m_pending.capacity()));
}

// Merges the pending texts into the sorted list. It is const because the reading methods call it,
// yet it replaces m_items, so a reference from At or Items must not be used after a text is added
// and the list is read again.
void TSortedKeyList::settle() const
{
    if (m_pending.empty())
        return;
    // Positions sorted rather than the pairs: a comparison reads the two
    // sort keys, a move shifts four bytes. Equal keys keep the order they
    // came in.
    std::vector<quint32> order(m_pending.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [this](quint32 a, quint32 b) {
        const int c = m_pending[a].first.compare(m_pending[b].first);
        // std::sort isn't stable, so the position breaks ties. Among equal pending texts the one
        // added first then survives.
        return c < 0 || (c == 0 && a < b);
    });
    // m_keys and m_items run in parallel: the sort key at an index belongs to the text at the same
    // index. Both are rebuilt together for that reason.
    std::vector<QCollatorSortKey> keys;
    QStringList items;
    keys.reserve(m_keys.size() + m_pending.size());
    items.reserve(m_items.size() + qsizetype(m_pending.size()));
    size_t i = 0, j = 0;
    auto push = [&](QCollatorSortKey &k, QString &t) {
        // Looking at the last entry is enough, as the merge delivers equal keys side by side. With
        // "A" and "C" held and "c" and "B" pending, the result is A, B, C and "c" is dropped.
        if (!keys.empty() && keys.back().compare(k) == 0)
            return;
        keys.push_back(std::move(k));
        items.push_back(std::move(t));
    };
    while (i < m_keys.size() || j < order.size()) {
        // Held entries come first among equals, so the one held stays.
        if (j == order.size() || (i < m_keys.size() && m_keys[i].compare(m_pending[order[j]].first) <= 0)) {
            push(m_keys[i], m_items[qsizetype(i)]);
            ++i;
        } else {
            auto &[key, text] = m_pending[order[j]];
            push(key, text);
            ++j;
        }
    }
    // The moved-from pairs are thrown away before the new lists are swapped in, so the next settle
    // finds nothing pending and returns at once.
    m_pending.clear();
    m_keys.swap(keys);
    m_items.swap(items);
}

int TSortedKeyList::Count() const
{
    settle();
    return int(m_items.size());
}

const QString &TSortedKeyList::At(int i) const
{
    settle();
    return m_items.at(i);
}

const QStringList &TSortedKeyList::Items() const
{
    settle();
    return m_items;
}

// Gives a position from 0 to Count; Count means that every text sorts before the one asked for, so
// callers must check before using At.
int TSortedKeyList::FindNotBefore(const QString &text) const
{
    settle();
    const QCollatorSortKey k = m_collator.sortKey(text);
    // The search is valid only with the collator that ordered m_keys, which is why the text is
    // turned into a sort key by m_collator too.
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), k,
                                     [](const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b) < 0; });
    return int(it - m_keys.begin());
}

void TSortedKeyList::Clear()
{
    // Pending texts must go as well, or the next read would merge them into the emptied list.
    m_pending.clear();
    m_keys.clear();
    m_items.clear();
}

int TSortedKeyList::Compare(const QString &a, const QString &b) const { return m_collator.compare(a, b); }

// ---- key lists ----------------------------------------------------------------

namespace {

QString ClassNameOf(const quint8 *cls) { return GetText(cls, ClassField::Name, 30); }

// The class numbers of the names; -1 for a name no class holds.
QSet<int> ClassNumbers(const QStringList *classes)
{
    // The set is empty both for a null pointer and for an empty list. Callers therefore test the
    // pointer as well: null means no class filter, an empty list lets no class through.
    QSet<int> numbers;
    if (classes)
        for (const QString &name : *classes)
            numbers.insert(FindClassByName(name));
    return numbers;
}

// Loads a class into ClassBuf unless it is there already; each class is
// read once per list, however its runs come one after the other.
class TClassCache {
public:
    bool Load(int id)
    {
        // A repeated number is answered without touching ClassBuf. This holds only while nothing
        // else loads another class into ClassBuf between two calls.
        if (id == m_id)
            return m_found;
        m_id = id;
        m_found = id > 0 && m_read.Load(rkClass, id);
        return m_found;
    }

private:
    TPassRecords m_read;
    int m_id = -1;
    bool m_found = false;
};

int MinutesOf(const quint8 *run, int off) { return ReadPackedTime(run, off).Minutes; }

int CompetitorIdOf()
{
    // The ID stored in the record wins; the record number stands in when that field is 0.
    const int id = GetU16(CompetitorBuf, CompetitorField::Id);
    return id > 0 ? id : GetRecordId(rkCompetitor);
}

// Bit s - 1 of the stage set stands for stage s: a set of 5 (binary 101) holds stages 1 and 3. The
// range test comes first so that the shift count can't be negative.
bool RunsInStage(const quint8 *cls, int s) { return s >= 1 && s <= 10 && ((GetU16(cls, ClassField::StageSet) >> (s - 1)) & 1); }

// Room for that many more bytes; growing at least twofold, so that
// reserving often stays as cheap as appending.
void ReserveBytes(std::vector<quint8> &bytes, size_t more)
{
    const size_t need = bytes.size() + more;
    if (need > bytes.capacity())
        bytes.reserve(std::max(need, 2 * bytes.capacity()));
}

// Room enough for most sort keys of a list line: class, order part, identifier.
constexpr qsizetype KeyLengthHint = 64;

// The stage sits in the upper 32 bits, the competitor in the lower: stage 2 and competitor 7 give
// 8589934599. The cast to quint32 keeps a negative ID from spilling into the stage.
qint64 StageCompetitorKey(int stage, qint32 competitorId) { return (qint64(stage) << 32) | quint32(competitorId); }

} // namespace

// Copies the run now in RunBuf. A second run under the same stage and competitor marks the entry
// ambiguous instead of replacing it, and Load then refuses it, so the regular search decides which
// run counts.
void TListedRuns::Keep(int stage, qint32 competitorId)
{
    TKept &kept = m_runs[StageCompetitorKey(stage, competitorId)];
    if (kept.at >= 0) {
        kept.ambiguous = true;
        return;
    }
    // This is a slot number, not a byte offset; Load multiplies it by RunBufSize. It must be taken
    // before the bytes are appended.
    kept.at = qint32(m_bytes.size() / RunBufSize);
    m_bytes.insert(m_bytes.end(), RunBuf, RunBuf + RunBufSize);
    kept.id = GetRecordId(rkRun);
}

void TListedRuns::Reserve(qsizetype runs)
{
    if (m_runs.capacity() < m_runs.size() + runs)
        m_runs.reserve(m_runs.size() + runs);
    ReserveBytes(m_bytes, size_t(runs) * RunBufSize);
}

bool TListedRuns::Load(int stage, qint32 competitorId) const
{
    const auto it = m_runs.constFind(StageCompetitorKey(stage, competitorId));
    // On false RunBuf is left as it was, so the caller must not read it as the run asked for.
    if (it == m_runs.constEnd() || it->ambiguous)
        return false;
    std::memcpy(RunBuf, m_bytes.data() + size_t(it->at) * RunBufSize, RunBufSize);
    // The record number is restored along with the bytes, so that GetRecordId(rkRun) names the run
    // now in RunBuf.
    SetRecordId(rkRun, it->id);
    return true;
}

bool TListedRuns::LoadOrRead(int stage, qint32 competitorId) const
{
    // The table is searched only when no single kept copy exists, either because the run wasn't
    // kept or because it was ambiguous.
    return Load(stage, competitorId) || ReadDataBackCasEtaZav(stage, competitorId);
}

bool TPassRecords::Load(TRecordKind kind, qint32 id)
{
    quint8 *buf = RecordBuffer(kind);
    const size_t size = size_t(RecordSizeOf(kind));
    // The kind goes into the upper half, so a class and a club with the same number have separate
    // entries.
    const qint64 key = (qint64(kind) << 32) | quint32(id);
    if (const auto it = m_kept.constFind(key); it != m_kept.constEnd()) {
        // A failed load is remembered too: the buffer gets the bytes that the load left, and the
        // answer is false again without another read. A hit doesn't touch the current record
        // number, unlike LoadCompetitor below.
        std::memcpy(buf, m_bytes.data() + it->at, size);
        return it->found;
    }
    const bool found = LoadRecord(kind, id);
    keepBuffer(key, kind, found);
    return found;
}

void TPassRecords::Reserve(TRecordKind kind, qsizetype records)
{
    if (m_kept.capacity() < m_kept.size() + records)
        m_kept.reserve(m_kept.size() + records);
    ReserveBytes(m_bytes, size_t(records) * size_t(RecordSizeOf(kind)));
}

void TPassRecords::keepBuffer(qint64 key, TRecordKind kind, bool found)
{
    const quint8 *buf = RecordBuffer(kind);
    // The offset is the size before the bytes are appended, so this line must stay ahead of the
    // insert. It counts bytes rather than slots, because records of different kinds and lengths
    // share m_bytes.
    m_kept.insert(key, {m_bytes.size(), found});
    m_bytes.insert(m_bytes.end(), buf, buf + RecordSizeOf(kind));
}

void TPassRecords::Keep(TRecordKind kind)
{
    const qint32 id = GetRecordId(kind);
    const qint64 key = (qint64(kind) << 32) | quint32(id);
    // The first copy stays; a record changed after it was kept is not taken up again.
    if (m_kept.contains(key))
        return;
    // The entry is marked as found without a check, so the buffer must hold a record that was
    // really read.
    keepBuffer(key, kind, true);
    if (kind == rkCompetitor) {
        const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
        // Clubs are gathered with repeats; ReadClubsOfCompetitors sorts them and removes the
        // duplicates.
        if (club > 0 && club != NoClubId)
            m_clubs << club;
    }
}

bool TPassRecords::LoadCompetitor(qint32 id)
{
    const auto it = id > 0 ? m_kept.constFind((qint64(rkCompetitor) << 32) | quint32(id)) : m_kept.constEnd();
    // Competitors that were not kept, and IDs of 0 or less, go to the ordinary load. The vesk::
    // prefix is needed, as the bare name would find this method.
    if (it == m_kept.constEnd())
        return vesk::LoadCompetitor(id, false);
    std::memcpy(CompetitorBuf, m_bytes.data() + it->at, CompetitorBufSize);
    SetRecordId(rkCompetitor, id);
    // A kept copy may be of a deleted competitor. It is cleared and reported as not found, so that
    // its data can't reach a line.
    if (IsRecordDeleted(rkCompetitor)) {
        ClearCompetitorRecord();
        return false;
    }
    return true;
}

void TPassRecords::KeepCompetitors(QList<qint32> ids)
{
    // Sorting serves both unique, which only sees neighbours, and the binary search below.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.isEmpty())
        return;
    const TKeepBuffer keep(rkCompetitor);
    // When more than half of the table is wanted, one walk replaces the single loads. With 1000
    // competitors, 501 IDs lead to the walk and 500 to loads by ID. The 64-bit product can't
    // overflow.
    if (qint64(ids.size()) * 2 > RecordCount(rkCompetitor)) {
        for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
            ReadRecordInPlace(rkCompetitor);
            if (std::binary_search(ids.cbegin(), ids.cend(), GetRecordId(rkCompetitor)))
                Keep(rkCompetitor);
        }
        return;
    }
    KeepRecords(rkCompetitor, QList<qint64>(ids.begin(), ids.end()));
    for (const qint32 id : std::as_const(ids))
        if (id > 0 && LoadRecordInPlace(rkCompetitor, id))
            Keep(rkCompetitor);
}

void TPassRecords::ReadClubsOfCompetitors() const
{
    // The method is const, so a copy is sorted and m_clubs keeps its order and repeats.
    QList<qint64> clubs = m_clubs;
    std::sort(clubs.begin(), clubs.end());
    clubs.erase(std::unique(clubs.begin(), clubs.end()), clubs.end());
    KeepRecords(rkClub, clubs);
}

void TPassRecords::LoadClass(qint32 id)
{
    // Clearing on failure keeps the previous class from showing through in ClassBuf.
    if (!Load(rkClass, id))
        ClearRecord(rkClass);
}

void TPassRecords::LoadCourseOfClass()
{
    // ClassBuf must hold the class first, and the course is the one for CurrentStage, so the
    // result goes stale when either changes.
    if (!Load(rkCourse, GetI16(ClassBuf, ClassField::CourseId(CurrentStage))))
        ClearRecord(rkCourse);
}

void TPassRecords::LoadClubOfCompetitor()
{
    const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
    // Club 10000, a club that can't be loaded and a deleted club all end as an empty ClubBuf, so
    // the club columns print blank instead of the previous competitor's club.
    if (club == 10000 || !Load(rkClub, club) || IsRecordDeleted(rkClub))
        ClearRecord(rkClub);
}

// Walks the whole run table and adds one key for each run that passes the filters. The key is a
// class part of 3 or 30 characters, the order text, then an identifier padded to 5 characters, or
// to 15 for a relay leg.
void BuildRunList(int Mode, int OrderKind, int ClassKeyKind, int Leg, TSortedKeyList &Result, int Stage,
                  int &Counter, const QStringList *Classes, TListedRuns *Runs)
{
    const QSet<int> numbers = ClassNumbers(Classes);
    Counter = 0;
    TClassCache cache;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        // Counts the runs read, including those that the filters below drop.
        ProgressStep(++Counter);
        if (GetU16(RunBuf, RunField::Stage) != Stage)
            continue;
        const int team = GetU16(RunBuf, RunField::TeamId);
        // Done ahead of the class and time filters, so Runs gets the individual runs of the whole
        // stage, and two runs of one competitor are noticed even if only one is listed.
        if (Runs && team == 0 && RunBuf[RunField::Leg] == 0)
            Runs->Keep(Stage, GetU16(RunBuf, RunField::CompetitorId));
        const int classId = GetU16(RunBuf, RunField::ClassId);
        if (Classes && !numbers.contains(classId))
            continue;
        // Leg 0 asks for individual runs, which have no team; another value asks for team runs of
        // exactly that leg.
        if (Leg == 0 ? team != 0 : (team == 0 || RunBuf[RunField::Leg] != Leg))
            continue;
        if (Mode == 2 && MinutesOf(RunBuf, RunField::RunTime) >= 32000)
            continue;
        if (Mode == 3 && MinutesOf(RunBuf, RunField::TotalTime) >= 32020)
            continue;
        cache.Load(classId);
        // Padding gives class 7 the same three characters as class 120, so the order text starts
        // at the same place in the keys of one list.
        QString key = ClassKeyKind == 0 ? PadLeft(QString::number(classId), 3) : PadRight(ClassNameOf(ClassBuf), 30);
        switch (OrderKind) {
        case 0: key += PackedTimeOrBlankText(ReadPackedTime(RunBuf, RunField::StartTime)); break;
        case 1: key += RunResultSortText(RunBuf, ClassBuf, Stage, false); break;
        default: key += RunResultSortText(RunBuf, ClassBuf, Stage, true); break;
        }
        // The identifier also keeps keys apart: two runners of a class with the same time would
        // otherwise have equal keys, and the sorted list would drop one.
        if (Leg == 0)
            key += PadLeft(QString::number(GetU16(RunBuf, RunField::CompetitorId)), 5);
        else
            key += PadLeft(QString::number(RunKey(Stage, team, RunBuf[RunField::Leg], GetU16(RunBuf, RunField::CompetitorId))), 15);
        Result.Append(key);
    }
}

// Finds for each competitor the stages from FromStage to ToStage in which a run qualifies, and
// adds at most one key per class name. OrderKind 1 orders by result, other values by start time.
// Runs and Records are optional and are left filled for the caller's later use.
void BuildCompetitorList(int Mode, int OrderKind, int ClassKeyKind, const QStringList *Classes, int &Counter,
                         bool StageFlag, int ToStage, int FromStage, TSortedKeyList &Result, TListedRuns *Runs,
                         TPassRecords *Records)
{
    const QSet<int> numbers = ClassNumbers(Classes);
    // A competitor is listed once per class name, whatever its case: the
    // names numbered once per class, the lines seen by number and competitor.
    QHash<QString, qint64> nameNumbers;
    struct TClassName {
        qint64 number = 0;
        QString padded; // the name as the key starts
    };
    QHash<int, TClassName> nameOfClass;
    QSet<qint64> seen;
    const bool results = OrderKind == 1;
    TClassCache cache;
    TListedRuns own;
    // Without a list from the caller the kept runs live only for this call.
    TListedRuns &runs = Runs ? *Runs : own;
    // Whether the competitor got a line.
    const auto add = [&](int id) {
        bool added = false;
        // Results search from the last stage back, start lists from the first stage on. For stages
        // 1 to 3 that is 3, 2, 1 or 1, 2, 3, and the first run that qualifies in a class name
        // supplies the line.
        const int first = results ? ToStage : FromStage;
        const int last = results ? FromStage : ToStage;
        const int step = results ? -1 : 1;
        for (int f = first; results ? f >= last : f <= last; f += step) {
            if (!runs.LoadOrRead(f, id))
                continue;
            if (Mode == 0 && RunBuf[RunField::Runs] == 0)
                continue;
            const int classId = GetU16(RunBuf, RunField::ClassId);
            // A run whose class can't be loaded gets no line, as both the name and the result text
            // need ClassBuf.
            if (!cache.Load(classId))
                continue;
            // Tested against CurrentStage, not against the stage f being searched.
            if (Mode == 0 && !RunsInStage(ClassBuf, CurrentStage))
                continue;
            if (Classes && !numbers.contains(classId))
                continue;
            if (results) {
                // The limit applies to the stage time in Mode 0 or when StageFlag is set,
                // otherwise to the total time, which has a different bound.
                const bool byStage = Mode == 0 || StageFlag;
                if (byStage ? MinutesOf(RunBuf, RunField::RunTime) >= 32000
                            : MinutesOf(RunBuf, RunField::TotalTime) >= 32020)
                    continue;
            }
            auto name = nameOfClass.constFind(classId);
            if (name == nameOfClass.constEnd()) {
                const QString className = PadRight(ClassNameOf(ClassBuf), 30);
                const QString folded = className.toCaseFolded();
                // A new folded name takes the next free number, a known one keeps its own. If
                // classes 4 and 9 are named "H21" and "h21", both get the same number, and a
                // competitor in both is listed once.
                name = nameOfClass.insert(classId, {nameNumbers.value(folded, nameNumbers.size()), className});
                nameNumbers.insert(folded, name->number);
            }
            // Name number in the upper half, competitor in the lower, so one set can answer for
            // both at once.
            const qint64 identity = (name->number << 32) | quint32(id);
            if (seen.contains(identity))
                continue;
            QString key;
            key.reserve(KeyLengthHint);
            // With ClassKeyKind 1 the key starts with the print group, still 30 wide. Duplicates
            // are judged by class name all the same, so a competitor in two classes of a group
            // gets two lines.
            key += ClassKeyKind == 1 ? PadRight(QString::number(GetU16(ClassBuf, ClassField::PrintGroup)), 30)
                                     : name->padded;
            if (!results) {
                key += RealToStrF(10, 2, PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime)));
            } else if (Mode == 0) {
                key += RunResultSortText(RunBuf, ClassBuf, f, false);
            } else {
                if (f != CurrentStage)
                    runs.LoadOrRead(CurrentStage, id);
                key += RunResultSortText(RunBuf, ClassBuf, CurrentStage, true);
            }
            // The ID closes the key, so equal results of different competitors remain separate
            // lines.
            key += PadLeft(QString::number(id), 5);
            Result.Append(key);
            // Marked only after a line is added; a stage that was skipped leaves the way open for
            // a later one.
            seen.insert(identity);
            added = true;
        }
        return added;
    };
    // The competitor as read, while the run lookups leave its buffer alone.
    const auto addAndKeep = [&](int id) {
        // The call to add stands first because it must run even when there is no Records. Only
        // listed competitors are kept.
        if (add(id) && Records)
            Records->Keep(rkCompetitor);
    };
    // The individual run of RunBuf kept when it is of the stages searched:
    // its competitor's ID, else 0.
    const auto keepRun = [&]() -> qint32 {
        const int stage = GetU16(RunBuf, RunField::Stage);
        // Team runs, relay legs and stages outside the range give 0 and are not kept.
        if (GetU16(RunBuf, RunField::TeamId) != 0 || RunBuf[RunField::Leg] != 0 || stage < FromStage
            || stage > ToStage)
            return 0;
        const qint32 id = GetU16(RunBuf, RunField::CompetitorId);
        runs.Keep(stage, id);
        return id;
    };
    if (Classes && IsTableKind(rkRun) && IsTableKind(rkCompetitor)) {
        // Only the competitors with a run of the classes in the stages can
        // have a line: their runs through the class index, their records by
        // ID, in the order of the walk over all competitors.
        std::set<qint32> listed;
        const auto keep = [&] {
            // A run without a competitor number also gives 0 and puts nobody on the list.
            if (const qint32 id = keepRun())
                listed.insert(id);
        };
        // With 40 classes in the table, 21 chosen ones lead to the full walk and 20 to the class
        // index.
        if (qint64(numbers.size()) * 2 > RecordCount(rkClass)) {
            // Most classes: their runs are most of the table, read in one walk.
            runs.Reserve(RecordCount(rkRun));
            for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
                ReadRecordInPlace(rkRun);
                if (numbers.contains(GetU16(RunBuf, RunField::ClassId)))
                    keep();
            }
        } else {
            for (const int classId : numbers)
                if (classId > 0)
                    ForEachRunOfClass(classId, keep);
        }
        if (Records)
            Records->Reserve(rkCompetitor, qsizetype(listed.size()));
        // Room for one line per competitor; someone listed under two class names makes the lists
        // grow beyond it.
        Result.Reserve(qsizetype(listed.size()));
        seen.reserve(qsizetype(listed.size()));
        if (qint64(listed.size()) * 2 > RecordCount(rkCompetitor)) {
            // Most of the event: its competitors in one walk, those with no run passed over.
            for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
                ReadRecordInPlace(rkCompetitor);
                const qint32 id = GetRecordId(rkCompetitor);
                if (id <= 0 || !listed.count(id))
                    continue;
                // On this path only competitors with a matching run are counted, while the plain
                // walk at the end counts each one it reads.
                ProgressStep(++Counter);
                addAndKeep(id);
            }
            return;
        }
        KeepRecords(rkCompetitor, QList<qint64>(listed.begin(), listed.end()));
        // std::set delivers the IDs in ascending order and without repeats, so a competitor with
        // runs in several stages is handled once.
        for (const qint32 id : listed) {
            ProgressStep(++Counter);
            if (id > 0 && LoadRecordInPlace(rkCompetitor, id))
                addAndKeep(id);
        }
        // The walk below must not follow, since it would count and search the competitors again.
        return;
    }
    if (!IsTableKind(rkRun) && IndexActive(rkRun)) {
        // Every competitor's runs are looked up: in typed files all runs in
        // one walk over the run index rather than a search of it for each.
        // The walk meets what the search would find; a key held twice is
        // left to the search.
        runs.Reserve(RecordCount(rkRun));
        for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
            ReadRecordInPlace(rkRun);
            // The returned ID is not needed here, as the walk below visits the competitors anyway;
            // only the kept copy matters.
            keepRun();
        }
    }
    for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
        ReadRecordInPlace(rkCompetitor);
        ProgressStep(++Counter);
        // Taken while the competitor is still in its buffer, since the ID may have to come from
        // the current record number.
        addAndKeep(CompetitorIdOf());
    }
}

// Adds one key per team. Mode 0 orders by the start of leg 1, other modes by the total after the
// last finished leg. In both cases LoadTeamLegRun must succeed, because the order text is made
// from the run it puts into RunBuf.
void BuildTeamList(int Mode, TSortedKeyList &Result, int Stage, const QStringList *Classes, int &Counter)
{
    const QSet<int> numbers = ClassNumbers(Classes);
    TClassCache cache;
    for (qint32 n = FirstRecord(rkTeam); n > 0; n = NextRecord(rkTeam)) {
        ReadRecordInPlace(rkTeam);
        ProgressStep(++Counter);
        if (IsRecordDeleted(rkTeam))
            continue;
        const int teamId = GetRecordId(rkTeam);
        const int classId = GetU16(TeamBuf, TeamField::ClassId);
        if (Mode == 0) {
            if (!LoadTeamLegRun(Stage, teamId, 1))
                continue;
        } else {
            if (GetU16(TeamBuf, TeamField::Stage) != Stage)
                continue;
            // The number of finished legs serves as the leg to load, so the total is that of the
            // team's latest finished leg.
            if (!LoadTeamLegRun(Stage, teamId, TeamBuf[TeamField::FinishedLegs]))
                continue;
            if (MinutesOf(RunBuf, RunField::TotalTime) >= 32020)
                continue;
        }
        if (Classes && !numbers.contains(classId))
            continue;
        cache.Load(classId);
        QString key = PadRight(ClassNameOf(ClassBuf), 30);
        // The team's number within the class follows the start time, so teams that start together
        // stand in that order.
        if (Mode == 0)
            key += PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime)) +
                   PadLeft(QString::number(GetI16(TeamBuf, TeamField::NoInClass)), 4);
        else
            key += RunResultSortText(RunBuf, ClassBuf, Stage, true);
        // The team ID keeps two teams with the same class and order text from being merged into
        // one line.
        key += PadLeft(QString::number(teamId), 5);
        Result.Append(key);
    }
}

QStringList GetClassList(int What, int Scope, int Choice)
{
    TSortedKeyList list;
    if (What == 1) {
        // Walks record numbers from 1 to the last; numbers that can't be loaded or are deleted are
        // passed over.
        const qint32 last = MaxRecordNo(rkClass);
        for (qint32 n = 1; n <= last; ++n) {
            if (!LoadRecord(rkClass, n) || IsRecordDeleted(rkClass))
                continue;
            // Scope 0 limits the list to classes that run in CurrentStage; other values take all
            // stages.
            if (Scope == 0 && !RunsInStage(ClassBuf, CurrentStage))
                continue;
            if (Choice == 1 && ClassBuf[ClassField::ResultsPrinted(CurrentStage)] != 0)
                continue;
            // Choice 5 lists print groups instead of names. Three classes of group 2 give a single
            // "2", and as the order is by text, "10" stands before "2".
            list.Add(Choice == 5 ? QString::number(GetU16(ClassBuf, ClassField::PrintGroup)) : ClassNameOf(ClassBuf));
        }
    } else if (What == 2) {
        for (qint32 n = FirstRecord(rkClub); n > 0; n = NextRecord(rkClub)) {
            ReadRecordInPlace(rkClub);
            if (!IsRecordDeleted(rkClub))
                list.Add(GetText(ClubBuf, ClubField::ShortName, 10));
        }
    }
    // For What other than 1 or 2 nothing was added and the list is empty.
    return list.Items();
}

QStringList FindClosedClasses(bool Total, bool AllClosed)
{
    QStringList result;
    ProgressStart(GetLangText(QStringLiteral("Zjišťuji uzavřené kategorie"), QStringLiteral("Searching closed classes")),
                  2 * RecordCount(rkCompetitor));
    TProgressGuard guard;
    TSortedKeyList keys;
    int counter = 0;
    // Results of the current stage with the class name first: the loop below depends on the keys
    // arriving grouped by class and best result first.
    BuildCompetitorList(0, 1, 0, nullptr, counter, false, CurrentStage, CurrentStage, keys);

    qint32 classId = -1;
    bool closed = false;
    int p = 0;
    double e = 0;
    auto handle = [&] {
        // Does nothing before the first class, for an unknown class, or when the prize place was
        // not decided.
        if (classId <= 0 || !closed)
            return;
        if (!LoadRecordInPlace(rkClass, classId))
            return;
        quint8 &flag = ClassBuf[ClassField::ResultsClosed(CurrentStage)];
        // The old flag must be read before it is set below. Without AllClosed only classes closed
        // just now are reported; with it, those closed earlier come along too.
        if (AllClosed || flag == 0)
            result << ClassNameOf(ClassBuf);
        flag = 1;
        WriteRecordInPlace(rkClass);
    };
    QString current;
    for (const QString &key : keys.Items()) {
        const QString name = key.left(30).trimmed();
        // The first key enters through classId below 0. After that a change of name ends one class
        // and starts the next.
        if (classId < 0 || name != current) {
            handle();
            current = name;
            classId = FindClassByName(name);
            if (classId > 0)
                LoadRecord(rkClass, classId);
            p = 0;
            closed = false;
            // The time since the last start of the class, that is, how long its last starter could
            // have been running by now.
            e = SubtractTimes(GetRaceTime(false), GetReal(ClassBuf, ClassField::LastStart(CurrentStage)));
        }
        ++p;
        // The key is cut by position: 30 characters of class name, 10 of result, 5 of competitor
        // ID.
        const double t = AddTimes(StrToReal(key.mid(30, 10).trimmed()), ReportOptions.DelayMinutes);
        const int prizes = GetU16(ClassBuf, ClassField::AwardCertificates);
        // Only the last awarded place is examined. Places start at 1, so a class with 0 awards is
        // not closed here.
        if (p != prizes)
            continue;
        if (!Total) {
            // If the last start was 40 minutes ago and the last awarded place has 35 minutes, a
            // runner still out can't take it any more, so the class is closed.
            if (t < e)
                closed = true;
        } else {
            double points = 0;
            qint32 mistakes = 0;
            const int id = key.mid(40, 5).trimmed().toInt();
            if (AddTimes(CompetitorTotalTime(CurrentStage, id, ClassBuf, points, mistakes), e) > t)
                closed = true;
        }
    }
    // The last class has no following key to trigger its closing, so it is handled here.
    handle();
    return result;
}

int GetPeopleRangeCount(const TReportOptions &Options)
{
    switch (Options.PeopleRange) {
    // Cases 1 and 2 read the class now in ClassBuf, so it must be loaded first; case 3 takes the
    // number from the options.
    case 1: return GetU16(ClassBuf, ClassField::AwardCertificates);
    case 2: return GetU16(ClassBuf, ClassField::PressCopies);
    case 3: return Options.OtherCount;
    default: return 0;
    }
}

QStringList GetClassEntries(const TSortedKeyList &List, const QString &Key, int Width)
{
    QStringList out;
    const QStringList &items = List.Items();
    // Starts at the first possible entry and stops at the first one of another group, which works
    // because equal prefixes stand together. The prefix is compared trimmed and case-sensitively,
    // so a Key with blanks around it matches nothing.
    for (int i = List.FindNotBefore(Key); i < items.size(); ++i) {
        if (QStringView(items.at(i)).left(Width).trimmed() != Key)
            break;
        out << items.at(i);
    }
    return out;
}

// ---- column templates ----------------------------------------------------------

namespace {

struct TElement {
    QString content; // after the name up to the end tag: attributes and inner text
    QString inner;   // between the start tag and the end tag
    // A found element has a position above 0 here, even when it is empty; callers test this field,
    // not the texts.
    int next = -1;   // where the next search may start; -1 when not found
};

// The element's start tag is "<" + name followed by ">", "/" or a blank; a
// self-closing element has no content.
TElement FindElement(const QString &text, const QString &name, int from = 0)
{
    TElement el;
    const QString open = QLatin1Char('<') + name;
    // A longer name with the same beginning is passed over: the search for "RunResult" meets
    // "<RunResultTotal", sees "T" after the name and goes on.
    for (int p = text.indexOf(open, from); p >= 0; p = text.indexOf(open, p + 1)) {
        const int afterName = p + int(open.size());
        if (afterName >= text.size())
            return el;
        const QChar c = text.at(afterName);
        if (c != QLatin1Char('>') && c != QLatin1Char('/') && !c.isSpace())
            continue;
        const int tagEnd = text.indexOf(QLatin1Char('>'), afterName);
        if (tagEnd < 0)
            return el;
        if (text.at(tagEnd - 1) == QLatin1Char('/')) {
            el.next = tagEnd + 1;
            return el;
        }
        // The first matching end tag closes the element, so an element nested in another of the
        // same name would end it early. Case and spelling must match exactly.
        const QString close = QStringLiteral("</") + name + QLatin1Char('>');
        const int end = text.indexOf(close, tagEnd + 1);
        if (end < 0) {
            // Without an end tag only the attributes are returned, and the next search goes on
            // right after the start tag.
            el.content = text.mid(afterName, tagEnd - afterName);
            el.next = tagEnd + 1;
            return el;
        }
        el.content = text.mid(afterName, end - afterName);
        el.inner = text.mid(tagEnd + 1, end - tagEnd - 1);
        el.next = end + int(close.size());
        return el;
    }
    return el;
}

// A whole number in an attribute; false when absent or not a number.
bool AttrNumber(const QString &content, const QString &name, int &value)
{
    const QString text = GetXmlAttr(content, name).trimmed();
    bool ok = false;
    // On failure value becomes 0, so the caller must look at the result to tell a real 0 from a
    // missing number.
    value = text.toInt(&ok);
    return ok;
}

bool IsPlainBaseName(const QString &name)
{
    // The name is joined to a folder path, so anything that could name another folder or drive is
    // turned down, as are blanks at either end.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QStringLiteral("..")) && !name.contains(QLatin1Char(':')) && name.trimmed() == name;
}

QString ExistingFile(const QString &folder, const QString &fileName)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    if (QFileInfo(path).isFile())
        return path;
    // Installed and copied files may differ in case.
    const QStringList found = QDir(folder).entryList({fileName}, QDir::Files);
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found.first();
}

// Bounds both the line width and the column numbers, which also lets a column fit into qint16.
constexpr int MaxTemplateWidth = 1000;

} // namespace

QString ReportTemplatePath(const QString &name)
{
    const QString formats = ProgramFolder() + QStringLiteral("/Templates/Formats");
    // The reports folder comes before the program's formats, so a template there replaces one of
    // the same name. An empty or unfit name goes straight to DEFAULT.VRE, and the result is empty
    // if that is missing too.
    if (IsPlainBaseName(name)) {
        const QString fileName = name + QStringLiteral(".VRE");
        if (QString p = ExistingFile(GetReportsFolder(), fileName); !p.isEmpty())
            return p;
        if (QString p = ExistingFile(formats, fileName); !p.isEmpty())
            return p;
    }
    return ExistingFile(formats, QStringLiteral("DEFAULT.VRE"));
}

void LoadReportFormat(int Kind, int Total)
{
    // Reset before anything can fail, so an early return leaves the defaults and not the columns
    // of the previous class.
    ReportLayout = TReportLayout();
    int field = 0;
    // ClassBuf must hold the class, as the template name is read from it. Total matters only for
    // kinds 0 and 1.
    switch (Kind) {
    case 0: field = Total ? ClassField::StartListTotalTemplate : ClassField::StartListTemplate; break;
    case 1: field = Total ? ClassField::ResultsTotalTemplate : ClassField::ResultsTemplate; break;
    case 2: field = ClassField::RelayStartListTemplate; break;
    default: field = ClassField::RelayResultsTemplate; break;
    }
    const QString path = ReportTemplatePath(GetText(ClassBuf, field, 20).trimmed());
    if (path.isEmpty())
        return;
    QString text;
    ReadFileText(path, text);

    TReportLayout &L = ReportLayout;
    const TElement root = FindElement(text, QStringLiteral("veskreport"));
    // Text that couldn't be read is empty, so it ends here as well.
    if (root.next < 0)
        return;
    const QString &R = root.content;
    int width = 0;
    if (AttrNumber(R, QStringLiteral("width"), width) && width > 0)
        L.Width = qMin(width, MaxTemplateWidth);
    if (const TElement header = FindElement(R, QStringLiteral("header")); header.next >= 0)
        if (const TElement t = FindElement(header.inner, QStringLiteral("text")); t.next >= 0)
            L.HeaderText = t.inner.left(255);
    const TElement body = FindElement(R, QStringLiteral("body"));
    if (body.next < 0)
        return;
    if (const TElement breaks = FindElement(body.inner, QStringLiteral("lineBreaks")); breaks.next >= 0) {
        // Each search continues at b.next, behind the element just read; the "s" in "lineBreaks"
        // keeps the outer name from matching.
        for (TElement b = FindElement(breaks.inner, QStringLiteral("lineBreak")); b.next >= 0;
             b = FindElement(breaks.inner, QStringLiteral("lineBreak"), b.next)) {
            bool ok = false;
            const int at = b.inner.trimmed().toInt(&ok);
            if (ok && at > 0)
                L.LineBreaks.push_back(at);
        }
    }
    if (const TElement t = FindElement(body.inner, QStringLiteral("template")); t.next >= 0)
        L.BodyTemplate = t.inner.left(255);

    QStringList broken;
    // Ties each element name to the layout field that takes its column; a new single column needs
    // an entry here and a put in a template routine.
    const std::pair<const char *, qint16 *> single[] = {
        {"order", &L.order},           {"RunLoss", &L.RunLoss},         {"NewRankPoints", &L.NewRankPoints},
        {"CompId", &L.CompId},         {"CompName", &L.CompName},       {"CompNatCode", &L.CompNatCode},
        {"CompLicence", &L.CompLicence}, {"CompWRE", &L.CompWRE},       {"CompUser", &L.CompUser},
        {"CompRankPoints", &L.CompRankPoints}, {"CompRankPlace", &L.CompRankPlace}, {"TeamId", &L.TeamId},
        {"TeamName", &L.TeamName},     {"TeamClubShort", &L.TeamClubShort}, {"TeamStartNo", &L.TeamStartNo},
        {"ClubShort", &L.ClubShort},   {"ClubName", &L.ClubName},       {"ClubCountry", &L.ClubCountry},
        {"Punches", &L.Punches}};
    for (const auto &[name, column] : single) {
        // Searched in the whole text, so the place of the element doesn't matter; only its first
        // occurrence counts.
        const TElement el = FindElement(text, QLatin1String(name));
        if (el.next < 0)
            continue;
        int col = 0;
        // A column of 0, or a negative one raised to 0, means that the field isn't printed.
        if (AttrNumber(el.content, QStringLiteral("col"), col))
            *column = qint16(qBound(0, col, MaxTemplateWidth));
        else
            broken << QLatin1String(name);
    }
    const std::pair<const char *, TStageColumns *> staged[] = {
        {"TeamMemberName", &L.TeamMemberName}, {"RunClass", &L.RunClass},     {"RunCourse", &L.RunCourse},
        {"RunECard", &L.RunECard},             {"RunStartTime", &L.RunStartTime}, {"RunStartNo", &L.RunStartNo},
        {"RunResult", &L.RunResult},           {"RunPoints", &L.RunPoints},   {"RunResultTotal", &L.RunResultTotal},
        {"RunPlace", &L.RunPlace},             {"RunPlaceTotal", &L.RunPlaceTotal}};
    for (const auto &[name, columns] : staged) {
        for (TElement el = FindElement(text, QLatin1String(name)); el.next >= 0;
             el = FindElement(text, QLatin1String(name), el.next)) {
            int col = 0, stage = 0, leg = 0;
            // Whether the attribute is there is asked separately, because a missing stage and a
            // stage of 0 both leave the number at 0.
            const bool hasStage = !GetXmlAttr(el.content, QStringLiteral("stage")).isEmpty();
            const bool hasLeg = !GetXmlAttr(el.content, QStringLiteral("leg")).isEmpty();
            if (!AttrNumber(el.content, QStringLiteral("col"), col) ||
                (hasStage && !AttrNumber(el.content, QStringLiteral("stage"), stage)) ||
                (hasLeg && !AttrNumber(el.content, QStringLiteral("leg"), leg))) {
                broken << QLatin1String(name);
                continue;
            }
            col = qBound(0, col, MaxTemplateWidth);
            // A stage other than 0 wins over a leg. Both share the same ten places, so a leg
            // number is used just like a stage number.
            const int which = stage != 0 ? stage : leg;
            if (!hasStage && !hasLeg) {
                // Without stage and leg the column applies to all ten. Elements are taken in text
                // order, so a later one with stage="2" changes only stage 2.
                for (int s = 1; s <= 10; ++s)
                    (*columns)[s] = qint16(col);
            } else if (which >= 1 && which <= 10) {
                (*columns)[which] = qint16(col);
            } else if (which == 0 && !hasLeg) {
                // An explicit stage of 0 without a leg also means all ten. Numbers outside 1 to 10
                // fall through and change nothing.
                for (int s = 1; s <= 10; ++s)
                    (*columns)[s] = qint16(col);
            }
        }
    }
    if (!broken.isEmpty()) {
        // An element can fail once per occurrence; its name is shown once, in a single message
        // after the rest has been read.
        broken.removeDuplicates();
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Šablona %1: prvek %2 nemá platné číslo sloupce \"col\", vynechán."),
                                 QStringLiteral("Template %1: element %2 has no valid column number \"col\" and is left out."))
                         .arg(QFileInfo(path).fileName(), broken.join(QStringLiteral(", "))),
                     mtError, mbOK, 0);
    }
}

void TemplateCompetitorColumns(QString &Line, bool Fresh)
{
    const TReportLayout &L = ReportLayout;
    // Fresh starts a new blank line with the fixed template text; otherwise the columns are
    // written into the line as passed in. CompetitorBuf and ClubBuf must be loaded beforehand.
    if (Fresh) {
        Line = Spaces(L.Width);
        PutStrAt(Line, L.BodyTemplate, 1);
    }
    auto put = [&Line](qint16 col, const QString &text) {
        // Columns count from 1, so 0 marks a field that the template doesn't use.
        if (col > 0)
            PutStrAt(Line, text, col);
    };
    put(L.CompName, GetText(CompetitorBuf, CompetitorField::Name, 40));
    put(L.CompId, PadLeft(QString::number(CompetitorIdOf()), 5));
    const int ranking = GetU16(CompetitorBuf, CompetitorField::Ranking);
    // A ranking of 0 prints as four blanks, the same width as a number.
    put(L.CompRankPlace, ranking == 0 ? Spaces(4) : PadLeft(QString::number(ranking), 4));
    const double rankPoints = GetDoubleField(CompetitorBuf, CompetitorField::RankPoints);
    put(L.CompRankPoints, rankPoints == 0 ? Spaces(5) : PadLeft(QString::number(qRound(rankPoints)), 5));
    put(L.ClubName, GetText(ClubBuf, ClubField::Name, 40));
    put(L.ClubShort, GetText(ClubBuf, ClubField::ShortName, 10));
    put(L.ClubCountry, GetText(ClubBuf, ClubField::Country, 3));
    // Cut to the code length set for the event, from the ten characters stored.
    put(L.CompNatCode, GetText(CompetitorBuf, CompetitorField::NatCode, 10).left(EventBuf[EventField::EventNatCodeLength]));
    put(L.CompLicence, LicenceCodeToLetter(GetI32(CompetitorBuf, CompetitorField::Licence)));
    put(L.CompWRE, PadRight(GetText(CompetitorBuf, CompetitorField::Iof, 10), 10));
    put(L.CompUser, PadRight(GetText(CompetitorBuf, CompetitorField::User1, 10), 10));
}

void TemplateRunColumns(QString &Line, int Stage)
{
    // The staged columns are filled for 1 to 10 only, so another number must not be used as an
    // index.
    if (Stage < 1 || Stage > 10)
        return;
    const TReportLayout &L = ReportLayout;
    auto put = [&Line](qint16 col, const QString &text) {
        if (col > 0)
            PutStrAt(Line, text, col);
    };
    // Run, class, course and competitor must be in their buffers; this routine loads none of them
    // itself.
    put(L.TeamMemberName[Stage], GetText(CompetitorBuf, CompetitorField::Name, 40));
    put(L.RunClass[Stage], ClassNameOf(ClassBuf));
    put(L.RunCourse[Stage], GetText(CourseBuf, CourseField::Name, 30));
    const qint32 chip = GetI32(RunBuf, RunField::CardNo);
    put(L.RunECard[Stage], chip == 0 ? Spaces(7) : PadLeft(QString::number(chip), 7));
    put(L.RunStartNo[Stage], CompetitorStartNoText());
    put(L.RunStartTime[Stage], PackedTimeToText(ReadPackedTime(RunBuf, RunField::StartTime)));
    put(L.RunResult[Stage], RunResultText(RunBuf, ClassBuf, Stage, false));
    // The fraction is cut off, not rounded: 12.9 points print as 12.
    put(L.RunPoints[Stage], PadLeft(QString::number(qint64(GetFloat(RunBuf, RunField::Points))), 4));
    put(L.RunResultTotal[Stage], RunResultText(RunBuf, ClassBuf, Stage, true));
    put(L.RunPlace[Stage], PlaceTextLeft(GetI32(RunBuf, RunField::Place)));
    put(L.RunPlaceTotal[Stage], PlaceTextLeft(GetI32(RunBuf, RunField::TotalPlace)));
}

void TemplateTeamLine(QString &Line)
{
    const TReportLayout &L = ReportLayout;
    // Any earlier content of Line is dropped, so run columns have to be written after this call.
    Line = Spaces(L.Width);
    PutStrAt(Line, L.BodyTemplate, 1);
    auto put = [&Line](qint16 col, const QString &text) {
        if (col > 0)
            PutStrAt(Line, text, col);
    };
    put(L.TeamId, PadLeft(QString::number(GetRecordId(rkTeam)), 4));
    put(L.TeamName, GetText(TeamBuf, TeamField::Name, 22));
    put(L.TeamClubShort, GetText(ClubBuf, ClubField::ShortName, 10));
    put(L.ClubName, GetText(ClubBuf, ClubField::Name, 40));
    const qint32 no = GetI32(TeamBuf, TeamField::TeamNo);
    put(L.TeamStartNo, no == 0 ? Spaces(5) : PadLeft(QString::number(no), 5));
}

void WriteTemplateLine(std::unique_ptr<QStringList> &Lines, const QString &Text, int &Count, TReportKind Kind)
{
    QString rest = Text;
    int previous = 0;
    bool first = true;
    for (const int b : ReportLayout.LineBreaks) {
        // Neighbouring lines share the character at the break. With breaks at 40 and 80 the lines
        // hold characters 1 to 40, 40 to 80 and 80 onward, which is why later lengths have the +
        // 1.
        int len = first ? b : b - previous + 1;
        first = false;
        previous = b;
        len = qMin(len, int(rest.size()));
        if (len <= 0) {
            // A break with nothing to print still gives a line, so n breaks make n + 1 lines
            // whatever the length of the text.
            ReportLine(Lines, QString(), Count, Kind);
            continue;
        }
        ReportLine(Lines, rest.left(len), Count, Kind);
        rest = rest.mid(len - 1);
    }
    ReportLine(Lines, rest, Count, Kind);
}

// ---- text routines ---------------------------------------------------------------

QString FinalOrPreliminaryText()
{
    return EventBuf[EventField::FinalResults] != 0 ? GetLangText(QStringLiteral("Konečné"), QStringLiteral("Final"))
                                                   : GetLangText(QStringLiteral("Průběžné"), QStringLiteral("Preliminary"));
}

QString ListHeadingText(int Total, int Results, int Group)
{
    // Start lists have no final or preliminary state and ignore Group.
    if (!Results)
        return Total ? GetLangText(QStringLiteral("Startovka etap"), QStringLiteral("Classes start list for stages"))
                     : GetLangText(QStringLiteral("Startovka kategorie"), QStringLiteral("Class start list"));
    QString what;
    if (!Total)
        what = Group ? GetLangText(QStringLiteral("výsledky skupiny"), QStringLiteral("group results"))
                     : GetLangText(QStringLiteral("výsledky kategorie"), QStringLiteral("class results"));
    else
        what = Group ? GetLangText(QStringLiteral("celkové výsledky skupiny"), QStringLiteral("total group results"))
                     : GetLangText(QStringLiteral("celkové výsledky kategorie"), QStringLiteral("total class results"));
    return FinalOrPreliminaryText() + QLatin1Char(' ') + what;
}

QString ExpandTownName(const QString &Text)
{
    // The keys are names cut to ten characters, some ending in a blank. The whole text must match,
    // so "Hausen am" without its last blank is returned unchanged.
    static const std::pair<const char16_t *, const char16_t *> towns[] = {
        {u"Mettmenste", u"Mettmenstetten"},   {u"Hausen am ", u"Hausen am Albis"},
        {u"Küssnacht ", u"Küssnacht am Rigi"}, {u"Hünenberg ", u"Hünenberg See"},
        {u"Langnau am", u"Langnau am Albis"}, {u"Richterswi", u"Richterswil"},
        {u"Aeugst am ", u"Aeugst am Albis"}};
    for (const auto &[prefix, town] : towns)
        if (Text == QStringView(prefix))
            return QString::fromUtf16(town);
    return Text;
}

QString ClockTimeText(const TPackedTime &PackedTime)
{
    if (PackedTime.Minutes == NoTimeMinutes)
        return Spaces(8);
    auto two = [](int v) { return PadLeftChar(QString::number(v), QLatin1Char('0'), 2); };
    // 605 minutes and 7 seconds give "10:05:07". Hours are not wrapped at 24, so 1500 minutes give
    // "25:00:00". A missing time takes the same eight characters as blanks.
    return two(PackedTime.Minutes / 60) + QLatin1Char(':') + two(PackedTime.Minutes % 60) + QLatin1Char(':') +
           two(PackedTime.Seconds);
}

double GetDoubleField(const quint8 *rec, int off)
{
    // The lower 32 bits come first in the record, the upper ones four bytes on. Copying the bits
    // with memcpy avoids reading the bytes through a pointer of another type.
    const quint64 bits = quint64(GetU32(rec, off)) | quint64(GetU32(rec, off + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Takes the time from the clock port, not from the system directly, so a clock set there applies
// here too.
qint64 UnixMillisecondsNow() { return FoundationPorts.ClockNow().toMSecsSinceEpoch(); }

// Works on a copy: "A;B" becomes "A,B", so the text can't be split at a semicolon. Quotes and line
// breaks stay as they are.
QString CsvField(const QString &text) { return QString(text).replace(QLatin1Char(';'), QLatin1Char(',')); }

void LoadClubOfCompetitor()
{
    // Reads the club anew on each call, while the method of the same name in TPassRecords uses its
    // kept copies. CompetitorBuf must be loaded first.
    const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
    if (club == 10000 || club <= 0 || !LoadRecord(rkClub, club) || IsRecordDeleted(rkClub))
        ClearRecord(rkClub);
}

void LoadCourseOfClass()
{
    const int course = GetI16(ClassBuf, ClassField::CourseId(CurrentStage));
    // A class without a course in CurrentStage gets an empty CourseBuf, not the course of the
    // class before.
    if (course <= 0 || !LoadRecord(rkCourse, course))
        ClearRecord(rkCourse);
}

} // namespace vesk
