#pragma once
// The finish queue window (the non-modal readout desk that polls up to three
// readers) and its start-queue variant, with the queue tools dialog. Other
// windows dock into the upper panel: the competitor detail form, the
// SPORTident window, the ticket windows and a finish-times window.
#include "epunch/FinishQueue.h"
#include "foundation/ui/KWMForms.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QSpinBox;
class QToolButton;

namespace vesk {

class TCilFrontaGrid;

constexpr int QueueModeFinish = 0;
constexpr int QueueModeStart = 1;

class TFFinishQueue : public TKWMForm {
    Q_OBJECT
public:
    explicit TFFinishQueue(int mode, QWidget *parent = nullptr);
    ~TFFinishQueue() override;

    int Mode() const { return m_mode; }
    int QueueId() const { return m_queueId; }
    void SetQueueId(int id);
    TCilFrontaGrid *Grid() const { return m_grid; }
    TFinishQueueDesk *Desk() const { return m_desk.get(); }

    // Docks a window into a cell of the upper panel, at its own size; it
    // stays docked until this window closes, which then closes it. Without a
    // cell it goes to the right of the panel's fixed places.
    void DockWindow(QWidget *window, int row, int column, int rowSpan = 1);
    void DockWindow(QWidget *window);
    QList<QPointer<QWidget>> DockedWindows() const { return m_docked; }

    // One timer tick: at most one card line of one reader.
    void Timer1Timer();
    void UpdateTimer();
    void btToolsClick();
    void btRecalcClick();
    void btFindClick();
    void btFindNextClick();

    QWidget *UpperPanel;
    QToolButton *sbReadQueue;
    QCheckBox *chbPrint;
    QCheckBox *chbAskMultiple;
    QCheckBox *chbStNo;
    QToolButton *sbSoundNumber;
    QLabel *lbReturnCard;
    QLabel *lbRacom;
    // Cards that wait in the card logs, with the cause.
    QLabel *lbWaiting;
    QLabel *lbId;
    QPushButton *btTools;
    QPushButton *btAdd;
    QPushButton *btRecalc;
    QPushButton *btFind;
    QPushButton *btFindNext;
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void PaintReadButton();
    int m_mode;
    int m_queueId = 0;
    TCilFrontaGrid *m_grid;
    std::unique_ptr<TFinishQueueDesk> m_desk;
    QGridLayout *m_upperLayout;
    QList<QPointer<QWidget>> m_docked;
};

// Opens (or shows) the finish queue window and the start queue window.
TFFinishQueue *ShowFinishQueue();
TFFinishQueue *ShowStartQueue();
TFFinishQueue *FinishQueueWindow();
TFFinishQueue *StartQueueWindow();
// All open queue windows.
const QList<QPointer<TFFinishQueue>> &QueueWindowList();
extern int NextQueueWindowId;
TFFinishQueue *FindFinishQueueById(int id);
void AddFinishQueueTime(TFFinishQueue *window, double time);

// The queue tools dialog; true when an action ran.
bool ShowFinishQueueTools(int mode, int lane, int from, int to);

} // namespace vesk
