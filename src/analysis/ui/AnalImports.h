#pragma once
// The windows of the analysis imports: the SPORTident/OE dialog (map
// template, controls file, results file) and the fixed-column layout of a
// printed result list.
#include "analysis/ResultImports.h"
#include "foundation/ui/KWMForms.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vesk {

class TFAnalImpSI : public TKWMForm {
    Q_OBJECT
public:
    explicit TFAnalImpSI(QWidget *parent = nullptr);
    QGroupBox *gbMap, *gbControls, *gbResults;
    QLineEdit *edMap, *edControls, *edResults;
    QPushButton *btMap, *btControls, *btResults;
    QCheckBox *chbOE2003;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // Cancel

    // kind 1 map, 2 controls, 3 results.
    void SelectFile(int kind);
};

class TFImportSim : public TKWMForm {
    Q_OBJECT
public:
    TFImportSim(qint32 classId, QWidget *parent = nullptr);
    QLineEdit *edFile;
    QPushButton *Button1;
    TRadioGroup *rg1, *rgTime, *rgSplitTimes;
    QSpinBox *seName, *seResult, *seLinesSpl, *seLines, *seWidthSpl, *seDiffSpl, *seSplitTimes, *seClassAfter;
    QLabel *lbClass;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // Cancel

    TFixedColumnLayout Layout() const;
    void UpdateFormatEnabled();
    void Button1Click();
    void OKClick();
    void done(int result) override;

private:
    void ShowLayout(const TFixedColumnLayout &l);
};

// The menu commands.
void ExecImportForeignResults();
void ExecImportResultsWithSplits();

} // namespace vesk
