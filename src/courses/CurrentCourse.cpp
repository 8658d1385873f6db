/*
 * Turns a class or course record into positions of the shared CurrentCourse buffer. The other load
 * routines reorder arguments or look up an id and then end in LoadCurrentCourse, which resolves
 * the course, stops on deleted or damaged records and fills the buffer. Mode 0 copies branch 1 and
 * may rearrange it for a variant; mode 1 takes one relay leg or strings the legs together. A
 * position is written before CountPosition counts it, in ascending order, because the counts
 * accumulate. BuildControlSequence runs last, since it reads the finished ordinals.
 */
#include "courses/CurrentCourse.h"

#include "courses/CourseAccess.h"
#include "courses/CourseVariants.h"
#include "courses/Kontroly.h"
#include "courses/TeamLabels.h"
#include "courses/Trate.h"
#include "datastore/ClassRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseSettingFields.h"

#include <cstring>

namespace vesk {

using namespace course;
namespace C = CourseField;
namespace K = ClassField;

TCourseBuffer CurrentCourse;
int CurrentTitleNumber = 0;

namespace {

bool InBuffer(int p) { return p >= 0 && p < CoursePositionCount; }

// Event distance added in front of a measured length; a first code that is no start code adds
// nothing.
double StartDistance(int code)
{
    return IsStartCode(code) ? GetReal(EventBuf, EventField::StartToMapDistance(code)) : 0.0;
}

// Branch 1 of the course as it is stored: codes, leg lines, sequence bytes,
// label offsets and the loop and group values.
void CopyBranchOne(TCourseBuffer &cc, const quint8 *c, std::array<int, CoursePositionCount> &source)
{
    // Positions behind the finish keep -1, which LoadRelayLeg tests before it reads any record
    // flags.
    source.fill(-1);
    for (int p = 0; p <= Positions(c) + 1; ++p) {
        const int flags = FlagByte(c, p);
        const int value = flags & 0x0F;
        SetPosition(cc, p, Code(c, p, 1), Line(c, p, 1), LabelX(c, p, 1), LabelY(c, p, 1),
                    IsLoopPoint(Flags(c), p) ? value : 0, Sequence(c, p, 1));
        // Has to follow SetPosition, which sets JunctionGroup to 0.
        if (!IsLoopPoint(Flags(c), p) && IsGroupPoint(Flags(c), p))
            cc.JunctionGroup[size_t(p)] = quint8(value);
        source[size_t(p)] = p;
    }
}

// The positions relay leg `leg` runs in variant v, numbered and counted.
void LoadRelayLeg(TCourseBuffer &cc, const quint8 *c, int leg, qint64 v, bool countRows)
{
    std::array<int, CoursePositionCount> source;
    if (VariantCount(c) > 1)
        SelectRelayLeg(cc, v, leg, c, &source);
    else
        CopyBranchOne(cc, c, source);
    for (int p = 0; p <= Positions(c) + 1; ++p) {
        // A provisional value: for positions 1 to 70 CountPosition replaces it with the running
        // control number or 0.
        cc.ControlOrdinal[size_t(p)] = quint16(p);
        // The flags of the record position this one came from.
        const int s = source[size_t(p)];
        // A source of -1 has no record flags to read, so such a position stays unmarked. Group is
        // tested before free order, so a position never gets both marks here.
        if (s >= 0 && IsGroupPoint(Flags(c), s)) {
            cc.JunctionGroup[size_t(p)] = quint8(PositionFlagValue(Flags(c), s));
            cc.HasJunctions = true;
        } else if (s >= 0 && IsFreeOrderPoint(Flags(c), s)) {
            cc.FreeOrder[size_t(p)] = 1;
            cc.HasFreeOrder = true;
        }
        CountPosition(cc, p, countRows);
    }
}

// Every leg of the relay after one another, at most 70 positions.
void LoadWholeRelay(TCourseBuffer &cc, const quint8 *c, qint64 v, bool countRows)
{
    // Each leg is loaded into cc as a scratch area and appended to acc, which is copied back at
    // the end. Two legs with Len 8 and 9 fill positions 1 to 17, and the finish of the second goes
    // to 18.
    TCourseBuffer acc;
    int filled = 0;
    for (int leg = 1; leg <= Legs(c); ++leg) {
        ClearCourseBuffer(cc);
        LoadRelayLeg(cc, c, leg, v, countRows);
        // Each leg overwrites position 0, so the start that remains is the one of the last leg.
        CopyPosition(acc, 0, cc, 0);
        // Stopping at Len leaves out the finish of each leg; only the last one is added after the
        // loop.
        for (int p = 1; p <= cc.Len && filled < MaxCoursePositions; ++p)
            CopyPosition(acc, ++filled, cc, p);
    }
    int last = filled;
    // cc still holds the last leg here, so its Len + 1 is the finish. With 70 positions already
    // filled none is appended.
    if (filled + 1 <= MaxCoursePositions && InBuffer(cc.Len + 1))
        CopyPosition(acc, ++last, cc, cc.Len + 1);
    // Sets the counts back to 0 so that control numbers run on through all legs. HasJunctions and
    // HasFreeOrder are not touched by the clearing, so a mark set by any leg survives.
    ClearCourseBuffer(cc);
    for (int p = 0; p <= last; ++p) {
        CopyPosition(cc, p, acc, p);
        cc.ControlOrdinal[size_t(p)] = quint16(p);
        CountPosition(cc, p, countRows);
    }
}

} // namespace

// Label offsets, title, name, length, climb and the Has... flags keep their old values; a caller
// that needs them fresh must set them itself.
void ClearCourseBuffer(TCourseBuffer &b)
{
    b.Codes.fill(0);
    b.ControlOrdinal.fill(0);
    b.ControlSequence.fill(0);
    b.LegLine.fill(0);
    b.LoopGroup.fill(0);
    b.JunctionGroup.fill(0);
    b.ButterflyMark.fill(0);
    b.FreeOrder.fill(0);
    b.Controls = 0;
    b.Len = 0;
    b.Rows = 0;
}

// Works on running totals, so the counts must start at 0 and positions must come in ascending
// order, each once. Codes 31, 12, 45 at positions 1 to 3 give ordinals 1, 0, 2 with Controls 2,
// Rows 3 and Len 3, as the map exchange 12 takes a row but no number.
void CountPosition(TCourseBuffer &b, int p, bool countRows)
{
    // The start at position 0 is left out, so Len counts only what follows it.
    if (p < 1 || p > MaxCoursePositions)
        return;
    const int code = b.Codes[size_t(p)];
    if (IsControlCode(code) || IsMapExchangeCode(code)) {
        if (IsControlCode(code))
            b.ControlOrdinal[size_t(p)] = quint16(++b.Controls);
        else
            b.ControlOrdinal[size_t(p)] = 0;
        ++b.Rows;
        // The order of the conditions matters: ControlBuf is read only after LoadControl has put
        // this point into it.
        if (countRows && LoadControl(CurrentStage, code) && ControlBuf[ControlField::RouteType] != 0)
            ++b.Rows;
    } else {
        b.ControlOrdinal[size_t(p)] = 0;
    }
    // Leaving the finish out is what makes Len + 1 its position, provided there are no empty
    // positions before it.
    if (code != 0 && !IsFinishCode(code))
        ++b.Len;
}

// ControlSequence is not copied, because it is indexed by control number and not by position; it
// has to be rebuilt with BuildControlSequence afterwards. An index outside the buffer copies
// nothing.
void CopyPosition(TCourseBuffer &d, int p, const TCourseBuffer &s, int q)
{
    if (!InBuffer(p) || !InBuffer(q))
        return;
    const size_t i = size_t(p), j = size_t(q);
    d.Codes[i] = s.Codes[j];
    d.ControlOrdinal[i] = s.ControlOrdinal[j];
    d.LegLine[i] = s.LegLine[j];
    d.LoopGroup[i] = s.LoopGroup[j];
    d.JunctionGroup[i] = s.JunctionGroup[j];
    d.ButterflyMark[i] = s.ButterflyMark[j];
    d.FreeOrder[i] = s.FreeOrder[j];
    d.LabelX[i] = s.LabelX[j];
    d.LabelY[i] = s.LabelY[j];
}

void SetPosition(TCourseBuffer &b, int p, int code, int line, int labelX, int labelY, int loopGroup, int ordinal)
{
    if (!InBuffer(p))
        return;
    const size_t i = size_t(p);
    b.Codes[i] = quint16(code);
    b.LegLine[i] = qint16(line);
    b.LabelX[i] = labelX;
    b.LabelY[i] = labelY;
    b.LoopGroup[i] = quint8(loopGroup);
    b.ControlOrdinal[i] = quint16(ordinal);
    b.JunctionGroup[i] = 0;
    b.ButterflyMark[i] = 0;
    b.FreeOrder[i] = 0;
}

namespace {

// Indexes by ordinal, so points with ordinal 0 drop out. Codes 1, 31, 12, 45, 21 with Controls 2
// and Len 3 become 1, 31, 45, 21.
void BuildControlSequence(TCourseBuffer &b)
{
    b.ControlSequence.fill(0);
    b.ControlSequence[0] = b.Codes[0];
    for (int p = 1; p <= qMin(b.Len, MaxCoursePositions); ++p) {
        const int ordinal = b.ControlOrdinal[size_t(p)];
        if (ordinal != 0 && InBuffer(ordinal))
            b.ControlSequence[size_t(ordinal)] = b.Codes[size_t(p)];
    }
    if (InBuffer(b.Controls + 1) && InBuffer(b.Len + 1))
        b.ControlSequence[size_t(b.Controls + 1)] = b.Codes[size_t(b.Len + 1)];
}

} // namespace

// out must be a different buffer from CurrentCourse, because it is cleared before the positions of
// CurrentCourse are read.
void GetFixedOrderCourse(TCourseBuffer &out)
{
    // The whole copy carries over title, length and the other header values; the clearing then
    // removes the positions and counts.
    out = CurrentCourse;
    ClearCourseBuffer(out);
    int i = 0;
    for (int j = 0; j <= qMin(CurrentCourse.Len + 1, CoursePositionCount - 1); ++j) {
        if (CurrentCourse.FreeOrder[size_t(j)] != 0)
            continue;
        CopyPosition(out, i, CurrentCourse, j);
        // The copied ordinal still counts the omitted controls, so it is worked out again at the
        // new position.
        CountPosition(out, i, false);
        ++i;
    }
    // Drops the rows that CountPosition added for map exchanges.
    out.Rows = out.Controls;
    BuildControlSequence(out);
}

void GetFreeOrderFlags(std::array<quint8, CoursePositionCount> &out)
{
    out.fill(0);
    // Advances on controls only: with an exchange at position 2, the flag of the control at
    // position 3 goes to out[2].
    int i = 0;
    for (int p = 1; p <= qMin(CurrentCourse.Len, MaxCoursePositions); ++p)
        if (IsControlCode(CurrentCourse.Codes[size_t(p)]))
            out[size_t(++i)] = CurrentCourse.FreeOrder[size_t(p)];
}

// Every early return leaves positions and counts at 0, while title, name and length may still
// belong to the previous load.
void LoadCurrentCourse(int mode, bool isCourse, qint32 id, int teamNumber, int leg, int titleNumber, int variant,
                       bool countRows)
{
    TCourseBuffer &cc = CurrentCourse;
    ClearCourseBuffer(cc);
    const int stage = CurrentStage;
    // The leg number asked for, kept for the title, since a combined class replaces leg with the
    // source leg of another course.
    const int legPassed = leg;

    // The course: the one asked for, or the class's course in the stage.
    std::array<quint8, ClassBufSize> cls{};
    const bool isClass = !isCourse;
    qint32 courseId = id;
    if (isClass) {
        if (id <= 0 || !LoadRecordInPlace(rkClass, id) || IsRecordDeleted(rkClass))
            return;
        // Class values needed further down are read from this copy, so they do not depend on what
        // ClassBuf holds by then.
        std::memcpy(cls.data(), ClassBuf, ClassBufSize);
        // In a combined class each leg names its own course and the leg to run in it. A leg number
        // is therefore required, and a whole-relay load with leg 0 gives no positions.
        if (ClassCombinedCount(cls.data(), stage) != 0) {
            if (leg < 1 || leg > MaxLegs)
                return;
            courseId = cls[size_t(K::CombinedCourse(stage, leg))];
            leg = cls[size_t(K::CombinedSourceLeg(stage, leg))];
        } else {
            courseId = ClassCourseId(cls.data(), stage);
        }
    }
    if (courseId <= 0 || !LoadRecordInPlace(rkCourse, courseId) || IsRecordDeleted(rkCourse))
        return;
    // c points into the shared buffer and is no copy, so nothing below may load another course
    // record while c is in use.
    const quint8 *c = CourseBuf;
    // Checked before counts from the record serve as loop limits and array indexes.
    const QString problem = RecordProblem(c);
    if (!problem.isEmpty()) {
        ReportDamagedCourse(c, courseId, problem);
        return;
    }
    const qint32 variantCount = VariantCount(c);
    const QString className = isClass ? GetText(cls.data(), K::Name, 30) : QString();
    const QString courseName = Name(c);

    // The team's stored variant.
    if (variant == 0 && (mode != 0 || (isClass && teamNumber > 0 && variantCount > 0))) {
        // Used for a course, or when the team is not found. In mode 0 a course, or a class whose
        // course has no variants, never gets here and keeps variant 0, which leaves the record
        // order alone.
        variant = 1;
        if (isClass) {
            const std::unique_ptr<TTeam> team = TTeam::CreateByKey(TeamKey(id, teamNumber));
            if (team && team->Found)
                variant = team->Variant();
        }
    }

    // Provisional: mode 1 may replace it with the sum of the leg climbs.
    cc.Climb = GetU16(c, C::Climb);
    cc.MarkedRoute = qint16(GetU16(c, C::MarkedRoute));
    for (int i = 1; i <= 4; ++i) {
        cc.LoopExchangeNo[size_t(i)] = GetI16(c, C::LoopExchange(i));
        for (int k = 1; k <= 5; ++k)
            cc.LoopExchangeAt[size_t(i)][size_t(k)] = c[C::LoopExchangeAfter(i, k)];
    }
    if (isClass) {
        cc.ClassCardOption = GetU16(cls.data(), K::EmitFlag(stage));
        cc.TextDescriptions = cls[size_t(K::TextDescriptions(stage))] == 1;
    }
    cc.Name = (isClass ? className : courseName).left(30);
    cc.FreeOrderCourse = c[C::FreeOrder] != 0;
    cc.IsCourse = isCourse;
    cc.HasFreeOrder = false;
    cc.HasJunctions = false; // nothing of the previous course stays
    cc.DescRows = c[C::DescriptionRows];

    // The choice of variant above used the mode as passed in, so variant can still be 0 for a
    // relay raised to mode 1 here; the relay path lifts it to 1.
    if (mode == 0 && c[C::Legs] > 1)
        mode = 1;
    // A relay title carries the title number already (through TeamLabel).
    bool titleHasSuffix = false;
    const int positions = Positions(c);
    if (mode == 0) {
        cc.Title = (isClass ? className : courseName).left(35);
        cc.Length = GetReal(c, C::Length);
        bool hasLoops = false;
        bool hasButterfly = false;
        for (int p = 0; p <= positions + 1; ++p) {
            const size_t i = size_t(p);
            cc.Codes[i] = quint16(Code(c, p, 1));
            cc.LegLine[i] = qint16(Line(c, p, 1));
            cc.ControlOrdinal[i] = quint16(Sequence(c, p, 1));
            const int value = PositionFlagValue(Flags(c), p);
            // The first kind that matches wins, so a position gets at most one of the four marks.
            if (IsLoopPoint(Flags(c), p)) {
                cc.LoopGroup[i] = quint8(value);
                hasLoops = true;
            } else if (IsGroupPoint(Flags(c), p)) {
                cc.JunctionGroup[i] = quint8(value);
                cc.HasJunctions = true;
            } else if (IsButterflyPoint(Flags(c), p)) {
                cc.ButterflyMark[i] = quint8(value);
                hasButterfly = true;
            } else if (IsFreeOrderPoint(Flags(c), p)) {
                cc.FreeOrder[i] = 1;
                cc.HasFreeOrder = true;
            }
            cc.LabelX[i] = LabelX(c, p, 1);
            cc.LabelY[i] = LabelY(c, p, 1);
            CountPosition(cc, p, countRows);
        }
        if (variant > 0 && variantCount > 0) {
            int inserted = 0;
            if (hasLoops)
                inserted = ApplyLoopVariant(cc, variant);
            if (hasButterfly)
                ApplyButterflyVariant(cc, variant);
            // Start numbers run on from the first of the class: first number 101 and team 3 give
            // 103.
            if (isClass)
                cc.Title = (cc.Title + QLatin1Char(' ')
                            + QString::number(GetU16(cls.data(), K::FirstStartNo(stage)) + teamNumber - 1))
                               .left(35);
            // Rearranging made the first count stale. A course with its finish at 13 and two
            // inserted exchanges is counted again up to 15.
            cc.Controls = cc.Len = cc.Rows = 0;
            for (int p = 0; p <= qMin(positions + 1 + inserted, CoursePositionCount - 1); ++p)
                CountPosition(cc, p, countRows);
        }
    } else if (mode == 1) {
        // Must be set before TeamLabelByClassId, because the label takes its title number from
        // this variable.
        CurrentTitleNumber = titleNumber;
        if (isClass) {
            cc.Title = TeamLabelByClassId(id, teamNumber, legPassed).left(35);
            titleHasSuffix = true;
        } else {
            cc.Title = (courseName + QStringLiteral("//") + QString::number(legPassed)).left(35);
        }
        const qint64 v = qMax(variant, 1);
        if (leg > 0)
            LoadRelayLeg(cc, c, leg, v, countRows);
        else
            LoadWholeRelay(cc, c, v, countRows);
        // LegLength and GetClimb below use other record buffers only.
        if (GetU16(EventBuf, EventField::AutoLength) == 0) {
            cc.Length = GetReal(c, C::Length);
        } else {
            // The measured path runs to position Len + 1, the finish; limiting Len to 70 keeps
            // that index within the buffer.
            const double scale = StageMapScale(stage);
            cc.Length = StartDistance(cc.Codes[0])
                + PathLength(qMin(cc.Len, MaxCoursePositions) + 1, [&](int i) { return int(cc.Codes[size_t(i)]); },
                             [&](int i) { return int(cc.LegLine[size_t(i)]); }, scale);
        }
        if (GetU16(EventBuf, EventField::AutoClimb) == 0) {
            cc.Climb = GetU16(c, C::Climb);
        } else {
            int climb = 0;
            for (int i = 1; i <= qMin(cc.Len + 1, CoursePositionCount - 1); ++i) {
                int legClimb = 0;
                // A leg for which no climb is found adds nothing to the sum.
                if (GetClimb(stage, cc.Codes[size_t(i - 1)], cc.Codes[size_t(i)], legClimb))
                    climb += legClimb;
            }
            cc.Climb = climb;
        }
    } else {
        // Any mode other than 0 and 1 loads the title and header values but no positions.
        cc.Title = (isClass ? className : courseName).left(35);
    }

    if (!titleHasSuffix)
        cc.Title = (cc.Title + BackslashNumberSuffix(titleNumber)).left(35);
    // Without row counting, map exchanges take no row either, so Rows equals Controls.
    if (!countRows)
        cc.Rows = cc.Controls;
    BuildControlSequence(cc);
}

void LoadCourseById(int mode, bool isCourse, qint32 id, int teamNumber, int leg, int titleNumber, int variant,
                    bool countRows)
{
    LoadCurrentCourse(mode, isCourse, id, teamNumber, leg, titleNumber, variant, countRows);
}

void LoadCourseByIdFlagsFirst(bool wholeRelay, bool isCourse, qint32 id, bool countRows, int variant,
                              int titleNumber, int leg, int teamNumber)
{
    LoadCurrentCourse(wholeRelay ? 1 : 0, isCourse, id, teamNumber, leg, titleNumber, variant, countRows);
}

void LoadCourse(const TCourseLoad &l)
{
    LoadCurrentCourse(l.mode, l.isCourse, l.id, l.teamNumber, l.leg, l.titleNumber, l.variant, l.countRows);
}

void LoadCourseByName(int mode, bool isCourse, const QString &name, int teamNumber, int leg, int titleNumber,
                      int variant, bool countRows)
{
    // A lookup result of 0 or less ends the load with an empty buffer.
    const qint32 id = isCourse ? FindCourseByName(CurrentStage, name) : FindClassByName(name);
    LoadCurrentCourse(mode, isCourse, id, teamNumber, leg, titleNumber, variant, countRows);
}

void LoadCourseByOrdinal(int mode, bool isCourse, qint32 n, int teamNumber, int leg, int titleNumber, int variant,
                         bool countRows)
{
    const qint32 id = isCourse ? NthCourseId(true, n) : NthClassId(n);
    LoadCurrentCourse(mode, isCourse, id, teamNumber, leg, titleNumber, variant, countRows);
}

} // namespace vesk
