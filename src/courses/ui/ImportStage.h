#pragma once
// The dialog of the stage import: the other event's file and stage, and for
// every kind of course-setting data whether it is imported, whether the open
// event's records of the stage are erased first and whether same-keyed
// records are overwritten.
#include "courses/StageImport.h"
#include "foundation/ui/KWMForms.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vesk {

class TMySpinEdit;

class TImportStage : public TKWMForm {
    Q_OBJECT
public:
    explicit TImportStage(QWidget *parent = nullptr);

    QGroupBox *gbFrom, *gbTo, *gbWhat;
    QLineEdit *edFileName;
    QPushButton *btFindFile;
    TMySpinEdit *seStageFrom, *seStageTo;
    QCheckBox *chbKonImp, *chbKonVym, *chbKonPre;
    QCheckBox *chbKatImp, *chbKatVym;
    QCheckBox *chbTraImp, *chbTraVym, *chbTraPre;
    QCheckBox *chbStoImp, *chbStoVym, *chbStoPre;
    QCheckBox *chbLinImp, *chbLinVym, *chbLinPre;
    QCheckBox *chbTeaImp, *chbTeaVym, *chbTeaPre;
    QCheckBox *chbNewKon;
    QLabel *lbKat, *lbVariant, *lbWarning;
    TBitBtn *btOk, *BitBtn2, *BitBtn3;

    // The choices as the import takes them.
    TStageImportOptions Options() const;
    void UpdateEnabling();

public slots:
    void FormCreate();
    void btFindFileClick();

private:
    void buildControls();
};

// Shows the dialog and, after OK, imports; true when something was imported.
bool ImportStageData();

} // namespace vesk
