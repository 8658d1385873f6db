/*
 * Brings split times, results and control positions from files of other programs into the current
 * stage of the event. The passes run inside RunPass, which turns a failure into a message. The
 * result readers cut one line at a time into the shared ImportFields, then find or append the
 * course, class and club and add the competitor with the run, splits and punches. The OE reader
 * stores straight from the columns, while the WOC readers fill a TSplitImportRecord first. Records
 * are edited in shared buffers, so each must be loaded before it is changed and written before the
 * buffer serves another.
 */
#include "analysis/AnalysisImports.h"

#include "courses/CourseFiles.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/CourseRecord.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/EntriesPorts.h"
#include "entries/ResultPasses.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/SiCard.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "results/CardReadout.h"
#include "results/RunResult.h"
#include "analysis/AnalysisPorts.h"
#include "courses/CoursesPorts.h"
#include "courses/CoursesNotifier.h"

#include <QFile>
#include <QStringDecoder>
#include <cmath>

namespace vesk {

// The columns of the line split last, counted from 1; slot 0 stays empty. The next SplitCsvLine
// overwrites them, so a value needed longer has to be copied.
std::array<QString, ImportFieldSlots> ImportFields;
int ImportFieldCount = 0;

using namespace analysis_import;

// A byte order mark settles the matter as UTF-8 whatever follows. Without one, a single decoding
// error sends the whole text to the code page, never just the part that failed.
QString ImportFileText(const QByteArray &bytes)
{
    const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.startsWith(mark))
        return QString::fromUtf8(bytes.mid(mark.size()));
    // Text of a code page is seldom valid UTF-8 once it holds a letter
    // beyond ASCII; plain ASCII reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is turned into a QString, so this must stay a
    // QString and come before hasError is asked.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromCodePage(bytes) : text;
}

namespace analysis_import {

// Gives false without a message for an empty name or a file that does not exist, and throws when a
// file is there but cannot be opened or read. The list is emptied first, so no old lines survive
// either way.
bool ReadLines(const QString &fileName, QStringList &lines)
{
    lines.clear();
    QFile f(fileName);
    if (fileName.isEmpty() || !f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(GetLangText(QStringLiteral("Soubor %1 nelze otevřít: %2"),
                                      QStringLiteral("Cannot open the file %1: %2"))
                              .arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll has no way to report a failure, so the error state is asked afterwards; otherwise a
    // file cut short by a read error would be imported as if complete.
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(GetLangText(QStringLiteral("Soubor %1 nelze číst: %2"),
                                      QStringLiteral("Cannot read the file %1: %2"))
                              .arg(fileName, f.errorString()));
    lines = ImportFileText(bytes).split(QLatin1Char('\n'));
    // The split is at the line feed alone, so a file with CR LF line ends leaves a carriage return
    // on each line.
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line feed makes one empty piece after it, which is no line: "a", "b" and a closing
    // line feed give two lines, and an empty file gives none. Empty lines before it stay, so line
    // numbers remain right.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

QString ChooseImportFile(const QString &filter)
{
    // The same string carries the filter in and the chosen path out. An empty result means that
    // nothing was chosen.
    QString fileName = filter;
    if (!FileDialogInDir(GetLangText(QStringLiteral("Import mezičasů"), QStringLiteral("Import of splittimes")),
                         fileName, GetImportFolder(), false)
        || fileName.isEmpty())
        return QString();
    RememberExportFolder(fileName);
    return fileName;
}

// Only tells the user; the caller has to leave the line out itself.
void WarnTooMany(int lineNo, int count)
{
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Řádek %1: příliš mnoho kontrol nebo ražení (%2), řádek nebyl načten."),
                             QStringLiteral("Line %1: too many controls or punches (%2), the line was not imported."))
                     .arg(lineNo)
                     .arg(count),
                 mtWarning, mbOK);
}

// Reads the text as a real number and rounds it, so 12.6 gives 13. What does not fit an int gives
// 0, since converting it would be undefined; callers thus see a far too big number as if there
// were none.
int FileInt(const QString &text)
{
    const double v = std::nearbyint(StrToReal(text.trimmed()));
    return std::fabs(v) < 2147483647.0 ? int(v) : 0;
}

// The leg that ends at position p, from two times counted from the start. The first leg is the
// time itself; later 12.10 after 5.40 gives 6.30. A missing punch at either end leaves the leg
// without a time.
double LegTime(double previous, double current, int p)
{
    if (p == 1)
        return current;
    if (current == NoPunchTime || previous == NoPunchTime)
        return NoPunchTime;
    return SubtractTimes(current, previous);
}

// Reads the competitor's run of the current stage and gives its id, or 0 when there is none.
// Callers go on to change RunBuf, so a result of 0 must be checked before anything is written.
qint32 LoadStageRun(qint32 competitorId)
{
    return ReadDataBackCasEtaZav(CurrentStage, competitorId) ? GetRecordId(rkRun) : 0;
}

// Closes a pass: the point objects are completed, the progress ended and the views told before the
// places are worked out, and the message comes last, when the event is in its final state.
void FinishImport(bool announce)
{
    // Courses made by AppendCourse start with code 1 and end with code 21, so both point objects
    // must exist; types 2 and 3 are the start and the finish.
    EnsureImportControl(1, 2);
    EnsureImportControl(21, 3);
    ProgressStop();
    emit CoursesNotifier().MapViewChanged();
    // The ports are optional functions, and calling an empty one would throw.
    if (CoursesPorts.FillCourseList)
        CoursesPorts.FillCourseList();
    if (AnalysisPorts.AnalysisImportUpdateFromEvent)
        AnalysisPorts.AnalysisImportUpdateFromEvent();
    CalculatePlaces();
    const QString done = GetLangText(QStringLiteral("Import ukončen"), QStringLiteral("Import has finished"));
    const TImportTextWatch *watch = TImportTextWatch::Active();
    // Texts that were changed on the way in turn the closing message into a warning with their
    // summary. With announce off the plain message is dropped, but the watch is still reported.
    if (announce && watch && watch->Changed())
        MyMessageDlg(QString(), done + QLatin1Char('\r') + watch->Summary(), mtWarning, mbOK);
    else if (announce)
        MyMessageDlg(QString(), done, mtInformation, mbOK);
    else if (watch)
        SayImportTexts(*watch, done);
}

namespace {
// The innermost scope alive, or null outside a pass. The name keys below depend on it.
TImportScope *ActiveScope = nullptr;
} // namespace

// Scopes nest: each one remembers the scope before it and its destructor puts that back. They must
// therefore end in the reverse order of their start, as local variables do.
TImportScope::TImportScope() : m_outer(ActiveScope) { ActiveScope = this; }
TImportScope::~TImportScope() { ActiveScope = m_outer; }
TImportScope *TImportScope::Active() { return ActiveScope; }

// The form of a name used both to look a course up and to store it. Both sides have to go through
// the key, or the second line of a course would not find the record made for the first and would
// append another.
QString CourseNameKey(const QString &name)
{
    return ActiveScope ? ActiveScope->Courses.Key(name) : StoredText(name, CourseNameChars);
}

QString ClassNameKey(const QString &name)
{
    return ActiveScope ? ActiveScope->Classes.Key(name) : StoredText(name, ClassNameChars);
}

// The 40 characters are those of the name field that AppendClub fills.
QString ClubNameKey(const QString &name) { return ActiveScope ? ActiveScope->ClubNames.Key(name) : StoredText(name, 40); }

// Appends a class and gives its id. With a courseId of 0 the class has no course in this stage
// yet, and the caller has to link one.
qint32 AppendClass(const QString &name, qint32 courseId)
{
    ClearClassRecord();
    SetText(ClassBuf, ClassField::Name, ClassNameChars, name);
    if (courseId > 0)
        SetI16(ClassBuf, ClassField::CourseId(CurrentStage), qint16(courseId));
    AppendRecord(rkClass);
    const qint32 id = GetRecordId(rkClass);
    // If the buffer gives no id, the record just appended is taken to be the last one. AppendClub
    // and AppendCourse do the same.
    return id > 0 ? id : MaxRecordNo(rkClass);
}

// A club without a short name is given the number its record is about to get: after 57 clubs that
// is "58".
qint32 AppendClub(const QString &shortName, const QString &name, const QString &country)
{
    const qint32 next = MaxRecordNo(rkClub) + 1;
    // Club lists and mail go by short name: another club's is not taken.
    QString shortText = shortName.isEmpty() ? QString::number(next) : shortName;
    // The comparison uses the short name in its stored form of 10 characters, because two longer
    // names can be the same once stored.
    if (FindClubByShortName(StoredText(shortText, 10)) > 0)
        shortText = UniqueClubShortName(shortText);
    ClearClubRecord();
    SetText(ClubBuf, ClubField::ShortName, 10, shortText);
    SetText(ClubBuf, ClubField::Name, 40, name);
    SetText(ClubBuf, ClubField::Country, 3, country.trimmed());
    AppendRecord(rkClub);
    const qint32 id = GetRecordId(rkClub);
    return id > 0 ? id : MaxRecordNo(rkClub);
}

// Calls back for each line after the header that is not blank, with its columns already in
// ImportFields. The number passed counts from 1 and includes the header and blank lines, so
// messages point at the right place in the file. The result is false only when ReadLines finds no
// file; errors leave as exceptions.
bool ForEachCsvLine(const QString &fileName, const QString &progressText, const std::function<void(int lineNo)> &line)
{
    QStringList lines;
    if (!ReadLines(fileName, lines))
        return false;
    // The progress is not ended here; FinishImport or the guard in RunPass does that.
    ProgressStart(progressText, EstimateLineCount(fileName) + 5);
    // The first line is a header.
    for (int i = 1; i < lines.size(); ++i) {
        ProgressStep(i + 1);
        const QString text = lines[i].trimmed();
        if (text.isEmpty())
            continue;
        SplitCsvLine(text, QLatin1Char(';'));
        line(i + 1);
    }
    return true;
}

} // namespace analysis_import

namespace {

// A whole number that must be one: a text that is not ends the import.
int StrictInt(const QString &text, int lineNo)
{
    bool ok = false;
    // Stricter than FileInt: an empty text or 12.5 is refused instead of being rounded or read as
    // 0.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(GetLangText(QStringLiteral("Řádek %1: '%2' není platné celé číslo"),
                                        QStringLiteral("Line %1: '%2' is not a valid integer value"))
                                .arg(lineNo)
                                .arg(text));
    return v;
}

// Codes of point objects are 16-bit; anything else is no code.
int CodeOf(const QString &text)
{
    // FileInt gives 0 for numbers beyond an int, and the range check does the rest: 70000 becomes
    // 0, not its lower 16 bits.
    const int v = FileInt(text);
    return v > 0 && v <= 0xFFFF ? v : 0;
}

// Changes RunBuf only; the value is lost unless WriteRecordInPlace follows.
void SetRunTime(int off, double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    WritePackedTime(RunBuf, off, p);
}

// The time parsers have no separate result for an empty column, so a time of 0 from the file
// counts as no punch.
double ZeroToNone(double t) { return t == 0 ? NoPunchTime : t; }

// Runs a pass; an error of the file or of a strict number ends it with a
// message, and what was stored stays.
void RunPass(const std::function<void()> &pass)
{
    // Guard and scope live outside the try, so they last for the whole pass and are undone however
    // it ends. One scope for all lines keeps the name keys of a file together.
    const TProgressGuard progress;
    TImportScope scope;
    try {
        pass();
    } catch (const EVeskError &e) {
        // The progress is ended before the message box opens.
        ProgressStop();
        MyMessageDlg(QString(), e.message(), mtError, mbOK);
    }
}

// Appends a course and gives its id. The codes are taken from index 1 to n, slot 0 is not read, so
// n may be at most 71. The caller makes the point objects for the codes.
qint32 AppendCourse(const QString &name, double length, int climb, const std::array<int, 72> &codes, int n)
{
    ClearCourseRecord();
    SetText(CourseBuf, CourseField::Name, CourseNameChars, name);
    SetReal(CourseBuf, CourseField::Length, length);
    SetU16(CourseBuf, CourseField::Climb, quint16(climb));
    SetU16(CourseBuf, CourseField::ControlCount, quint16(n));
    SetI16(CourseBuf, CourseField::Positions, qint16(n));
    SetU16(CourseBuf, CourseField::Code(0, 1), 1);
    for (int p = 1; p <= n; ++p)
        SetU16(CourseBuf, CourseField::Code(p, 1), quint16(codes[size_t(p)]));
    // Start and finish lie around the n controls: with n = 2 and the codes 31 and 45, positions 0
    // to 3 hold 1, 31, 45 and 21.
    SetU16(CourseBuf, CourseField::Code(n + 1, 1), 21);
    // Start and finish are included, as each position of an imported course is a shared one.
    for (int p = 0; p <= n + 1; ++p)
        CourseBuf[CourseField::SharedPosition(p)] = 1;
    AppendRecord(rkCourse);
    const qint32 id = GetRecordId(rkCourse);
    return id > 0 ? id : MaxRecordNo(rkCourse);
}

// The OE column set of a layout.
struct TOeColumns {
    // Column numbers, counted from 1 as in ImportField. A FirstName of 0 means that the surname
    // column is used as the whole name. From FirstPunch on, the columns come in pairs of a code
    // and a time.
    int Card, Surname, FirstName, Start, Finish, Result, Classifier, Club, Club2, Country, Class, Course, Length,
        Climb, Controls, FirstPunch;
};
constexpr TOeColumns Oe2000Columns{2, 4, 0, 8, 9, 10, 11, 13, 14, 15, 17, 38, 39, 40, 41, 45};
constexpr TOeColumns Oe2003Columns{2, 4, 5, 10, 11, 12, 13, 16, 17, 18, 19, 40, 41, 42, 43, 47};

// Why the lines (the header first) are no OE results file of the layout;
// empty when they are one. Every line is looked at before anything is
// stored: a wrong file must not leave junk competitors behind.
QString OeFileFault(const QStringList &lines, const TOeColumns &c)
{
    // A file of the layout names every column up to the first punch in its
    // header, and every result line holds them up to the number of controls.
    const int headerColumns = c.FirstPunch - 1;
    if (lines.isEmpty())
        return GetLangText(QStringLiteral("soubor je prázdný"), QStringLiteral("the file is empty"));
    SplitCsvLine(lines.first().trimmed(), QLatin1Char(';'));
    // For OE2000 the first punch is in column 45, so the header needs 44 columns, while a result
    // line needs 41, up to its number of controls. Runners without punches thus pass.
    if (ImportFieldCount < headerColumns)
        return GetLangText(QStringLiteral("hlavička má %1 sloupců, potřeba je aspoň %2"),
                           QStringLiteral("the header has %1 columns, at least %2 are needed"))
            .arg(ImportFieldCount)
            .arg(headerColumns);
    int results = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QString text = lines[i].trimmed();
        if (text.isEmpty())
            continue;
        SplitCsvLine(text, QLatin1Char(';'));
        const QString line = GetLangText(QStringLiteral("řádek %1: "), QStringLiteral("line %1: ")).arg(i + 1);
        if (ImportFieldCount < c.Controls)
            return line + GetLangText(QStringLiteral("%1 sloupců, potřeba je aspoň %2"),
                                      QStringLiteral("%1 columns, at least %2 are needed"))
                              .arg(ImportFieldCount)
                              .arg(c.Controls);
        bool whole = false;
        // Checked strictly here because ImportOeLine reads the same column with FileInt, which
        // would round a number or turn it into 0 without a word.
        const int controls = ImportField(c.Controls).trimmed().toInt(&whole);
        if (!whole || controls < 0)
            return line + GetLangText(QStringLiteral("počet kontrol (sloupec %1) '%2' není celé číslo"),
                                      QStringLiteral("the number of controls (column %1) '%2' is not a whole number"))
                              .arg(c.Controls)
                              .arg(ImportField(c.Controls));
        if (ImportField(c.Class).trimmed().isEmpty() || ImportField(c.Course).trimmed().isEmpty())
            return line + GetLangText(QStringLiteral("chybí kategorie nebo trať (sloupce %1 a %2)"),
                                      QStringLiteral("the class or the course is missing (columns %1 and %2)"))
                              .arg(c.Class)
                              .arg(c.Course);
        ++results;
    }
    // A header alone is refused too, as blank lines are not counted as results.
    if (results == 0)
        return GetLangText(QStringLiteral("soubor nemá žádný řádek výsledků"), QStringLiteral("the file holds no result line"));
    return QString();
}

// Stores one result line in the order the records depend on each other: course, class and club are
// found by name or appended, then come the competitor, the punches under the card number, the
// splits and finally the run. It relies on OeFileFault having passed the file.
void ImportOeLine(const TOeColumns &c, int lineNo)
{
    const int n = FileInt(ImportField(c.Controls));
    // Course.
    const QString courseName = CourseNameKey(ImportField(c.Course));
    qint32 courseId = FindCourseByName(CurrentStage, courseName);
    if (courseId <= 0) {
        // The limit matters only for a new course, whose codes go into a fixed array. The check
        // comes before anything of the line is stored, so a refused line leaves nothing behind.
        if (n < 0 || n > MaxImportCourseControls) {
            WarnTooMany(lineNo, n);
            return;
        }
        std::array<int, 72> codes{};
        for (int p = 1; p <= n; ++p) {
            // Codes stand in every second column: in OE2000 the third control has its code in 45 +
            // 4 = 49 and its time in 50.
            codes[size_t(p)] = CodeOf(ImportField(c.FirstPunch + 2 * (p - 1)));
            EnsureImportControl(codes[size_t(p)], 1);
        }
        courseId = AppendCourse(courseName, StrToReal(ImportField(c.Length)), FileInt(ImportField(c.Climb)), codes, n);
    }
    LoadRecord(rkCourse, courseId);
    // The splits follow the stored course, not the count on this line, which may differ when the
    // course was already there. The clamp bounds the loop below against a bad record.
    const int courseControls = std::clamp(int(GetU16(CourseBuf, CourseField::ControlCount)), 0, MaxImportCourseControls);

    // Class.
    const QString className = ClassNameKey(ImportField(c.Class));
    qint32 classId = FindClassByName(className);
    // Only a new class is tied to the course; one that exists keeps the course it has.
    if (classId <= 0)
        classId = AppendClass(className, courseId);

    // Club.
    const QString clubName = ImportField(c.Club);
    qint32 clubId = FindClubByName(clubName);
    if (clubId <= 0)
        clubId = AppendClub(QString(), clubName + QLatin1Char(' ') + ImportField(c.Club2), ImportField(c.Country));

    const QString name = c.FirstName > 0 ? ImportField(c.FirstName) + QLatin1Char(' ') + ImportField(c.Surname)
                                         : ImportField(c.Surname);
    const qint32 competitorId = AddCompetitor(0, 0, clubId, name, 2, classId);
    const qint32 cardNo = FileInt(ImportField(c.Card));
    const double start = ParseTimeText(ImportField(c.Start));

    // Punches: pairs of code and time from the start.
    int r = 0;
    // How many full pairs the line holds: 50 columns in OE2000 give (51 - 45) / 2 = 3, while 49
    // give 2, as a last code without a time is no pair. A line that ends before the punches gives
    // no pass through the loop.
    const int pairs = (ImportFieldCount + 1 - c.FirstPunch) / 2;
    for (int p = 1; p <= pairs && r < MaxCardPunches; ++p) {
        const int code = CodeOf(ImportField(c.FirstPunch + 2 * (p - 1)));
        if (code == 0)
            continue;
        // Counts the punches stored, not the pairs read, so numbering has no gaps where a pair
        // without a code was skipped. The run's punch count is taken from it.
        ++r;
        const double t = ParseTimeText(ImportField(c.FirstPunch + 2 * p - 1));
        // The file counts from the runner's start, the punch record holds race time: a start of
        // 60.00 and a punch at 5.30 give 65.30. A time of 0 is stored as missing instead of as the
        // start time.
        AddPunchRecord(CurrentStage, cardNo, 0, r, code, t == 0 ? NoPunchTime : AddTimes(start, t));
        EnsureImportControl(code, 1);
    }

    // Splits by the course's positions, the finish last.
    const qint32 runId = LoadStageRun(competitorId);
    const double finish = ParseTimeText(ImportField(c.Finish));
    double previous = 0;
    // One step more than there are controls: the last position is the finish, whose time is the
    // finish less the start, as both are race times.
    for (int p = 1; p <= courseControls + 1; ++p) {
        const double t = ZeroToNone(p <= courseControls ? ParseTimeText(ImportField(c.FirstPunch + 2 * p - 1))
                                                        : SubtractTimes(finish, start));
        const double leg = LegTime(previous, t, p);
        if (runId > 0 && t >= 0)
            StoreSplitTime(CurrentStage, runId, p, t, leg);
        // A missing time is carried on as well, so LegTime gives no time to the leg after a gap;
        // keeping the older time would pass two legs off as one.
        previous = t;
    }

    double result = ParseTimeText(ImportField(c.Result));
    // Each classifier other than 0 ends as a mispunch, and the result time in the file is then
    // ignored.
    if (FileInt(ImportField(c.Classifier)) != 0)
        result = rsMispunch;
    // The run is read again so that the fields below go into this competitor's record, whatever
    // the storing of splits has left in RunBuf. Without a run the line ends here, with competitor
    // and punches already stored.
    if (!ReadDataBackCasEtaZav(CurrentStage, competitorId))
        return;
    SetU16(RunBuf, RunField::Stage, quint16(CurrentStage));
    SetI32(RunBuf, RunField::CardNo, cardNo);
    SetU8(RunBuf, RunField::PunchCount, quint8(r));
    SetRunTime(RunField::StartTime, start);
    SetRunTime(RunField::RunTime, result);
    SetRunTime(RunField::FinishTime, finish);
    WriteRecordInPlace(rkRun);
}

// Fills the record from the current line of a WOC 2003 file.
void ReadWocTextLine(TSplitImportRecord &rec, const QString &className, int n)
{
    // Time columns use a colon between the parts and a dot before the fraction.
    const auto woc = [](int i) { return ParseWocTime(ImportField(i), QLatin1Char(':'), QLatin1Char('.')); };
    // The caller uses one record for all lines, so values of the runner before have to go first.
    ClearSplitImportRecord(rec);
    const double start = woc(15);
    const double finish = woc(16);
    double previous = 0;
    // Codes stand in columns 21, 23 and on, times in 22, 24 and on; position n + 1 is the finish
    // and has no punch. The caller's limit on n keeps the index within the arrays.
    for (int p = 1; p <= n + 1; ++p) {
        // Minutes.seconds subtract as times (40:10 after 5:30 is 34:40); a
        // runner without a finish time has no finish split.
        const double t = ZeroToNone(p <= n ? woc(20 + 2 * p) : finish == 0 ? 0 : SubtractTimes(finish, start));
        rec.AbsTimes[size_t(p)] = t;
        // A negative time has no leg before it.
        rec.LegTimes[size_t(p)] = t < 0 ? NoPunchTime : LegTime(previous, t, p);
        previous = t;
        if (p <= n) {
            rec.Punches[size_t(p)].Code = CodeOf(ImportField(19 + 2 * p));
            // AbsTimes count from the start, but punches are kept in race time, so the start is
            // added; a missing punch must stay missing and not become a sum.
            RealToPackedTime(rec.Punches[size_t(p)].Time, t == NoPunchTime ? NoPunchTime : AddTimes(start, t));
        }
    }
    rec.Name = ImportField(4) + QLatin1Char(' ') + ImportField(5);
    rec.NatCode = ImportField(7);
    rec.ClubName = ImportField(10);
    rec.ClubShortName = ImportField(11);
    rec.ClubCountry = ImportField(11).left(3); // the country is the start of the short name
    rec.ClassName = className;
    // Without a card the number stays 0 from the clearing, and StoreSplitImportRecord puts the
    // competitor's id in its place.
    if (!ImportField(12).isEmpty())
        rec.CardNo = FileInt(ImportField(12));
    if (!ImportField(13).isEmpty())
        rec.StartNo = ImportField(13);
    rec.ControlCount = n;
    RealToPackedTime(rec.Start, start);
    RealToPackedTime(rec.Finish, finish);
    RealToPackedTime(rec.Result, woc(14));
}

} // namespace

// An index outside the slots reads as empty text, so callers may ask for columns that a short line
// does not have.
QString ImportField(int i) { return i >= 1 && i < ImportFieldSlots ? ImportFields[size_t(i)] : QString(); }

// Cuts a line into ImportFields. A quote only switches whether separators count and is itself
// dropped, so a;"b;c";d gives the three columns a, b;c and d. A doubled quote leaves nothing in
// the text.
void SplitCsvLine(const QString &line, QChar separator)
{
    // All slots are emptied, or a short line would show the columns of a longer one before it.
    for (QString &f : ImportFields)
        f.clear();
    ImportFieldCount = 0;
    QString current;
    bool quoted = false;
    const auto store = [&] {
        ++ImportFieldCount;
        // Columns beyond the slots are counted but not kept, so ImportFieldCount can be higher
        // than what ImportField is able to return.
        if (ImportFieldCount < ImportFieldSlots)
            ImportFields[size_t(ImportFieldCount)] = current;
        current.clear();
    };
    for (const QChar ch : line) {
        if (ch == separator && !quoted)
            store();
        else if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else
            current += ch;
    }
    // A last column is stored only if it holds text: "a;b;" counts 2 columns and "a;b;;" counts 3.
    // Checks of ImportFieldCount have to allow for this.
    if (!current.isEmpty())
        store();
}

int CountCharOccurrences(const QString &text, QChar c) { return int(text.count(c)); }

// Gives minutes.seconds from text: 12:34 is 12.34, and 1:05:30 is 60 + 5 + 0.30 = 65.30. More than
// two colons give 0, which the import of splits takes as no punch.
double ParseTimeText(const QString &text)
{
    const int colons = CountCharOccurrences(text, QLatin1Char(':'));
    if (colons < 2)
        return StrToReal(QString(text).replace(QLatin1Char(':'), QLatin1Char('.')));
    if (colons > 2)
        return 0;
    const qsizetype last = text.lastIndexOf(QLatin1Char(':'));
    const qsizetype before = text.lastIndexOf(QLatin1Char(':'), last - 1);
    return FileInt(text.left(before)) * 60.0 + FileInt(text.mid(before + 1, last - before - 1))
        + FileInt(text.mid(last + 1)) / 100.0;
}

// Takes the sign off first, then the fraction, and reads hours, minutes and seconds from the rest.
// The result is minutes.seconds, negative if there was a minus.
double ParseWocTime(const QString &text, QChar timeSeparator, QChar fractionSeparator)
{
    QString rest = text;
    // The minus may stand anywhere, and what comes before it is dropped.
    const qsizetype minus = rest.indexOf(QLatin1Char('-'));
    const bool negative = minus >= 0;
    if (negative)
        rest = rest.mid(minus + 1);
    int fraction = 0;
    const qsizetype f = rest.indexOf(fractionSeparator);
    if (f >= 0) {
        fraction = FileInt(rest.mid(f + 1));
        rest = rest.left(f);
    }
    double value = 0;
    // This counts colons whichever timeSeparator was given, so a text with fewer than two is read
    // as one number: 40:10 becomes 40.10.
    if (CountCharOccurrences(rest, QLatin1Char(':')) < 2) {
        value = StrToReal(rest.replace(QLatin1Char(':'), QLatin1Char('.')));
    } else {
        const int separators = CountCharOccurrences(rest, timeSeparator);
        const qsizetype last = rest.lastIndexOf(timeSeparator);
        if (separators == 1) {
            value = FileInt(rest.left(last)) + FileInt(rest.mid(last + 1)) / 100.0;
        } else if (separators == 2) {
            const qsizetype before = rest.lastIndexOf(timeSeparator, last - 1);
            // With two separators, 2:03:04 gives 120 + 3 + 0.04 = 123.04.
            value = FileInt(rest.left(before)) * 60.0 + FileInt(rest.mid(before + 1, last - before - 1))
                + FileInt(rest.mid(last + 1)) / 100.0;
        } else {
            value = FileInt(rest) / 100.0;
        }
    }
    // Seconds are hundredths in this scale, so a single digit of tenths is a thousandth: 40:10.5
    // gives 40.10 + 0.005 = 40.105.
    if (fraction > 0)
        value += fraction / 1000.0;
    return negative ? -value : value;
}

// Reads a time of day by fixed places: hours at 0, minutes at 3, seconds at 6, two digits each.
// The characters between them are not looked at. A part that is no number or is out of range
// throws, which an empty text does too; only No_Time stands for a missing time.
TClockTime ParseDayTimeText(const QString &text)
{
    if (text.trimmed() == QLatin1String("No_Time"))
        return NoClockTime;
    const auto part = [&text](qsizetype from, qsizetype count, int max) {
        bool ok = false;
        const int v = text.mid(from, count).toInt(&ok);
        if (!ok || v < 0 || v > max)
            throw EConvertError(GetLangText(QStringLiteral("'%1' není platný čas"),
                                            QStringLiteral("'%1' is not a valid time"))
                                    .arg(text));
        return quint8(v);
    };
    TClockTime t;
    t.hour = part(0, 2, 99);
    t.minute = part(3, 2, 99);
    t.second = part(6, 2, 98);
    // Ten characters mean one digit of tenths at the end: 09:05:07.3 gives 30 hundredths. With
    // other lengths the rest is ignored.
    if (text.size() == 10)
        t.hundredths = quint8(part(9, 1, 9) * 10);
    return t;
}

double DayTimeToStageRaceTime(const TClockTime &t, int clockMode)
{
    if (IsNoClock(t))
        return NoPunchTime;
    // The clock as minutes.seconds since midnight: 10:15:30 is 600 + 15 + 0.30 = 615.30, and 50
    // hundredths add 0.005.
    const double time = t.hour * 60.0 + t.minute + t.second / 100.0 + t.hundredths / 10000.0;
    const TClockTime zero{quint8(StageZeroHour(CurrentStage)), quint8(StageZeroMinute(CurrentStage)),
                          quint8(StageZeroSecond(CurrentStage)), 0};
    // Each mode other than 24 is treated as a 12-hour clock. The stage's zero time is what race
    // times count from.
    return clockMode == 24 ? DayTimeToRaceTime24h(zero, time) : DayTimeToRaceTime12h(zero, time);
}

// Points without known coordinates are laid out in rows of ten by their code, so that they do not
// cover each other: code 134 lies at x = 4 * 10 + 250 = 290 and y = 13 * 10 + 250 = 380.
double DefaultPointX(int code) { return (code % 10) * 10.0 + 250.0; }
double DefaultPointY(int code) { return (code / 10) * 10.0 + 250.0; }

void EnsureImportControl(int code, int type)
{
    // A position without a code gets no point object 0.
    if (code <= 0)
        return;
    // A point that already exists is left alone, with the type and place it has.
    if (!LoadControl(CurrentStage, code))
        CreatePointObject(code, type, QString(), DefaultPointX(code), DefaultPointY(code));
}

// Empties a record for the next line. Result and ClubCountry are not touched, so whoever fills the
// record has to set both each time, as the two WOC readers do.
void ClearSplitImportRecord(TSplitImportRecord &r)
{
    r.Name.clear();
    r.NatCode.clear();
    r.ClubName.clear();
    r.ClubShortName.clear();
    r.ClassName.clear();
    r.StartNo.clear();
    r.Punches.fill(TSplitImportPunch{});
    r.AbsTimes.fill(0);
    r.LegTimes.fill(0);
    r.ControlCount = 0;
    r.Start = NoTime;
    r.Finish = NoTime;
    r.CardNo = 0;
}

// Stores one runner read by a WOC reader and gives the run's id, or 0 if there is no run. The file
// names no course, so a new one takes the class name and this runner's controls, and later runners
// of the class then share it.
qint32 StoreSplitImportRecord(const TSplitImportRecord &r, bool withSplits)
{
    // Leaves room for the finish, which sits at index n + 1.
    const int n = std::clamp(r.ControlCount, 0, MaxSplitImportPositions - 1);
    qint32 courseId = 0;
    const QString className = ClassNameKey(r.ClassName);
    const QString courseName = CourseNameKey(r.ClassName);
    qint32 classId = FindClassByName(className);
    if (classId > 0) {
        LoadRecord(rkClass, classId);
        // This may be 0 for a class without a course in this stage; the course is then made below,
        // just as for a new class.
        courseId = ClassCourseId(ClassBuf, CurrentStage);
    } else {
        classId = AppendClass(className, 0);
        courseId = FindCourseByName(CurrentStage, courseName);
    }
    if (courseId <= 0) {
        std::array<int, 72> codes{};
        for (int p = 1; p <= n; ++p) {
            codes[size_t(p)] = r.Punches[size_t(p)].Code;
            EnsureImportControl(codes[size_t(p)], 1);
        }
        // Length and climb are 0, as the record does not carry them.
        courseId = AppendCourse(courseName, 0, 0, codes, n);
    }
    LoadRecord(rkCourse, courseId);
    LoadRecordInPlace(rkClass, classId);
    // Written for old and new classes alike, because a class that was just appended, or had no
    // course, gets its link only here.
    SetI16(ClassBuf, ClassField::CourseId(CurrentStage), qint16(courseId));
    WriteRecordInPlace(rkClass);

    const QString clubName = ClubNameKey(r.ClubName);
    qint32 clubId = FindClubByName(clubName);
    if (clubId <= 0)
        clubId = AppendClub(r.ClubShortName, clubName, r.ClubCountry);

    const qint32 competitorId = AddCompetitor(0, 0, clubId, r.Name, 2, classId);
    // The NatCode is not among the arguments of AddCompetitor, so the record is opened once more
    // to fill it in.
    LoadRecordInPlace(rkCompetitor, competitorId);
    SetText(CompetitorBuf, CompetitorField::NatCode, 10, r.NatCode);
    WriteRecordInPlace(rkCompetitor);

    // Punches are stored under a card number, so a runner without a card gets the competitor id as
    // one.
    const qint32 cardNo = r.CardNo != 0 ? r.CardNo : competitorId;
    const qint32 runId = LoadStageRun(competitorId);
    if (runId <= 0)
        return 0;
    SetU16(RunBuf, RunField::Stage, quint16(CurrentStage));
    SetU8(RunBuf, RunField::PunchCount, quint8(n));
    WritePackedTime(RunBuf, RunField::StartTime, r.Start);
    // A result of less than a minute, 0 included, is taken as no result and stored as a mispunch,
    // with the mark in the minutes.
    WritePackedTime(RunBuf, RunField::RunTime, r.Result.Minutes == 0 ? TPackedTime{rsMispunch, 0, 0} : r.Result);
    WritePackedTime(RunBuf, RunField::FinishTime, r.Finish);
    SetI32(RunBuf, RunField::CardNo, cardNo);
    if (StartNoPerCompetitor()) {
        LoadRecordInPlace(rkCompetitor, competitorId);
        SetStartNoText(r.StartNo);
        WriteRecordInPlace(rkCompetitor);
        LoadStageRun(competitorId);
    } else {
        SetStartNoText(r.StartNo);
    }
    WriteRecordInPlace(rkRun);

    // Splits go in as times from the start, with the finish at n + 1; punches go in as race times
    // and only for the controls. The CSV reader passes false and leaves this to the processing of
    // its readout.
    if (withSplits) {
        for (int p = 1; p <= n + 1; ++p)
            StoreSplitTime(CurrentStage, runId, p, r.AbsTimes[size_t(p)], r.LegTimes[size_t(p)]);
        for (int p = 1; p <= n; ++p)
            AddPunchRecord(CurrentStage, cardNo, 0, p, r.Punches[size_t(p)].Code,
                           PackedTimeToReal(r.Punches[size_t(p)].Time));
    }
    return runId;
}

// Reads lines of code;kind;x;y, without a header and without quotes. It neither calls FinishImport
// nor touches results; it only moves or adds point objects.
void ImportControlsFile(const QString &fileName)
{
    RunPass([&] {
        QStringList lines;
        if (!ReadLines(fileName, lines))
            return;
        ProgressStart(GetLangText(QStringLiteral("Import kontrol"), QStringLiteral("Import controls")),
                      EstimateLineCount(fileName) + 5);
        int lineNo = 0;
        for (const QString &raw : lines) {
            ProgressStep(++lineNo);
            const QString line = raw.trimmed();
            if (line.isEmpty())
                continue;
            const QStringList f = line.split(QLatin1Char(';'));
            const QString kind = f.value(1);
            const int type = kind == QLatin1String("Start") ? 2 : kind == QLatin1String("Finish") ? 3 : 1;
            // Finishes are numbered from 1 in the file but from 21 here, so finish 1 becomes code
            // 21, the one AppendCourse puts at the end of a course.
            const int code = FileInt(f.value(0)) + (type == 3 ? 20 : 0);
            if (code <= 0 || code > 0xFFFF)
                continue;
            const double x = StrToReal(f.value(2));
            const double y = StrToReal(f.value(3));
            // A known point is only moved and keeps its type; the kind in the file matters for new
            // points alone.
            if (LoadControl(CurrentStage, code)) {
                SetReal(ControlBuf, ControlField::X, x);
                SetReal(ControlBuf, ControlField::Y, y);
                WriteRecordInPlace(rkControl);
            } else {
                CreatePointObject(code, type, QString(), x, y);
            }
        }
        EnsureImportControl(1, 2);
        EnsureImportControl(21, 3);
    });
}

// Nothing is stored until the whole file has passed OeFileFault and the user has had the chance to
// save. The lines are then read from the file a second time by ForEachCsvLine.
void ImportOE2000Results(const QString &fileName, bool oe2003)
{
    RunPass([&] {
        const TOeColumns &columns = oe2003 ? Oe2003Columns : Oe2000Columns;
        QStringList lines;
        if (!ReadLines(fileName, lines))
            return;
        const QString fault = OeFileFault(lines, columns);
        if (!fault.isEmpty()) {
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Soubor %1 není výsledkový soubor %2, nic nebylo importováno: %3"),
                                     QStringLiteral("The file %1 is not an %2 results file, nothing was imported: %3"))
                             .arg(fileName, oe2003 ? QStringLiteral("OE2003") : QStringLiteral("OE2000"), fault),
                         mtError, mbOK);
            return;
        }
        if (MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Uložit data, aby je bylo možné po importu vrátit?"),
                                     QStringLiteral("Save data to be able to return data after import?")),
                         mtConfirmation, mbYes | mbNo) == mrYes &&
            EntriesPorts.SaveEvent)
            EntriesPorts.SaveEvent();
        if (ForEachCsvLine(fileName,
                           GetLangText(QStringLiteral("Import OE2000 výsledků"), QStringLiteral("Import OE2000 results")),
                           [&](int lineNo) { ImportOeLine(columns, lineNo); }))
            FinishImport(true);
    });
}

// Class lines and runner lines alternate in the file and are told apart by their length: up to 10
// columns is a class, more is a runner of the class read last. The class name and number of
// controls carry over between lines.
void ImportWocTextFile(const QString &fileName)
{
    RunPass([&] {
        QString className;
        int n = -1; // no usable class line yet
        TSplitImportRecord rec;
        const auto line = [&](int lineNo) {
            if (ImportFieldCount <= 10) {
                className = ImportField(1);
                // The value is not used; the call only ends the import when the column is no whole
                // number.
                StrictInt(ImportField(4), lineNo);
                n = StrictInt(ImportField(5), lineNo);
                if (n < 0 || n >= MaxSplitImportPositions) {
                    WarnTooMany(lineNo, n);
                    // Marks the class as refused, so its runners are skipped until the next class
                    // line.
                    n = -1;
                }
                return;
            }
            // The competitors of a refused class go with it.
            if (n < 0)
                return;
            ReadWocTextLine(rec, className, n);
            StoreSplitImportRecord(rec, true);
        };
        if (ForEachCsvLine(fileName, GetLangText(QStringLiteral("Import výsledků"), QStringLiteral("Import results")), line))
            FinishImport(true);
    });
}

// Each line is both a runner and a card readout. The runner is stored without splits first, then
// the readout goes through ProcessCardReadout as a card would.
void ImportWocCsvFile(const QString &fileName)
{
    RunPass([&] {
        const auto woc = [](int i) {
            TPackedTime p;
            RealToPackedTime(p, ParseWocTime(ImportField(i), QLatin1Char('.'), QLatin1Char(',')));
            return p;
        };
        TSplitImportRecord rec;
        const auto line = [&](int i) {
            const int m = FileInt(ImportField(14));
            // Two limits apply, as the punches go into the readout and into the import record, and
            // each has its own size.
            if (m < 0 || m > MaxCardPunches || m >= MaxSplitImportPositions) {
                WarnTooMany(i, m);
                return;
            }
            ClearSplitImportRecord(rec);
            rec.Name = ImportField(8);
            // One column serves as club name, short name and country.
            rec.ClubName = rec.ClubShortName = rec.ClubCountry = ImportField(5);
            // The class name is put together from two columns: D21 and E give D21E.
            rec.ClassName = ImportField(2) + ImportField(4);
            if (!ImportField(1).isEmpty())
                rec.CardNo = FileInt(ImportField(1));
            if (!ImportField(3).isEmpty())
                rec.StartNo = ImportField(3);
            rec.ControlCount = m;
            rec.Start = woc(9);
            rec.Finish = woc(10);
            rec.Result = woc(11);
            // The course a new class gets is the line's punches.
            for (int p = 1; p <= m; ++p)
                rec.Punches[size_t(p)].Code = CodeOf(ImportField(13 + 2 * p));

            // The readout is parsed before anything is stored: a bad time
            // ends the import without a half-made competitor.
            TCardReadout readout;
            InitReadoutRecord(readout);
            readout.PunchCount = m;
            try {
                const TClockTime startClock = ParseDayTimeText(ImportField(9));
                const TClockTime finishClock = ParseDayTimeText(ImportField(10));
                readout.StartClock = readout.CheckClock = startClock;
                readout.FinishClock = finishClock;
                // The file has no check time, so the check repeats the start.
                readout.Start.Time = readout.Check.Time = DayTimeToStageRaceTime(startClock, 24);
                readout.Finish.Time = DayTimeToStageRaceTime(finishClock, 24);
                for (int p = 1; p <= m; ++p) {
                    readout.Punches[size_t(p)].Code = rec.Punches[size_t(p)].Code;
                    // Codes are in columns 15, 17 and on, clock times in 16, 18 and on.
                    readout.PunchClocks[size_t(p)] = ParseDayTimeText(ImportField(14 + 2 * p));
                    readout.Punches[size_t(p)].Time = DayTimeToStageRaceTime(readout.PunchClocks[size_t(p)], 24);
                }
            } catch (const EConvertError &e) {
                // ParseDayTimeText knows only the text, so the line number is added here before
                // RunPass shows the message and ends the import.
                throw EConvertError(
                    GetLangText(QStringLiteral("Řádek %1: %2"), QStringLiteral("Line %1: %2")).arg(i).arg(e.message()));
            }

            // Start and finish are times of day, which the WOC reading gives
            // as 0: the run then takes the readout's race times.
            if (rec.Start == TPackedTime{})
                RealToPackedTime(rec.Start, readout.Start.Time);
            if (rec.Finish == TPackedTime{})
                RealToPackedTime(rec.Finish, readout.Finish.Time);
            const qint32 runId = StoreSplitImportRecord(rec, false);
            if (runId <= 0)
                return;
            LoadRecordInPlace(rkRun, runId);
            // The number is read back from the run because a line without a card was given the
            // competitor id as its number; the readout must carry the same one.
            const qint32 cardNo = GetI32(RunBuf, RunField::CardNo);
            readout.CardNo = cardNo;
            ProcessCardReadout(cardNo, 0, nullptr, readout.Finish.Time, 1, readout);
            // The run is loaded again to see the result the processing gave it. This step is done
            // only for lines with something in column 4.
            if (!ImportField(4).isEmpty() && LoadRecordInPlace(rkRun, runId)) {
                // A mispunch is marked in the minutes of the run time, so a comparison of the
                // minutes is enough.
                const bool passed = ReadPackedTime(RunBuf, RunField::RunTime).Minutes != rsMispunch;
                WriteReadoutToRun(CurrentStage, runId, QString(), true, -1, 0, 0, passed, 0,
                                  PackedTimeToReal(ReadPackedTime(RunBuf, RunField::FinishTime)),
                                  PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime)),
                                  NoPunchTime);
            }
        };
        if (ForEachCsvLine(fileName, GetLangText(QStringLiteral("Import výsledků"), QStringLiteral("Import results")), line))
            FinishImport(true);
    });
}

void ChooseWocTextFile()
{
    const QString fileName = ChooseImportFile(QStringLiteral("Text|*.TXT"));
    // An empty name means that nothing was chosen, and the event stays as it is.
    if (!fileName.isEmpty())
        ImportWocTextFile(fileName);
}

void ChooseWocCsvFile()
{
    const QString fileName = ChooseImportFile(QStringLiteral("CSV|*.CSV"));
    if (!fileName.isEmpty())
        ImportWocCsvFile(fileName);
}

} // namespace vesk
