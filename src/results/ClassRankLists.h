#pragma once
// The class rank lists of the current stage: per class the finished runs in
// result order and the best leg time at each course position. Built when a
// stage becomes current, added to as cards are read; tickets, the finish
// information log and the competitor form read places and best splits.
#include <QString>
#include <QtGlobal>

namespace vesk {

// Classes 1..98 have rank lists.
constexpr int MaxRankListClass = 98;

// Fills the lists from the runs of CurrentStage; the best splits follow from
// the stage's splits when ClassBestSplit first asks (through one query when
// the event's tables are in the database).
void BuildClassRankLists();
void FreeClassRankLists();

// Offers a leg time at a course position (1-based) of the class.
void StoreClassSplit(int classId, int position, double legTime);
// 1-based place of the competitor in its class and the list's count; 0 and 0
// when not listed.
void GetPlaceInClass(int classId, qint32 competitorId, int &place, int &count);
// The same for the run (a run record) by its class and competitor.
void PlaceInClass(const quint8 *run, int &place, int &count);
// The competitor IDs of the first n entries, joined by ";".
QString ClassLeadersText(int classId, int n);
// Puts the run (a run record) into its class's list, replacing an entry of
// the same competitor; a run without a time any more leaves the list.
void AddRunToClassRankList(const quint8 *run, const quint8 *cls);
// The best leg time at the position, 0 when none is known.
double ClassBestSplit(int classId, int position);

} // namespace vesk
