/*
 * Carries out map commands on point objects and on a selected course, including the questions and
 * refusals that belong to them. The course commands share one path: TCourseCopy takes the record
 * into a buffer of its own, the command checks and changes that copy, and Write stores it, so a
 * return before Write leaves the stored course unchanged. The commands on point objects use the
 * shared ControlBuf and look at CurrentStage, which TStageScope switches while another stage is
 * meant. For relay courses, the hard-leg sets are kept per fork section and have to follow when a
 * junction is added or removed.
 */
#include "maps/MapCommands.h"

#include "courses/CourseAccess.h"
#include "courses/CoursesPorts.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "maps/MapComments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

using namespace course;
namespace C = CourseField;
namespace K = ControlField;

namespace {

// Stage 1 is the lowest bit, so stage 3 gives 4.
quint16 stageBit(int s) { return quint16(1u << (s - 1)); }

// Fills "%s" and "%d" of a message in order.
QString fill(const QString &text, const QStringList &args)
{
    // The arguments all arrive as text, so "%d" is first turned into "%s" and one formatter serves
    // both.
    return FormatPercentS(QString(text).replace(QStringLiteral("%d"), QStringLiteral("%s")), args);
}

void warn(const QString &text, TMsgDlgButtons buttons = mbOK, int help = 0)
{
    MyMessageDlg(QString(), text, mtWarning, buttons, help);
}

bool autoLength() { return GetU16(EventBuf, EventField::AutoLength) != 0; }
bool autoClimb() { return GetU16(EventBuf, EventField::AutoClimb) != 0; }

// Switches CurrentStage for a scope.
struct TStageScope {
    // Takes the old stage before the constructor body sets the new one, since member initialisers
    // run first.
    int kept = CurrentStage;
    explicit TStageScope(int stage) { CurrentStage = stage; }
    // Restores the stage on every way out of the scope, early returns included.
    ~TStageScope() { CurrentStage = kept; }
    // A copy would put the stage back a second time when it is destroyed.
    TStageScope(const TStageScope &) = delete;
    TStageScope &operator=(const TStageScope &) = delete;
};

// The selected course, worked on apart from CourseBuf and written back over
// its own record.
class TCourseCopy {
public:
    bool Load(qint32 record)
    {
        // Numbers that are not positive and deleted records are refused, and m_record is set only
        // on success. The load itself replaces what CourseBuf held.
        if (record <= 0 || !LoadRecordInPlace(rkCourse, record) || IsRecordDeleted(rkCourse))
            return false;
        m_record = record;
        std::memcpy(m_data.data(), CourseBuf, m_data.size());
        return true;
    }
    quint8 *c() { return m_data.data(); }
    quint8 *flags() { return Flags(c()); }
    void Write()
    {
        // CourseBuf may hold another course by now, so the copy, the record number and the file
        // position are all set again before writing.
        std::memcpy(CourseBuf, m_data.data(), m_data.size());
        SetRecordId(rkCourse, m_record);
        GotoRecord(rkCourse, m_record);
        WriteRecordInPlace(rkCourse);
        if (CoursesPorts.ShowCourseInfo)
            CoursesPorts.ShowCourseInfo();
    }

private:
    qint32 m_record = 0;
    std::array<quint8, CourseBufSize> m_data{};
};

// Looks for one position that passes the given test, from 1 to the number of positions.
bool hasFlag(const quint8 *c, bool (*test)(const quint8 *, int))
{
    for (int p = 1; p <= Positions(c); ++p)
        if (test(Flags(c), p))
            return true;
    return false;
}

// The messages that refuse a one-leg command.
bool refuseRelay(const quint8 *c)
{
    if (Legs(c) <= 1)
        return false;
    warn(L("Trať má více než 1.úsek", "The couse has more than 1 leg"));
    return true;
}

bool refuseLoops(const quint8 *c)
{
    if (!hasFlag(c, IsLoopPoint))
        return false;
    warn(L("Trať již obsahuje smyčky", "The course contains already loops"));
    return true;
}

bool validControlPosition(const quint8 *c, int p) { return p >= 1 && p <= Positions(c); }

// Both ends are included, and a range that ends before it starts counts 0. MoveHardLegSets relies
// on that for p = 1.
int commonCount(const quint8 *c, int from, int to)
{
    int n = 0;
    for (int q = from; q <= to; ++q)
        n += Common(c, q) ? 1 : 0;
    return n;
}

// A hard-leg set as the sections see it: nothing where the word is a label.
int setOf(const quint8 *c, int s, int b) { return HardLegSetHoldsLabel(c, s) ? 0 : ForkMask(c, s, b); }
void putSet(quint8 *c, int s, int b, int mask)
{
    // A word that serves as a number label is left alone, because writing a set there would move a
    // label.
    if (!HardLegSetHoldsLabel(c, s))
        SetForkMask(c, s, b, mask);
}

} // namespace

// --- point objects

bool StageControlsLocked() { return EventBuf[EventField::StageLocked(std::clamp(CurrentStage, 1, 10))] != 0; }

bool RemoveMapObject(int number)
{
    if (StageControlsLocked()) {
        MyMessageDlg(QString(), L("Kontroly jsou zamčeny", "Controls are locked"), mtInformation, mbOK);
        return false;
    }
    // Without a stored record the type is derived from the number, so such an object can still be
    // removed.
    const int type = LoadControl(CurrentStage, number) ? ControlBuf[K::ObjType] : ObjectTypeOfNumber(number);
    if (!RemovePointObject(number, type, true))
        return false;
    // The comments follow only once the removal has gone through; a refused removal must not touch
    // them.
    CommentsOnControlRemoved(number);
    return true;
}

std::array<TStageItemState, 10> StageItemStates(int number)
{
    std::array<TStageItemState, 10> items;
    if (!LoadControl(CurrentStage, number))
        return items;
    // The current stage is added to the set in any case, since the control was just found there.
    const quint16 set = GetU16(ControlBuf, K::StageSet) | stageBit(CurrentStage);
    // True when no other stage shares the control.
    const bool alone = (set & ~stageBit(CurrentStage)) == 0;
    const int stages = StageCount();
    for (int s = 1; s <= 10; ++s) {
        TStageItemState &item = items[size_t(s - 1)];
        item.visible = s <= stages;
        item.checked = (set & stageBit(s)) != 0;
        // Only the current stage's own entry can be disabled, and only while it is the sole one.
        // With stage 2 current, a set of {2} disables entry 2, and {2, 3} leaves both enabled.
        item.enabled = !(s == CurrentStage && alone);
    }
    return items;
}

void ShareMapObjectWithStage(int number, int stage, bool ticked)
{
    if (stage < 1 || stage > 10 || !LoadControl(CurrentStage, number))
        return;
    const QString numberText = QString::number(number), stageText = QString::number(stage);
    const int type = ControlBuf[K::ObjType];
    // ticked is the state before the choice: a ticked stage gives up the sharing, an unticked one
    // receives the control.
    if (ticked) {
        const bool keep = MyMessageDlg(QString(),
                                       fill(L("Ponechat kontrolu č. %s pro etapu %s", "Let the control No. %s for stage %s"),
                                            {numberText, stageText}),
                                       mtConfirmation, mbYes | mbNo)
            == mrYes;
        // The sharing ends whatever the answer is; the answer decides only whether the other stage
        // keeps its own control.
        UnshareControlFromStage(number, stage);
        if (!keep) {
            // The removal has to run with the other stage as the current one.
            TStageScope scope(stage);
            RemovePointObject(number, type, true);
        }
        return;
    }
    if (stage == CurrentStage)
        return;
    // Looking up the other stage's control reuses ControlBuf, so the source record is kept aside
    // first.
    std::array<quint8, ControlBufSize> own;
    std::memcpy(own.data(), ControlBuf, own.size());
    if (LoadControl(stage, number)) {
        if (MyMessageDlg(QString(),
                         fill(L("Přepsat existující kontrolu č. %s z etapy %s ?",
                                "Overwrite existing control No. %s from stage %s ?"),
                              {numberText, stageText}),
                         mtConfirmation, mbYes | mbNo)
            != mrYes)
            return;
        // The whole record, under the other stage's record number.
        const qint32 id = GetRecordId(rkControl);
        // The first five bytes belong to the record being overwritten. They are saved, covered by
        // the copy of the source and then put back, so the target keeps its own header.
        std::array<quint8, 5> header;
        std::memcpy(header.data(), ControlBuf, header.size());
        std::memcpy(ControlBuf, own.data(), own.size());
        std::memcpy(ControlBuf, header.data(), header.size());
        SetRecordId(rkControl, id);
        SetU16(ControlBuf, K::Stage, quint16(stage));
        GotoRecord(rkControl, id);
        WriteRecordInPlace(rkControl);
    } else {
        // The failed lookup may have changed ControlBuf, so the source is copied back before it is
        // appended as a new record.
        std::memcpy(ControlBuf, own.data(), own.size());
        SetU16(ControlBuf, K::Stage, quint16(stage));
        AppendRecord(rkControl);
    }
    // Reached after an overwrite as well as after an append; declining the overwrite returns
    // earlier and leaves the sharing as it was.
    ShareControlWithStage(number, stage);
}

// --- the selected course

TCoursePositionFlags CoursePositionFlags(const quint8 *c, int p)
{
    TCoursePositionFlags f;
    f.Common = Common(c, p);
    f.Loop = IsLoopPoint(Flags(c), p);
    f.Group = IsGroupPoint(Flags(c), p);
    f.Butterfly = IsButterflyPoint(Flags(c), p);
    f.FreeOrder = IsFreeOrderPoint(Flags(c), p);
    f.Legs = Legs(c);
    return f;
}

bool RemoveSelectedControlFromCourse(TMapSelection &sel)
{
    TCourseCopy course;
    if (sel.SelKind != 3 || sel.SelPart != 2 || !course.Load(sel.SelRecord))
        return false;
    quint8 *c = course.c();
    const int p = sel.SelPosition;
    if (!validControlPosition(c, p))
        return false;
    // In a relay a junction is common to the branches, so it must lose that role before it can be
    // removed. A course of one leg has no such limit.
    if (Legs(c) > 1 && Common(c, p)) {
        warn(L("Uzel nelze odstranit. Změnte nejprve typ kontroly.",
               "Junction point can not be deleted. Change control type first."));
        return false;
    }
    const int branch = std::clamp(sel.SelBranch, 1, MaxBranches);
    int first = 0, last = 0;
    FindForkBounds(c, p, first, last);
    // The branches of the section are counted before and after, because removing the last control
    // of a branch can make the branch disappear.
    const int before = CountBranchesInRange(c, first, last, false);
    // Every branch the course may use, also where it has more than legs.
    RemoveControlFromCourse(c, Code(c, p, PositionBranch(c, p, branch)), p, std::max(Legs(c), Branches(c)), branch);
    const int after = CountBranchesInRange(c, first, last, false);
    course.Write();
    // The selection moves to the position before the removed one. Its branch stays unless the
    // count has dropped: with three branches before and two after, branch 2 is selected.
    sel = {3, sel.SelNumber, 13, p - 1, 0, after < before ? after : branch, sel.SelRecord};
    CommentsOnControlRemovedFromCourse(sel.SelRecord, p);
    return true;
}

bool ToggleCommonPosition(qint32 courseRecord, int p)
{
    TCourseCopy course;
    if (!course.Load(courseRecord))
        return false;
    quint8 *c = course.c();
    if (Legs(c) <= 1 || !validControlPosition(c, p))
        return false;
    const bool common = Common(c, p);
    int first = 0, last = 0;
    FindForkBounds(c, p, first, last);
    // Adding or removing a junction is allowed only where the section has a single branch, since
    // otherwise it would cut through or merge parallel branches.
    if (CountBranchesInRange(c, first, last, false) > 1) {
        warn(common ? L("Uzel lze zrušit pouze v části, kde není větvení",
                        "Junction point can be removed in part of course without branches only")
                    : L("Uzel lze vytvořit pouze v části, kde není větvení",
                        "Junction point can be created in part of course without branches only"),
             mbOK | mbHelp, 80);
        return false;
    }
    // Seven junctions still allow an eighth, and eight refuse a ninth. Removal is not limited.
    if (!common && commonCount(c, 1, Positions(c)) > 7) {
        warn(L("Počet uzlů vyčerpán", "Number of junction points exceeded"), mbOK, 80);
        return false;
    }
    // The junction flag has to change first, because MoveHardLegSets counts the sections as they
    // are after the change.
    SetCommon(c, p, !common);
    MoveHardLegSets(c, p, !common);
    CalcCourseLengthClimb(c, autoLength(), autoClimb());
    course.Write();
    return true;
}

// The hard-leg sets are kept per fork section, and a common position at p
// splits or joins the sections around it:
// - added: the section that held p becomes two (before p, from p on); both
//   keep its sets, so no leg changes its hard legs;
// - removed: the two sections around p become one; each branch keeps the
//   union of its two sets, less the legs another branch of the joined
//   section holds (a relay leg is hard on one branch of a section only);
// the later sections' sets move with their sections, and the word that is
// no longer a section's is cleared.
void MoveHardLegSets(quint8 *c, int p, bool added)
{
    // Only junctions before p are counted, so the result is the same whether or not p itself is
    // one.
    const int split = 1 + commonCount(c, 1, p - 1); // the section before p
    const int sections = 1 + commonCount(c, 1, Positions(c)); // after the change
    if (added) {
        // Runs from the last section down so that no set is overwritten before it has moved. With
        // junctions at 3 and 7 and a new one at 5, split is 2 and sections is 4: set 3 goes to 4,
        // then set 2 is copied to 3.
        for (int s = sections - 1; s >= split + 1; --s)
            for (int b = 1; b <= MaxBranches; ++b)
                putSet(c, s + 1, b, setOf(c, s, b));
        for (int b = 1; b <= MaxBranches; ++b)
            putSet(c, split + 1, b, setOf(c, split, b));
        return;
    }
    // The unions are collected before anything is written, as the loop below compares the branches
    // with each other. Index 0 is unused.
    std::array<int, MaxBranches + 1> joined{};
    for (int b = 1; b <= MaxBranches; ++b)
        joined[size_t(b)] = setOf(c, split, b) | setOf(c, split + 1, b);
    // A leg that two branches claim is dropped from both. If the unions are legs 1 and 2 on the
    // first branch and legs 2 and 3 on the second, they keep leg 1 and leg 3.
    for (int b = 1; b <= MaxBranches; ++b) {
        int others = 0;
        for (int o = 1; o <= MaxBranches; ++o)
            if (o != b)
                others |= joined[size_t(o)];
        putSet(c, split, b, joined[size_t(b)] & ~others);
    }
    // Runs upwards, since each set moves one section down. After removing 5 from junctions 3, 5
    // and 7, sections 2 and 3 are joined in 2, set 4 moves to 3 and word 4 is cleared.
    for (int s = split + 1; s <= sections; ++s)
        for (int b = 1; b <= MaxBranches; ++b)
            putSet(c, s, b, setOf(c, s + 1, b));
    for (int b = 1; b <= MaxBranches; ++b)
        putSet(c, sections + 1, b, 0);
}

bool ToggleLoopPoint(qint32 courseRecord, int p)
{
    TCourseCopy course;
    if (!course.Load(courseRecord))
        return false;
    quint8 *c = course.c();
    if (refuseRelay(c))
        return false;
    // Loops and a butterfly exclude each other within a course.
    if (hasFlag(c, IsButterflyPoint)) {
        warn(L("Trať již obsahuje motýlka", "The course contains already butterfly"));
        return false;
    }
    if (!validControlPosition(c, p))
        return false;
    const bool wasLoop = IsLoopPoint(course.flags(), p);
    int number = 0;
    if (!wasLoop) {
        // The box starts with the value the position already holds. Removing a loop point asks for
        // nothing and leaves number at 0.
        QString text = QString::number(PositionFlagValue(course.flags(), p));
        if (!MyInputQuery(L("Kontrola", "Control") + QLatin1Char(' ') + QString::number(p),
                          L("Číslo uzlu smyček", "Number of loop point"), text))
            return false;
        bool ok = false;
        number = text.trimmed().toInt(&ok);
        // The number shares its byte with the flags: only 0..15 fit.
        if (!ok || number < 0 || number > 15) {
            warn(L("Číslo uzlu smyček musí být 0 až 15", "The number of a loop point must be 0 to 15"));
            return false;
        }
    }
    // The check receives both counters as variables and runs before the flag changes. Their values
    // are stored only after it has agreed.
    qint64 variants = VariantCount(c);
    int masters = GetU16(c, C::LoopPointCount);
    if (!CheckLoopMasterPoints(course.flags(), p, number, variants, masters))
        return false;
    if (wasLoop)
        SetPositionFlag(course.flags(), p, pfNone, 0);
    else if (number > 0)
        SetPositionFlag(course.flags(), p, pfLoop, number);
    // The variant count is 64 bits wide while counting, but the field holds a signed 32-bit
    // number, so larger counts stop at 2147483647.
    SetI32(c, C::VariantCount, qint32(std::min<qint64>(variants, 2147483647)));
    SetU16(c, C::LoopPointCount, quint16(masters));
    course.Write();
    return true;
}

bool ToggleGroupPoint(qint32 courseRecord, int p)
{
    TCourseCopy course;
    // The order matters: the relay and position tests read the copy, which is filled only after a
    // successful load.
    if (!course.Load(courseRecord) || refuseRelay(course.c()) || !validControlPosition(course.c(), p))
        return false;
    if (IsGroupPoint(course.flags(), p))
        SetPositionFlag(course.flags(), p, pfNone, 0);
    else
        SetPositionFlag(course.flags(), p, pfGroup, 1);
    course.Write();
    return true;
}

bool SetCourseButterflyMark(qint32 courseRecord, int p, int flag, int value)
{
    TCourseCopy course;
    if (!course.Load(courseRecord))
        return false;
    quint8 *c = course.c();
    if (refuseRelay(c) || refuseLoops(c) || !validControlPosition(c, p))
        return false;
    const int positions = Positions(c);
    // A butterfly control is visited twice, so the loop counts its code in the course and keeps
    // the other position in q.
    const int code = Code(c, p, 1);
    int n = 0, q = 0;
    for (int i = 1; i <= positions; ++i)
        if (Code(c, i, 1) == code) {
            ++n;
            if (i != p)
                q = i;
        }
    // Setting a mark needs exactly two visits. Clearing with value 0 is allowed for any count, so
    // a mark can still be taken off after the course has changed.
    if (value != 0 && n != 2) {
        warn(fill(L("Řídící kontrola motýlku musí být obsažena v trati právě 2 krát. Kód %d je obsažen %d krát.",
                    "Butterfly control point has to be present in the course 2 times. Code %d is present %d times(s)"),
                  {QString::number(code), QString::number(n)}));
        return false;
    }
    // Both visits of the control get the same flag and value, which keeps the pair consistent.
    SetPositionFlag(course.flags(), p, flag, value);
    if (q != 0)
        SetPositionFlag(course.flags(), q, flag, value);
    int entries = 0, exits = 0, firstEntry = 0, firstExit = 0;
    for (int i = 0; i <= positions; ++i) {
        if (!IsButterflyPoint(course.flags(), i))
            continue;
        const int v = PositionFlagValue(course.flags(), i);
        // The increment comes after the comparison, so only the first entry and the first exit are
        // remembered while all of them are counted.
        if (v == 1 && entries++ == 0)
            firstEntry = i;
        if (v == 2 && exits++ == 0)
            firstExit = i;
    }
    // A complete butterfly has two entry and two exit positions, for example entries at 2 and 6
    // and exits at 4 and 8. The first entry, 2, lies before the first exit, 4, so the course gets
    // two variants.
    if (entries == 2 && exits == 2) {
        if (firstEntry >= firstExit) {
            warn(L("Vstupní bod musí předcházet výstupnímu", "Entry point has to preceed the exit point"));
            return false;
        }
        SetI32(c, C::VariantCount, 2);
    } else {
        // An unfinished butterfly is stored with no variants, which lets the user mark the entry
        // and the exit in separate steps. More than one pair of either is refused and nothing is
        // written.
        SetI32(c, C::VariantCount, 0);
        if (entries > 2 || exits > 2) {
            warn(L("Trať může obsahovat jen jednoho motýlka", "A course can contain only one butterfly"));
            return false;
        }
    }
    course.Write();
    return true;
}

bool ToggleFreeOrderPoint(qint32 courseRecord, int p)
{
    TCourseCopy course;
    if (!course.Load(courseRecord))
        return false;
    quint8 *c = course.c();
    // Free order is kept apart from relay legs, loops and butterflies, so each of them is ruled
    // out before the flag is changed.
    if (refuseRelay(c) || refuseLoops(c))
        return false;
    if (hasFlag(c, IsButterflyPoint)) {
        warn(L("Trať již obsahuje motýlka", "The course already contains a butterfly"));
        return false;
    }
    if (!validControlPosition(c, p))
        return false;
    if (IsFreeOrderPoint(course.flags(), p))
        SetPositionFlag(course.flags(), p, pfNone, 0);
    else
        SetPositionFlag(course.flags(), p, pfFreeOrder, 1);
    course.Write();
    return true;
}

void LegEndCodes(const quint8 *c, int p, int b, int &from, int &to)
{
    if (Legs(c) > 1) {
        // This call takes the end of the leg before its start, the reverse of the order used here.
        CourseLegCodes(c, p, b, to, from);
        return;
    }
    from = Code(c, p, b);
    to = Code(c, p + 1, b);
}

bool EditLegClimb(qint32 courseRecord, int p, int b)
{
    TCourseCopy course;
    if (!course.Load(courseRecord))
        return false;
    int from = 0, to = 0;
    LegEndCodes(course.c(), p, b, from, to);
    // A code of 0 at either end means there is no leg to give a climb to.
    if (from == 0 || to == 0)
        return false;
    int climb = 0;
    // The box stays empty when no climb is stored, so an unknown climb looks different from a
    // stored 0.
    QString text = FindClimb(CurrentStage, from, to) > 0 && GetClimb(CurrentStage, from, to, climb)
        ? QString::number(climb)
        : QString();
    if (!MyInputQuery(L("Zadej stoupání", "Enter climbing"), QString::number(from) + QStringLiteral("->")
                          + QString::number(to), text))
        return false;
    bool ok = false;
    climb = text.trimmed().toInt(&ok);
    if (!ok || climb < 0 || climb > 65535) {
        MyMessageDlg(QString(), L("Chybně zadaný údaj", "Wrong value"), mtError, mbOK);
        return false;
    }
    // The climb is kept for the stage and the pair of codes, not in the course. The course's total
    // is then recalculated from it, whatever the automatic climb setting says.
    SetClimb(CurrentStage, from, to, climb);
    CalcCourseLengthClimb(course.c(), false, true);
    course.Write();
    return true;
}

bool SetCourseLegRoute(qint32 courseRecord, int p, int b, int route)
{
    TCourseCopy course;
    // Route and slot are tested before the load, so wrong arguments do not disturb CourseBuf.
    if (route < -2 || route > 1000 || !ValidSlot(p, b) || !course.Load(courseRecord))
        return false;
    SetLine(course.c(), p, b, route);
    // A different route changes the length, so only the length is recalculated here.
    CalcCourseLengthClimb(course.c(), true, false);
    course.Write();
    return true;
}

bool HardLegSetHoldsLabel(const quint8 *c, int s)
{
    // Section s shares its word with the label of position 71 - s. In a course of 68 positions,
    // sections 1 and 2 map to 70 and 69 and are free, while section 3 maps to 68 and holds a
    // label.
    const int p = 71 - s;
    return p >= 1 && p <= Positions(c);
}

// Any position of a section gives the same answer. The result is a bit mask of legs, or 0 when the
// word is taken by a label.
int HardLegSet(const quint8 *c, int p, int b) { return setOf(c, ForkSectionOfPosition(c, p), b); }

bool ToggleHardLeg(qint32 courseRecord, int p, int b, int k)
{
    TCourseCopy course;
    if (k < 1 || k > MaxLegs || !ValidBranch(b) || !course.Load(courseRecord))
        return false;
    quint8 *c = course.c();
    const int s = ForkSectionOfPosition(c, p);
    // The set's word is the number label offset of position 71 - s.
    if (HardLegSetHoldsLabel(c, s)) {
        warn(fill(L("Úsek nelze označit: místo úseků sdílí posun čísla kontroly na pozici %d.",
                    "The leg can not be marked: its place is shared by the number position of the control at "
                    "position %d."),
                  {QString::number(71 - s)}));
        return false;
    }
    // Leg 1 is the lowest bit, so leg 3 is 4.
    const int bit = 1 << (k - 1);
    // A leg may be hard on one branch of a section only, so the other branches are searched first.
    // The user has to clear it there before setting it here.
    for (int o = 1; o <= Branches(c); ++o)
        if (o != b && (ForkMask(c, s, o) & bit)) {
            warn(fill(L("Úsek %d je označen ve větvi %d", "Leg %d is already set in branch %d"),
                      {QString::number(k), QString::number(o)}));
            return false;
        }
    // The exclusive or sets the leg when it was clear and clears it when it was set, leaving the
    // other legs of the branch alone.
    SetForkMask(c, s, b, ForkMask(c, s, b) ^ bit);
    CalcCourseLengthClimb(c, autoLength(), autoClimb());
    course.Write();
    return true;
}

// --- GPS calibration points

bool ControlUtm(int number, quint32 &x, quint32 &y)
{
    // When the control is missing, x and y keep the values the caller passed in.
    if (!LoadControl(CurrentStage, number))
        return false;
    x = GetU32(ControlBuf, K::UtmX);
    y = GetU32(ControlBuf, K::UtmY);
    return true;
}

bool ParseUtmText(const QString &text, quint32 &value)
{
    const double r = std::nearbyint(StrToReal(text.trimmed()));
    // Written as a negated range so that a value that is not a number fails too. The limit is the
    // largest unsigned 32-bit number, and value is left unchanged on failure.
    if (!(r >= 0 && r <= 4294967295.0))
        return false;
    value = quint32(r);
    return true;
}

bool StoreControlUtm(int number, quint32 x, quint32 y)
{
    // The whole record is loaded first so that only the two coordinates differ when it is written
    // back.
    if (!LoadControl(CurrentStage, number))
        return false;
    SetU32(ControlBuf, K::UtmX, x);
    SetU32(ControlBuf, K::UtmY, y);
    return WriteRecordInPlace(rkControl);
}

} // namespace vesk
