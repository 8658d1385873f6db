/*
 * Reads and writes single grid cells of two relay editors, straight in the shared record buffers
 * ClassBuf and CourseBuf. Each exported function loads the class again from its id, so a call
 * depends on no earlier one, only on CurrentStage. Readers give empty text or 0 for a missing
 * class, and setters return false when nothing was stored. Team variants live in records of their
 * own, found by a key of stage, class and team, while combined legs are single bytes inside the
 * class record.
 */
#include "courses/RelayLegEditing.h"

#include "courses/CourseAccess.h"
#include "courses/EditorCells.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

namespace vesk {

namespace K = ClassField;

namespace {

// The class in ClassBuf; false when there is none.
bool LoadClass(qint32 classId)
{
    // An id of 0 or below is turned away before any load, and a deleted record counts as missing.
    return classId > 0 && LoadRecordInPlace(rkClass, classId) && !IsRecordDeleted(rkClass);
}

// The live course record, loaded into CourseBuf.
bool LoadCourse(qint32 courseId)
{
    return courseId > 0 && LoadRecordInPlace(rkCourse, courseId) && !IsRecordDeleted(rkCourse);
}

// Returns 0 when the class or its leg 1 course is missing. On success the class stays in ClassBuf
// and the course in CourseBuf.
qint32 LegOneCourseVariants(qint32 classId, QString &className, QString &courseName)
{
    if (!LoadClass(classId))
        return 0;
    className = GetText(ClassBuf, K::Name, 30);
    const int course = ClassCourseOfLeg(CurrentStage, 1);
    if (!LoadCourse(course))
        return 0;
    courseName = course::Name(CourseBuf);
    return course::VariantCount(CourseBuf);
}

// The class gets its combined legs' courses: it runs no single course.
void WriteCombinedClass()
{
    // ClassBuf must already hold the class being edited, with its leg bytes changed, because this
    // writes back whatever is loaded there.
    SetI16(ClassBuf, K::CourseId(CurrentStage), 0);
    WriteRecordBack(rkClass);
}

} // namespace

int ClassTeamCount(qint32 classId) { return LoadClass(classId) ? GetU16(ClassBuf, K::CompetitorCount) : 0; }

QString TeamVariantCell(qint32 classId, int team, int col)
{
    if (!LoadClass(classId))
        return QString();
    if (col == 1)
        return GetText(ClassBuf, K::Name, 30);
    const int firstNo = GetU16(ClassBuf, K::FirstStartNo(CurrentStage));
    const auto variant = TTeam::CreateByKey(TeamVariantKey(CurrentStage, classId, team));
    switch (col) {
    case 2: return QString::number(variant->Found ? variant->TeamNo() : 0);
    // Team 1 has the first start number itself: with a first number of 101, team 3 shows 103.
    case 3: return variant->Found ? QString::number(firstNo + team - 1) : QString();
    case 4: return variant->Found ? QString::number(variant->Variant()) : QString();
    default: return QString();
    }
}

bool SetTeamVariant(qint32 classId, int team, const QString &text)
{
    QString className, courseName;
    // A missing class or course gives 0 here, and the limit below is then raised to 1, so 1 is the
    // only variant that can be stored.
    const qint32 variants = LegOneCourseVariants(classId, className, courseName);
    auto variant = TTeam::CreateByKey(TeamVariantKey(CurrentStage, classId, team));
    if (!variant->Found)
        return false;
    qint64 value = 0;
    // The loader takes a variant outside 1 .. the course's count for another.
    if (!CellWholeNumber(text, 1, qMax<qint32>(1, variants), value))
        return false;
    if (value < 1)
        return false;
    SetI32(variant->Data.data(), TeamVariantField::Variant, qint32(value));
    return variant->Save();
}

int CombinedLegCount(qint32 classId)
{
    // The stored count is cut to MaxCombinedLegs, the same limit that the cell functions put on a
    // leg number.
    return LoadClass(classId) ? qMin(ClassCombinedCount(ClassBuf, CurrentStage), MaxCombinedLegs) : 0;
}

QString CombinedLegCell(qint32 classId, int leg, int col)
{
    // The leg number selects a byte in ClassBuf, so it is checked before any offset is made from
    // it.
    if (!LoadClass(classId) || leg < 1 || leg > MaxCombinedLegs)
        return QString();
    switch (col) {
    case 1: return GetText(ClassBuf, K::Name, 30);
    case 2: return QString::number(leg);
    case 3: {
        const int course = ClassBuf[K::CombinedCourse(CurrentStage, leg)];
        return LoadCourse(course) ? course::Name(CourseBuf) : QString();
    }
    case 4: return QString::number(ClassBuf[K::CombinedSourceLeg(CurrentStage, leg)]);
    default: return QString();
    }
}

bool SetCombinedCourse(qint32 classId, int leg, qint32 courseId)
{
    // The class is loaded last so that ClassBuf holds it when the leg byte is set.
    if (leg < 1 || leg > MaxCombinedLegs || !LoadCourse(courseId) || !LoadClass(classId))
        return false;
    // The field is one byte: a larger record number would name another course.
    if (courseId > 255) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Tuto trať nelze v kombinované štafetě použít, vytvořte ji znovu po "
                                                "optimalizaci dat"),
                                 QStringLiteral("This course cannot be used in a combined relay; optimize the data "
                                                "and choose it again")),
                     mtWarning, mbOK);
        return false;
    }
    // 255 is the largest number that survives this cast; 256 would be stored as 0.
    ClassBuf[K::CombinedCourse(CurrentStage, leg)] = quint8(courseId);
    WriteCombinedClass();
    return true;
}

bool SetCombinedSourceLeg(qint32 classId, int leg, const QString &text)
{
    if (leg < 1 || leg > MaxCombinedLegs || !LoadClass(classId))
        return false;
    const int course = ClassBuf[K::CombinedCourse(CurrentStage, leg)];
    // While the leg has no live course, the general maximum of legs is the limit, so a source leg
    // can be entered before the course.
    const int legs = LoadCourse(course) ? course::Legs(CourseBuf) : course::MaxLegs;
    qint64 value = 0;
    if (!CellWholeNumber(text, 1, legs, value) || value < 1)
        return false;
    // Loaded again after the course load and the cell check, so that the byte is changed in this
    // class's record whatever ClassBuf holds by then.
    LoadClass(classId);
    ClassBuf[K::CombinedSourceLeg(CurrentStage, leg)] = quint8(value);
    WriteCombinedClass();
    return true;
}

bool CombinedLegsMayClose(qint32 classId)
{
    if (!LoadClass(classId))
        return true;
    // The check works on a copy, which stays the same even if ClassBuf is filled with another
    // record meanwhile.
    const std::vector<quint8> cls(ClassBuf, ClassBuf + ClassBufSize);
    if (CheckCombinedLegs(cls.data(), CurrentStage))
        return true;
    if (MyMessageDlg(QString(), GetLangText(QStringLiteral("Opravit?"), QStringLiteral("Correct it? ")),
                     mtConfirmation, mbYes | mbNo)
        == mrYes)
        return false;
    LoadClass(classId);
    // Only the count is cleared; the course and source leg bytes of the legs stay in the record.
    ClassBuf[K::CombinedCount(CurrentStage)] = 0;
    WriteRecordBack(rkClass);
    return true;
}

} // namespace vesk
