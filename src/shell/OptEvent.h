#pragma once
// The event options window: the header of the event (name, date, zero time,
// place, organiser, course setter), the stages and their own dates, zero
// times, places, course setters and relay flags, the ranking coefficient, the
// kind of a several-stage event and the event name as reports and control
// descriptions head it.
#include "foundation/ui/KWMForms.h"

#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace vesk {

class TMySpinEdit;

constexpr int MaxStages = 10;

// Gives every individual competitor of stage 1 a run in each of the stages
// oldCount + 1 .. newCount, copied from the stage-1 run with no times, no
// punches and no points; runs that already exist there are kept. Works on the
// run records of the open event.
void CopyRunsToNewStages(int oldCount, int newCount);

class TFOptEvent : public TKWMForm {
    Q_OBJECT
public:
    explicit TFOptEvent(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *tbEvent, *tbStages;

    // Event page
    QLineEdit *edNazZav, *edStageTitle, *edNazZavPikt, *edSTitle, *edWWWResults;
    QCheckBox *chbAddDate, *chbAddDayOfWeek, *chbAddPlace, *chbAddStageNo, *chbAddClub;
    QCheckBox *chbAddDayP, *chbAddYearP, *chbAddPlaceP, *chbAddStageNoP, *chbPrintCompetitor;
    TRadioGroup *rgAddDayOfWeekP;
    QDateEdit *dt;
    TMySpinEdit *seHour, *seMin;
    QLineEdit *edPlace, *edClub, *edCS;
    QCheckBox *chbRelay;
    TMySpinEdit *seStages;
    QLabel *lbMaxStages;
    TMySpinEdit *seRankKoef;
    TRadioGroup *rgMultistage;
    QLineEdit *edPicture;
    QLabel *imEvent;

    // Stages page, row N = 1..10 (index 0 unused).
    std::array<QDateEdit *, MaxStages + 1> dtN{};
    std::array<TMySpinEdit *, MaxStages + 1> seHourN{};
    std::array<TMySpinEdit *, MaxStages + 1> seMinN{};
    std::array<QLineEdit *, MaxStages + 1> edPlaceN{};
    std::array<QLineEdit *, MaxStages + 1> edcsN{};
    std::array<QCheckBox *, MaxStages + 1> chbStageN{};

    TBitBtn *btOK, *btCancel, *btHelp;

    // The places and course setters of the stages, 40 characters each.
    std::array<QString, MaxStages + 1> Places;
    std::array<QString, MaxStages + 1> CourseSetters;

    void EnableStageRows();

public slots:
    void FormCreate();
    void btOKClick();
    void btCancelClick();
    void seStagesChange();
    void dtChange();
    void seHourChange();
    void seMinChange();
    void edPlaceChange();
    void edCSChange();
    void chbRelayClick();

private:
    void buildControls();
    // Refuses texts the record cannot hold whole, with a message.
    bool stageTextsFit();
};

// Creates the window owned by owner, shows it modally and frees it.
void ShowOptEvent(QWidget *owner);

} // namespace vesk
