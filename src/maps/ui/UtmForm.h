#pragma once
// "UTM properties": the world co-ordinates of a GPS calibration point.
#include "foundation/ui/KWMForms.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

class TUTMForm : public TKWMForm {
    Q_OBJECT
public:
    explicit TUTMForm(QWidget *parent = nullptr);

    QLabel *Label1, *Label2;
    QLineEdit *Edit1, *Edit2;
    QPushButton *btOK, *BitBtn2;

    // The edits show the two co-ordinates as whole numbers.
    void SetValues(quint32 x, quint32 y);
    // Set by OK from the edits (a text that is no number gives 0).
    quint32 UtmX = 0, UtmY = 0;

    // OK: a number outside the 32 bits keeps the dialog open with a message.
    void btOKClick();
};

// The dialog over the main window for point object `number`, started from x
// and y; true with the typed co-ordinates after OK.
bool ExecUtmForm(int number, quint32 &x, quint32 &y);

} // namespace vesk
