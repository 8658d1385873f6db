#pragma once
// The commands of the map window's popup menus, without the window: removing
// point objects and sharing them between stages, and the course commands on
// a selected control or leg (removal from the course, junction points, loops,
// nests, butterflies, free order, leg climbs, leg routes and hard legs).
//
// The course commands work on a copy of the selected course record and write
// it back at the end, so a repaint while a message or input box is open (it
// loads other courses into CourseBuf) cannot mix two courses. They return
// true when the course record was written; a refusal shows its message and
// writes nothing.
#include "maps/MapTools.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace vesk {

// --- point objects

// Whether the point objects of CurrentStage are locked on the map.
bool StageControlsLocked();
// "Remove": refused while the stage's controls are locked or a course of the
// stage uses the object; asks first. True when the object went (its comments
// are then told).
bool RemoveMapObject(int number);

struct TStageItemState {
    bool visible = false, checked = false, enabled = false;
};
// The stage items of the point-object menu for the object of CurrentStage.
std::array<TStageItemState, 10> StageItemStates(int number);
// Adds the object of CurrentStage to stage s (ticked false) or takes it out
// of stage s (ticked true), asking as needed.
void ShareMapObjectWithStage(int number, int stage, bool ticked);

// --- the selected course

// The position flags of the control menu.
struct TCoursePositionFlags {
    bool Common = false, Loop = false, Group = false, Butterfly = false, FreeOrder = false;
    int Legs = 1;
};
TCoursePositionFlags CoursePositionFlags(const quint8 *course, int p);

// Removes the selected control (kind 3, part 2) from its course; the
// selection becomes the leg that joins its neighbours.
bool RemoveSelectedControlFromCourse(TMapSelection &sel);
// Sets or clears a common position of a relay course; the hard-leg sets
// follow their sections (MoveHardLegSets).
bool ToggleCommonPosition(qint32 courseRecord, int p);
// The hard-leg sets after position p became a common position (added) or
// stopped being one (!added); p's common flag is already changed.
void MoveHardLegSets(quint8 *course, int p, bool added);
bool ToggleLoopPoint(qint32 courseRecord, int p);
bool ToggleGroupPoint(qint32 courseRecord, int p);
// flag pfButterfly with value 1 (entry) or 2 (exit), pfNone with 0 (reset).
bool SetCourseButterflyMark(qint32 courseRecord, int p, int flag, int value);
bool ToggleFreeOrderPoint(qint32 courseRecord, int p);

// The codes at the two ends of the leg leaving position p on branch b.
void LegEndCodes(const quint8 *course, int p, int b, int &from, int &to);
// Asks for the climb of the leg and stores it.
bool EditLegClimb(qint32 courseRecord, int p, int b);
// The leg leaving p on branch b gets the route: 0 straight, -1 no line, -2 a
// crossing point, 1..1000 a map line.
bool SetCourseLegRoute(qint32 courseRecord, int p, int b, int route);

// The hard-leg set of the leg leaving p on branch b; 0 where its word holds a
// number label offset instead.
int HardLegSet(const quint8 *course, int p, int b);
// Whether the word of the hard-leg set of section s is the number label
// offset x of a position the course has.
bool HardLegSetHoldsLabel(const quint8 *course, int s);
// Inverts relay leg k (1..10) in the hard-leg set of the leg leaving p on
// branch b.
bool ToggleHardLeg(qint32 courseRecord, int p, int b, int k);

// --- GPS calibration points

// The world co-ordinates of the point object of CurrentStage; false when it
// does not exist.
bool ControlUtm(int number, quint32 &x, quint32 &y);
// The world co-ordinate typed into the "UTM properties" dialog: rounded, a
// text that is no number gives 0; false for a number outside 0..4294967295.
bool ParseUtmText(const QString &text, quint32 &value);
bool StoreControlUtm(int number, quint32 x, quint32 y);

} // namespace vesk
