#pragma once
// Course files of the current stage: one class per format behind a small
// common interface, a content sniffer that names the format of a file, and
// what the importers share (new point objects, storing an imported course,
// the protocol shown at the end of an import). Everything here works on file
// names without a window; the menu commands only add the file dialogs.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vesk {

// A course file format: the own text format, IOF XML 2.0.3, IOF XML 3.0.
class TCourseFileFormat {
public:
    virtual ~TCourseFileFormat() = default;
    // The menu item that reaches it: "VESK TXT", "IOF XML 2", "IOF XML 3".
    virtual QString Id() const = 0;
    // How sure it is that the first bytes of a file are its own: 0 not at
    // all, 1 maybe (a plain text), 2 certainly.
    virtual int Sniff(const QByteArray &head) const = 0;
    virtual bool CanExport() const { return false; }
    // Reads the file into the current stage; false (after its message) when
    // the file could not be read.
    virtual bool ImportFile(const QString &path) const = 0;
    // Writes the courses of the current stage; false (after its message)
    // when the file could not be written.
    virtual bool ExportFile(const QString &path) const;
};

// Every course file format, the own text format first.
const std::vector<const TCourseFileFormat *> &CourseFileFormats();
const TCourseFileFormat *CourseFileFormat(const QString &id);
// The format whose sniffer is surest of the file's first bytes; none when no
// format knows them or the file cannot be read.
const TCourseFileFormat *SniffCourseFile(const QString &path);

// The menu commands: each asks for a file and reads or writes it.
void ImportCoursesFromText();
void ImportCoursesFromIofXml(int version);
void ExportCoursesIofXml2();
void ExportCoursesIofXml3();

// The one course reader of the own text format, on a file name.
bool ImportCoursesFromTextFile(const QString &path);

// Creates point object `number` of CurrentStage when it does not exist, of
// the type its number gives, at ((number mod 10) x 10 + 50, (number div 10)
// x 10 + 20) mm. A number of no type is left alone.
void EnsurePointObject(int number);
// Writes CourseBuf as the course `name` of CurrentStage: a new record, or
// the positions, lengths and counts of the existing course of that name.
// The name is the key an import's TImportNames gave (it fits the field).
void StoreImportedCourse(const QString &name);

// What the imports have brought so far: point objects made, courses stored
// (new or replaced) and classes made, and the notes on texts the imports
// cut, could not convert or renamed.
struct TCourseImportTally {
    qint32 Controls = 0;
    qint32 Courses = 0;
    qint32 Classes = 0;
    qsizetype TextNotes = 0;
};
// Keeps what the watch of one import says about its texts for the summary.
class TImportTextWatch;
void NoteCourseImportTexts(const TImportTextWatch &watch);
// The notes since the tally (empty when every text went in as it was).
QString CourseImportTextNotes(const TCourseImportTally &since);
TCourseImportTally CourseImportTally();
// The end of an import command: "Import finished." with what came in since
// the tally `before`.
void ShowCourseImportSummary(const TCourseImportTally &before);

// The end of an import that reports team by team: kept in LastProtocol and
// shown through CoursesPorts.ShowProtocol.
void ShowProtocol(const QString &title, const QStringList &lines);
struct TProtocolShown {
    QString Title;
    QStringList Lines;
};
const TProtocolShown &LastProtocol();

// Codes of a file that name no point object kind, beyond a course's 70
// positions and the like are passed over; these are the bounds.
constexpr int MaxImportedCode = 1000;

// Numbers of a file: the trimmed text as a real ("." decimal point), 0 when
// it is no number; and that real rounded (ties to even), 0 beyond any code.
double StrToRealTrimmed(const QString &text);
int ImportedWholeNumber(const QString &text);

} // namespace vesk
