#pragma once
// The text report view (lines on pages in a fixed pitch), the report viewer
// window with its TXT/HTM/XML export, and the window side of the report
// pipeline: showing and printing what EndReport hands over.
#include "reportcore/ReportPipeline.h"
#include "reports/ui/View_Con.h"
#include "reports/ui/ViewForm.h"

#include <QStringList>

namespace vesk {

class TViewRepo : public TViewControl {
    Q_OBJECT
public:
    explicit TViewRepo(QWidget *owner) : TViewControl(owner) {}

    QStringList Lines;
    bool HeaderFlag = true;
    qint32 CharsPerLine = 80;
    qint32 LinesPerPage = 1;
    double LineHeight = 1;
    // The pitch of the last paint, in mm (for the checks of the layout).
    double LastPitch = 0;

    void Init() override;
    int GetNumPages() override;
    void PaintRectMM(int FirstBodyPage, int LastBodyPage, double Left, double Top, double Right, double Bottom,
                     int FirstPage, int LastPage) override;
    void SetLines(const QStringList &Lines, const QString &Title, bool Header);
};

class Tfm_repo;

class TbtExport : public TViewButton {
    Q_OBJECT
public:
    explicit TbtExport(Tfm_view *owner) : TViewButton(owner) {}
    void ButtonClick() override;
};

class TbtExportHtm : public TViewButton {
    Q_OBJECT
public:
    explicit TbtExportHtm(Tfm_view *owner) : TViewButton(owner) {}
    void ButtonClick() override;
};

class Tfm_repo : public Tfm_view {
    Q_OBJECT
public:
    explicit Tfm_repo(QWidget *owner = nullptr);
    TbtExport *ExportButton;
    TbtExportHtm *ExportHtmButton;
    TViewRepo *Repo() const;
    void SetExportMode(bool Xml);
};

// Asks for the file and writes the view's lines as TXT (XML without heading)
// or HTM; false when the dialog was cancelled.
bool ExportReport(TViewRepo *View, int Format, const QString &Caption);

// Kind 1 opens a viewer (returned) and shows it; kind 2 prints all pages at
// once without a dialog and returns nothing.
Tfm_repo *ShowReport(const TReportShow &report);

// Puts ShowReport behind the report pipeline; the start-up calls it.
void InstallReportViewer();

} // namespace vesk
