#pragma once
// The form of points by place: winner points, bonuses, who scores.
#include "entries/PointsByPlace.h"
#include "foundation/ui/KWMForms.h"

class QRadioButton;
class QSpinBox;

namespace vesk {

class TCalculatePointsF : public TKWMForm {
    Q_OBJECT
public:
    explicit TCalculatePointsF(QWidget *parent = nullptr);

    TPointsSettings Settings() const;
    // Chooses the classes, then computes; false when the choice was cancelled.
    bool CalculatePointsInClasses();

    QSpinBox *seWinner;
    QSpinBox *se1stBonus;
    QSpinBox *se2ndBonus;
    QSpinBox *se3rdBonus;
    QSpinBox *seWinnerClubCountMultiply;
    QSpinBox *seCompetitorsWithPoints;
    QRadioButton *rbWinnerGiven;
    QRadioButton *rbWinnerClubs;
    QRadioButton *rbAll;
    QRadioButton *rbFirstOfClub;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // "Storno"

    void rgWinnerPointsClick();
    void rgInClassClick();
};

// The Calculations menu command: the form, then the classes, then the points;
// the club points list follows in club mode.
void CalculatePointsByPlace();

} // namespace vesk
