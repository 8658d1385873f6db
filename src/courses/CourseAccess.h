#pragma once
// Bounded reads and writes of a course record in memory (3610 bytes, the
// layout of CourseRecord.h). Every index is checked against its table: a
// position outside 0..71, a branch outside 1..5 or a fork section outside
// 1..30 reads 0 and is never written.
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"

#include <QString>

namespace vesk::course {

constexpr int MaxLegs = 10;
constexpr int MaxBranches = 5;
constexpr int MaxForkSections = 30;
constexpr int LastPosition = 71;
constexpr int MaxPositions = 70;

inline bool ValidPosition(int p) { return p >= 0 && p <= LastPosition; }
inline bool ValidBranch(int b) { return b >= 1 && b <= MaxBranches; }
inline bool ValidSlot(int p, int b) { return ValidPosition(p) && ValidBranch(b); }

int Code(const quint8 *c, int p, int b);
void SetCode(quint8 *c, int p, int b, int code);
int Line(const quint8 *c, int p, int b);
void SetLine(quint8 *c, int p, int b, int line);
int Sequence(const quint8 *c, int p, int b);
void SetSequence(quint8 *c, int p, int b, int v);
int LabelX(const quint8 *c, int p, int b);
int LabelY(const quint8 *c, int p, int b);
void SetLabel(quint8 *c, int p, int b, int x, int y);
const quint8 *Flags(const quint8 *c);
quint8 *Flags(quint8 *c);
int FlagByte(const quint8 *c, int p);
bool Common(const quint8 *c, int p);
void SetCommon(quint8 *c, int p, bool on);
int ForkMask(const quint8 *c, int s, int b);
void SetForkMask(quint8 *c, int s, int b, int mask);

// The stored counts held inside their tables.
int Positions(const quint8 *c);
void SetPositions(quint8 *c, int n);
int Legs(const quint8 *c);
int Branches(const quint8 *c);
qint32 VariantCount(const quint8 *c);
QString Name(const quint8 *c);

// Why a course record (from an event of elsewhere or an import) cannot be
// used: legs, branches, positions, loop master points or fork sections
// outside their tables; empty when it is sound.
QString RecordProblem(const quint8 *c);
// Tells the user once per course (stage, record number and name) that it is
// damaged and is loaded empty.
void ReportDamagedCourse(const quint8 *c, qint32 recordNo, const QString &problem);
// Forgets the courses already reported (a new event is opened).
void ForgetReportedCourses();

} // namespace vesk::course
