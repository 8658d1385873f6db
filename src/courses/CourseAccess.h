#pragma once
// Bounded reads and writes of a course record in memory (3610 bytes, the
// layout of CourseRecord.h). Every index is checked against its table: a
// position outside 0..71, a branch outside 1..5 or a fork section outside
// 1..30 reads 0 and is never written.
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/offsets/CourseOffsets.h"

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

inline int Code(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetU16(c, CourseField::Code(p, b)) : 0; }
inline void SetCode(quint8 *c, int p, int b, int code)
{
    if (ValidSlot(p, b))
        SetU16(c, CourseField::Code(p, b), quint16(code));
}
inline int Line(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetI16(c, CourseField::LegLine(p, b)) : 0; }
inline void SetLine(quint8 *c, int p, int b, int line)
{
    if (ValidSlot(p, b))
        SetI16(c, CourseField::LegLine(p, b), qint16(line));
}
inline int Sequence(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? c[CourseField::Sequence(p, b)] : 0; }
inline void SetSequence(quint8 *c, int p, int b, int v)
{
    if (ValidSlot(p, b))
        c[CourseField::Sequence(p, b)] = quint8(v);
}
inline int LabelX(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetI16(c, CourseField::LabelX(p, b)) : 0; }
inline int LabelY(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetI16(c, CourseField::LabelY(p, b)) : 0; }
inline void SetLabel(quint8 *c, int p, int b, int x, int y)
{
    if (!ValidSlot(p, b))
        return;
    SetI16(c, CourseField::LabelX(p, b), qint16(x));
    SetI16(c, CourseField::LabelY(p, b), qint16(y));
}
inline const quint8 *Flags(const quint8 *c) { return c + CourseField::PositionFlags; }
inline quint8 *Flags(quint8 *c) { return c + CourseField::PositionFlags; }
inline int FlagByte(const quint8 *c, int p) { return ValidPosition(p) ? c[CourseField::PositionFlags + p] : 0; }
inline bool Common(const quint8 *c, int p) { return ValidPosition(p) && c[CourseField::SharedPosition(p)] == 1; }
inline void SetCommon(quint8 *c, int p, bool on)
{
    if (ValidPosition(p))
        c[CourseField::SharedPosition(p)] = on ? 1 : 0;
}
inline int ForkMask(const quint8 *c, int s, int b)
{
    return s >= 1 && s <= MaxForkSections && ValidBranch(b) ? GetU16(c, CourseField::ForkLegMask(s, b)) : 0;
}
inline void SetForkMask(quint8 *c, int s, int b, int mask)
{
    if (s >= 1 && s <= MaxForkSections && ValidBranch(b))
        SetU16(c, CourseField::ForkLegMask(s, b), quint16(mask));
}

// The stored counts held inside their tables.
inline int Positions(const quint8 *c) { return qBound(0, int(GetI16(c, CourseField::Positions)), MaxPositions); }
inline void SetPositions(quint8 *c, int n) { SetI16(c, CourseField::Positions, qint16(qBound(0, n, MaxPositions))); }
inline int Legs(const quint8 *c) { return qBound(1, int(c[CourseField::Legs]), MaxLegs); }
inline int Branches(const quint8 *c) { return qBound(1, int(c[CourseField::Branches]), MaxBranches); }
inline qint32 VariantCount(const quint8 *c) { return GetI32(c, CourseField::VariantCount); }
inline QString Name(const quint8 *c) { return GetText(c, CourseField::Name, 30); }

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
