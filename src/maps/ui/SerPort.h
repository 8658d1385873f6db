#pragma once
// The serial settings of a plotter driver.
#include "foundation/ui/KWMForms.h"
#include "maps/PlotterDrivers.h"

class QComboBox;
class QLabel;

namespace vesk {

class TFSerPort : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSerPort(QWidget *parent = nullptr);

    QLabel *lbPort, *lbBaud, *lbDataBits, *lbParity, *lbStopBits, *lbFlow;
    QComboBox *cbPort, *cbBaud, *cbDataBits, *cbParity, *cbStopBits, *cbFlow;
    TBitBtn *btOK, *btCancel;

    // port 1..9 fixes the port list to that port; 0 leaves it free.
    void ShowSettings(int port, const TSerialSettings &settings);
    // The lists' positions as the driver stores them.
    void StoreSettings(TSerialSettings &settings) const;
};

// True and the settings updated when the user confirms.
bool ShowSerialPortDialog(int port, TSerialSettings &settings);

} // namespace vesk
