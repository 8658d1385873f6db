#pragma once
// The competitor form: one competitor with its run in the current stage,
// its personal data, class and card, and its result with times, mistakes,
// points and place. From here a result status is set by hand, the run
// classified or recalculated, a paper card entered, the punches and split
// times opened, the ticket printed and the personal data saved. One form
// exists at a time; it stays on top and can be docked into another window.
#include "foundation/ui/KWMForms.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vesk {

class TFZavodnik : public TKWMForm {
    Q_OBJECT
public:
    explicit TFZavodnik(QWidget *parent = nullptr);
    ~TFZavodnik() override;

    // Loads the competitor (an ID, a team-leg text, or with stNo a start
    // number) and its run and fills the form; false, the form unchanged,
    // when the current stage has no such run.
    bool ShowCompetitor(const QString &text, bool stNo);
    // The status buttons' action 1-6.
    void SetResultStatus(int action);
    void Save();
    void EnterPaperCard();

    qint32 CompetitorId() const { return m_competitorId; }
    qint32 RunId() const { return m_runId; }

    QLineEdit *edID;
    QToolButton *btId;
    QCheckBox *chbStNO;
    QLineEdit *edName;
    QToolButton *sbSave;
    QTabWidget *PageControl1;
    QLineEdit *edShortClub;
    QLineEdit *edClubName;
    QToolButton *btClub;
    QLineEdit *edNatCode;
    QLineEdit *edLicence;
    QLineEdit *edClass;
    QToolButton *btClass;
    QLineEdit *edECard;
    QLabel *lbVysledek;
    QLineEdit *edStart;
    QLineEdit *edCil;
    QLineEdit *edCheck;
    QLineEdit *edChyb;
    QLineEdit *edPoints;
    QLabel *lbPoradi;
    QLabel *lbReturnCard;
    QPushButton *btDisk;
    QPushButton *btVzdal;
    QPushButton *btPrumer;
    QPushButton *btNestartoval;
    QPushButton *btKlasifikovat;
    QPushButton *btRecalculate;
    QPushButton *btSplitTimes;
    QPushButton *btPunches;
    QPushButton *btPrint;
    QPushButton *btCard;

private:
    void Fill();
    void FillPlace(int classId, int teamId, int legs);
    bool ReloadFromId();
    void IdChanged();
    QWidget *PersonalPage();
    QWidget *StartPage();
    QWidget *ResultsPage();

    qint32 m_competitorId = -1;
    qint32 m_runId = -1;
    bool m_filling = false;
};

// Shows the one form (made when there is none) and loads the text into it
// when the text is not empty.
TFZavodnik *ShowCompetitorForm(const QString &text, bool stNo);
// The open form, or nullptr.
TFZavodnik *CompetitorForm();

} // namespace vesk
