#pragma once
// The pen dialog: moves the plotter pen onto the reference mark, plots the
// registration crosses, sets the offset of a plotter-type printer and takes
// control coordinates with the pen.
#include "foundation/ui/KWMForms.h"
#include "maps/DeviceStart.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace vesk {

class TMapPlotrPohybDlg : public TKWMForm {
    Q_OBJECT
public:
    TMapPlotrPohybDlg(bool offsetMode, bool takeCoordinates, QWidget *parent = nullptr);
    ~TMapPlotrPohybDlg() override;

    TPlotterMoveCore Core;
    QPushButton *btUp, *btLeft, *btDown, *btRight, *btFirstPoint, *btSetControl;
    TRadioGroup *rgStep;
    QDoubleSpinBox *se1, *se2, *se3;
    QLabel *lbCoor, *lbCode;
    QLineEdit *meCode;
    TBitBtn *OKBtn, *CancelBtn, *HelpBtn;

    void Arrow(TPlotterMoveCore::TArrow arrow);

private:
    // Buttons wait while the pen moves; a click meanwhile is ignored.
    void busy(bool on);
    bool m_moving = false;
};

// Fills MapsPorts.ShowPlotterMoveDialog.
void InstallPlotterMoveDialog();

} // namespace vesk
