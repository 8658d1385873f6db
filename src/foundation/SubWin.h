#pragma once
// Thin layer over the desktop: message boxes (with an unattended mode for the
// self-tests), input box, folder write check, printer page size, BMP
// resolution fields, waits that keep events flowing, window placement,
// shell folders, shell execution, sounds and string resources.
#include "foundation/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;
class QSettings;
class QWidget;

class QUrl;

namespace vesk {

// On only while a self-test runs; message boxes then answer by themselves.
extern bool SelfTestMode;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set flags; combine with |.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// A replaceable routine with its default (the real box, the real player...).
template <class F>
class THook {
public:
    explicit THook(F fallback) : m_fallback(fallback), m_current(std::move(fallback)) {}
    // Puts fresh in place, the default when fresh is empty; returns the one replaced.
    F Replace(F fresh)
    {
        F old = std::move(m_current);
        m_current = fresh ? std::move(fresh) : m_fallback;
        return old;
    }
    template <class... A>
    auto operator()(A &&...args) const
    {
        return m_current(std::forward<A>(args)...);
    }

private:
    F m_fallback;
    F m_current;
};

// Shows a message (or answers it) and returns the modal result.
using MessageDlgAnswerer = std::function<int(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                                             TMsgDlgButtons buttons, int helpCtx)>;

// Replaces the answerer used outside SelfTestMode (the real box by default;
// tests put in their own). An empty function restores the real box.
// Returns the previous answerer.
MessageDlgAnswerer SetMessageDlgAnswerer(MessageDlgAnswerer answerer);

// The answer SelfTestMode gives: the first button present of Yes, No, OK,
// Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll; 0 for none.
int AutoMessageAnswer(TMsgDlgButtons buttons);

// caption is not shown; the box carries the application's title.
int MyMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                 int helpCtx = 0);
// MyMessageDlg while the debug-messages switch is on, else 0.
int DebugMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx = 0);

// The input box; true when accepted, value is changed only then.
bool MyInputQuery(const QString &caption, const QString &prompt, QString &value);
// Answers the input box in place of the real one (tests); an empty function
// restores the real box. Returns the previous answerer.
using InputQueryAnswerer = std::function<bool(const QString &caption, const QString &prompt, QString &value)>;
InputQueryAnswerer SetInputQueryAnswerer(InputQueryAnswerer answerer);

// Tests the folder for writing and shows the error box when it fails.
bool CheckFolderWritable(const QString &folder);

// Printable page size of the current printer in millimetres.
void GetpPrinterSizeMM(double &width, double &height);
// The computation behind it: a page of 0 or less dots counts as 2400 x 3600,
// a resolution of 0 or less as 300 dpi.
void PrinterSizeMM(int pageWidth, int pageHeight, int dpiX, int dpiY, double &width, double &height);

void DrawRectLines(QPainter &canvas, int x1, int y1, int x2, int y2);

// mode 1 reads both resolutions in dpi; mode 0 writes hor (dpi) into both.
void BitmapResolution(const QString &fileName, int &hor, int &ver, int mode);
void SetBitmapDpi(const QString &fileName, int dpi);
void GetBitmapDpi(const QString &fileName, int &hor, int &ver);
// The 32-bit value at byte 28 (bit count and the low half of compression).
quint32 GetBitmapBitCount(const QString &fileName);

// Returns after the time has passed, processing events meanwhile.
void WaitSeconds(double seconds);

// The per-user registry: the file "registry.ini" in VESK_USER_FOLDER when that
// is set (tests), else the native per-user settings of organisation Vesklan.
// Keys keep their paths: "Windows/<form>/left", "Grids/<class>/width1".
std::unique_ptr<QSettings> RegistrySettings();

void SaveWindowPosition(const QString &keyName, QWidget *form);
void LoadWindowPosition(const QString &keyName, QWidget *form);

// Known names: "AppData", "Personal". value stays unchanged when unknown.
void GetShellFolder(const QString &name, QString &value);

// Sound flags as the callers pass them; playing waits for the end unless SND_ASYNC.
constexpr unsigned SND_SYNC = 0x0000;
constexpr unsigned SND_ASYNC = 0x0001;
// Plays one existing WAV file; wait tells whether to return only at its end.
using SoundPlayer = std::function<void(const QString &fileName, bool wait)>;
// Replaces the player (tests record the calls); an empty function restores
// the default, which uses "aplay" when the machine has it and stays silent
// otherwise. Returns the previous player.
SoundPlayer SetSoundPlayer(SoundPlayer player);
void PlaySoundFile(const QString &fileName, unsigned flags);
void PlayNumberSounds(int number, const QString &folder);

// Opens the file with its default application. An executable file gets the
// parameters (8-bit text) split into an argument list, never through a shell;
// "notepad" opens the parameter file in the desktop's text editor.
// Result > 32 on success, 2 for a missing file, 31 when nothing can open it.
// A file that is marked executable but cannot be run (a document on a stick
// that marks every file so) is opened like any other document.
int ShellExecuteParams(const QString &fileName, const QByteArray &params);
void ShellExecuteFile(const QString &fileName);
// Opens a document or web address with the desktop's default application;
// false when nothing can. Replaceable so that tests open nothing.
using DesktopOpener = std::function<bool(const QUrl &url)>;
DesktopOpener SetDesktopOpener(DesktopOpener opener);
bool OpenDesktopUrl(const QUrl &url);

// A resource that does not exist.
class EResNotFound : public EVeskError {
public:
    explicit EResNotFound(const QString &message) : EVeskError(message) {}
};

// A new list from the program's text resource of that name (the Qt resource
// ":/<name>", else the installed file "Resources/<name>" of ProgramFolder);
// the caller owns it. Raises EResNotFound when there is none.
QStringList *ResourceToStrings(const QString &resName);

} // namespace vesk
