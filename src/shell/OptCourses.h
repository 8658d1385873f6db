#pragma once
// The course options window: map scale and corner of the current stage,
// distances from the starts to the map start, automatic length and climb,
// the first control code, the control descriptions, the drawing on the map
// and on the pen plotter, the course colour and the control card, whose
// example follows the card settings while they are edited.
#include "foundation/ui/KWMForms.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QColorDialog;
class QFrame;
class QLabel;
class QPainter;
class QTabWidget;

namespace vesk {

class TMySpinEdit;

// What the example control card is drawn from.
struct TPunchCardSettings {
    int Fields = 21;
    int FieldsPerRow = 7;
    int Width = 66;  // mm
    int Height = 40; // mm
    bool LeftToRight = true;
    bool TopToBottom = true;
    int Pages = 0; // 0 both sides, 1 front, 2 back
    bool ShowCodes = false;
    bool ShowNumbers = true;
};

// The example control card of the Control card page.
class TViewPunchOptions : public QWidget {
    Q_OBJECT
public:
    explicit TViewPunchOptions(QWidget *parent = nullptr);
    TPunchCardSettings Card;
    bool FoldAcross = true;
    void CheckFoldAcross();
    // Times the example was painted; tests see it follow the settings.
    int PaintCount = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TFOptCourses : public TKWMForm {
    Q_OBJECT
public:
    explicit TFOptCourses(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *tbCourses, *tbDescriptions, *tbDrawing, *tbCard;
    QLabel *lbStageNo;

    // Course setting
    TMySpinEdit *seMerMapy, *seBMPx, *seBMPy, *seFirstCode;
    std::array<TMySpinEdit *, 11> seKMapam{}; // [1..10]
    QCheckBox *chbAutomDelek, *chbAutomStoup, *chbKontDuplKodu;
    // Descriptions
    TMySpinEdit *sePiktoX, *sePiktoY;
    TRadioGroup *rgColor;
    QCheckBox *chbPictColor, *chbPictText, *chbBigCodes, *chbNarrowA;
    // Drawing layout
    TMySpinEdit *sePrumKon, *seVelPismaV, *sePrumTra, *seVelPisma, *seTloustka, *seMezera, *sePoints;
    TMySpinEdit *sePredKresbouX, *sePredKresbouY, *sePoKresbeX, *sePoKresbeY;
    QCheckBox *chbDot, *chbDot689, *chbSki, *chbScoreNum, *chbAdjust;
    TRadioGroup *rgSklonPisma;
    QFrame *Shape1;
    QPushButton *btColor;
    // Control card
    TMySpinEdit *sedPolicek, *sedRadku, *sedSirka, *sedVyska;
    TRadioGroup *rgHorzOrientation, *rgVertOrientation, *rgPages;
    QCheckBox *chbNumbers, *chbCodes;
    TViewPunchOptions *ExampleCard;

    TBitBtn *BitBtn1, *btCancel, *btHelp;
    QColor ShapeColor;
    // Answers the colour dialog; a real one by default.
    std::function<QColor(const QColor &current)> ChooseColor;

    void UpdateExampleCard();

public slots:
    void FormCreate();
    void BitBtn1Click();
    void btCancelClick();
    void btColorClick();
    void ChangeCardProperties();
    void ChangeCardSize();

private:
    void buildControls();
    void setShapeColor(const QColor &color);
    bool m_filled = false;
};

// Creates the window owned by owner, shows it modally and frees it.
void ShowOptCourses(QWidget *owner);

} // namespace vesk
