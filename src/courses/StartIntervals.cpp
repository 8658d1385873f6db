/*
 * Compares the planned start times of the classes in the current stage and writes class lists as
 * text. CheckStartIntervals first turns each class into a TStartPlan, then walks the minutes and
 * reports plans that need the same first control at once. The export is separate:
 * ExportClassesWithControls asks for a name and hands it to WriteClassesWithControls, which builds
 * all lines with ExportLine before touching the file. Both parts depend on CurrentStage and read
 * the classes through TKategorie.
 */
#include "courses/StartIntervals.h"

#include "courses/Kontroly.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"

#include <cmath>
#include <vector>

namespace vesk {

namespace K = ClassField;
namespace C = CourseField;

namespace {

// Limits the printed conflicts only; further ones still count as found.
constexpr int MaxCheckLines = 100;

// Stage 1 is bit 0 of the set, so CurrentStage must be at least 1 for the shift to be valid.
bool RunsInStage(const quint8 *cls) { return (GetU16(cls, K::StageSet) >> (CurrentStage - 1)) & 1; }

// Start times of one class in minutes: the first start, the step between starts and the last
// start, with the code of its first control.
struct TStartPlan {
    QString name;
    double first = 0, interval = 0, last = 0;
    int control = 0;
};

bool IsStartMinute(const TStartPlan &c, int t)
{
    if (t < c.first || t > c.last)
        return false;
    // An interval of 0 means a common start, so only the first minute counts; this also keeps the
    // division below from dividing by zero.
    if (c.interval == 0)
        return t == c.first;
    // A minute belongs to the class when it lies a whole number of steps after the first start.
    // With first 10 and interval 4, minute 18 gives 2 steps and matches, while 19 gives 2.25 and
    // does not. The margin of 0.02 absorbs small rounding surpluses.
    const double steps = (t - c.first) / c.interval;
    return steps - std::floor(steps) < 0.02;
}

// The punch code of a course point: the control's e-card code.
int PunchCodeOf(int code)
{
    std::unique_ptr<TKontrola> control = TKontrola::FindByNumber(code);
    return control ? control->PunchCode() : code;
}

QString ExportLine(const TKategorie &cls)
{
    const quint8 *d = cls.Data.data();
    const int s = CurrentStage;
    const int courseId = ClassCourseId(d, s);
    std::vector<quint8> course(size_t(CourseBufSize), 0);
    // The course counts only if it is live and belongs to the current stage. It is then copied out
    // of the shared CourseBuf, so the rest of the line does not depend on what is loaded there
    // later. Without a course the figures are 0 and the line ends before the codes.
    const bool hasCourse = courseId > 0 && LoadRecordInPlace(rkCourse, courseId) && !IsRecordDeleted(rkCourse)
        && GetU16(CourseBuf, C::Stage) == s;
    if (hasCourse)
        std::copy(CourseBuf, CourseBuf + CourseBufSize, course.begin());
    const quint8 *c = course.data();
    QString line = GetText(d, K::Name, 30).leftJustified(30) + QLatin1Char(' ');
    line += QString::asprintf("%5.1f %4d %2d %3.0f %3.0f %3.0f %3d ", hasCourse ? GetReal(c, C::Length) : 0.0,
                              hasCourse ? int(GetU16(c, C::Climb)) : 0,
                              hasCourse ? int(GetU16(c, C::ControlCount)) : 0, GetReal(d, K::FirstStart(s)),
                              GetReal(d, K::StartInterval(s)), GetReal(d, K::LastStart(s)),
                              int(GetU16(d, K::MapCount(s))));
    if (!hasCourse)
        return line;
    // Only branch 1 of each position is written. Start and finish codes go out as they are,
    // control codes as punch codes, and a code that fits none of the three is left out.
    for (int p = 0; p <= C::MaxPosition; ++p) {
        const int code = GetU16(c, C::Code(p, 1));
        if (IsStartCode(code))
            line += QString::number(code) + QLatin1Char(' ');
        else if (IsControlCode(code))
            line += QString::number(PunchCodeOf(code)) + QLatin1Char(' ');
        else if (IsFinishCode(code))
            line += QString::number(code);
    }
    return line;
}

} // namespace

void CheckStartIntervals(TReportKind kind)
{
    int count = 0;
    std::unique_ptr<QStringList> lines;
    BeginReport(kind, count, lines);
    const qint32 classCount = RecordCount(rkClass);
    TProgressGuard progress;
    ProgressStart(GetLangText(QStringLiteral("kontroluji intervaly"), QStringLiteral("intervals checking")),
                  2 * classCount);
    std::vector<TStartPlan> plans;
    double latest = 0;
    for (qint32 n = 1; n <= classCount; ++n) {
        ProgressStep(n);
        std::unique_ptr<TKategorie> cls = TKategorie::CreateNth(n);
        if (!cls || !RunsInStage(cls->Data.data()))
            continue;
        const quint8 *d = cls->Data.data();
        TStartPlan plan;
        plan.name = GetText(d, K::Name, 30);
        plan.first = GetReal(d, K::FirstStart(CurrentStage));
        plan.interval = GetReal(d, K::StartInterval(CurrentStage));
        plan.control = cls->NthControlCode(CurrentStage, 1);
        const int competitors = GetU16(d, K::CompetitorCount);
        // Five competitors from minute 0 at interval 2 end at 0 + 2 * 4 = 8. A class without
        // competitors still occupies its first minute, instead of getting a last start before the
        // first.
        plan.last = competitors > 0 ? plan.first + plan.interval * (competitors - 1) : plan.first;
        latest = std::max(latest, plan.last);
        // Without a course or an ordinary control there is no first control to share.
        if (IsControlCode(plan.control))
            plans.push_back(plan);
    }
    const QString pattern = GetLangText(QStringLiteral("čas: %s ; kategorie %s používá kontrolu %s spolu s kategorií %s"),
                                        QStringLiteral("time: %s ; class %s uses control %s together with class %s"));
    int reported = 0;
    bool conflict = false;
    // The cap keeps a huge stored time from overflowing the int or making the loop endless in
    // practice.
    const int lastMinute = int(std::lround(std::min(latest, 1e6)));
    // Indexed by control code and holding the index in plans of the class that took the control in
    // this minute, or -1. The size relies on IsControlCode admitting only codes below 600.
    std::vector<int> takenBy(600, -1);
    for (int t = 0; t <= lastMinute; ++t) {
        // Only the first controls of the plans are ever taken.
        for (const TStartPlan &c : plans)
            takenBy[size_t(c.control)] = -1;
        for (size_t i = 0; i < plans.size(); ++i) {
            const TStartPlan &c = plans[i];
            if (!IsStartMinute(c, t))
                continue;
            int &taken = takenBy[size_t(c.control)];
            // The first class keeps the control for the whole minute. If A, B and C meet there,
            // the report names B with A and C with A, but not C with B.
            if (taken < 0) {
                taken = int(i);
                continue;
            }
            // Set apart from the line counter, so the closing "All right" line depends on whether
            // conflicts exist and not on how many were printed.
            conflict = true;
            if (reported++ < MaxCheckLines)
                ReportLine(lines,
                           FormatText(pattern, {QString::number(t).rightJustified(3), c.name.leftJustified(10),
                                                QString::number(c.control).rightJustified(3),
                                                plans[size_t(taken)].name}),
                           count, kind);
        }
    }
    if (!conflict)
        ReportLine(lines, GetLangText(QStringLiteral("Vše v pořádku"), QStringLiteral("All right")), count, kind);
    ProgressStop();
    EndReport(kind, lines, GetLangText(QStringLiteral("Kontrola intervalu"), QStringLiteral("Checking intervals")),
              EventReportTitle(), 80, true);
}

// Unlike the check, this takes classes of all stages; one that does not run in the current stage
// gets a line too. The inner block ends the progress display before the file is written or an
// error shown.
bool WriteClassesWithControls(const QString &fileName)
{
    QByteArray bytes;
    {
        const qint32 classCount = RecordCount(rkClass);
        TProgressGuard progress;
        ProgressStart(GetLangText(QStringLiteral("vytvářím exportní soubor "), QStringLiteral("creating the export file ")),
                      classCount);
        for (qint32 n = 1; n <= classCount; ++n) {
            ProgressStep(n);
            std::unique_ptr<TKategorie> cls = TKategorie::CreateNth(n);
            if (cls)
                bytes += ToCodePage(ExportLine(*cls)) + "\r\n";
        }
    }
    // Written whole beside the target and renamed only when all went well.
    QString reason;
    if (WriteFileWholeCause(fileName, bytes, reason))
        return true;
    MyMessageDlg(QString(),
                 FormatText(GetLangText(QStringLiteral("Soubor %s nelze zapsat: %s"),
                                        QStringLiteral("File %s cannot be written: %s")),
                            {fileName, reason}),
                 mtError, mbOK);
    return false;
}

bool ExportClassesWithControls()
{
    QString fileName;
    if (!ExecuteFileDialog(GetLangText(QStringLiteral("Export kategorií"), QStringLiteral("Export of classes")),
                           fileName,
                           GetLangText(QStringLiteral("Textový soubor"), QStringLiteral("Text file"))
                               + QStringLiteral("|*.txt"),
                           QString(), true))
        return false;
    return WriteClassesWithControls(fileName);
}

} // namespace vesk
