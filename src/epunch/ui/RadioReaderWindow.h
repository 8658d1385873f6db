#pragma once
// The window that takes punches of radio controls: from a station on the
// serial port, from the radio file another system writes, or typed by hand.
#include "foundation/ui/KWMForms.h"

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;

namespace vesk {

class TRadioReader;

class TFReadRadio : public TKWMForm {
    Q_OBJECT
public:
    explicit TFReadRadio(QWidget *parent = nullptr);
    ~TFReadRadio() override;

    // The port on or off; the station label and the shape show which.
    void SetRadioPortActive(bool active);
    // 0 port, 1 file.
    void ChooseSource(int source);
    void WriteClick();
    void SettingsClick();
    TRadioReader &Reader() { return *m_reader; }

    QListWidget *lbList;
    QFrame *Shape1;
    QLabel *lbSI;
    QLabel *lbFirmWare;
    QLabel *lbRacom;
    // What the reader cannot do now (a file missing, splits not stored).
    QLabel *lbStatus;
    QCheckBox *chbReadSI;
    QCheckBox *chbDTR;
    TRadioGroup *rgSpeed;
    TRadioGroup *rgSource;
    QLineEdit *edCode;
    QLineEdit *edCard;
    QLineEdit *edTime;
    TBitBtn *btWrite;
    TBitBtn *btSettings;

private:
    void SetShape(const QColor &color);
    void ShowFirmware(int firmware);
    void AddLine(const QString &line);
    void ReopenPort();

    TRadioReader *m_reader;
};

// Shows the window, creating it when it does not exist (one instance).
TFReadRadio *ShowRadioReaderWindow();
TFReadRadio *RadioReaderWindow();

} // namespace vesk
