#include "courses/CourseAccess.h"

#include "datastore/offsets/CourseOffsets.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <QSet>

namespace vesk::course {

namespace {

QSet<QString> &Reported()
{
    static QSet<QString> reported;
    return reported;
}

QString Fill(QString text, const QString &a, const QString &b = QString())
{
    text.replace(text.indexOf(QStringLiteral("%s")), 2, a);
    if (text.contains(QStringLiteral("%s")))
        text.replace(text.indexOf(QStringLiteral("%s")), 2, b);
    return text;
}

} // namespace

QString RecordProblem(const quint8 *c)
{
    const int legs = c[CourseField::Legs];
    if (legs > MaxLegs)
        return Fill(GetLangText(QStringLiteral("počet úseků %s"), QStringLiteral("number of legs %s")),
                    QString::number(legs));
    const int branches = c[CourseField::Branches];
    if (branches > MaxBranches)
        return Fill(GetLangText(QStringLiteral("počet větví %s"), QStringLiteral("number of branches %s")),
                    QString::number(branches));
    const int positions = GetI16(c, CourseField::Positions);
    if (positions < 0 || positions > MaxPositions)
        return Fill(GetLangText(QStringLiteral("počet kontrol %s"), QStringLiteral("number of positions %s")),
                    QString::number(positions));
    for (int p = 0; p <= LastPosition; ++p)
        if (IsLoopPoint(Flags(c), p) && PositionFlagValue(Flags(c), p) > 4)
            return Fill(GetLangText(QStringLiteral("uzel %s"), QStringLiteral("loop master point %s")),
                        QString::number(PositionFlagValue(Flags(c), p)));
    if (legs > 1) {
        int sections = 0;
        for (int p = 0; p <= positions + 1; ++p)
            sections += Common(c, p) ? 1 : 0;
        if (sections > MaxForkSections)
            return Fill(GetLangText(QStringLiteral("počet úseků rozdělení %s"),
                                    QStringLiteral("number of fork sections %s")),
                        QString::number(sections));
    }
    return QString();
}

void ReportDamagedCourse(const quint8 *c, qint32 recordNo, const QString &problem)
{
    const QString key =
        QStringLiteral("%1/%2/%3").arg(GetU16(c, CourseField::Stage)).arg(recordNo).arg(Name(c));
    if (Reported().contains(key))
        return;
    Reported().insert(key);
    WriteLog(QStringLiteral("LoadCourse: course %1 (record %2) not loaded: %3").arg(Name(c)).arg(recordNo).arg(problem),
             1);
    MyMessageDlg(QString(),
                 Fill(GetLangText(QStringLiteral("Trať %s má neplatná data (%s) a nebude načtena."),
                                  QStringLiteral("Course %s holds invalid data (%s) and is not loaded.")),
                      Name(c), problem),
                 mtWarning, mbOK);
}

void ForgetReportedCourses() { Reported().clear(); }

} // namespace vesk::course
