/*
 * Moves an event's files between this computer and an FTP store, and keeps the helpers for that:
 * the event's online identity in EventBuf, the scrambled texts of the settings, and the choice and
 * vetting of the map file. TransferFile unscrambles the host, user and password, connects, makes
 * sure it stands in the root folder and then uploads or downloads one file. It does not check the
 * map's place or size itself, so MapFileMayBeShared and CheckMapFileSize have to be asked before a
 * map is uploaded. The remote names depend on the event's number, its code and, for maps, the
 * current stage.
 */
#include "online/CloudFileManager.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventMapFields.h"
#include "foundation/FileUtils.h"
#include "foundation/StrUtils.h"
#include "foundation/Folders.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/Lang.h"
#include "foundation/MapWindow.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "online/StorageService.h"
#include "online/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace vesk {

namespace {

// The scrambling: each character but the filler in the middle goes through
// an exclusive-or, a shift by its position and an offset, within the
// printable characters other than the blank (33..126), so every scrambled
// text can stand in the settings file.
constexpr int ScrambleMask = 0x01;
// The shift is the character's number modulo this, so it runs from 0 to 6. Both directions share
// these constants: changing one makes texts already stored unscramble wrongly.
constexpr int ScrambleModulus = 7;
constexpr int ScrambleOffset = 11;
constexpr int FirstPrintable = 33;
// Must stay even: the exclusive-or with 1 swaps neighbours such as 92 and 93, and with an odd
// count the highest value would leave the range.
constexpr int PrintableCount = 94;

// Counted from 1 and taken from the scrambled length, filler included, so both directions find the
// same place: 5 for length 12, 1 for lengths up to 4.
int fillerPosition(int length) { return qMax(1, (length - 1) / 2); }

// The remainder of a negative number is negative in C++, hence the second round: -10 becomes 84.
int wrap(int v) { return ((v % PrintableCount) + PrintableCount) % PrintableCount; }

bool printable(int c) { return c >= FirstPrintable && c < FirstPrintable + PrintableCount; }

} // namespace

quint16 OnlineEventId() { return GetU16(EventBuf, OnlineEventField::Id); }
QString OnlineEventCode() { return GetText(EventBuf, OnlineEventField::Code, 13); }
int OnlineEventVersion() { return EventBuf[OnlineEventField::Version]; }
int OnlineMapVersion() { return EventBuf[OnlineEventField::MapVersion]; }

// Each version has one byte in the event's record, so a larger number stays at 255 instead of
// wrapping round to a small one.
void SetOnlineEvent(quint16 id, const QString &code, int version, int mapVersion)
{
    SetU16(EventBuf, OnlineEventField::Id, id);
    SetText(EventBuf, OnlineEventField::Code, 13, code);
    EventBuf[OnlineEventField::Version] = quint8(qBound(0, version, 255));
    EventBuf[OnlineEventField::MapVersion] = quint8(qBound(0, mapVersion, 255));
}

// Undoes ScrambleText in reverse order: exclusive-or first, then the shift and the offset. An
// empty result means either an empty text or a character outside the range, and callers cannot
// tell which.
QString UnscrambleText(const QString &scrambled)
{
    const int n = int(scrambled.size());
    QString out;
    int i = 0;
    for (int p = 1; p <= n; ++p) {
        if (p == fillerPosition(n))
            continue;
        // Counts the real characters only, as ScrambleText does; counting the filler too would
        // shift everything after it wrongly.
        ++i;
        const int c = scrambled[p - 1].unicode();
        if (!printable(c))
            return QString();
        const int v = (c - FirstPrintable) ^ ScrambleMask;
        out += QChar(FirstPrintable + wrap(v - i % ScrambleModulus + ScrambleOffset));
    }
    return out;
}

// For "abc" the length is 4 and the filler 'e' comes first. Then 'a' (64 above the first
// printable) becomes 64 + 1 - 11 = 54, the exclusive-or makes it 55, and 'X' is written.
QString ScrambleText(const QString &plain)
{
    const int n = int(plain.size()) + 1;
    QString out;
    int i = 0;
    for (int p = 1; p <= n; ++p) {
        if (p == fillerPosition(n)) {
            out += QChar(u'a' + n % 26);
            continue;
        }
        const int c = plain[i].unicode();
        ++i;
        // A blank or an accented letter has no place in the range, so the whole text is refused
        // rather than scrambled in part.
        if (!printable(c))
            return QString();
        out += QChar(FirstPrintable + (wrap(c - FirstPrintable + i % ScrambleModulus - ScrambleOffset) ^ ScrambleMask));
    }
    return out;
}

QString MakeEventCode()
{
    QString code;
    for (int i = 0; i < 10; ++i)
        code += QChar(u'a' + QRandomGenerator::system()->bounded(25));
    return code;
}

// Compares part by part as numbers, so "1.10" is newer than "1.9". Missing parts count as 0, which
// makes "1.2" equal to "1.2.0"; a part that is no number is 0 too.
int CompareVersionTexts(const QString &a, const QString &b)
{
    const QStringList x = a.trimmed().split(QLatin1Char('.'));
    const QStringList y = b.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < qMax(x.size(), y.size()); ++i) {
        const qint64 u = i < x.size() ? x[i].trimmed().toLongLong() : 0;
        const qint64 v = i < y.size() ? y[i].trimmed().toLongLong() : 0;
        if (u != v)
            return u < v ? -1 : 1;
    }
    return 0;
}

// The template loaded in the map window goes before the one named in the event's record; the
// result is empty when neither is set.
QString CurrentMapFile()
{
    if (MapForm && !MapForm->BitmapPath().isEmpty())
        return MapForm->BitmapPath();
    return GetText(EventBuf, EventField::StageTemplatePath(CurrentStage), 79).trimmed();
}

// An empty name gives false with an empty reason, so a caller must not take an empty reason for
// consent.
bool MapFileMayBeShared(const QString &mapFile, QString &why)
{
    why.clear();
    if (mapFile.isEmpty())
        return false;
    // The template the map window shows is the one the user sees and loaded.
    if (MapForm && !MapForm->BitmapPath().isEmpty()
        && QFileInfo(MapForm->BitmapPath()).canonicalFilePath() == QFileInfo(mapFile).canonicalFilePath())
        return true;
    // Otherwise only a file of the event's folders: an event file from
    // elsewhere may name any file of this computer as its template.
    const QString file = QFileInfo(mapFile).canonicalFilePath();
    // The canonical path has links and ".." resolved, so a link inside the event's folder is
    // judged by where it leads. It is empty for a file that does not exist.
    if (!file.isEmpty())
        for (const QString &folder : {QFileInfo(EventBasePath).absolutePath(), GetMapsFolder(), GetDataFolder()}) {
            const QString root = QFileInfo(folder).canonicalFilePath();
            // The added slash keeps a folder "maps2" from passing as "maps". Without the test for
            // an empty root, a missing folder would leave just "/", the start of every absolute
            // Unix path.
            if (!root.isEmpty() && file.startsWith(root + QLatin1Char('/')))
                return true;
        }
    why = file.isEmpty()
              ? FormatPercentS(GetLangText(QStringLiteral("Mapový podklad %s nenalezen"),
                                           QStringLiteral("The map template %s was not found")),
                               {QDir::toNativeSeparators(mapFile)})
              : FormatPercentS(GetLangText(QStringLiteral("Mapový podklad %s neleží ve složkách závodu ani není načten "
                                                          "v mapě: nenahrává se"),
                                           QStringLiteral("The map template %s lies outside the event's folders and is "
                                                          "not the one loaded in the map: it is not uploaded")),
                               {QDir::toNativeSeparators(mapFile)});
    return false;
}

bool CheckMapFileSize(const QString &mapFile)
{
    // No map at all counts as -1 and passes without a message.
    const qint64 size = mapFile.isEmpty() ? -1 : GetFileSize64(mapFile);
    if (size <= MaxMapFileSize)
        return true;
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Velikost souboru mapy je %1. Maximální možná velikost je %2 MB. Vytvořte menší soubor."),
                             QStringLiteral("Map file size is %1. Maximal allowed size is %2 MB. Please create a smaller map file."))
                     .arg(size)
                     .arg(MaxMapFileSize / 1000000),
                 mtWarning, mbOK);
    return false;
}

// Both kinds of slash are refused on every platform, since such a name, like "..", could lead out
// of the folder it is joined to.
bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

TCloudFileManager::TCloudFileManager(qint32 eventId, const QString &code, TProgressCallback progress)
    : m_eventId(eventId), m_code(code), m_progress(std::move(progress))
{
}

void TCloudFileManager::report(const QString &text, bool busy) const
{
    if (m_progress)
        m_progress(text, busy);
}

QString TCloudFileManager::EventFileRemoteName() const
{
    // Event 37 with code "abc" gives "0037-abco"; a number longer than four digits is kept whole.
    return QString::number(m_eventId).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + m_code + QLatin1Char('o');
}

QString TCloudFileManager::MapFileRemoteName() const
{
    // The stage is read at the time of the call, so switching stages between two calls names
    // another remote file.
    return QString::number(m_eventId).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + m_code + QLatin1Char('m') +
           QString::number(CurrentStage);
}

// Returns true only once the file is in place; each failure shows a message and disconnects before
// returning false.
bool TCloudFileManager::TransferFile(bool upload, const QString &localFile, const QString &remoteName)
{
    TMyIniFile ini;
    const QString host = UnscrambleText(ini.ReadString(QStringLiteral("OnlineService"), QStringLiteral("StoreHost"), QString()));
    const QString user = UnscrambleText(ini.ReadString(QStringLiteral("OnlineService"), QStringLiteral("StoreUser"), QString()));
    const QString password = host.isEmpty() ? QString() : UnscrambleText(GetStoragePassword());

    const QString connecting = QStringLiteral("Connection to remote storage...");
    report(connecting, true);
    TFtpClient ftp;
    QString error;
    // Without a host no connection is tried, and the user sees the same message as for a failed
    // one.
    if (host.isEmpty() || !ftp.Connect(host, user, password, &error)) {
        const QString refused = QStringLiteral("Connection error. Check your internet connection.");
        MyMessageDlg(QString(), refused, mtError, mbOK);
        ftp.Disconnect();
        report(refused, false);
        return false;
    }
    const QString name = QFileInfo(localFile).fileName();
    // Common end of the failures after connecting. It takes the reason by value to mask it, and an
    // empty code is skipped because replacing an empty text would put stars between all the
    // letters.
    const auto failed = [&](QString why) {
        // The remote names hold the access code; a server's answer that
        // repeats one does not show it.
        if (!m_code.isEmpty())
            why.replace(m_code, QStringLiteral("***"));
        MyMessageDlg(QString(), QStringLiteral("Error transfering file ") + name + QLatin1Char(' ') + why, mtError, mbOK);
        ftp.Disconnect();
        report(QString(), false);
        return false;
    };
    QString current;
    // The remote names carry no folder, so the session must stand in "/". After a change the
    // folder is asked for again instead of relying on the reply alone.
    if (!ftp.CurrentFolder(current, &error) || current != QLatin1String("/")) {
        if (!ftp.ChangeFolder(QString(), &error) || !ftp.CurrentFolder(current, &error) || current != QLatin1String("/")) {
            MyMessageDlg(QString(), QStringLiteral("Error changing remote directory "), mtError, mbOK);
            ftp.Disconnect();
            return failed(error);
        }
    }
    if (upload) {
        report(QStringLiteral("Uploading file ") + name + QStringLiteral("..."), true);
        if (!ftp.Upload(localFile, remoteName, &error))
            return failed(error);
        report(QStringLiteral("File has been uploaded."), false);
    } else {
        report(QStringLiteral("Downloading file ") + name + QStringLiteral("..."), true);
        // The new file comes whole beside the old one; only then does the
        // old one become the ".bak".
        const QString part = localFile + QStringLiteral(".part");
        if (!ftp.Download(remoteName, part, &error))
            return failed(error);
        const QString bak = localFile + QStringLiteral(".bak");
        const bool old = QFileInfo::exists(localFile);
        // QFile::rename does not overwrite, so an earlier ".bak" has to go first. If this step
        // fails, the local file is still under its own name and only the new part is removed.
        if (old && (!DeleteFileIfExists(bak) || !QFile::rename(localFile, bak))) {
            QFile::remove(part);
            return failed(bak);
        }
        // The old file has been moved away by now, so the name is free; after success the ".bak"
        // stays as the previous copy.
        if (!QFile::rename(part, localFile)) {
            QFile::remove(part);
            // The old file comes back rather than leave none.
            if (old)
                QFile::rename(bak, localFile);
            return failed(localFile);
        }
        report(QStringLiteral("File has been downloaded."), false);
    }
    ftp.Disconnect();
    return true;
}

} // namespace vesk
