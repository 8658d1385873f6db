#pragma once
// The leg split-times window: one leg of a class's course with the leg
// times of the class's runs, of the runners whose route the map shows, or
// of the running animation, which steps it leg by leg. Rows take the colour
// of the runner's route or trail and show the club's flag. Also zooming the
// map window onto one leg.
#include "foundation/ui/KWMForms.h"

#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QSlider;
class QTableWidget;

namespace vesk {

class TFAnalSplittimes : public TKWMForm {
    Q_OBJECT
public:
    explicit TFAnalSplittimes(QWidget *parent = nullptr);
    ~TFAnalSplittimes() override;

    QComboBox *cbClass;
    QComboBox *cbNumber;
    QTableWidget *sgComp;
    QCheckBox *chbRoutes;
    QSlider *TrackBar1;

    QStringList LegRows;
    QStringList RunIds;
    QStringList RunCountries;
    // ShowLeg zooms the map onto the leg too.
    bool ZoomToLeg = true;

    void CollectRuns(bool refillLegs);
    void FillLegNumbers();
    void ShowLeg();
    // The colour a row is drawn in (0x00BBGGRR), and its country.
    quint32 RowColour(int row, QString *country = nullptr) const;

private:
    void TrackBar1Change(int p);
    // The competitor of each entry of RunIds, as text.
    QStringList m_runCompetitors;
};

// The newest leg split-times window; null when none is open.
extern QPointer<TFAnalSplittimes> FAnalSplittimes;
extern bool LegSplitTimesOpen;

// Opens a new leg split-times window (every call makes one).
void ShowLegSplitTimes();
// Zooms and centres the map window on point objects a and b of the stage.
void ZoomMapToLeg(int a, int b);

} // namespace vesk
