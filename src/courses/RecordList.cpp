/*
 * Builds the entries for a record list and keeps the user's choice in global variables. Entries
 * come from a walk through the selected index, filtered by the current stage except for clubs. A
 * chooser clears the selection of its kind, opens the window through CoursesPorts and reads the
 * selection when that call returns, so the window must have set it by then. The walk moves the
 * kind's position and overwrites its record buffer, so a caller holding a record there must load
 * it again.
 */
#include "courses/RecordList.h"

#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "courses/CoursesPorts.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"

namespace vesk {

qint32 SelectedControlRecord = 0;
qint32 SelectedCourseOrdinal = 0;
qint32 SelectedCourseRecord = 0;
qint32 SelectedClassOrdinal = 0;
qint32 SelectedClassRecord = 0;
qint32 SelectedClubOrdinal = 0;
qint32 SelectedClubRecord = 0;

namespace {

// The text of the record in the kind's buffer when it belongs to the list.
bool Listed(int kind, QString &text)
{
    const quint8 *b = RecordBuffer(TRecordKind(kind));
    switch (kind) {
    case rkControl:
        text = QString::number(GetU16(b, ControlField::Number));
        return GetU16(b, ControlField::Stage) == CurrentStage;
    case rkCourse:
        text = GetText(b, CourseField::Name, 30);
        return GetU16(b, CourseField::Stage) == CurrentStage;
    case rkClass:
        text = GetText(b, ClassField::Name, 30);
        // Stage 1 is bit 0 of StageSet: for stage 3 the set is shifted by 2, and a set of 5
        // (stages 1 and 3) passes.
        return (GetU16(b, ClassField::StageSet) >> (CurrentStage - 1)) & 1;
    case rkClub:
        text = GetText(b, ClubField::Name, 40);
        // A club without a name is listed under its short name.
        if (text.isEmpty())
            text = GetText(b, ClubField::ShortName, 10);
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<TRecordListEntry> RecordListEntries(int kind)
{
    std::vector<TRecordListEntry> entries;
    if (kind != rkControl && kind != rkCourse && kind != rkClass && kind != rkClub)
        return entries;
    const TRecordKind k = TRecordKind(kind);
    qint32 ordinal = 0;
    for (qint32 r = FirstRecord(k); r > 0; r = NextRecord(k)) {
        ReadRecordInPlace(k);
        if (IsRecordDeleted(k))
            continue;
        // Counted before the stage filter, so ordinals can have gaps: if the second of three live
        // records is not listed, the entries have ordinals 1 and 3. Deleted records do not count.
        ++ordinal;
        QString text;
        if (Listed(kind, text))
            entries.push_back({text, GetRecordId(k), ordinal});
    }
    return entries;
}

// Touches only the given kind; the selections of the other kinds stay.
void ClearRecordListSelection(int kind)
{
    switch (kind) {
    case rkControl:
        SelectedControlRecord = 0;
        break;
    case rkCourse:
        SelectedCourseOrdinal = SelectedCourseRecord = 0;
        break;
    case rkClass:
        SelectedClassOrdinal = SelectedClassRecord = 0;
        break;
    case rkClub:
        SelectedClubOrdinal = SelectedClubRecord = 0;
        break;
    default:
        break;
    }
}

// The ordinal of a control is not kept, only its record number.
void SetRecordListSelection(int kind, const TRecordListEntry &e)
{
    switch (kind) {
    case rkControl:
        SelectedControlRecord = e.RecordNo;
        break;
    case rkCourse:
        SelectedCourseOrdinal = e.Ordinal;
        SelectedCourseRecord = e.RecordNo;
        break;
    case rkClass:
        SelectedClassOrdinal = e.Ordinal;
        SelectedClassRecord = e.RecordNo;
        break;
    case rkClub:
        SelectedClubOrdinal = e.Ordinal;
        SelectedClubRecord = e.RecordNo;
        break;
    default:
        break;
    }
}

qint32 ChooseClassFromList(const QString &title)
{
    // Without this, an earlier choice would be returned when the window is closed without one or
    // the port is not set.
    ClearRecordListSelection(rkClass);
    if (CoursesPorts.ShowRecordList)
        CoursesPorts.ShowRecordList(title, rkClass);
    return SelectedClassOrdinal;
}

qint32 ChooseCourseFromList(const QString &title)
{
    ClearRecordListSelection(rkCourse);
    if (CoursesPorts.ShowRecordList)
        CoursesPorts.ShowRecordList(title, rkCourse);
    return SelectedCourseOrdinal;
}

} // namespace vesk
