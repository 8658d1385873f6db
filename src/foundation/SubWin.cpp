/*
 * Puts Qt desktop services behind plain functions. Message boxes, input boxes, sounds and opening
 * documents each go through a file-wide THook object, and its Set function swaps the routine that
 * does the work. Errors met here are shown through MyMessageDlg, which answers by itself in
 * SelfTestMode and otherwise asks the hook. The bitmap functions share small read and write
 * helpers that throw EInOutError; BitmapResolution turns such errors into a box, while
 * GetBitmapBitCount passes them on. Window positions are saved and loaded under the same key names
 * in the settings that RegistrySettings picks.
 */
#include "foundation/SubWin.h"

#include "foundation/DebugLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace vesk {

bool SelfTestMode = false;

namespace {

// Ties a button flag to its modal result and its Qt button. ShowRealBox and AutoMessageAnswer both
// walk the table of these, so a new button needs one row, and its place in the table decides its
// rank. NoButton marks a row that needs a custom button.
struct ButtonInfo {
    TMsgDlgBtn btn;
    int result;
    QMessageBox::StandardButton std;
};

// Order of the automatic answer.
constexpr ButtonInfo kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes},          {mbNo, mrNo, QMessageBox::No},
    {mbOK, mrOk, QMessageBox::Ok},             {mbCancel, mrCancel, QMessageBox::Cancel},
    {mbAbort, mrAbort, QMessageBox::Abort},    {mbRetry, mrRetry, QMessageBox::Retry},
    {mbIgnore, mrIgnore, QMessageBox::Ignore}, {mbAll, mrAll, QMessageBox::NoButton},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll}, {mbYesToAll, mrYesToAll, QMessageBox::YesToAll},
};

// Builds the box from the flag set and translates the clicked button back into a modal result. The
// two unnamed parameters, caption and help context, have no effect.
int ShowRealBox(const QString &, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int)
{
    // Without a widget application no box can be shown: the text goes to the
    // log and nothing is answered.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        WriteLog(QStringLiteral("MyMessageDlg without a window: ") + msg, 1);
        return mrNone;
    }
    // The active window becomes the parent, so the box stays above it; with no active window the
    // box stands alone.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ProductTitle);
    box.setText(msg);
    switch (dlgType) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Remembers which button object stands for which result. The value returned by exec() would
    // not do, because the custom "All" button has no standard code.
    std::vector<std::pair<QAbstractButton *, int>> map;
    for (const ButtonInfo &b : kButtons) {
        if (!(buttons & b.btn))
            continue;
        // The desktop has no standard "All" button.
        QAbstractButton *qb = b.std == QMessageBox::NoButton
                                  ? box.addButton(QMessageBox::tr("All"), QMessageBox::YesRole)
                                  : box.addButton(b.std);
        map.emplace_back(qb, b.result);
    }
    // Help gets no entry in the map, so choosing it ends in mrNone.
    if (buttons & mbHelp)
        box.addButton(QMessageBox::Help);
    box.exec();
    for (const auto &[qb, result] : map)
        if (box.clickedButton() == qb)
            return result;
    // Reached when the clicked button is not in the map, for instance the OK button that Qt adds
    // itself when the flag set is empty.
    return mrNone;
}

THook<MessageDlgAnswerer> Answerer(ShowRealBox);

} // namespace

MessageDlgAnswerer SetMessageDlgAnswerer(MessageDlgAnswerer answerer)
{
    return Answerer.Replace(std::move(answerer));
}

// Takes the first table row whose flag is set, whatever the order in which the caller combined the
// flags: mbCancel | mbOK gives mrOk, mbNo | mbYes gives mrYes. mbHelp alone has no row and gives
// mrNone.
int AutoMessageAnswer(TMsgDlgButtons buttons)
{
    for (const ButtonInfo &b : kButtons)
        if (buttons & b.btn)
            return b.result;
    return mrNone;
}

// SelfTestMode is tested before the hook, so an answerer that was put in place is not asked while
// the mode is on.
int MyMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                 int helpCtx)
{
    if (SelfTestMode)
        return AutoMessageAnswer(buttons);
    return Answerer(caption, msg, dlgType, buttons, helpCtx);
}

// The mrNone given while DebugMessages is off is the same value as for a box closed without a
// known button, so callers cannot tell the two apart.
int DebugMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx)
{
    if (!DebugMessages)
        return mrNone;
    return MyMessageDlg(caption, msg, dlgType, buttons, helpCtx);
}

namespace {

// Shows value as the initial text. The ok flag, not the text, decides the outcome, so an empty
// text that was accepted still counts as an answer.
bool ShowInputBox(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

THook<InputQueryAnswerer> InputAnswerer(ShowInputBox);

} // namespace

InputQueryAnswerer SetInputQueryAnswerer(InputQueryAnswerer answerer)
{
    return InputAnswerer.Replace(std::move(answerer));
}

// Works on a copy, because an answerer may write into its argument and then return false; the
// caller's value must survive that. SelfTestMode plays no part here, so an unattended run needs
// its own answerer.
bool MyInputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QString answer = value;
    if (!InputAnswerer(caption, prompt, answer))
        return false;
    value = answer;
    return true;
}

bool CheckFolderWritable(const QString &folder)
{
    const bool writable = IsFolderWritable(folder);
    if (!writable) {
        // The two texts are the Czech and the English wording, with "%s" as the place for the
        // folder.
        QString text = GetLangText(QStringLiteral("Složka  \"%s\"  nedovoluje zápis."),
                                   QStringLiteral("Folder  \"%s\"  does not allow writting"));
        // Only the first "%s" is replaced, and a text without one is shown as it is. The folder is
        // inserted literally, so percent signs in its name do no harm.
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, folder);
        MyMessageDlg(QString(), text, mtError, mbOK);
    }
    return writable;
}

// Logs the resolutions before and after the defaults are applied, so the log shows whether the
// printer reported usable values.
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
    // Dots divided by dots per inch give inches, and 25.4 turns them into millimetres: 2480 dots
    // at 300 dpi give about 209.97 mm. With all defaults the page is 203.2 x 304.8 mm. The cast to
    // double keeps the division from dropping the fraction.
    width = (pageWidth > 0 ? pageWidth : 2400) / double(dpiX) * 25.4;
    height = (pageHeight > 0 ? pageHeight : 3600) / double(dpiY) * 25.4;
    WriteLog(QStringLiteral("GetpPrinterSize 4x2 ") + RealToStrF(5, 2, width) + QLatin1Char(' ') +
                 RealToStrF(5, 2, height),
             2);
}

// Measures the paintable area, without the margins, in dots at the printer's own resolution.
// QPrinter has a single resolution, so it is passed for both axes.
void GetpPrinterSizeMM(double &width, double &height)
{
    WriteLog(QStringLiteral("SubWin.GetpPrinterSizeMM"), 2);
    QPrinter printer(QPrinter::HighResolution);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    PrinterSizeMM(page.width(), page.height(), printer.resolution(), printer.resolution(), width, height);
}

// Draws the outline as four separate lines, so the painter's brush fills nothing, as drawRect
// would. The second pair of numbers is the opposite corner, not a width and height.
void DrawRectLines(QPainter &canvas, int x1, int y1, int x2, int y2)
{
    canvas.drawLine(x1, y1, x2, y1);
    canvas.drawLine(x2, y1, x2, y2);
    canvas.drawLine(x2, y2, x1, y2);
    canvas.drawLine(x1, y2, x1, y1);
}

namespace {

// Offsets in the file: bit count, then the two resolutions of the information
// header that starts at 14.
constexpr qint64 kBitCountOffset = 28;
constexpr qint64 kXPelsOffset = 38;
constexpr qint64 kYPelsOffset = 42;
constexpr qint64 kMinBmpSize = 54;

// Returns exactly size bytes or throws; a short read counts as an error. Callers can therefore
// index into the result without checking its length.
QByteArray ReadAt(QFile &f, qint64 offset, qint64 size)
{
    if (!f.seek(offset))
        throw EInOutError(f.errorString());
    QByteArray bytes = f.read(size);
    if (bytes.size() != size)
        throw EInOutError(QStringLiteral("File %1 is too short").arg(f.fileName()));
    return bytes;
}

// Overwrites four bytes in place. BMP fields are little-endian, so the value is converted
// explicitly instead of being written in the byte order of the machine.
void WriteAt(QFile &f, qint64 offset, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    if (!f.seek(offset) || f.write(bytes, 4) != 4)
        throw EInOutError(f.errorString());
}

// The caller must make sure that at + 4 bytes lie inside the array; the 54-byte header covers both
// resolution fields.
qint32 Int32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

} // namespace

// A mode other than 0 and 1 only checks the header. If reading fails, hor and ver keep the values
// they came with, because they are assigned only after the header has passed.
void BitmapResolution(const QString &fileName, int &hor, int &ver, int mode)
{
    QFile f(fileName);
    try {
        // ReadWrite keeps the existing content, so only the resolution fields change; WriteOnly
        // would empty the file first.
        if (!f.open(mode == 0 ? QIODevice::ReadWrite : QIODevice::ReadOnly))
            throw EInOutError(f.errorString());
        // Only a real BMP is touched: anything else would be corrupted by the write.
        const QByteArray head = ReadAt(f, 0, kMinBmpSize);
        if (!head.startsWith("BM"))
            throw EInOutError(QStringLiteral("%1 is not a BMP file").arg(fileName));
        if (mode == 1) {
            // The file stores dots per metre: 11811 / 1000 * 25.4 is 299.9994, which rounds to 300
            // dpi. Cutting the fraction off would give 299.
            hor = int(std::nearbyint(Int32At(head, kXPelsOffset) / 1000.0 * 25.4));
            ver = int(std::nearbyint(Int32At(head, kYPelsOffset) / 1000.0 * 25.4));
        } else if (mode == 0) {
            // The inverse of the reading formula: 300 dpi gives 11811.02, stored as 11811, which
            // reads back as 300. A hor of 0 divides to infinity and so ends as a stored 0.
            const double v = std::nearbyint(1000.0 / (25.4 / hor));
            // Checked while still a double, since converting a value outside the 32-bit range to
            // an integer is undefined.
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

// dpi is a by-value copy, so it can be handed over as the in-out hor; ver is only a placeholder
// that mode 0 does not read.
void SetBitmapDpi(const QString &fileName, int dpi)
{
    int ver = 0;
    BitmapResolution(fileName, dpi, ver, 0);
}

// Callers should give hor and ver starting values, since a failed read leaves both untouched.
void GetBitmapDpi(const QString &fileName, int &hor, int &ver)
{
    BitmapResolution(fileName, hor, ver, 1);
}

// Unlike BitmapResolution it shows no box, throws on failure and does not look for the "BM" mark.
// The upper 16 bits belong to the next field: 24 bits uncompressed gives 24, but 32 bits with
// compression 3 gives 32 + 3 * 65536 = 196640.
quint32 GetBitmapBitCount(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(f.errorString());
    const QByteArray bytes = ReadAt(f, kBitCountOffset, 4);
    return qFromLittleEndian<quint32>(bytes.constData());
}

void WaitSeconds(double seconds)
{
    // NaN and negative times become 0, and the upper limit keeps the conversion to int defined.
    // Less than a millisecond also becomes 0.
    const int ms = seconds > 0 ? int(std::min(seconds * 1000.0, double(INT32_MAX))) : 0;
    if (!QCoreApplication::instance()) { // no event loop to keep running: just wait
        if (ms > 0)
            QThread::msleep(ulong(ms));
        return;
    }
    if (ms <= 0) {
        // A wait of no length still handles the events that are pending, so a loop calling this
        // keeps the windows alive.
        QCoreApplication::processEvents();
        return;
    }
    // The nested loop delivers all events, user input included, so the caller's code can be
    // entered again before this returns. The timer has the loop as its context and cannot fire
    // once the loop is gone.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Each call makes a new object. Changes are written out at the latest when the caller lets it go,
// so it need not be kept.
std::unique_ptr<QSettings> RegistrySettings()
{
    const QString folder = qEnvironmentVariable("VESK_USER_FOLDER");
    if (!folder.isEmpty())
        return std::make_unique<QSettings>(folder + QStringLiteral("/registry.ini"), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, ProductName);
}

// Position and size are stored as plain numbers under the key name; LoadWindowPosition must use
// the same four names.
void SaveWindowPosition(const QString &keyName, QWidget *form)
{
    auto reg = RegistrySettings();
    reg->beginGroup(QStringLiteral("Windows/") + keyName);
    reg->setValue(QStringLiteral("left"), form->x());
    reg->setValue(QStringLiteral("top"), form->y());
    reg->setValue(QStringLiteral("width"), form->width());
    reg->setValue(QStringLiteral("height"), form->height());
    reg->endGroup();
}

void LoadWindowPosition(const QString &keyName, QWidget *form)
{
    auto reg = RegistrySettings();
    reg->beginGroup(QStringLiteral("Windows/") + keyName);
    // Each value on its own: a damaged entry keeps the designed value.
    auto read = [&](const char *name, int current) {
        bool ok = false;
        // A missing entry fails the conversion just as a damaged one does, so the first start also
        // keeps the current value.
        const int v = reg->value(QLatin1String(name)).toInt(&ok);
        return ok ? v : current;
    };
    const int left = read("left", form->x());
    const int top = read("top", form->y());
    const int width = read("width", form->width());
    const int height = read("height", form->height());
    reg->endGroup();
    // Moving and resizing are skipped when nothing differs, so a window without saved values keeps
    // its default placement.
    if (left != form->x() || top != form->y())
        form->move(left, top);
    if (width != form->width() || height != form->height())
        form->resize(width, height);
}

// Compares the name without regard to case. A known folder for which the system gives no path also
// leaves value unchanged.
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
            if (!path.isEmpty())
                value = path;
            return;
        }
    }
}

namespace {

// Waits at most 2 seconds for the player to start and 60 for it to finish. If it still runs then,
// destroying the QProcess ends it.
void DefaultSoundPlayer(const QString &fileName, bool wait)
{
    // Looked up once per run, so a player installed later is noticed only after a restart.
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
    if (p.waitForStarted(2000))
        p.waitForFinished(60000);
}

THook<SoundPlayer> Player(DefaultSoundPlayer);

} // namespace

SoundPlayer SetSoundPlayer(SoundPlayer player)
{
    return Player.Replace(std::move(player));
}

// A missing file is skipped silently, before the hook is called, so a replaced player sees
// existing files only.
void PlaySoundFile(const QString &fileName, unsigned flags)
{
    if (!QFileInfo(fileName).isFile())
        return;
    Player(fileName, !(flags & SND_ASYNC));
}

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

// A scheme needs at least two letters, because a path such as "C:/list.txt" would otherwise parse
// as an address with the scheme "c". Addresses of local files are refused as well.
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

// Turns the opener's yes or no into the numeric results of ShellExecuteParams.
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

// The tests run from the most specific to the most general: address, notepad, program, document. A
// bare name that is no existing file is searched for in PATH; a name with a slash is not.
int ShellExecuteParams(const QString &fileName, const QByteArray &params)
{
    const QString args = FromCodePage(params).trimmed();
    if (LooksLikeUrl(fileName))
        return OpenWithDesktop(QUrl(fileName));
    // The Windows text editor stands for the desktop's own.
    if (fileName.compare(QLatin1String("notepad"), Qt::CaseInsensitive) == 0 ||
        fileName.compare(QLatin1String("notepad.exe"), Qt::CaseInsensitive) == 0) {
        // splitCommand honours double quotes, so a quoted path with spaces stays one part. Only
        // the first part is opened.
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
        // The program runs detached, so success means that it started, not that it finished well.
        if (QProcess::startDetached(program, QProcess::splitCommand(args)))
            return kShellOk;
        // A program found through PATH has no document behind it to fall back on. An existing file
        // goes on to be opened as a document.
        if (!info.isFile())
            return kShellNoAssociation;
    }
    if (!info.exists())
        return kShellFileNotFound;
    return OpenWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));
}

// Drops the result code; callers that must know about a failure should use ShellExecuteParams.
void ShellExecuteFile(const QString &fileName)
{
    ShellExecuteParams(fileName, QByteArray());
}

// The built-in resource wins over an installed file of the same name.
QStringList *ResourceToStrings(const QString &resName)
{
    QFile f(QStringLiteral(":/") + resName);
    if (!f.exists())
        f.setFileName(ProgramFolder() + QStringLiteral("/Resources/") + resName);
    if (!f.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(resName));
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "a\nb\n" splits into "a", "b" and an empty string, and the last is dropped. Only one is
    // removed, so blank lines before the final line end stay, and an empty resource gives an empty
    // list.
    auto *list = new QStringList(text.split(QLatin1Char('\n')));
    // A final line end does not start another line.
    if (!list->isEmpty() && list->last().isEmpty())
        list->removeLast();
    return list;
}

} // namespace vesk
