#pragma once
// The dialog of the co-ordinates import: file type, UTM co-ordinates and
// the offsets in millimetres.
#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace vesk {

class TMySpinEdit;

class TCoorImpDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCoorImpDlg(QWidget *parent = nullptr);
    void FormCreate();

    QRadioButton *rgFileType[3] = {};
    QCheckBox *chbUTM = nullptr;
    TMySpinEdit *mseX = nullptr;
    TMySpinEdit *mseY = nullptr;
};

// The dialog's answer as ShowCoordinatesImportDialog gives it.
int RunCoordinatesImportDialog(TCoorImpDlg &dialog, double &offsetX, double &offsetY);
// Puts the dialog behind ShowCoordinatesImportDialog.
void InstallCoordinatesImportDialog();

} // namespace vesk
