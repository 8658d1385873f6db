/*
 * Carries out edits made in cells of the class and course lists: typed text is checked, a message
 * explains most refusals, and accepted values go into the record buffer and back to the store. The
 * routines that change a record work on the one already in ClassBuf or CourseBuf, so the caller
 * has to load it first. Those that look into other records set the buffer aside before they do,
 * either as a byte copy or with TKeepBuffer. Changes are written through WriteRecordBack, and a
 * rename also replaces the key in the name index. Setters that take text return false when they
 * refuse it.
 */
#include "courses/EditorCells.h"

#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "courses/CoursesPorts.h"

#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk {

namespace K = ClassField;
namespace C = CourseField;

// A callable default, because calling an empty std::function throws.
std::function<QString(const QString &current)> DefaultSelectPunchPattern()
{
    return [](const QString &) {
    return QStringLiteral("-1");
};
}
std::function<void(int x, int y, QPainter *canvas, int lookup, int height, int width, const QString &id)> DefaultDrawPunchPattern()
{
    return [](int, int, QPainter *, int, int, int, const QString &) {};
}

namespace {

void Warn(const QString &text) { MyMessageDlg(QString(), text, mtWarning, mbOK); }
void Error(const QString &text) { MyMessageDlg(QString(), text, mtError, mbOK); }

// Fills the "%s" and "%d" places of a text in order.
QString Fill(QString text, const QStringList &args)
{
    for (const QString &arg : args) {
        const int s = text.indexOf(QStringLiteral("%s"));
        const int d = text.indexOf(QStringLiteral("%d"));
        // Takes the leftmost place of either kind; an index of -1 means that kind no longer
        // occurs. "Class %s uses course %s" with H21 and A becomes "Class H21 uses course A".
        // Surplus arguments are ignored.
        const int at = s < 0 ? d : d < 0 ? s : qMin(s, d);
        if (at < 0)
            break;
        text.replace(at, 2, arg);
    }
    return text;
}

} // namespace

// Writes the edited buffer to the record it came from. The reload overwrites the buffer, so the
// edited bytes and the record number are taken first and put back before the write. If the reload
// fails, nothing is written.
void WriteRecordBack(qint16 kind)
{
    quint8 *buf = RecordBuffer(kind);
    const int size = RecordSizeOf(kind);
    const qint32 self = GetRecordId(kind);
    std::vector<quint8> copy(buf, buf + size);
    if (!LoadRecordInPlace(kind, self))
        return;
    std::memcpy(buf, copy.data(), size_t(size));
    SetRecordId(kind, self);
    WriteRecordInPlace(kind);
}

namespace {

QString ClassName(const quint8 *cls) { return GetText(cls, K::Name, 30); }

// Variant records 1..n for the class of ClassBuf and n as its number of
// teams; the stage's variants are to be drawn again.
void BringTeamsTo(int n)
{
    // Only ever adds variant records. Going from 5 to 8 teams appends records for teams 6, 7 and
    // 8; going from 5 to 3 keeps all five and their count, and only CompetitorCount drops to 3.
    const qint32 classId = GetRecordId(rkClass);
    const int old = GetU16(ClassBuf, K::TeamVariantCount);
    if (old < n) {
        ProgressStart(GetLangText(QStringLiteral("vytvoření nové štafety..."), QStringLiteral("creating a new team...")) +
                          QLatin1Char(' ') + ClassName(ClassBuf),
                      n - old);
        const TProgressGuard progress;
        TKeepBuffer keep(rkTeamVariant);
        for (int t = old + 1; t <= n; ++t) {
            ProgressStep(t - old);
            // Clearing before each append keeps values of the previously held record out of the
            // new one.
            ClearTeamVariantRecord();
            SetI16(TeamVariantBuf, TeamVariantField::ClassId, qint16(classId));
            SetI16(TeamVariantBuf, TeamVariantField::TeamNo, qint16(t));
            AppendRecord(rkTeamVariant);
        }
        // Raised after the records have been appended, so the next call starts numbering behind
        // them.
        SetU16(ClassBuf, K::TeamVariantCount, quint16(n));
    }
    SetU16(ClassBuf, K::CompetitorCount, quint16(n));
    ClassBuf[K::VariantsDrawn(CurrentStage)] = 0;
    WriteRecordBack(rkClass);
}

} // namespace

// ---- numbers typed into cells

bool CellWholeNumber(const QString &text, qint64 min, qint64 max, qint64 &value)
{
    // Text that is not a number, an empty cell included, is accepted as 0 without the range test.
    // On a refusal the message has already been shown and value is left unchanged, so callers
    // simply return.
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        value = 0;
        return true;
    }
    // The range is tested after rounding, with halves going away from zero: at a maximum of 20, an
    // input of 20.4 is taken as 20, while 20.5 becomes 21 and is refused.
    const double r = std::round(d);
    if (r < double(min) || r > double(max)) {
        Error(Fill(GetLangText(QStringLiteral("Hodnota musí být v rozsahu %d až %d"),
                               QStringLiteral("Value must be in the range %d to %d")),
                   {QString::number(min), QString::number(max)}));
        return false;
    }
    value = qint64(r);
    return true;
}

double CellRealNumber(const QString &text)
{
    bool ok = false;
    // Accepts a decimal comma, so "12,5" gives 12.5. Text with both separators, such as "1.234,5",
    // turns into "1.234.5", is no number and gives 0.
    const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// ---- classes

bool ClassRunsInStage(const quint8 *cls, int stage)
{
    // Stage n is bit n - 1 of a 16-bit set: the value 5 means stages 1 and 3. The range test comes
    // first so that the shift count stays valid.
    return stage >= 1 && stage <= 16 && ((GetU16(cls, K::StageSet) >> (stage - 1)) & 1);
}

bool ClassCourseIsRelay(const quint8 *cls, int stage)
{
    const int id = ClassCourseId(cls, stage);
    if (id <= 0)
        return false;
    TKeepBuffer keep(rkCourse);
    if (!LoadRecord(rkCourse, id) || IsRecordDeleted(rkCourse))
        return false;
    // A course with one leg also counts as a relay once it has two or more variants.
    return CourseBuf[C::Legs] > 1 || GetI32(CourseBuf, C::VariantCount) >= 2;
}

bool RenameClass(const QString &oldKey, const QString &text, QString &newKey)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return false;
    const qint32 self = GetRecordId(rkClass);
    // The search by name may load other classes into ClassBuf, so the edited record and its number
    // are put back right after it.
    std::vector<quint8> copy(ClassBuf, ClassBuf + ClassBufSize);
    const qint32 found = FindClassByName(name);
    std::memcpy(ClassBuf, copy.data(), copy.size());
    SetRecordId(rkClass, self);
    // A name that finds this same class is refused without a message, since there is nothing to
    // change; only another class with that name is reported.
    if (found > 0 && found != self)
        Error(GetLangText(QStringLiteral("Tento název již existuje"), QStringLiteral("Name already exist")) +
              QLatin1Char(' ') + name);
    if (found > 0)
        return false;
    SetText(ClassBuf, K::Name, 30, name);
    WriteRecordBack(rkClass);
    ReplaceClassIndexKey(oldKey, name, self);
    newKey = ClassKey(name);
    return true;
}

bool SetClassCompetitorCount(const QString &text)
{
    qint64 n = 0;
    // The upper limit is the largest value the 16-bit field can hold.
    if (!CellWholeNumber(text, 0, WordMax, n))
        return false;
    // For a course that is no relay the number is merely stored. A relay needs a variant record
    // for each team, so it has a lower limit and goes through BringTeamsTo.
    if (!ClassCourseIsRelay(ClassBuf, CurrentStage)) {
        SetU16(ClassBuf, K::CompetitorCount, quint16(n));
        WriteRecordBack(rkClass);
        return true;
    }
    if (n > MaxTeamsInClass) {
        Warn(Fill(GetLangText(QStringLiteral("Počet štafet v kategorii může být max. %d"),
                              QStringLiteral("Number of teams in a class can be max. %d")),
                  {QString::number(MaxTeamsInClass)}));
        return false;
    }
    BringTeamsTo(int(n));
    return true;
}

bool SetClassCombinedCount(const QString &text)
{
    bool ok = false;
    // Stricter than CellWholeNumber: an empty cell or "2.5" is refused silently instead of being
    // taken as 0 or rounded. The second check only supplies the range test and its message.
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return false;
    qint64 value = n;
    if (!CellWholeNumber(QString::number(n), 0, MaxCombinedLegs, value))
        return false;
    ClassBuf[K::CombinedCount(CurrentStage)] = quint8(value);
    WriteRecordBack(rkClass);
    // Opened after the write, because the editor is given only the record number and not the
    // buffer.
    if (value > 0 && CoursesPorts.ShowCombinedLegsEditor)
        CoursesPorts.ShowCombinedLegsEditor(GetRecordId(rkClass));
    return true;
}

void SetClassStage(bool on)
{
    quint16 set = GetU16(ClassBuf, K::StageSet);
    // Needs CurrentStage in 1 to 16. In stage 3 the bit is 4, so switching it off turns a set of 5
    // into 1.
    const quint16 bit = quint16(1u << (CurrentStage - 1));
    set = on ? quint16(set | bit) : quint16(set & ~bit);
    SetU16(ClassBuf, K::StageSet, set);
    // Leaving the stage also drops its course, so a class switched on again starts without one.
    if (!on)
        SetI16(ClassBuf, K::CourseId(CurrentStage), 0);
    WriteRecordBack(rkClass);
}

// One run record that is not deleted and carries this class number is enough to refuse; the scan
// stops there and names that competitor.
bool ClassMayBeDeleted()
{
    const qint32 self = GetRecordId(rkClass);
    const QString name = ClassName(ClassBuf);
    TKeepBuffer keep(rkRun);
    ProgressStart(GetLangText(QStringLiteral("Kontroluji závodníky ..."), QStringLiteral("Check competriors ...")),
                  RecordCount(rkRun));
    const TProgressGuard progress;
    int step = 0;
    for (qint32 r = FirstRecord(rkRun); r > 0; r = NextRecord(rkRun)) {
        ProgressStep(++step);
        ReadRecordInPlace(rkRun);
        if (IsRecordDeleted(rkRun) || GetU16(RunBuf, RunField::ClassId) != self)
            continue;
        Warn(Fill(GetLangText(QStringLiteral("Závodník ID %s má používá kategorii %s"),
                              QStringLiteral("Competitor ID %s uses class %s")),
                  {QString::number(GetU16(RunBuf, RunField::CompetitorId)), name}));
        return false;
    }
    return true;
}

// All checks run before ClassBuf is touched, so a refused text leaves the stored list as it was.
bool SetClassOmittedLegs(const QString &text)
{
    for (const QChar c : text)
        if (!c.isDigit() && c != QLatin1Char(',')) {
            Error(GetLangText(QStringLiteral("Neplatný znak"), QStringLiteral("Invalid character")) +
                  QLatin1Char(' ') + c);
            return false;
        }
    std::vector<int> legs;
    int previous = 0;
    // Empty parts are skipped: "1,,3" reads as 1 and 3, and an empty text clears the list.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        int leg = part.toInt(&ok);
        // Digits that do not fit an int become a number just above the limit, so the message about
        // too high a leg number appears.
        if (!ok)
            leg = MaxOmittedLegNumber + 1;
        if (int(legs.size()) == MaxOmittedLegs) {
            Error(GetLangText(QStringLiteral("Počet úseků může být max."), QStringLiteral("Number of legs can be max.")) +
                  QLatin1Char(' ') + QString::number(MaxOmittedLegs));
            return false;
        }
        if (leg > MaxOmittedLegNumber) {
            Error(GetLangText(QStringLiteral("Číslo úseku je větší jak"), QStringLiteral("Number of leg is higher than")) +
                  QLatin1Char(' ') + QString::number(MaxOmittedLegNumber));
            return false;
        }
        // previous starts at 0, so this also refuses leg 0 and repeats: "3,3" reports [ 3 >= 3 ].
        if (leg <= previous) {
            Error(GetLangText(QStringLiteral("Pořadí úseků musí být rostoucí"),
                              QStringLiteral("Sequence of legs must be ascending")) +
                  QStringLiteral(" [ ") + QString::number(previous) + QStringLiteral(" >= ") + part + QStringLiteral(" ]"));
            return false;
        }
        legs.push_back(leg);
        previous = leg;
    }
    for (size_t j = 0; j < legs.size(); ++j)
        ClassBuf[K::OmittedLeg(CurrentStage, int(j) + 1)] = quint8(legs[j]);
    // A 0 ends a list that is not full, and older entries may remain behind it. Storing 3 over 2,
    // 4, 6 leaves 3, 0, 6, which ClassOmittedLegsText reads as "3".
    if (legs.size() < size_t(MaxOmittedLegs))
        ClassBuf[K::OmittedLeg(CurrentStage, int(legs.size()) + 1)] = 0;
    WriteRecordBack(rkClass);
    return true;
}

QString ClassOmittedLegsText(const quint8 *cls, int stage)
{
    QStringList legs;
    for (int j = 1; j <= MaxOmittedLegs && cls[K::OmittedLeg(stage, j)] != 0; ++j)
        legs << QString::number(cls[K::OmittedLeg(stage, j)]);
    return legs.join(QLatin1Char(','));
}

void SetClassStartInterval(int col, double value)
{
    const int s = CurrentStage;
    // Column 5 is the first start, column 6 the interval, and any other column the last start.
    const int field = col == 5 ? K::FirstStart(s) : col == 6 ? K::StartInterval(s) : K::LastStart(s);
    SetReal(ClassBuf, field, value);
    // A new first start or interval moves the last start; a new last start leaves the other two
    // alone. First start 10, interval 2 and 6 competitors give 10 + 2 * 5 = 20.
    if (col == 5 || col == 6) {
        const double first = GetReal(ClassBuf, K::FirstStart(s));
        const double last =
            first + GetReal(ClassBuf, K::StartInterval(s)) * (GetU16(ClassBuf, K::CompetitorCount) - 1);
        // With no competitors the factor is -1 and the result lies before the first start, so the
        // first start is used instead.
        SetReal(ClassBuf, K::LastStart(s), last < first ? first : last);
    }
    WriteRecordBack(rkClass);
}

// Fees are kept per stage only in modes above 1; otherwise the values of stage 1 serve every
// stage.
int FeeStage() { return EventBuf[EventField::MultiStageFeeMode] > 1 ? CurrentStage : 1; }

bool ChooseReportTemplate(QString &name)
{
    QString file;
    if (!ExecuteFileDialog(GetLangText(QStringLiteral("Vyber sestavu"), QStringLiteral("Select report")), file,
                           QStringLiteral("VESK reports (*.vre)|*.vre;*.VRE;*.Vre"), GetReportsFolder(), false))
        return false;
    // Only the bare file name is kept, without folder and last extension: "start.list.vre" gives
    // "start.list". The caller's name changes only when the result is true.
    const QString chosen = QFileInfo(file).completeBaseName();
    if (chosen.size() > MaxTemplateName) {
        Warn(Fill(GetLangText(QStringLiteral("Délka názvu souboru sestavy může být max. %d znaků"),
                              QStringLiteral("Length of the report name can be max. %d characters")),
                  {QString::number(MaxTemplateName)}));
        return false;
    }
    name = chosen;
    return true;
}

// True says that the class has a count of combined legs, even when no editor is installed to show
// them.
bool OpenCombinedLegs()
{
    if (ClassCombinedCount(ClassBuf, CurrentStage) > 0) {
        if (CoursesPorts.ShowCombinedLegsEditor)
            CoursesPorts.ShowCombinedLegsEditor(GetRecordId(rkClass));
        return true;
    }
    Warn(Fill(GetLangText(QStringLiteral("Kategorie %s nemá zadán počet úseků pro kombinované štafety"),
                          QStringLiteral("It has not been entered number of legs for combine teams in class %s")),
              {ClassName(ClassBuf)}));
    return false;
}

// ---- courses

bool RenameCourse(const QString &oldKey, const QString &text, QString &newKey)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return false;
    const qint32 self = GetRecordId(rkCourse);
    std::vector<quint8> copy(CourseBuf, CourseBuf + CourseBufSize);
    // Names need to be unique only within the current stage. As with classes, the search may
    // replace the buffer, so it is restored afterwards.
    const qint32 found = FindCourseByName(CurrentStage, name);
    std::memcpy(CourseBuf, copy.data(), copy.size());
    SetRecordId(rkCourse, self);
    if (found > 0 && found != self)
        Error(GetLangText(QStringLiteral("Tento název již existuje"), QStringLiteral("Name already exist")) +
              QLatin1Char(' ') + name);
    if (found > 0)
        return false;
    SetText(CourseBuf, C::Name, 30, name);
    WriteRecordBack(rkCourse);
    // Course keys are built from stage and name; the first two characters of the old key are cut
    // off before the name is passed on.
    ReplaceCourseIndexKey(oldKey.mid(2), name, self);
    RebuildIndexFiles(rkCourse);
    newKey = CourseKey(CurrentStage, name);
    if (CoursesPorts.RefillToolBarCourses)
        CoursesPorts.RefillToolBarCourses();
    return true;
}

bool CourseMayBeDeleted()
{
    const qint32 self = GetRecordId(rkCourse);
    const QString courseName = GetText(CourseBuf, C::Name, 30);
    TKeepBuffer keep(rkClass);
    const qint32 last = LastRecordNo(rkClass);
    ProgressStart(GetLangText(QStringLiteral("Kontroluji kategorie ..."), QStringLiteral("Check classes ...")), last);
    const TProgressGuard progress;
    for (qint32 n = 1; n <= last; ++n) {
        ProgressStep(int(n));
        if (!LoadRecord(rkClass, n) || IsRecordDeleted(rkClass))
            continue;
        // A class that does not run in the current stage does not block the deletion, even if it
        // still holds this course number.
        if (!ClassRunsInStage(ClassBuf, CurrentStage) || ClassCourseId(ClassBuf, CurrentStage) != self)
            continue;
        Warn(Fill(GetLangText(QStringLiteral("Kategorie %s používá trať %s"), QStringLiteral("Class %s uses course %s")),
                  {ClassName(ClassBuf), courseName}));
        return false;
    }
    return true;
}

int WinnerTime(const quint8 *course)
{
    // The pace is stored multiplied by 100: length 5.2 and pace 650 give 33.8, rounded to 34.
    return int(std::lround(GetReal(course, C::Length) * GetU16(course, C::WinnerPace) / 100.0));
}

bool WinnerTimeOutOfLimits(const quint8 *course)
{
    const int t = WinnerTime(course);
    // Both limits are themselves allowed, and the rounded time is compared: at a maximum of 34, a
    // computed 34.4 still passes.
    return t < GetU16(course, C::WinnerTimeMin) || t > GetU16(course, C::WinnerTimeMax);
}

// ---- point objects

QString PointObjectLabel(int number)
{
    struct TRange {
        int first, last;
        const char *czech, *english;
    };
    // The ranges do not overlap, so their order is free. Numbers in the gaps, controls such as 45
    // among them, are returned without a suffix.
    static const TRange ranges[] = {
        {1, 10, "Start", "Start"},        {11, 20, "Vým.", "Exch."},   {21, 30, "Cíl", "Fin."},
        {601, 601, "Tit.", "Tit."},       {605, 605, "Pikt.", "Desc."}, {620, 620, "Pero", "Pen"},
        {621, 630, "Líc.", "Reg."},       {651, 700, "Prů.", "Cros."},  {701, 750, "Obč.", "Ref."},
        {751, 800, "Pr.P.", "F.Aid"},     {801, 850, "Text", "Text"},   {901, 1000, "Bod", "Point"},
    };
    // Number and suffix are joined without a space: 12 becomes "12Exch." in English. The Czech
    // texts hold accented letters and therefore need the UTF-8 conversion.
    for (const TRange &r : ranges)
        if (number >= r.first && number <= r.last)
            return QString::number(number) + GetLangText(QString::fromUtf8(r.czech), QString::fromLatin1(r.english));
    return QString::number(number);
}

} // namespace vesk
