#pragma once
// The application options window: settings of the program that belong to no
// single event (folders, start-up, report fonts and margins, language, course
// setting mouse, table and window fonts, field lengths of entries and lists).
#include "foundation/ui/KWMForms.h"

#include <QFont>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace vesk {

class TMySpinEdit;

// The desktop's font and folder choosers; tests put in their own.
// The font chooser starts from font and changes it when confirmed.
using TFontChooser = std::function<bool(QFont &font, QWidget *parent)>;
// Answers the chosen folder, or "" when cancelled.
using TFolderChooser = std::function<QString(const QString &startFolder, QWidget *parent)>;

class TFOptApp : public TKWMForm {
    Q_OBJECT
public:
    explicit TFOptApp(QWidget *parent = nullptr);
    ~TFOptApp() override;

    QTabWidget *PageControl1;
    QWidget *tbData, *tbReports, *tbLanguage, *tbEditor, *tbOther;

    // Data
    QLabel *lbBasicFolder, *lbWorkFolder;
    QCheckBox *chbCreateBackup, *chbLoadLastFile, *chbSaveImport, *chbSaveExport;
    QLineEdit *edDirDat, *edDirMap, *edDirImport, *edDirExport, *edDirImage, *edDirReport;
    QPushButton *btSelectDataDir, *btSelectMapDir, *btSelectImportDir, *btSelectExportDir, *btSelectImageDir,
        *btSelectReportDir;
    // Reports
    TMySpinEdit *seLeftMargin, *seRightMargin;
    QPushButton *btFontArial, *btFontCourier, *btFont;
    QLineEdit *edFontArial, *edFontCourier, *edPiktFont;
    TRadioGroup *rgGraphic, *rgIdExportType;
    QCheckBox *chbPictFont;
    // National
    QListWidget *ListBox1;
    QLineEdit *edCountry;
    // Course setting
    QCheckBox *chbShowCoor;
    TMySpinEdit *seDistance, *seSmooth;
    // Others
    QPushButton *btFontGrid, *btFontScreen;
    QLineEdit *edFontGrid, *edFontScreen;
    QCheckBox *chbCopyClass, *chbCopyClub, *chbNatCodeNumeric, *chbMultiCardUsage;
    TMySpinEdit *seClasslength, *seClubLength, *seNatCodeLength, *seNameLength;
    TRadioGroup *rgDBSearchType;

    TBitBtn *BitBtn1, *btCancel, *btHelp;

    // The language number when the window opened.
    int OldLanguage = 0;

public slots:
    void FormCreate();
    void FormDestroy();
    void BitBtn1Click();
    void btCancelClick();
    void btFontClick();
    void btFontArialClick();
    void btFontCourierClick();
    void btFontGridClick();
    void btFontScreenClick();
    void btSelectDataDirClick();
    void btSelectMapDirClick();
    void btSelectImportDirClick();
    void btSelectExportDirClick();
    void btSelectImageDirClick();
    void btSelectReportDirClick();

private:
    void buildControls();
    void selectFolder(QLineEdit *edit);
    void chooseFontName(QLineEdit *edit);
    // Stores every control; false when the settings could not be written.
    bool store();

    QFont m_fontGrid;
    QFont m_fontScreen;
    bool m_destroyed = false;
};

// Creates the window owned by owner, shows it modally and frees it.
void ShowOptApp(QWidget *owner);

} // namespace vesk
