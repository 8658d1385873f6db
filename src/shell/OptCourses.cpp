/*
 * Runs a four-page dialog that edits the course, description, drawing and control card settings
 * kept in the shared event record EventBuf. The constructor builds the widgets and then fills them
 * from the record, which stays untouched until OK. OK checks every number, stores the whole window
 * in one pass and then refreshes the main and map windows; Cancel only closes. In between, the
 * card controls feed a small preview that paints through a function held in ShellPorts. The
 * anonymous helpers convert between numbers and edit text, so loading, previewing and storing
 * treat a field alike.
 */
#include "shell/OptCourses.h"

#include "maps/ui/MapForm.h"
#include "maps/ui/ToolMap.h"

#include "courses/Kontroly.h"
#include "courses/Trate.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "shell/MainForm.h"
#include "shell/OptControls.h"
#include "shell/OptEvent.h"
#include "shell/ShellPorts.h"
#include "courses/CoursesNotifier.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QPainter>
#include <cmath>
#include <limits>

namespace vesk {

// Returns a painter that draws bare outlines of the card, one rectangle per visible side. It fits
// them into rect at one common scale, so the proportions of Width to Height are kept. Fields,
// numbers and codes are not drawn here.
std::function<void(QPainter &painter, const QRect &rect, const TPunchCardSettings &card, bool foldAcross)> DefaultPaintExampleCard()
{
    return [](QPainter &painter, const QRect &rect, const TPunchCardSettings &card, bool foldAcross) {
        // Pages 0 is the first item of rgPages, both sides; front only and back only each need a
        // single outline.
        const int sides = card.Pages == 0 ? 2 : 1;
        const double across = foldAcross ? sides : 1;
        const double down = foldAcross ? 1 : sides;
        // Pixels per millimetre, the smaller of the two fits so that neither direction overflows.
        // For a 200 x 150 rect and a two-sided 100 x 50 card folded across, it is min(200 / 200,
        // 150 / 50) = 1. The max with 1 keeps a zero size from dividing by zero.
        const double mm = std::min(rect.width() / (across * std::max(card.Width, 1)),
                                   rect.height() / (down * std::max(card.Height, 1)));
        // The 2 pixels taken off leave room for the outline and a gap between the sides. At scale
        // 1 a 100 x 50 card becomes 98 x 48.
        const int w = int(card.Width * mm) - 2;
        const int h = int(card.Height * mm) - 2;
        painter.setPen(Qt::black);
        for (int side = 0; side < sides; ++side) {
            // The second side is shifted by the size plus those same 2 pixels, so with w = 98 it
            // starts 100 pixels to the right of the first, or h + 2 below it when the card folds
            // down.
            const int x = rect.left() + 1 + (foldAcross ? side * (w + 2) : 0);
            const int y = rect.top() + 1 + (foldAcross ? 0 : side * (h + 2));
            painter.drawRect(x, y, w, h);
        }
    };
}
// Answers true whatever the card's size, so two sides are laid next to each other rather than one
// above the other.
std::function<bool(const TPunchCardSettings &card)> DefaultCardFoldsAcross()
{
    return [](const TPunchCardSettings &) { return true; };
}

namespace {

namespace F = EventField;
using namespace optcontrols;

// A spin edit of numbers with the given decimals; min == max: no limit.
TMySpinEdit *NewNumberSpin(QWidget *parent, const QString &name, double min, double max, int decimals)
{
    // NewSpin takes whole numbers, so the limits are scaled by the divider first: 0.1 to 5 with
    // two decimals is passed as 10 to 500. Rounding rather than truncating matters because 0.1 has
    // no exact binary form. Any other count of decimals than 1 or 2 is treated as none.
    const int devider = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    TMySpinEdit *se = NewSpin(parent, name, int(std::lround(min * devider)), int(std::lround(max * devider)), devider);
    se->Decimal = decimals;
    // Gives 1 for no decimals or one, and 10 for two. Divided by the divider, that is a whole unit
    // in the first case and a tenth in the other two.
    se->Increment = decimals == 0 ? 1 : devider / 10;
    return se;
}

void SetNumber(TMySpinEdit *se, double value)
{
    se->setText(QString::number(value, 'f', se->Decimal == 1 ? 1 : se->Decimal == 2 ? 2 : 0));
}

// One number of the window checked before anything is stored.
struct TNumberCheck {
    // The edit is only referred to, not owned; its parents also lead to the page that has to be
    // shown when the check fails.
    TMySpinEdit *edit;
    // The name of the field as the user reads it in the error message.
    QString caption;
    // Limits are in the units the user types, not scaled as for NewSpin.
    double min;
    double max;
    bool aboveMin; // the minimum itself is refused
    // When false, min and max are ignored and any text that parses as a number will do.
    bool limited;
};

// Accepts a decimal comma as well as a point whatever the system language: "1,5" gives 1.5. A
// comma is never a thousands separator, so "1,000" is 1. Infinity, NaN and magnitudes from 1e9 up
// are refused, which keeps an accepted value within int for Whole. The value is written even when
// the result is false, so callers that need a valid number must test the result.
bool ParseNumber(const QString &text, double &value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(value) && std::fabs(value) < 1e9;
}

// Builds the tail of the error message: " (31 - 599)" for a closed range, " (> 0)" where the
// minimum itself is refused, and nothing for a field without limits.
QString RangeText(const TNumberCheck &check)
{
    if (!check.limited)
        return QString();
    if (check.aboveMin)
        return QStringLiteral(" (> %1)").arg(check.min);
    return QStringLiteral(" (%1 - %2)").arg(check.min).arg(check.max);
}

// Ignores whether the text parsed: an empty field or plain letters read as 0. That lets the
// preview follow a field while it is being retyped; storing relies on BitBtn1Click having checked
// the text first.
double Number(const TMySpinEdit *se)
{
    double v = 0;
    ParseNumber(se->text(), v);
    return v;
}

// Rounds to the nearest whole number, halves away from zero, so "31.4" gives 31 and "6.5" gives 7.
// The range check looks at the unrounded number, so "30.6" is refused for a minimum of 31.
int Whole(const TMySpinEdit *se) { return int(std::lround(Number(se))); }

// Places a label, its field and an optional third widget in columns 0 to 2 of a row. The third may
// be a unit label or a second edit, as for the box width and height. The label gets its text
// later, when FormCreate looks it up by labelName. It is returned so that a caller can hide it
// along with its field.
QLabel *AddRow(QGridLayout *grid, QWidget *parent, int row, const QString &labelName, QWidget *field,
               QWidget *unit = nullptr)
{
    QLabel *label = NewLabel(parent, labelName);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (unit)
        grid->addWidget(unit, row, 2);
    return label;
}

} // namespace

// ---- the example card

TViewPunchOptions::TViewPunchOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ExampleCard"));
    setMinimumSize(260, 160);
    // Without this the widget would not paint its Window colour, and the white set below would
    // have no effect.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// Asks about Card as it stands at the moment of the call and keeps the answer for later paints, so
// it has to be called again after the size changes. With no function set, the sides go across.
void TViewPunchOptions::CheckFoldAcross() { FoldAcross = ShellPorts.CardFoldsAcross ? ShellPorts.CardFoldsAcross(Card) : true; }

// Paints from the cached Card and FoldAcross only and never reads the controls. With no paint
// function set, just the white background remains.
void TViewPunchOptions::paintEvent(QPaintEvent *)
{
    // Counts paint events, including those where no paint function is set.
    ++PaintCount;
    QPainter painter(this);
    // The preview keeps a 4 pixel margin on each side: at the minimum size of 260 x 160 the
    // painter gets 252 x 152.
    if (ShellPorts.PaintExampleCard)
        ShellPorts.PaintExampleCard(painter, rect().adjusted(4, 4, -4, -4), Card, FoldAcross);
}

// ---- the window

TFOptCourses::TFOptCourses(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FOptCourses"));
    HelpContext = 973;
    // Kept as a replaceable function so that btColorClick does not depend on the dialog itself.
    // QColorDialog returns an invalid colour when the user cancels, which btColorClick takes as no
    // change.
    ChooseColor = [this](const QColor &current) {
        const QColor chosen = QColorDialog::getColor(current, this);
        return chosen;
    };
    // The order matters: FormCreate looks up the labels and fills the edits that buildControls
    // creates.
    buildControls();
    FormCreate();
}

// Creates the widgets without captions, gives them object names and connects the signals.
// FormCreate finds many labels and group boxes by those names, so a renamed widget has to be
// renamed there too. The order of the addTab calls fixes the tab numbers 0 to 3 used for the tab
// captions.
void TFOptCourses::buildControls()
{
    QVBoxLayout *main = nullptr;
    PageControl1 = NewPageControl(this, main);

    tbCourses = NewPage(QStringLiteral("tbCourses"));
    {
        auto *grid = new QGridLayout(tbCourses);
        lbStageNo = NewLabel(tbCourses, QStringLiteral("lbStageNo"));
        grid->addWidget(lbStageNo, 0, 0, 1, 3);
        // Equal limits of 0 mean no limit in the edit itself; that the scale must be above 0 is
        // checked only on OK.
        seMerMapy = NewNumberSpin(tbCourses, QStringLiteral("seMerMapy"), 0, 0, 0);
        seMerMapy->Increment = 2500;
        AddRow(grid, tbCourses, 1, QStringLiteral("lbMerMapy"), seMerMapy);
        seBMPx = NewNumberSpin(tbCourses, QStringLiteral("seBMPx"), 0, 0, 2);
        seBMPy = NewNumberSpin(tbCourses, QStringLiteral("seBMPy"), 0, 0, 2);
        AddRow(grid, tbCourses, 2, QStringLiteral("lbBMPx"), seBMPx, NewLabel(tbCourses, QStringLiteral("lbMm1")));
        AddRow(grid, tbCourses, 3, QStringLiteral("lbBMPy"), seBMPy, NewLabel(tbCourses, QStringLiteral("lbMm2")));
        auto *toMap = new QGroupBox(tbCourses);
        toMap->setObjectName(QStringLiteral("gbKMapam"));
        auto *tg = new QGridLayout(toMap);
        // The array is used from 1 to 10 to match the start numbers. The edits fill two blocks of
        // five rows: start 7 lands in row 6 % 5 = 1, with its label in column 6 / 5 * 2 = 2 and
        // its edit in column 3.
        for (int i = 1; i <= 10; ++i) {
            seKMapam[size_t(i)] = NewNumberSpin(toMap, QStringLiteral("seKMapam%1").arg(i), 0, 1000, 0);
            seKMapam[size_t(i)]->Increment = 100;
            auto *label = NewLabel(toMap, QStringLiteral("lbKMapam%1").arg(i));
            tg->addWidget(label, (i - 1) % 5, (i - 1) / 5 * 2);
            tg->addWidget(seKMapam[size_t(i)], (i - 1) % 5, (i - 1) / 5 * 2 + 1);
        }
        grid->addWidget(toMap, 4, 0, 1, 3);
        chbAutomDelek = NewCheck(tbCourses, QStringLiteral("chbAutomDelek"));
        chbAutomStoup = NewCheck(tbCourses, QStringLiteral("chbAutomStoup"));
        chbKontDuplKodu = NewCheck(tbCourses, QStringLiteral("chbKontDuplKodu"));
        // Hidden and left out of the layout, but still loaded by FormCreate and stored by
        // BitBtn1Click, so an event that has the flag set keeps it.
        chbKontDuplKodu->hide();
        grid->addWidget(chbAutomDelek, 5, 0, 1, 3);
        grid->addWidget(chbAutomStoup, 6, 0, 1, 3);
        // The range is repeated in the list of checks in BitBtn1Click, as are those of the other
        // limited edits. Change both places together.
        seFirstCode = NewNumberSpin(tbCourses, QStringLiteral("seFirstCode"), 31, 599, 0);
        AddRow(grid, tbCourses, 7, QStringLiteral("lbFirstCode"), seFirstCode);
        grid->setRowStretch(8, 1);
    }
    PageControl1->addTab(tbCourses, QString());

    tbDescriptions = NewPage(QStringLiteral("tbDescriptions"));
    {
        auto *grid = new QGridLayout(tbDescriptions);
        sePiktoX = NewNumberSpin(tbDescriptions, QStringLiteral("sePiktoX"), 2, 100, 1);
        sePiktoY = NewNumberSpin(tbDescriptions, QStringLiteral("sePiktoY"), 2, 100, 1);
        // Width and height share one row, with the height edit in the column used for units
        // elsewhere.
        AddRow(grid, tbDescriptions, 0, QStringLiteral("lbPiktoSize"), sePiktoX, sePiktoY);
        rgColor = NewRadioGroup(tbDescriptions, QStringLiteral("rgColor"), 2);
        grid->addWidget(rgColor, 1, 0, 1, 3);
        chbPictColor = NewCheck(tbDescriptions, QStringLiteral("chbPictColor"));
        chbPictText = NewCheck(tbDescriptions, QStringLiteral("chbPictText"));
        chbBigCodes = NewCheck(tbDescriptions, QStringLiteral("chbBigCodes"));
        grid->addWidget(chbPictColor, 2, 0, 1, 3);
        grid->addWidget(chbPictText, 3, 0, 1, 3);
        grid->addWidget(chbBigCodes, 4, 0, 1, 3);
        chbNarrowA = NewCheck(tbDescriptions, QStringLiteral("chbNarrowA"));
        grid->addWidget(chbNarrowA, 5, 0, 1, 3);
        grid->setRowStretch(6, 1);
    }
    PageControl1->addTab(tbDescriptions, QString());

    tbDrawing = NewPage(QStringLiteral("tbDrawing"));
    {
        auto *grid = new QGridLayout(tbDrawing);
        auto *single = new QGroupBox(tbDrawing);
        single->setObjectName(QStringLiteral("gbSingle"));
        auto *sg = new QGridLayout(single);
        sePrumKon = NewNumberSpin(single, QStringLiteral("sePrumKon"), 2, 10, 1);
        seVelPismaV = NewNumberSpin(single, QStringLiteral("seVelPismaV"), 2, 10, 1);
        AddRow(sg, single, 0, QStringLiteral("lbPrumKon"), sePrumKon);
        AddRow(sg, single, 1, QStringLiteral("lbVelPismaV"), seVelPismaV);
        chbDot = NewCheck(single, QStringLiteral("chbDot"));
        sg->addWidget(chbDot, 2, 0, 1, 2);
        grid->addWidget(single, 0, 0);

        auto *courses = new QGroupBox(tbDrawing);
        courses->setObjectName(QStringLiteral("gbCourse"));
        auto *cg = new QGridLayout(courses);
        sePrumTra = NewNumberSpin(courses, QStringLiteral("sePrumTra"), 2, 10, 1);
        seVelPisma = NewNumberSpin(courses, QStringLiteral("seVelPisma"), 2, 10, 1);
        seTloustka = NewNumberSpin(courses, QStringLiteral("seTloustka"), 0.1, 5, 2);
        seMezera = NewNumberSpin(courses, QStringLiteral("seMezera"), 0, 5, 1);
        AddRow(cg, courses, 0, QStringLiteral("lbPrumTra"), sePrumTra);
        AddRow(cg, courses, 1, QStringLiteral("lbVelPisma"), seVelPisma);
        AddRow(cg, courses, 2, QStringLiteral("lbTloustka"), seTloustka);
        AddRow(cg, courses, 3, QStringLiteral("lbMezera"), seMezera);
        chbDot689 = NewCheck(courses, QStringLiteral("chbDot689"));
        chbSki = NewCheck(courses, QStringLiteral("chbSki"));
        chbScoreNum = NewCheck(courses, QStringLiteral("chbScoreNum"));
        cg->addWidget(chbDot689, 4, 0, 1, 2);
        cg->addWidget(chbSki, 5, 0, 1, 2);
        cg->addWidget(chbScoreNum, 6, 0, 1, 2);
        // Spans two rows, so the course group stands to the right of both the single controls and
        // the plotter group.
        grid->addWidget(courses, 0, 1, 2, 1);

        auto *plotter = new QGroupBox(tbDrawing);
        plotter->setObjectName(QStringLiteral("gbPlotter"));
        auto *pg = new QGridLayout(plotter);
        sePoints = NewNumberSpin(plotter, QStringLiteral("sePoints"), 0, 9, 0);
        AddRow(pg, plotter, 0, QStringLiteral("lbPoints"), sePoints);
        chbAdjust = NewCheck(plotter, QStringLiteral("chbAdjust"));
        pg->addWidget(chbAdjust, 1, 0, 1, 3);
        rgSklonPisma = NewRadioGroup(plotter, QStringLiteral("rgSklonPisma"), 2);
        pg->addWidget(rgSklonPisma, 2, 0, 1, 3);
        // These two and their label are hidden below, yet their values still go through loading,
        // checking and storing, so a stored movement is carried over.
        sePredKresbouX = NewNumberSpin(plotter, QStringLiteral("sePredKresbouX"), 0, 0, 2);
        sePredKresbouY = NewNumberSpin(plotter, QStringLiteral("sePredKresbouY"), 0, 0, 2);
        QLabel *before = AddRow(pg, plotter, 3, QStringLiteral("lbPredKresbou"), sePredKresbouX, sePredKresbouY);
        // The casts give the list one element type; the label and the edits are different classes,
        // and the loop could not deduce a common one.
        for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(sePredKresbouX),
                           static_cast<QWidget *>(sePredKresbouY)})
            w->hide();
        sePoKresbeX = NewNumberSpin(plotter, QStringLiteral("sePoKresbeX"), 0, 0, 2);
        sePoKresbeY = NewNumberSpin(plotter, QStringLiteral("sePoKresbeY"), 0, 0, 2);
        AddRow(pg, plotter, 4, QStringLiteral("lbPoKresbe"), sePoKresbeX, sePoKresbeY);
        grid->addWidget(plotter, 1, 0);

        // A swatch of the chosen course colour. It shows the colour through its palette, hence the
        // automatic background fill.
        Shape1 = new QFrame(tbDrawing);
        Shape1->setObjectName(QStringLiteral("Shape1"));
        Shape1->setFixedSize(40, 20);
        Shape1->setFrameShape(QFrame::Box);
        Shape1->setAutoFillBackground(true);
        btColor = NewButton(tbDrawing, QStringLiteral("btColor"), QString());
        auto *colour = new QHBoxLayout;
        colour->addWidget(NewLabel(tbDrawing, QStringLiteral("lbCourseColor")));
        colour->addWidget(Shape1);
        colour->addWidget(btColor);
        colour->addStretch(1);
        grid->addLayout(colour, 2, 0, 1, 2);
        grid->setRowStretch(3, 1);
    }
    PageControl1->addTab(tbDrawing, QString());

    tbCard = NewPage(QStringLiteral("tbCard"));
    {
        auto *grid = new QGridLayout(tbCard);
        sedPolicek = NewNumberSpin(tbCard, QStringLiteral("sedPolicek"), 6, 50, 0);
        sedRadku = NewNumberSpin(tbCard, QStringLiteral("sedRadku"), 2, 20, 0);
        sedSirka = NewNumberSpin(tbCard, QStringLiteral("sedSirka"), 20, 200, 0);
        sedVyska = NewNumberSpin(tbCard, QStringLiteral("sedVyska"), 20, 200, 0);
        AddRow(grid, tbCard, 0, QStringLiteral("lbPolicek"), sedPolicek);
        AddRow(grid, tbCard, 1, QStringLiteral("lbRadku"), sedRadku);
        AddRow(grid, tbCard, 2, QStringLiteral("lbSirka"), sedSirka);
        AddRow(grid, tbCard, 3, QStringLiteral("lbVyska"), sedVyska);
        rgHorzOrientation = NewRadioGroup(tbCard, QStringLiteral("rgHorzOrientation"), 2);
        rgVertOrientation = NewRadioGroup(tbCard, QStringLiteral("rgVertOrientation"), 2);
        rgPages = NewRadioGroup(tbCard, QStringLiteral("rgPages"), 3);
        grid->addWidget(rgHorzOrientation, 4, 0, 1, 2);
        grid->addWidget(rgVertOrientation, 5, 0, 1, 2);
        grid->addWidget(rgPages, 6, 0, 1, 2);
        auto *show = new QGroupBox(tbCard);
        show->setObjectName(QStringLiteral("gbNumbersCodes"));
        auto *sg = new QVBoxLayout(show);
        chbNumbers = NewCheck(show, QStringLiteral("chbNumbers"));
        chbCodes = NewCheck(show, QStringLiteral("chbCodes"));
        sg->addWidget(chbNumbers);
        sg->addWidget(chbCodes);
        grid->addWidget(show, 7, 0, 1, 2);
        // The preview takes the third column over all eight rows and, through the column stretch,
        // the spare width of the page.
        ExampleCard = new TViewPunchOptions(tbCard);
        grid->addWidget(ExampleCard, 0, 2, 8, 1);
        grid->setColumnStretch(2, 1);
    }
    PageControl1->addTab(tbCard, QString());

    AddDialogButtons(this, main, QStringLiteral("BitBtn1"), BitBtn1, btCancel, btHelp);
    connect(BitBtn1, &QPushButton::clicked, this, &TFOptCourses::BitBtn1Click);
    connect(btCancel, &QPushButton::clicked, this, &TFOptCourses::btCancelClick);
    connect(btColor, &QPushButton::clicked, this, &TFOptCourses::btColorClick);
    // These signals also fire while FormCreate writes the first values into the edits. The
    // handlers do nothing until m_filled is set.
    for (TMySpinEdit *se : {sedPolicek, sedRadku})
        connect(se, &QLineEdit::textChanged, this, &TFOptCourses::ChangeCardProperties);
    // The size edits have a handler of their own because width and height can change the fold
    // direction, not just the drawing.
    for (TMySpinEdit *se : {sedSirka, sedVyska})
        connect(se, &QLineEdit::textChanged, this, &TFOptCourses::ChangeCardSize);
    for (QCheckBox *chb : {chbNumbers, chbCodes})
        connect(chb, &QCheckBox::toggled, this, &TFOptCourses::ChangeCardProperties);
    for (TRadioGroup *rg : {rgPages, rgHorzOrientation, rgVertOrientation})
        connect(rg, &TRadioGroup::ItemClicked, this, &TFOptCourses::ChangeCardProperties);
}

// Sets the captions in the current language, then loads every control from EventBuf. Each
// conversion made here has its reverse in BitBtn1Click, and the two must be kept in step.
void TFOptCourses::FormCreate()
{
    TKWMForm::FormCreate();
    // The name must be one given in buildControls, since the found label is used without a test.
    auto label = [this](const char *name, const QString &text) {
        findChild<QLabel *>(QString::fromLatin1(name))->setText(text);
    };
    setWindowTitle(L("Nastavení tratí", "Courses options"));
    // The numbers follow the order in which buildControls added the pages.
    PageControl1->setTabText(0, L("Stavba tratí", "Course setting"));
    PageControl1->setTabText(1, L("Popisy", "Descriptions"));
    PageControl1->setTabText(2, L("Vzhled kresby", "Drawing layout"));
    PageControl1->setTabText(3, L("Průkaz", "Control card"));

    // Course setting
    lbStageNo->setText(L("Etapa", "Stage no.") + QStringLiteral(": ") + QString::number(CurrentStage));
    label("lbMerMapy", L("Měřítko mapy", "Map scale") + QStringLiteral(" 1:"));
    label("lbBMPx", L("Levý dolní roh mapy", "Map bottom left corner") + QStringLiteral("  x"));
    label("lbBMPy", QStringLiteral("y"));
    label("lbMm1", QStringLiteral("mm"));
    label("lbMm2", QStringLiteral("mm"));
    findChild<QGroupBox *>(QStringLiteral("gbKMapam"))->setTitle(L("K mapám (m)", "To map start (m)"));
    for (int i = 1; i <= 10; ++i)
        findChild<QLabel *>(QStringLiteral("lbKMapam%1").arg(i))->setText(QStringLiteral("Start %1").arg(i));
    chbAutomDelek->setText(L("Automatický výpočet délek", "Automatic length calculation"));
    chbAutomStoup->setText(L("Automatické sčítání převýšení", "Automatic climb addition"));
    chbKontDuplKodu->setText(L("Kontrola duplicity kódů", "Check codes duplicity"));
    label("lbFirstCode", L("První kód", "First code"));
    // Descriptions
    label("lbPiktoSize", L("Vel.políčka", "Box size"));
    rgColor->setTitle(L("Barva", "Color"));
    // The order of the items is the stored value: 0 for black, 1 for the course colour. The same
    // holds for the other radio groups, so items must not be reordered or the meaning of saved
    // events changes.
    rgColor->SetItems({L("Černá", "Black"), L("Barva trati", "Course color")});
    chbPictColor->setText(L("Barevné symboly", "Color symbols"));
    chbPictText->setText(L("Všechny popisy slovní", "All descriptions as text"));
    chbBigCodes->setText(L("Velké kódy", "Big codes"));
    chbNarrowA->setText(L("Úzký sloupec A", "Narrow column A"));
    // Drawing layout
    findChild<QGroupBox *>(QStringLiteral("gbSingle"))->setTitle(L("Kontroly", "Single controls"));
    findChild<QGroupBox *>(QStringLiteral("gbCourse"))->setTitle(L("Tratě", "Course"));
    label("lbPrumKon", L("Průměr kroužku", "Circle diameter"));
    label("lbVelPismaV", L("Velikost písma", "Font height"));
    chbDot->setText(L("Tečka ve středu", "Dot in center"));
    label("lbPrumTra", L("Průměr kroužku", "Circle diameter"));
    label("lbVelPisma", L("Velikost písma", "Font height"));
    label("lbTloustka", L("Tloušťka čáry", "Line width"));
    label("lbMezera", L("Mezera kontrola-spojnice", "Control-connection distance"));
    chbDot689->setText(L("Tečka po 6.,8.,9.", "Dot after 6.,8.,9."));
    chbSki->setText(L("Číslo s kódy (LOB)", "Code with number (SKI)"));
    chbScoreNum->setText(L("Poř. číslo pro skorelauf", "Control No. for free seq. courses"));
    findChild<QGroupBox *>(QStringLiteral("gbPlotter"))->setTitle(L("Synchronizace plotru", "Plotter adjust"));
    label("lbPoints", L("Počet bodů pro synchronizaci", "Number of points for adjust"));
    chbAdjust->setText(L("Perem plotru", "With the plotter pen"));
    rgSklonPisma->setTitle(L("Orientace písma", "Font orientation"));
    rgSklonPisma->SetItems({L("Vodorovná", "Horizontal"), L("Svislá", "Vertical")});
    label("lbPredKresbou", L("Pohyb pera plotru", "Move plotter pen") + QStringLiteral(" ")
                               + L("Před kresbou", "Before plotting"));
    label("lbPoKresbe", L("Po kresbě", "After plotting"));
    label("lbCourseColor", L("Barva trati", "Course colour"));
    btColor->setText(L("Vybrat barvu", "Choose colour"));
    // Control card
    label("lbPolicek", L("Políček v průk.", "Fields in card"));
    label("lbRadku", L("Políček v řadě", "Fields in row"));
    label("lbSirka", L("Šířka (mm)", "Width (mm)"));
    label("lbVyska", L("Výška (mm)", "Height (mm)"));
    rgHorzOrientation->setTitle(L("Vodorovná orientace", "Horizontal orientation"));
    rgHorzOrientation->SetItems({L("Zleva doprava", "From left to right"), L("Zprava doleva", "From right to left")});
    rgVertOrientation->setTitle(L("Svislá orientace", "Vertical orientation"));
    rgVertOrientation->SetItems({L("Zhora dolů", "From top to bottom"), L("Zdola nahoru", "From bottom to top")});
    rgPages->setTitle(L("Stránky", "Pages"));
    // Both sides has to stay first: index 0 is what makes DefaultPaintExampleCard draw two
    // outlines.
    rgPages->SetItems({L("Obě strany", "Both side"), L("Přední strana", "Front side"), L("Zadní strana", "Back side")});
    findChild<QGroupBox *>(QStringLiteral("gbNumbersCodes"))->setTitle(L("Čísla/Kódy", "Numbers/Codes"));
    chbNumbers->setText(L("Zobraz čísla", "Show numbers"));
    chbCodes->setText(L("Zobraz kódy", "Show codes"));
    btCancel->setText(L("Storno", "Cancel"));
    btHelp->setText(L("Nápověda", "Help"));

    // The values
    const quint8 *e = EventBuf;
    // Only the map scale and map corner belong to the current stage; the other values are read
    // without a stage number.
    const int s = CurrentStage;
    // The record holds the scale in thousands: 10 is shown as 10000, for 1:10000.
    SetNumber(seMerMapy, GetReal(e, F::StageMapScale(s)) * 1000);
    SetNumber(seBMPx, GetReal(e, F::StageMapCornerX(s)));
    SetNumber(seBMPy, GetReal(e, F::StageMapCornerY(s)));
    // Stored as thousandths of the metres shown, so 0.35 appears as 350.
    for (int i = 1; i <= 10; ++i)
        SetNumber(seKMapam[size_t(i)], GetReal(e, F::StartToMapDistance(i)) * 1000);
    chbAutomDelek->setChecked(GetU16(e, F::AutoLength) != 0);
    chbAutomStoup->setChecked(GetU16(e, F::AutoClimb) != 0);
    chbKontDuplKodu->setChecked(GetU16(e, F::CheckCodeDuplicity) != 0);
    SetNumber(seFirstCode, GetU16(e, F::FirstControlCode));
    SetNumber(sePiktoX, GetReal(e, F::DescrBoxWidth));
    SetNumber(sePiktoY, GetReal(e, F::DescrBoxHeight));
    // An index outside the group is pulled to the nearest valid one, so a stored 5 selects item 1,
    // and OK then writes 1 back. Some settings are single bytes and others 16-bit words; reading
    // and writing must use the same width for each.
    rgColor->SetItemIndex(qBound(0, int(e[F::DescrColorMode]), 1));
    chbPictColor->setChecked(e[F::DescrColorSymbols] != 0);
    chbPictText->setChecked(e[F::DescrAllText] != 0);
    chbBigCodes->setChecked(e[F::BigCodes] != 0);
    chbNarrowA->setChecked(e[F::DescrNarrowA] != 0);
    chbDot->setChecked(e[F::ControlCentreDot] != 0);
    SetNumber(sePrumKon, GetReal(e, F::ControlCircleDiameter));
    SetNumber(seVelPismaV, GetReal(e, F::ControlFontHeight));
    SetNumber(sePrumTra, GetReal(e, F::CourseCircleDiameter));
    SetNumber(seVelPisma, GetReal(e, F::CourseFontHeight));
    SetNumber(seTloustka, GetReal(e, F::CourseLineWidth));
    SetNumber(seMezera, GetReal(e, F::ControlLineGap));
    chbDot689->setChecked(e[F::DotAfter689] != 0);
    chbSki->setChecked(e[F::CodeWithNumber] != 0);
    chbScoreNum->setChecked(e[F::ScoreControlNumbers] != 0);
    SetNumber(sePoints, GetU16(e, F::PlotterAdjustPoints));
    chbAdjust->setChecked(e[F::PlotterAdjustWithPen] != 0);
    rgSklonPisma->SetItemIndex(qBound(0, int(GetU16(e, F::PlotterFontOrientation)), 1));
    SetNumber(sePredKresbouX, GetReal(e, F::PlotterMoveBeforeX));
    SetNumber(sePredKresbouY, GetReal(e, F::PlotterMoveBeforeY));
    SetNumber(sePoKresbeX, GetReal(e, F::PlotterMoveAfterX));
    SetNumber(sePoKresbeY, GetReal(e, F::PlotterMoveAfterY));
    // Three consecutive bytes in the order red, green, blue.
    setShapeColor(QColor(e[F::CourseColor], e[F::CourseColor + 1], e[F::CourseColor + 2]));
    SetNumber(sedPolicek, GetU16(e, F::CardFields));
    SetNumber(sedRadku, GetU16(e, F::CardFieldsPerRow));
    SetNumber(sedSirka, GetU16(e, F::CardWidth));
    SetNumber(sedVyska, GetU16(e, F::CardHeight));
    rgHorzOrientation->SetItemIndex(qBound(0, int(GetU16(e, F::CardHorzOrientation)), 1));
    rgVertOrientation->SetItemIndex(qBound(0, int(GetU16(e, F::CardVertOrientation)), 1));
    rgPages->SetItemIndex(qBound(0, int(GetU16(e, F::CardPages)), 2));
    // Bit 0x1 shows the numbers and bit 0x2 the codes. Other bits are not shown here but are
    // preserved on OK.
    const quint16 show = GetU16(e, F::CardShowFlags);
    chbNumbers->setChecked(show & 0x1);
    chbCodes->setChecked(show & 0x2);

    PageControl1->setCurrentWidget(tbCourses);
    // Set only once all controls hold their values. Before that, the change handlers would copy a
    // half-filled window into the preview; set any later, UpdateExampleCard below would return at
    // once.
    m_filled = true;
    ExampleCard->CheckFoldAcross();
    UpdateExampleCard();
}

// Keeps ShapeColor and the swatch in step. OK stores ShapeColor, so a change to the swatch's
// palette alone would not be saved.
void TFOptCourses::setShapeColor(const QColor &color)
{
    ShapeColor = color;
    QPalette p = Shape1->palette();
    p.setColor(QPalette::Window, color);
    Shape1->setPalette(p);
}

// Copies the card controls into the preview's settings and asks for a repaint. It reads the window
// rather than the event record, so the preview shows changes not yet confirmed, including values
// that OK would refuse.
void TFOptCourses::UpdateExampleCard()
{
    if (!m_filled)
        return;
    // A reference, so the assignments go straight into the settings the preview paints from.
    TPunchCardSettings &card = ExampleCard->Card;
    card.Fields = Whole(sedPolicek);
    card.FieldsPerRow = Whole(sedRadku);
    card.Width = Whole(sedSirka);
    card.Height = Whole(sedVyska);
    // Only the first item counts as true; the second, right to left, gives false. The vertical
    // direction works the same way.
    card.LeftToRight = rgHorzOrientation->ItemIndex() == 0;
    card.TopToBottom = rgVertOrientation->ItemIndex() == 0;
    card.Pages = rgPages->ItemIndex();
    card.ShowCodes = chbCodes->isChecked();
    card.ShowNumbers = chbNumbers->isChecked();
    ExampleCard->update();
}

// Leaves the fold direction as it was, since none of the controls connected here changes the
// card's width or height.
void TFOptCourses::ChangeCardProperties() { UpdateExampleCard(); }

void TFOptCourses::ChangeCardSize()
{
    if (!m_filled)
        return;
    UpdateExampleCard();
    // Has to follow UpdateExampleCard, because the fold question is answered from the width and
    // height in Card.
    ExampleCard->CheckFoldAcross();
    // The fold direction may have changed since the repaint request above. Qt merges pending
    // update calls, so this normally costs no second paint.
    ExampleCard->update();
}

// With no chooser set, or after a cancelled choice, the colour is invalid and the old one stays.
void TFOptCourses::btColorClick()
{
    const QColor chosen = ChooseColor ? ChooseColor(ShapeColor) : QColor();
    if (chosen.isValid())
        setShapeColor(chosen);
}

// Nothing has to be undone, because the controls are not written to EventBuf before OK.
void TFOptCourses::btCancelClick() { reject(); }

// Works in two passes, first checking and then storing, so a refused value never leaves the record
// half updated. The windows are refreshed after the last write to EventBuf, so whatever they read
// from it is already new.
void TFOptCourses::BitBtn1Click()
{
    // Every number is checked first: a text that is no number or lies
    // outside its field's range stores nothing.
    const QString stage = QString::number(CurrentStage);
    // The fields are checked in this order and only the first bad one is reported. A new number
    // field needs an entry here besides its creation, loading and storing, because Number would
    // quietly turn unreadable text into 0.
    const std::vector<TNumberCheck> checks = {
        {seMerMapy, L("Měřítko mapy", "Map scale"), 0, 0, true, true},
        {seBMPx, L("Levý dolní roh mapy", "Map bottom left corner") + QStringLiteral(" x"), 0, 0, false, false},
        {seBMPy, L("Levý dolní roh mapy", "Map bottom left corner") + QStringLiteral(" y"), 0, 0, false, false},
        {seKMapam[1], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 1"), 0, 1000, false, true},
        {seKMapam[2], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 2"), 0, 1000, false, true},
        {seKMapam[3], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 3"), 0, 1000, false, true},
        {seKMapam[4], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 4"), 0, 1000, false, true},
        {seKMapam[5], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 5"), 0, 1000, false, true},
        {seKMapam[6], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 6"), 0, 1000, false, true},
        {seKMapam[7], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 7"), 0, 1000, false, true},
        {seKMapam[8], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 8"), 0, 1000, false, true},
        {seKMapam[9], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 9"), 0, 1000, false, true},
        {seKMapam[10], L("K mapám (m)", "To map start (m)") + QStringLiteral(" Start 10"), 0, 1000, false, true},
        {seFirstCode, L("První kód", "First code"), 31, 599, false, true},
        {sePiktoX, L("Vel.políčka", "Box size"), 2, 100, false, true},
        {sePiktoY, L("Vel.políčka", "Box size"), 2, 100, false, true},
        {sePrumKon, L("Průměr kroužku", "Circle diameter"), 2, 10, false, true},
        {seVelPismaV, L("Velikost písma", "Font height"), 2, 10, false, true},
        {sePrumTra, L("Průměr kroužku", "Circle diameter"), 2, 10, false, true},
        {seVelPisma, L("Velikost písma", "Font height"), 2, 10, false, true},
        {seTloustka, L("Tloušťka čáry", "Line width"), 0.1, 5, false, true},
        {seMezera, L("Mezera kontrola-spojnice", "Control-connection distance"), 0, 5, false, true},
        {sePoints, L("Počet bodů pro synchronizaci", "Number of points for adjust"), 0, 9, false, true},
        {sePredKresbouX, L("Před kresbou", "Before plotting"), 0, 0, false, false},
        {sePredKresbouY, L("Před kresbou", "Before plotting"), 0, 0, false, false},
        {sePoKresbeX, L("Po kresbě", "After plotting"), 0, 0, false, false},
        {sePoKresbeY, L("Po kresbě", "After plotting"), 0, 0, false, false},
        {sedPolicek, L("Políček v průk.", "Fields in card"), 6, 50, false, true},
        {sedRadku, L("Políček v řadě", "Fields in row"), 2, 20, false, true},
        {sedSirka, L("Šířka (mm)", "Width (mm)"), 20, 200, false, true},
        {sedVyska, L("Výška (mm)", "Height (mm)"), 20, 200, false, true},
    };
    for (const TNumberCheck &check : checks) {
        double v = 0;
        const bool number = ParseNumber(check.edit->text(), v);
        // Where the minimum is refused, the maximum is not looked at: a scale of 0 fails and any
        // larger one passes. Otherwise both ends are allowed, so 31 and 599 are valid first codes
        // and 600 is not.
        const bool inRange = !check.limited || (check.aboveMin ? v > check.min : v >= check.min && v <= check.max);
        if (number && inRange)
            continue;
        // Climbs from the edit to the page that holds it, since many edits sit inside a group box.
        // For the start 1 edit, gbKMapam is no page and gives -1, then tbCourses matches and is
        // brought to the front.
        for (QWidget *w = check.edit->parentWidget(); w; w = w->parentWidget())
            if (w->parentWidget() && PageControl1->indexOf(w) >= 0)
                PageControl1->setCurrentWidget(w);
        // Follows the page switch, so the focus goes to a field the user can see while correcting
        // it.
        check.edit->setFocus();
        // Reads, for example, "Wrong value: First code (31 - 599)".
        MyMessageDlg(QString(),
                     L("Chybná hodnota", "Wrong value") + QStringLiteral(": ") + check.caption + RangeText(check),
                     mtWarning, mbOK);
        // The window stays open with everything the user typed.
        return;
    }

    quint8 *e = EventBuf;
    const int s = CurrentStage;
    // 1.
    DataModified = true;
    // 2.
    SetReal(e, F::StageMapCornerX(s), Number(seBMPx));
    SetReal(e, F::StageMapCornerY(s), Number(seBMPy));
    // The map window may not exist; if it does, its bitmap is moved to the new corner right away.
    if (TMapForm *map = MapWindowForm())
        map->SetBitmapOffset(Number(seBMPx), Number(seBMPy));
    // 3.
    SetReal(e, F::StageMapScale(s), Number(seMerMapy) / 1000);
    // Reverses the factor used in FormCreate: 350 metres are stored as 0.35.
    for (int i = 1; i <= 10; ++i)
        SetReal(e, F::StartToMapDistance(i), Number(seKMapam[size_t(i)]) / 1000);
    // 4.
    SetU16(e, F::AutoLength, chbAutomDelek->isChecked() ? 1 : 0);
    SetU16(e, F::AutoClimb, chbAutomStoup->isChecked() ? 1 : 0);
    SetU16(e, F::CheckCodeDuplicity, chbKontDuplKodu->isChecked() ? 1 : 0);
    // The narrowing to 16 bits loses nothing, because the checks above have limited the number to
    // 599.
    SetU16(e, F::FirstControlCode, quint16(Whole(seFirstCode)));
    // 5.
    SetReal(e, F::DescrBoxWidth, Number(sePiktoX));
    SetReal(e, F::DescrBoxHeight, Number(sePiktoY));
    // A negative index, meaning no item is selected, is stored as 0; a direct cast to a byte would
    // turn -1 into 255.
    e[F::DescrColorMode] = quint8(qMax(0, rgColor->ItemIndex()));
    e[F::DescrColorSymbols] = chbPictColor->isChecked();
    e[F::DescrAllText] = chbPictText->isChecked();
    e[F::BigCodes] = chbBigCodes->isChecked();
    e[F::DescrNarrowA] = chbNarrowA->isChecked();
    // 6.
    e[F::ControlCentreDot] = chbDot->isChecked();
    SetReal(e, F::CourseLineWidth, Number(seTloustka));
    SetReal(e, F::ControlCircleDiameter, Number(sePrumKon));
    SetReal(e, F::ControlFontHeight, Number(seVelPismaV));
    SetReal(e, F::CourseFontHeight, Number(seVelPisma));
    SetReal(e, F::CourseCircleDiameter, Number(sePrumTra));
    SetReal(e, F::ControlLineGap, Number(seMezera));
    e[F::DotAfter689] = chbDot689->isChecked();
    e[F::CodeWithNumber] = chbSki->isChecked();
    e[F::ScoreControlNumbers] = chbScoreNum->isChecked();
    SetU16(e, F::PlotterAdjustPoints, quint16(Whole(sePoints)));
    e[F::PlotterAdjustWithPen] = chbAdjust->isChecked();
    SetU16(e, F::PlotterFontOrientation, quint16(qMax(0, rgSklonPisma->ItemIndex())));
    SetReal(e, F::PlotterMoveBeforeX, Number(sePredKresbouX));
    SetReal(e, F::PlotterMoveBeforeY, Number(sePredKresbouY));
    SetReal(e, F::PlotterMoveAfterX, Number(sePoKresbeX));
    SetReal(e, F::PlotterMoveAfterY, Number(sePoKresbeY));
    // 7.
    e[F::CourseColor] = quint8(ShapeColor.red());
    e[F::CourseColor + 1] = quint8(ShapeColor.green());
    e[F::CourseColor + 2] = quint8(ShapeColor.blue());
    // The colour takes four bytes in the record; the last one is not part of red, green or blue
    // and is cleared.
    e[F::CourseColor + 3] = 0;
    // 8.
    SetU16(e, F::CardFields, quint16(Whole(sedPolicek)));
    SetU16(e, F::CardFieldsPerRow, quint16(Whole(sedRadku)));
    SetU16(e, F::CardWidth, quint16(Whole(sedSirka)));
    SetU16(e, F::CardHeight, quint16(Whole(sedVyska)));
    SetU16(e, F::CardHorzOrientation, quint16(qMax(0, rgHorzOrientation->ItemIndex())));
    SetU16(e, F::CardVertOrientation, quint16(qMax(0, rgVertOrientation->ItemIndex())));
    SetU16(e, F::CardPages, quint16(qMax(0, rgPages->ItemIndex())));
    // Clears just the two bits this window controls and keeps the rest. With 0x7 stored and only
    // the codes ticked, 0x7 becomes 0x4 and then 0x6.
    quint16 show = GetU16(e, F::CardShowFlags) & quint16(~0x3);
    if (chbNumbers->isChecked())
        show |= 0x1;
    if (chbCodes->isChecked())
        show |= 0x2;
    SetU16(e, F::CardShowFlags, show);
    // 9.
    if (MainForm) {
        MainForm->ShowCoordinatesLabel(VeskConfig.ShowCoordinates);
        MainForm->RefreshMenus();
    }
    // Sent after the last write, so listeners that read the event find the new settings.
    emit CoursesNotifier().MapViewChanged();
    // 10.
    RecalcCourseLengths(0);
    // 11.
    if (ToolMap) {
        // Comes after RecalcCourseLengths, so the course information and list are rebuilt once the
        // recalculation is done.
        ToolMap->ShowCurrentCourseInfo();
        ToolMap->FillCourseList();
        ToolMap->UpdateFromEvent();
    }
    accept();
}

// Shows the window modally and returns when it is closed. The result of exec is not needed,
// because OK has already stored and announced everything. The form is destroyed on return and not
// kept until its owner goes; Qt removes a deleted child from its parent, so it is not deleted
// twice.
void ShowOptCourses(QWidget *owner)
{
    auto form = std::make_unique<TFOptCourses>(owner);
    form->exec();
}

} // namespace vesk
