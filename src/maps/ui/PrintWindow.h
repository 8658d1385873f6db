#pragma once
// The print window dialog: how the rectangle of the map that every map
// output prints is set: from the map window's visible part, from the
// printer's page, or typed as a top-left corner and a size in millimetres.
#include "foundation/ui/KWMForms.h"

class QDoubleSpinBox;
class QLabel;

namespace vesk {

class TPrintWindow : public TKWMForm {
    Q_OBJECT
public:
    explicit TPrintWindow(QWidget *parent = nullptr);

    TRadioGroup *rg1;
    QLabel *lbTop, *lbLeft, *lbHeight, *lbWidth, *lbHelp;
    QDoubleSpinBox *msTop, *msLeft, *msHeight, *msWidth;
    TBitBtn *OKBtn, *CancelBtn;

    void rg1Click();
    // Stores the typed window when "Size in mm" is chosen.
    void OKBtnClick();
};

// 0 when cancelled, else the chosen item + 1: 1 the visible part of the
// map window, 2 the printer's page, 3 the typed size (stored here).
int ShowPrintWindowDialog();

} // namespace vesk
