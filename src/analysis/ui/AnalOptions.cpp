/*
 * Edits the analysis settings in a three-page dialog. The constructor only reads VeskConfig and
 * fills the widgets from it; StoreOptions copies the widgets back and writes the ini, and
 * ExecAnalysisOptions calls it only after OK, so Cancel changes nothing. Both sides meet through
 * the indexes of Shape and SpinEdit, so a control moved to another index has to move in both. The
 * colours being edited live in the frames themselves.
 */
#include "analysis/ui/AnalOptions.h"

#include "analysis/AnalysisTable.h"
#include "analysis/ui/AnalysisWidgets.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

namespace vesk {

namespace {
// The range goes in before the value, because a spin box clamps to its current range and starts at
// 0 to 99: a value of 250 set first would become 99.
QSpinBox *Spin(QWidget *parent, int min, int max, int value)
{
    auto *s = new QSpinBox(parent);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}
} // namespace

// Held in a variable so that another chooser can be put in its place; the buttons look it up at
// each click. This default opens Qt's colour dialog.
std::function<std::optional<QColor>(const QColor &, QWidget *)> TFAnalOptions::ColorChooser =
    [](const QColor &initial, QWidget *parent) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(initial, parent);
    // Qt reports a cancelled dialog as an invalid colour. Turned into an empty optional, it makes
    // the button's handler leave the frame as it was.
    if (!c.isValid())
        return std::nullopt;
    return c;
};

// Reads the property set by SetShapeColor; a frame that was never given a colour yields an invalid
// QColor.
QColor TFAnalOptions::ShapeColor(const QFrame *shape) { return shape->property("shapeColor").value<QColor>(); }

// The property is the value that gets stored, the style sheet is only what the user sees. Setting
// just one of them would make the display and the saved colour differ.
void TFAnalOptions::SetShapeColor(QFrame *shape, const QColor &c)
{
    shape->setProperty("shapeColor", c);
    shape->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(c.name()));
}

TFAnalOptions::TFAnalOptions(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FAnalOptions"));
    setWindowTitle(L("Analýza", "Analysis"));
    HelpContext = 975;
    const TVeskConfig &c = VeskConfig;

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet1, L("Barvy tabulky", "Table colors"));
    PageControl1->addTab(TabSheet2, L("Barvy animací", "Animation colors"));
    PageControl1->addTab(TabSheet3, L("Animace", "Animations"));

    // Makes frame and button number i of a page. The click handler runs long after this call has
    // returned, so it captures i by value and reaches the frame through the member array.
    auto makeShape = [this](int i, QWidget *page) {
        Shape[i] = new QFrame(page);
        Shape[i]->setObjectName(QStringLiteral("Shape%1").arg(i));
        Shape[i]->setFixedSize(40, 20);
        Button[i] = new QPushButton(L("Barva", "Color"), page);
        Button[i]->setObjectName(QStringLiteral("Button%1").arg(i));
        connect(Button[i], &QPushButton::clicked, this, [this, i] {
            if (const std::optional<QColor> chosen = ColorChooser(ShapeColor(Shape[i]), this))
                SetShapeColor(Shape[i], *chosen);
        });
    };

    // Table colours and thresholds.
    const std::array<qint32, 5> tableColors{c.ColorBestSplittime, c.ColorGoodSplittime, c.ColorSmallMistake,
                                            c.ColorMistake, c.ColorBigMistake};
    // Starts with the second row, as the best split time has no threshold: row i uses thresholds[i
    // - 2], so row 2 takes ValueGoodSplittime and row 5 ValueBigMistake.
    const std::array<qint32, 4> thresholds{c.ValueGoodSplittime, c.ValueSmallMistake, c.ValueMistake,
                                           c.ValueBigMistake};
    const QStringList tableLabels{L("Nejlepší mezičas", "The best splittime"),
                                  L("Dobrý mezičas - méně než", "Good splittime - less than"),
                                  L("Malá chyba - více než", "Small mistake - more than"),
                                  L("Chyba - více než", "Mistake - more than"),
                                  L("Velká chyba - více než ", "Big mistake - more than")};
    auto *grid1 = new QGridLayout(TabSheet1);
    for (int i = 1; i <= 5; ++i) {
        makeShape(i, TabSheet1);
        SetShapeColor(Shape[i], WinColor(tableColors[size_t(i - 1)]));
        grid1->addWidget(Shape[i], i - 1, 0);
        grid1->addWidget(Button[i], i - 1, 1);
        grid1->addWidget(new QLabel(tableLabels[i - 1], TabSheet1), i - 1, 2);
        // SpinEdit[1] is never created and stays null, so code walking the array must start at 2.
        if (i >= 2) {
            // The full int range keeps a stored threshold from being clamped on display and then
            // saved changed.
            SpinEdit[i] = Spin(TabSheet1, INT_MIN, INT_MAX, thresholds[size_t(i - 2)]);
            SpinEdit[i]->setObjectName(QStringLiteral("SpinEdit%1").arg(i));
            grid1->addWidget(SpinEdit[i], i - 1, 3);
            grid1->addWidget(new QLabel(QStringLiteral("%"), TabSheet1), i - 1, 4);
        }
    }

    // Route colours and widths of the animation.
    const std::array<qint32, 5> routeColors{c.AnimRouteColor1, c.AnimRouteColor2, c.AnimRouteColor3,
                                            c.AnimRouteColor4, c.AnimRouteColor5};
    const std::array<qint32, 5> widths{c.AnimRouteWidth1, c.AnimRouteWidth2, c.AnimRouteWidth3, c.AnimRouteWidth4,
                                       c.AnimRouteWidth5};
    const QStringList routeLabels{L("První", "Firts"), L("Druhý", "Second"), L("Třetí", "Third"),
                                  L("Čtvrtý", "Fouth"), L("Pátý", "Fifth")};
    auto *grid2 = new QGridLayout(TabSheet2);
    grid2->addWidget(new QLabel(L("Šířka v pixelech", "Width in pixels"), TabSheet2), 0, 3);
    // Indexes 6 to 10 follow on from the table colours. Row 0 holds the width heading, so i = 6
    // lands in row 1 with routeColors[0] and i = 10 in row 5 with routeColors[4].
    for (int i = 6; i <= 10; ++i) {
        const int row = i - 5;
        makeShape(i, TabSheet2);
        SetShapeColor(Shape[i], WinColor(routeColors[size_t(i - 6)]));
        grid2->addWidget(new QLabel(routeLabels[i - 6], TabSheet2), row, 0);
        grid2->addWidget(Shape[i], row, 1);
        grid2->addWidget(Button[i], row, 2);
        // A configured width outside 1 to 100 is clamped here, and OK then stores the clamped
        // number: 0 comes back as 1.
        SpinEdit[i] = Spin(TabSheet2, 1, 100, widths[size_t(i - 6)]);
        SpinEdit[i]->setObjectName(QStringLiteral("SpinEdit%1").arg(i));
        grid2->addWidget(SpinEdit[i], row, 3);
    }

    // Map moving of the animation.
    auto *page3 = new QVBoxLayout(TabSheet3);
    auto *dynamic = new QGroupBox(L("Dynamický posun", "Dynamic move"), TabSheet3);
    auto *dynamicLayout = new QHBoxLayout(dynamic);
    dynamicLayout->addWidget(new QLabel(L("Posunout mapu každý X obrázek", "Move map every X picture"), dynamic));
    SpinEdit[11] = Spin(dynamic, 1, 100, c.AnimRefreshRate);
    dynamicLayout->addWidget(SpinEdit[11]);
    auto *partial = new QGroupBox(L("Posun po částech", "Partial move"), TabSheet3);
    auto *partialLayout = new QGridLayout(partial);
    partialLayout->addWidget(
        new QLabel(L("Posun při dosažení X pixelů od okraje", "Move if animation reachs X pixels from border"), partial), 0, 0);
    SpinEdit[12] = Spin(partial, 0, 10000, c.AnimPartialMoveBorder);
    partialLayout->addWidget(SpinEdit[12], 0, 1);
    partialLayout->addWidget(
        new QLabel(L("Zpoždění při změně výřezu", "Delay if slice is changed") + QStringLiteral(" [ms]"), partial), 1, 0);
    // The spin box holds whole numbers, so the setting is shown times 100 and StoreOptions divides
    // it again. Rounding matters because a product such as 28.999999 would be cut to 28 by a plain
    // conversion.
    SpinEdit[13] = Spin(partial, 0, 100000, int(std::lround(c.AnimChangeFocusDelay * 100)));
    partialLayout->addWidget(SpinEdit[13], 1, 1);
    for (int i = 11; i <= 13; ++i)
        SpinEdit[i]->setObjectName(QStringLiteral("SpinEdit%1").arg(i));
    page3->addWidget(dynamic);
    page3->addWidget(partial);
    page3->addStretch(1);

    btOK = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);
    btHelp = new TBitBtn(bkHelp, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    buttons->addWidget(btHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    FormCreate();
}

// Takes the values by the same indexes the constructor gave them. VeskConfig is complete before
// WriteVeskConfig runs, so the ini gets all the new values in one go.
void TFAnalOptions::StoreOptions()
{
    TVeskConfig &c = VeskConfig;
    c.ValueGoodSplittime = SpinEdit[2]->value();
    c.ValueSmallMistake = SpinEdit[3]->value();
    c.ValueMistake = SpinEdit[4]->value();
    c.ValueBigMistake = SpinEdit[5]->value();
    qint32 *tableColors[] = {&c.ColorBestSplittime, &c.ColorGoodSplittime, &c.ColorSmallMistake, &c.ColorMistake,
                             &c.ColorBigMistake};
    qint32 *routeColors[] = {&c.AnimRouteColor1, &c.AnimRouteColor2, &c.AnimRouteColor3, &c.AnimRouteColor4,
                             &c.AnimRouteColor5};
    qint32 *widths[] = {&c.AnimRouteWidth1, &c.AnimRouteWidth2, &c.AnimRouteWidth3, &c.AnimRouteWidth4,
                        &c.AnimRouteWidth5};
    // One pass serves three groups: i = 0 takes Shape[1] for the table, Shape[6] for the route and
    // SpinEdit[6] for its width. The pointer lists above must keep the order of the constructor's
    // lists, or settings would swap places on saving.
    for (int i = 0; i < 5; ++i) {
        *tableColors[i] = WinColorValue(ShapeColor(Shape[size_t(i + 1)]));
        *routeColors[i] = WinColorValue(ShapeColor(Shape[size_t(i + 6)]));
        *widths[i] = SpinEdit[size_t(i + 6)]->value();
    }
    c.AnimRefreshRate = SpinEdit[11]->value();
    c.AnimPartialMoveBorder = SpinEdit[12]->value();
    // The divisor is a floating-point number to keep the fraction: 250 becomes 2.5, where integer
    // division would give 2.
    c.AnimChangeFocusDelay = SpinEdit[13]->value() / 100.0;
    WriteVeskConfig();
}

// The form lives on the stack, and its widgets can still be read after exec returns because
// closing only hides it. The third page is never opened directly; the user reaches it by its tab.
void ExecAnalysisOptions(int page)
{
    TFAnalOptions form;
    form.PageControl1->setCurrentWidget(page == 2 ? form.TabSheet2 : form.TabSheet1);
    if (form.exec() != QDialog::Accepted)
        return;
    // A failure while storing is reported here, since exceptions must not travel through Qt's
    // event loop.
    try {
        form.StoreOptions();
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

} // namespace vesk
