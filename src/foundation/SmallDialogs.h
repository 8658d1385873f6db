#pragma once
// Small shared pieces of user interface: the main window's progress bar, the
// open and save file dialogs with the program's rules, an information box the
// user can silence, a Yes/No/Cancel confirmation box, a list selection dialog
// and the pop-up list of the editing grids' drop-down cells.
#include "foundation/KWMForms.h"
#include "foundation/SubWin.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

class QCheckBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace vesk {

// --- progress

// The main window's progress bar; empty until the main window exists.
extern QPointer<QProgressBar> ProgressBar;

// The application's hint (the main window's status line shows it).
QString ApplicationHint();
void SetApplicationHint(const QString &hint);
// Called after every change of the hint; the main window fills it.
extern std::function<void()> OnApplicationHint;

void ProgressStart(const QString &text, int max);
void ProgressStep(int position);
void ProgressStop();

// --- file dialogs

struct TFileDialogRequest {
    QString title;
    QString fileName;
    // The filter as the callers write it: "Text|*.txt|All files|*.*".
    QString filter;
    QString folder;
    bool save = false;
};
// Shows the dialog and gives the chosen file in fileName; false on cancel.
using FileDialogRunner = std::function<bool(const TFileDialogRequest &request, QString &fileName)>;
// Replaces the desktop's dialog (tests); empty restores it. Returns the old one.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)", pairs joined by ";;".
QString QtFileFilter(const QString &filter);
// The extension of the first "*." pattern unless the filter holds "*.*".
QString DefaultExtension(const QString &filter);

bool ExecuteFileDialog(const QString &title, QString &fileName, const QString &filter, const QString &folder,
                       bool save);
// text: in the filter, out the chosen file or "".
bool FileDialogInDir(const QString &title, QString &text, const QString &folder, bool save);
bool FileDialog(const QString &title, QString &text, bool save);
bool OpenFileDialog(const QString &title, QString &text);
bool CheckOverwrite(const QString &fileName);
bool ConfirmOverwrite(const QString &fileName);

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

// Shows text unless [InformationDialogs] key is 1; ticking "do not show
// again" writes 1 there.
void ShowInformation(const QString &text, const QString &key);
// Result 6 Yes, 7 No, 2 Cancel or closing.
int ConfirmationDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx);
// Index chosen (text = the item) or -1 (text unchanged).
int SelectFromList(const QString &caption, const QStringList &list, int index, QString &text);
QString SelectTextFromList(const QString &caption, const QStringList &list);
int SelectIndexFromList(const QString &caption, const QStringList &list, int index);
// Pop-up list at screen x, y; current and result count from 1, 0 for none.
int ShowGridCombo(int x, int y, int width, int current, const QStringList &list);

// A point of the map code: four numbers, stored in the order b, a, d, c.
class TBod {
public:
    TBod(qint32 a, qint32 b, qint32 c, qint32 d) : Field1(b), Field2(a), Field3(d), Field4(c) {}
    qint32 Field1;
    qint32 Field2;
    qint32 Field3;
    qint32 Field4;
};

} // namespace vesk
