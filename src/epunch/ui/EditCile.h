#pragma once
// The finish window: the modal readout desk of one finish lane. It polls
// the card logs of two readers, shows the run of the card just read and the
// lane's finish queue, takes finish times by hand or from external time
// files, sets result statuses by hand and reports every processed card to
// the application server.
#include "epunch/FinishDesk.h"
#include "foundation/ui/KWMForms.h"

#include <QTimer>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace vesk {

class TCilFrontaGrid;
class TElPunObj;

class TfEditCile : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditCile(QWidget *parent = nullptr);
    ~TfEditCile() override;

    int Lane() const { return m_lane; }
    TCilFrontaGrid *Grid() const { return m_grid; }
    TFinishLaneDesk &Desk() { return *m_desk; }
    TFinishServerLink &Server() { return *m_server; }

    void ShowRun(const QString &text, bool byQueueRow);
    void SetReaderActive(bool on, int reader);
    void SetRunStatus(int code);
    void UpdateReadTimer();
    void UpdatePrintControls();
    void Timer1Timer();
    void btTimeClick();
    void btRecalcClick();
    void btCardClick();
    void ShowBufferCount(int count);

    QLineEdit *edZavodnik;
    QLabel *lbNumber;
    QLabel *lbName;
    QLabel *lbResult;
    QLabel *lbPlace;
    QLineEdit *edStart;
    QLineEdit *edFinish;
    QLineEdit *edCheck;
    QLineEdit *edMissing;
    QLineEdit *edPoints;
    QLabel *lbReturnCard;
    QLabel *lbLastTime;
    QLabel *lbCount;
    QLabel *lbTime;
    QLabel *lbBuffer;
    QLabel *lbRacom;
    // Cards that wait in the card logs, with the cause.
    QLabel *lbWaiting;
    std::array<QCheckBox *, 3> chbSI{};
    std::array<QLabel *, 3> lbVersion{};
    std::array<QLabel *, 3> lamp{};
    QToolButton *sbReadQueue;
    QCheckBox *chbPrintResults;
    QCheckBox *chbPrintSplitTimes;
    QCheckBox *chbPrintLogo;
    QCheckBox *chbStNO;
    QCheckBox *chbServer;
    QSpinBox *sePocetListku;
    QComboBox *cbPrinters;
    QPushButton *btAdd;
    QPushButton *btRecalc;
    QPushButton *btPrintBuffer;
    QPushButton *btDeleteBuffer;
    QPushButton *btPrint;
    QPushButton *btTime;
    QPushButton *btSplitTimes;
    QPushButton *btPunches;
    QPushButton *btCard;
    std::array<QPushButton *, 6> btStatus{}; // codes 1-5
    QTimer Timer1;
    QTimer Timer2;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TRunFields Fields() const;
    int m_lane;
    bool m_editLock = false;
    TCilFrontaGrid *m_grid;
    std::unique_ptr<TFinishLaneDesk> m_desk;
    TFinishServerLink *m_server;
    std::array<std::unique_ptr<TElPunObj>, 4> m_readers;
};

// The opening checks, then the window modally; freed when it closes.
void OpenFinishWindow();
TfEditCile *FinishWindow();

} // namespace vesk
