#pragma once
// The plotter driver editor: loads, edits and saves driver files and sets
// the user's default driver.
#include "foundation/ui/KWMForms.h"
#include "maps/PlotterDrivers.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vesk {

class TFPlotrDef : public TKWMForm {
    Q_OBJECT
public:
    explicit TFPlotrDef(QWidget *parent = nullptr);

    QComboBox *cbName;
    QLineEdit *meName, *edDescr;
    QLineEdit *edInit, *edDone, *edBuffer, *edRotate, *edMovePen;
    // What each command edit stands for, as characters.
    QLabel *lbInit, *lbDone, *lbBuffer, *lbRotate, *lbMovePen;
    QLineEdit *seStep, *sePens, *seAngle, *seDelay;
    QCheckBox *chbAlways, *chbUseMovePen;
    QLineEdit *edExtDrv;
    TRadioGroup *rgRotate, *rgUART, *rgConnect;
    QLabel *lbDefault;
    QPushButton *btComm, *btDefault, *btSave;
    TBitBtn *btClose;

    void ShowDriver(const TPlotterDriver &driver);
    // The dialog's values over the driver shown last (its reserved bytes kept).
    TPlotterDriver StoredDriver() const;
    TSerialSettings Serial;

    void cbNameChange();
    void btSaveClick();
    void btDefaultClick();
    void btCommClick();
    void ListDrivers(const QString &select);

private:
    void UpdateEnabling();
    TPlotterDriver m_shown;
    bool m_filling = false;
};

// Shows the editor modally; the last driver loaded or saved stays current.
void RunPlotterDriverDialog();

} // namespace vesk
