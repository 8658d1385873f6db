/*
 * Reads and writes the fields of a raw course record through bounds-checked accessors, and
 * describes and reports records whose counts break their tables. The accessors work directly on
 * the caller's bytes and keep nothing themselves. Counts are clamped on reading, so loops over
 * them stay inside the tables, while RecordProblem takes the raw counts and still sees what
 * clamping hides. ReportDamagedCourse logs and shows such a problem once per course, remembering
 * it in a set that lasts until ForgetReportedCourses empties it.
 */
#include "courses/CourseAccess.h"

#include "datastore/RecordFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <QSet>

namespace vesk::course {

namespace {

QSet<QString> &Reported()
{
    static QSet<QString> reported;
    return reported;
}

// Puts a in place of the first %s and b in place of the next one, if there is one. The text must
// hold at least one %s, because the first replacement does not test for it.
QString Fill(QString text, const QString &a, const QString &b = QString())
{
    text.replace(text.indexOf(QStringLiteral("%s")), 2, a);
    if (text.contains(QStringLiteral("%s")))
        text.replace(text.indexOf(QStringLiteral("%s")), 2, b);
    return text;
}

} // namespace

int Code(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetU16(c, CourseField::Code(p, b)) : 0; }
void SetCode(quint8 *c, int p, int b, int code)
{
    if (ValidSlot(p, b))
        SetU16(c, CourseField::Code(p, b), quint16(code));
}
int Line(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetI16(c, CourseField::LegLine(p, b)) : 0; }
void SetLine(quint8 *c, int p, int b, int line)
{
    if (ValidSlot(p, b))
        SetI16(c, CourseField::LegLine(p, b), qint16(line));
}
// The value is stored in one byte, so SetSequence keeps only the low 8 bits: 256 would read back
// as 0.
int Sequence(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? c[CourseField::Sequence(p, b)] : 0; }
void SetSequence(quint8 *c, int p, int b, int v)
{
    if (ValidSlot(p, b))
        c[CourseField::Sequence(p, b)] = quint8(v);
}
int LabelX(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetI16(c, CourseField::LabelX(p, b)) : 0; }
int LabelY(const quint8 *c, int p, int b) { return ValidSlot(p, b) ? GetI16(c, CourseField::LabelY(p, b)) : 0; }
void SetLabel(quint8 *c, int p, int b, int x, int y)
{
    if (!ValidSlot(p, b))
        return;
    SetI16(c, CourseField::LabelX(p, b), qint16(x));
    SetI16(c, CourseField::LabelY(p, b), qint16(y));
}
// Both overloads return the start of the flag table without any check, so the caller must keep its
// own index within 0..71.
const quint8 *Flags(const quint8 *c) { return c + CourseField::PositionFlags; }
quint8 *Flags(quint8 *c) { return c + CourseField::PositionFlags; }
int FlagByte(const quint8 *c, int p) { return ValidPosition(p) ? c[CourseField::PositionFlags + p] : 0; }
// Only the stored value 1 counts as shared; any other non-zero byte reads as false.
bool Common(const quint8 *c, int p) { return ValidPosition(p) && c[CourseField::SharedPosition(p)] == 1; }
void SetCommon(quint8 *c, int p, bool on)
{
    if (ValidPosition(p))
        c[CourseField::SharedPosition(p)] = on ? 1 : 0;
}
int ForkMask(const quint8 *c, int s, int b)
{
    return s >= 1 && s <= MaxForkSections && ValidBranch(b) ? GetU16(c, CourseField::ForkLegMask(s, b)) : 0;
}
void SetForkMask(quint8 *c, int s, int b, int mask)
{
    if (s >= 1 && s <= MaxForkSections && ValidBranch(b))
        SetU16(c, CourseField::ForkLegMask(s, b), quint16(mask));
}

int Positions(const quint8 *c) { return qBound(0, int(GetI16(c, CourseField::Positions)), MaxPositions); }
void SetPositions(quint8 *c, int n) { SetI16(c, CourseField::Positions, qint16(qBound(0, n, MaxPositions))); }
// A stored 0 reads as one leg and 200 as ten, so callers can divide by the result or loop to it.
int Legs(const quint8 *c) { return qBound(1, int(c[CourseField::Legs]), MaxLegs); }
int Branches(const quint8 *c) { return qBound(1, int(c[CourseField::Branches]), MaxBranches); }
qint32 VariantCount(const quint8 *c) { return GetI32(c, CourseField::VariantCount); }
QString Name(const quint8 *c) { return GetText(c, CourseField::Name, 30); }

// Returns the first problem found. Zero legs or branches pass, since Legs and Branches read them
// as 1. The position count must be checked before the fork sections, whose loop it bounds.
QString RecordProblem(const quint8 *c)
{
    const int legs = c[CourseField::Legs];
    if (legs > MaxLegs)
        return Fill(GetLangText(QStringLiteral("počet úseků %s"), QStringLiteral("number of legs %s")),
                    QString::number(legs));
    const int branches = c[CourseField::Branches];
    if (branches > MaxBranches)
        return Fill(GetLangText(QStringLiteral("počet větví %s"), QStringLiteral("number of branches %s")),
                    QString::number(branches));
    const int positions = GetI16(c, CourseField::Positions);
    if (positions < 0 || positions > MaxPositions)
        return Fill(GetLangText(QStringLiteral("počet kontrol %s"), QStringLiteral("number of positions %s")),
                    QString::number(positions));
    for (int p = 0; p <= LastPosition; ++p)
        if (IsLoopPoint(Flags(c), p) && PositionFlagValue(Flags(c), p) > 4)
            return Fill(GetLangText(QStringLiteral("uzel %s"), QStringLiteral("loop master point %s")),
                        QString::number(PositionFlagValue(Flags(c), p)));
    if (legs > 1) {
        int sections = 0;
        // With the highest allowed count, 70, this ends at position 71, the last slot of the
        // table.
        for (int p = 0; p <= positions + 1; ++p)
            sections += Common(c, p) ? 1 : 0;
        if (sections > MaxForkSections)
            return Fill(GetLangText(QStringLiteral("počet úseků rozdělení %s"),
                                    QStringLiteral("number of fork sections %s")),
                        QString::number(sections));
    }
    return QString();
}

void ReportDamagedCourse(const quint8 *c, qint32 recordNo, const QString &problem)
{
    // The key leaves out the problem, so a different fault found later in the same course stays
    // silent.
    const QString key =
        QStringLiteral("%1/%2/%3").arg(GetU16(c, CourseField::Stage)).arg(recordNo).arg(Name(c));
    if (Reported().contains(key))
        return;
    // Recorded before the box opens, so loading the course again meanwhile brings up no second
    // box.
    Reported().insert(key);
    WriteLog(QStringLiteral("LoadCourse: course %1 (record %2) not loaded: %3").arg(Name(c)).arg(recordNo).arg(problem),
             1);
    MyMessageDlg(QString(),
                 Fill(GetLangText(QStringLiteral("Trať %s má neplatná data (%s) a nebude načtena."),
                                  QStringLiteral("Course %s holds invalid data (%s) and is not loaded.")),
                      Name(c), problem),
                 mtWarning, mbOK);
}

// Keys do not identify the event, so without this a damaged course in the next event with the same
// stage, record number and name would go unreported.
void ForgetReportedCourses() { Reported().clear(); }

} // namespace vesk::course
