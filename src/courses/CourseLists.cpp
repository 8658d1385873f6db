/*
 * Builds the text lists of courses, classes, controls and relay teams. A list first takes copies
 * of the records it needs, because every load overwrites the shared CourseBuf or ClassBuf, then
 * writes lines of fixed columns through a TListReport and closes it with End. ListLegUsage and
 * ListControlUsage share ListCourseUses, which walks the courses and asks a callback for the text
 * of each control. The relay lists instead load one leg of one team at a time into CurrentCourse.
 * The lists of lengths and climbing also save the extremes they find into the relay course.
 */
#include "courses/CourseLists.h"

#include "courses/CourseAccess.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventReportFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "courses/CoursesPorts.h"

#include <optional>
#include <vector>

namespace vesk {

namespace K = ClassField;
namespace C = CourseField;

std::function<bool(const QString &caption, QStringList &names)> DefaultSelectReportItems()
{
    // Asks nothing: names is replaced by the names of the classes in index order, with nameless
    // ones left out. It returns true even when the result is empty, and the caption is not used.
    return [](const QString &, QStringList &names) {
    names.clear();
    const qint32 count = RecordCount(rkClass);
    for (qint32 n = 1; n <= count; ++n) {
        const QString name = NthClassName(n);
        if (!name.isEmpty())
            names << name;
    }
    return true;
};
}

namespace {

// One report from BeginReport to EndReport.
class TListReport {
public:
    // BeginReport receives m_count and m_lines by name, which works because the members are
    // initialised before the constructor body runs.
    explicit TListReport(TReportKind kind) : m_kind(kind) { BeginReport(kind, m_count, m_lines); }
    void Line(const QString &text) { ReportLine(m_lines, text, m_count, m_kind); }
    // No destructor calls this, so a list must reach End once it has made its report. That is why
    // the lists ask their questions and make their early returns before they create a TListReport.
    void End(const QString &caption, int width = 80)
    {
        EndReport(m_kind, m_lines, caption, EventReportTitle(), width, true);
    }

private:
    TReportKind m_kind;
    int m_count = 0;
    std::unique_ptr<QStringList> m_lines;
};

// column is the place of the last character, counted from 1: a text of six characters ended at
// column 13 takes columns 8 to 13.
void EndsAt(QString &line, int column, const QString &text) { PutFieldRight(line, 1, column, text); }

// A course record that owns its bytes, so it stays valid while other courses are loaded. Code and
// Positions look at branch 1 only. Single also accepts a leg count of 0, and StartsWithPoint is
// false when position 1 is empty, which keeps courses without controls out of the usage lists.
struct TCourseCopy {
    qint32 Id = 0;
    std::vector<quint8> Data;
    const quint8 *d() const { return Data.data(); }
    QString Name() const { return course::Name(d()); }
    int Legs() const { return d()[C::Legs]; }
    bool Single() const { return Legs() <= 1; }
    int Positions() const { return course::Positions(d()); }
    int Code(int p) const { return course::Code(d(), p, 1); }
    bool StartsWithPoint() const { return Code(1) != 0; }
};

// A class record that owns its bytes. The course and the combined courses are looked up for
// CurrentStage at the moment of the call, so the stage must not change while a list is being
// built.
struct TClassCopy {
    qint32 Id = 0;
    std::vector<quint8> Data;
    const quint8 *d() const { return Data.data(); }
    QString Name() const { return GetText(d(), K::Name, 30); }
    int Competitors() const { return GetU16(d(), K::CompetitorCount); }
    int CourseId() const { return ClassCourseId(d(), CurrentStage); }
    int Combined() const { return ClassCombinedCount(d(), CurrentStage); }
    int CombinedCourse(int i) const { return d()[K::CombinedCourse(CurrentStage, i)]; }
};

// The live course with that record number, copied out of CourseBuf.
std::optional<TCourseCopy> CourseCopy(qint32 id)
{
    // An id of 0 means that the class has no course; it ends here like a number out of range or a
    // deleted record, and the callers skip the entry.
    if (id <= 0 || id > MaxRecordNo(rkCourse) || !LoadRecordInPlace(rkCourse, id) || IsRecordDeleted(rkCourse))
        return std::nullopt;
    return TCourseCopy{id, std::vector<quint8>(CourseBuf, CourseBuf + CourseBufSize)};
}

bool OfStage(const TCourseCopy &c) { return GetU16(c.d(), C::Stage) == CurrentStage; }

// Every course in index order, whatever stage.
std::vector<TCourseCopy> AllCourses()
{
    std::vector<TCourseCopy> out;
    const qint32 count = RecordCount(rkCourse);
    for (qint32 n = 1; n <= count; ++n) {
        const qint32 r = NthRecord(rkCourse, n);
        if (auto c = CourseCopy(r))
            out.push_back(std::move(*c));
    }
    return out;
}

// The courses are moved out of the temporary list, so their bytes are not copied a second time.
std::vector<TCourseCopy> StageCourses()
{
    std::vector<TCourseCopy> out;
    for (TCourseCopy &c : AllCourses())
        if (OfStage(c))
            out.push_back(std::move(c));
    return out;
}

// Classes are not filtered by stage; which stage matters is decided later, by the course a class
// has in CurrentStage.
std::vector<TClassCopy> AllClasses()
{
    std::vector<TClassCopy> out;
    const qint32 count = RecordCount(rkClass);
    for (qint32 n = 1; n <= count; ++n) {
        const qint32 r = NthRecord(rkClass, n);
        if (r > 0 && LoadRecordInPlace(rkClass, r) && !IsRecordDeleted(rkClass))
            out.push_back({r, std::vector<quint8>(ClassBuf, ClassBuf + ClassBufSize)});
    }
    return out;
}

QString ControlsLetter() { return GetLangText(QStringLiteral("_c_controls"), QStringLiteral("c")); }

// A control passed twice counts twice: for positions 31, 32, 31 and code 31 the result is 2.
int VisitsOf(const TCourseCopy &c, int code)
{
    int visits = 0;
    for (int p = 1; p <= c.Positions(); ++p)
        visits += c.Code(p) == code ? 1 : 0;
    return visits;
}

// The classes running the course (by their course ID) and their competitors.
void ListClassesOfCourse(TListReport &report, const std::vector<TClassCopy> &classes, qint32 courseId, int &sum)
{
    // Only the course id is compared, so a class that reaches the course through its combined
    // courses alone is not listed. sum is added to and never cleared here, which lets
    // ListCourseUses run one total over several courses.
    for (const TClassCopy &k : classes) {
        if (k.CourseId() != courseId)
            continue;
        report.Line(QStringLiteral("   ") + PadRight(k.Name(), 10) + QStringLiteral("   ")
                    + RealToStr(k.Competitors()));
        sum += k.Competitors();
    }
}

// The stage's point object with that number, or none.
bool PointExists(int code) { return TKontrola::FindByNumber(code) != nullptr; }

// Control records of the current stage that are controls, in index order.
std::vector<int> StageControlCodes()
{
    std::vector<int> codes;
    const qint32 count = RecordCount(rkControl);
    for (qint32 n = 1; n <= count; ++n) {
        std::unique_ptr<TKontrola> k = TKontrola::CreateNth(n);
        if (k && GetU16(k->Data.data(), ControlField::Stage) == CurrentStage && IsControlCode(k->ObjectNumber()))
            codes.push_back(k->ObjectNumber());
    }
    // The codes keep the index order of the control records and are not sorted here.
    return codes;
}

// The single courses of the stage that start with a point, each control
// counted (k is its ordinal); line(c, p, k) gives the text for position p or
// nothing. A course that gave a line is followed by its classes; the total of
// their competitors ends the list with the closing text.
void ListCourseUses(TListReport &report, const QString &progressText,
                    const std::function<QString(const TCourseCopy &c, int p, int k)> &line, const QString &closing)
{
    const std::vector<TCourseCopy> courses = StageCourses();
    const std::vector<TClassCopy> classes = AllClasses();
    TProgressGuard progress;
    ProgressStart(progressText, int(courses.size()));
    // sum gathers the competitors of the listed courses, and used tells whether there was one at
    // all. Without any the closing line is left out, so the reader does not get a total of 0.
    int sum = 0, step = 0;
    bool used = false;
    for (const TCourseCopy &c : courses) {
        ProgressStep(++step);
        if (!c.Single() || !c.StartsWithPoint())
            continue;
        bool listed = false;
        int k = 0;
        for (int p = 1; p <= c.Positions(); ++p) {
            if (!IsControlCode(c.Code(p)))
                continue;
            // k rises for every control, also when the callback gives no text, so the ordinals
            // stay right. A position that is no control code takes no ordinal: with one between 31
            // and 32, code 32 has p = 3 and k = 2.
            const QString text = line(c, p, ++k);
            // A null text means that the position does not match; an empty one would be printed as
            // a line.
            if (text.isNull())
                continue;
            report.Line(text);
            listed = true;
        }
        if (listed) {
            used = true;
            // The classes are listed once per course, after its positions, so their competitors
            // enter the total once even if the course matched several times. CountClassUses
            // differs, as it multiplies by the visits.
            ListClassesOfCourse(report, classes, c.Id, sum);
        }
    }
    if (used) {
        report.Line(FormatText(closing, {QString::number(sum)}));
        report.Line(QStringLiteral(" "));
    }
    ProgressStop();
}

} // namespace

// Mode 0 goes through the classes and shows the course of each; mode 1 goes through the courses
// themselves. With another mode both lists stay empty and only the headings come out. A stage that
// is not a relay gets a heading with the numbers 1 to 12 over the code columns.
void ListCourseCodes(TReportKind kind, int mode)
{
    TListReport report(kind);
    const bool relayStage = StageRelay(CurrentStage);
    const bool showCodes = GetU16(EventBuf, EventField::CourseListShowCodes) == 1;
    const QString label = PadRightCut(mode == 0 ? L("KATEG.  ", "CLASS   ") : L("TRAŤ    ", "COURSE  "), 8);
    QString heading = label;
    if (!relayStage) {
        // The label takes 8 columns and this text 21, so the number 1 starts in column 30 and the
        // others follow every 4 columns, over the codes placed further down.
        heading += PadRightCut(L("DÉLKA STOU.KONTROL   ", "LENGTH CLIMB CONTR.  "), 21);
        for (int i = 1; i <= 12; ++i)
            heading += PadRight(RealToStr(i), 4);
    } else {
        heading += Spaces(5)
            + PadRightCut(L("DÉLKA           STOUPÁNÍ    KONTROL", "LENGTH          CLIMBING    CONTROLS"), 36);
    }
    report.Line(heading);
    report.Line(QString());

    const std::vector<TClassCopy> classes = mode == 0 ? AllClasses() : std::vector<TClassCopy>();
    const std::vector<TCourseCopy> courses = mode == 1 ? AllCourses() : std::vector<TCourseCopy>();
    const int n = int(mode == 0 ? classes.size() : courses.size());
    // The width comes from a byte of the event record that may be 0; at least one column is kept
    // so that the field has a valid range.
    const int classWidth = qMax(1, int(EventBuf[EventField::EventClassLength]));
    TProgressGuard progress;
    ProgressStart(L("vytvářím seznam ", "creating list"), n);
    for (int i = 0; i < n; ++i) {
        ProgressStep(i + 1);
        QString line = Spaces(80);
        std::optional<TCourseCopy> c;
        if (mode == 0) {
            const TClassCopy &k = classes[size_t(i)];
            // A class without a course id of its own is shown with the first of its combined
            // courses. If that gives no course either, CourseCopy returns nothing and the class is
            // left out.
            const int id = k.CourseId() > 0 ? k.CourseId() : k.CombinedCourse(1);
            c = CourseCopy(id);
            if (c)
                PutFieldLeft(line, 1, classWidth, k.Name());
        } else {
            c = courses[size_t(i)];
            PutFieldLeft(line, 1, 10, c->Name());
        }
        // AllCourses and the classes bring courses of other stages too, so the stage is checked
        // here. Progress has already counted the skipped entry, so the bar still reaches n.
        if (!c || !OfStage(*c))
            continue;
        const quint8 *d = c->d();
        // A course of one leg shows one length, climb and control count. One of several legs shows
        // the lowest and highest value of each instead, and needs wider columns, up to 47.
        if (c->Legs() < 2) {
            EndsAt(line, 13, RealToStrF(4, 1, GetReal(d, C::Length)) + QStringLiteral("km"));
            EndsAt(line, 18, QString::number(GetU16(d, C::Climb)).rightJustified(4) + QLatin1Char('m'));
            EndsAt(line, 22, QString::number(GetU16(d, C::ControlCount)).rightJustified(2) + ControlsLetter());
        } else {
            EndsAt(line, 24,
                   RealToStrF(6, 3, GetReal(d, C::LengthMin)) + QStringLiteral(" - ")
                       + RealToStrF(6, 3, GetReal(d, C::LengthMax)) + QStringLiteral("km"));
            EndsAt(line, 38,
                   RealToStrF(4, 0, GetU16(d, C::ClimbMin)) + QStringLiteral(" - ")
                       + RealToStrF(4, 0, GetU16(d, C::ClimbMax)) + QLatin1Char('m'));
            EndsAt(line, 47,
                   RealToStrF(2, 0, d[C::ControlCountMin]) + QLatin1Char('-') + RealToStrF(2, 0, d[C::ControlCountMax])
                       + ControlsLetter());
        }
        // j is the slot in the row that the next code will take, from 1 to 12.
        int j = 1;
        if (c->StartsWithPoint() && showCodes && c->Legs() == 1) {
            const int positions = c->Positions();
            for (int p = 1; p <= positions; ++p) {
                if (!IsControlCode(c->Code(p)))
                    continue;
                // Slot j ends in column 4 * j + 27 and its comma stands one column after: slot 1
                // uses columns 31 and 32, slot 12 uses 75 and 76, which stays within the 80
                // columns of the line.
                EndsAt(line, 4 * j + 27, RealToStr(c->Code(p)));
                if (p < positions && c->Code(p + 1) != 0)
                    PutFieldLeft(line, 4 * j + 28, 4 * j + 28, QStringLiteral(","));
                // A full row is printed at once, and the codes that follow start on an empty line
                // in slot 1, without the name and lengths.
                if (j == 12) {
                    report.Line(line);
                    line = Spaces(80);
                    j = 1;
                } else {
                    ++j;
                }
            }
        }
        // On a stage that is not a relay, with codes shown, j back at 1 means that no code is
        // waiting to be printed. After 12 codes the row is already out and a blank one must not
        // follow; after 5 codes j is 6 and the row is printed here. A course that listed no codes
        // then gets no line.
        if (!showCodes || j != 1 || relayStage)
            report.Line(line);
    }
    ProgressStop();
    report.End(L("Výpis sledů kódů všech", "List of codes by") + QLatin1Char(' ')
               + (mode == 0 ? L("kategorií", "classes") : L("tratí", "courses")));
}

void ListClassesByCourses(TReportKind kind)
{
    TListReport report(kind);
    const std::vector<TCourseCopy> courses = StageCourses();
    const std::vector<TClassCopy> classes = AllClasses();
    TProgressGuard progress;
    ProgressStart(L("vytvářím seznam přiřazení k tratím", "creating list"), int(courses.size()));
    int step = 0;
    for (const TCourseCopy &c : courses) {
        ProgressStep(++step);
        report.Line(L("Trať : ", "Course : ") + c.Name());
        int sum = 0;
        bool relayClass = false;
        for (const TClassCopy &k : classes) {
            // A class with two or more combined courses is listed only under the first of them,
            // and its own course id is ignored. With exactly one combined course, either that
            // course or the course id is enough; with none, the course id decides.
            const bool runs = (k.Combined() < 2 && k.CourseId() == c.Id) || (k.Combined() > 0 && k.CombinedCourse(1) == c.Id);
            if (!runs)
                continue;
            relayClass = relayClass || k.Combined() >= 2;
            report.Line(QStringLiteral("  ") + PadRight(k.Name(), 10) + QStringLiteral("     ")
                        + RealToStrF(4, 0, k.Competitors()));
            sum += k.Competitors();
        }
        // The sum counts teams as soon as the course has several legs or one of its classes
        // combines courses, so the label changes with it.
        const QString label = c.Legs() == 1 && !relayClass ? L("Závodníků :", "Competitors :")
                                                            : L("Štafet :", "Teams :");
        report.Line(PadRight(QStringLiteral("  ") + label, 17) + RealToStrF(4, 0, sum));
    }
    ProgressStop();
    report.End(L("Přiřazení kategorií tratím", "Classes by courses"));
}

void ListLegUsage(TReportKind kind)
{
    // Both codes are asked for before the report is begun, and 0 for either one ends the command
    // without a list.
    const int b = AskControlCode(L("Začátek postupu", "The begining of leg"));
    if (b == 0)
        return;
    const int e = AskControlCode(L("Konec postupu", "The end of leg"));
    if (e == 0)
        return;
    TListReport report(kind);
    report.Line(QStringLiteral(" "));
    report.Line(QLatin1Char(' ') + L("Tratě", "Courses") + QLatin1Char(':'));
    ListCourseUses(
        report, L("počítám využití postupu", "calculating"),
        [b, e](const TCourseCopy &c, int p, int k) {
            // The leg is named by the ordinals of its controls: when the second control matches,
            // the text says 2-3.
            const QString head = PadRight(c.Name(), 10) + QStringLiteral("   ") + QString::number(k) + QLatin1Char('-')
                + QString::number(k + 1) + QLatin1Char('.');
            // p + 1 is at most Positions() + 1, the finish, so the last control can be compared
            // too. p itself is always a control, because ListCourseUses calls back only for
            // control codes; a leg out of the start is therefore not found.
            if (c.Code(p) == b && c.Code(p + 1) == e)
                return head + L("kontrola", "control");
            // The same two controls in the opposite order also count as use of the leg. These
            // competitors go into the same total, and the line marks the direction.
            if (c.Code(p) == e && c.Code(p + 1) == b)
                return head + L("kontrola    OPAČNĚ", "control  BACKWARDS");
            return QString();
        },
        L("Postupem probíhá %s závodníků", "The leg is used by %s competitors"));
    report.End(L("Použití postupu", "Utilization of leg"));
}

void ListFirstControls(TReportKind kind)
{
    TListReport report(kind);
    report.Line(QStringLiteral(" "));
    QString heading = Spaces(80);
    PutFieldLeft(heading, 49, 75, L("první interval poslední", "first  interval last"));
    report.Line(heading);
    report.Line(QStringLiteral(" "));
    const std::vector<TClassCopy> classes = AllClasses();
    // Each class's first control: the position whose control ordinal is 1.
    struct TFirst {
        // Points into classes, which therefore must stay unchanged and alive as long as firsts is
        // used.
        const TClassCopy *cls;
        TCourseCopy course;
        int code;
    };
    std::vector<TFirst> firsts;
    for (const TClassCopy &k : classes) {
        std::optional<TCourseCopy> c = CourseCopy(k.CourseId());
        if (!c || !c->Single() || !OfStage(*c))
            continue;
        // The search goes by ordinal because position 1 need not hold a control. A class whose
        // course has no position with ordinal 1 does not enter the list.
        for (int p = 1; p <= MaxCoursePositions; ++p)
            if (course::Sequence(c->d(), p, 1) == 1) {
                firsts.push_back({&k, *c, c->Code(p)});
                break;
            }
    }
    const std::vector<int> codes = StageControlCodes();
    TProgressGuard progress;
    ProgressStart(L("vytvářím seznam prvních kontrol", "creating list of first controls"), int(codes.size()));
    int step = 0;
    for (int code : codes) {
        ProgressStep(++step);
        if (!PointExists(code))
            continue;
        int sum = 0;
        bool any = false;
        for (const TFirst &f : firsts) {
            if (f.code != code)
                continue;
            // The heading of a control is written with its first class, so controls that are
            // nobody's first leave no trace in the list.
            if (!any)
                report.Line(L("kontrola", "control") + QStringLiteral(": ") + QString::number(code));
            any = true;
            // The start times come from the class record, while the name in columns 41 to 50
            // belongs to the course.
            const quint8 *d = f.cls->d();
            QString line = Spaces(70);
            EndsAt(line, 15, L("Kategorie", "Class") + QLatin1Char(':'));
            PutFieldLeft(line, 17, 26, f.cls->Name());
            EndsAt(line, 39, L("Trať", "Course") + QLatin1Char(':'));
            PutFieldLeft(line, 41, 50, f.course.Name());
            PutFieldLeft(line, 52, 55, RealToStr(GetReal(d, K::FirstStart(CurrentStage))));
            PutFieldLeft(line, 57, 60, RealToStr(GetReal(d, K::StartInterval(CurrentStage))));
            PutFieldLeft(line, 62, 65, RealToStr(GetReal(d, K::LastStart(CurrentStage))));
            PutFieldLeft(line, 67, 69, RealToStr(f.cls->Competitors()));
            report.Line(line);
            sum += f.cls->Competitors();
        }
        // No total is printed when sum is 0, also if classes without competitors were listed
        // above.
        if (sum > 0)
            report.Line(Spaces(10) + L("Závodníků", "Competitors") + QStringLiteral(": ") + QString::number(sum));
    }
    ProgressStop();
    report.End(L("Výpis prvních kontrol", "List of first controls"));
}

// Counts visits and not courses: a course that passes the control twice adds 2. Courses of several
// legs are left out.
int CountCourseUses(int code)
{
    int uses = 0;
    for (const TCourseCopy &c : StageCourses())
        if (c.Single() && c.StartsWithPoint())
            uses += VisitsOf(c, code);
    return uses;
}

// Returns the visits of the classes and sets competitors to the number of punches to expect: a
// class of 20 whose course passes the control twice adds 2 to the result and 40 to competitors.
// competitors is cleared first, so a value brought by the caller is lost. Classes without a
// course, or with a course of several legs, do not count.
int CountClassUses(int code, int &competitors)
{
    competitors = 0;
    int uses = 0;
    for (const TClassCopy &k : AllClasses()) {
        if (k.CourseId() == 0)
            continue;
        const std::optional<TCourseCopy> c = CourseCopy(k.CourseId());
        if (!c || !c->Single() || !OfStage(*c) || !c->StartsWithPoint() || c->Positions() < 1)
            continue;
        const int visits = VisitsOf(*c, code);
        competitors += visits * k.Competitors();
        uses += visits;
    }
    return uses;
}

void ListControlLoad(TReportKind kind)
{
    TListReport report(kind);
    report.Line(L("Kontrola   Tratí   Kategorií  Závodníků", "Control   Courses   Classes   Competitors"));
    report.Line(QStringLiteral(" "));
    const std::vector<int> codes = StageControlCodes();
    TProgressGuard progress;
    ProgressStart(L("vytvářím seznam využití kontrol", "creating list"), int(codes.size()));
    int step = 0;
    for (int code : codes) {
        ProgressStep(++step);
        if (!PointExists(code))
            continue;
        QString line = Spaces(60);
        int competitors = 0;
        EndsAt(line, 3, RealToStr(code));
        EndsAt(line, 15, QString::number(CountCourseUses(code)));
        // This call has to come before the next column, because it is what fills competitors.
        EndsAt(line, 24, QString::number(CountClassUses(code, competitors)));
        EndsAt(line, 37, QString::number(competitors));
        report.Line(line);
    }
    ProgressStop();
    report.End(L("Využití kontrol", "Control load"));
}

void ListControlUsage(TReportKind kind)
{
    const int d = AskControlCode(L("Použití kontroly", "Using the control"));
    if (d == 0)
        return;
    // Looked up before the report begins, so an unknown number ends with a warning and no list is
    // made. The object is also the source of the coordinates and the text in the first line.
    std::unique_ptr<TKontrola> control = TKontrola::FindByNumber(d);
    if (!control) {
        MyMessageDlg(QString(),
                     FormatText(L("Kontrola %s nenalezena", "Control %s not found"), {QString::number(d)}),
                     mtWarning, mbOK);
        return;
    }
    TListReport report(kind);
    report.Line(QLatin1Char(' ') + L("KONTROLA", "CONTROL") + QStringLiteral(" :") + QString::number(d)
                + QStringLiteral("  (") + RealToStrF(6, 2, control->X()) + QLatin1Char(',')
                + RealToStrF(6, 2, control->Y()) + QStringLiteral(")  ")
                + GetText(control->Data.data(), ControlField::Text, 40));
    report.Line(QStringLiteral(" "));
    report.Line(L("Tratí", "Courses") + QLatin1Char(':'));
    ListCourseUses(
        report, L("vytvářím seznam použití kontroly", "creating list of using the control"),
        [d](const TCourseCopy &c, int p, int k) {
            // The null text in the other case makes ListCourseUses pass the position over. A
            // course that visits the control twice gets two lines with different ordinals, but its
            // classes are listed once.
            return c.Code(p) == d ? PadRight(c.Name(), 11) + QString::number(k) + QLatin1Char('.')
                    + L("kontrola", "control")
                                  : QString();
        },
        L("Kontrolou probíhá %s závodníků", "The control is used by %s competitors"));
    report.End(L("Použití kontroly", "Control load"));
}

// A class with combined courses passes at once, so course may be null for it. Otherwise the course
// must have more than one leg; the other two cases each show a warning that names the class, and
// the caller leaves the class out.
bool CheckRelayClass(const TKategorie &cls, const TTrate *course)
{
    const quint8 *d = cls.Data.data();
    if (ClassCombinedCount(d, CurrentStage) != 0)
        return true;
    const QString name = GetText(d, K::Name, 30);
    if (course) {
        if (course->Data[size_t(C::Legs)] > 1)
            return true;
        MyMessageDlg(QString(), FormatText(L("%s není trať štafet", "%s is not a relay course"), {name}), mtWarning,
                     mbOK);
        return false;
    }
    MyMessageDlg(QString(), name + QLatin1Char(' ') + L("nemá trať", "has not a course"), mtWarning, mbOK);
    return false;
}

namespace {

// A chosen class with its own copies of the class and course. course may be null when the class
// runs combined courses, so it has to be tested before use. firstNo is the start number of team 1.
struct TRelayClass {
    std::unique_ptr<TKategorie> cls;
    std::unique_ptr<TTrate> course;
    qint32 id = 0;
    int legs = 0;
    int firstNo = 0;
};

bool ChooseClassNames(const QString &caption, QStringList &names)
{
    // Without a connected selector the answer is false, and the relay lists end before they begin
    // a report.
    return CoursesPorts.SelectReportItems && CoursesPorts.SelectReportItems(caption, names);
}

// The named classes that are relay classes, in the order given; the others
// are reported by CheckRelayClass.
std::vector<TRelayClass> RelayClassesOf(const QStringList &names)
{
    std::vector<TRelayClass> out;
    for (const QString &name : names) {
        const qint32 id = FindClassByName(name);
        TRelayClass r;
        r.cls = id > 0 ? TKategorie::CreateByRecordNo(id) : nullptr;
        // A name that matches no class is passed over without a message.
        if (!r.cls)
            continue;
        r.id = id;
        r.course = TTrate::CreateByRecordNo(ClassCourseId(r.cls->Data.data(), CurrentStage));
        if (!CheckRelayClass(*r.cls, r.course.get()))
            continue;
        r.legs = r.cls->LegCount(CurrentStage);
        r.firstNo = GetU16(r.cls->Data.data(), K::FirstStartNo(CurrentStage));
        out.push_back(std::move(r));
    }
    return out;
}

// Gives the number stored with the team, or 0 when the key finds none. The lists turn it into a
// start number by adding firstNo - 1: with firstNo 101, team 3 starts as 103.
int TeamNumberOf(qint32 classId, int t)
{
    const std::unique_ptr<TTeam> team = TTeam::CreateByKey(TeamKey(classId, t));
    return team->Found ? team->TeamNo() : 0;
}

// Leaves the result in the shared CurrentCourse, which the next call overwrites, so the caller
// must read it before it loads another leg.
void LoadLeg(const TRelayClass &r, int team, int leg)
{
    LoadCourseById(r.legs > 1 ? 1 : 0, false, r.id, team, leg, 0, 0, false);
}

// The spread as a share of the lower value: 4 and 5 give 25 %. low is the divisor and must not be
// 0, which RelayTotalsList checks before it calls.
QString Percent(double low, double high)
{
    return QLatin1Char('(') + RealToStrF(5, 1, (high - low) / low * 100.0) + QStringLiteral(" %)");
}

// Writes one table per class, with a row per team and a column per leg, followed by the lowest and
// highest leg and their difference. Lengths and climbing share the layout, and climbs picks the
// value, the unit and the fields that are updated.
void RelayTotalsList(TReportKind kind, bool climbs)
{
    const QString caption = climbs ? L("Výpis stoupání štafet", "List of climbing for all teams")
                                   : L("Výpis délek štafet", "List of lengths for all teams");
    QStringList names;
    if (!ChooseClassNames(caption, names))
        return;
    std::vector<TRelayClass> classes = RelayClassesOf(names);
    TListReport report(kind);
    TProgressGuard progress;
    ProgressStart(QString(), int(classes.size()));
    int step = 0;
    for (TRelayClass &r : classes) {
        const int legs = r.legs;
        report.Line(L("Kategorie", "Class") + QStringLiteral(": ") + GetText(r.cls->Data.data(), K::Name, 30));
        QString heading = Spaces(80);
        // Leg v ends in column 6 * v + 11, here and in the rows below: leg 1 in 17, leg 2 in 23.
        // The total stands to the right of the last leg.
        for (int v = 1; v <= legs; ++v)
            EndsAt(heading, 6 * v + 11, RealToStr(v) + L(".Ús.", ".Leg"));
        EndsAt(heading, 6 * legs + 21, L("celkem", "all"));
        report.Line(heading);
        // The extremes run over all legs of all teams in the class, not per team or per leg.
        double low = 0, high = 0;
        bool anyLeg = false;
        const int teams = GetU16(r.cls->Data.data(), K::CompetitorCount);
        for (int t = 1; t <= teams; ++t) {
            QString line = Spaces(80);
            EndsAt(line, 6, L("č.", "n.") + RealToStr(r.firstNo + TeamNumberOf(r.id, t) - 1));
            double total = 0;
            for (int v = 1; v <= legs; ++v) {
                LoadLeg(r, t, v);
                const double value = climbs ? double(CurrentCourse.Climb) : CurrentCourse.Length;
                EndsAt(line, 6 * v + 11,
                       climbs ? QString::number(CurrentCourse.Climb).rightJustified(4) : RealToStrF(5, 2, value));
                total += value;
                // The first leg sets both extremes. Starting from 0 instead would keep low at 0
                // for good.
                if (!anyLeg) {
                    low = high = value;
                    anyLeg = true;
                }
                low = qMin(low, value);
                high = qMax(high, value);
            }
            EndsAt(line, 6 * legs + 22, climbs ? QString::number(qint64(total)).rightJustified(4) : RealToStrF(6, 2, total));
            report.Line(line);
        }
        // A class without teams has no legs to measure: its course keeps its values.
        if (r.course && anyLeg) {
            quint8 *d = r.course->Data.data();
            // These are the fields that ListCourseCodes prints for a course of several legs, so
            // its ranges follow the last run of these lists. Only the pair that was measured is
            // changed; the other keeps its values.
            if (climbs) {
                SetU16(d, C::ClimbMin, quint16(low));
                SetU16(d, C::ClimbMax, quint16(high));
            } else {
                SetReal(d, C::LengthMin, low);
                SetReal(d, C::LengthMax, high);
            }
            r.course->Save();
        }
        QString first = Spaces(40), second = Spaces(40), third = Spaces(40);
        if (climbs) {
            PutFieldLeft(first, 10, 27, L("Nejmenší stoupání:", "The lowest climbing:"));
            EndsAt(first, 38, RealToStrF(4, 0, low) + QStringLiteral(" m"));
            PutFieldLeft(second, 10, 27, L("Největší stoupání:", "The highest climbing:"));
            EndsAt(second, 38, RealToStrF(4, 0, high) + QStringLiteral(" m"));
            PutFieldLeft(third, 10, 25, L("Rozdíl:", "Difference:"));
            EndsAt(third, 38, RealToStrF(4, 0, high - low) + QStringLiteral(" m"));
        } else {
            PutFieldLeft(first, 10, 25, L("Nejkratší úsek:", "The shortest leg:"));
            EndsAt(first, 38, RealToStrF(6, 3, low) + QStringLiteral(" km"));
            PutFieldLeft(second, 10, 25, L("Nejdelší úsek:", "The longest leg:"));
            EndsAt(second, 38, RealToStrF(6, 3, high) + QStringLiteral(" km"));
            PutFieldLeft(third, 10, 25, L("Rozdíl:", "Difference:"));
            EndsAt(third, 38, RealToStrF(6, 3, high - low) + QStringLiteral(" km"));
        }
        // The percentage is left out when low is 0, as with a leg without climb or a class without
        // teams, because it would divide by 0.
        if (low != 0)
            EndsAt(third, 48, Percent(low, high));
        report.Line(first);
        report.Line(second);
        report.Line(third);
        report.Line(QStringLiteral(" "));
        ProgressStep(++step);
    }
    ProgressStop();
    report.End(caption);
}

} // namespace

void ListTeamCodes(TReportKind kind)
{
    QStringList names;
    if (!ChooseClassNames(L("Výpis sledů kontrol štafet", "List codes for all teams"), names))
        return;
    int filter = 0;
    {
        int typed = 0;
        // If the question is cancelled, filter stays 0 and all legs are listed. A number above the
        // legs of a class gives no rows for that class.
        if (AskInteger(L("Úsek", "Leg"), L("Úsek (0 všechny)", "Leg (0 all)"), QStringLiteral("0"), typed))
            filter = typed;
    }
    const std::vector<TRelayClass> chosen = RelayClassesOf(names);
    TListReport report(kind);
    TProgressGuard progress;
    ProgressStart(QString(), int(chosen.size()));
    int step = 0;
    for (const TRelayClass &r : chosen) {
        report.Line(L("Kategorie", "Class") + QStringLiteral(": ") + GetText(r.cls->Data.data(), K::Name, 30));
        report.Line(QStringLiteral(" "));
        report.Line(L("ČÍSLO ÚSEK   KÓDY", "NUMBER LEG    CODES"));
        report.Line(Spaces(130));
        const int teams = GetU16(r.cls->Data.data(), K::CompetitorCount);
        for (int t = 1; t <= teams; ++t) {
            const int teamNo = TeamNumberOf(r.id, t);
            for (int v = 1; v <= r.legs; ++v) {
                if (filter != 0 && filter != v)
                    continue;
                LoadLeg(r, t, v);
                QStringList codes;
                // Starts after the start position and ends at the first empty one or at the end of
                // the array. The finish and other codes that are no controls are stepped over
                // without ending the row.
                for (int p = 1; p < CoursePositionCount && CurrentCourse.Codes[size_t(p)] != 0; ++p)
                    if (IsControlCode(CurrentCourse.Codes[size_t(p)]))
                        codes << RealToStrF(3, 0, CurrentCourse.Codes[size_t(p)]);
                report.Line(PadRight(RealToStr(r.firstNo + teamNo - 1) + QStringLiteral("  ") + RealToStr(v), 12)
                            + codes.join(QLatin1Char(',')));
            }
        }
        report.Line(Spaces(40));
        ProgressStep(++step);
    }
    ProgressStop();
    // The codes of a leg stand in one row without wrapping, so this list asks for a width of 130
    // instead of the usual 80.
    report.End(L("Výpis kódů štafet", "List of codes for all teams"), 130);
}

void ListTeamLengths(TReportKind kind) { RelayTotalsList(kind, false); }
void ListTeamClimbing(TReportKind kind) { RelayTotalsList(kind, true); }

} // namespace vesk
