/*
 * Two dialogs for the lines of the map: one edits the style of a stored line or area, the other
 * picks the kind of the next line. InstallLineStyleWindows hangs both on MapsPorts, so the floors
 * below open them without knowing the window classes. A style edit runs from ShowRecord through
 * the controls to Fields(), is checked in done() and is written to the record after acceptance.
 * The picker hands back a number in Kind, which goes to ApplyLineKind.
 */
#include "maps/ui/LineType.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/LineFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "maps/ui/DialogFields.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "courses/Kontroly.h"
#include "maps/MapsPorts.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

namespace vesk {

// A QPointer turns null when the button is destroyed, so ShowLineSelect can test it before asking
// for a position.
QPointer<QWidget> LineSelectAnchor;

namespace {

// Writes a fixed number of decimals with a point, whatever the user's locale: 1.5 with two
// decimals gives "1.50".
QString numberText(const QDoubleSpinBox *s, int decimals) { return QString::number(s->value(), 'f', decimals); }

} // namespace

// Creates the controls first, then lays them out, then connects them, because the layout and the
// lambdas use the pointers set at the top. The order of the items in rgLine and rgArea matters:
// their indexes are stored as lineType and areaIndex and tested in UpdateLineTypeControls.
TFLineType::TFLineType(QWidget *parent) : TKWMForm(parent, Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FLineType"));
    setWindowTitle(L("Typ linie/plochy", "Line/area type"));
    HelpContext = 55;
    lbID = new QLabel(this);
    rgLine = new TRadioGroup(this);
    rgLine->setTitle(L("Typ linie", "Line type"));
    rgLine->SetItems({L("Plná", "Full"), L("Čárkovaná", "Dashed"), L("Křížky", "Crossing"), L("Žádná", "None")});
    rgArea = new TRadioGroup(this);
    rgArea->setTitle(L("Typ plochy", "Area type"));
    rgArea->SetItems({L("Šrafování", "Hatching"), L("Křížové", "Crossing"), L("Žádná", "None")});
    chbDraw = new QCheckBox(L("Kreslit linii/plochu", "Draw line/area"), this);
    seAngle = new QSpinBox(this);
    seAngle->setRange(0, 180);
    seDiff = DecimalField(this, 0.1, 10.0, 1, 1.0);
    sePen = new QSpinBox(this);
    sePen->setRange(0, 10);
    seLonger = DecimalField(this, 0.1, 20.0, 1, 4.0);
    seShorter = DecimalField(this, 0.1, 20.0, 1, 2.0);
    edRunnersId = new QLineEdit(this);
    edRunnersId->setMaxLength(5);
    // The text goes into a route file's header and name.
    edRunnersId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*-?[0-9]*")), edRunnersId));
    lbName = new QLabel(this);
    lbRunner = new QLabel(L("ID závodníka", "Competitor ID"), this);
    // The relay flag is kept per stage, so the stage is clamped to 1..10 before it picks the
    // field. In a relay the label also shows the form of the ID with a hyphen.
    if (EventBuf[EventField::StageRelay(std::clamp(CurrentStage, 1, 10))] != 0)
        lbRunner->setText(lbRunner->text() + QStringLiteral(" (11") + QStringLiteral("-") + QStringLiteral("2)"));
    seCorrectXProc = DecimalField(this, 0.01, 200.0, 2, 100.0);
    seCorrectYProc = DecimalField(this, 0.01, 200.0, 2, 100.0);
    seCorrectX = DecimalField(this, -100.0, 100.0, 2, 0.01);
    seCorrectY = DecimalField(this, -100.0, 100.0, 2, 0.01);
    seCorrectAngle = DecimalField(this, -180.0, 180.0, 1, 0);
    btOK = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);
    btHelp = new TBitBtn(bkHelp, this);
    btExport = new QPushButton(L("Export", "Export"), this);
    btSelect = new QPushButton(L("Vybrat", "Select"), this);
    btApply = new QPushButton(L("Použít", "Apply"), this);
    btTurn = new QPushButton(L("Otočit", "Turn"), this);
    // With no class records there is nobody to choose from.
    btSelect->setEnabled(RecordCount(rkClass) > 0);

    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(lbID, row++, 0, 1, 2);
    grid->addWidget(rgLine, row, 0);
    grid->addWidget(rgArea, row++, 1);
    grid->addWidget(chbDraw, row++, 0, 1, 2);
    // Takes row by reference, so each call fills the current row and moves on to the next. Rows
    // added by hand between the calls must advance row too, or two widgets would share a cell.
    auto addRow = [&](const QString &label, QWidget *w) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    addRow(L("Úhel čar v ploše (st.)", "Line angle in area (deg)"), seAngle);
    addRow(L("Rozteč čar v ploše (mm)", "Line difference in area (mm)"), seDiff);
    addRow(L("Číslo pera plotru", "Plotter pen number"), sePen);
    addRow(L("Čárka", "Dash"), seLonger);
    addRow(L("Mezera", "Space"), seShorter);
    auto *route = new QGroupBox(L("Postup závodníka", "Competitors route"), this);
    auto *routeLayout = new QHBoxLayout(route);
    routeLayout->addWidget(lbRunner);
    routeLayout->addWidget(edRunnersId);
    routeLayout->addWidget(btSelect);
    routeLayout->addWidget(lbName);
    routeLayout->addWidget(btExport);
    grid->addWidget(route, row++, 0, 1, 2);
    addRow(L("Roztažení X (%)", "Stretch X (%)"), seCorrectXProc);
    addRow(L("Roztažení Y (%)", "Stretch Y (%)"), seCorrectYProc);
    addRow(L("Posun X (mm)", "Move X (mm)"), seCorrectX);
    addRow(L("Posun Y (mm)", "Move Y (mm)"), seCorrectY);
    addRow(L("Úhel (st.)", "Angle (deg)"), seCorrectAngle);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {static_cast<QPushButton *>(btApply), btTurn, static_cast<QPushButton *>(btOK),
                           static_cast<QPushButton *>(btCancel), static_cast<QPushButton *>(btHelp)})
        buttons->addWidget(b);
    grid->addLayout(buttons, row, 0, 1, 2);

    connect(rgLine, &TRadioGroup::ItemClicked, this, [this] { UpdateLineTypeControls(); });
    connect(rgArea, &TRadioGroup::ItemClicked, this, [this] { UpdateLineTypeControls(); });
    // Keeps the name in step with the ID, whether it was typed, loaded by ShowRecord or put in by
    // selectClick.
    connect(edRunnersId, &QLineEdit::textChanged, this, [this](const QString &t) { lbName->setText(RunnerNameOfText(t)); });
    connect(btExport, &QPushButton::clicked, this, [this] { exportClick(); });
    connect(btSelect, &QPushButton::clicked, this, [this] { selectClick(); });
    // Apply and Turn work on line EditedLineNo at once and leave the dialog open. The correction
    // values are not part of Fields(), so they are not stored with the style on OK.
    connect(btApply, &QPushButton::clicked, this, [this] {
        ApplyLineCorrection(EditedLineNo, seCorrectXProc->value(), seCorrectYProc->value(), seCorrectX->value(),
                            seCorrectY->value(), seCorrectAngle->value());
    });
    connect(btTurn, &QPushButton::clicked, this, [this] { TurnLine(EditedLineNo); });
    FormCreate();
}

// Must run before the dialog is used, since Apply, Turn and Export all need EditedLineNo. The spin
// boxes clamp what they are given: an angle of 200 in the record shows as 180, and Fields() then
// returns 180.
void TFLineType::ShowRecord(const TLineRecord &record)
{
    EditedLineNo = GetI16(record.data(), LineField::LineNo);
    const TLineStyleFields f = LineStyleFields(record);
    lbID->setText(QString::number(EditedLineNo));
    rgLine->SetItemIndex(f.lineType);
    rgArea->SetItemIndex(f.areaIndex);
    chbDraw->setChecked(f.draw);
    seAngle->setValue(f.angle);
    seDiff->setValue(StrToReal(f.spacing));
    sePen->setValue(f.pen);
    seLonger->setValue(StrToReal(f.dash));
    seShorter->setValue(StrToReal(f.gap));
    edRunnersId->setText(f.runner);
    // Taken from the record and not from the edit field, which cuts its text to five characters.
    // After OK, LinkRunnerRoute gets it together with the new text.
    OldRunnerText = f.runner;
    // Needs both radio groups already set, as the enabled states follow from their indexes.
    UpdateLineTypeControls();
}

// The counterpart of ShowRecord: reads the controls into a new set of fields and changes nothing.
// Disabled controls are read as well, so dash lengths survive while the line is not dashed.
TLineStyleFields TFLineType::Fields() const
{
    TLineStyleFields f;
    f.lineType = rgLine->ItemIndex();
    f.areaIndex = rgArea->ItemIndex();
    f.draw = chbDraw->isChecked();
    f.angle = seAngle->value();
    f.spacing = numberText(seDiff, 2);
    f.pen = sePen->value();
    f.dash = numberText(seLonger, 1);
    f.gap = numberText(seShorter, 1);
    f.runner = edRunnersId->text();
    return f;
}

// The angle and spacing matter for hatching (0) and crossing (1), the dash and space for a dashed
// line (1). With line type 3, none, no competitor can be entered.
void TFLineType::UpdateLineTypeControls()
{
    const int area = rgArea->ItemIndex();
    seAngle->setEnabled(area == 0 || area == 1);
    seDiff->setEnabled(area == 0 || area == 1);
    edRunnersId->setEnabled(rgLine->ItemIndex() != 3);
    seLonger->setEnabled(rgLine->ItemIndex() == 1);
    seShorter->setEnabled(rgLine->ItemIndex() == 1);
}

// Accepting and cancelling both end here. When the check fails on OK, the base class is not called
// and the dialog stays open with the entries as they are; cancelling skips the check.
void TFLineType::done(int result)
{
    if (result == QDialog::Accepted && !CheckLineStyleFields(Fields()))
        return;
    TKWMForm::done(result);
}

void TFLineType::exportClick()
{
    // Without GPS points the question is not asked and the export uses map coordinates. The ID
    // comes from the edit field, so an ID not yet confirmed with OK is already used.
    bool utm = false;
    if (GpsPointsDefined())
        utm = MyMessageDlg(QString(), L("Exportovat v UTM souřadnicích?", "Export in UTM coordinates?"),
                           mtConfirmation, mbYes | mbNo)
              == mrYes;
    ExportRoute(EditedLineNo, edRunnersId->text(), utm);
}

void TFLineType::selectClick()
{
    // The port may be unfilled, and calling it then would fail.
    if (!MapsPorts.SelectRunnerText)
        return;
    const QString text = MapsPorts.SelectRunnerText();
    // An empty answer means nothing was chosen and keeps the present ID.
    if (!text.isEmpty())
        edRunnersId->setText(text);
}

// Builds six buttons from one table. The number in the table gives the object name, the caption
// and the kind reported, so button i carries i + 1 and lands in the member of the same number.
TFLineSelect::TFLineSelect(QWidget *parent) : TKWMForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FLineSelect"));
    setWindowTitle(QString());
    auto *layout = new QHBoxLayout(this);
    const std::pair<QString, int> buttons[] = {
        {L("Postup", "Route"), 1}, {L("Zakázaný postup", "Forbidden route"), 2},
        {L("Zakázaný prostor", "Out-of-bounds area"), 3}, {L("Nebezpečná oblast", "Dangerous area"), 4},
        {L("Zvolit", "Detail"), 5}, {L("Nepřekonatelná hranice", "Uncrossable boundery"), 6}};
    QToolButton **targets[] = {&sb1, &sb2, &sb3, &sb4, &sb5, &sb6};
    for (int i = 0; i < 6; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("sb%1").arg(buttons[i].second));
        b->setAutoRaise(true);
        b->setToolTip(buttons[i].first);
        b->setText(QString::number(buttons[i].second));
        // Copied into a local for the lambda, because the buttons table is gone once the
        // constructor returns.
        const int kind = buttons[i].second;
        // Kind is set before accept(), as the caller reads it when exec() returns.
        connect(b, &QToolButton::clicked, this, [this, kind] {
            Kind = kind;
            accept();
        });
        *targets[i] = b;
        layout->addWidget(b);
    }
    // Hidden, so kind 5 cannot be picked here by a click.
    sb5->setVisible(false);
    FormCreate();
}

// QRect::right() and bottom() name the last pixel inside, hence the + 1. A button at (100, 50)
// sized 30 x 20 and a window 200 wide give x = 129 + 1 - 200 = -70 and y = 69 + 1 + 15 = 85; on a
// screen starting at 0 the x becomes 0. If the window is larger than the screen, the outer max
// wins and its left or top edge stays visible.
QPoint LineSelectPosition(const QRect &button, const QSize &size, const QRect &screen)
{
    QPoint at(button.right() + 1 - size.width(), button.bottom() + 1 + 15);
    if (screen.isValid()) {
        at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
        at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    }
    return at;
}

void InstallLineStyleWindows()
{
    // Returns true after OK, with the record filled. On cancel it returns false before anything is
    // written to the record; storing the record is left to the caller.
    MapsPorts.EditLineStyle = [](TLineRecord &record) {
        TFLineType form;
        form.ShowRecord(record);
        if (form.exec() != QDialog::Accepted)
            return false;
        StoreLineStyleFields(record, form.Fields());
        // Gets both the old and the new ID, so that a changed competitor can be told from an
        // unchanged one.
        LinkRunnerRoute(form.OldRunnerText, form.edRunnersId->text(), form.EditedLineNo);
        return true;
    };
    MapsPorts.ShowLineSelect = [] {
        TFLineSelect picker;
        // Sizes the window before it is shown, since the position below is worked out from its
        // width and height.
        picker.adjustSize();
        // Without an anchor the window opens where Qt places it. An empty rectangle for the screen
        // switches off the clamping in LineSelectPosition.
        if (QWidget *anchor = LineSelectAnchor.data()) {
            const QScreen *screen = anchor->screen();
            picker.move(LineSelectPosition(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()),
                                           picker.frameGeometry().size(),
                                           screen ? screen->availableGeometry() : QRect()));
        }
        if (picker.exec() == QDialog::Accepted)
            ApplyLineKind(picker.Kind);
    };
}

} // namespace vesk
