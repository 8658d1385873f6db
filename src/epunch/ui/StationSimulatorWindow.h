#pragma once
// The window of the station simulator: port and line settings, the frames
// it can send by hand, what it received and sent, and the status line.
#include "devices/ComPorts.h"
#include "foundation/ui/KWMForms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimer;

namespace vesk {

class TStationSimulator;

class TFormComPort : public TKWMForm {
    Q_OBJECT
public:
    explicit TFormComPort(QWidget *parent = nullptr);
    ~TFormComPort() override;

    void SetStartTime(int hour, int minute);
    // "&Open port" / "&Close port".
    void TogglePort();
    TStationSimulator &Simulator() { return *m_sim; }

    QComboBox *cbPort;
    QComboBox *cbSpeed;
    QComboBox *cbDataBits;
    QComboBox *cbStopBits;
    QComboBox *cbParity;
    QPushButton *btPort;
    QPushButton *btVersion;
    QPushButton *btCard5;
    QPushButton *btCard6;
    QPushButton *btAutosend;
    QPushButton *btSendText;
    QLineEdit *edText;
    QPlainTextEdit *mmReceived;
    QPlainTextEdit *mmSent;
    QCheckBox *chbActive;
    QCheckBox *CheckBox2;
    QCheckBox *chbAutosend;
    QSpinBox *seRepeat;
    TRadioGroup *rgCardType;
    QLabel *lbStatus;
    QLabel *lbLogFile;
    QLabel *lbRead;
    QLabel *lbWrite;
    QLabel *lbModem;

private:
    void ApplyLineSettings();
    void EnableControls();
    void ShowCounters();
    void ShowModemLines();
    void UpdateRepeat();

    TStationSimulator *m_sim;
    QTimer *m_modemTimer;
    TLineErrorCounts m_counts;
    bool m_haveCounts = false;
};

// Shows the simulator modally with the stage's zero hour and minute.
void ShowSiSimulator(int hour, int minute, QWidget *parent = nullptr);

} // namespace vesk
