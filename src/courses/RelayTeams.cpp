/*
 * Creates the numbered variant records of a class, numbers its relay teams by start time and
 * assigns a course variant to each number. DrawVariantsForClass and DrawVariantsAllClasses ask the
 * questions and hand over to DrawVariants, which calls NumberRelayTeams, then CreateTeams, then
 * writes the variants and sets the stage's drawn flag last. Records pass through shared buffers
 * that the next load of the same kind overwrites, so values needed later are copied to locals
 * first. A class is named either by its ordinal in the list or by its record number, and the two
 * must not be mixed.
 */
#include "courses/RelayTeams.h"

#include "courses/CourseAccess.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/TeamFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace K = ClassField;
namespace V = TeamVariantField;

std::function<quint32()> DefaultVariantDrawSeed()
{
    // The cast keeps the low 32 bits of the millisecond count, which wrap around about every 49.7
    // days.
    return [] { return quint32(QDateTime::currentMSecsSinceEpoch()); };
}

namespace {

QString ClassName(const quint8 *cls) { return GetText(cls, K::Name, 30); }

bool LoadVariantRecord(qint32 classId, int number)
{
    // FindRecord has to come directly before the read, which is given no record number and takes
    // the record just found.
    if (FindRecord(rkTeamVariant, TeamKey(classId, number)) <= 0)
        return false;
    ReadRecordInPlace(rkTeamVariant);
    return true;
}

// Only changes an existing record: a number without one is passed over silently, so CreateTeams
// has to run first.
void WriteVariant(qint32 classId, int number, qint32 variant)
{
    if (!LoadVariantRecord(classId, number))
        return;
    SetI32(TeamVariantBuf, V::Variant, variant);
    WriteRecordInPlace(rkTeamVariant);
}

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double x) { return int(std::nearbyint(x)); }

// Variant of the t-th of n numbers spread evenly over 1..v.
int SpreadVariant(int t, int n, int v)
{
    // The first number gets variant 1 and the last gets v. For n = 3 and v = 10 the step is 4.5,
    // which gives 1, 5.5 rounded to 6, and 10. A single number has step 0 and gets variant 1,
    // which also avoids dividing by n - 1 = 0.
    const double step = n > 1 ? double(v - 1) / double(n - 1) : 0.0;
    return RoundHalfEven((t - 1) * step + 1);
}

// The course of the class's leg 1 in CurrentStage, loaded into CourseBuf;
// false when there is none.
bool LoadLegOneCourse(const TKategorie &cls)
{
    const int id = cls.CourseOfLeg(CurrentStage, 1);
    return id > 0 && LoadRecordInPlace(rkCourse, id) && !IsRecordDeleted(rkCourse);
}

// Looks through each position of each branch, both counted from 1, and stops at the first control
// code. A course without one makes DrawVariants return before it changes anything.
bool CourseHasControls(const quint8 *c)
{
    const int branches = course::Branches(c);
    for (int b = 1; b <= branches; ++b)
        for (int p = 1; p <= course::Positions(c); ++p)
            if (IsControlCode(course::Code(c, p, b)))
                return true;
    return false;
}

bool AnyTeamRecord()
{
    const qint32 last = LastRecordNo(rkTeam);
    for (qint32 r = 1; r <= last; ++r)
        if (LoadRecordInPlace(rkTeam, r) && !IsRecordDeleted(rkTeam))
            return true;
    return false;
}

void SaveClass(TKategorie &cls) { cls.Save(); }

} // namespace

bool CheckVariantsVersion(bool showMessage)
{
    // Without a live team record the courses are not looked at and the check passes.
    if (!AnyTeamRecord())
        return true;
    const qint32 last = LastRecordNo(rkCourse);
    for (qint32 r = 1; r <= last; ++r) {
        // Deleted courses and those with no legs are passed over. Of the rest, only a version of 0
        // or 1 fails the check.
        if (!LoadRecordInPlace(rkCourse, r) || IsRecordDeleted(rkCourse) || CourseBuf[CourseField::Legs] < 1)
            continue;
        const int version = CourseBuf[CourseField::VariantVersion];
        if (version > 1)
            continue;
        if (showMessage)
            MyMessageDlg(QString(),
                         FormatText(GetLangText(QStringLiteral("Trať %s byla vytvořena starým způsobem losování "
                                                               "variant. Použij verzi"),
                                                QStringLiteral("Course %s was created by old version of variant "
                                                               "drawing. Use version")),
                                    {course::Name(CourseBuf)})
                             + (version == 0 ? QStringLiteral(" 8.00-8.07") : QStringLiteral(" 8.08-8.12")),
                         mtWarning, mbOK);
        // The search ends at the first old course, so one call shows at most one warning however
        // many there are.
        return false;
    }
    return true;
}

// TeamVariantCount remembers how far records have been made, while CompetitorCount is the number
// in use. With 12 made, a call for 15 appends 13 to 15; a call for 10 appends nothing, sets
// CompetitorCount to 10 and leaves the records above it in place.
bool CreateTeams(TKategorie &cls, int n)
{
    quint8 *d = cls.Data.data();
    if (n > MaxTeamsInClass) {
        MyMessageDlg(QString(),
                     FormatText(GetLangText(QStringLiteral("Kategorie %s: nejvýše %s štafet/závodníků"),
                                            QStringLiteral("Class %s: at most %s teams/competitors")),
                                {ClassName(d), QString::number(MaxTeamsInClass)}),
                     mtError, mbOK);
        return false;
    }
    n = qMax(n, 0);
    const qint32 classId = GetHeaderRecordNo(d);
    const int created = GetU16(d, K::TeamVariantCount);
    if (created < n) {
        TProgressGuard progress;
        ProgressStart(GetLangText(QStringLiteral("vytvoření nové štafety..."), QStringLiteral("creating a new team..."))
                          + QLatin1Char(' ') + ClassName(d),
                      n - created);
        for (int k = created + 1; k <= n; ++k) {
            ProgressStep(k - created);
            // A record left by an earlier count keeps its place.
            if (FindRecord(rkTeamVariant, TeamKey(classId, k)) > 0)
                continue;
            // The buffer may still hold a record read earlier, so it is cleared before the new
            // keys go in; otherwise an old variant could be carried over.
            ClearTeamVariantRecord();
            SetI16(TeamVariantBuf, V::ClassId, qint16(classId));
            SetI16(TeamVariantBuf, V::TeamNo, qint16(k));
            AppendRecord(rkTeamVariant);
        }
        SetU16(d, K::TeamVariantCount, quint16(n));
    }
    SetU16(d, K::CompetitorCount, quint16(n));
    // Cleared until DrawVariants has finished, so a class whose number of teams was just set does
    // not count as drawn.
    d[K::VariantsDrawn(CurrentStage)] = 0;
    SaveClass(cls);
    return true;
}

// Collects one key for each first-leg run of the class in CurrentStage and sorts the keys; the
// place in that order becomes the team's number. A second pass over the team records writes it.
// The result counts runs, not teams.
int NumberRelayTeams(qint32 classId)
{
    struct TKey {
        double start;
        qint64 team;
    };
    std::vector<TKey> keys;
    TProgressGuard progress;
    // The teams' numbers are written in one batch.
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    const qint32 lastRun = LastRecordNo(rkRun);
    const qint32 lastTeam = LastRecordNo(rkTeam);
    ProgressStart(GetLangText(QStringLiteral("Čísluji štafety"), QStringLiteral("Count teams")), lastRun + lastTeam);
    for (qint32 r = 1; r <= lastRun; ++r) {
        if (r % 256 == 0)
            ProgressStep(r);
        if (!LoadRecordInPlace(rkRun, r) || IsRecordDeleted(rkRun))
            continue;
        namespace R = RunField;
        // Leg 0 passes as well as leg 1; only higher legs are left out.
        if (GetU16(RunBuf, R::Stage) != CurrentStage || GetU16(RunBuf, R::ClassId) != classId || RunBuf[R::Leg] > 1)
            continue;
        // A run without a start time (32000 minutes) goes after every timed one.
        keys.push_back({PackedTimeToReal(ReadPackedTime(RunBuf, R::StartTime)), GetU16(RunBuf, R::TeamId)});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const TKey &a, const TKey &b) {
        // Equal start times, as in a mass start, are ordered by team ID, so repeating the
        // numbering on the same data gives the same result.
        return a.start != b.start ? a.start < b.start : a.team < b.team;
    });
    LoadRecordInPlace(rkClass, classId);
    const int firstNo = GetU16(ClassBuf, K::FirstStartNo(CurrentStage));
    for (qint32 r = 1; r <= lastTeam; ++r) {
        if (!LoadRecordInPlace(rkTeam, r) || IsRecordDeleted(rkTeam))
            continue;
        namespace T = TeamField;
        if (GetU16(TeamBuf, T::ClassId) != classId)
            continue;
        const qint64 id = GetRecordId(rkTeam);
        // Takes the first match, so a team with several first-leg runs is numbered by its earliest
        // start.
        const auto it = std::find_if(keys.begin(), keys.end(), [id](const TKey &k) { return k.team == id; });
        const int index = it == keys.end() ? 0 : int(it - keys.begin()) + 1;
        // Index 0 means that no first-leg run was found for the team. With a first start number of
        // 101, the team third in order gets 3 here and 103 as its team number.
        SetI16(TeamBuf, T::NoInClass, qint16(index));
        SetI32(TeamBuf, T::TeamNo, firstNo + index - 1);
        SetI32(TeamBuf, T::VariantNo, 0);
        WriteRecordInPlace(rkTeam);
    }
    return int(keys.size());
}

int AskAddCount(qint32 classOrdinal)
{
    std::unique_ptr<TKategorie> cls = TKategorie::CreateNth(classOrdinal);
    if (!cls)
        return 0;
    int count = 0;
    // The box shows the class name with its present count. Cancelling it and entering a negative
    // number both end as 0.
    if (!AskInteger(GetLangText(QStringLiteral("Přidat"), QStringLiteral("Add")),
                    ClassName(cls->Data.data()) + QLatin1Char(' ')
                        + QString::number(GetU16(cls->Data.data(), K::CompetitorCount)),
                    QStringLiteral("0"), count))
        return 0;
    return qMax(count, 0);
}

bool UseEntryCounts()
{
    return MyMessageDlg(QString(),
                        GetLangText(QStringLiteral("Použít počty závodníků/týmů dle přihlášek ?"),
                                    QStringLiteral("Do you want to use count of competitors/teams from entries?")),
                        mtConfirmation, mbYes | mbNo)
        == mrYes;
}

bool ClassHasVariants(qint32 classOrdinal)
{
    std::unique_ptr<TKategorie> cls = TKategorie::CreateNth(classOrdinal);
    // A missing class or course gives false without a message; the message below is only for a
    // course that was loaded but has a single variant.
    if (!cls || !LoadLegOneCourse(*cls))
        return false;
    if (course::VariantCount(CourseBuf) > 1)
        return true;
    MyMessageDlg(QString(),
                 FormatText(GetLangText(QStringLiteral("Kategorie %s (%s) netvoří varianty."),
                                        QStringLiteral("Class %s (%s) has no variants.")),
                            {ClassName(cls->Data.data()), course::Name(CourseBuf)}),
                 mtError, mbOK);
    return false;
}

// Takes the class ordinal, but goes on with the record number once the class is found. Any return
// before the end leaves the drawn flag unset by this call, though the relay teams may already have
// been renumbered.
void DrawVariants(qint32 classOrdinal, int mode, bool useEntryCounts)
{
    std::unique_ptr<TKategorie> cls = TKategorie::CreateNth(classOrdinal);
    // The order matters: CourseHasControls reads CourseBuf, which LoadLegOneCourse has just
    // filled.
    if (!cls || !LoadLegOneCourse(*cls) || !CourseHasControls(CourseBuf))
        return;
    const qint32 classId = GetHeaderRecordNo(cls->Data.data());
    // Kept in a local because CourseBuf is shared. The minimum of 1 keeps the division by variants
    // below defined.
    const int variants = qMax<qint32>(1, course::VariantCount(CourseBuf));

    const int counted = NumberRelayTeams(classId);
    // Read again after the numbering, so that the count and the later save start from the stored
    // record.
    cls = TKategorie::CreateByRecordNo(classId);
    if (!cls)
        return;
    // Taken before CreateTeams overwrites the count, because mode 2 starts drawing at the number
    // after it.
    const int oldCount = GetU16(cls->Data.data(), K::CompetitorCount);
    const int r = useEntryCounts ? counted : oldCount;
    if (mode == 1) {
        if (!CreateTeams(*cls, r))
            return;
    } else {
        const int added = AskAddCount(classOrdinal);
        // The added teams come on top of the chosen base. With 20 teams so far, 23 counted from
        // the entries and 2 added, the class gets 25 teams and numbers 21 to 25 are drawn.
        if (added <= 0 || !CreateTeams(*cls, added + r))
            return;
    }
    const int n = GetU16(cls->Data.data(), K::CompetitorCount);

    TProgressGuard progress;
    if (mode == 1 && n > 0) {
        ProgressStart(GetLangText(QStringLiteral("Losuji varianty"), QStringLiteral("Drawing variants")), n);
        // With more teams than variants, full rounds of 1..variants come first and the remainder
        // is spread over the range. For 14 teams and 4 variants, numbers 1 to 12 run through 1 to
        // 4 three times, then 13 gets 1 and 14 gets 4.
        if (variants < n) {
            const int q = n / variants;
            const int m = n % variants;
            for (int cycle = 1; cycle <= q; ++cycle)
                for (int t = 1; t <= variants; ++t)
                    WriteVariant(classId, (cycle - 1) * variants + t, t);
            for (int t = 1; t <= m; ++t)
                WriteVariant(classId, q * variants + t, SpreadVariant(t, m, variants));
        } else {
            // With n at most variants the step is at least 1, so no variant comes twice: 5 teams
            // over 9 variants get 1, 3, 5, 7 and 9.
            for (int t = 1; t <= n; ++t)
                WriteVariant(classId, t, SpreadVariant(t, n, variants));
        }
    } else if (mode == 2) {
        // One generator serves the whole loop. When no seed function is set the seed is 0, and the
        // same sequence of numbers comes out each time.
        QRandomGenerator random(CoursesPorts.VariantDrawSeed ? CoursesPorts.VariantDrawSeed() : 0u);
        ProgressStart(GetLangText(QStringLiteral("Losuji varianty"), QStringLiteral("Drawing variants")), n);
        for (int k = oldCount + 1; k <= n; ++k) {
            if (!LoadVariantRecord(classId, k))
                continue;
            int variant = 0;
            // While variants outnumber teams, a new team gets the lowest variant nobody holds. If
            // three teams hold 1, 4 and 7 of 9 and two are added, they get 2 and 3. At most n - 1
            // variants can be taken, so a free one is always found.
            if (n < variants) {
                // Teams drawn before this one hold their variants; this one and
                // the teams still to come have none yet.
                std::vector<bool> used(size_t(variants) + 1, false);
                for (int t = 1; t <= n; ++t) {
                    if (t >= k && t > oldCount)
                        continue;
                    if (LoadVariantRecord(classId, t)) {
                        const qint32 v = GetI32(TeamVariantBuf, V::Variant);
                        // A stored value outside the course's range is ignored, which also keeps
                        // the index inside the vector.
                        if (v >= 1 && v <= variants)
                            used[size_t(v)] = true;
                    }
                }
                for (int v = 1; v <= variants && variant == 0; ++v)
                    if (!used[size_t(v)])
                        variant = v;
            }
            // Reached with 0 only when there are at least as many teams as variants, where repeats
            // are allowed. The upper bound of bounded is exclusive, so variants + 1 lets the last
            // variant be drawn.
            if (variant == 0)
                variant = int(random.bounded(1, variants + 1));
            WriteVariant(classId, k, variant);
        }
    }
    // The class is read afresh so that the flag is set on the stored record, after the variants
    // have been written.
    cls = TKategorie::CreateByRecordNo(classId);
    if (!cls)
        return;
    cls->Data[size_t(K::VariantsDrawn(CurrentStage))] = 1;
    SaveClass(*cls);
}

void DrawVariantsForClass(int mode)
{
    const QString title = mode == 1 ? GetLangText(QStringLiteral("Losování celé kategorie"),
                                                  QStringLiteral("Draw all teams/competitors in the class"))
                                    : GetLangText(QStringLiteral("Přidání štafet/závodníků ke kategorii"),
                                                  QStringLiteral("Add teams/competitors to class"));
    const qint32 ordinal = ChooseClassFromList(title);
    if (ordinal <= 0 || !ClassHasVariants(ordinal))
        return;
    std::unique_ptr<TKategorie> cls = TKategorie::CreateNth(ordinal);
    if (!cls)
        return;
    // Only a draw of the whole class asks about an earlier draw, since adding teams leaves the
    // variants of the existing numbers alone.
    if (mode == 1 && cls->Data[size_t(K::VariantsDrawn(CurrentStage))] != 0
        && MyMessageDlg(QString(),
                        FormatText(GetLangText(QStringLiteral("Kategorie %s byla losována. Přelosovat ?!"),
                                               QStringLiteral("%s has already been drawn. Draw again?!")),
                                   {ClassName(cls->Data.data())}),
                        mtConfirmation, mbYes | mbNo)
            != mrYes)
        return;
    LoadLegOneCourse(*cls);
    DrawVariants(ordinal, mode, UseEntryCounts());
}

void DrawVariantsAllClasses()
{
    if (MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Nalosovat všechny kategorie ?"),
                                 QStringLiteral("Draw variants for all classes ?")),
                     mtConfirmation, mbYes | mbNo)
        != mrYes)
        return;
    // Asked once, and the answer holds for the whole run.
    const bool useEntries = UseEntryCounts();
    const qint32 count = RecordCount(rkClass);
    // Goes straight to DrawVariants, so a class drawn before is drawn again without a further
    // question, and a class whose course has one variant gets variant 1 throughout instead of a
    // message. Classes without a usable leg 1 course are passed over there.
    for (qint32 n = 1; n <= count; ++n)
        DrawVariants(n, 1, useEntries);
}

} // namespace vesk
