/*
 * Keeps three start-up switches, tests marker files by their presence, and turns raw station bytes
 * into dump lines that it appends to or rewrites in files. ReadEpunchStartOptions sets the
 * switches, so it has to run before code that relies on them. The writers share LineBytes, which
 * converts to the code page and ends each line with CR LF.
 */
#include "epunch/EpunchFiles.h"

#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/TimeUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk {

bool SiReading24h = true;
bool NotBinLog = false;
bool OldBMS = false;

void ReadEpunchStartOptions()
{
    // Inverted: the presence of the file turns 24-hour reading off.
    SiReading24h = !EpunchMarkerExists(QStringLiteral("not24hours.sts"));
    NotBinLog = EpunchMarkerExists(QStringLiteral("notBinLog.sts"));
    OldBMS = ReadAppIniBool(QStringLiteral("Options"), QStringLiteral("OldBMS"), false);
}

QString EpunchMarkerFolder() { return WorkFolder(); }

bool EpunchMarkerExists(const QString &name) { return QFileInfo::exists(EpunchMarkerFolder() + QLatin1Char('/') + name); }

QString EpunchDumpFolder() { return UserFolder(); }

namespace {

QString DumpStamp() { return CurrentDateStr() + QLatin1Char('T') + CurrentTimeStr(true, true) + QStringLiteral("  "); }

QByteArray LineBytes(const QStringList &lines)
{
    QByteArray all;
    for (const QString &l : lines)
        all += ToCodePage(l) + "\r\n";
    return all;
}

} // namespace

QStringList HexDumpLines(const QByteArray &bytes)
{
    QStringList lines;
    QString line = QStringLiteral("v2 ") + DumpStamp();
    for (char c : bytes) {
        line += ByteToHex(quint8(c)) + QLatin1Char(' ');
        // Each byte adds three characters after the 27 of the prefix, so the break comes after
        // 21835 bytes, at 65532 characters.
        if (line.size() > 65530) {
            lines << line;
            // As wide as "v2 " plus the stamp, so continued bytes line up under the first ones.
            line = QString(27, QLatin1Char(' '));
        }
    }
    // Drops the blank continuation left when the bytes end exactly at a break.
    if (!line.trimmed().isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

QString TextDumpLine(const QByteArray &bytes)
{
    QByteArray kept;
    // The cast matters where char is signed: without it bytes from 128 up would count as negative
    // and be lost.
    for (char c : bytes)
        if (quint8(c) >= 32 || c == '\t')
            kept.append(c);
    return QStringLiteral("v1 ") + DumpStamp() + FromCodePage(kept);
}

bool AppendLinesBestEffort(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const QByteArray all = LineBytes(lines);
    // Flushed here with its result: the close would lose a failure.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(all) == all.size() && f.flush())
        return true;
    WriteLog(QStringLiteral("Cannot write %1: %2").arg(path, FileErrorCause(f)), 1);
    return false;
}

bool RewriteLinesBestEffort(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Whole or not at all: a pointer or a buffer cut short on a full disk
    // would read as another one.
    QString error;
    if (WriteFileWhole(path, LineBytes(lines), &error))
        return true;
    WriteLog(error, 1);
    return false;
}

} // namespace vesk
