#pragma once
// Small shared windows: the information box the user can silence, the
// Yes/No/Cancel confirmation box, a list selection dialog and the pop-up list
// of the editing grids' drop-down cells.
#include "foundation/ui/KWMForms.h"
#include "foundation/Prompts.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace vesk {

// --- dialogs

// The information box that the user can switch off for good.
class TFInformDlg : public TKWMForm {
    Q_OBJECT
public:
    explicit TFInformDlg(QWidget *parent = nullptr);
    QTextEdit *Memo1;
    QPushButton *btOK;
    QCheckBox *chbText;
};

// Yes/No/Cancel in the program's languages.
class TFConfirmationDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFConfirmationDlg(QWidget *parent = nullptr);
    QTextEdit *Memo1;
    // From the left: btn3, btn2, btn1.
    QPushButton *btn1;
    QPushButton *btn2;
    QPushButton *btn3;
    int HelpContext = 0;
    void SetButton(QPushButton *button, const QString &caption, int result);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
};

class TFSelectListDlg : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSelectListDlg(QWidget *parent = nullptr);
    QListWidget *ListBox1;
    TBitBtn *BitBtn1;
};

class TFGridCombo : public TKWMForm {
    Q_OBJECT
public:
    explicit TFGridCombo(QWidget *parent = nullptr);
    QListWidget *ListBox1;
};

// The windows behind ShowInformation and ConfirmationDlg (Prompts.h): the
// first tells whether "do not show again" was ticked, the second gives 6 Yes,
// 7 No, 2 Cancel or closing.
bool ShowInformationDlg(const QString &text);
int ShowConfirmationDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                        int helpCtx);
// Index chosen (text = the item) or -1 (text unchanged).
int SelectFromList(const QString &caption, const QStringList &list, int index, QString &text);
QString SelectTextFromList(const QString &caption, const QStringList &list);
int SelectIndexFromList(const QString &caption, const QStringList &list, int index);
// Pop-up list at screen x, y; current and result count from 1, 0 for none.
int ShowGridCombo(int x, int y, int width, int current, const QStringList &list);

} // namespace vesk
