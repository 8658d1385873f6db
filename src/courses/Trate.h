#pragma once
// Course lengths and course editing on a course record held in memory
// (normally CourseBuf; the layout of CourseRecord.h): inserting and removing
// controls on a branch, fork bounds, loop master points, and the leg
// lengths, course length, climb, control counts and number of variants that
// every edit recomputes. Writing the record back is the caller's task.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace vesk {

class TKontrola;

// Map millimetres to kilometres at a scale in thousands.
double StraightLegLength(double scale, double x1, double y1, double x2, double y2);
// 0 when an object is missing; a leg along map line `line` (>= 1) takes
// that line's length.
double LegLengthOfObjects(const TKontrola *object1, const TKontrola *object2, int line, double scale);
// Between the point objects of CurrentStage with those numbers; 0 for a code
// 0 or a missing object.
double LegLength(int code1, int code2, int line, double scale);

// The length in km of the way through positions 0..last, the leg from i to
// i + 1 along line(i); a code without a point object of CurrentStage is
// passed over (its neighbours are joined straight), a code 0 breaks the way.
double PathLength(int last, const std::function<int(int)> &code, const std::function<int(int)> &line, double scale);
// Sum of the legs of branch 1, stored as the course length (automatic
// length calculation only).
void CalcCourseLength(quint8 *course);
// Lengths, climbs and control counts over the branches and, for a relay
// course, its fork sections and number of variants.
void CalcCourseLengthClimb(quint8 *course, bool doLength, bool doClimb);
// Every course of CurrentStage, or those holding the code when it is not 0
// (the few courses of one control go without a progress bar).
void RecalcCourseLengths(int code);
// The records of the courses of CurrentStage that hold the code.
std::vector<qint32> CoursesHoldingCode(int code);

int PositionBranch(const quint8 *course, int p, int b);
int NextBranchControl(const quint8 *course, int p, int last, int b);
int ForkSectionOfPosition(const quint8 *course, int p);
void FindForkBounds(const quint8 *course, int p, int &before, int &after);
int CountBranchesInRange(const quint8 *course, int from, int to, bool firstEmpty);
void CopyBranchPosition(quint8 *course, int p, int q, int b);
void ClearBranchPosition(quint8 *course, int p, int b);
void MovePosition(quint8 *course, int p, int q);
void ClearPosition(quint8 *course, int p);
void RenumberControls(quint8 *course);
void RenumberBranch(quint8 *course, int b);

// Inserts code after position p on branch b (a new branch of the fork
// when newBranch is set); refused at 70 positions.
void InsertControlIntoCourse(quint8 *course, int code, int p, bool newBranch, int b);
void RemoveControlFromCourse(quint8 *course, int code, int p, int branchCount, int b);
// False when the code is already on branch b and the user does not want it
// written again.
bool ConfirmDuplicateCode(const quint8 *course, int code, int b, bool force);
// Checks the loop master points after position p is set to `value`;
// false (with the message) for a cut master point.
bool CheckLoopMasterPoints(const quint8 *flags, int p, int value, qint64 &variants, int &masterCount);

// Name of the first live course of CurrentStage that holds the number on
// any of its branches; a null text when none does. CourseBuf is kept.
QString FirstCourseWithCode(int number);

} // namespace vesk
