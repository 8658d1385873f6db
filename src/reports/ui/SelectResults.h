#pragma once
// The results dialog and the start-list dialog: what to list, for which
// classes or clubs, with which options.
#include "foundation/ui/KWMForms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;
class QButtonGroup;

namespace vesk {

class TFSelectResults : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSelectResults(QWidget *parent = nullptr);

    QButtonGroup *rgResultStage; // 0 "Stage", 1 "Total"
    QComboBox *rgResultType;
    QButtonGroup *rgClasses;
    QButtonGroup *rgPeopleRange;
    QGroupBox *gbClasses, *gbRange, *gbStage, *gbSplits, *gbTotal, *gbIof, *gbRelay;
    QSpinBox *seDelay, *seOther, *seChangeCode, *seBeside;
    QCheckBox *chbNewPages, *chbFinalResults, *chbReportDef, *chbID, *chbPunches, *chbPoints, *chbSTPlaces,
        *chbTotFinishedStage, *chbIOFSplitTimes, *chbIOFNatCodes, *chbRelPlaces, *chbRelTotal, *chbRelSplitTimes,
        *chbRelRegCode;
    TBitBtn *BitBtn1; // "Finish" or "Next >>"
    TBitBtn *BitBtn2; // "Cancel"

    void FillTypes();
    void UpdateControls();
    // Control values into ReportOptions and the event settings.
    void StoreOptions();

private:
    bool m_relayStage = false;
};

class TFSelectStartlists : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSelectStartlists(QWidget *parent = nullptr);

    QButtonGroup *rgStartStage;
    QComboBox *rgStartType;
    QButtonGroup *rgClasses;
    QGroupBox *gbClasses, *gbClub, *gbClubStages, *gbRelay, *gbECards, *gbStarter;
    QCheckBox *chbNewPages, *chbReportDef, *chbID, *chbFees, *chbDetailFees, *chbLentCardsOnly, *chbClasses,
        *chbStartNum, *chbStartNumAll, *chbCards, *chbCardsAll, *chbRelNames, *chbRelCards, *chbECards2,
        *chbAllStarts;
    QSpinBox *seNoOfStart;
    TBitBtn *BitBtn1;
    TBitBtn *BitBtn2;

    void FillTypes();
    void UpdateControls();
    void StoreOptions();

private:
    bool m_relayStage = false;
};

// The main menu's Results and Start lists commands.
void ResultsReport();
void StartListReport();

} // namespace vesk
