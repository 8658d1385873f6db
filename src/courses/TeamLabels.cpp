/*
 * Builds the texts that name a relay team and holds small helpers for prompts, patterns and number
 * formats. The team labels funnel into one path: an ordinal or a name is turned into a class
 * record number, LoadLiveClass puts that class into ClassBuf, and the label is made from the
 * buffer. The prompt functions share TypedNumber, which decides what counts as a number.
 */
#include "courses/TeamLabels.h"

#include "courses/CurrentCourse.h"
#include "datastore/ClassRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <cmath>

namespace vesk {

namespace K = ClassField;

namespace {

// The rounded number in the text, or false.
bool TypedNumber(const QString &text, int &out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // The limit of 2e9 lies within the int range, so the conversion below cannot overflow. On
    // failure out keeps its value.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 2e9)
        return false;
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4.
    out = int(std::rint(v));
    return true;
}

QString LabelOfLoadedClass(int teamNumber, int leg)
{
    // Needs the class in ClassBuf. With first number 101, team 3 of leg 2 reads 103/2 after the
    // class name.
    const int firstNo = GetU16(ClassBuf, K::FirstStartNo(CurrentStage));
    return GetText(ClassBuf, K::Name, 30) + QLatin1Char(' ') + QString::number(firstNo + teamNumber - 1)
        + QLatin1Char('/') + QString::number(leg) + BackslashNumberSuffix(CurrentTitleNumber);
}

bool LoadLiveClass(qint32 id) { return id > 0 && LoadRecordInPlace(rkClass, id) && !IsRecordDeleted(rkClass); }

} // namespace

// Class 12, team 5 gives 12005. Keys stay distinct only while team numbers are below 1000.
qint32 TeamKey(qint32 classId, int teamNumber) { return classId * 1000 + teamNumber; }

QString TeamLabel(qint32 classOrdinal, int teamNumber, int leg)
{
    // An ordinal is a position, not a record number, so it is translated first; an ordinal without
    // a record gives an empty label.
    const qint32 r = classOrdinal > 0 ? NthRecord(rkClass, classOrdinal) : -1;
    return r > 0 ? TeamLabelByClassId(r, teamNumber, leg) : QString();
}

QString TeamLabelByClassId(qint32 classId, int teamNumber, int leg)
{
    return LoadLiveClass(classId) ? LabelOfLoadedClass(teamNumber, leg) : QString();
}

QString TeamLabelByClassName(const QString &name, int teamNumber, int leg)
{
    return TeamLabelByClassId(FindClassByName(name), teamNumber, leg);
}

QString BackslashNumberSuffix(int n) { return n == 0 ? QString() : QLatin1Char('\\') + QString::number(n); }
QString SpaceNumberSuffix(int n) { return n == 0 ? QString() : QLatin1Char(' ') + QString::number(n); }

// Each argument is inserted once and the search goes on behind the placeholder, so a %s inside a
// class name is not filled by the next argument. Surplus arguments are ignored and surplus
// placeholders stay in the text.
QString FormatText(const QString &pattern, const QStringList &args)
{
    QString out;
    qsizetype from = 0;
    for (const QString &arg : args) {
        const qsizetype at = pattern.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        out += pattern.mid(from, at - from) + arg;
        from = at + 2;
    }
    return out + pattern.mid(from);
}

QString FormatLength(double x)
{
    // Rounds to hundredths but prints three decimals: 5.678 becomes 5.680.
    return QString::asprintf("%6.3f", std::rint(x * 100.0) / 100.0);
}

int WarnClassWithoutCourse()
{
    // Looks at the class loaded in ClassBuf; combined legs count as a course too.
    if (ClassCourseId(ClassBuf, CurrentStage) != 0 || ClassCombinedCount(ClassBuf, CurrentStage) != 0)
        return 0;
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Kategorie %s nemá zadanou trať"),
                             QStringLiteral("Class %s has no entered course"))
                     .replace(QStringLiteral("%s"), GetText(ClassBuf, K::Name, 30)),
                 mtError, mbOK);
    return 1;
}

bool AskInteger(const QString &caption, const QString &prompt, const QString &defaultText, int &out)
{
    QString value = defaultText;
    return MyInputQuery(caption, prompt, value) && TypedNumber(value, out);
}

// Cancelling, text that is no number and a typed 0 all give 0.
int AskControlCode(const QString &caption)
{
    int code = 0;
    if (!AskInteger(caption, GetLangText(QStringLiteral("Kód kontroly"), QStringLiteral("Code of control")), QString(),
                    code))
        return 0;
    return code;
}

int AskGroupNumber(const QString &caption)
{
    QString value = QString::number(LastGroupNo);
    int group = -1;
    if (!MyInputQuery(caption, GetLangText(QStringLiteral("Skupina"), QString()), value) || !TypedNumber(value, group))
        group = -1;
    // The result becomes the default of the next prompt, including the -1 for a cancelled or
    // unreadable answer.
    LastGroupNo = group;
    return group;
}

} // namespace vesk
