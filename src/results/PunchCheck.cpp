#include "results/PunchCheck.h"

#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/CourseFields.h"

#include <QHash>
#include <vector>

namespace vesk {

TCheckArrays CheckArrays;

void ClearCheckArrays() { CheckArrays = TCheckArrays{}; }

namespace {

// One control of the course as the check sees it.
struct TPosition {
    int code = 0;       // the code the card records
    int number = 0;     // the control's number
    bool skip = false;
    bool freeOrder = false;
    bool group = false;
};

// Positions 1..count of the controls of CurrentCourse (index 0 unused).
int CoursePositions(std::array<TPosition, MaxCheckPositions + 2> &out)
{
    int k = 0;
    for (int p = 1; p <= CurrentCourse.Len && p < CoursePositionCount - 1 && k < MaxCheckPositions; ++p) {
        const int code = CurrentCourse.Codes[size_t(p)];
        if (!IsControlCode(code))
            continue;
        TPosition &pos = out[size_t(++k)];
        pos = TPosition{};
        pos.code = pos.number = code;
        pos.freeOrder = CurrentCourse.FreeOrder[size_t(p)] != 0;
        pos.group = CurrentCourse.JunctionGroup[size_t(p)] != 0;
    }
    return k;
}

// Puts the course's controls into the order the card visited them: free-
// order courses as a whole, else the sections between pairs of group flags.
void ArrangeFreeOrderSections(std::array<TPosition, MaxCheckPositions + 2> &pos, int count, int cardPunches)
{
    const auto &card = CheckArrays.CardCode;
    std::array<TPosition, MaxCheckPositions + 2> placedPos{};
    std::vector<int> pending; // indices into pos, in course order
    const bool wholeCourse = CurrentCourse.FreeOrderCourse;
    if (wholeCourse)
        for (int k = 1; k <= count; ++k)
            pending.push_back(k);
    else
        pending.push_back(1);
    int placed = 0;
    int next = 1;
    int sectionEnd = wholeCourse ? count + 1 : 0;
    while (placed < count) {
        for (int i = next; i <= cardPunches && !pending.empty(); ++i) {
            for (size_t j = 0; j < pending.size(); ++j) {
                if (pos[size_t(pending[j])].code == card[size_t(i)]) {
                    placedPos[size_t(++placed)] = pos[size_t(pending[j])];
                    pending.erase(pending.begin() + qsizetype(j));
                    next = i + 1;
                    break;
                }
            }
        }
        for (int k : pending)
            placedPos[size_t(++placed)] = pos[size_t(k)];
        pending.clear();
        if (placed >= count)
            break;
        if (pos[size_t(placed)].group && placed != sectionEnd) {
            sectionEnd = count;
            for (int k = placed + 1; k <= count; ++k) {
                if (pos[size_t(k)].group) {
                    sectionEnd = k;
                    break;
                }
            }
            for (int k = placed + 1; k < sectionEnd; ++k)
                pending.push_back(k);
        }
        // Two adjacent flags, or a last flag on the last control but one,
        // enclose nothing: go on with the next position.
        if (pending.empty())
            pending.push_back(placed + 1);
    }
    for (int k = 1; k <= count; ++k)
        pos[size_t(k)] = placedPos[size_t(k)];
}

// What a card is checked against of the event's controls, read in one go
// (every card of a readout is checked): of the positions' controls their
// expected code and whether they need a punch; the control numbers of the
// stage's controls whose card records another code, by that code, for the
// codes on the card.
struct TStageControls {
    struct TControl {
        int eCode = 0;
        bool sameECode = false;
        bool outOfOrder = false;
        int records = 0;
    };
    QHash<int, TControl> byNumber; // of the course's positions
    QHash<int, int> eCodes;
};

TStageControls ReadStageControls(const std::array<TPosition, MaxCheckPositions + 2> &all, int allCount,
                                 const TCheckArrays &a, int n)
{
    TStageControls out;
    for (int k = 1; k <= allCount; ++k)
        out.byNumber.insert(all[size_t(k)].number, {});
    const int stageBit = 1 << (CurrentStage - 1);
    const auto onCard = [&](int code) {
        for (int i = 1; i <= n; ++i)
            if (a.CardCode[size_t(i)] == code)
                return true;
        return false;
    };
    bool shared = false;
    const auto addECode = [&](const quint8 *control) {
        if (GetU8(control, ControlField::SameECode))
            return;
        const int stage = GetU16(control, ControlField::Stage);
        if (stage != CurrentStage && !(GetU16(control, ControlField::StageSet) & stageBit))
            return;
        const int number = GetU16(control, ControlField::Number);
        const int code = GetU16(control, ControlField::ECode);
        if (!IsControlCode(number) || !onCard(code))
            return;
        shared = shared || out.eCodes.contains(code);
        out.eCodes.insert(code, number);
    };
    ForEachTypedRecord(rkControl, [&](const quint8 *control, qint32) {
        if (GetU16(control, ControlField::Stage) == CurrentStage) {
            const auto it = out.byNumber.find(GetU16(control, ControlField::Number));
            if (it != out.byNumber.end()) {
                it->eCode = GetU16(control, ControlField::ECode);
                it->sameECode = GetU8(control, ControlField::SameECode) != 0;
                it->outOfOrder = GetU8(control, ControlField::OutOfOrder) != 0;
                ++it->records;
            }
        }
        addECode(control);
        return true;
    });
    // Where two controls share a code the card holds, the one walked last in
    // the order of the file's index wins, as it always has.
    if (shared) {
        out.eCodes.clear();
        ForEachRecord(rkControl, [&](qint32) {
            if (!IsRecordDeleted(rkControl))
                addECode(ControlBuf);
            return true;
        });
    }
    return out;
}

} // namespace

int CourseControlCount()
{
    std::array<TPosition, MaxCheckPositions + 2> pos;
    return CoursePositions(pos);
}

bool CheckPunchesAgainstCourse(int cardPunches, int earlyEnd, const TOmittedLegs &omitted, bool fixedOrderPass,
                               bool requireFreeOrder, int &missing, int &shortfall)
{
    TCheckArrays &a = CheckArrays;
    const int n = qBound(0, cardPunches, MaxCardPunches);
    a.CardPunches = n;
    missing = 0;
    shortfall = 0;
    std::array<TPosition, MaxCheckPositions + 2> all{};
    const int allCount = CoursePositions(all);
    const TStageControls controls = ReadStageControls(all, allCount, a, n);

    // Expected codes: a control's own e-code, and controls out of order need no punch.
    for (int k = 1; k <= allCount; ++k) {
        TPosition &p = all[size_t(k)];
        TStageControls::TControl c = controls.byNumber.value(p.number);
        if (c.records > 1 && LoadControl(CurrentStage, p.number)) {
            // A number the stage holds twice: the control its index finds.
            c.eCode = GetU16(ControlBuf, ControlField::ECode);
            c.sameECode = GetU8(ControlBuf, ControlField::SameECode) != 0;
            c.outOfOrder = GetU8(ControlBuf, ControlField::OutOfOrder) != 0;
        }
        if (c.records > 0 && p.number >= 0 && p.number <= 999) {
            if (!c.sameECode)
                p.code = c.eCode;
            if (c.outOfOrder)
                p.skip = true;
        }
    }
    if (earlyEnd > 0)
        for (int k = earlyEnd + 1; k <= allCount; ++k)
            all[size_t(k)].skip = true;
    for (int e : omitted) {
        if (e == 0)
            break;
        if (e >= 1 && e <= allCount)
            all[size_t(e)].skip = true;
    }

    bool anyGroup = false;
    for (int k = 1; k <= allCount; ++k)
        anyGroup = anyGroup || all[size_t(k)].group;
    if (allCount > 0 && (CurrentCourse.FreeOrderCourse || anyGroup))
        ArrangeFreeOrderSections(all, allCount, n);

    // The fixed part of a course with free-order controls, each expected code
    // and Skip mark kept with its control.
    const bool fixedPass = fixedOrderPass && CurrentCourse.HasFreeOrder;
    std::array<TPosition, MaxCheckPositions + 2> pos{};
    int count = 0;
    for (int k = 1; k <= allCount; ++k)
        if (!fixedPass || !all[size_t(k)].freeOrder)
            pos[size_t(++count)] = all[size_t(k)];
    a.ControlCount = count;
    for (int k = 1; k <= MaxCheckPositions; ++k) {
        a.CourseCode[size_t(k)] = k <= count ? pos[size_t(k)].code : 0;
        a.Skip[size_t(k)] = k <= count && pos[size_t(k)].skip;
    }

    // Matching: each punch to the next position ahead with its code, else
    // the first one behind.
    int m = 1;
    for (int i = 1; i <= n; ++i) {
        const int code = a.CardCode[size_t(i)];
        int match = 0;
        for (int p = m; p <= count && !match; ++p)
            if (a.CourseCode[size_t(p)] == code)
                match = p;
        for (int p = 1; p < m && p <= count && !match; ++p)
            if (a.CourseCode[size_t(p)] == code)
                match = p;
        a.PunchMatch[size_t(i)] = match;
        while (m <= count && a.Skip[size_t(m)])
            ++m;
        if (m <= count && a.CourseCode[size_t(m)] == code)
            ++m;
    }

    // Counting: the punches pass when every position was reached in order.
    m = 1;
    for (int i = 1; i <= n; ++i) {
        while (m <= count && a.Skip[size_t(m)])
            ++m;
        const int match = a.PunchMatch[size_t(i)];
        if (match == 0) {
            a.PunchState[size_t(i)] = psNotOnCourse;
        } else if (match == m) {
            ++a.PositionHits[size_t(m)];
            a.PunchState[size_t(i)] = psInOrder;
            ++m;
        } else {
            ++a.PositionHits[size_t(match)];
            a.PunchState[size_t(i)] = match > m ? psLaterPosition : psEarlierPosition;
        }
    }
    // Positions that need no punch after the last one punched are passed too.
    while (m <= count && a.Skip[size_t(m)])
        ++m;
    bool passed = m == count + 1;
    for (int k = 1; k <= count; ++k)
        if (a.PositionHits[size_t(k)] == 0 && !a.Skip[size_t(k)])
            ++missing;
    // Positions that need no punch are not punches short.
    int required = 0;
    for (int k = 1; k <= count; ++k)
        required += a.Skip[size_t(k)] ? 0 : 1;
    shortfall = qMax(0, required - n);

    // The control numbers of the punches.
    const QHash<int, int> &eCodes = controls.eCodes;
    for (int i = 1; i <= n; ++i) {
        const int match = a.PunchMatch[size_t(i)];
        int number = match > 0 ? pos[size_t(match)].number : 0;
        if (number < 31)
            number = a.CardCode[size_t(i)];
        a.PunchControlNo[size_t(i)] = eCodes.value(a.CardCode[size_t(i)], number);
    }

    // Free-order controls of a fixed-order pass: anywhere on the card.
    if (fixedPass) {
        for (int k = 1; k <= allCount; ++k) {
            const TPosition &p = all[size_t(k)];
            if (!p.freeOrder)
                continue;
            for (int i = 1; i <= n; ++i)
                if (a.CardCode[size_t(i)] == p.code)
                    ++a.FreeHits[size_t(k)];
            if (a.FreeHits[size_t(k)] == 0 && requireFreeOrder)
                passed = false;
        }
    }
    if (CurrentCourse.HasFreeOrder) {
        for (int i = 1; i <= n; ++i) {
            if (a.PunchState[size_t(i)] != psNotOnCourse)
                continue;
            for (int k = 1; k <= allCount; ++k)
                if (all[size_t(k)].freeOrder && all[size_t(k)].code == a.CardCode[size_t(i)])
                    a.PunchState[size_t(i)] = psFreeOrderControl;
        }
    }
    return passed;
}

void ClassCheckLimits(const quint8 *cls, int stage, int &earlyEnd, TOmittedLegs &omitted)
{
    earlyEnd = cls[ClassField::EarlyEnd(stage)];
    omitted.fill(0);
    for (int j = 1; j <= MaxOmittedLegs; ++j)
        omitted[size_t(j - 1)] = cls[ClassField::OmittedLeg(stage, j)];
}

int GuessClassFromPunches(const TCardReadout &readout)
{
    std::vector<qint32> courses;
    ForEachRecord(rkCourse, [&](qint32 recordNo) {
        if (!IsRecordDeleted(rkCourse) && GetU16(CourseBuf, CourseField::Stage) == CurrentStage)
            courses.push_back(recordNo);
        return true;
    });
    std::vector<std::pair<qint32, qint32>> classes; // class, its course in the stage
    ForEachRecord(rkClass, [&](qint32 recordNo) {
        if (!IsRecordDeleted(rkClass))
            classes.emplace_back(recordNo, ClassCourseId(ClassBuf, CurrentStage));
        return true;
    });
    const int n = qBound(0, readout.PunchCount, MaxCardPunches);
    int answer = -1;
    for (qint32 course : courses) {
        LoadCourseById(0, true, course, 0, 0, 0, 0, false);
        std::array<TPosition, MaxCheckPositions + 2> pos{};
        const int count = CoursePositions(pos);
        if (count != n || n == 0)
            continue;
        bool same = true;
        for (int k = 1; k <= n && same; ++k)
            same = readout.Punches[size_t(k)].Code == pos[size_t(k)].number;
        if (!same)
            continue;
        int found = 0;
        for (const auto &[cls, clsCourse] : classes) {
            if (clsCourse != course)
                continue;
            found = found == 0 ? cls : -1;
            if (found < 0)
                break;
        }
        if (found != 0)
            answer = found;
    }
    return answer;
}

} // namespace vesk
