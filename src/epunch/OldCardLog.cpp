#include "epunch/OldCardLog.h"

#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/StrUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTextStream>
#include <cmath>

namespace vesk {

namespace {

// Columns first..first+length-1 of the line (1-based), trimmed.
QString Columns(const QString &line, int first, int length) { return line.mid(first - 1, length).trimmed(); }

// Puts text at column col (1-based), widening the line with blanks.
void Put(QString &line, int col, const QString &text)
{
    const int end = col - 1 + int(text.size());
    if (line.size() < end)
        line += QString(end - line.size(), QLatin1Char(' '));
    line.replace(col - 1, text.size(), text);
}

// An old race time (minutes.seconds) as a clock of the morning start: the
// old logs counted from 9:00. The two values the old readers wrote for a
// missing time, and anything that is not a number, give no time.
QString OldTimeToClock(const QString &text)
{
    bool ok = false;
    const double t = text.toDouble(&ok);
    if (!ok || t < 0 || std::fabs(t - 719.26) < 0.001 || std::fabs(t - 479.26) < 0.001)
        return QStringLiteral("No_Time");
    const int minutes = int(t);
    const int seconds = int(std::lround((t - minutes) * 100));
    return QStringLiteral("%1:%2:%3")
        .arg(minutes / 60 + 9, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ConvertOldCardLogLine(const QString &oldLine)
{
    QString line = QStringLiteral("v1 2019.11.23T17:51:57            24h");
    const int count = oldLine.size() > 47 ? int(oldLine.size() - 47) / 11 : 0;
    Put(line, 26, PadLeft(Columns(oldLine, 19, 7), 8));
    Put(line, 39, QStringLiteral("C/") + OldTimeToClock(Columns(oldLine, 28, 6)));
    Put(line, 50, QStringLiteral("S/") + OldTimeToClock(Columns(oldLine, 35, 6)));
    Put(line, 61, QStringLiteral("F/") + OldTimeToClock(Columns(oldLine, 42, 6)));
    Put(line, 72, PadLeft(QString::number(count), 3));
    for (int i = 1; i <= count; ++i) {
        const QString code = PadLeft(Columns(oldLine, 11 * i + 37, 3), 3);
        Put(line, 13 * i + 63, code + QLatin1Char('/') + OldTimeToClock(Columns(oldLine, 11 * i + 40, 6)));
    }
    return line;
}

bool ConvertOldCardLogFile(const QString &fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream reader(&in);
    reader.setEncoding(QStringConverter::Latin1);
    QString text;
    while (!reader.atEnd())
        text += ConvertOldCardLogLine(reader.readLine()) + QStringLiteral("\r\n");
    QString error;
    if (WriteFileWhole(fileName + QStringLiteral(".epl"), text.toLatin1(), &error))
        return true;
    WriteLog(error, 1);
    return false;
}

void ConvertOldCardLog()
{
    const QString fileName =
        IniFile(UserIniPath()).ReadString(QStringLiteral("Development"), QStringLiteral("OldCardLog"), QString());
    if (!fileName.isEmpty())
        ConvertOldCardLogFile(fileName);
}

} // namespace vesk
