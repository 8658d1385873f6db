#pragma once
// The post office: a notice mailed to the chosen clubs with their start
// lists and the listed files, and the file of club addresses for labels.
#include "foundation/ui/KWMForms.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vesk {

class TFPostOffice : public TKWMForm {
    Q_OBJECT
public:
    explicit TFPostOffice(QWidget *parent = nullptr);

    QLineEdit *edSubject;
    QPlainTextEdit *Memo1;
    QPushButton *btAttachment;
    QListWidget *libAttach;
    QCheckBox *chbStartLists;
    QGroupBox *rgStage;
    QRadioButton *rbStage;
    QRadioButton *rbAll;
    QPushButton *btSendAll;
    QLineEdit *edMyMail;
    QLineEdit *edSMTPServer;
    QLineEdit *edUser;
    QLineEdit *edPassword;
    QCheckBox *chbStorePassword;
    QPushButton *btLabels;
    QListWidget *libSent;
    QListWidget *libUnknown;

    void btSendAllClick();
    void btLabelsClick();
    void btAttachmentClick();
    void libAttachKeyDown(int key);
    void chbStartListsClick();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_saved = false;
};

// Shows the window modally and frees it.
void ShowPostOffice(QWidget *parent = nullptr);

} // namespace vesk
