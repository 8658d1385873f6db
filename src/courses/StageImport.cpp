/*
 * Brings records of one event's stage into a stage of the open event, matching them by the key
 * they would have here. The source event is unpacked under a temporary base name; TStageImporter
 * reads each kind from there as raw bytes, rewrites stage and cross references, then appends,
 * replaces or skips each record through the kind's shared buffer. Record numbers differ between
 * the two events, so earlier steps leave number pairs for later ones, which fixes much of the
 * order in Run. Erasing goes through DeleteStageRecords, and CurrentStage is switched to the
 * target stage until a guard restores it.
 */
#include "courses/StageImport.h"

#include "courses/CourseAccess.h"
#include "courses/EditorCells.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TypedFile.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClimbFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/LinePointFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/RecordHeader.h"
#include "foundation/ScopeGuard.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

namespace vesk {

namespace {

namespace K = ClassField;
namespace C = CourseField;
namespace P = ControlField;

using TRecordBytes = std::vector<quint8>;

// A live record of the other event with its record number there.
struct TForeignRecord {
    qint32 No = 0;
    TRecordBytes Data;
};

// Links a line's record number in the other event (Old) with its number here (New). Overwritten
// means the points already stored here under New must go before the imported ones are added.
struct TLinePair {
    qint32 Old = 0;
    qint32 New = 0;
    bool Overwritten = false;
    bool Written = false; // false: a line of that number was there already and stays
};

// Stage 1 is the lowest bit, so stage 3 gives 0x0004 and stage 16 gives 0x8000. A stage outside 1
// to 16 gives 0, which matches no set.
quint16 StageBit(int stage) { return stage >= 1 && stage <= 16 ? quint16(1u << (stage - 1)) : 0; }

// Every live record of one kind of the unpacked event, in file order. A
// missing file (an older event) is an empty kind.
std::vector<TForeignRecord> ReadForeignKind(const QString &base, TRecordKind kind)
{
    std::vector<TForeignRecord> records;
    const QString name = WorkFileName(base, RecordFileLetter(kind));
    if (!QFileInfo::exists(name))
        return records;
    TTypedFile file(RecordSizeOf(kind));
    file.Assign(name);
    file.Reset();
    const TScopeGuard close([&] { file.Close(); });
    const qint64 count = file.FileSize();
    TRecordBytes rec(size_t(RecordSizeOf(kind)));
    // Deleted records are dropped from the result but still counted. If record 2 is deleted, the
    // next one keeps No 3, the number by which other records of that event refer to it.
    for (qint64 i = 0; i < count; ++i) {
        file.Read(rec.data());
        if (!HeaderIsDeleted(rec.data()))
            records.push_back({qint32(i + 1), rec});
    }
    return records;
}

// The kind's buffer holds data as a live record; its key as it would be stored.
TRecordKey KeyOfData(TRecordKind kind, const TRecordBytes &data)
{
    quint8 *buf = RecordBuffer(kind);
    std::memcpy(buf, data.data(), data.size());
    buf[0] = 0;
    return BufferKey(kind);
}

// The data must already carry the target stage, since the lookup is for the key made from these
// bytes. Callers take a result of 0 or less as not found.
qint32 FindByData(TRecordKind kind, const TRecordBytes &data)
{
    const TRecordKey key = KeyOfData(kind, data);
    return FindRecord(kind, key);
}

// Returns the number the new record got in the open event. That number, not the one from the other
// event, is what references must use from then on.
qint32 AppendData(TRecordKind kind, const TRecordBytes &data)
{
    quint8 *buf = RecordBuffer(kind);
    std::memcpy(buf, data.data(), data.size());
    buf[0] = 0;
    AppendRecord(kind);
    return GetRecordId(kind);
}

// Writes data over record n of the open event, which keeps its number.
void ReplaceData(TRecordKind kind, qint32 n, const TRecordBytes &data)
{
    quint8 *buf = RecordBuffer(kind);
    std::memcpy(buf, data.data(), data.size());
    buf[0] = 0;
    // The copied bytes bring along the header of the other event's record, so the number in it is
    // set to n before writing.
    SetHeaderRecordNo(buf, qint16(n));
    SetRecordId(kind, n);
    WriteRecordBack(kind);
}

// Record numbers of the live records of a kind in the open event.
std::vector<qint32> LiveRecords(TRecordKind kind)
{
    std::vector<qint32> numbers;
    const qint32 last = LastRecordNo(kind);
    for (qint32 n = 1; n <= last; ++n)
        if (LoadRecordInPlace(kind, n) && !IsRecordDeleted(kind))
            numbers.push_back(n);
    return numbers;
}

QString RecordKindWord(TRecordKind kind)
{
    switch (kind) {
    case rkControl: return GetLangText(QStringLiteral("Kontrola"), QStringLiteral("Control"));
    case rkTeamVariant: return GetLangText(QStringLiteral("Varianta týmu"), QStringLiteral("Team variant"));
    case rkClimb: return GetLangText(QStringLiteral("Stoupání"), QStringLiteral("Climb"));
    default: return GetLangText(QStringLiteral("Trať"), QStringLiteral("Course"));
    }
}

// Gives 0 for kinds without a single stage field here, classes among them, because a class keeps a
// set of stages instead. Imports use stages 1 to 10, so such a record never passes a comparison
// with the wanted stage.
int StageOf(TRecordKind kind, const quint8 *rec)
{
    switch (kind) {
    case rkControl: return GetU16(rec, P::Stage);
    case rkCourse: return GetU16(rec, C::Stage);
    case rkTeamVariant: return GetU16(rec, TeamVariantField::Stage);
    case rkClimb: return GetU16(rec, ClimbField::Stage);
    case rkLine: return GetU16(rec, LineField::Stage);
    case rkLinePoint: return GetU16(rec, LinePointField::Stage);
    default: return 0;
    }
}

void SetStageOf(TRecordKind kind, quint8 *rec, int stage)
{
    switch (kind) {
    case rkControl: SetU16(rec, P::Stage, quint16(stage)); break;
    case rkCourse: SetU16(rec, C::Stage, quint16(stage)); break;
    case rkTeamVariant: SetU16(rec, TeamVariantField::Stage, quint16(stage)); break;
    case rkClimb: SetU16(rec, ClimbField::Stage, quint16(stage)); break;
    case rkLine: SetU16(rec, LineField::Stage, quint16(stage)); break;
    case rkLinePoint: SetU16(rec, LinePointField::Stage, quint16(stage)); break;
    default: break;
    }
}

// Runs one import. s is the stage read in the other event and t the stage written here; an object
// serves a single Run, because the number pairs it collects are not cleared.
class TStageImporter {
public:
    TStageImporter(const QString &base, const TStageImportOptions &options)
        : m_base(base), m_opt(options), s(options.FromStage), t(options.ToStage)
    {
    }

    // Classes come before courses because ImportCourses writes the new course number into classes
    // it finds by name, and before variants because those need m_classes. Courses come before
    // lines because RemapCourseLines works on the courses that ImportCourses marked.
    void Run()
    {
        if (m_opt.Controls.Import)
            ImportControls();
        if (m_opt.Courses.Import)
            BuildClassCourses();
        if (m_opt.Classes.Import)
            ImportClasses();
        if (m_opt.Courses.Import)
            ImportCourses();
        if (m_opt.Lines.Import)
            ImportLines();
        if (m_opt.Variants.Import)
            ImportVariants();
        if (m_opt.Climb.Import)
            ImportSimple(rkClimb, m_opt.Climb);
    }

private:
    // Each record keeps its number from the other event, which the later steps compare with the
    // references stored there.
    std::vector<TForeignRecord> StageRecords(TRecordKind kind)
    {
        std::vector<TForeignRecord> all = ReadForeignKind(m_base, kind);
        std::vector<TForeignRecord> ofStage;
        for (TForeignRecord &r : all)
            if (StageOf(kind, r.Data.data()) == s)
                ofStage.push_back(std::move(r));
        return ofStage;
    }

    void ImportControls()
    {
        if (m_opt.Controls.Erase)
            DeleteStageRecords(rkControl, t);
        for (TForeignRecord &r : StageRecords(rkControl)) {
            // An object without a known type or above 999 is listed as damaged and skipped; the
            // rest of the import goes on.
            const int number = GetU16(r.Data.data(), P::Number);
            // The key leaves three digits for the number: another would land
            // on a point object of another stage.
            if (ObjectTypeOfNumber(number) == 0 || number > 999) {
                m_damaged << QStringLiteral("%1 %2").arg(RecordKindWord(rkControl)).arg(number);
                continue;
            }
            const quint16 foreignSet = GetU16(r.Data.data(), P::StageSet);
            // own is the object as it would stand alone in the target stage: its stage is t and
            // its set holds only t. For t = 3 the set becomes 0x0004, whatever stages it served in
            // the other event. The foreign set is read beforehand for the comparison below.
            TRecordBytes own = r.Data;
            SetStageOf(rkControl, own.data(), t);
            SetU16(own.data(), P::StageSet, StageBit(t));
            const qint32 found = FindByData(rkControl, own);
            if (found <= 0) {
                AppendData(rkControl, own);
                continue;
            }
            if (!m_opt.Controls.Overwrite)
                continue;
            LoadControl(t, number);
            const quint16 set = GetU16(ControlBuf, P::StageSet);
            const int stage = GetU16(ControlBuf, P::Stage);
            if (set == foreignSet && stage == s) {
                // Clearing the lowest bit leaves something only if several stages are set: 0x0004
                // & 0x0003 is 0, a single stage, while 0x0006 & 0x0005 is 0x0004, a multistage
                // object. The latter is left alone unless NewMultistageControl is chosen.
                const bool multistage = (set & (set - 1)) != 0;
                if (!multistage) {
                    TRecordBytes same = r.Data;
                    SetStageOf(rkControl, same.data(), t);
                    ReplaceData(rkControl, found, same);
                } else if (m_opt.NewMultistageControl) {
                    TRecordBytes same = r.Data;
                    SetStageOf(rkControl, same.data(), t);
                    ReplaceData(rkControl, found, same);
                    ShareControlWithStage(number, t);
                }
            } else {
                UnshareControlFromStage(number, t);
                // The key is looked up again instead of reusing found, because taking the object
                // out of its shared set may change which record answers for stage t. Without such
                // a record nothing is written.
                const qint32 copy = FindByData(rkControl, own);
                if (copy > 0)
                    ReplaceData(rkControl, copy, own);
            }
        }
    }

    // Remembers which course each class of stage s ran, by class name and course number in the
    // other event. The name is the link because class numbers differ here, and ImportClasses
    // clears the course numbers in the copies it stores. A class without a course gives 0, which
    // equals no record number, as those start at 1.
    void BuildClassCourses()
    {
        for (const TForeignRecord &r : ReadForeignKind(m_base, rkClass))
            if (GetU16(r.Data.data(), K::StageSet) & StageBit(s))
                m_classCourses.push_back({GetText(r.Data.data(), K::Name, 30), GetI16(r.Data.data(), K::CourseId(s))});
    }

    void ImportClasses()
    {
        if (m_opt.Classes.Erase)
            DeleteStageRecords(rkClass, t);
        for (const TForeignRecord &r : ReadForeignKind(m_base, rkClass)) {
            // A class whose key is already here stays as it is and gets no pair in m_classes. The
            // Overwrite choice is not consulted.
            if (FindByData(rkClass, r.Data) > 0)
                continue;
            TRecordBytes cls = r.Data;
            quint8 *c = cls.data();
            // Courses and combined legs name records of the other event.
            for (int stage = 1; stage <= 10; ++stage) {
                SetI16(c, K::CourseId(stage), 0);
                c[K::CombinedCount(stage)] = 0;
                for (int i = 1; i <= MaxCombinedLegs; ++i) {
                    c[K::CombinedCourse(stage, i)] = 0;
                    c[K::CombinedSourceLeg(stage, i)] = 0;
                }
            }
            // The new class runs only in the target stage, whatever set it had before. Its course
            // there is filled in later by ImportCourses, if courses are imported too.
            SetU16(c, K::StageSet, StageBit(t));
            m_classes.push_back({r.No, AppendData(rkClass, cls)});
        }
    }

    void ImportCourses()
    {
        if (m_opt.Courses.Erase)
            DeleteStageRecords(rkCourse, t);
        for (TForeignRecord &r : StageRecords(rkCourse)) {
            quint8 *c = r.Data.data();
            // The check comes before the record is stored or its lines are walked, so a damaged
            // course reaches neither the open event nor its classes.
            const QString problem = course::RecordProblem(c);
            if (!problem.isEmpty()) {
                m_damaged << RecordKindWord(rkCourse) + QLatin1Char(' ') + course::Name(c) + QStringLiteral(": ")
                                 + problem;
                continue;
            }
            SetStageOf(rkCourse, c, t);
            if (m_opt.Lines.Import) {
                // The line numbers in the course still belong to the other event. The mark tells
                // RemapCourseLines to translate them once the lines have their new numbers;
                // courses that were here before must not be translated, as their numbers are
                // already right.
                c[C::ImportMark] = 1;
            } else {
                // With no lines coming along, the line numbers would point at unrelated lines of
                // this event, so the marked route and the legs lose them at once and no mark is
                // needed.
                SetU16(c, C::MarkedRoute, 0);
                for (int p = 0; p <= course::LastPosition; ++p)
                    for (int b = 1; b <= course::MaxBranches; ++b)
                        if (course::Line(c, p, b) > 0)
                            course::SetLine(c, p, b, 0);
            }
            qint32 own = FindByData(rkCourse, r.Data);
            if (own <= 0)
                own = AppendData(rkCourse, r.Data);
            else if (m_opt.Courses.Overwrite)
                ReplaceData(rkCourse, own, r.Data);
            else
                continue;
            // Gives the stored course to the classes that ran it. If a class ran course 5 there
            // and that course was appended here as 12, the class of the same name gets 12 for
            // stage t. A name not found here is passed over.
            for (const auto &[name, courseNo] : m_classCourses) {
                if (courseNo != r.No)
                    continue;
                const qint32 cls = FindRecord(rkClass, ClassKey(name));
                if (cls <= 0)
                    continue;
                LoadRecordInPlace(rkClass, cls);
                SetI16(ClassBuf, K::CourseId(t), qint16(own));
                WriteRecordBack(rkClass);
            }
        }
    }

    void ImportLines()
    {
        if (m_opt.Lines.Erase)
            DeleteStageRecords(rkLine, t);
        for (TForeignRecord &r : StageRecords(rkLine)) {
            SetStageOf(rkLine, r.Data.data(), t);
            const qint32 found = FindByData(rkLine, r.Data);
            if (found <= 0) {
                // The line's own number is set before the append, while the pair takes the number
                // AppendData returns. Points and courses are linked by the pair, so the two must
                // agree.
                const qint32 n = MaxRecordNo(rkLine) + 1;
                SetI16(r.Data.data(), LineField::LineNo, qint16(n));
                m_lines.push_back({r.No, AppendData(rkLine, r.Data), false, true});
            } else if (m_opt.Lines.Overwrite) {
                ReplaceData(rkLine, found, r.Data);
                m_lines.push_back({r.No, found, true, true});
            } else {
                // The courses keep running along the line that is there.
                m_lines.push_back({r.No, found, false, false});
            }
        }
        // Old points of overwritten lines are removed in a pass of their own, before any new point
        // is appended. Done later, it would also delete the imported points, which carry the same
        // line number.
        for (const TLinePair &pair : m_lines) {
            if (!pair.Overwritten)
                continue;
            for (qint32 n : LiveRecords(rkLinePoint)) {
                LoadRecordInPlace(rkLinePoint, n);
                if (GetU16(LinePointBuf, LinePointField::LineNo) == pair.New)
                    DeleteRecord(rkLinePoint);
            }
        }
        // Points are chosen by their line rather than by stage. A point whose line was not
        // imported, or whose line here was kept, is skipped, so a kept line does not receive a
        // second set of points.
        for (TForeignRecord &r : ReadForeignKind(m_base, rkLinePoint)) {
            const TLinePair *pair = LineOf(GetU16(r.Data.data(), LinePointField::LineNo));
            if (!pair || !pair->Written)
                continue;
            SetStageOf(rkLinePoint, r.Data.data(), t);
            SetU16(r.Data.data(), LinePointField::LineNo, quint16(pair->New));
            AppendData(rkLinePoint, r.Data);
        }
        if (m_opt.Courses.Import)
            RemapCourseLines();
    }

    const TLinePair *LineOf(qint32 old) const
    {
        for (const TLinePair &pair : m_lines)
            if (pair.Old == old)
                return &pair;
        return nullptr;
    }

    // A reference to a line of the other event that did not come along
    // would name whatever line of this event has that number: it becomes a
    // straight leg instead.
    int RemappedLine(int line) const
    {
        if (line <= 0)
            return line;
        const TLinePair *pair = LineOf(line);
        return pair ? pair->New : 0;
    }

    void RemapCourseLines()
    {
        for (qint32 n : LiveRecords(rkCourse)) {
            LoadRecordInPlace(rkCourse, n);
            // Only courses of the target stage still carrying the mark are translated. The mark is
            // cleared with the same write, since a second translation would take new numbers for
            // old ones.
            if (GetU16(CourseBuf, C::Stage) != t || CourseBuf[C::ImportMark] == 0)
                continue;
            SetU16(CourseBuf, C::MarkedRoute, quint16(RemappedLine(GetI16(CourseBuf, C::MarkedRoute))));
            for (int p = 0; p <= course::LastPosition; ++p)
                for (int b = 1; b <= course::MaxBranches; ++b)
                    course::SetLine(CourseBuf, p, b, RemappedLine(course::Line(CourseBuf, p, b)));
            CourseBuf[C::ImportMark] = 0;
            WriteRecordBack(rkCourse);
        }
    }

    void ImportVariants()
    {
        if (m_opt.Variants.Erase)
            DeleteStageRecords(rkTeamVariant, t);
        for (TForeignRecord &r : StageRecords(rkTeamVariant)) {
            const qint32 oldClass = GetI16(r.Data.data(), TeamVariantField::ClassId);
            qint32 newClass = 0;
            // Pairs exist only for classes appended in this run, so a variant of any other class
            // finds none and is skipped without a message.
            for (const auto &[from, to] : m_classes)
                if (from == oldClass)
                    newClass = to;
            if (newClass <= 0)
                continue;
            const int team = GetI16(r.Data.data(), TeamVariantField::TeamNo);
            if (team < 1 || team > MaxTeamsInClass) {
                m_damaged << QStringLiteral("%1 %2").arg(RecordKindWord(rkTeamVariant)).arg(team);
                continue;
            }
            SetStageOf(rkTeamVariant, r.Data.data(), t);
            SetI16(r.Data.data(), TeamVariantField::ClassId, qint16(newClass));
            WriteImported(rkTeamVariant, r.Data, m_opt.Variants);
        }
    }

    // The climb end codes are checked before writing: a pair such as 0 -> 45 or 31 -> 1000 is
    // listed as damaged and skipped.
    void ImportSimple(TRecordKind kind, const TStageImportChoice &choice)
    {
        if (choice.Erase)
            DeleteStageRecords(kind, t);
        for (TForeignRecord &r : StageRecords(kind)) {
            const int from = GetI16(r.Data.data(), ClimbField::FromCode);
            const int to = GetI16(r.Data.data(), ClimbField::ToCode);
            if (kind == rkClimb && (from < 1 || from > 999 || to < 1 || to > 999)) {
                m_damaged << QStringLiteral("%1 %2 -> %3").arg(RecordKindWord(rkClimb)).arg(from).arg(to);
                continue;
            }
            SetStageOf(kind, r.Data.data(), t);
            WriteImported(kind, r.Data, choice);
        }
    }

    // Expects data with the target stage and the new reference numbers already set, because the
    // key is made from them. An existing record with that key stays unless Overwrite is chosen.
    void WriteImported(TRecordKind kind, const TRecordBytes &data, const TStageImportChoice &choice)
    {
        const qint32 found = FindByData(kind, data);
        if (found <= 0)
            AppendData(kind, data);
        else if (choice.Overwrite)
            ReplaceData(kind, found, data);
    }

public:
    // Records left out as damaged, one text each. ImportStageFromEvent shows them after Run; they
    // do not make the import fail.
    QStringList m_damaged;

private:
    QString m_base;
    TStageImportOptions m_opt;
    int s;
    int t;
    // Class name and course number in the other event, filled by BuildClassCourses and used by
    // ImportCourses.
    std::vector<std::pair<QString, qint32>> m_classCourses;
    // Old and new class numbers, filled by ImportClasses for the variants.
    std::vector<std::pair<qint32, qint32>> m_classes;
    // Filled by ImportLines and searched through LineOf for points and courses.
    std::vector<TLinePair> m_lines;
};

} // namespace

bool IsOpenEventFile(const QString &fileName)
{
    const QFileInfo chosen(fileName);
    // Only the last extension is cut, so a.b.dat compares as a.b, and any file sharing the open
    // event's base name in that folder counts as the open event.
    const QString base = chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName();
    return base == QFileInfo(EventBasePath).absoluteFilePath();
}

bool ImportStageFromEvent(const QString &eventFile, const TStageImportOptions &options)
{
    if (IsOpenEventFile(eventFile)) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Nelze importovat z právě zpracovávaného souboru"),
                                 QStringLiteral("Import from current file is not allowed")),
                     mtWarning, mbOK);
        return false;
    }
    if (options.FromStage < 1 || options.FromStage > 10 || options.ToStage < 1 || options.ToStage > 10)
        return false;
    if (!CanIInitDataCourse(eventFile, false))
        return false;
    // The folder is removed when this object goes out of scope, so it has to outlive the importer,
    // which reads the unpacked files during Run.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        MyMessageDlg(QString(), folder.errorString(), mtError, mbOK);
        return false;
    }
    const QString base = folder.path() + QStringLiteral("/import");
    if (!UnpackForeignFiles(eventFile, base))
        return false;
    const int keepStage = CurrentStage;
    // The guard stands before the switch, so each way out, an exception included, restores the
    // stage.
    const TScopeGuard stage([&] { CurrentStage = keepStage; });
    CurrentStage = options.ToStage;
    TStageImporter importer(base, options);
    try {
        importer.Run();
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("ImportStage: ") + QString::fromStdString(e.what());
        WriteLog(text, 1);
        MyMessageDlg(QString(), text, mtError, mbOK);
        return false;
    }
    DataModified = true;
    if (!importer.m_damaged.isEmpty())
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Poškozené záznamy nebyly načteny:"),
                                 QStringLiteral("Damaged records were not imported:"))
                         + QLatin1Char('\n') + importer.m_damaged.join(QLatin1Char('\n')),
                     mtWarning, mbOK);
    return true;
}

// Sets CurrentStage itself, so it can be called outside an import as well. Each record is loaded
// again and checked, since an earlier deletion in the loop may have changed it.
void DeleteStageRecords(TRecordKind kind, int stage)
{
    const int keepStage = CurrentStage;
    const TScopeGuard restore([&] { CurrentStage = keepStage; });
    CurrentStage = stage;
    for (qint32 n : LiveRecords(kind)) {
        if (!LoadRecordInPlace(kind, n) || IsRecordDeleted(kind))
            continue;
        quint8 *rec = RecordBuffer(kind);
        if (kind == rkClass) {
            const quint16 set = GetU16(rec, K::StageSet);
            if (!(set & StageBit(stage)))
                continue;
            if (set == StageBit(stage)) {
                DeleteRecord(kind);
            } else {
                // Removing stage 2 from the set 0x0006 leaves 0x0004: the class stays for stage 3
                // and only its course number for stage 2 is cleared.
                SetU16(rec, K::StageSet, quint16(set & ~StageBit(stage)));
                SetI16(rec, K::CourseId(stage), 0);
                WriteRecordBack(kind);
            }
            continue;
        }
        if (StageOf(kind, rec) != stage)
            continue;
        if (kind == rkControl) {
            UnshareControlFromStage(GetU16(rec, P::Number), stage);
            // Brings record n back into the buffer before the deletion, whatever record the
            // unsharing left there.
            LoadRecordInPlace(kind, n);
        }
        DeleteRecord(kind);
    }
    // Points carry a stage of their own, so a second call removes those of this stage. It goes no
    // deeper, because its kind is no longer rkLine.
    if (kind == rkLine)
        DeleteStageRecords(rkLinePoint, stage);
}

} // namespace vesk
