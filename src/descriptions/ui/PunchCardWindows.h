#pragma once
// Control cards on the paged view: one class, all classes, all teams of a
// class or the cards of a print list, in their viewer; the choice of a
// relay entry; and the example card of the course options.
#include "descriptions/PunchCards.h"
#include "foundation/ui/KWMForms.h"
#include "reports/ui/View_Con.h"
#include "reports/ui/ViewForm.h"

class QComboBox;
class QLabel;

namespace vesk {

// Card modes: 0 example, 1 one class, 2 all classes, 3 all teams of a class,
// 4 a print list.
enum TCardMode { cmExample = 0, cmClass = 1, cmAllClasses = 2, cmAllTeams = 3, cmPrintList = 4 };

class TViewPunch : public TViewControl {
    Q_OBJECT
public:
    explicit TViewPunch(QWidget *owner);
    void Init() override;

    TCardSettings Card;
    TCardLayout Layout;
    int Mode = cmClass;
    bool Example = false;
    // The fold and the slots of the card on this view's page body.
    void CheckFoldAcross();
    // Draws the card of the content at (x0, y0) of the page millimetres.
    void DrawCard(const TCardContent &content, double x0, double y0);
};

class TViewPunchReport : public TViewPunch {
    Q_OBJECT
public:
    explicit TViewPunchReport(QWidget *owner);
    void Init() override;
    int GetNumPages() override;
    void PaintRectMM(int FirstBodyPage, int LastBodyPage, double Left, double Top, double Right, double Bottom,
                     int FirstPage, int LastPage) override;
    // Replaces the view's card requests by those of the list.
    void CreatePunchList(const QStringList &list);

    qint32 ClassOrdinal = 0; // modes 1 and 3
    int Entries = 0, Legs = 1; // mode 3
    std::vector<TCardRequest> Requests; // mode 4
    // Cards of the view: classes, entries x legs or requests.
    int CardCount() const;

private:
    void LoadCard(int p);
};

class Tfm_punch;

// "Change": another class, entry or leg in the view.
class TbtChange : public TViewButton {
    Q_OBJECT
public:
    explicit TbtChange(Tfm_punch *owner);
    void ButtonClick() override;
};

class Tfm_punch : public Tfm_view {
    Q_OBJECT
public:
    explicit Tfm_punch(QWidget *owner = nullptr);
    TViewPunchReport *Cards() const { return static_cast<TViewPunchReport *>(View); }
    TbtChange *btChange;
};

// Keeps the mode (1, 2 or 3) and opens a new viewer.
Tfm_punch *ShowPunchCards(int mode);
// Mode 4 with the print list's cards.
Tfm_punch *ShowPunchCardsForList(const QStringList &list);

class Tfm_vStafeta : public TKWMForm {
    Q_OBJECT
public:
    explicit Tfm_vStafeta(QWidget *parent = nullptr);
    QLabel *lbClass, *lbNumber, *lbLeg;
    QComboBox *cbClass, *cbNumber, *cbLeg;
    TBitBtn *OKBtn, *CancelBtn;
    qint32 ClassPosition = 1;
    int FirstStartNo = 0;
    // "class\team" and, when a leg was chosen, "\leg".
    QString Result() const;
    void done(int result) override;

private:
    void FillClass();
};

// The relay-leg dialog, modally; "" when cancelled.
QString SelectRelayLeg();

// The example card of the course options, fitted into the rectangle.
void PaintExampleCardOn(QPainter &painter, const QRect &rect, const TCardSettings &card, bool foldAcross);
// Whether two-sided cards of that size fold across the printer's page body.
bool ExampleCardFoldsAcross(const TCardSettings &card);

} // namespace vesk
