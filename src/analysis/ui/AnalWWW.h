#pragma once
// The web export window: the split-time analysis of the current stage and
// its animation written into one folder for a web site (pages, player data,
// map tiles, flags and photographs).
#include "analysis/AnalysisPages.h"
#include "foundation/ui/KWMForms.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace vesk {

class TFAnalWWW : public TKWMForm {
    Q_OBJECT
public:
    explicit TFAnalWWW(QWidget *parent = nullptr);

    QGroupBox *GroupBox1; // "Animace"
    QGroupBox *GroupBox2; // "Tabulky"
    QCheckBox *chbApplet;
    QCheckBox *chbConnections;
    QCheckBox *chbMovemap;
    QCheckBox *chbLegend;
    QCheckBox *chbOrienteering;
    QCheckBox *chbOneRoute;
    QLineEdit *edEventId;
    QLineEdit *edEventSecCode;
    QCheckBox *chbLossMin;
    QCheckBox *chbPercent;
    QCheckBox *chbHours;
    QCheckBox *chbFlags;
    QCheckBox *chbFaces;
    QPushButton *btExport;
    TBitBtn *btHelp;
    TBitBtn *btClose;

    // The export as the controls stand.
    TWebAnalysisExport Choices() const;
    void btExportClick();
    void chbAppletClick();
};

// Shows the window modally and frees it.
void ShowWebAnalysisExport();

} // namespace vesk
