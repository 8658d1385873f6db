/*
 * Computes course lengths, climbs, control counts and variant numbers, and edits the positions and
 * branches of a course record in memory. A course runs from the start at position 0 to a closing
 * position at Positions + 1, with one code per branch; common positions, read from branch 1,
 * divide it into fork sections. An edit finds the fork bounds around a position, shifts codes,
 * recomputes lengths and then renumbers. These functions change only the buffer passed in;
 * RecalcCourseLengths alone walks the stored courses and writes them back.
 */
#include "courses/Trate.h"

#include "courses/CourseAccess.h"
#include "courses/CourseVariants.h"
#include "courses/Kontroly.h"
#include "datastore/EventRecord.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <cmath>

namespace vesk {

using namespace course;
namespace C = CourseField;

std::function<double(int line)> DefaultMapLineLength()
{
    return [](int) { return 0.0; };
}

namespace {

bool AutoLength() { return GetU16(EventBuf, EventField::AutoLength) != 0; }
bool AutoClimb() { return GetU16(EventBuf, EventField::AutoClimb) != 0; }

// The event record holds a distance for each start code; a code that is no start gives 0, so this
// can be added for whichever code a leg leaves.
double StartDistance(int code)
{
    return IsStartCode(code) ? GetReal(EventBuf, EventField::StartToMapDistance(code)) : 0.0;
}

double Scale() { return StageMapScale(CurrentStage); }

// Whether the point object of CurrentStage with that number exists.
bool OnMap(int code) { return TKontrola::FindByNumber(code) != nullptr; }

// In a relay course the label X words of positions 41..70 hold the fork leg
// masks; edits that move positions leave them where they are.
bool LabelXHoldsMask(const quint8 *c, int p) { return Legs(c) > 1 && p >= 71 - MaxForkSections && p <= 70; }

// Copies from position q to p. The X word is skipped when either end lies in the mask range:
// writing there would destroy a fork leg mask, and reading there would put a mask where a label
// position belongs.
void CopyLabels(quint8 *c, int p, int q, int b)
{
    if (!LabelXHoldsMask(c, p) && !LabelXHoldsMask(c, q))
        SetI16(c, C::LabelX(p, b), qint16(LabelX(c, q, b)));
    SetI16(c, C::LabelY(p, b), qint16(LabelY(c, q, b)));
}

void ClearLabels(quint8 *c, int p, int b)
{
    if (!LabelXHoldsMask(c, p))
        SetI16(c, C::LabelX(p, b), 0);
    SetI16(c, C::LabelY(p, b), 0);
}

// Looks through all MaxBranches branches and both end positions, so a code left on a branch the
// course does not use still counts as held.
bool HoldsCode(const quint8 *c, int code)
{
    for (int b = 1; b <= MaxBranches; ++b)
        for (int p = 0; p <= Positions(c) + 1; ++p)
            if (Code(c, p, b) == code)
                return true;
    return false;
}

QString WithArg(QString text, const QString &arg) { return text.replace(QStringLiteral("%s"), arg); }

// Code, line and labels of position p move from one branch to another.
void CopyToBranch(quint8 *c, int p, int from, int to)
{
    SetCode(c, p, to, Code(c, p, from));
    SetLine(c, p, to, Line(c, p, from));
    if (!LabelXHoldsMask(c, p))
        SetI16(c, C::LabelX(p, to), qint16(LabelX(c, p, from)));
    SetI16(c, C::LabelY(p, to), qint16(LabelY(c, p, from)));
}

// Removes position p of all branches: the positions above move down.
void RemoveWholePosition(quint8 *c, int p)
{
    const int positions = Positions(c);
    // The closing position moves too. With 5 positions and p = 3, position 4 goes to 3, 5 to 4 and
    // 6 to 5; then 6 is cleared and the count becomes 4.
    for (int q = p + 1; q <= positions + 1; ++q)
        MovePosition(c, q - 1, q);
    ClearPosition(c, positions + 1);
    SetPositions(c, positions - 1);
}

} // namespace

double StraightLegLength(double scale, double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)) * scale * 0.001;
}

double LegLengthOfObjects(const TKontrola *object1, const TKontrola *object2, int line, double scale)
{
    if (!object1 || !object2)
        return 0;
    // A map line brings its own length, so coordinates and scale are not used; with no function
    // set the leg counts 0.
    if (line >= 1)
        return CoursesPorts.MapLineLength ? CoursesPorts.MapLineLength(line) : 0.0;
    return StraightLegLength(scale, object1->X(), object1->Y(), object2->X(), object2->Y());
}

double LegLength(int code1, int code2, int line, double scale)
{
    if (code1 == 0 || code2 == 0)
        return 0;
    const std::unique_ptr<TKontrola> first = TKontrola::FindByNumber(code1);
    if (!first)
        return 0;
    const std::unique_ptr<TKontrola> second = TKontrola::FindByNumber(code2);
    return LegLengthOfObjects(first.get(), second.get(), line, scale);
}

// `from` is the last position the way has reached. With codes 31, 32, 33 and 32 not on the map, it
// stays at 31 and the sum gets one leg, 31 to 33. A code 0 becomes `from` with a null object, so
// the leg into it adds 0 and the leg out of it is skipped.
double PathLength(int last, const std::function<int(int)> &code, const std::function<int(int)> &line, double scale)
{
    double sum = 0;
    int from = 0;
    std::unique_ptr<TKontrola> fromObject = code(0) != 0 ? TKontrola::FindByNumber(code(0)) : nullptr;
    for (int to = 1; to <= last; ++to) {
        const int number = code(to);
        std::unique_ptr<TKontrola> object = number != 0 ? TKontrola::FindByNumber(number) : nullptr;
        // A point that is not on the map (a code a course file names but
        // never places) is passed over: the leg into it runs on to the next
        // point that is, rather than both its legs counting nothing.
        if (number != 0 && !object)
            continue;
        if (code(from) != 0)
            sum += LegLengthOfObjects(fromObject.get(), object.get(), to == from + 1 ? line(from) : 0, scale);
        from = to;
        fromObject = std::move(object);
    }
    return sum;
}

void CalcCourseLength(quint8 *c)
{
    if (!AutoLength())
        return;
    const double scale = Scale();
    const double sum = StartDistance(Code(c, 0, 1))
        + PathLength(Positions(c) + 1, [c](int i) { return Code(c, i, 1); }, [c](int i) { return Line(c, i, 1); },
                     scale);
    SetReal(c, C::Length, sum);
}

// Totals each branch of a fork section, then adds the smallest and largest branch totals to the
// course minimum and maximum. Sections with branches of 2.0 and 2.4 km and of 1.0 and 1.1 km give
// 3.0 and 3.5. Section s covers positions Bounds[s] + 1 to Bounds[s + 1]. Control counts are
// stored whatever doLength and doClimb say.
void CalcCourseLengthClimb(quint8 *c, bool doLength, bool doClimb)
{
    const int legs = Legs(c);
    TForkSections forks;
    ComputeForkSections(c, legs, forks);
    if (legs > 1) {
        SetU16(c, C::LoopPointCount, quint16(forks.Sections));
        SetI32(c, C::VariantCount,
               qint32(VariantTotal(forks.Rows, qMin(forks.Sections, MaxOrderSections), legs)));
    }
    const bool autoLength = AutoLength();
    const bool autoClimb = AutoClimb();
    const double scale = Scale();
    double minLength = 0, maxLength = 0;
    qint64 minClimb = 0, maxClimb = 0;
    int minControls = 0, maxControls = 0;
    for (int s = 1; s <= forks.Sections; ++s) {
        double sMinL = 0, sMaxL = 0;
        qint64 sMinC = 0, sMaxC = 0;
        int sMinK = 0, sMaxK = 0;
        const int branches = forks.BranchCount[size_t(s)];
        for (int i = 1; i <= branches; ++i) {
            double length = 0;
            qint64 climb = 0;
            int controls = 0;
            const int last = qMin(forks.Bounds[size_t(s + 1)], LastPosition);
            for (int h = forks.Bounds[size_t(s)] + 1; h <= last; ++h) {
                const int l = Common(c, h - 1) && Common(c, h) ? 1 : i;
                int current = Code(c, h, Common(c, h) ? 1 : i);
                // The nearest code before position `below` that a leg of
                // branch l starts from: branch 1's at a common position.
                int previousAt = -1;
                bool previousCommon = false;
                const auto previousBefore = [&](int below) {
                    for (int j = below - 1; j >= 0; --j) {
                        if (Common(c, j)) {
                            previousAt = j;
                            previousCommon = true;
                            return Code(c, j, 1);
                        }
                        if (Code(c, j, l) != 0) {
                            previousAt = j;
                            return Code(c, j, l);
                        }
                    }
                    previousAt = -1;
                    return 0;
                };
                int previous = previousBefore(h);
                // A leg between two common positions counts once, on branch 1.
                if (previousCommon && Common(c, h) && l > 1)
                    previous = current = 0;
                if (autoLength && doLength) {
                    length += StartDistance(previous);
                    // A point that is not on the map is passed over: its leg
                    // is measured from the point before it to the next one.
                    if (current == 0 || OnMap(current)) {
                        int from = previous;
                        int line = Line(c, h - 1, l);
                        // Each call of previousBefore moves previousAt back, so the loop steps
                        // back until a point is on the map, a code 0 comes back or position 0 is
                        // reached. The line is dropped because it belongs to the leg from the
                        // point passed over.
                        while (from != 0 && previousAt > 0 && !OnMap(from)) {
                            from = previousBefore(previousAt);
                            line = 0;
                        }
                        length += LegLength(from, current, line, scale);
                    }
                }
                int legClimb = 0;
                // Climb is looked up for these two codes themselves; points off the map are not
                // passed over as they are for the length.
                if (autoClimb && doClimb && GetClimb(CurrentStage, previous, current, legClimb))
                    climb += legClimb;
                if (IsControlCode(Code(c, h, Common(c, h) ? 1 : i)))
                    ++controls;
            }
            // The first branch sets both ends; starting from 0 would hold each minimum at 0.
            if (i == 1) {
                sMinL = sMaxL = length;
                sMinC = sMaxC = climb;
                sMinK = sMaxK = controls;
            } else {
                sMinL = qMin(sMinL, length);
                sMaxL = qMax(sMaxL, length);
                sMinC = qMin(sMinC, climb);
                sMaxC = qMax(sMaxC, climb);
                sMinK = qMin(sMinK, controls);
                sMaxK = qMax(sMaxK, controls);
            }
        }
        minLength += sMinL;
        maxLength += sMaxL;
        minClimb += sMinC;
        maxClimb += sMaxC;
        minControls += sMinK;
        maxControls += sMaxK;
    }
    if (doLength) {
        SetReal(c, C::LengthMin, minLength);
        SetReal(c, C::LengthMax, maxLength);
    }
    if (doClimb) {
        // The fields are 16 bits wide; without the bounds a sum of 65536 would be stored as 0.
        SetU16(c, C::ClimbMin, quint16(qBound(qint64(0), minClimb, qint64(65535))));
        SetU16(c, C::ClimbMax, quint16(qBound(qint64(0), maxClimb, qint64(65535))));
    }
    c[C::ControlCountMin] = quint8(qMin(minControls, 255));
    c[C::ControlCountMax] = quint8(qMin(maxControls, 255));
    if (legs <= 1) {
        if (autoLength && doLength)
            SetReal(c, C::Length, minLength);
        if (autoClimb && doClimb)
            SetU16(c, C::Climb, quint16(qBound(qint64(0), minClimb, qint64(65535))));
        SetU16(c, C::ControlCount, quint16(minControls));
    }
    // With automatic length off the sums stayed 0, so the zeros stored above are replaced by the
    // course's own length as both minimum and maximum. The climb below is treated alike.
    if (!autoLength && doLength) {
        const double length = GetReal(c, C::Length);
        SetReal(c, C::LengthMin, length);
        SetReal(c, C::LengthMax, length);
    }
    if (!autoClimb && doClimb) {
        SetU16(c, C::ClimbMin, GetU16(c, C::Climb));
        SetU16(c, C::ClimbMax, GetU16(c, C::Climb));
    }
}

// Leaves CourseBuf holding the last course read, so a caller with unsaved changes there must write
// them first. A damaged course is reported and not written.
void RecalcCourseLengths(int code)
{
    const qint32 last = LastRecordNo(rkCourse);
    if (code == 0)
        ProgressStart(GetLangText(QStringLiteral("Počítám délky..."), QStringLiteral("Calculating length...")), last);
    for (qint32 r = 1; r <= last; ++r) {
        if (code == 0)
            ProgressStep(r);
        if (!LoadRecordInPlace(rkCourse, r) || IsRecordDeleted(rkCourse)
            || GetU16(CourseBuf, C::Stage) != CurrentStage)
            continue;
        if (code != 0 && !HoldsCode(CourseBuf, code))
            continue;
        const QString problem = RecordProblem(CourseBuf);
        if (!problem.isEmpty()) {
            ReportDamagedCourse(CourseBuf, r, problem);
            continue;
        }
        CalcCourseLengthClimb(CourseBuf, true, true);
        WriteRecordInPlace(rkCourse);
    }
    if (code == 0)
        ProgressStop();
}

std::vector<qint32> CoursesHoldingCode(int code)
{
    std::vector<qint32> out;
    const qint32 last = LastRecordNo(rkCourse);
    for (qint32 r = 1; r <= last; ++r)
        if (LoadRecordInPlace(rkCourse, r) && !IsRecordDeleted(rkCourse)
            && GetU16(CourseBuf, C::Stage) == CurrentStage && HoldsCode(CourseBuf, code))
            out.push_back(r);
    return out;
}

int PositionBranch(const quint8 *c, int p, int b) { return Common(c, p) ? 1 : b; }

// Common positions are read from branch 1. Position last + 1 is looked at as well, so passing the
// position count takes in the closing position. Returns -1 when only empty slots follow.
int NextBranchControl(const quint8 *c, int p, int last, int b)
{
    for (int k = p + 1; k <= qMin(last + 1, LastPosition); ++k) {
        const int code = Code(c, k, PositionBranch(c, k, b));
        if (code != 0)
            return code;
    }
    return -1;
}

// A common position already belongs to the section that follows it. With commons at 3 and 6,
// position 2 is in section 1, positions 3 and 5 in section 2, and 6 in section 3.
int ForkSectionOfPosition(const quint8 *c, int p)
{
    int section = 1;
    for (int q = 1; q <= qMin(p, LastPosition); ++q)
        if (Common(c, q))
            ++section;
    return section;
}

// Both bounds are exclusive. With 6 positions and commons at 3 and 5, p = 4 gives 3 and 5, and so
// does p = 3, which looks at the fork after it. With no common position above, after is positions
// + 2, which leaves the closing position inside.
void FindForkBounds(const quint8 *c, int p, int &before, int &after)
{
    const int positions = Positions(c);
    before = p;
    if (p != 0 && !Common(c, p)) {
        before = 0;
        for (int q = p - 1; q > 0; --q)
            if (Common(c, q)) {
                before = q;
                break;
            }
    }
    after = positions + 2;
    for (int q = p + 1; q <= positions + 1; ++q)
        if (Common(c, q)) {
            after = q;
            break;
        }
}

// Without firstEmpty, counts the branches that hold a code strictly between from and to. An empty
// range still answers 1.
int CountBranchesInRange(const quint8 *c, int from, int to, bool firstEmpty)
{
    int result = 0;
    for (int b = 1; b <= Branches(c); ++b) {
        int codes = 0;
        for (int p = qMax(from + 1, 0); p <= qMin(to - 1, LastPosition); ++p)
            if (Code(c, p, b) != 0)
                ++codes;
        if (codes > 0)
            ++result;
        else if (firstEmpty)
            result = b;
    }
    return qMax(result, 1);
}

void CopyBranchPosition(quint8 *c, int p, int q, int b)
{
    if (!ValidSlot(p, b) || !ValidSlot(q, b))
        return;
    SetCode(c, p, b, Code(c, q, b));
    SetLine(c, p, b, Line(c, q, b));
    CopyLabels(c, p, q, b);
}

void ClearBranchPosition(quint8 *c, int p, int b)
{
    if (!ValidSlot(p, b))
        return;
    SetCode(c, p, b, 0);
    SetLine(c, p, b, 0);
    ClearLabels(c, p, b);
}

// Position q is the source and stays unchanged. A shift must therefore read each position before
// it is overwritten, and the caller clears the one left over.
void MovePosition(quint8 *c, int p, int q)
{
    if (!ValidPosition(p) || !ValidPosition(q))
        return;
    for (int b = 1; b <= MaxBranches; ++b)
        CopyBranchPosition(c, p, q, b);
    c[C::PositionFlags + p] = c[C::PositionFlags + q];
    c[C::SharedPosition(p)] = c[C::SharedPosition(q)];
    c[C::PositionByte(p)] = c[C::PositionByte(q)];
}

void ClearPosition(quint8 *c, int p)
{
    if (!ValidPosition(p))
        return;
    for (int b = 1; b <= MaxBranches; ++b)
        ClearBranchPosition(c, p, b);
    c[C::PositionFlags + p] = 0;
    c[C::SharedPosition(p)] = 0;
    c[C::PositionByte(p)] = 0;
}

// Controls are numbered 1, 2, 3 in running order and other points get 0. Each map exchange adds a
// map to the first one and the extra ones.
void RenumberControls(quint8 *c)
{
    const int positions = Positions(c);
    int controls = 0;
    int exchanges = 0;
    for (int p = 1; p <= positions; ++p) {
        const int code = Code(c, p, 1);
        SetSequence(c, p, 1, IsControlCode(code) ? ++controls : 0);
        if (IsMapExchangeCode(code))
            ++exchanges;
    }
    SetU16(c, C::ControlCount, quint16(controls));
    SetU16(c, C::MapExchanges, quint16(exchanges));
    SetU16(c, C::MapCount, quint16(GetU16(c, C::ExtraMaps) + exchanges + 1));
}

// Here a point that is no control gets its position as its number, and the control count is the
// number of positions.
void RenumberBranch(quint8 *c, int b)
{
    if (!ValidBranch(b))
        return;
    const int positions = Positions(c);
    int controls = 0;
    int exchanges = 0;
    for (int p = 1; p <= positions; ++p) {
        const int code = Code(c, p, b);
        SetSequence(c, p, b, IsControlCode(code) ? ++controls : p);
        if (IsMapExchangeCode(code))
            ++exchanges;
    }
    SetU16(c, C::ControlCount, quint16(positions));
    SetU16(c, C::MapExchanges, quint16(exchanges));
    SetU16(c, C::MapCount, quint16(exchanges + 1));
}

// Looks for room in this order: the slot after p, an empty slot of branch b earlier in the fork,
// one later in it, and only then a new position, because that shifts the other branches too.
void InsertControlIntoCourse(quint8 *c, int code, int p, bool newBranch, int b)
{
    const int positions = Positions(c);
    if (positions >= MaxPositions) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Dosažen limit kontrol v trati"),
                                 QStringLiteral("Number of controls in a course exhosted")),
                     mtError, mbOK);
        return;
    }
    if (!ValidBranch(b) || p < 0 || p > positions)
        return;
    const bool relay = Legs(c) > 1;
    // Outside relays a code equal to either neighbour is dropped without a message; for p = 0 no
    // comparison is made.
    if (!relay && p >= 1 && (Code(c, p, 1) == code || Code(c, p + 1, 1) == code))
        return;
    int before = 0, after = 0;
    FindForkBounds(c, p, before, after);
    bool written = false;
    // A new branch starts at the fork's first position, so the fork must have one. If that slot is
    // taken, the code goes to branch b below.
    if (newBranch && after - before > 1) {
        const int branch = CountBranchesInRange(c, before, after, true);
        // A fork whose branches are all in use has no new branch to give:
        // nothing is written over a code there.
        if (Code(c, before + 1, branch) == 0) {
            SetCode(c, before + 1, branch, code);
            written = true;
        }
    }
    if (!written) {
        int t = p + 1;
        if (!Common(c, t) && Code(c, t, b) == 0) {
            SetCode(c, t, b, code);
        } else {
            const int limit = Common(c, t) ? t - 1 : t;
            int e = 0, f = 0;
            for (int q = before + 1; q <= limit && !e; ++q)
                if (Code(c, q, b) == 0)
                    e = q;
            for (int q = limit + 1; q <= after - 1 && !e && !f; ++q)
                if (Code(c, q, b) == 0)
                    f = q;
            if (e) {
                // Closes the gap at e. With 31, empty, 32, 33 and a code to go after position 3,
                // 32 moves to 2, t drops to 3 and the branch reads 31, 32, new, 33.
                for (int q = e + 1; q <= t - 1; ++q)
                    CopyBranchPosition(c, q - 1, q, b);
                --t;
            } else if (f) {
                // Runs from the top down so that no code is overwritten before it is copied: 31,
                // 32, empty with a code to go after position 1 becomes 31, new, 32.
                for (int q = f - 1; q >= t; --q)
                    CopyBranchPosition(c, q + 1, q, b);
            } else {
                for (int q = positions + 1; q >= t; --q)
                    MovePosition(c, q + 1, q);
                // Position t still holds the codes and flags just copied up; uncleared, the other
                // branches would have them twice.
                ClearPosition(c, t);
                SetPositions(c, positions + 1);
            }
            ClearBranchPosition(c, t, b);
            SetCode(c, t, b, code);
        }
    }
    CalcCourseLengthClimb(c, true, true);
    if (relay)
        RenumberBranch(c, b);
    else
        RenumberControls(c);
}

// When p is common, or fewer than two branches hold a code there, the position goes for all
// branches. Otherwise only branch b moves down inside the fork and the others keep their places.
void RemoveControlFromCourse(quint8 *c, int code, int p, int branchCount, int b)
{
    const int positions = Positions(c);
    if (p < 1 || p > positions || !ValidBranch(b))
        return;
    branchCount = qBound(1, branchCount, MaxBranches);
    int n = 0;
    for (int i = 1; i <= branchCount; ++i)
        if (Code(c, p, i) != 0)
            ++n;
    if (n < 2 || Common(c, p)) {
        RemoveWholePosition(c, p);
        if (IsControlCode(code))
            SetU16(c, C::ControlCount, quint16(qMax(0, GetU16(c, C::ControlCount) - 1)));
    } else {
        int before = 0, after = 0;
        FindForkBounds(c, p, before, after);
        const int section = ForkSectionOfPosition(c, p);
        ClearBranchPosition(c, p, b);
        for (int q = p + 1; q <= after - 1; ++q)
            CopyBranchPosition(c, q - 1, q, b);
        ClearBranchPosition(c, after - 1, b);
        bool used = false;
        for (int i = 1; i <= MaxBranches; ++i)
            used = used || Code(c, after - 1, i) != 0;
        // The shift freed the fork's last position on branch b. If no other branch uses it, it
        // leaves the course and the fork ends one earlier.
        if (!used && after - 1 > before) {
            RemoveWholePosition(c, after - 1);
            --after;
        }
        bool empty = true;
        for (int q = before + 1; q <= after - 1; ++q)
            empty = empty && Code(c, q, b) == 0;
        // Keeps the branches without a gap: when branch 1 of 3 runs empty, 2 becomes 1, 3 becomes
        // 2 and 3 is cleared. The masks move along, or their legs would run the wrong branch.
        if (empty && b < branchCount) {
            for (int i = b; i < branchCount; ++i) {
                for (int q = before + 1; q <= after - 1; ++q)
                    CopyToBranch(c, q, i + 1, i);
                SetForkMask(c, section, i, ForkMask(c, section, i + 1));
            }
            for (int q = before + 1; q <= after - 1; ++q)
                ClearBranchPosition(c, q, branchCount);
            SetForkMask(c, section, branchCount, 0);
        }
    }
    if (Legs(c) > 1) {
        CalcCourseLengthClimb(c, true, true);
        RenumberBranch(c, b);
    } else {
        CalcCourseLength(c);
        RenumberControls(c);
    }
}

// The event setting can turn the question off unless force is set. The user is asked once, at the
// first match.
bool ConfirmDuplicateCode(const quint8 *c, int code, int b, bool force)
{
    if (!force && GetU16(EventBuf, EventField::CheckCodeDuplicity) == 0)
        return true;
    if (code == 0)
        return true;
    for (int p = 1; p <= Positions(c); ++p)
        if (Code(c, p, b) == code)
            return MyMessageDlg(QString(),
                                WithArg(GetLangText(QStringLiteral("Kód %s již existuje, zapsat ?"),
                                                    QStringLiteral("Code %s already exists, overwrite ?")),
                                        QString::number(code)),
                                mtConfirmation, mbYes | mbNo)
                == mrYes;
    return true;
}

// Tries the value on a copy, so the flags stay unchanged. Occurrences of one master point must
// follow each other when other positions are left out: 1, 1, 2, 2 passes, 1, 2, 1 is refused. On
// refusal variants and masterCount keep the caller's values.
bool CheckLoopMasterPoints(const quint8 *flags, int p, int value, qint64 &variants, int &masterCount)
{
    std::array<int, CoursePositionCount> master{};
    for (int q = 0; q < CoursePositionCount; ++q)
        master[size_t(q)] = IsLoopPoint(flags, q) ? PositionFlagValue(flags, q) : 0;
    if (ValidPosition(p))
        master[size_t(p)] = value & 0x0F;
    std::array<int, 16> occurrences{};
    int masters = 0;
    int last = 0;
    for (int q = 1; q <= MaxPositions; ++q) {
        const int g = master[size_t(q)];
        if (g == 0)
            continue;
        if (occurrences[size_t(g)] == 0) {
            ++masters;
        } else if (g != last) {
            MyMessageDlg(QString(),
                         WithArg(GetLangText(QStringLiteral("Uzel %s je rozdělen"),
                                             QStringLiteral("Master point of loops %s is cut")),
                                 QString::number(g)),
                         mtError, mbOK);
            return false;
        }
        ++occurrences[size_t(g)];
        last = g;
    }
    masterCount = masters;
    qint64 total = 1;
    // A master point passed k times encloses k - 1 loops that can be run in any order, so three
    // passes give 2! = 2. The cap is applied after each factor.
    for (int g = 1; g <= 4; ++g)
        total = qMin(MaxVariantTotal, total * CappedFactorial(occurrences[size_t(g)] - 1));
    variants = masters == 0 ? 0 : total;
    return true;
}

QString FirstCourseWithCode(int number)
{
    TKeepBuffer keep(rkCourse);
    const qint32 last = LastRecordNo(rkCourse);
    for (qint32 r = 1; r <= last; ++r) {
        if (!LoadRecordInPlace(rkCourse, r) || IsRecordDeleted(rkCourse)
            || GetU16(CourseBuf, C::Stage) != CurrentStage)
            continue;
        // Every branch a course can use, not only as many as it has legs.
        const int branches = qMin(MaxBranches, qMax(int(CourseBuf[C::Legs]), int(CourseBuf[C::Branches])));
        for (int b = 1; b <= branches; ++b)
            for (int p = 0; p <= Positions(CourseBuf) + 1; ++p)
                if (Code(CourseBuf, p, b) == number)
                    return Name(CourseBuf);
    }
    return QString();
}

} // namespace vesk
