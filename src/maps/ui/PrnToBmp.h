#pragma once
// The dialog that converts a printer file into a BMP picture.
#include "foundation/ui/KWMForms.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace vesk {

class TFPrnToBmp : public TKWMForm {
    Q_OBJECT
public:
    explicit TFPrnToBmp(QWidget *parent = nullptr);

    QPushButton *btFind;
    QLineEdit *Edit1;
    TRadioGroup *rgType;
    TRadioGroup *rgColors;
    QLabel *Label1;
    QSpinBox *seDPI;
    TBitBtn *btHelp;
    TBitBtn *btOK;
    TBitBtn *btCancel;

    void btFindClick();
    void Edit1Change();
    void btOKClick();
};

// Shows the dialog modally with the texts of the caller's language.
void RunPrintToBmpDialog(const QString &caption, const QString &findCaption, const QString &typeCaption,
                         const QString &epsonItem, const QString &laserItem, const QString &coloursCaption,
                         const QString &twoColourItem, const QString &sixteenColourItem);

} // namespace vesk
