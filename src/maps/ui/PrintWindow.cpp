/*
 * Asks how large the print window should be and returns the choice as a number. The rectangle is
 * kept in EventBuf as two corners, but the user edits it as a top and left position with a height
 * and width, so the constructor converts one way and OKBtnClick the other. Only the choice in
 * millimetres is stored here; for the other two the caller gets just the number.
 */
#include "maps/ui/PrintWindow.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/LangPair.h"
#include "foundation/Lang.h"
#include "foundation/TimeUtils.h"
#include "foundation/ui/SubWin.h"
#include "maps/MapTools.h"
#include "maps/ui/DialogFields.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Negative values are allowed because the margins are coordinates, and two decimals limit an entry
// to steps of 0.01 mm.
QDoubleSpinBox *millimetres(QWidget *parent, double value)
{
    QDoubleSpinBox *field = DecimalField(parent, -99999.99, 99999.99, 2, value);
    field->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    return field;
}

} // namespace

TPrintWindow::TPrintWindow(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("PrintWindow"));
    setWindowTitle(L("Tiskové okno", "Print window"));
    double pw = 0, ph = 0;
    GetpPrinterSizeMM(pw, ph);
    rg1 = new TRadioGroup(this);
    rg1->setTitle(L("Rozměr tiskového okno", "Size of print window"));
    rg1->SetItems({L("80% okna", "80% of window"),
                   L("100% papíru tiskárny", "100% of print paper")
                       + QStringLiteral("  [") + RealToStrF(5, 2, pw) + QStringLiteral(", ") + RealToStrF(5, 2, ph)
                       + QLatin1Char(']'),
                   L("Velikost v mm", "Size in mm")});
    rg1->SetItemIndex(0);
    // Y grows upwards, so the height is Y1 minus Y2. Corners (10, 200) and (110, 50) show as left
    // 10, top 200, width 100 and height 150.
    const double x1 = GetReal(EventBuf, EventField::PrintWindowX1), y1 = GetReal(EventBuf, EventField::PrintWindowY1);
    const double x2 = GetReal(EventBuf, EventField::PrintWindowX2), y2 = GetReal(EventBuf, EventField::PrintWindowY2);
    lbTop = new QLabel(L("Horní okraj", "Top margin"), this);
    lbLeft = new QLabel(L("Levý okraj", "Left margin"), this);
    lbHeight = new QLabel(L("Výška", "Height"), this);
    lbWidth = new QLabel(L("Šířka", "Width"), this);
    msTop = millimetres(this, y1);
    msLeft = millimetres(this, x1);
    msHeight = millimetres(this, y1 - y2);
    msWidth = millimetres(this, x2 - x1);
    lbHelp = new QLabel(L("Použij shift pro posun tiskového okna", "Use shift to move print window"),
                        this);
    lbHelp->setStyleSheet(QStringLiteral("color: blue"));
    OKBtn = new TBitBtn(bkOK, this);
    OKBtn->ModalResult = 0; // closes after storing
    CancelBtn = new TBitBtn(bkCancel, this);

    auto *fields = new QGridLayout;
    const std::pair<QLabel *, QDoubleSpinBox *> rows[] = {{lbTop, msTop}, {lbLeft, msLeft}, {lbHeight, msHeight},
                                                          {lbWidth, msWidth}};
    int row = 0;
    for (const auto &[label, field] : rows) {
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
        fields->addWidget(new QLabel(QStringLiteral("[mm]"), this), row, 2);
        ++row;
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rg1);
    layout->addLayout(fields);
    layout->addWidget(lbHelp);
    layout->addLayout(buttons);

    connect(rg1, &TRadioGroup::ItemClicked, this, [this] { rg1Click(); });
    connect(OKBtn, &QPushButton::clicked, this, &TPrintWindow::OKBtnClick);
    // The first item was chosen before the signal was connected, so the fields are set to their
    // disabled state by hand.
    rg1Click();
    FormCreate();
    // Fixed last, when the layout holds all the widgets that sizeHint has to count.
    setFixedSize(sizeHint());
}

void TPrintWindow::rg1Click()
{
    // Only the third item, the size in millimetres, opens the fields; otherwise they stay readable
    // and keep their values.
    const bool typed = rg1->ItemIndex() == 2;
    for (QWidget *w : {static_cast<QWidget *>(lbTop), static_cast<QWidget *>(msTop), static_cast<QWidget *>(lbLeft),
                       static_cast<QWidget *>(msLeft), static_cast<QWidget *>(lbHeight), static_cast<QWidget *>(msHeight),
                       static_cast<QWidget *>(lbWidth), static_cast<QWidget *>(msWidth)})
        w->setEnabled(typed);
}

void TPrintWindow::OKBtnClick()
{
    // Turns the sizes back into corners: left 10 with width 100 gives X2 = 110, and top 200 with
    // height 150 gives Y2 = 50. All four go into EventBuf before the single WriteEventSettings
    // call, so a half-changed rectangle is not written.
    if (rg1->ItemIndex() == 2) {
        const double top = msTop->value(), left = msLeft->value();
        SetReal(EventBuf, EventField::PrintWindowX1, left);
        SetReal(EventBuf, EventField::PrintWindowY1, top);
        SetReal(EventBuf, EventField::PrintWindowX2, left + msWidth->value());
        SetReal(EventBuf, EventField::PrintWindowY2, top - msHeight->value());
        WriteEventSettings();
    }
    done(mrOk);
}

// Returns 0 after Cancel and otherwise the item's index plus one: 1 for 80% of the window, 2 for
// the full paper, 3 for the size in millimetres.
int ShowPrintWindowDialog()
{
    TPrintWindow dialog;
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.rg1->ItemIndex() + 1;
}

} // namespace vesk
