#pragma once
// The live event animation: up to five runs of a class replayed on the map
// window at a chosen multiple of race speed, each runner leaving a trail in
// the colour and width of its slot. The map may follow the first runner,
// the leg split-times window steps along with it, a part of the course may
// be repeated and the classes cycled through.
#include "analysis/AnimationCore.h"
#include "foundation/ui/KWMForms.h"

#include <QPointer>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPainter;
class QSlider;
class QSpinBox;
class QToolButton;

namespace vesk {

class TFSimulation : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSimulation(QWidget *parent = nullptr);
    ~TFSimulation() override;

    qint32 ClassId = 0;
    // Race time added per step; the last step used is kept between runs.
    double ClockStep = 0;
    bool Paused = false;
    bool Stopped = true;
    std::vector<TZavSim> Runners;

    QComboBox *cbClass;
    QLabel *lbKat;
    QLabel *lbTime;
    QListWidget *ListBox1;
    QListWidget *ListBox2;
    QToolButton *SpeedButton1; // ">"
    QToolButton *SpeedButton2; // "<<"
    QToolButton *SpeedButton3; // ">>"
    QToolButton *SpeedButton4; // "<"
    QSpinBox *SpinEdit1;
    std::array<QFrame *, 6> Shapes{}; // [1..5]
    QToolButton *sbPlay;
    QToolButton *sbPause;
    QToolButton *sbStop;
    QToolButton *sbRefresh;
    QToolButton *sbSettings;
    QLabel *lbPause;
    QLabel *lbSpeed;
    QSlider *TrackBar1;
    QComboBox *cbLeg;
    QComboBox *cbLegTo;
    QCheckBox *chbUseRoutes;
    QCheckBox *chbFaces;
    QCheckBox *chbStart;
    QCheckBox *chbPlay;
    QCheckBox *chbSortSI;
    QCheckBox *chbEmptyControls;
    QCheckBox *chbChangeWindow;
    QCheckBox *chbRepeatLeg;
    TRadioGroup *rgMoveMap;

    void FillRunList();
    void TakeFirstRunners();
    // Play: one animation, or repeated until Stop.
    void sbPlayClick();
    void sbPauseClick();
    void sbStopClick();
    // Prepares the chosen runners and runs the clock; false when nothing
    // was animated (no runners, or a chosen run no longer exists).
    bool Animate();
    // Whether Play's loop is running.
    bool Running() const { return m_loopDepth > 0; }
    // The trails as the map's repaint draws them.
    void DrawTrails(QPainter &painter) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setIdle(bool idle);
    void drawStep(double clock, int leg);
    void moveMap(int frame);
    void stepLeg(double clock, int leg, int &lastLeg);
    int m_loopDepth = 0;
    bool m_freeAfterLoop = false;
};

// The open animation window, null when there is none.
extern QPointer<TFSimulation> FSimulation;

// Shows the animation window, making it when there is none.
void ShowAnimation();
// Stores a straight runner's route through the course selected on the map.
void PrepareRunnersWayCommand();

} // namespace vesk
