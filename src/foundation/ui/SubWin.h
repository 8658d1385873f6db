#pragma once
#include <QRect>
// The windows behind the prompt hooks (message box, confirmation box, input
// box, information box, progress in the status bar, file and folder dialogs),
// window placement and the printer's page size.
#include "foundation/Desktop.h"
#include "foundation/Prompts.h"

#include <QPointer>

class QPainter;
class QPrinter;
class QProgressBar;
class QWidget;

namespace vesk {

// Puts the real windows behind the prompt hooks; the program calls it once
// its widget application exists, and the widget tests do so too.
void InstallUiPrompts();

// Whether a visible top-level window other than `except` stays on top.
bool StayOnTopWindowShown(const QWidget *except = nullptr);
// Puts the window above the stay-on-top windows while one is shown; every
// modal window goes through it as it is shown (InstallUiPrompts).
void KeepAboveStayOnTop(QWidget *window);

// The message box and the input box themselves (what InstallUiPrompts puts in).
int ShowRealBox(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                int helpCtx);
bool ShowInputBox(const QString &caption, const QString &prompt, QString &value);

// The main window's progress bar; empty until the main window exists.
extern QPointer<QProgressBar> ProgressBar;

// The program's printer: File > Printer setup chooses its printer, paper and
// orientation, and everything printed afterwards goes through it.
QPrinter &ProgramPrinter();
// What the user calls the program's printer: its name, the PDF file it
// prints to, or "(none)".
QString ProgramPrinterName();
// Begins a print job of painter on the program's printer. False, with the
// reason, when it cannot print (no printer installed or chosen, a PDF file
// that cannot be written, a start the printer refused); the printer is left
// usable for the next job and for Printer setup.
bool BeginProgramPrinting(QPainter &painter, QString &reason);
// Ends the job; false, with the reason, when the printer did not take it or
// a PDF file was not written whole.
bool EndProgramPrinting(QPainter &painter, QString &reason);

// Printable page size of the program's printer in millimetres.
void GetpPrinterSizeMM(double &width, double &height);

void DrawRectLines(QPainter &canvas, int x1, int y1, int x2, int y2);

void SaveWindowPosition(const QString &keyName, QWidget *form);
// The stored place and size, kept on the screen (see KeepOnScreen).
void LoadWindowPosition(const QString &keyName, QWidget *form);
// A place and size read from settings, made to fit the free area of the
// screens: no larger than the area (nor smaller than minimum), and moved so
// that the whole window lies inside it. A size of 0 or less takes the
// fallback.
QRect KeepOnScreen(int left, int top, int width, int height, const QRect &available, const QSize &fallback,
                   const QSize &minimum = QSize(100, 50));
// A width or height read from settings made to fit room pixels of the
// screen: 0 or less takes the fallback; never above the room nor below
// least (unless the room is smaller). Without room (no screen) the fallback.
int KeepLengthOnScreen(qint64 length, int fallback, int least, int room);
// The free area of the screen that holds the point, else of the primary
// screen; an empty rectangle without screens.
QRect AvailableAreaAt(const QPoint &point);

} // namespace vesk
