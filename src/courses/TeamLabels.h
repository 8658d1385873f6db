#pragma once
// Small routines the course-setting commands share: the key of a relay
// team's variant record, team labels and number suffixes, the length format
// and short input boxes.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk {

// Class id x 1000 + team number: the key of a team variant record.
qint32 TeamKey(qint32 classId, int teamNumber);

// "<class> <first start number + team - 1>/<leg>" and the suffix of
// CurrentTitleNumber; empty when the class does not exist.
QString TeamLabel(qint32 classOrdinal, int teamNumber, int leg);
QString TeamLabelByClassId(qint32 classId, int teamNumber, int leg);
QString TeamLabelByClassName(const QString &name, int teamNumber, int leg);

// "\" and n, a blank and n; empty for 0.
QString BackslashNumberSuffix(int n);
QString SpaceNumberSuffix(int n);

// Each "%s" of the pattern in turn takes the next argument.
QString FormatText(const QString &pattern, const QStringList &args);

// Rounded to hundredths (halves to even), width 6 with 3 decimals.
QString FormatLength(double x);

// 1 (with the message) when the class in ClassBuf has neither a course nor
// combined legs in CurrentStage, else 0.
int WarnClassWithoutCourse();
// The rounded code typed, 0 when nothing usable was typed.
int AskControlCode(const QString &caption);
// The input box with that prompt and default: the rounded number typed; false
// on Cancel or when the text is no number.
bool AskInteger(const QString &caption, const QString &prompt, const QString &defaultText, int &out);
// The typed group number, also kept as the current group; -1 on Cancel.
int AskGroupNumber(const QString &caption);

} // namespace vesk
