/*
 * Offers desktop services as free functions over Qt. Sounds, the beep and the opening of documents
 * go through replaceable hooks: PlayNumberSounds, for instance, runs through PlaySoundFile to
 * whichever player is installed at that moment. ShellExecuteParams ends in the opener hook unless
 * it starts a program itself. The bitmap functions work on header fields in the file without
 * loading the image. Failures surface as exceptions, a message box, a result code or silence,
 * depending on the function.
 */
#include "foundation/Desktop.h"
#include "foundation/WholeFiles.h"

#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QtEndian>
#include <cmath>
#include <cstdint>

namespace vesk {

// Dots divided by dots per inch, times 25.4, give millimetres: 2480 x 3508 dots at 300 dpi make
// about 209.97 x 297.01. The resolutions are passed by value, so the fallbacks do not reach the
// caller, and double() prevents an integer division.
void PrinterSizeMM(int pageWidth, int pageHeight, int dpiX, int dpiY, double &width, double &height)
{
    WriteLog(QStringLiteral("GetpPrinterSize 2x1 ") + QString::number(dpiX), 2);
    WriteLog(QStringLiteral("GetpPrinterSize 2x2 ") + QString::number(dpiY), 2);
    if (dpiX <= 0)
        dpiX = 300;
    if (dpiY <= 0)
        dpiY = 300;
    WriteLog(QStringLiteral("GetpPrinterSize 2x3 ") + QString::number(dpiX), 2);
    WriteLog(QStringLiteral("GetpPrinterSize 2x4 ") + QString::number(dpiY), 2);
    width = (pageWidth > 0 ? pageWidth : 2400) / double(dpiX) * 25.4;
    height = (pageHeight > 0 ? pageHeight : 3600) / double(dpiY) * 25.4;
    WriteLog(QStringLiteral("GetpPrinterSize 4x2 ") + RealToStrF(5, 2, width) + QLatin1Char(' ') +
                 RealToStrF(5, 2, height),
             2);
}

namespace {

// Offsets in the file: bit count, then the two resolutions of the information
// header that starts at 14.
constexpr qint64 kBitCountOffset = 28;
constexpr qint64 kXPelsOffset = 38;
constexpr qint64 kYPelsOffset = 42;
// A header of this size covers both resolution fields, the last of which ends at byte 46, so
// Int32At needs no bounds check of its own.
constexpr qint64 kMinBmpSize = 54;

QByteArray ReadAt(QFile &f, qint64 offset, qint64 size)
{
    if (!f.seek(offset))
        throw EInOutError(f.errorString());
    QByteArray bytes = f.read(size);
    if (bytes.size() != size)
        throw EInOutError(QStringLiteral("File %1 is too short").arg(f.fileName()));
    return bytes;
}

void WriteAt(QFile &f, qint64 offset, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    if (!f.seek(offset) || f.write(bytes, 4) != 4)
        throw EInOutError(FileErrorCause(f));
}

qint32 Int32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

} // namespace

// Errors raised inside end in a message box and do not reach the caller. After a failed read hor
// and ver keep their old values, because both are assigned only once the header has been checked.
// Mode 0 ignores ver and overwrites just the two fields, so the pixels stay as they are.
void BitmapResolution(const QString &fileName, int &hor, int &ver, int mode)
{
    QFile f(fileName);
    try {
        if (!f.open(mode == 0 ? QIODevice::ReadWrite : QIODevice::ReadOnly))
            throw EInOutError(f.errorString());
        // Only a real BMP is touched: anything else would be corrupted by the write.
        const QByteArray head = ReadAt(f, 0, kMinBmpSize);
        if (!head.startsWith("BM"))
            throw EInOutError(QStringLiteral("%1 is not a BMP file").arg(fileName));
        if (mode == 1) {
            hor = int(std::nearbyint(Int32At(head, kXPelsOffset) / 1000.0 * 25.4));
            ver = int(std::nearbyint(Int32At(head, kYPelsOffset) / 1000.0 * 25.4));
        } else if (mode == 0) {
            // Converts dpi to dots per metre: 300 gives 1000 / (25.4 / 300) = 11811.02, stored as
            // 11811, which mode 1 turns back into 299.9994 and rounds to 300. The range check must
            // precede the cast, since converting an out-of-range double to qint32 is undefined.
            const double v = std::nearbyint(1000.0 / (25.4 / hor));
            if (!std::isfinite(v) || v < INT32_MIN || v > INT32_MAX)
                throw EInOutError(QStringLiteral("Invalid resolution %1").arg(hor));
            WriteAt(f, kXPelsOffset, qint32(v));
            WriteAt(f, kYPelsOffset, qint32(v));
        }
    } catch (const EVeskError &e) {
        MyMessageDlg(QString(), QStringLiteral("Error by manipulating bitmap DPI: ") + e.message(), mtError, mbOK);
    }
    f.close();
}

void SetBitmapDpi(const QString &fileName, int dpi)
{
    int ver = 0;
    BitmapResolution(fileName, dpi, ver, 0);
}

void GetBitmapDpi(const QString &fileName, int &hor, int &ver)
{
    BitmapResolution(fileName, hor, ver, 1);
}

// Unlike BitmapResolution, this lets EInOutError out, so the caller has to deal with a missing or
// short file.
quint32 GetBitmapBitCount(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(f.errorString());
    const QByteArray bytes = ReadAt(f, kBitCountOffset, 4);
    return qFromLittleEndian<quint32>(bytes.constData());
}

std::unique_ptr<QSettings> RegistrySettings()
{
    // Only the environment variable redirects the settings; SetUserFolder has no influence here.
    // Each call builds a new QSettings object.
    const QString folder = qEnvironmentVariable("VESK_USER_FOLDER");
    if (!folder.isEmpty())
        return std::make_unique<QSettings>(folder + QStringLiteral("/registry.ini"), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, ProductName);
}

void GetShellFolder(const QString &name, QString &value)
{
    static const std::pair<const char *, QStandardPaths::StandardLocation> kFolders[] = {
        {"AppData", QStandardPaths::GenericConfigLocation},
        {"Local AppData", QStandardPaths::GenericDataLocation},
        {"Personal", QStandardPaths::DocumentsLocation},
        {"Desktop", QStandardPaths::DesktopLocation},
        {"My Pictures", QStandardPaths::PicturesLocation},
        {"My Music", QStandardPaths::MusicLocation},
        {"My Video", QStandardPaths::MoviesLocation},
        {"Fonts", QStandardPaths::FontsLocation},
        {"Cache", QStandardPaths::GenericCacheLocation},
    };
    for (const auto &[key, location] : kFolders) {
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
            const QString path = QStandardPaths::writableLocation(location);
            // A known name without a location also leaves value alone, so a default put there by
            // the caller survives.
            if (!path.isEmpty())
                value = path;
            return;
        }
    }
}

namespace {

void DefaultSoundPlayer(const QString &fileName, bool wait)
{
    // Looked up once, at the first sound; the result, found or not, holds until the program ends.
    static const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (aplay.isEmpty())
        return;
    const QStringList args{QStringLiteral("-q"), fileName};
    if (!wait) {
        QProcess::startDetached(aplay, args);
        return;
    }
    QProcess p;
    p.start(aplay, args);
    // Blocks the caller for about 62 seconds at most. A sound still playing then is cut off,
    // because the QProcess destructor kills its process.
    if (p.waitForStarted(2000))
        p.waitForFinished(60000);
}

THook<SoundPlayer> Player(DefaultSoundPlayer);

} // namespace

namespace {
THook<BeepRoutine> BeepHook([] {});
} // namespace

BeepRoutine SetBeepRoutine(BeepRoutine routine)
{
    return BeepHook.Replace(std::move(routine));
}

void Beep()
{
    BeepHook();
}

SoundPlayer SetSoundPlayer(SoundPlayer player)
{
    return Player.Replace(std::move(player));
}

void PlaySoundFile(const QString &fileName, unsigned flags)
{
    if (!QFileInfo(fileName).isFile())
        return;
    Player(fileName, !(flags & SND_ASYNC));
}

// Plays the digits from left to right: 120 gives 1.wav, 2.wav, 0.wav. SND_SYNC keeps them from
// overlapping, and the minus sign of a negative number is skipped.
void PlayNumberSounds(int number, const QString &folder)
{
    const QString digits = QString::number(number);
    for (const QChar c : digits) {
        if (c.isDigit())
            PlaySoundFile(folder + QLatin1Char('/') + c + QStringLiteral(".wav"), SND_SYNC);
    }
}

namespace {
constexpr int kShellOk = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellNoAssociation = 31;

// The scheme must be longer than one letter, because QUrl would take the drive in D:/start.txt for
// a scheme.
bool LooksLikeUrl(const QString &s)
{
    const QUrl url(s, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

bool DefaultDesktopOpener(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

THook<DesktopOpener> Opener(DefaultDesktopOpener);

int OpenWithDesktop(const QUrl &url)
{
    return Opener(url) ? kShellOk : kShellNoAssociation;
}
} // namespace

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    return Opener.Replace(std::move(opener));
}

bool OpenDesktopUrl(const QUrl &url)
{
    return Opener(url);
}

// The cases are tried in order: web address, text editor, program, document. A bare name is looked
// up in PATH only when nothing of that name exists relative to the current folder. An existing
// folder is not a file, so it drops through to the desktop at the end.
int ShellExecuteParams(const QString &fileName, const QByteArray &params)
{
    const QString args = FromCodePage(params).trimmed();
    if (LooksLikeUrl(fileName))
        return OpenWithDesktop(QUrl(fileName));
    // The Windows text editor stands for the desktop's own.
    if (fileName.compare(QLatin1String("notepad"), Qt::CaseInsensitive) == 0 ||
        fileName.compare(QLatin1String("notepad.exe"), Qt::CaseInsensitive) == 0) {
        // Only the first parameter is used, and splitCommand breaks at spaces, so a path
        // containing spaces must arrive in double quotes.
        const QStringList parts = QProcess::splitCommand(args);
        if (parts.isEmpty() || !QFileInfo(parts.first()).isFile())
            return kShellFileNotFound;
        return OpenWithDesktop(QUrl::fromLocalFile(QFileInfo(parts.first()).absoluteFilePath()));
    }
    const QFileInfo info(fileName);
    QString program;
    if (info.isFile() && info.isExecutable())
        program = info.absoluteFilePath();
    else if (!info.exists() && !fileName.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(fileName);
    if (!program.isEmpty()) {
        if (QProcess::startDetached(program, QProcess::splitCommand(args)))
            return kShellOk;
        if (!info.isFile())
            return kShellNoAssociation;
    }
    if (!info.exists())
        return kShellFileNotFound;
    return OpenWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void ShellExecuteFile(const QString &fileName)
{
    ShellExecuteParams(fileName, QByteArray());
}

QStringList *ResourceToStrings(const QString &resName)
{
    QFile f(QStringLiteral(":/") + resName);
    if (!f.exists())
        f.setFileName(ProgramFolder() + QStringLiteral("/Resources/") + resName);
    if (!f.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(resName));
    QString text = QString::fromUtf8(f.readAll());
    // Reducing CR LF to LF before the split keeps a trailing CR out of the items. An empty
    // resource gives an empty list; of several blank lines at the end only the last empty item is
    // dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto *list = new QStringList(text.split(QLatin1Char('\n')));
    // A final line end does not start another line.
    if (!list->isEmpty() && list->last().isEmpty())
        list->removeLast();
    return list;
}

} // namespace vesk
