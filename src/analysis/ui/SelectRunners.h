#pragma once
// The runner choice: a class (changeable when allowed) and its runs of the
// current stage, all of them in start order for a single runner, or those
// with a result in result order when several may be chosen. OK leaves the
// chosen lines in AnalRunList. Also the class combo box every analysis
// window shares.
#include "foundation/ui/KWMForms.h"

class QComboBox;
class QListWidget;

namespace vesk {

// Fills the combo with the classes of the current stage and selects the
// class of that name, else the first one.
void FillClassCombo(QComboBox *combo, const QString &className);

class TFSelectRunners : public TKWMForm {
    Q_OBJECT
public:
    TFSelectRunners(const QString &className, bool classChangeable, bool several, QWidget *parent = nullptr);
    QComboBox *cbClass;
    QListWidget *ListBox1;
    TBitBtn *btOK;
    TBitBtn *btCancel;
    // The chosen lines, in list order.
    QStringList ChosenLines() const;

private:
    void FillList();
};

// Shows the choice modally; true on OK. OK replaces AnalRunList with the
// chosen lines (none chosen leaves it empty).
bool SelectRunners(const QString &className, bool classChangeable, bool several);
// One runner, from the first class on (changeable): its competitor ID, or
// "team-leg" for a relay leg; empty when cancelled or nothing was chosen.
QString ChooseRunnerIdText();

} // namespace vesk
