/*
 * Rewrites seven kinds of typed records into temporary files without the deleted ones, then swaps
 * these files in, reopens the event data and rebuilds the indexes. A record passes through its
 * kind's shared buffer, gets its new number, has its references corrected and is written out. The
 * old-to-new numbers of lines and courses are collected on the way and used by later steps, so
 * lines must precede line points and courses, and courses must precede classes. Runs are corrected
 * last, through the reopened data.
 */
#include "datastore/CompressData.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventContainer.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TypedFile.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/RecordHeader.h"

#include "foundation/ScopeGuard.h"
#include <QFileInfo>

#include <algorithm>

namespace vesk {

namespace {

// Line and line point fields that follow a renumbering.
constexpr int LineNumberAt = 5; // a line's own number
constexpr int PointLineAt = 7; // the line a line point belongs to
// Legs leave the start and every position, not the finish.
constexpr int LastLegPosition = CourseField::MaxPosition - 1;
constexpr int StageCount = 10;
constexpr int CombinedLegCount = 10;

struct TStep {
    TRecordKind Kind;
    TRecordMapping *Mapping; // filled by this step, or null
};

QString tempFileName(TRecordKind kind) { return EventBasePath + QStringLiteral(".v~") + QLatin1Char(RecordFileLetter(kind)); }

// Changes one reference inside the record; a reference to a deleted record becomes 0.
void mapU16(quint8 *record, int offset, const TRecordMapping &mapping)
{
    SetU16(record, offset, quint16(mapping.Map(GetU16(record, offset))));
}

void mapI16(quint8 *record, int offset, const TRecordMapping &mapping)
{
    SetI16(record, offset, qint16(mapping.Map(GetI16(record, offset))));
}

// Works on the buffer just before it is written, so the mappings of the kinds referred to must
// already be complete.
void correctReferences(TRecordKind kind, quint8 *record, qint32 newNo, const TRecordMapping &lines,
                       const TRecordMapping &courses)
{
    switch (kind) {
    case rkLine:
        SetI16(record, LineNumberAt, qint16(newNo));
        break;
    case rkLinePoint:
        mapU16(record, PointLineAt, lines);
        break;
    case rkCourse: {
        mapU16(record, CourseField::MarkedRoute, lines);
        // Every leg on every branch; the bounds keep a damaged record inside itself.
        const int positions = std::clamp<int>(GetI16(record, CourseField::Positions), 0, LastLegPosition);
        // At least one branch, so a record that stores 0 still has its first branch corrected.
        const int branches = std::clamp<int>(GetU8(record, CourseField::Branches), 1, CourseField::MaxBranches);
        for (int p = 0; p <= positions; ++p)
            for (int b = 1; b <= branches; ++b)
                mapU16(record, CourseField::LegLine(p, b), lines);
        break;
    }
    case rkClass:
        for (int s = 1; s <= StageCount; ++s) {
            mapI16(record, ClassField::CourseId(s), courses);
            for (int i = 1; i <= CombinedLegCount; ++i) {
                const int at = ClassField::CombinedCourse(s, i);
                // The new number fits the byte again: removing records moves the rest down, so a
                // mapped number is never above the old one.
                SetU8(record, at, quint8(courses.Map(GetU8(record, at))));
            }
        }
        break;
    default:
        break;
    }
}

// Writes the live records of a kind into its temporary file.
void compressKind(const TStep &step, const TRecordMapping &lines, const TRecordMapping &courses)
{
    const TRecordKind kind = step.Kind;
    TTypedFile temp(RecordSizeOf(kind));
    temp.Assign(tempFileName(kind));
    temp.Rewrite();
    quint8 *record = RecordBuffer(kind);
    // Old numbers come from the place in the file, deleted records included, not from the header.
    qint32 oldNo = 0;
    RewindRecords(kind);
    while (!EndOfRecords(kind)) {
        ReadRecord(kind);
        ++oldNo;
        if (HeaderIsDeleted(record)) {
            if (step.Mapping)
                step.Mapping->Add(oldNo, 0);
            continue;
        }
        // Records written so far, plus one. Of four records with the second deleted, old 1, 2, 3,
        // 4 map to 1, 0, 2, 3.
        const qint32 newNo = qint32(temp.FileSize()) + 1;
        SetHeaderRecordNo(record, qint16(newNo));
        correctReferences(kind, record, newNo, lines, courses);
        temp.Write(record);
        if (step.Mapping)
            step.Mapping->Add(oldNo, newNo);
    }
    temp.Close();
}

// A run keeps the line of its runner's route.
void remapRunLines(const TRecordMapping &lines)
{
    quint8 *run = RecordBuffer(rkRun);
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        // Reading in place keeps the position on the run, so the write below lands on the same
        // record. Runs whose line did not move are left unwritten.
        ReadRecordInPlace(rkRun);
        const quint16 line = GetU16(run, RunField::Line);
        const quint16 mapped = quint16(lines.Map(line));
        if (mapped != line) {
            SetU16(run, RunField::Line, mapped);
            WriteRecordInPlace(rkRun);
        }
    }
}

} // namespace

void TRecordMapping::Add(qint32 oldNo, qint32 newNo)
{
    if (oldNo < 1)
        return;
    if (size_t(oldNo) >= m_newNo.size())
        m_newNo.resize(size_t(oldNo) + 1, 0);
    m_newNo[size_t(oldNo)] = newNo;
}

qint32 TRecordMapping::Map(qint32 reference) const
{
    // With entries 0, 1, 0, 2, reference 3 gives 2, reference 2 gives 0, and 9 or -1 come back
    // unchanged.
    if (reference < 1 || size_t(reference) >= m_newNo.size())
        return reference;
    return m_newNo[size_t(reference)];
}

// A deleted last record counts as a change too, as its entry is 0 and not its own number.
bool TRecordMapping::Changes() const
{
    for (size_t i = 1; i < m_newNo.size(); ++i)
        if (m_newNo[i] != qint32(i))
            return true;
    return false;
}

void CompressEventFiles()
{
    TRecordMapping lines;
    TRecordMapping courses;
    const TStep steps[] = {{rkControl, nullptr}, {rkLine, &lines},  {rkLinePoint, nullptr}, {rkCourse, &courses},
                           {rkClass, nullptr},   {rkClimb, nullptr}, {rkTeamVariant, nullptr}};

    // The indexes hold old record numbers, so they go before any file is rewritten.
    CloseAllIndexFiles();
    ProgressStart(GetLangText(QStringLiteral("Komprimuji data..."), QStringLiteral("Compressing data...")), 7);
    TProgressGuard progress;
    ProgressStep(1);
    {
        // On a failure the working files are still the old ones; only the halves go.
        auto dropHalves = TScopeGuard([&steps] {
            for (const TStep &step : steps)
                DeleteFileIfExists(tempFileName(step.Kind));
        });
        int done = 1;
        for (const TStep &step : steps) {
            compressKind(step, lines, courses);
            ProgressStep(++done);
        }
        // All copies are complete; from here they must survive to be renamed.
        dropHalves.Dismiss();
    }

    CloseFiles();
    for (const TStep &step : steps) {
        const QString working = WorkFileName(EventBasePath, RecordFileLetter(step.Kind));
        if (!RenameReplace(tempFileName(step.Kind), working))
            throw EInOutError(QStringLiteral("I/O error: cannot replace %1").arg(working));
    }
    // IndexAll reads the records through these files, so they must be assigned and open before it
    // runs.
    AssignEventFiles();
    OpenEventData();
    ProgressStop();
    IndexAll();
    // The runs are walked through the indexes just built; the walk is skipped when no line changed
    // its number.
    if (lines.Changes())
        remapRunLines(lines);
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Data byla komprimována (ne však uložena)."),
                             QStringLiteral("Data has been compressed (not saved)")),
                 mtInformation, mbOK);
}

} // namespace vesk
