/*
 * Edits the controls of one course by their position on branch 1, where 0 is the start and
 * Positions() + 1 the finish. Open fills m_copy and the code lists, the edits change m_copy, and
 * Changed mirrors it into the shared CourseBuf before it calls the ShowCourseInfo port. The course
 * record is written only by Save, so edits are dropped when Save is not called. TypeCode takes
 * typed text and ends in Include; a point object it creates on the way stays even if the course is
 * not saved.
 */
#include "courses/CourseByCodes.h"

#include "courses/ClimbEntry.h"
#include "courses/CourseAccess.h"
#include "courses/EditorCells.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace P = ControlField;

QString CodeEntry(int code) { return QString::number(code).rightJustified(3, QLatin1Char(' ')); }

bool TCourseByCodes::Open(qint32 courseId)
{
    if (courseId <= 0 || !LoadRecordInPlace(rkCourse, courseId) || IsRecordDeleted(rkCourse))
        return false;
    m_id = courseId;
    std::memcpy(m_copy.data(), CourseBuf, m_copy.size());
    FillSources();
    return true;
}

// Walks the control records by number up to LastRecordNo, so deleted ones turn up and have to be
// skipped. A finish is kept less 20, so 21 is listed as 1, and SetFinish adds the 20 back.
void TCourseByCodes::FillSources()
{
    QList<int> codes;
    Starts.clear();
    Finishes.clear();
    for (qint32 n = 1; n <= LastRecordNo(rkControl); ++n) {
        if (!LoadRecordInPlace(rkControl, n) || IsRecordDeleted(rkControl)
            || GetU16(ControlBuf, P::Stage) != CurrentStage)
            continue;
        const int number = GetU16(ControlBuf, P::Number);
        switch (ControlBuf[P::ObjType]) {
        case potControl:
        case potAuxiliary:
        case potMapExchange: codes << number; break;
        case potStart: Starts << number; break;
        case potFinish: Finishes << number - 20; break;
        default: break;
        }
    }
    std::sort(codes.begin(), codes.end());
    std::sort(Starts.begin(), Starts.end());
    std::sort(Finishes.begin(), Finishes.end());
    SourceCodes.clear();
    for (int code : codes)
        SourceCodes << CodeEntry(code);
}

int TCourseByCodes::Positions() const { return course::Positions(m_copy.data()); }

// The index of an entry is its position, so it can be passed straight to Include and Exclude.
// Start 1, controls 31 and 32 and finish 21 give four entries, the first ending in :1 and the last
// in :1 as well.
QStringList TCourseByCodes::Entries() const
{
    const quint8 *c = m_copy.data();
    const int last = Positions() + 1;
    QStringList entries;
    for (int p = 0; p <= last; ++p)
        entries << CodeEntry(course::Code(c, p, 1));
    entries[0] = GetLangText(QStringLiteral("_S_Start"), QStringLiteral("S")) + QLatin1Char(':')
                 + QString::number(course::Code(c, 0, 1));
    entries[last] = GetLangText(QStringLiteral("_F_Finish"), QStringLiteral("F")) + QLatin1Char(':')
                    + QString::number(course::Code(c, last, 1) - 20);
    return entries;
}

void TCourseByCodes::Changed()
{
    std::memcpy(CourseBuf, m_copy.data(), m_copy.size());
    if (CoursesPorts.ShowCourseInfo)
        CoursesPorts.ShowCourseInfo();
}

int TCourseByCodes::Include(int code, int e)
{
    if (!CanInclude(e) || !ConfirmDuplicateCode(m_copy.data(), code, 1, true))
        return -1;
    // Success is read from the position count: only when the course has grown does the code stand
    // at e + 1.
    const int before = Positions();
    InsertControlIntoCourse(m_copy.data(), code, e, false, 1);
    Changed();
    return Positions() > before ? e + 1 : -1;
}

bool TCourseByCodes::Exclude(int e)
{
    if (e == 0) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Start je možno změnit jen pomocí kombo boxu"),
                                 QStringLiteral("Start can be changed in combo box only")),
                     mtWarning, mbOK);
        return false;
    }
    if (e == Positions() + 1) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Cíl je možno změnit jen pomocí kombo boxu"),
                                 QStringLiteral("Finish can be changed in combo box only")),
                     mtWarning, mbOK);
        return false;
    }
    if (e < 0 || e > Positions())
        return false;
    RemoveControlFromCourse(m_copy.data(), course::Code(m_copy.data(), e, 1), e, course::Legs(m_copy.data()), 1);
    Changed();
    return true;
}

// Codes already on the course are skipped without a question. e moves on after each insertion so
// the codes keep the order of SourceCodes: 31 and 32 added after entry 0 become positions 1 and 2,
// not 2 and 1.
void TCourseByCodes::IncludeAll(int e)
{
    for (const QString &entry : SourceCodes) {
        const int code = entry.trimmed().toInt();
        bool onCourse = false;
        for (int p = 1; p <= Positions(); ++p)
            onCourse = onCourse || course::Code(m_copy.data(), p, 1) == code;
        if (onCourse || !CanInclude(e))
            continue;
        const int before = Positions();
        InsertControlIntoCourse(m_copy.data(), code, e, false, 1);
        if (Positions() > before)
            ++e;
    }
    Changed();
}

void TCourseByCodes::ExcludeAll()
{
    // The first control is removed until none is left; the loop relies on each removal lowering
    // Positions().
    while (Positions() > 0)
        RemoveControlFromCourse(m_copy.data(), course::Code(m_copy.data(), 1, 1), 1, course::Legs(m_copy.data()), 1);
    Changed();
}

int TCourseByCodes::TypeCode(const QString &text, int e, int &sourceIndex)
{
    sourceIndex = -1;
    bool ok = false;
    const double typed = text.trimmed().toDouble(&ok);
    // NaN compares false with 65535, so it needs the isfinite test of its own. Both tests must
    // come before lround, whose result has to fit an int.
    if (!ok || !std::isfinite(typed) || std::fabs(typed) > 65535)
        return -1;
    const int code = int(std::lround(typed));
    if (code == 0 || !CheckControlCode(code, true))
        return -1;
    // SourceCodes holds padded text, so the search pads the code the same way. The index stays set
    // for the caller even when Include then returns -1.
    sourceIndex = int(SourceCodes.indexOf(CodeEntry(code)));
    if (sourceIndex < 0) {
        const int type = ObjectTypeOfNumber(code);
        const bool fits = type == potControl || type == potAuxiliary || type == potMapExchange;
        // A start, finish or other point object is no control of a course.
        if (!fits || LoadControl(CurrentStage, code)) {
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Zadaný kód neodpovídá kontrole ani výměně map"),
                                     QStringLiteral("Entered code does not match neither control point nor map exchange")),
                         mtError, mbOK);
            return -1;
        }
        if (MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Tento object neexistuje, přidat?"),
                                     QStringLiteral("This object does not exist, add it?")),
                         mtConfirmation, mbYes | mbNo)
            != mrYes)
            return -1;
        // The place comes from the digits of the code: 47 goes to x = 7 * 10 + 50 = 120 and y = 4
        // * 10 + 20 = 60.
        if (!CreatePointObject(code, type, QString(), (code % 10) * 10 + 50, (code / 10) * 10 + 20))
            return -1;
        // The lists are read again so that the new code gets its place among the sorted ones.
        FillSources();
        sourceIndex = int(SourceCodes.indexOf(CodeEntry(code)));
    }
    return Include(code, e);
}

void TCourseByCodes::SetStart(int number)
{
    course::SetCode(m_copy.data(), 0, 1, number);
    CalcCourseLengthClimb(m_copy.data(), true, true);
    Changed();
}

void TCourseByCodes::SetFinish(int number)
{
    // The finish sits one past the last control, and its number is stored with 20 added: 1 becomes
    // 21. The length and climb are worked out again because the last leg has changed.
    course::SetCode(m_copy.data(), Positions() + 1, 1, number + 20);
    CalcCourseLengthClimb(m_copy.data(), true, true);
    Changed();
}

void TCourseByCodes::Save() const
{
    // The load is the check that the record can still be read; the bytes it brings are then all
    // replaced by the copy.
    if (!LoadRecordInPlace(rkCourse, m_id))
        return;
    std::memcpy(CourseBuf, m_copy.data(), m_copy.size());
    SetRecordId(rkCourse, m_id);
    WriteRecordBack(rkCourse);
}

} // namespace vesk
