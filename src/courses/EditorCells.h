#pragma once
// What the classes, courses and point objects editors do with a typed cell,
// apart from the windows: number conversion held to the width of the record
// field, the refusals and questions, renaming under the index keys, the
// checks before a class or a course is deleted, and the relay teams a class
// number brings. The record worked on is the one in the kind's buffer; the
// routines say whether they wrote it.
#include "courses/RelayTeams.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QPainter;

namespace vesk {

// Writes the kind's buffer back to its own record (its record number),
// wherever the kind's file was moved meanwhile.
void WriteRecordBack(qint16 kind);

// ---- numbers typed into cells

// The text rounded to a whole number; a text that is no number gives 0.
// A value outside min..max is refused with a message naming the range and
// false; value is then left as it was.
bool CellWholeNumber(const QString &text, qint64 min, qint64 max, qint64 &value);
// The text as a real number ("," taken as "."); 0 when it is no number.
double CellRealNumber(const QString &text);

// Field ranges of the cells.
constexpr qint64 ByteMax = 255;
constexpr qint64 WordMax = 65535;
// Pace in minutes per km, stored times 100 in 16 bits.
constexpr qint64 PaceMax = WordMax / 100;
// Combined legs a class record holds per stage.
constexpr int MaxCombinedLegs = 10;
// Omitted legs per stage and the highest leg number.
constexpr int MaxOmittedLegs = 7;
constexpr int MaxOmittedLegNumber = 69;
constexpr int MaxTemplateName = 20;

// ---- classes (ClassBuf)

bool ClassRunsInStage(const quint8 *cls, int stage);
// Whether the class's course of the stage is run by teams: more than one leg
// or at least two variants.
bool ClassCourseIsRelay(const quint8 *cls, int stage);
// Renames the class of ClassBuf (found under oldKey); true with newKey when
// its row key changed. A name another class has is refused with a message.
bool RenameClass(const QString &oldKey, const QString &text, QString &newKey);
// The number of competitors or teams of the class of ClassBuf in
// CurrentStage; for a relay course the missing team variant records are
// created and the variants-drawn mark cleared. Writes the class; false
// (with the message) when refused.
bool SetClassCompetitorCount(const QString &text);
// The number of combined legs of CurrentStage; true when the class was
// written. A text that is no number stores nothing.
bool SetClassCombinedCount(const QString &text);
// Ticks or clears CurrentStage in the class's stage set (clearing drops the
// class's course of the stage) and writes the class.
void SetClassStage(bool on);
// A run of the class of ClassBuf: warns with the competitor and answers
// false. Every run is read under a progress bar.
bool ClassMayBeDeleted();
// The omitted legs of CurrentStage from a text like "2,4"; false (with the
// message) when refused, nothing stored then.
bool SetClassOmittedLegs(const QString &text);
QString ClassOmittedLegsText(const quint8 *cls, int stage);
// First start, interval or last start (columns 5, 6, 7 of the start
// intervals); after the first two the last start follows the number of
// competitors. Writes the class.
void SetClassStartInterval(int col, double value);
// The stage whose fee set the fee cells show.
int FeeStage();
// The report template cell: chooses a file in the reports folder; true with
// the name when one within the length was chosen.
bool ChooseReportTemplate(QString &name);
// "Legs": the editor for the class of ClassBuf, or the warning when it has
// no combined legs in CurrentStage. True when the editor opened.
bool OpenCombinedLegs();

// ---- courses (CourseBuf)

// Renames the course of CurrentStage (found under oldKey); true with newKey
// when its row key changed.
bool RenameCourse(const QString &oldKey, const QString &text, QString &newKey);
// A live class running in CurrentStage with this course: warns and false.
bool CourseMayBeDeleted();
// Winner's time in whole minutes from the length and the stored pace.
int WinnerTime(const quint8 *course);
// Below "Min" or above "Max".
bool WinnerTimeOutOfLimits(const quint8 *course);

// ---- point objects (ControlBuf)

// The number with its short type word: "1Start", "21Fin.", "31".
QString PointObjectLabel(int number);

} // namespace vesk
