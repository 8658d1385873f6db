#pragma once
// The commentator window: class results refreshed by hand, every few
// seconds or class after class, and one followed runner's running time.
#include "foundation/ui/KWMForms.h"
#include "online/Commentator.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vesk {

class TFKomentator : public TKWMForm {
    Q_OBJECT
public:
    explicit TFKomentator(QWidget *parent = nullptr);
    QComboBox *cbClass;
    QSpinBox *seLeg;
    QComboBox *cbResults;
    QComboBox *cbRefresh;
    QSpinBox *seRefresh;
    QPushButton *btRefresh;
    TRadioGroup *rg1;
    QLineEdit *edNumber;
    QPushButton *btStart;
    QPushButton *btStop;
    QLabel *lbTime;
    QLabel *lbName;
    QListWidget *lbClass;
    QTimer *Timer1;
    QTimer *Timer2;

    void RefreshClassResults();
    void StartFollowing();
    void StopFollowing();
    void UpdateControls();
    void Timer1Timer();
    void Timer2Timer();
    // The race time the window works with; tests put in their own clock.
    std::function<double()> RaceTime;

private:
    qint32 classId() const;
    bool m_relay = false;
    TFollowed m_followed;
};

void ShowCommentator(QWidget *parent);

} // namespace vesk
