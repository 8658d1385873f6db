#pragma once
// Desktop services without a window: the registry stand-in, shell folders,
// opening documents and programs, sounds, BMP resolution fields, the printer
// page computation and the program's text resources.
#include "foundation/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSettings;
class QUrl;

namespace vesk {

// The computation behind the printer's page size in millimetres: a page of 0
// or less dots counts as 2400 x 3600, a resolution of 0 or less as 300 dpi.
void PrinterSizeMM(int pageWidth, int pageHeight, int dpiX, int dpiY, double &width, double &height);

// mode 1 reads both resolutions in dpi; mode 0 writes hor (dpi) into both.
void BitmapResolution(const QString &fileName, int &hor, int &ver, int mode);
void SetBitmapDpi(const QString &fileName, int dpi);
void GetBitmapDpi(const QString &fileName, int &hor, int &ver);
// The 32-bit value at byte 28 (bit count and the low half of compression).
quint32 GetBitmapBitCount(const QString &fileName);

// The per-user registry: the file "registry.ini" in VESK_USER_FOLDER when that
// is set (tests), else the native per-user settings of organisation Vesklan.
// Keys keep their paths: "Windows/<form>/left", "Grids/<class>/width1".
std::unique_ptr<QSettings> RegistrySettings();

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
// The default system sound; silent until the widgets library puts in its own.
using BeepRoutine = std::function<void()>;
BeepRoutine SetBeepRoutine(BeepRoutine routine);
void Beep();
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
