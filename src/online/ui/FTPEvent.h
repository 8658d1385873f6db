#pragma once
// The online web results window: the export kind and its options, the
// local folder, the FTP login and remote folder, the web address called
// after each upload, and the timer that repeats export and upload.
#include "foundation/ui/KWMForms.h"
#include "online/WebResults.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vesk {

class TMySpinEdit;

class TFFtp : public TKWMForm {
    Q_OBJECT
public:
    explicit TFFtp(QWidget *parent = nullptr);
    ~TFFtp() override;

    QGroupBox *rgExportKind;
    QButtonGroup *ExportKinds;
    QCheckBox *chbHTML;
    QCheckBox *chbFlags;
    QCheckBox *chbUploadFlags;
    QCheckBox *chbTimer;
    TMySpinEdit *seSeconds;
    QPushButton *btUpload;
    QLineEdit *edLocalFolder;
    QPushButton *btDir;
    QLabel *lbExportInfo;
    QPushButton *btConnect;
    QLabel *lbInfo;
    QLineEdit *edFTPFolder;
    QPushButton *btShowFiles;
    QListWidget *ListBox1;
    QLineEdit *edHost;
    QLineEdit *edUser;
    QLineEdit *edPassword;
    QCheckBox *chbStorePassword;
    QLineEdit *edWebUrl;
    QPlainTextEdit *memoWeb;
    // What the exports and uploads did and what failed, newest last.
    QListWidget *ListLog;

    // The export, upload and timer behind the window.
    TOnlineResults Online;

    void btConnectClick();
    void btShowFilesClick();
    void btUploadClick();
    void btDirClick();
    void chbTimerClick();
    void UpdateControls();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void takeFields();
    bool m_closePending = false;
    bool m_saved = false;
};

// A new window each time; it frees itself when closed.
TFFtp *ShowOnlineResultsForm(QWidget *parent = nullptr);

} // namespace vesk
