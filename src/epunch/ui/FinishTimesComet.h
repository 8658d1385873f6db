#pragma once
// The timer reader window: reads a timer on a serial port, decodes each line
// by the chosen device description and appends the time to the times file
// of the line's channel, where capture windows pick it up. One window for
// the program; closing it only hides it, its port stays as it is.
#include "epunch/TimeMeasure.h"
#include "foundation/ui/KWMForms.h"

#include <QList>
#include <QPair>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace vesk {

class TFFinishTimesComet : public TKWMForm {
    Q_OBJECT
public:
    explicit TFFinishTimesComet(QWidget *parent = nullptr);
    ~TFFinishTimesComet() override;

    TTimerPort &Port() { return m_reader.Port(); }
    const TTimingDevice &Device() const { return m_reader.Device(); }
    // Shows the time of the channel and appends it to the channel's times
    // file. A time the file does not take is held and appended again every
    // second, in order, with the cause in the list once.
    void WriteTime(const QString &channel, double time);
    int HeldTimes() const { return int(m_held.size()); }

    QCheckBox *chbCOMET;
    QSpinBox *seCOM;
    QComboBox *cbDevices;
    QLabel *lbTime;
    QLabel *lbPreviousTime;
    QListWidget *lbxTimes;

private:
    void DeviceChosen();
    void UpdatePort();
    void TimerLine(const QString &line, const TTimerReading &reading);

    bool WriteHeld();

    TTimerReader m_reader;
    bool m_updating = false;
    QList<QPair<QString, double>> m_held;
    QTimer m_heldRetry;
    QString m_trouble;
};

// Shows the timer reader window, made on first use; none (after the error)
// while "TimeMeasureDevices.cfg" is missing.
TFFinishTimesComet *ShowTimingDeviceWindow();
TFFinishTimesComet *TimingDeviceWindow();
// Frees the window at program end.
void FreeTimingDeviceWindow();

} // namespace vesk
