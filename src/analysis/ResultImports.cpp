/*
 * Reads result lists from text files and stores classes, competitors, runs, splits and punches
 * from them. One import follows a layout of fixed columns with several lines per competitor, the
 * other takes lines of fields separated by semicolons. Both put a line into one shared buffer with
 * ReadImportLine and then cut texts from it by column with ExtractLineChars, so the buffer must be
 * filled before each cut. The fixed-column import also needs the class names and the country list
 * read before its first line. Places are calculated once, after the last line. The layout itself
 * can be preset, checked and kept in an ini file.
 */
#include "analysis/ResultImports.h"

#include "analysis/AnalysisImports.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CourseRecord.h"
#include "datastore/EntryChecks.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/ResultPasses.h"
#include "foundation/Errors.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"

#include <QSet>
#include <algorithm>
#include <array>

namespace vesk {

using namespace analysis_import;

namespace {

// Holds one line at a time and keeps its full length, blanks filling the rest. Columns count from
// 1, so column c is at index c - 1.
QString LineBuffer(ImportLineSize, QLatin1Char(' '));
// Pairs of country code and name in file order, filled by LoadImportCountryList.
QList<QPair<QString, QString>> CountryList;

const QString ImportTxtSection = QStringLiteral("ImportTXT");

// Stored in place of a time that was read as zero, so that it is not taken for the fastest.
constexpr double NoTimeValue = 32000.0;

QString WithoutBlanks(QString text) { return text.remove(QLatin1Char(' ')); }

// Changes RunBuf only; the caller loads the run before and writes it after. The finish gets the
// result unchanged, which fits a start of 0, the value both callers pass.
void SetRunTimes(double start, double result)
{
    TPackedTime p;
    RealToPackedTime(p, start);
    WritePackedTime(RunBuf, RunField::StartTime, p);
    RealToPackedTime(p, result);
    WritePackedTime(RunBuf, RunField::RunTime, p);
    WritePackedTime(RunBuf, RunField::FinishTime, p);
}

// Control codes by position of the class's course in the current stage.
std::array<int, 72> CourseCodesOfClass(qint32 classId)
{
    // Codes start as zeros and stay so for a class without a course, so its punches are stored
    // with code 0.
    std::array<int, 72> codes{};
    if (classId <= 0 || !LoadRecord(rkClass, classId))
        return codes;
    const int courseId = ClassCourseId(ClassBuf, CurrentStage);
    if (courseId <= 0 || !LoadRecord(rkCourse, courseId))
        return codes;
    for (int p = 0; p <= CourseField::MaxPosition; ++p)
        codes[size_t(p)] = GetU16(CourseBuf, CourseField::Code(p, 1));
    return codes;
}

// The state of the fixed-column import that goes from line to line.
class TFixedColumnImport {
public:
    // The layout is held by reference and must outlive this object. The given class applies to the
    // lines before the first class heading.
    TFixedColumnImport(const TFixedColumnLayout &layout, qint32 classId) : m_layout(layout), m_classId(classId)
    {
        m_codes = CourseCodesOfClass(classId);
    }

    // h is the line's number within the current block and decides what the line holds. With 4 rows
    // per competitor and splits 2 rows down, the name is read at h = 1 and 5, the splits at 3 and
    // 7, the club at 4 and 8. The competitor has to be handled before the splits, because with
    // RowSplits 0 both are on the same line.
    void Line(const QString &text, int &h)
    {
        const int length = ReadImportLine(text);
        // A line that starts with a blank, or has none at all, gives an empty word and is no class
        // heading.
        const QString firstWord = LineBuffer.left(std::max<qsizetype>(0, LineBuffer.indexOf(QLatin1Char(' '))));
        const int rows = m_layout.RowComp;
        const int toSplits = m_layout.RowSplits;
        if (!firstWord.isEmpty() && m_classNames.contains(firstWord.toUpper())) {
            m_classId = FindClassByName(firstWord);
            // The caller adds 1 before each line. With NextClass 3 the heading sets h to -2, the
            // next two lines have -1 and 0, and the third has 1 and is the first competitor.
            h = 1 - m_layout.NextClass;
            m_codes = CourseCodesOfClass(m_classId);
        }
        if (h > 0 && (h - 1) % rows == 0)
            Competitor();
        // The flag allows one splits line per competitor and none before the first competitor.
        if (h > 0 && (h - 1 - toSplits) % rows == 0 && !m_splitsDone)
            Splits(length);
        // Lines before the first splits line of a block give a negative remainder or 0, never 1,
        // so they are not read as a club.
        if ((h - 1 - toSplits) % rows == 1 && m_competitorId > 0)
            Club();
    }

    // Must run before the first Line, or no heading is recognised. Only classes of the current
    // stage count: stage 3 is bit 2 of StageSet. Names are kept in upper case, as Line compares
    // them.
    void ReadClassNames()
    {
        for (qint32 n = 1; n <= MaxRecordNo(rkClass); ++n) {
            if (!LoadRecordInPlace(rkClass, n) || IsRecordDeleted(rkClass))
                continue;
            if ((GetU16(ClassBuf, ClassField::StageSet) >> (CurrentStage - 1)) & 1)
                m_classNames.insert(GetText(ClassBuf, ClassField::Name, 30).trimmed().toUpper());
        }
    }

private:
    void Competitor()
    {
        const QString name = ExtractLineChars(m_layout.NameBegin, 20);
        // The runner's club is not known yet, so a provisional one is used until Club() reads the
        // club line.
        qint32 clubId = FindClubByName(QString());
        if (clubId <= 0)
            clubId = AppendClub(QString(), QString(), CountryCodeByName(QString()));
        // Classes timed more finely than to the second have two more characters in the result
        // column, 8 or 10 in place of 6 or 8.
        int width = m_layout.FormatResults == 0 ? 6 : 8;
        if (m_classId > 0 && LoadRecord(rkClass, m_classId) && ClassTimePrecision(ClassBuf, CurrentStage) > 0)
            width += 2;
        const double result =
            ParseColumnTime(WithoutBlanks(ExtractLineChars(m_layout.Result, width)), m_layout.FormatResults);
        m_competitorId = AddCompetitor(0, 0, clubId, name, 2, m_classId);
        // Adding the competitor comes first; its run of this stage must then be in RunBuf before
        // times are set.
        m_runId = LoadStageRun(m_competitorId);
        if (m_runId > 0) {
            SetRunTimes(0, result);
            // The number of competitor records serves as the card number, and StoreColumnSplit
            // files the punches under the same number, which ties them to this run.
            m_cardNo = RecordCount(rkCompetitor);
            SetI32(RunBuf, RunField::CardNo, m_cardNo);
            WriteRecordInPlace(rkRun);
        }
        m_splitsDone = false;
    }

    void Splits(int length)
    {
        m_stored = 0;
        // Element 0 stays zero and is the start from which the first leg is measured.
        m_times.fill(0);
        for (int k = 1; k <= 50; ++k) {
            // With SplitStart 55 and SplitNext 15 the splits are read at columns 55, 70, 85 and so
            // on. Columns that begin past the end of the text are not stored.
            const int c = (k - 1) * m_layout.SplitNext + m_layout.SplitStart;
            if (c <= length)
                StoreColumnSplit(ExtractLineChars(c, m_layout.SplitWidth), k);
        }
        // The run is loaded again before its count is set, as splits and punches were stored in
        // between. The count is one less than the stored columns, 4 for 5; the lower limit of 0
        // matters because -1 would become 255 in a byte.
        if (m_runId > 0 && LoadStageRun(m_competitorId) > 0) {
            SetU8(RunBuf, RunField::PunchCount, quint8(std::max(0, m_stored - 1)));
            WriteRecordInPlace(rkRun);
        }
        m_splitsDone = true;
    }

    void StoreColumnSplit(const QString &text, int k)
    {
        const double t = ParseColumnTime(WithoutBlanks(text), m_layout.FormatSplitTimes);
        // Kept even when there is no run to store to, because the next column measures its leg
        // from it.
        m_times[size_t(k)] = t;
        const double leg = LegTime(m_times[size_t(k - 1)], t, k);
        if (m_runId <= 0)
            return;
        StoreSplitTime(CurrentStage, m_runId, k, t, leg);
        ++m_stored;
        // The runs of this list start at 0.
        AddPunchRecord(CurrentStage, m_cardNo, 0, k, m_codes[size_t(k)], t);
    }

    // The club is read from columns 16 to 45 whatever the layout says. The search uses the key
    // form of the name, the country lookup the text as it stands in the file, and an unknown club
    // is appended.
    void Club()
    {
        const QString clubText = ExtractLineChars(16, 30).trimmed();
        const QString clubName = ClubNameKey(clubText);
        qint32 clubId = FindClubByName(clubName);
        if (clubId <= 0) {
            const QString country = CountryCodeByName(clubText);
            clubId = AppendClub(country, clubName, country);
        }
        if (LoadRecordInPlace(rkCompetitor, m_competitorId)) {
            SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
            WriteRecordInPlace(rkCompetitor);
        }
    }

    const TFixedColumnLayout &m_layout;
    qint32 m_classId = 0;
    std::array<int, 72> m_codes{};
    QSet<QString> m_classNames;
    qint32 m_competitorId = 0;
    qint32 m_runId = 0;
    qint32 m_cardNo = 0;
    // True until a competitor has been read, so that earlier lines store no splits.
    bool m_splitsDone = true;
    int m_stored = 0;
    // Index 0 for the start and 1 to 50 for the splits.
    std::array<double, 51> m_times{};
};

} // namespace

// Returns how many characters of the line were taken, at most ImportLineSize. Colons become points
// throughout the line, so that 12:34 reaches the time parser as 12.34; names with a colon change
// as well.
int ReadImportLine(const QString &line)
{
    // Without this, the end of a longer previous line would show behind a shorter one.
    LineBuffer.fill(QLatin1Char(' '));
    // Cut text is counted only while a watch is active; otherwise the line is just shortened.
    if (line.size() > ImportLineSize)
        if (TImportTextWatch *watch = TImportTextWatch::Active())
            watch->CountText(line, ImportLineSize);
    const QString cut = line.left(ImportLineSize);
    for (qsizetype i = 0; i < cut.size(); ++i)
        LineBuffer[i] = cut[i] == QLatin1Char(':') ? QLatin1Char('.') : cut[i];
    return int(cut.size());
}

// The text has exactly count characters, once count is limited to 0..ImportLineSize, and columns
// outside the buffer read as blanks: column 0 with count 3 gives a blank and the first two
// characters.
QString ExtractLineChars(int column, int count)
{
    QString out;
    count = std::clamp(count, 0, ImportLineSize);
    out.reserve(count);
    for (int i = column; i < column + count; ++i)
        out += i >= 1 && i <= ImportLineSize ? LineBuffer[i - 1] : QLatin1Char(' ');
    return out;
}

// Presets the columns of a known list. The row is taken by ready - 1, so the order of the table
// must follow the rl constants. File name, FormatSplitTimes and NextClass keep their values, and a
// value outside the known lists changes Ready alone.
void ApplyReadyLayout(TFixedColumnLayout &l, int ready)
{
    struct Row {
        int name, result, splitStart, width, step, rows, toSplits, format;
    };
    static constexpr Row rows[] = {
        {6, 54, 1, 8, 14, 7, 1, 1},
        {6, 45, 55, 8, 15, 2, 1, 1},
        {6, 26, 34, 6, 12, 4, 2, 0},
        {16, 41, 47, 9, 9, 2, 0, 0},
    };
    l.Ready = ready;
    if (ready < rlN3Sport || ready > rlOE2000)
        return;
    const Row &r = rows[ready - 1];
    l.NameBegin = r.name;
    l.Result = r.result;
    l.SplitStart = r.splitStart;
    l.SplitWidth = r.width;
    l.SplitNext = r.step;
    l.RowComp = r.rows;
    l.RowSplits = r.toSplits;
    l.FormatResults = r.format;
}

QString ImportTxtIniPath() { return UserFolder() + QStringLiteral("/import-txt.ini"); }

TFixedColumnLayout ReadImportTxtSettings()
{
    const IniFile ini(ImportTxtIniPath());
    TFixedColumnLayout l;
    l.FileName = ini.ReadString(ImportTxtSection, QStringLiteral("ImportFileName"), QString());
    // Columns and rows as the dialog offers them: a damaged value must not
    // overflow the column arithmetic of the import.
    const auto place = [&ini](const char *key, int def, int most) {
        return std::clamp(ini.ReadInteger(ImportTxtSection, QLatin1String(key), def), 0, most);
    };
    l.NameBegin = place("NameBegin", 0, ImportLineSize);
    l.Result = place("Result", 0, ImportLineSize);
    l.RowSplits = place("RowSplits", 0, 1000);
    l.RowComp = place("RowComp", 0, 1000);
    l.SplitWidth = place("SplitWidth", 0, ImportLineSize);
    l.SplitNext = place("SplitNext", 0, ImportLineSize);
    l.SplitStart = place("SplitStart", 0, ImportLineSize);
    // The formats need no limits, as ParseColumnTime only tells 0 from other values.
    l.FormatResults = ini.ReadInteger(ImportTxtSection, QStringLiteral("FormatResults"), 0);
    l.FormatSplitTimes = ini.ReadInteger(ImportTxtSection, QStringLiteral("FormatSplitTimes"), 0);
    l.NextClass = place("NextClass", 3, 100);
    return l;
}

// The keys must match those of ReadImportTxtSettings. Saving is off until UpdateFile, so the file
// is written once and not after each value. Ready is not stored.
void WriteImportTxtSettings(const TFixedColumnLayout &l)
{
    IniFile ini(ImportTxtIniPath());
    ini.SetAutoSave(false);
    ini.WriteString(ImportTxtSection, QStringLiteral("ImportFileName"), l.FileName);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("NameBegin"), l.NameBegin);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("Result"), l.Result);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("RowSplits"), l.RowSplits);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("RowComp"), l.RowComp);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("SplitWidth"), l.SplitWidth);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("SplitNext"), l.SplitNext);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("SplitStart"), l.SplitStart);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("FormatResults"), l.FormatResults);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("FormatSplitTimes"), l.FormatSplitTimes);
    ini.WriteInteger(ImportTxtSection, QStringLiteral("NextClass"), l.NextClass);
    ini.UpdateFile();
}

// An empty text means that the import can start. RowSplits and NextClass may be 0: the splits are
// then on the name's line.
QString FixedColumnLayoutProblem(const TFixedColumnLayout &l)
{
    if (l.FileName.isEmpty())
        return GetLangText(QStringLiteral("Nebyl vybrán soubor"), QStringLiteral("Any file was not selected"));
    // Rows per competitor divide the rows of every layout.
    const bool zero = l.Ready == rlSelfDefined
        ? (l.NameBegin == 0 || l.Result == 0 || l.SplitStart == 0 || l.SplitWidth == 0 || l.SplitNext == 0
           || l.RowComp == 0)
        : l.RowComp == 0;
    if (zero)
        return GetLangText(QStringLiteral("Nejsou vyplněny všechny údaje"), QStringLiteral("All fields are not filled"));
    return QString();
}

void LoadImportCountryList()
{
    // Emptied first, so an unreadable file leaves no countries from an earlier import.
    CountryList.clear();
    QStringList lines;
    try {
        if (!ReadLines(GetImportFolder() + QStringLiteral("/countries.csv"), lines))
            return;
    } catch (const EInOutError &) {
        return; // without the list no country is known
    }
    // A line is "code;name", split at the first semicolon; lines without one are skipped.
    for (const QString &line : lines) {
        const qsizetype sep = line.indexOf(QLatin1Char(';'));
        if (sep >= 0)
            CountryList.append({line.left(sep), line.mid(sep + 1)});
    }
}

// The name must match exactly, including case; the first match wins, and an unknown name gives an
// empty code.
QString CountryCodeByName(const QString &name)
{
    for (const auto &c : std::as_const(CountryList))
        if (c.second == name)
            return c.first;
    return QString();
}

double ParseColumnTime(const QString &text, int format)
{
    QString t = text;
    const qsizetype minus = t.indexOf(QLatin1Char('-'));
    if (minus >= 0)
        t = t.left(minus);
    double v = 0;
    if (format == 0) {
        const qsizetype comma = t.indexOf(QLatin1Char(','));
        v = comma < 0 ? StrToReal(t) : StrToReal(t.left(comma)) + FileInt(t.mid(comma + 1)) / 1000.0;
    } else {
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        if (t.count(QLatin1Char('.')) >= 2)
            v = FileInt(t.left(point)) * 60.0 + StrToReal(t.mid(point + 1));
        else
            v = StrToReal(t); // one point m.ss; none whole minutes
    }
    return v == 0 ? NoTimeValue : v;
}

void ImportFixedColumnResults(const TFixedColumnLayout &layout, qint32 classId, const QString &fileName)
{
    const TProgressGuard progress;
    try {
        // Line takes remainders by RowComp, so zero must not get that far.
        if (layout.RowComp <= 0)
            return;
        QStringList lines;
        if (!ReadLines(fileName, lines))
            throw EInOutError(GetLangText(QStringLiteral("Soubor %1 nelze otevřít: %2"),
                                          QStringLiteral("Cannot open the file %1: %2"))
                                  .arg(fileName, QStringLiteral("-")));
        ProgressStart(QString(), 1000);
        TImportScope scope;
        TFixedColumnImport import(layout, classId);
        import.ReadClassNames();
        LoadImportCountryList();
        int n = 0, h = 0;
        for (const QString &line : std::as_const(lines)) {
            ++n;
            ++h;
            // The bar runs round every 1000 lines, as its length is fixed and not taken from the
            // file.
            ProgressStep(n % 1000);
            import.Line(line, h);
        }
        ProgressStop();
        // Runs are written one by one without places, so this comes after the last line. It is
        // skipped when an exception ends the import, while lines handled before that are already
        // stored.
        CalculatePlaces();
        SayImportTexts(scope.Watch, GetLangText(QStringLiteral("Import ukončen"), QStringLiteral("Import has finished")));
    } catch (const EVeskError &e) {
        ProgressStop();
        MyMessageDlg(QString(), e.message(), mtError, mbOK);
    }
}

// Field 2 is the class, 6 the name, and the split times in seconds are in every second field from
// 9 on. A file that ReadLines cannot give ends the import without a message.
void ImportSweSplitTimesFile(const QString &fileName)
{
    const TProgressGuard progress;
    try {
        QStringList lines;
        if (!ReadLines(fileName, lines))
            return;
        ProgressStart(QString(), 15000);
        TImportScope scope;
        int lineNo = 0;
        for (const QString &line : std::as_const(lines)) {
            ProgressStep(std::min(++lineNo, 15000));
            const int length = ReadImportLine(line);
            QList<int> seps; // columns of the separators
            for (int c = 1; c <= length; ++c)
                if (LineBuffer[c - 1] == QLatin1Char(';'))
                    seps.append(c);
            // A line that does not end in a semicolon gets a separator just behind it, so that its
            // last field has an end too. The test for length 0 comes first and keeps the index
            // from going below 0.
            if (length == 0 || LineBuffer[length - 1] != QLatin1Char(';'))
                seps.append(length + 1);
            // Field f lies between separators f - 1 and f. For "A;B;C" they are at columns 2, 4
            // and 6, so field 2 starts at 3 and is 1 long. A field beyond the last separator is
            // empty.
            const auto field = [&seps](int f) {
                if (f < 1 || f > seps.size())
                    return QString();
                const int from = f == 1 ? 1 : seps[f - 2] + 1;
                return ExtractLineChars(from, seps[f - 1] - from);
            };
            const QString className = ClassNameKey(field(2));
            // Happens before the test of field 7, so a line that is then skipped can still add its
            // class.
            qint32 classId = FindClassByName(className);
            if (classId <= 0)
                classId = AppendClass(className, 0);
            // 13 fields give (13 - 7) / 2 = 3 splits, in fields 9, 11 and 13.
            const int m = (int(seps.size()) - 7) / 2;
            if (FileInt(field(7)) <= 0)
                continue;
            const qint32 competitorId = AddCompetitor(0, 0, 0, field(6), 2, classId);
            const qint32 runId = LoadStageRun(competitorId);
            double previous = 0, last = NoTimeValue;
            for (int p = 1; p <= m; ++p) {
                const int s = FileInt(WithoutBlanks(field(2 * p + 7)));
                // Whole division turns seconds into m.ss: 754 becomes 12 + 34 / 100 = 12.34.
                const double t = s / 60 + (s % 60) / 100.0;
                if (t > 0 && runId > 0)
                    StoreSplitTime(CurrentStage, runId, p, t, p == 1 ? t : SubtractTimes(t, previous));
                previous = t;
                // The last split field doubles as the result, so a runner without a time there
                // gets NoTimeValue even if earlier splits exist.
                last = t > 0 ? t : NoTimeValue;
            }
            // The run is loaded again after the splits were stored, so that the result goes into
            // the right record.
            if (LoadStageRun(competitorId) > 0) {
                SetU16(RunBuf, RunField::Stage, quint16(CurrentStage));
                SetRunTimes(0, last);
                WriteRecordInPlace(rkRun);
            }
        }
        ProgressStop();
        CalculatePlaces();
        SayImportTexts(scope.Watch, GetLangText(QStringLiteral("Import ukončen"), QStringLiteral("Import has finished")));
    } catch (const EVeskError &e) {
        ProgressStop();
        MyMessageDlg(QString(), e.message(), mtError, mbOK);
    }
}

void ChooseSweSplitTimesFile()
{
    const QString fileName = ChooseImportFile(QStringLiteral("Text|*.TXT"));
    if (!fileName.isEmpty())
        ImportSweSplitTimesFile(fileName);
}

} // namespace vesk
