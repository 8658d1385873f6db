/*
 * Lets the user nudge the plotter pen with four arrow buttons in one of three step sizes. The
 * widgets only gather input: Core carries out the moves, holds the resulting offsets and decides
 * which optional parts appear. Arrow and the crosses button wrap their calls to Core in busy, so
 * that a second movement cannot start before the first returns. Callers open the dialog through a
 * hook in MapsPorts and get the offsets back as a TPlotterMoveResult.
 */
#include "maps/ui/PlotrPohyb.h"

#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "maps/ui/DialogFields.h"
#include "maps/MapsPorts.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace vesk {

TMapPlotrPohybDlg::TMapPlotrPohybDlg(bool offsetMode, bool takeCoordinates, QWidget *parent)
    : TKWMForm(parent), Core(offsetMode, takeCoordinates)
{
    setObjectName(QStringLiteral("MapPlotrPohybDlg"));
    btUp = new QPushButton(L("Nahoru", "Up"), this);
    btLeft = new QPushButton(L("Vlevo", "Left"), this);
    btDown = new QPushButton(L("Dolů", "Down"), this);
    btRight = new QPushButton(L("Vpravo", "Right"), this);
    rgStep = new TRadioGroup(this);
    rgStep->setTitle(L("Posun plotru", "Plotter step"));
    rgStep->SetItems({L("Malý", "Small"), L("Střední", "Middle"), L("Velký", "Large")});
    rgStep->SetItemIndex(1);
    // The fields start from the steps last left in PlotterSteps, which the destructor writes back,
    // so the sizes outlast the dialog. Their order must match the items of rgStep, because Arrow
    // picks the field by the chosen index.
    se1 = DecimalField(this, 0.12, 1.00, 2, PlotterSteps[0]);
    se2 = DecimalField(this, 0.5, 10.0, 1, PlotterSteps[1]);
    se3 = DecimalField(this, 1, 99, 0, PlotterSteps[2]);
    btFirstPoint = new QPushButton(L("Kresli lícovací body", "Print reg. crosses"), this);
    lbCoor = new QLabel(this);
    lbCode = new QLabel(L("Kód kontroly", "Code of control"), this);
    meCode = new QLineEdit(this);
    meCode->setMaxLength(3);
    // Accepts up to three digits or blanks, and an empty field too, so SetControl can receive text
    // that is not a number.
    meCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,3}")), meCode));
    btSetControl = new QPushButton(L("Zadej kontrolu", "Set control"), this);
    OKBtn = new TBitBtn(bkOK, this);
    CancelBtn = new TBitBtn(bkCancel, this);
    HelpBtn = new TBitBtn(bkHelp, this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(btUp, 0, 1);
    grid->addWidget(btLeft, 1, 0);
    grid->addWidget(btRight, 1, 2);
    grid->addWidget(btDown, 2, 1);
    grid->addWidget(rgStep, 0, 3, 3, 1);
    auto *steps = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(se1), static_cast<QWidget *>(se2), static_cast<QWidget *>(se3)})
        steps->addWidget(w);
    grid->addLayout(steps, 0, 4, 3, 1);
    grid->addWidget(btFirstPoint, 3, 0, 1, 3);
    grid->addWidget(lbCoor, 3, 3, 1, 2);
    grid->addWidget(lbCode, 4, 0);
    grid->addWidget(meCode, 4, 1);
    grid->addWidget(btSetControl, 4, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    grid->addLayout(buttons, 5, 0, 1, 5);

    setWindowTitle(Core.Caption());
    HelpContext = Core.HelpContext();
    // Parts not needed in a mode are hidden rather than left out, so the widget pointers stay
    // valid in all modes.
    lbCoor->setVisible(Core.ShowsCoordinates());
    for (QWidget *w : {static_cast<QWidget *>(lbCode), static_cast<QWidget *>(meCode), static_cast<QWidget *>(btSetControl)})
        w->setVisible(Core.ShowsCodeEntry());
    btFirstPoint->setVisible(Core.ShowsPrintCrosses());
    if (Core.ShowsCoordinates())
        lbCoor->setText(Core.CoordinatesText());

    connect(btUp, &QPushButton::clicked, this, [this] { Arrow(TPlotterMoveCore::Up); });
    connect(btLeft, &QPushButton::clicked, this, [this] { Arrow(TPlotterMoveCore::Left); });
    connect(btDown, &QPushButton::clicked, this, [this] { Arrow(TPlotterMoveCore::Down); });
    connect(btRight, &QPushButton::clicked, this, [this] { Arrow(TPlotterMoveCore::Right); });
    connect(btFirstPoint, &QPushButton::clicked, this, [this] {
        if (m_moving)
            return;
        busy(true);
        Core.PrintCrosses();
        busy(false);
    });
    connect(btSetControl, &QPushButton::clicked, this, [this] { Core.SetControl(meCode->text()); });
    FormCreate();
}

// Runs after Cancel as well as OK, so changed step sizes are kept either way. The fields can still
// be read here, because Qt deletes the child widgets later, in the base destructor.
TMapPlotrPohybDlg::~TMapPlotrPohybDlg()
{
    PlotterSteps = {se1->value(), se2->value(), se3->value()};
}

void TMapPlotrPohybDlg::busy(bool on)
{
    m_moving = on;
    for (QWidget *w : {static_cast<QWidget *>(btUp), static_cast<QWidget *>(btLeft), static_cast<QWidget *>(btDown),
                       static_cast<QWidget *>(btRight), static_cast<QWidget *>(btFirstPoint)})
        w->setEnabled(!on);
}

void TMapPlotrPohybDlg::Arrow(TPlotterMoveCore::TArrow arrow)
{
    if (m_moving)
        return;
    const QDoubleSpinBox *fields[] = {se1, se2, se3};
    // With "Middle" chosen the index is 1 and the step comes from se2. The clamp keeps the array
    // access in range: an index of -1 would use se1.
    const double step = fields[std::clamp(rgStep->ItemIndex(), 0, 2)]->value();
    busy(true);
    Core.Arrow(arrow, step);
    busy(false);
    if (Core.ShowsCoordinates())
        lbCoor->setText(Core.CoordinatesText());
}

void InstallPlotterMoveDialog()
{
    MapsPorts.ShowPlotterMoveDialog = [](bool offsetMode, bool takeCoordinates) {
        TMapPlotrPohybDlg dialog(offsetMode, takeCoordinates);
        TPlotterMoveResult result;
        // The offsets are copied after Cancel too, so the caller has to look at ok before using
        // them.
        result.ok = dialog.exec() == QDialog::Accepted;
        result.offsetX = dialog.Core.offsetX;
        result.offsetY = dialog.Core.offsetY;
        return result;
    };
}

} // namespace vesk
