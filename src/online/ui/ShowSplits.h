#pragma once
// The arena screens: live results of one class at one control, the running
// log of a spectator control, and their options.
#include "foundation/ui/KWMForms.h"
#include "online/SplitClient.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace vesk {

class TFShowSplits : public TKWMForm {
    Q_OBJECT
public:
    explicit TFShowSplits(QWidget *parent = nullptr);
    ~TFShowSplits() override;
    TLiveResults Model;
    QLabel *lbKat;
    QLabel *lbKon;
    QLabel *lbClub;
    QLabel *Image1; // the competitor's photograph
    QLabel *Image2; // the flag
    QCheckBox *chbAlwaysTop;
    QSpinBox *seLimit;
    QListWidget *ListBox1;
    // The heading of the control: "3-2.control 45", "Finish", ...
    static QString Heading(const TLiveResults &m);
    void Refresh();

private:
    void ShowNewLine(bool forward, const QString &clubText, const QString &natCode, const QString &country);
};

class TFSpectControl : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSpectControl(int code, QWidget *parent = nullptr);
    ~TFSpectControl() override;
    TSpectatorControl Model;
    QCheckBox *chbAllControls;
    QLabel *lbCode;
    QListWidget *ListBox1;
    QLabel *lbName;

protected:
    // Closing only hides: the window keeps receiving lines.
    void closeEvent(QCloseEvent *event) override;
};

class TFOptSpectators : public TKWMForm {
    Q_OBJECT
public:
    explicit TFOptSpectators(QWidget *parent = nullptr);
    QSpinBox *seInterZobraz;
    QLineEdit *edServerIP;
    TRadioGroup *rgShowFace;
    TRadioGroup *rgRelay;
    TRadioGroup *rgSI;
    void BitBtn1Click();
};

// The openers of the menu items; started is called when a window opened, so
// the main window starts its split timer.
void ShowLiveResults(QWidget *parent, const std::function<void()> &started);
void ShowSpectatorControl(QWidget *parent, const std::function<void()> &started);
void ShowSpectatorOptions(QWidget *parent);

// The picture files of a new line: the photograph (club text + registration
// code), the flag (club text, else country); "EVENT.BMP" when missing. Only
// plain file names inside the images folder are taken.
QString PhotoFile(const QString &clubText, const QString &natCode);
QString FlagFile(const QString &clubText, const QString &country);

} // namespace vesk
