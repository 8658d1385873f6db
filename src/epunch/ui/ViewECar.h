#pragma once
// The SPORTident tool window: up to three readout stations of its own, the
// last card read with its punches, the cards read since it opened, and on
// request the processing of every card at once with its ticket. It reads
// the stations itself, not through the card logs of the finish window.
#include "foundation/ui/KWMForms.h"
#include "results/CardReadout.h"

#include <array>
#include <deque>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vesk {

class TElPunObj;

class TFViewECard : public TKWMForm {
    Q_OBJECT
public:
    explicit TFViewECard(QWidget *parent = nullptr);
    ~TFViewECard() override;

    // Station n (1-3) on or off with its port and baud setting.
    void SwitchStation(int n, bool on);
    // What a card read on station n does (the station's events call it).
    void CardRead(int n);
    void CardDetected(int n);
    // Shows the remembered card of the last station again.
    void ShowCard();
    void ToggleDetails();
    TElPunObj &Station(int n) { return *m_stations[size_t(n - 1)]; }
    bool DetailsShown() const { return m_details; }
    // The window keeps its own size, also docked into another window's layout.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    std::array<QCheckBox *, 3> chbPort{};
    std::array<QFrame *, 3> ShapeSI{};
    std::array<QLabel *, 3> lbSI{};
    std::array<QLineEdit *, 3> edCardNo{};
    QCheckBox *chbLog;
    QCheckBox *chbProcess;
    QCheckBox *chbTickets;
    QListWidget *lbSeznam;
    QListWidget *ListBox1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLabel *lbCheck;
    QLabel *lbStart;
    QLabel *lbFinish;
    QLabel *lbNumber;
    QLabel *lbFirstName;
    QLabel *lbSurname;
    QLabel *lbClub;
    TRadioGroup *rgTimeType;
    QLabel *lbRacom;
    QPushButton *btDetails;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A card read, kept until the window gets to it: a question of the
    // processing keeps events flowing, so a station may deliver its next
    // card meanwhile.
    struct TPendingCard {
        int Station = 0;
        int Kind = 0;
        double Duration = 0;
        TCardReadout Readout;
    };
    void ShowIndicator(int n, bool on, int detected);
    void ShowRunOfCard(qint32 cardNo);
    void SetShape(int n, const QColor &color);

    std::array<std::unique_ptr<TElPunObj>, 3> m_stations;
    int m_lastStation = 0;
    int m_lastKind = 0;
    TCardReadout m_last;
    bool m_haveCard = false;
    bool m_details = true;
    std::deque<TPendingCard> m_pending;
    bool m_busy = false;
    bool m_closePending = false;
};

// The window (made when there is none); nullptr, after a warning, while the
// finish window is open.
TFViewECard *ShowSportIdentWindow();
TFViewECard *SportIdentWindow();

// Fills the hook through which the competitor windows print a run's ticket.
void InstallCardWindows();

} // namespace vesk
