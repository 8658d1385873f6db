/*
 * Imports courses from files into the current stage and keeps what the import messages need. For
 * the text format, ImportCoursesFromTextFile turns each line into a course in CourseBuf through
 * ReadTextCourse, and StoreImportedCourse then adds it or merges it into the course of the same
 * name. Both steps share CourseBuf, so a course must be stored before the next line is read.
 * StoredCourses and TextNotes grow for as long as the program runs; a summary compares them with a
 * tally taken before the import.
 */
#include "courses/CourseFiles.h"

#include "courses/CourseAccess.h"
#include "courses/IofCourseXml.h"
#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/CourseRecord.h"
#include "datastore/ImportTexts.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"
#include "courses/CoursesPorts.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>

namespace vesk {

namespace C = CourseField;
using namespace course;

// The default for formats that only import; it goes with CanExport returning false.
bool TCourseFileFormat::ExportFile(const QString &) const { return false; }

namespace {

// The value of key in line: from just after the key to the next ";" (the
// end of the line when the ";" is missing); null when the key is absent.
QString KeyValue(const QString &line, const QString &key)
{
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype from = at + key.size();
    const qsizetype end = line.indexOf(QLatin1Char(';'), from);
    return line.mid(from, end < 0 ? -1 : end - from);
}

// A code refused here is passed over by ReadTextCourse and takes no position; the codes after it
// are still read.
bool AcceptedTextCode(int code)
{
    return IsStartCode(code) || IsFinishCode(code) || IsControlCode(code) || IsMapExchangeCode(code)
        || (code >= 751 && code <= 800);
}

void ShowControlsExhausted()
{
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Dosažen limit kontrol v trati"),
                             QStringLiteral("Number of controls in a course exhosted")),
                 mtError, mbOK);
}

// One line of the own text format into CourseBuf; false for a line that
// names no course.
bool ReadTextCourse(const QString &line, QString &name)
{
    // The name is checked before ClearCourseRecord, so a line without one leaves CourseBuf as it
    // was.
    name = KeyValue(line, QStringLiteral("Name:"));
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    if (name.isEmpty())
        return false;
    ClearCourseRecord();
    quint8 *c = CourseBuf;
    QString length = KeyValue(line, QStringLiteral("Length:"));
    // Both decimal signs are accepted: 5,2 and 5.2 give the same length.
    length.replace(QLatin1Char(','), QLatin1Char('.'));
    SetReal(c, C::Length, StrToRealTrimmed(length));
    // The field has 16 bits, so the climb is held to its range: -5 is stored as 0 and 70000 as
    // 65535.
    SetU16(c, C::Climb, quint16(qBound(0, ImportedWholeNumber(KeyValue(line, QStringLiteral("Climb:"))), 65535)));

    // s is the next position to fill. Codes 1,31,32,21 fill positions 0 to 3 and leave s at 4, so
    // the course has s - 2 = 2 positions between start and finish.
    int s = 0;
    int controls = 0;
    bool cut = false;
    const QStringList items = KeyValue(line, QStringLiteral("Codes:")).split(QLatin1Char(','));
    for (const QString &item : items) {
        const int code = ImportedWholeNumber(item);
        if (code == 0 || !AcceptedTextCode(code))
            continue;
        // Position 0 is kept for the start. When the first accepted code is not a start, position
        // 0 stays as cleared and the code goes to position 1; start codes met later are dropped.
        if (s == 0) {
            s = 1;
            if (IsStartCode(code)) {
                SetCode(c, 0, 1, code);
                EnsurePointObject(code);
                continue;
            }
        } else if (IsStartCode(code)) {
            continue;
        }
        // Position 71 is only for the finish: 70 positions lie between.
        if (s > MaxPositions && !IsFinishCode(code)) {
            cut = true;
            break;
        }
        if (s > LastPosition)
            break;
        SetCode(c, s, 1, code);
        ++s;
        EnsurePointObject(code);
        // Other accepted codes take a position without raising the control count.
        if (IsControlCode(code))
            ++controls;
    }
    if (cut)
        ShowControlsExhausted();
    // A course that does not end in a finish gets finish 21. There is room for it, because a code
    // other than a finish is stored at MaxPositions at the latest, which leaves s at MaxPositions
    // + 1 or less. For 31,32 the finish goes to position 3.
    if (s > 0 && !IsFinishCode(Code(c, s - 1, 1))) {
        SetCode(c, s, 1, 21);
        ++s;
        EnsurePointObject(21);
    }
    SetU16(c, C::ControlCount, quint16(controls));
    SetPositions(c, s > 0 ? s - 2 : 0);

    // Groups of the wrong size or with a position outside the course are
    // passed over.
    const auto groups = [&line](const QString &key, int size) {
        std::vector<QStringList> out;
        const QString value = KeyValue(line, key);
        if (value.isNull())
            return out;
        for (const QString &group : value.split(QLatin1Char('/'))) {
            const QStringList parts = group.split(QLatin1Char(','));
            if (parts.size() == size && ValidPosition(ImportedWholeNumber(parts[0])))
                out.push_back(parts);
        }
        return out;
    };
    // Each group is a position and the value stored as its line: 1,5/2,7 stores 5 for position 1
    // and 7 for position 2.
    for (const QStringList &g : groups(QStringLiteral("Routes:"), 2))
        SetLine(c, ImportedWholeNumber(g[0]), 1, ImportedWholeNumber(g[1]));
    for (const QStringList &g : groups(QStringLiteral("Positions:"), 3)) {
        // Coordinates are kept in tenths within a signed 16-bit range: 12.5 becomes 125. Commas
        // separate the parts of a group, so these numbers need a decimal point.
        const auto tenths = [](const QString &t) {
            return int(qBound(-32768.0, std::nearbyint(StrToRealTrimmed(t) * 10), 32767.0));
        };
        SetLabel(c, ImportedWholeNumber(g[0]), 1, tenths(g[1]), tenths(g[2]));
    }
    return true;
}

// The own one-line-per-course text format.
class TTextCourseFormat : public TCourseFileFormat {
public:
    QString Id() const override { return QStringLiteral("VESK TXT"); }
    int Sniff(const QByteArray &head) const override
    {
        // XML is ruled out first, because a document may contain the text Name: as well.
        if (head.trimmed().startsWith('<'))
            return 0;
        return head.contains("Name:") ? 2 : 0;
    }
    bool ImportFile(const QString &path) const override { return ImportCoursesFromTextFile(path); }
};

TProtocolShown LastProtocolShown;

} // namespace

double StrToRealTrimmed(const QString &text) { return StrToReal(text.trimmed()); }

int ImportedWholeNumber(const QString &text)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The size is tested before
    // the cast, as a double outside the int range must not be converted.
    const double v = std::nearbyint(StrToRealTrimmed(text));
    return std::fabs(v) < 1e9 ? int(v) : 0;
}

// The formats are built on the first call and live until the program ends, so callers may keep the
// pointers. The order counts: SniffCourseFile settles equal scores in favour of the earlier
// format.
const std::vector<const TCourseFileFormat *> &CourseFileFormats()
{
    static const TTextCourseFormat text;
    static const std::vector<const TCourseFileFormat *> formats{&text, &IofXmlCourseFormat(2),
                                                                &IofXmlCourseFormat(3)};
    return formats;
}

const TCourseFileFormat *CourseFileFormat(const QString &id)
{
    for (const TCourseFileFormat *f : CourseFileFormats())
        if (f->Id() == id)
            return f;
    return nullptr;
}

const TCourseFileFormat *SniffCourseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray head = file.read(4096);
    const TCourseFileFormat *best = nullptr;
    int bestScore = 0;
    for (const TCourseFileFormat *f : CourseFileFormats()) {
        const int score = f->Sniff(head);
        // Only a higher score replaces the best one, so a score of 0 never selects a format.
        if (score > bestScore) {
            best = f;
            bestScore = score;
        }
    }
    return best;
}

void EnsurePointObject(int number)
{
    const int type = ObjectTypeOfNumber(number);
    if (type <= 0)
        return;
    // ReadTextCourse calls this while it is still filling CourseBuf, so the guard over the course
    // buffer must be in place before the search and the creation.
    TKeepBuffer keep(rkCourse);
    if (TKontrola::FindByNumber(number))
        return;
    CreatePointObject(number, type, QString(), (number % 10) * 10 + 50, (number / 10) * 10 + 20);
}

namespace {
qint32 StoredCourses = 0;
QStringList TextNotes;
}

TCourseImportTally CourseImportTally()
{
    // Courses are counted by stores and not by records, because replacing an existing course adds
    // no record.
    return {RecordCount(rkControl), StoredCourses, RecordCount(rkClass), TextNotes.size()};
}

void NoteCourseImportTexts(const TImportTextWatch &watch)
{
    if (watch.Changed())
        TextNotes << watch.Summary();
}

QString CourseImportTextNotes(const TCourseImportTally &since)
{
    // The tally holds the number of notes at that time, so with 2 noted then and 5 now the last 3
    // are returned.
    return TextNotes.mid(since.TextNotes).join(QLatin1Char('\r'));
}

void ShowCourseImportSummary(const TCourseImportTally &before)
{
    const TCourseImportTally now = CourseImportTally();
    QString text = GetLangText(QStringLiteral("Import ukončen. Kontrol: %1, tratí: %2, kategorií: %3."),
                               QStringLiteral("Import finished. Controls: %1, courses: %2, classes: %3."))
                       .arg(now.Controls - before.Controls)
                       .arg(now.Courses - before.Courses)
                       .arg(now.Classes - before.Classes);
    const QString notes = CourseImportTextNotes(before);
    if (!notes.isEmpty())
        text += QLatin1Char('\r') + notes;
    MyMessageDlg(QString(), text, notes.isEmpty() ? mtInformation : mtWarning, mbOK);
}

void StoreImportedCourse(const QString &name)
{
    ++StoredCourses;
    // The course is set aside before the search by name, since CourseBuf is shared and reading
    // course records overwrites it.
    std::vector<quint8> imported(CourseBuf, CourseBuf + CourseBufSize);
    const qint32 r = FindCourseByName(CurrentStage, name);
    if (r <= 0) {
        std::memcpy(CourseBuf, imported.data(), imported.size());
        SetText(CourseBuf, C::Name, 30, name);
        CourseBuf[C::ShownInList] = 0;
        if (Legs(CourseBuf) == 1)
            RenumberControls(CourseBuf);
        AppendRecord(rkCourse);
        return;
    }
    // The existing record is loaded and only the imported parts are laid over it, so its remaining
    // fields keep their values. It becomes a course of one leg and one branch.
    LoadRecordInPlace(rkCourse, r);
    quint8 *c = CourseBuf;
    const quint8 *in = imported.data();
    c[C::Legs] = 1;
    c[C::Branches] = 1;
    // Copies the bytes from the first offset up to, but not including, the second. The tables run
    // from position 0 of branch 1 to the last position of the last branch, and the + 2 takes in
    // that last 16-bit value.
    const auto copy = [&](int from, int to) { std::memcpy(c + from, in + from, size_t(to - from)); };
    copy(C::Code(0, 1), C::Code(LastPosition, MaxBranches) + 2);
    copy(C::LegLine(0, 1), C::LegLine(LastPosition, MaxBranches) + 2);
    copy(C::LabelX(0, 1), C::LabelX(LastPosition, MaxBranches) + 2);
    copy(C::LabelY(0, 1), C::LabelY(LastPosition, MaxBranches) + 2);
    copy(C::Length, C::Length + 6);
    copy(C::Climb, C::Climb + 2);
    copy(C::ControlCount, C::ControlCount + 2);
    copy(C::Positions, C::Positions + 2);
    // The control numbers on the map follow the new positions.
    RenumberControls(c);
    WriteRecordInPlace(rkCourse);
}

bool ImportCoursesFromTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TProgressGuard progress;
    ProgressStart(QString(), 100);
    // The watch and the names are made once per file, before the first line, so that they cover
    // all its lines.
    TImportTextWatch watch;
    TImportNames names(CourseNameChars);
    int count = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        // The number of lines is not known beforehand, so the bar moves one step a line and stays
        // at 100 for longer files.
        ProgressStep(qMin(++count, 100));
        QString name;
        if (ReadTextCourse(FromCodePage(bytes), name))
            StoreImportedCourse(names.Key(name));
    }
    file.close();
    NoteCourseImportTexts(watch);
    // Start 1 and finish 21 are made even if no line names them.
    EnsurePointObject(1);
    EnsurePointObject(21);
    if (CoursesPorts.FillCourseList)
        CoursesPorts.FillCourseList();
    return true;
}

void ImportCoursesFromText()
{
    QString fileName;
    const QString filter = GetLangText(QStringLiteral("TXT soubory"), QStringLiteral("Text files"))
        + QStringLiteral(" |*.TXT|") + GetLangText(QStringLiteral("Všechny druhy"), QStringLiteral("All types"))
        + QStringLiteral(" |*.*");
    const bool chosen = ExecuteFileDialog(GetLangText(QStringLiteral("Import tratí"), QStringLiteral("Import of courses")),
                                          fileName, filter, GetDataFolder(), false);
    // The working folder is set again after the dialog, also when it was cancelled, since a file
    // dialog can change it.
    QDir::setCurrent(ProgramFolder());
    // The tally has to be taken before the import, or the summary would show no additions.
    const TCourseImportTally before = CourseImportTally();
    if (chosen && ImportCoursesFromTextFile(fileName))
        ShowCourseImportSummary(before);
}

void ShowProtocol(const QString &title, const QStringList &lines)
{
    // Kept before the port is tried, so LastProtocol answers even when no window is connected.
    LastProtocolShown = {title, lines};
    if (CoursesPorts.ShowProtocol)
        CoursesPorts.ShowProtocol(title, lines);
}

const TProtocolShown &LastProtocol() { return LastProtocolShown; }

} // namespace vesk
