#pragma once
// The runner choice: a class (changeable when allowed) and its runners of
// the current stage; OK leaves the chosen ones in AnalysisRunList.
#include "foundation/ui/KWMForms.h"

class QComboBox;
class QListWidget;

namespace vesk {

class TFSelectRunners : public TKWMForm {
    Q_OBJECT
public:
    TFSelectRunners(qint32 classId, bool classChangeable, bool several, QWidget *parent = nullptr);
    QComboBox *cbClass;
    QListWidget *lbRunners;
    TBitBtn *btOK;
    TBitBtn *btCancel;
    // The chosen lines, in list order.
    QStringList ChosenLines() const;

private:
    void FillRunners();
    QList<qint32> m_classIds;
};

// Shows the choice modally; true on OK with at least one runner chosen.
bool SelectRunners(qint32 classId, bool classChangeable, bool several);
// One runner, from the first class on (changeable): its competitor ID, or
// "team-leg" for a relay leg; empty when cancelled.
QString ChooseRunnerIdText();

} // namespace vesk
