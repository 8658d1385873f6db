#include "foundation/ui/SubWin.h"

#include "foundation/DebugLog.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/ProgressThrottle.h"
#include "foundation/StrUtils.h"
#include "foundation/ui/SmallDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStorageInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <QWindow>
#include <QPointer>
#include <QEvent>
#include <vector>

namespace vesk {

QPointer<QProgressBar> ProgressBar;

namespace {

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

} // namespace

int ShowRealBox(const QString &, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int)
{
    // Without a widget application no box can be shown: the text goes to the
    // log and nothing is answered.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        WriteLog(QStringLiteral("MyMessageDlg without a window: ") + msg, 1);
        return mrNone;
    }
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
    if (buttons & mbHelp)
        box.addButton(QMessageBox::Help);
    box.exec();
    for (const auto &[qb, result] : map)
        if (box.clickedButton() == qb)
            return result;
    return mrNone;
}



bool ShowInputBox(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}


namespace {

bool g_progressCursor = false;

// What the bar shows of a pass: a step paints only when the bar would show
// something new, and at most about 30 times a second; the first step that
// moves the bar and the step that fills it show at once. The bar paints
// itself, and no events run: a pass offers no Cancel, and nothing queued
// (a click, a close, a queued call or timer) may start in its middle.
struct TBarProgress {
    TProgressThrottle Throttle;
    qint64 ShownPosition = -1;
    int LastStep = 0;
    bool Moved = false;
    bool Active = false;
};
TBarProgress g_bar;

// The bar's position in its smallest visible units: a pixel of the chunk or
// a percent of the text, whichever is finer.
qint64 ShownPosition(const QProgressBar &bar, int value)
{
    const qint64 range = qint64(bar.maximum()) - bar.minimum();
    if (range <= 0)
        return 0;
    const qint64 units = std::max(100, bar.width());
    const qint64 done = std::clamp(qint64(value) - bar.minimum(), qint64(0), range);
    return done * units / range;
}

void ShowProgressStep(QProgressBar &bar, int value)
{
    g_bar.LastStep = value;
    const qint64 shown = ShownPosition(bar, value);
    const bool moves = shown != g_bar.ShownPosition;
    if (!moves)
        return;
    // The clock is asked only when nothing forces the paint: Due() restarts it.
    if (g_bar.Moved && value < bar.maximum() && !g_bar.Throttle.Due())
        return;
    bar.setValue(value);
    g_bar.ShownPosition = shown;
    g_bar.Moved = true;
    bar.repaint();
}

void ShowProgress(TProgressEvent event, const QString &text, int value)
{
    switch (event) {
    case TProgressEvent::Start:
        if (!g_progressCursor) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            g_progressCursor = true;
        }
        if (!ProgressBar)
            return;
        ProgressBar->setMinimum(0);
        ProgressBar->setValue(0);
        ProgressBar->setMaximum(value);
        ProgressBar->show();
        SetApplicationHint(text + QStringLiteral(".."));
        g_bar.ShownPosition = ShownPosition(*ProgressBar, 0);
        g_bar.LastStep = 0;
        g_bar.Moved = false;
        g_bar.Active = true;
        ProgressBar->repaint();
        break;
    case TProgressEvent::Step:
        if (ProgressBar)
            ShowProgressStep(*ProgressBar, value);
        break;
    case TProgressEvent::Stop:
        if (ProgressBar) {
            // The bar keeps the last step, though it may not have been painted.
            if (g_bar.Active)
                ProgressBar->setValue(g_bar.LastStep);
            ProgressBar->hide();
        }
        g_bar.Active = false;
        SetApplicationHint(QString());
        if (g_progressCursor) {
            QApplication::restoreOverrideCursor();
            g_progressCursor = false;
        }
        break;
    }
}

bool DesktopFileDialog(const TFileDialogRequest &r, QString &fileName)
{
    QFileDialog dlg(QApplication::activeWindow(), r.title, r.folder, QtFileFilter(r.filter));
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question is ours.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().first();
    return true;
}

QString DesktopFolderDialog(const QString &caption, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startFolder);
}

} // namespace

bool StayOnTopWindowShown(const QWidget *except)
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows) {
        if (w == except || !w->isVisible())
            continue;
        const QWindow *handle = w->windowHandle();
        if ((w->windowFlags() & Qt::WindowStaysOnTopHint)
            || (handle && (handle->flags() & Qt::WindowStaysOnTopHint)))
            return true;
    }
    return false;
}

void KeepAboveStayOnTop(QWidget *window)
{
    if (!window || !StayOnTopWindowShown(window))
        return;
    // The handle's flags change in place: the window's own flags would hide
    // and recreate it in the middle of its showing.
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
}

namespace {

// Every modal box and dialog, whoever shows it and with whatever parent,
// opens above the program's stay-on-top windows instead of waiting unseen
// beneath them.
class TModalAboveFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto *w = static_cast<QWidget *>(object);
            if (w->isWindow() && w->windowModality() != Qt::NonModal)
                KeepAboveStayOnTop(w);
        }
        return false;
    }
};

} // namespace

void InstallUiPrompts()
{
    static QPointer<TModalAboveFilter> filter;
    if (!filter) {
        filter = new TModalAboveFilter(qApp);
        qApp->installEventFilter(filter);
    }
    SetDefaultPrompts(ShowRealBox, ShowConfirmationDlg, ShowInputBox, ShowInformationDlg, ShowProgress,
                      DesktopFileDialog, DesktopFolderDialog);
    SetBeepRoutine([] { QApplication::beep(); });
}

namespace {

QPrinter *g_printer = nullptr;

// Why the printer cannot start a job, found before it is asked to: a failed
// start gives no reason of its own.
QString PrinterProblem(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const QString file = printer.outputFileName();
        if (file.isEmpty())
            return L("není nainstalována ani zvolena žádná tiskárna", "no printer is installed or chosen");
        const QFileInfo info(file);
        if (!info.absoluteDir().exists())
            return FormatPercentS(L("složka %s neexistuje", "the folder %s does not exist"),
                                  {QDir::toNativeSeparators(info.absolutePath())});
        return {};
    }
    if (printer.printerName().isEmpty() || !QPrinterInfo::availablePrinterNames().contains(printer.printerName()))
        return L("tiskárna není nainstalována", "the printer is not installed");
    return {};
}

QString StartFailure(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        QFile probe(printer.outputFileName());
        const bool existed = probe.exists();
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return FormatPercentS(L("soubor %s nelze zapsat: %s", "the file %s cannot be written: %s"),
                                  {QDir::toNativeSeparators(probe.fileName()), probe.errorString()});
        probe.close();
        if (!existed)
            probe.remove();
    }
    return L("tiskárna nezahájila tisk", "the printer did not start the print job");
}

// A printer whose start failed can stay marked active for good, refusing
// every later job and every change of Printer setup: a new printer takes
// over its settings.
void RenewProgramPrinter()
{
    QPrinter *old = g_printer;
    auto *fresh = new QPrinter(QPrinter::HighResolution);
    if (old->outputFormat() == QPrinter::PdfFormat) {
        fresh->setOutputFormat(QPrinter::PdfFormat);
        fresh->setOutputFileName(old->outputFileName());
    } else if (!old->printerName().isEmpty()) {
        fresh->setPrinterName(old->printerName());
    }
    fresh->setResolution(old->resolution());
    fresh->setPageLayout(old->pageLayout());
    fresh->setFullPage(old->fullPage());
    fresh->setCopyCount(old->copyCount());
    fresh->setColorMode(old->colorMode());
    fresh->setDuplex(old->duplex());
    fresh->setDocName(old->docName());
    g_printer = fresh;
    delete old;
    WriteLog(QStringLiteral("Program printer renewed after a failed job"), 1);
}

} // namespace

QPrinter &ProgramPrinter()
{
    // Made on first use (it needs the application) and kept until the
    // application ends, while the print system it talks to still exists.
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine([] {
            delete g_printer;
            g_printer = nullptr;
        });
    }
    return *g_printer;
}

QString ProgramPrinterName()
{
    const QPrinter &printer = ProgramPrinter();
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName().isEmpty() ? L("(žádná)", "(none)")
                                                  : QStringLiteral("PDF ") + QDir::toNativeSeparators(printer.outputFileName());
    return printer.printerName().isEmpty() ? L("(žádná)", "(none)") : printer.printerName();
}

bool BeginProgramPrinting(QPainter &painter, QString &reason)
{
    QPrinter &printer = ProgramPrinter();
    reason = PrinterProblem(printer);
    if (reason.isEmpty() && painter.begin(&printer))
        return true;
    if (reason.isEmpty())
        reason = StartFailure(printer);
    if (printer.printerState() == QPrinter::Active)
        RenewProgramPrinter();
    WriteLog(QStringLiteral("Printing on %1 did not start: %2").arg(ProgramPrinterName(), reason), 1);
    return false;
}

namespace {

// The PDF writer does not tell when the file's bytes fail to reach the disk:
// a whole PDF file ends with its end-of-file mark.
QString PdfFileProblem(const QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return {};
    QFile file(printer.outputFileName());
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        file.seek(qMax<qint64>(0, file.size() - 32));
        if (file.readAll().contains("%%EOF"))
            return {};
    }
    const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
    return FormatPercentS(L("soubor %s nebyl zapsán celý", "the file %s was not written whole"),
                          {QDir::toNativeSeparators(file.fileName())})
        + (disk.isValid() && disk.bytesAvailable() == 0 ? QStringLiteral(": No space left on device") : QString());
}

} // namespace

bool EndProgramPrinting(QPainter &painter, QString &reason)
{
    const bool ended = painter.end();
    if (ended && ProgramPrinter().printerState() != QPrinter::Error) {
        reason = PdfFileProblem(ProgramPrinter());
        if (reason.isEmpty())
            return true;
        WriteLog(QStringLiteral("Printing on %1 did not end: %2").arg(ProgramPrinterName(), reason), 1);
        // The PDF writer stays broken after a failed file: later jobs
        // would write nothing.
        RenewProgramPrinter();
        return false;
    }
    reason = L("tiskárna nedokončila tisk", "the printer did not finish the print job");
    WriteLog(QStringLiteral("Printing on %1 did not end: %2").arg(ProgramPrinterName(), reason), 1);
    return false;
}

void GetpPrinterSizeMM(double &width, double &height)
{
    WriteLog(QStringLiteral("SubWin.GetpPrinterSizeMM"), 2);
    QPrinter &printer = ProgramPrinter();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    PrinterSizeMM(page.width(), page.height(), printer.resolution(), printer.resolution(), width, height);
}

void DrawRectLines(QPainter &canvas, int x1, int y1, int x2, int y2)
{
    canvas.drawLine(x1, y1, x2, y1);
    canvas.drawLine(x2, y1, x2, y2);
    canvas.drawLine(x2, y2, x1, y2);
    canvas.drawLine(x1, y2, x1, y1);
}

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
        const int v = reg->value(QLatin1String(name)).toInt(&ok);
        return ok ? v : current;
    };
    const int left = read("left", form->x());
    const int top = read("top", form->y());
    const int width = read("width", form->width());
    const int height = read("height", form->height());
    reg->endGroup();
    const QRect area = AvailableAreaAt(QPoint(left, top));
    const QRect placed = KeepOnScreen(left, top, width, height, area, form->size(),
                                      form->minimumSize().expandedTo(QSize(100, 50)));
    if (placed.topLeft() != form->pos())
        form->move(placed.topLeft());
    if (placed.size() != form->size())
        form->resize(placed.size());
}

QRect KeepOnScreen(int left, int top, int width, int height, const QRect &available, const QSize &fallback,
                   const QSize &minimum)
{
    // Without a screen nothing is known: the fallback size at the origin.
    if (available.isEmpty())
        return QRect(QPoint(0, 0), fallback);
    // In 64 bits: a stored 0x7fffffff must not wrap when added to.
    const auto fit = [](qint64 pos, qint64 length, int fallbackLength, int least, qint64 start, int room) {
        length = KeepLengthOnScreen(length, fallbackLength, least, room);
        pos = std::clamp<qint64>(pos, start, start + room - length);
        return std::pair<int, int>(int(pos), int(length));
    };
    const auto [x, w] = fit(left, width, fallback.width(), minimum.width(), available.x(), available.width());
    const auto [y, h] = fit(top, height, fallback.height(), minimum.height(), available.y(), available.height());
    return QRect(x, y, w, h);
}

int KeepLengthOnScreen(qint64 length, int fallback, int least, int room)
{
    if (length <= 0)
        length = fallback;
    if (room <= 0)
        return fallback;
    return int(std::clamp<qint64>(length, std::min(least, room), room));
}

QRect AvailableAreaAt(const QPoint &point)
{
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace vesk
