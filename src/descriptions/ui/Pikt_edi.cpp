/*
 * Shows the stage's point objects and a symbol palette as two painted views in one modal form and
 * turns clicks into writes to the description slots. Each view holds its own selection and scroll
 * position but hands its mouse presses to the form. ListMouseDown picks object and column, chooses
 * the palette group and loads the fields; PaletteMouseDown then picks a symbol, and a quick second
 * press sends it through SetSelectedSlot. Typed values and radio choices are written at once, so
 * closing stores nothing more. While the form fills its own fields it sets m_filling, which keeps
 * the change handlers from writing.
 */
#include "descriptions/ui/Pikt_edi.h"

#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "descriptions/Nearest.h"
#include "descriptions/Pikto.h"
#include "foundation/Lang.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace vesk {

namespace {

QString L(const char *czech, const char *english)
{
    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
}

// Both views draw one millimetre as one pixel on their own widget.
void SetPixelMillimetres(TViewPikto &view, QPainter *painter)
{
    // At one millimetre per pixel the values of Geometry are pixel positions, so the selection
    // frame and the hit test in ListMouseDown can use ColumnStart directly.
    view.OutputMode = 1;
    view.OutputCanvas = painter;
    view.MmPerPixelX = view.MmPerPixelY = 1;
    view.HorzPos = view.VertPos = 0;
    view.BodyWidth = view.BodyHeight = 1e6;
    // Init passes no painter and sets the scale alone; the canvas is applied once paintEvent
    // supplies one.
    if (painter)
        view.ApplyCanvas();
}

void BoxGeometry(TPiktoGeometry &g)
{
    g.W = g.H = PikEdiBox;
    g.T = 0.7 * PikEdiBox;
}

// The frame of a selected cell, drawn by inverting what is under it.
void InvertFrame(QPainter &p, const QRect &r)
{
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    // The pen is two pixels wide and centred on the outline, so moving the rectangle in by one
    // pixel keeps the whole frame inside the cell.
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.restore();
}

} // namespace

// ---- the list of point objects

TSeznKont::TSeznKont(Tfm_PikEdi *owner) : TViewPikto(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("SeznKont"));
}

void TSeznKont::Init()
{
    TViewPikto::Init();
    ReadEventSettings();
    BoxGeometry(Geometry);
    ClearPageMargins();
    TextAllowed = false;
    ColourBySymbolGroup = true;
    SetPixelMillimetres(*this, nullptr);
    // Read once: the scroll range set in the form's constructor and the selected row both count
    // positions in this list, so it must not change while the form is open.
    Objects = StageObjectNumbers();
    // ColumnStart(9) is the right edge of the eighth column and comes from Geometry, which
    // therefore has to be set first. The height is 6 * 26 = 156 pixels.
    setFixedSize(Nearest(Geometry.ColumnStart(9)), PikEdiRows * PikEdiPitch);
}

void TSeznKont::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    SetPixelMillimetres(*this, &p);
    for (int i = 1; i <= PikEdiRows; ++i) {
        const int pos = ScrollPos + i;
        if (pos > Objects.size())
            break;
        TPikRadek row;
        row.Kind = TPikRadek::Control;
        row.Code = qint16(Objects[pos - 1]);
        row.Text = QString::number(pos);
        row.TopRule = row.BottomRule = 0;
        // The extra pixel leaves room for the separators: the first 24-pixel box starts at 1, its
        // line covers 25 and 26, and the next box starts at 27.
        DrawRow(row, 0, (i - 1) * PikEdiPitch + 1);
    }
    p.setPen(Qt::NoPen);
    for (int i = 1; i <= PikEdiRows; ++i)
        p.fillRect(0, i * PikEdiPitch - 1, width(), 2, Qt::black);
    // The row within the window, from 1: selected row 9 with ScrollPos 5 gives 4. A row scrolled
    // out of sight gets no frame but stays selected.
    const int visible = SelectedRow - ScrollPos;
    if (SelectedRow > 0 && SelectedColumn >= 1 && visible >= 1 && visible <= PikEdiRows) {
        const int left = Nearest(Geometry.ColumnStart(SelectedColumn));
        const int right = Nearest(Geometry.ColumnStart(SelectedColumn + 1));
        InvertFrame(p, QRect(left, (visible - 1) * PikEdiPitch, right - left + 1, PikEdiPitch));
    }
    // The painter ends with this call, so the view must not keep a pointer to it.
    OutputCanvas = nullptr;
}

void TSeznKont::mousePressEvent(QMouseEvent *event)
{
    m_owner->ListMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

// ---- the palette

TSeznPikt::TSeznPikt(Tfm_PikEdi *owner) : TViewPikto(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("SeznPikt"));
}

void TSeznPikt::Init()
{
    TViewPikto::Init();
    BoxGeometry(Geometry);
    ClearPageMargins();
    SetPixelMillimetres(*this, nullptr);
    setFixedSize(8 * PikEdiPitch, PikEdiRows * PikEdiPitch);
}

void TSeznPikt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::yellow);
    SetPixelMillimetres(*this, &p);
    const QStringList &codes = m_owner->GroupSymbols(Group);
    for (int row = 0; row < PikEdiRows; ++row)
        for (int column = 0; column < 8; ++column) {
            // ScrollPos counts whole palette rows: with ScrollPos 1, row 2 and column 3 the entry
            // is (1 + 2) * 8 + 3 = 27, counted from 0.
            const int entry = (ScrollPos + row) * 8 + column;
            if (entry >= codes.size())
                continue;
            TSymbolBitmap bitmap;
            // A code whose bitmap cannot be read leaves its cell blank but keeps its place, so
            // cells still match the entries that PaletteMouseDown works out.
            if (ReadSymbolBitmap(codes[entry], bitmap))
                DrawBitmap(bitmap, column * PikEdiPitch + 1, row * PikEdiPitch + 1, SymbolGroupColour(codes[entry]));
        }
    for (int i = 1; i <= 8; ++i)
        p.fillRect(i * PikEdiPitch - 1, 0, 2, height(), Qt::red);
    for (int i = 1; i <= PikEdiRows; ++i)
        p.fillRect(0, i * PikEdiPitch - 1, width(), 2, Qt::red);
    const int visible = SelectedRow - ScrollPos;
    if (SelectedRow > 0 && visible >= 1 && visible <= PikEdiRows)
        InvertFrame(p, QRect((SelectedColumn - 1) * PikEdiPitch, (visible - 1) * PikEdiPitch, PikEdiPitch, PikEdiPitch));
    OutputCanvas = nullptr;
}

void TSeznPikt::mousePressEvent(QMouseEvent *event)
{
    m_owner->PaletteMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

// ---- the window

Tfm_PikEdi::Tfm_PikEdi(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fm_PikEdi"));
    HelpContext = 402;
    setFixedSize(480, 470);
    m_clock.start();
    Clock = [this] { return m_clock.elapsed(); };
    // Filled before the palette exists, because its painting and its clicks look up their codes
    // here through GroupSymbols.
    Symbols = BuildSymbolLists();

    SeznKont = new TSeznKont(this);
    SeznKont->move(10, 11);
    // Init loads Objects and fixes the widget's size; the scroll bar below takes its range from
    // the one and its place from the other.
    SeznKont->Init();
    SeznPikt = new TSeznPikt(this);
    SeznPikt->move(242, 10);
    SeznPikt->Init();
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(10 + SeznKont->width() + 2, 11, 17, SeznKont->height());
    // The value is the number of rows scrolled off the top: 10 objects give 0 to 4, while six or
    // fewer give 0 to 0.
    ScrollBar1->setRange(0, qMax(0, int(SeznKont->Objects.size()) - PikEdiRows));
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(PikEdiRows);
    ScrollBar2 = new QScrollBar(Qt::Vertical, this);
    ScrollBar2->setObjectName(QStringLiteral("ScrollBar2"));
    ScrollBar2->setGeometry(242 + SeznPikt->width() + 2, 10, 17, SeznPikt->height());
    ScrollBar2->setSingleStep(1);
    ScrollBar2->setPageStep(PikEdiRows);
    ScrollBar2->setRange(0, 0);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
        SeznKont->ScrollPos = v;
        SeznKont->update();
    });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int v) {
        SeznPikt->ScrollPos = v;
        SeznPikt->update();
    });

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setGeometry(242, 172, 208, 22);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(242, 200, 225, 150);
    rgTypeF = new TRadioGroup(Panel1);
    rgTypeF->setObjectName(QStringLiteral("rgTypeF"));
    rgTypeF->setGeometry(0, 0, 120, 150);
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(7);
    Edit2->setGeometry(130, 20, 40, 22);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(174, 20, 12, 22);
    Edit3 = new QLineEdit(Panel1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMaxLength(7);
    Edit3->setGeometry(188, 20, 36, 22);
    Panel1->hide();

    rgRoute = new TRadioGroup(this);
    rgRoute->setObjectName(QStringLiteral("rgRoute"));
    rgRoute->setGeometry(10, 176, 225, 250);
    lbLength = new QLabel(this);
    lbLength->setObjectName(QStringLiteral("lbLength"));
    lbLength->setGeometry(10, 432, 60, 22);
    meRoute = new QLineEdit(this);
    meRoute->setObjectName(QStringLiteral("meRoute"));
    meRoute->setMaxLength(6);
    meRoute->setGeometry(72, 432, 60, 22);
    meRoute->setEnabled(false);
    btHelp = new QPushButton(this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setGeometry(280, 432, 80, 26);
    btClose = new QPushButton(this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setGeometry(370, 432, 80, 26);
    FormCreate();

    setWindowTitle(L("Piktogramy", "IOF descriptions"));
    btHelp->setText(L("Nápověda", "Help"));
    btClose->setText(L("Zavřít", "Close"));
    lbLength->setText(L("Délka", "Length") + QLatin1Char(':'));
    rgTypeF->setTitle(L("Typ sloupce F", "Type for F column"));
    // The item index is itself the F type: rgTypeFClick passes it to WriteFType, and ListMouseDown
    // turns the stored text back into an index, testing for "4" as the symbol type. Reordering the
    // items would change what stored types mean.
    rgTypeF->SetItems({QStringLiteral("1"), QStringLiteral("2x2"), QStringLiteral("3 3"), QStringLiteral("4/4"),
                       L("Symbol", "Symbol")});
    m_routeCaption = L("Značený úsek od", "Route type from") + QLatin1Char(':');
    rgRoute->setTitle(m_routeCaption);
    // Here too the index is the value passed to WriteRouteType and set again from RouteType, with
    // 0 for no route, so the order must stay as it is.
    rgRoute->SetItems({L("Není značený úsek", "No route"),
                       L("Značený úsek do cíle", "Last control with tapes all the way"),
                       L("Trychtýřové značení do cíle", "Last control with funnel tapes"),
                       L("Do cíle neznačeno", "Last control without tape route"),
                       L("Značený úsek od kontroly", "Control with taped route"),
                       L("Značený úsek k výměně map", "Control with tape route to map exchange"),
                       L("Značený úsek mezi kontrolami", "Marked route between controls"),
                       L("Povinný průchod", "Mandatory crossing point"),
                       L("Povinný úsek přes zakázaný prostor", "Mandatory passage through out of bounds area"),
                       L("Značený úsek ke startu", "Mandatory route to start")});

    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btHelp, &QPushButton::clicked, this, [this] { FormHelp(0, HelpContext); });
    connect(rgTypeF, &TRadioGroup::ItemClicked, this, &Tfm_PikEdi::rgTypeFClick);
    connect(rgRoute, &TRadioGroup::ItemClicked, this, &Tfm_PikEdi::rgRouteClick);
    // Qt sends textEdited for typing but not for setText. Panel1 first appears when a click in
    // column F has selected an object, so there is a number to write to by then.
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_filling)
            WriteDescriptionSlot(SeznKont->SelectedNumber(), dsF1, text);
        SeznKont->update();
    });
    connect(Edit3, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_filling)
            WriteDescriptionSlot(SeznKont->SelectedNumber(), dsF2, text);
        SeznKont->update();
    });
    // A click on a route type can enable this field before an object is selected, hence the test
    // of the number.
    connect(meRoute, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_filling && SeznKont->SelectedNumber() > 0)
            WriteRouteDistance(SeznKont->SelectedNumber(), text);
    });
}

void Tfm_PikEdi::ShowPaletteGroup(int group)
{
    SeznPikt->Group = group;
    SeznPikt->SelectedRow = SeznPikt->SelectedColumn = 0;
    SeznPikt->ScrollPos = 0;
    const int symbols = int(GroupSymbols(group).size());
    // ScrollPos is already 0 and the repaint follows below, so the handler need not run while
    // range and value are being changed.
    const QSignalBlocker block(ScrollBar2);
    // Palette rows beyond the six visible ones: 50 symbols fill 7 rows, and 49 / 8 - 5 = 1 step.
    // An empty group gives -5, raised to 0.
    ScrollBar2->setRange(0, qMax(0, (symbols - 1) / 8 - (PikEdiRows - 1)));
    ScrollBar2->setValue(0);
    SeznPikt->update();
}

void Tfm_PikEdi::ScrollListTo(int p)
{
    // Near the end the list cannot scroll far enough to put p on top: with 10 objects the maximum
    // is 4, so p = 8 ends up in the fourth visible row.
    ScrollBar1->setValue(qMin(ScrollBar1->maximum(), p - 1));
    SeznKont->ScrollPos = ScrollBar1->value();
}

void Tfm_PikEdi::ShowRouteOf(int number)
{
    // Set for the whole refill, so that showing the route type of another object cannot be taken
    // for a user's choice and written back.
    m_filling = true;
    const int type = RouteType(number);
    rgRoute->SetItemIndex(type);
    meRoute->setText(QString::number(RouteDistance(number)));
    meRoute->setEnabled(type > 0);
    rgRoute->setTitle(m_routeCaption + QLatin1Char(' ') + QString::number(number));
    m_filling = false;
}

void Tfm_PikEdi::ListMouseDown(int x, int y)
{
    TSeznKont &list = *SeznKont;
    int column = -1;
    // Finds the first column start at or to the right of x and steps back one, so a pixel exactly
    // on a start counts to the column before it. Past ColumnStart(9) nothing matches and column
    // stays -1.
    for (int k = 1; k <= 9; ++k)
        if (list.Geometry.ColumnStart(k) >= x) {
            column = k - 1;
            break;
        }
    if (column < 3)
        return; // columns A and B, or beyond the right edge
    // With ScrollPos 2, y = 60 gives 60 / 26 + 2 + 1 = 5, the fifth object. A click below the last
    // object is dropped before the selection changes.
    const int row = y / PikEdiPitch + list.ScrollPos + 1;
    if (row < 1 || row > list.Objects.size())
        return;
    const bool newRow = row != list.SelectedRow;
    const bool newColumn = column != list.SelectedColumn;
    list.SelectedRow = row;
    list.SelectedColumn = column;
    const int number = list.SelectedNumber();
    // Column F depends on the object's own type, so there a new row must reload the fields and the
    // palette. In the other columns a change of row alone keeps the palette and PaletteChoice.
    if (newColumn || (column == 6 && newRow)) {
        PaletteChoice.clear();
        Edit1->clear();
        const QString fType = DescriptionSlot(number, dsFType);
        if (column == 6) {
            m_filling = true;
            Edit2->setText(DescriptionSlot(number, dsF1));
            Edit3->setText(DescriptionSlot(number, dsF2));
            const int type = fType.toInt();
            // An empty type becomes 0 through toInt, so Edit2 is shown for a single value, while
            // -1 leaves no radio item marked.
            rgTypeF->SetItemIndex(fType.isEmpty() ? -1 : type);
            Edit2->setVisible(type <= 3);
            Edit3->setVisible(type >= 1 && type <= 3);
            Label1->setVisible(type == 1 || type == 3);
            Label1->setText(type == 3 ? QStringLiteral("/") : QStringLiteral("x"));
            m_filling = false;
            Panel1->show();
            Edit2->setFocus();
        } else {
            Panel1->hide();
        }
        list.PaletteGroup = PaletteGroupOfColumn(column, fType == QLatin1String("4"));
        ShowPaletteGroup(list.PaletteGroup);
    }
    if (newRow)
        ShowRouteOf(number);
    list.update();
}

void Tfm_PikEdi::PaletteMouseDown(int x, int y)
{
    TSeznPikt &palette = *SeznPikt;
    const int row = y / PikEdiPitch + palette.ScrollPos + 1;
    const int column = x / PikEdiPitch + 1;
    // Entries count from 1 here: x = 60, y = 30 without scrolling is column 3 of row 2, so (2 - 1)
    // * 8 + 3 = 11, which is codes[10].
    const int entry = (row - 1) * 8 + column;
    const QStringList &codes = GroupSymbols(palette.Group);
    if (column < 1 || column > 8 || entry < 1 || entry > codes.size())
        return;
    const qint64 now = Clock();
    // The time starts at -1, so the first press cannot count as a double click. Presses outside a
    // filled cell have returned above and leave it alone. The second press writes the
    // PaletteChoice already held, whichever filled cell it hits.
    const bool doubleClick = m_lastPaletteClick >= 0 && now - m_lastPaletteClick < PaletteDoubleClickMs;
    m_lastPaletteClick = now;
    if (doubleClick) {
        SetSelectedSlot(PaletteChoice);
        return;
    }
    palette.SelectedRow = row;
    palette.SelectedColumn = column;
    PaletteChoice = codes[entry - 1].left(SymbolCodeKept);
    Edit1->setText(SymbolNameOfCode(PaletteChoice));
    palette.update();
}

void Tfm_PikEdi::SetSelectedSlot(const QString &code)
{
    const int number = SeznKont->SelectedNumber();
    const int slot = SlotOfColumn(SeznKont->SelectedColumn);
    // Nothing is written without a selected object or for a column that has no slot. An empty code
    // passes, which is how the Delete key clears a slot.
    if (number <= 0 || slot == 0)
        return;
    WriteDescriptionSlot(number, slot, code);
    SeznKont->update();
}

void Tfm_PikEdi::rgTypeFClick(int index)
{
    if (m_filling)
        return;
    // Type 0 has one field; 1 to 3 have two, with "x" between them for 1, "/" for 3 and nothing
    // for 2. Type 4 hides both and offers palette group 4 instead.
    Edit2->setVisible(index <= 3);
    Edit3->setVisible(index >= 1 && index <= 3);
    Label1->setVisible(index == 1 || index == 3);
    Label1->setText(index == 3 ? QStringLiteral("/") : QStringLiteral("x"));
    SeznKont->PaletteGroup = index == 4 ? 4 : EmptyPaletteGroup;
    ShowPaletteGroup(SeznKont->PaletteGroup);
    const int number = SeznKont->SelectedNumber();
    if (number > 0)
        WriteFType(number, index);
    // The numbers typed for the previous type must not stay on show under the new one.
    m_filling = true;
    Edit2->clear();
    Edit3->clear();
    m_filling = false;
    SeznKont->update();
}

void Tfm_PikEdi::rgRouteClick(int index)
{
    if (m_filling)
        return;
    meRoute->setEnabled(index > 0);
    const int number = SeznKont->SelectedNumber();
    if (number > 0)
        WriteRouteType(number, index);
}

void Tfm_PikEdi::keyPressEvent(QKeyEvent *event)
{
    // In the text fields Delete belongs to the text being edited; elsewhere it empties the
    // selected slot.
    if (event->key() == Qt::Key_Delete && SeznKont->SelectedRow > 0 && !Edit2->hasFocus() && !Edit3->hasFocus()
        && !meRoute->hasFocus()) {
        SetSelectedSlot(QString());
        return;
    }
    TKWMForm::keyPressEvent(event);
}

int ExecDescriptionEditor(int number)
{
    // A number that is not in the list gives indexOf -1 and so p = 0, and the window opens with
    // nothing selected.
    int p = 0;
    if (number >= 2)
        p = int(StageObjectNumbers().indexOf(number)) + 1;
    Tfm_PikEdi form;
    if (p > 1) {
        // The y passed below reverses the row arithmetic of ListMouseDown: p = 8 with ScrollPos 4
        // gives 3 * 26 + 12 = 90, and 90 / 26 + 4 + 1 = 8. The scrolling must come first, as
        // ScrollPos enters both.
        form.ScrollListTo(p);
        // As a click in column D of the object's row: a short list does not
        // scroll, so the row need not be the top one.
        form.ListMouseDown(86, (p - 1 - form.SeznKont->ScrollPos) * PikEdiPitch + 12);
    }
    return form.exec();
}

} // namespace vesk
