#pragma once
// What the record list window offers and what a choice in it sets: controls
// of the current stage, courses of the current stage, classes running in it
// and every club, in the order of the kind's selected index.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace vesk {

// Set by a choice in the record list; 0 = nothing chosen. Ordinals count all
// records of the kind in index order.
extern qint32 SelectedControlRecord;
extern qint32 SelectedCourseOrdinal;
extern qint32 SelectedCourseRecord;
extern qint32 SelectedClassOrdinal;
extern qint32 SelectedClassRecord;
extern qint32 SelectedClubOrdinal;
extern qint32 SelectedClubRecord;

struct TRecordListEntry {
    QString Text;
    qint32 RecordNo = 0;
    qint32 Ordinal = 0;
};

// Kinds 2, 3, 4 and 11; an empty list for any other.
std::vector<TRecordListEntry> RecordListEntries(int kind);
void ClearRecordListSelection(int kind);
void SetRecordListSelection(int kind, const TRecordListEntry &entry);

// The class ordinal chosen in the record list of classes; 0 for none.
qint32 ChooseClassFromList(const QString &title);
// The same for the courses of the current stage.
qint32 ChooseCourseFromList(const QString &title);

} // namespace vesk
