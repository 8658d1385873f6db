/*
 * Lets the user set how points are given by place and then computes them for chosen classes.
 * CalculatePointsByPlace runs the whole sequence: the form loads the stored settings into its
 * widgets, OK writes them back through Settings, and CalculatePointsInClasses asks for the classes
 * and starts the calculation. The two radio groups decide which of the number boxes can be edited.
 * A disabled box keeps its number and is still saved.
 */
#include "entries/ui/CalculatePoints.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "reports/ui/SelectReports.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

namespace {
// The range has to be set before the value, because a new QSpinBox ends at 99 and would cut 150 to
// 99. A stored value beyond the range is clamped: 12000 shows as 9999 and is saved so on OK.
QSpinBox *spin(QWidget *parent, const char *name, int value, int max = 9999)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    s->setValue(value);
    return s;
}
} // namespace

TCalculatePointsF::TCalculatePointsF(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("CalculatePointsF"));
    setWindowTitle(GetLangText(QStringLiteral("Spočítat body dle umístění"), QStringLiteral("Calculate points by place")));
    const TPointsSettings s = ReadPointsSettings();

    seWinner = spin(this, "seWinner", s.WinnersPoints);
    se1stBonus = spin(this, "se1stBonus", s.Bonus1stPlace);
    se2ndBonus = spin(this, "se2ndBonus", s.Bonus2stPlace);
    se3rdBonus = spin(this, "se3rdBonus", s.Bonus3rdPlace);
    seWinnerClubCountMultiply = spin(this, "seWinnerClubCountMultiply", s.WinerPointsClubMultiplier);
    seCompetitorsWithPoints = spin(this, "seCompetitorsWithPoints", s.HowManyGetPoints);

    auto *bonuses = new QFormLayout;
    bonuses->addRow(GetLangText(QStringLiteral("Bunus 1.místo"), QStringLiteral("Bonus 1st place")), se1stBonus);
    bonuses->addRow(GetLangText(QStringLiteral("Bonus 2.místo"), QStringLiteral("Bonus 2nd place")), se2ndBonus);
    bonuses->addRow(GetLangText(QStringLiteral("Bonus 3.místo"), QStringLiteral("Bonus 3rd place")), se3rdBonus);

    auto *winnerBox = new QGroupBox(GetLangText(QStringLiteral("Body vítěze (bez bonusu)"),
                                                QStringLiteral("Winner's points (without bonus)")), this);
    winnerBox->setObjectName(QStringLiteral("rgWinnerPoints"));
    rbWinnerGiven = new QRadioButton(GetLangText(QStringLiteral("Zadaný"), QStringLiteral("As given")), winnerBox);
    rbWinnerClubs = new QRadioButton(GetLangText(QStringLiteral("Počet oddílů v kategorii krát"),
                                                 QStringLiteral("Number of clubs in the class times")), winnerBox);
    // The button group makes the two choices exclusive and gives them ids 0 and 1, the same
    // numbers WinerPointsHow holds. A stored value other than 1 selects the given points.
    auto *winnerGroup = new QButtonGroup(winnerBox);
    winnerGroup->addButton(rbWinnerGiven, 0);
    winnerGroup->addButton(rbWinnerClubs, 1);
    (s.WinerPointsHow == 1 ? rbWinnerClubs : rbWinnerGiven)->setChecked(true);
    auto *wl = new QGridLayout(winnerBox);
    wl->addWidget(rbWinnerGiven, 0, 0);
    wl->addWidget(seWinner, 0, 1);
    wl->addWidget(rbWinnerClubs, 1, 0);
    wl->addWidget(seWinnerClubCountMultiply, 1, 1);

    auto *whoBox = new QGroupBox(GetLangText(QStringLiteral("Body dostávají"), QStringLiteral("Who gets points")), this);
    whoBox->setObjectName(QStringLiteral("rgInClass"));
    rbAll = new QRadioButton(GetLangText(QStringLiteral("Všichni"), QStringLiteral("All")), whoBox);
    rbFirstOfClub = new QRadioButton(GetLangText(QStringLiteral("Prvních ? v oddíle"), QStringLiteral("The first ? of each club")), whoBox);
    // Same scheme as above for WhoGetsPoints: 1 selects the first competitors of a club, and other
    // values select everybody.
    auto *whoGroup = new QButtonGroup(whoBox);
    whoGroup->addButton(rbAll, 0);
    whoGroup->addButton(rbFirstOfClub, 1);
    (s.WhoGetsPoints == 1 ? rbFirstOfClub : rbAll)->setChecked(true);
    auto *hl = new QGridLayout(whoBox);
    hl->addWidget(rbAll, 0, 0);
    hl->addWidget(rbFirstOfClub, 1, 0);
    hl->addWidget(seCompetitorsWithPoints, 1, 1);

    BitBtn1 = new TBitBtn(bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new TBitBtn(bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setText(GetLangText(QStringLiteral("Storno"), QStringLiteral("Cancel")));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bonuses);
    layout->addWidget(winnerBox);
    layout->addWidget(whoBox);
    layout->addLayout(buttons);

    // idClicked comes from a user's click and not from setChecked, so the stored choice made above
    // has not yet enabled or disabled anything. The two direct calls below do that for the opening
    // state.
    connect(winnerGroup, &QButtonGroup::idClicked, this, [this] { rgWinnerPointsClick(); });
    connect(whoGroup, &QButtonGroup::idClicked, this, [this] { rgInClassClick(); });
    rgWinnerPointsClick();
    rgInClassClick();
    FormCreate();
}

// Leaves open just the number box that belongs to the selected choice. The buttons are exclusive,
// so one of the two boxes is enabled and the other is not.
void TCalculatePointsF::rgWinnerPointsClick()
{
    seWinner->setEnabled(rbWinnerGiven->isChecked());
    seWinnerClubCountMultiply->setEnabled(rbWinnerClubs->isChecked());
}

// The number of scoring competitors has a meaning only when points are limited per club, so it is
// locked while everybody scores.
void TCalculatePointsF::rgInClassClick() { seCompetitorsWithPoints->setEnabled(rbFirstOfClub->isChecked()); }

// Reads the widgets and changes nothing. Numbers of disabled boxes are included, so switching from
// given points to the club multiplier does not lose the given number for the next time.
TPointsSettings TCalculatePointsF::Settings() const
{
    TPointsSettings s;
    s.WinnersPoints = seWinner->value();
    s.Bonus1stPlace = se1stBonus->value();
    s.Bonus2stPlace = se2ndBonus->value();
    s.Bonus3rdPlace = se3rdBonus->value();
    s.WhoGetsPoints = rbFirstOfClub->isChecked() ? 1 : 0;
    s.WinerPointsHow = rbWinnerClubs->isChecked() ? 1 : 0;
    s.WinerPointsClubMultiplier = seWinnerClubCountMultiply->value();
    s.HowManyGetPoints = seCompetitorsWithPoints->value();
    return s;
}

bool TCalculatePointsF::CalculatePointsInClasses()
{
    QStringList classes;
    // Cancelling the choice of classes ends here, before any points are computed.
    if (!SelectClassesOrClubs(classes, pkClasses))
        return false;
    // The vesk:: prefix is needed: inside the class the plain name finds this method, which takes
    // no arguments, and hides the free function.
    vesk::CalculatePointsInClasses(Settings(), classes);
    return true;
}

void CalculatePointsByPlace()
{
    TCalculatePointsF form(QApplication::activeWindow());
    if (form.exec() != mrOk)
        return;
    // The settings are stored before the classes are chosen, so they are kept even if that choice
    // is then cancelled. Cancelling the form itself leaves the stored settings untouched.
    WritePointsSettings(form.Settings());
    form.CalculatePointsInClasses();
}

} // namespace vesk
