/*
 * Keeps one small window up during a print job, whose button or Escape ends the job, and runs the
 * program's printer through a painter that lives from BeginDocument to EndDocument or Abort. The
 * map jobs reach both through the hooks that InstallMapPrintWindows sets in MapsPorts. FPrintAbort
 * is the shared state: showing, aborting and closing all depend on whether it is null.
 */
#include "maps/ui/PrintAbort.h"

#include "foundation/LangPair.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapsPorts.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

namespace vesk {

QPointer<TFPrintAbort> FPrintAbort;

TFPrintAbort::TFPrintAbort(QWidget *parent) : TKWMForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FPrintAbort"));
    setWindowTitle(L("Přerušit", "Abort"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    BitBtn1 = new TBitBtn(bkCustom, this);
    BitBtn1->setText(L("Přerušit", "Abort"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [] { AbortPrinting(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BitBtn1);
    FormCreate();
    setFixedSize(sizeHint());
}

void TFPrintAbort::reject() { AbortPrinting(); }

void ShowPrintAbort(bool abortPrinter)
{
    // A window already up belongs to a running job; returning here also leaves PrintAborted as
    // that job has it.
    if (FPrintAbort)
        return;
    FPrintAbort = new TFPrintAbort;
    FPrintAbort->AbortPrinter = abortPrinter;
    FPrintAbort->show();
    QApplication::processEvents();
    PrintAborted = false;
}

void AbortPrinting()
{
    if (!FPrintAbort)
        return;
    AbortMapJob(FPrintAbort->AbortPrinter);
    ClosePrintAbort();
}

void ClosePrintAbort()
{
    if (FPrintAbort) {
        FPrintAbort->hide();
        // This can run inside the click of the window's own button, where an immediate delete
        // would destroy the sender. Clearing FPrintAbort at once lets the next job open a new
        // window before the old one is gone.
        FPrintAbort->deleteLater();
    }
    FPrintAbort.clear();
}

// --- the program's printer

void TProgramMapPrinter::PageSizeMm(double &width, double &height) const { GetpPrinterSizeMM(width, height); }

bool TProgramMapPrinter::ChoosePages(int pages, int &first, int &last)
{
    QPrinter &printer = ProgramPrinter();
    printer.setFromTo(1, pages);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setMinMax(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    first = 1;
    last = pages;
    // With 8 pages, a chosen range of 3 to 5 gives first 3 and last 5, while printing everything
    // keeps 1 and 8. After Cancel neither is written.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        last = printer.toPage() > 0 ? printer.toPage() : pages;
    }
    return true;
}

QPainter *TProgramMapPrinter::BeginDocument(const QString &title)
{
    ProgramPrinter().setDocName(title);
    m_painter = std::make_unique<QPainter>();
    QString reason;
    if (!BeginProgramPrinting(*m_painter, reason)) {
        m_painter.reset();
        MyMessageDlg(QString(), reason, mtError, mbOK);
        return nullptr;
    }
    // The painter stays owned by this object; the pointer is good until EndDocument or Abort.
    return m_painter.get();
}

void TProgramMapPrinter::EndDocument()
{
    if (!m_painter)
        return;
    QString reason;
    if (!EndProgramPrinting(*m_painter, reason))
        MyMessageDlg(QString(), reason, mtError, mbOK);
    m_painter.reset();
}

void TProgramMapPrinter::Abort()
{
    if (!m_painter)
        return;
    // The abort comes before end(), because ending the painter first would complete the document.
    ProgramPrinter().abort();
    if (m_painter->isActive())
        m_painter->end();
    m_painter.reset();
}

void InstallMapPrintWindows()
{
    // Static, so the pointer the hook hands out stays valid between jobs.
    static TProgramMapPrinter printer;
    MapsPorts.MapPrinter = [] { return static_cast<TMapPrinter *>(&printer); };
    MapsPorts.ShowPrintAbort = ShowPrintAbort;
    MapsPorts.ClosePrintAbort = ClosePrintAbort;
}

} // namespace vesk
