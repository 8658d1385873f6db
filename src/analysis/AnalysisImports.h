#pragma once
// Analysis events built from other software's files: a controls file with
// coordinates, OE2000/OE2003 result CSVs, WOC 2003 split texts and WOC 2008
// CSVs passed through the card readout processing. Each pass makes the
// controls, courses, classes and clubs the event lacks, a competitor and run
// per line, stores times, splits and punches and computes the places.
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/ImportTexts.h"
#include "datastore/PackedTime.h"
#include "foundation/TimeUtils.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace vesk {

// The fields of the last line split, numbered from 1; slot 0 is not used.
constexpr int ImportFieldSlots = 200;
extern std::array<QString, ImportFieldSlots> ImportFields;
// Every field of the line is counted, also those past the last slot.
extern int ImportFieldCount;
// Field i of the last line; empty outside 1..199.
QString ImportField(int i);

// A separator between double quotes stays in the field; the quotes go. A
// trailing separator adds no empty field.
void SplitCsvLine(const QString &line, QChar separator);
int CountCharOccurrences(const QString &text, QChar c);

// Minutes.seconds of "m:ss", "h:mm:ss" or a plain number; 0 for no time.
double ParseTimeText(const QString &text);
double ParseWocTime(const QString &text, QChar timeSeparator, QChar fractionSeparator);
// "hh:mm:ss", "hh:mm:ss,t" or "No_Time" (second 99). The parts are strict
// whole numbers: EConvertError otherwise.
TClockTime ParseDayTimeText(const QString &text);
// Race time from the current stage's zero time; 32000 for no time.
double DayTimeToStageRaceTime(const TClockTime &t, int clockMode);

// Where an import puts a point object it makes, in map millimetres.
double DefaultPointX(int code);
double DefaultPointY(int code);
// Makes the point object of the current stage (1 control, 2 start,
// 3 finish) at its default place when it is missing.
void EnsureImportControl(int code, int type);

// Limits of the records the imports fill.
constexpr int MaxImportCourseControls = 70;
constexpr int MaxSplitImportPositions = 70;

struct TSplitImportPunch {
    qint32 Code = 0;
    TPackedTime Time = NoTime;
};

// One competitor of a WOC file; arrays are indexed from 1.
struct TSplitImportRecord {
    QString Name;
    QString NatCode;
    QString ClubName;
    QString ClubShortName;
    QString ClubCountry;
    QString ClassName;
    std::array<TSplitImportPunch, MaxSplitImportPositions + 1> Punches{};
    std::array<double, MaxSplitImportPositions + 1> AbsTimes{};
    std::array<double, MaxSplitImportPositions + 1> LegTimes{};
    int ControlCount = 0;
    TPackedTime Start = NoTime;
    TPackedTime Finish = NoTime;
    TPackedTime Result = NoTime;
    qint32 CardNo = 0;
    QString StartNo;
};

// The country code stays: every line sets it.
void ClearSplitImportRecord(TSplitImportRecord &r);
// Class, course, club, competitor and run; with splits also the split
// times and the punches. The run's ID.
qint32 StoreSplitImportRecord(const TSplitImportRecord &r, bool withSplits);

// The text of an imported file: UTF-8 when it is (with or without its
// mark), else the configured code page.
QString ImportFileText(const QByteArray &bytes);

// A missing file imports nothing and says nothing.
void ImportControlsFile(const QString &fileName);
// A file that is no OE results file of the layout (its header and every
// line are checked first) is refused with a message, nothing imported;
// before a file is imported, saving the event is offered.
void ImportOE2000Results(const QString &fileName, bool oe2003);
void ImportWocTextFile(const QString &fileName);
void ImportWocCsvFile(const QString &fileName);
// Ask for the file in the import folder, then import it.
void ChooseWocTextFile();
void ChooseWocCsvFile();

// Shared by the imports of this folder.
namespace analysis_import {
// The file's lines (ImportFileText), line ends removed; false
// when it does not exist. EInOutError when it cannot be read.
bool ReadLines(const QString &fileName, QStringList &lines);
// The open dialog in the import folder; the chosen file's folder is
// remembered. Empty when nothing was chosen.
QString ChooseImportFile(const QString &filter);
// The warning for a line that asks for more than a record holds.
void WarnTooMany(int lineNo, int count);
// A whole number of a file (rounded); 0 when it is none or out of range.
int FileInt(const QString &text);
// Leg time at position p from the times from the start.
double LegTime(double previous, double current, int p);
// The run of the competitor in the current stage into RunBuf; its ID.
qint32 LoadStageRun(qint32 competitorId);
// Appends a class (with its course in the current stage when > 0) or a
// club (short name: the ID when empty); the new ID.
qint32 AppendClass(const QString &name, qint32 courseId);
qint32 AppendClub(const QString &shortName, const QString &name, const QString &country);
// Every line after the header, trimmed and split at ";" into ImportFields,
// behind the progress bar; false when the file does not exist.
bool ForEachCsvLine(const QString &fileName, const QString &progressText, const std::function<void(int lineNo)> &line);
// Refreshes the map, the course list and the tool bar, computes the places;
// the announcement (or, without one, a box when texts were cut, converted
// or renamed) says what happened to the import's texts.
void FinishImport(bool announce);

// One import while it runs: the watch of its texts and the keys of its
// course, class and club names, so that two names of the file that differ
// never end on one record.
class TImportScope {
public:
    TImportScope();
    ~TImportScope();
    TImportScope(const TImportScope &) = delete;
    TImportScope &operator=(const TImportScope &) = delete;

    TImportTextWatch Watch;
    TImportNames Courses{CourseNameChars};
    TImportNames Classes{ClassNameChars, Qt::CaseInsensitive};
    TImportNames ClubNames{40};

    // The running import's scope; none outside an import.
    static TImportScope *Active();

private:
    TImportScope *m_outer;
};
// The key of a name as the running import keeps it; outside an import the
// name as its field holds it.
QString CourseNameKey(const QString &name);
QString ClassNameKey(const QString &name);
QString ClubNameKey(const QString &name);
} // namespace analysis_import

} // namespace vesk
