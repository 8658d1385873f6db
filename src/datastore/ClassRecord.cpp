/*
 * Fills, reads and looks up class records, which live in the shared ClassBuf. The free functions
 * load a class there and read fields straight from its bytes, while TKategorie keeps its own copy
 * in Data and moves it to and from ClassBuf. Course values take two steps: the class gives the
 * course id for a stage, then that course is loaded into CourseBuf. Many of these calls overwrite
 * one of the two buffers, so code that still needs the old content must keep it first, as
 * TKeepBuffer does here.
 */
#include "datastore/ClassRecord.h"

#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "foundation/Lang.h"
#include "foundation/StrUtils.h"
#include "foundation/Prompts.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk {

namespace K = ClassField;
namespace C = CourseField;

namespace {

bool ValidStageNo(int s) { return s >= 1 && s <= 10; }

QString ClassNameOf(const quint8 *cls) { return GetText(cls, K::Name, 30); }

// Relay legs of a course record; 1 when it is missing.
int CourseLegs(int courseId)
{
    if (courseId <= 0)
        return 1;
    // Puts CourseBuf back on return, so asking for a leg count does not disturb the course a
    // caller has loaded.
    TKeepBuffer keep(rkCourse);
    if (!LoadRecord(rkCourse, courseId) || IsRecordDeleted(rkCourse))
        return 1;
    // A course stored with 0 legs counts as one leg.
    return qMax(1, int(CourseBuf[C::Legs]));
}

int LegCountIn(const quint8 *cls, int courseStage)
{
    const int s = CurrentStage;
    if (ClassCombinedCount(cls, s) != 0)
        return ClassCombinedCount(cls, s);
    if (ClassCourseId(cls, courseStage) <= 0)
        return 1;
    return CourseLegs(ClassCourseId(cls, s));
}

// With combined legs, each leg has its own course entry, and a leg outside 1 to 10 gives 0.
// Without them all legs share the stage's course and leg is not looked at: course 7 is the answer
// for leg 1 and leg 3 alike.
int CourseOfLegIn(const quint8 *cls, int stage, int leg)
{
    if (!ValidStageNo(stage))
        return 0;
    if (ClassCombinedCount(cls, stage) > 0)
        return leg >= 1 && leg <= 10 ? cls[K::CombinedCourse(stage, leg)] : 0;
    return ClassCourseId(cls, stage);
}

QByteArray IndexKeyBytes(const QString &key) { return ToCodePage(key); }

} // namespace

void ClearClassRecord()
{
    // Started from zero so that nothing of the previous class is kept; every
    // stage, the tenth included, gets the same defaults.
    std::memset(ClassBuf, 0, ClassBufSize);
    quint8 *c = ClassBuf;
    // One bit per stage, stage s at bit s - 1, so a new class is set for all ten stages.
    SetU16(c, K::StageSet, 0xFFFF);
    SetU16(c, 8, 1);
    SetU16(c, 65, 1);
    SetU16(c, 151, 1);
    // Chosen by the current stage alone, then given to all ten stages.
    const quint8 drawMethod = StageRelay(CurrentStage) ? 8 : 5;
    for (int s = 1; s <= 10; ++s) {
        SetU16(c, K::TimeLimit(s), 150);
        SetReal(c, K::FirstStart(s), 1.0);
        SetReal(c, K::StartInterval(s), 2.0);
        SetU16(c, 887 + 2 * s, 2);
        c[K::DrawMethod(s)] = drawMethod;
        c[K::ValidStage(s)] = 1;
        c[K::ResultsPrinted(s)] = 1;
        c[1106 + s] = 1;
    }
    SetU16(c, K::ChaseEnd, 60);
    SetU16(c, K::VacantPlacing, 1);
    c[K::GroupOrder] = 1;
    std::memset(c + 974, 1, 9);
    SetU16(c, K::PrintGroup, 1);
    SetU16(c, K::PrintGroupOrder, 1);
    SetText(c, K::StartListTemplate, 20, QStringLiteral("StartList"));
    SetText(c, K::StartListTotalTemplate, 20, QStringLiteral("StartListTotal"));
    SetText(c, K::ResultsTemplate, 20, QStringLiteral("Results"));
    SetText(c, K::ResultsTotalTemplate, 20, QStringLiteral("ResultsTotal"));
    SetU16(c, K::PressCopies, 6);
    SetU16(c, K::AwardCertificates, 3);
    SetU16(c, 1209, 1);
    SetText(c, K::RelayStartListTemplate, 20, QStringLiteral("StartListRelay"));
    SetText(c, K::DefaultText, 20, QStringLiteral("DEFAULT"));
    SetText(c, K::RelayResultsTemplate, 20, QStringLiteral("ResultsRelay"));
    c[1274] = 2;
    c[1275] = 2;
    c[K::PenaltyMinutes] = 10;
    SetU16(c, 1297, 150);
}

QString ClassKey(const QString &name) { return name.left(ClassNameChars); }

int ClassResultKind(const quint8 *cls, int s) { return ValidStageNo(s) ? cls[K::ResultKind(s)] : 0; }
int ClassTimePrecision(const quint8 *cls, int s) { return ValidStageNo(s) ? cls[K::TimePrecision(s)] : 0; }
// Read as a signed 16-bit value, which is why callers test for 0 or less and not just for 0.
int ClassCourseId(const quint8 *cls, int s) { return ValidStageNo(s) ? GetI16(cls, K::CourseId(s)) : 0; }
int ClassCombinedCount(const quint8 *cls, int s) { return ValidStageNo(s) ? cls[K::CombinedCount(s)] : 0; }

// n is a position among the classes, not an id. On success the class is left in ClassBuf, and
// NthClassName relies on this to read the name without loading again.
qint32 NthClassId(qint32 n)
{
    if (NthRecord(rkClass, n) <= 0)
        return -1;
    ReadRecordInPlace(rkClass);
    return GetRecordId(rkClass);
}

QString NthClassName(qint32 n)
{
    return NthClassId(n) > 0 ? ClassNameOf(ClassBuf) : QString();
}

QString ClassNameText(qint32 classId)
{
    if (classId <= 0)
        return QString();
    TKeepBuffer keep(rkClass);
    if (!LoadRecord(rkClass, classId) || IsRecordDeleted(rkClass))
        return QString();
    return ClassNameOf(ClassBuf);
}

// Counts from 1 in the order of FirstRecord and NextRecord. Unlike FindClassByName, it compares
// the name only as given, apart from outer spaces, so a different case does not match.
qint32 ClassOrdinalByName(const QString &name)
{
    const QString wanted = name.trimmed();
    qint32 ordinal = 0;
    for (qint32 r = FirstRecord(rkClass); r > 0; r = NextRecord(rkClass)) {
        ReadRecordInPlace(rkClass);
        ++ordinal;
        if (ClassNameOf(ClassBuf) == wanted)
            return ordinal;
    }
    return -1;
}

// The spelling as given is tried first, so it wins when two classes differ only in case. For
// "h21e" the lookups are "h21e", "H21E" and "h21e" again. The result is a record number.
qint32 FindClassByName(const QString &name)
{
    const QString t = name.trimmed();
    for (const QString &candidate : {t, t.toUpper(), t.toLower()}) {
        // The name as the field holds it, whole: the index key alone would
        // take a class whose name only begins alike.
        const QString wanted = ThroughCodePage(candidate, ClassNameChars);
        const qint32 r = FindRecordWith(rkClass, ClassKey(candidate), [&wanted] { return ClassNameOf(ClassBuf) == wanted; });
        if (r > 0)
            return r;
    }
    return -1;
}

int CurrentClassLegCount() { return LegCountIn(ClassBuf, CurrentStage); }

// Works through ClassBuf, which is not restored afterwards.
int LegCountOfClass(qint32 classId)
{
    if (classId <= 0)
        return -1;
    LoadRecord(rkClass, classId);
    return CurrentClassLegCount();
}

int ClassCourseOfLeg(int stage, int leg) { return CourseOfLegIn(ClassBuf, stage, leg); }

// Gathers the distinct courses of the combined legs, then marks for each one which of its legs
// some combined leg runs. If course 5 has 3 legs and the entries use its legs 1 and 3, the warning
// names leg 2. Stages outside 1 to 10 and stages with no combined legs pass. CourseBuf is
// overwritten on the way.
bool CheckCombinedLegs(const quint8 *cls, int s)
{
    if (!ValidStageNo(s))
        return true;
    const int count = qMin(ClassCombinedCount(cls, s), 10);
    std::vector<int> courses;
    for (int i = 1; i <= count; ++i) {
        const int course = cls[K::CombinedCourse(s, i)];
        if (course > 0 && std::find(courses.begin(), courses.end(), course) == courses.end())
            courses.push_back(course);
    }
    for (int course : courses) {
        LoadRecord(rkCourse, course);
        const int legs = CourseBuf[C::Legs];
        // One element more than there are legs, so that leg numbers from 1 index it directly.
        std::vector<bool> used(size_t(legs) + 1, false);
        for (int i = 1; i <= count; ++i) {
            const int source = cls[K::CombinedSourceLeg(s, i)];
            if (cls[K::CombinedCourse(s, i)] == course && source >= 1 && source <= legs)
                used[size_t(source)] = true;
        }
        for (int k = 1; k <= legs; ++k) {
            if (!used[size_t(k)]) {
                QString msg = GetLangText(QStringLiteral("Kombinovaná štafeta v kategorii %s nepoužila %s úsek pro trať %s"),
                                          QStringLiteral("Combine team in class %s has not used leg %s in course %s"));
                qsizetype at = 0;
                for (const QString &arg : {ClassNameOf(cls), QString::number(k), GetText(CourseBuf, C::Name, 30)}) {
                    at = msg.indexOf(QStringLiteral("%s"), at);
                    if (at < 0)
                        break;
                    msg.replace(at, 2, arg);
                    // The search goes on behind the inserted text, so a "%s" inside a class name
                    // is not taken for the next placeholder.
                    at += arg.size();
                }
                MyMessageDlg(QString(), msg, mtWarning, mbOK);
                return false;
            }
        }
    }
    return true;
}

// Both names are trimmed and cut as FindClassByName does before it searches, so the new key can be
// found by that lookup.
void ReplaceClassIndexKey(const QString &oldName, const QString &newName, qint32 recordNo)
{
    if (IndexCount[rkClass] >= 1)
        IndexReplace(rkClass, 1, IndexKeyBytes(ClassKey(oldName.trimmed())), recordNo,
                     IndexKeyBytes(ClassKey(newName.trimmed())));
}

bool StageUsesSubSeconds()
{
    TKeepBuffer keep(rkClass);
    const qint32 last = LastRecordNo(rkClass);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecord(rkClass, n) || IsRecordDeleted(rkClass))
            continue;
        // A class counts only when it is set for the current stage: for stage 3 its set is shifted
        // right by 2 and the lowest bit tested.
        if (ClassTimePrecision(ClassBuf, CurrentStage) > 0 && (GetU16(ClassBuf, K::StageSet) >> (CurrentStage - 1) & 1))
            return true;
    }
    return false;
}

TKategorie::TKategorie() { TKategorie::Create(); }

TKategorie::TKategorie(qint32 number)
{
    TKategorie::Create();
    Number = number;
}

// Goes through the shared buffer: ClassBuf is reset to the defaults and then copied to Data.
// Constructing a TKategorie therefore discards the class that was in ClassBuf.
void TKategorie::Create()
{
    Kind = rkClass;
    Found = true;
    ClearClassRecord();
    TKategorie::LoadFromBuffer();
}

void TKategorie::LoadFromBuffer() { std::memcpy(Data.data(), ClassBuf, ClassBufSize); }
void TKategorie::StoreToBuffer() { std::memcpy(ClassBuf, Data.data(), ClassBufSize); }

// The record is checked before an object is made, so a missing or deleted class gives a null
// pointer.
std::unique_ptr<TKategorie> TKategorie::CreateByRecordNo(qint32 n)
{
    if (!LoadRecordInPlace(rkClass, n) || IsRecordDeleted(rkClass))
        return nullptr;
    auto obj = std::make_unique<TKategorie>();
    LoadRecordInPlace(rkClass, n); // Create cleared the buffer
    obj->LoadFromBuffer();
    return obj;
}

std::unique_ptr<TKategorie> TKategorie::CreateNth(qint32 n)
{
    const qint32 r = NthRecord(rkClass, n);
    return r > 0 ? CreateByRecordNo(r) : nullptr;
}

std::unique_ptr<TKategorie> TKategorie::CreateByName(const QString &name)
{
    const qint32 r = FindClassByName(name);
    return r > 0 ? CreateByRecordNo(r) : nullptr;
}

// Although const, it replaces the content of CourseBuf. Clearing the buffer when no course can be
// loaded keeps the getters below from reporting the values of a course loaded earlier.
void TKategorie::CourseOfStage(int stage) const
{
    const int id = ClassCourseId(Data.data(), stage);
    if (id <= 0 || !LoadRecordInPlace(rkCourse, id))
        ClearRecord(rkCourse);
}

double TKategorie::CourseLength(int stage) const
{
    CourseOfStage(stage);
    return GetReal(CourseBuf, C::Length);
}

int TKategorie::CourseClimb(int stage) const
{
    CourseOfStage(stage);
    return GetU16(CourseBuf, C::Climb);
}

int TKategorie::CourseControlCount(int stage) const
{
    CourseOfStage(stage);
    return GetU16(CourseBuf, C::ControlCount);
}

int TKategorie::CourseCode(int position, int stage) const
{
    CourseOfStage(stage);
    // Position 0 is accepted here. The range is checked before the offset is formed, so the read
    // stays within the code positions.
    if (position < 0 || position > C::MaxPosition)
        return 0;
    return GetU16(CourseBuf, C::Code(position, 1));
}

// Counts only codes from 31 to 599 among positions 1 to 70. With codes 31, 0 and 45 in the first
// three positions, n = 2 gives 45. An n below 1, or above the number of such codes, gives 0.
int TKategorie::NthControlCode(int stage, int n) const
{
    CourseOfStage(stage);
    int found = 0;
    for (int p = 1; p <= 70; ++p) {
        const int code = GetU16(CourseBuf, C::Code(p, 1));
        if (code >= 31 && code <= 599 && ++found == n)
            return code;
    }
    return 0;
}

int TKategorie::LegCount(int stage) const { return LegCountIn(Data.data(), stage); }

// Answers from the object's own Data, whereas ClassCourseOfLeg answers for whichever class is in
// ClassBuf.
int TKategorie::CourseOfLeg(int stage, int leg) const { return CourseOfLegIn(Data.data(), stage, leg); }

} // namespace vesk
