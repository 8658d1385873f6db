#pragma once
// The small window with an Abort button that stays up while a map is
// printed or plotted, and the program's printer as the map jobs see it.
#include "foundation/ui/KWMForms.h"
#include "maps/MapOutputJobs.h"

#include <QPointer>

class QPainter;
class QPrinter;

namespace vesk {

class TFPrintAbort : public TKWMForm {
    Q_OBJECT
public:
    explicit TFPrintAbort(QWidget *parent = nullptr);
    TBitBtn *BitBtn1;
    // Abort also abandons the printer's document.
    bool AbortPrinter = false;

protected:
    // Escape is the Abort button too.
    void reject() override;
};

// The one abort window while a job runs, or null.
extern QPointer<TFPrintAbort> FPrintAbort;
// Shows it when none is shown (not modal) and clears PrintAborted.
void ShowPrintAbort(bool abortPrinter);
// The Abort button: sets PrintAborted, abandons the printer's document when
// the window says so, and closes the window.
void AbortPrinting();
void ClosePrintAbort();

// The program's printer for the map jobs.
class TProgramMapPrinter : public TMapPrinter {
public:
    void PageSizeMm(double &width, double &height) const override;
    bool ChoosePages(int pages, int &first, int &last) override;
    QPainter *BeginDocument(const QString &title) override;
    void EndDocument() override;
    void Abort() override;

private:
    std::unique_ptr<QPainter> m_painter;
};

// Fills the map jobs' hooks with the printer and the abort window.
void InstallMapPrintWindows();

} // namespace vesk
