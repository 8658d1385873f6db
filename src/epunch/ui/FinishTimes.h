#pragma once
// The finish-times capture window: times from its button, from a timer on a
// serial port or from a timer channel's times file, rounded as chosen and
// added as new rows to the finish queue window it is bound to (the two share
// a queue ID). Several may be open; one docks into a queue window opened
// after it.
#include "epunch/TimeMeasure.h"
#include "foundation/ui/KWMForms.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace vesk {

class TFFinishTimes : public TKWMForm {
    Q_OBJECT
public:
    explicit TFFinishTimes(QWidget *parent = nullptr);
    ~TFFinishTimes() override;

    int QueueId() const { return m_queueId; }
    void SetQueueId(int id);
    int Source() const;
    qint64 ReadOffset() const { return m_follower.Offset(); }
    // Times of the timer that could not be stored yet; stored again every tick.
    int HeldTimes() const { return int(m_held.size()); }
    TTimerPort &Port() { return m_reader.Port(); }
    const TTimingDevice &Device() const { return m_reader.Device(); }

    // Rounds the time, shows it and adds it to the bound queue window with
    // its finish-times log line; false (with a warning) when no queue
    // window is bound, and when the row could not be stored (with the cause
    // in the list and the log).
    bool CaptureTime(double time);
    void btTimeClick();
    void Timer1Timer();

    TRadioGroup *rgDevice;
    QPushButton *btTime;
    QCheckBox *chbCOMET;
    QSpinBox *seCOM;
    QLineEdit *edChanel;
    QComboBox *cbDevices;
    QComboBox *cbRound;
    QLabel *lbTime;
    QLabel *lbLastTime;
    QLabel *lbID;
    QListWidget *lbxTimes;
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void UpdateControls();
    void SourceChosen(int index);
    void DeviceChosen();
    void ChannelChanged();
    void AddListLine(const QString &text);
    void TimerLine(const QString &line, const TTimerReading &reading);
    QString Channel() const;
    // Adds the rounded time to the bound queue window; false with the cause.
    bool StoreCaptured(double rounded, QString &cause);
    // Stores the held times in their order; false while one still fails.
    bool StoreHeld();
    // Tells a trouble in the list and the log when it changed.
    void ShowTrouble(const QString &text);

    TTimerReader m_reader;
    TTimesFileFollower m_follower;
    QList<double> m_held;
    QString m_trouble;
    double m_lastTime = 0;
    int m_queueId = 0;
    int m_source = tsButton;
    bool m_updating = false;
};

// A new capture window each time.
TFFinishTimes *ShowFinishTimesWindow();
// The capture window bound to that queue ID; 0 finds one bound to none.
TFFinishTimes *FindFinishTimesWindow(int id);
void SetFinishTimesId(TFFinishTimes *window, int id);
// All open capture windows.
const QList<QPointer<TFFinishTimes>> &TimingWindowList();

} // namespace vesk
