/*
 * Runs the map print dialog and returns the user's choice. Edits of scale, overlaps, resolution
 * and the template flag go into the shared EventBuf as they are made, and Cancel does not take
 * them back; the output kind is stored on OK. Handlers finish in Recompute, which derives the
 * sheets from the stored print window, the page size, the overlaps and the zoom, then sets which
 * controls are enabled and repaints the sketch. ShowMapPrintDialog reads the result from the
 * dialog after it has closed.
 */
#include "maps/ui/MapPrintDlg.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/LangPair.h"
#include "foundation/Lang.h"
#include "foundation/TimeUtils.h"
#include "foundation/ui/SubWin.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapOutputJobs.h"
#include "maps/MapTools.h"
#include "maps/MapUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace vesk {

int MapPrintOutputItem = 0;

namespace {

// The map output kinds of the output items, in their order.
constexpr int OutputKinds[] = {mokPrinter, mokPlotter, mokBmp, mokDxf};

// The stage selects fields of the event record, so it is held to 1..10; a CurrentStage of 0 reads
// those of stage 1.
int stage() { return std::clamp(CurrentStage, 1, 10); }
double mapScale() { return GetReal(EventBuf, EventField::StageMapScale(stage())); }

// Bytes per pixel of a picture made for the screen.
int screenBytesPerPixel()
{
    // A depth of 32 gives 4 bytes and 24 gives 3. Depths under 8 would divide to 0 and are raised
    // to 1; without a screen 32 bits are assumed.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return std::max(1, (screen ? screen->depth() : 32) / 8);
}

} // namespace

// --- sketch

TMapPrintSketch::TMapPrintSketch(TTiskMapDlg *owner) : QWidget(owner), m_owner(owner) { setFixedSize(134, 134); }

// Scales the union of print window, template and sheets into an 80 by 80 pixel area, which lies 10
// pixels inside the white 100 pixel square. It reads the dialog's Sheets, so Recompute has to
// refresh them before it asks for a repaint.
void TMapPrintSketch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TTiskMapDlg &d = *m_owner;
    const TMapRect pw = StoredPrintWindow();
    const TMapRect tr = d.TemplateRect();
    const TMapRect &pa = d.Sheets.Printed;
    // Grows to the union of the three rectangles. Top is the larger y, so it takes the maximum and
    // Bottom the minimum. Without a template tr equals the print window and changes nothing.
    TMapRect b = pw;
    for (const TMapRect &r : {tr, pa}) {
        b.Left = std::min(b.Left, r.Left);
        b.Right = std::max(b.Right, r.Right);
        b.Top = std::max(b.Top, r.Top);
        b.Bottom = std::min(b.Bottom, r.Bottom);
    }
    const double bw = b.Right - b.Left, bh = b.Top - b.Bottom;
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(17, 17, 100, 100);
    // Written as negations so that a NaN extent also stops here, before the divisions.
    if (!(bw > 0) || !(bh > 0))
        return;
    // One scale serves both axes and the shorter side is centred. For 200 by 100 mm, sx is 0.4 and
    // sy 0.8, so s is 0.4 and ratio 0.5; the drawing is 40 pixels high and offY moves it down by
    // 20.
    const double sx = 80 / bw, sy = 80 / bh;
    const double s = std::min(sx, sy);
    const double ratio = std::min(sx, sy) / std::max(sx, sy);
    const double offset = (1 - ratio) * 80 / 2;
    const double offX = sx > sy ? offset : 0, offY = sy > sx ? offset : 0;
    auto px = [&](double x) { return 27 + nearestInt(offX) + nearestInt((x - b.Left) * s); };
    auto py = [&](double y) { return 27 + nearestInt(offY) + nearestInt((b.Top - y) * s); };
    auto rect = [&](const TMapRect &r) { return QRect(QPoint(px(r.Left), py(r.Top)), QPoint(px(r.Right), py(r.Bottom))); };
    if (d.HasTemplate()) {
        // The darker grey shows that the template will be printed, which needs the box checked and
        // a printer or BMP output.
        const bool printed = d.chbPrintMap->isChecked() && (d.OutputKind() == mokPrinter || d.OutputKind() == mokBmp);
        p.fillRect(rect(tr), printed ? QColor(128, 128, 128) : QColor(192, 192, 192));
    }
    if (d.OutputKind() == mokPrinter) {
        p.setBrush(Qt::NoBrush);
        const double z = d.Zoom > 0 ? d.Zoom : 1;
        // A sheet covers its paper size divided by the zoom in map mm: 200 mm of paper at zoom 2
        // cover 100 mm of map, which is 40 pixels at s = 0.4. The overlaps are converted the same
        // way.
        const double sheetW = d.PageWidth / z * s, sheetH = d.PageHeight / z * s;
        const double ox = ClampOverlap(GetU16(EventBuf, EventField::PrintOverlapX), d.PageWidth) / z * s;
        const double oy = ClampOverlap(GetU16(EventBuf, EventField::PrintOverlapY), d.PageHeight) / z * s;
        // At most 50 sheets are drawn in either direction, which bounds the painting time when a
        // large window or zoom gives very many.
        for (int j = 1; j <= d.Sheets.SheetsY && j <= 50; ++j)
            for (int i = 1; i <= d.Sheets.SheetsX && i <= 50; ++i) {
                // Neighbouring sheets start one sheet size less the overlap apart, from the top
                // left of the printed area.
                const double l = px(pa.Left) + (i - 1) * (sheetW - ox), t = py(pa.Top) + (j - 1) * (sheetH - oy);
                const double r = l + sheetW, bt = t + sheetH, fold = std::min(sheetW, sheetH) / 3;
                // The outline runs round the sheet with its top left corner cut off, then adds the
                // two edges of the folded flap; the fold is a third of the shorter side.
                const QPointF outline[] = {{l + fold, t}, {r, t}, {r, bt}, {l, bt}, {l, t + fold}, {l + fold, t},
                                           {l + fold, t + fold}, {l, t + fold}};
                p.drawPolyline(outline, 8);
            }
    }
    // The print window is drawn last so that the sheets do not cover it.
    p.setPen(Qt::red);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect(pw));
}

// --- dialog

TTiskMapDlg::TTiskMapDlg(int itemCount, bool wizard, QWidget *parent) : TKWMForm(parent), Wizard(wizard)
{
    setObjectName(QStringLiteral("TiskMapDlg"));
    setWindowTitle(L("Tisk", "Print"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The page size has to be known before the overlap ranges below are set from it.
    GetpPrinterSizeMM(PageWidth, PageHeight);

    rgOutput = new TRadioGroup(this);
    rgOutput->setTitle(L("Výstup", "Output"));
    rgOutput->SetItems({L("Tiskárna (Windows plotr)", "Printer or Windows plotter"),
                        L("Plotr (interní ovladač)", "Plotter (internal driver)"),
                        L("Soubor BMP", "BMP file"),
                        L("Soubor DXF", "DXF file")});
    Sketch = new TMapPrintSketch(this);
    btMapSize = new QPushButton(L("Celou mapu", "To bitmap size"), this);
    btPaperSize = new QPushButton(L("Celý papír", "To paper size"), this);
    lbZoom = new QLabel(L("Lupa", "Zoom"), this);
    meZoom = new QLineEdit(this);
    meZoom->setEnabled(false);
    lbScale = new QLabel(L("Měřítko", "Scale"), this);
    cbScale = new QComboBox(this);
    cbScale->setEditable(true);
    cbScale->addItems({QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("5000"), QStringLiteral("7500"),
                       QStringLiteral("10000"), QStringLiteral("15000"), QStringLiteral("20000"),
                       QStringLiteral("25000"), QStringLiteral("30000"), QStringLiteral("50000")});
    gbOverLaps = new QGroupBox(L("Překryvy", "Overlaps"), this);
    lbOverX = new QLabel(L("Vodorovný překryv", "Horizontal overlap"), gbOverLaps);
    lbOverY = new QLabel(L("Svislý překryv", "Vertical overlap"), gbOverLaps);
    // An overlap of half a page or more would never advance the sheets.
    seOverX = new QSpinBox(gbOverLaps);
    seOverX->setRange(0, MaxOverlap(PageWidth));
    seOverY = new QSpinBox(gbOverLaps);
    seOverY->setRange(0, MaxOverlap(PageHeight));
    gbDpi = new QGroupBox(L("DPI pro BMP soubor", "DPI for BMP file"), this);
    lbDpi = new QLabel(QStringLiteral("DPI"), gbDpi);
    meDpi = new QLineEdit(gbDpi);
    // There is room for three digits, with a space as the blank, which agrees with the limit of
    // 999 in the change handler.
    meDpi->setInputMask(QStringLiteral("999; "));
    lbSizeOfBMP = new QLabel(L("Velikost BMP souboru", "Size of BMP file"), gbDpi);
    lbSizeBMP = new QLabel(gbDpi);
    chbPrintMap = new QCheckBox(L("Tisk mapy", "Print template"), this);
    chbOnePage = new QCheckBox(L("Vše najednou", "All items to one sheet"), this);
    OKBtn = new TBitBtn(bkOK, this);
    OKBtn->ModalResult = 0; // stores the output kind first
    CancelBtn = new TBitBtn(bkCancel, this);
    HelpBtn = new TBitBtn(bkHelp, this);

    auto *overlaps = new QGridLayout(gbOverLaps);
    overlaps->addWidget(lbOverX, 0, 0);
    overlaps->addWidget(seOverX, 0, 1);
    overlaps->addWidget(lbOverY, 1, 0);
    overlaps->addWidget(seOverY, 1, 1);
    auto *dpi = new QGridLayout(gbDpi);
    dpi->addWidget(lbDpi, 0, 0);
    dpi->addWidget(meDpi, 0, 1);
    dpi->addWidget(lbSizeOfBMP, 1, 0);
    dpi->addWidget(lbSizeBMP, 1, 1);
    auto *scale = new QGridLayout;
    scale->addWidget(lbZoom, 0, 0);
    scale->addWidget(meZoom, 0, 1);
    scale->addWidget(lbScale, 1, 0);
    scale->addWidget(cbScale, 1, 1);
    auto *sketch = new QVBoxLayout;
    sketch->addWidget(Sketch);
    sketch->addWidget(btMapSize);
    sketch->addWidget(btPaperSize);
    auto *top = new QHBoxLayout;
    top->addLayout(sketch);
    auto *right = new QVBoxLayout;
    right->addWidget(rgOutput);
    right->addLayout(scale);
    right->addWidget(gbOverLaps);
    right->addWidget(gbDpi);
    right->addWidget(chbPrintMap);
    right->addWidget(chbOnePage);
    top->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HelpBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // The settings as stored, with the guard on while the fields are filled.
    UpdateGuard = true;
    Zoom = GetReal(EventBuf, EventField::PrintZoom);
    // A zoom of zero, below zero or NaN falls back to 1, since the sheet sizes are divided by it.
    if (!(Zoom > 0))
        Zoom = 1;
    seOverX->setValue(GetU16(EventBuf, EventField::PrintOverlapX));
    seOverY->setValue(GetU16(EventBuf, EventField::PrintOverlapY));
    meDpi->setText(QString::number(GetU16(EventBuf, EventField::BmpResolution)));
    // A stored template flag shows as checked only while a template is loaded; the stored flag
    // itself is left alone.
    chbPrintMap->setChecked(EventBuf[EventField::PrintTemplate] != 0 && HasTemplate());
    btMapSize->setEnabled(HasTemplate());
    chbOnePage->setEnabled(itemCount > 1);
    rgOutput->SetItemIndex(std::clamp(MapPrintOutputItem, 0, 3));
    updateZoomTexts();
    UpdateGuard = false;

    // The signals are connected after the fields are filled, so opening the dialog writes nothing
    // back to the event record.
    connect(cbScale, &QComboBox::currentTextChanged, this, &TTiskMapDlg::cbScaleChange);
    // The overlap goes into the event buffer before Recompute, because the sketch reads it from
    // there while the sheet count takes it from the spin box.
    connect(seOverX, &QSpinBox::valueChanged, this, [this](int v) {
        SetU16(EventBuf, EventField::PrintOverlapX, quint16(v));
        WriteEventSettings();
        Recompute();
    });
    connect(seOverY, &QSpinBox::valueChanged, this, [this](int v) {
        SetU16(EventBuf, EventField::PrintOverlapY, quint16(v));
        WriteEventSettings();
        Recompute();
    });
    connect(meDpi, &QLineEdit::textChanged, this, [this](const QString &text) {
        SetU16(EventBuf, EventField::BmpResolution, quint16(std::clamp<qint64>(StrToIntRound(text.trimmed()), 0, 999)));
        WriteEventSettings();
        Recompute();
    });
    connect(chbPrintMap, &QCheckBox::toggled, this, [this](bool on) {
        EventBuf[EventField::PrintTemplate] = on ? 1 : 0;
        WriteEventSettings();
        Recompute();
    });
    connect(btMapSize, &QPushButton::clicked, this, [this] {
        // The extents are stored first because the next statement reads the new window back from
        // those same fields.
        StoreBitmapExtents();
        movePrintWindow({GetReal(EventBuf, EventField::TemplateRectX1), GetReal(EventBuf, EventField::TemplateRectX1 + 6),
                         GetReal(EventBuf, EventField::TemplateRectX1 + 12), GetReal(EventBuf, EventField::TemplateRectX1 + 18)});
    });
    connect(btPaperSize, &QPushButton::clicked, this, [this] {
        TMapRect w = Sheets.Printed;
        // The window is drawn in by 1 mm on each side, so it lies inside the area the current
        // sheets cover. An area from x 0 to 190 gives a window from 1 to 189; Top goes down and
        // Bottom up because y grows upwards.
        w.Left += 1, w.Top -= 1, w.Right -= 1, w.Bottom += 1;
        movePrintWindow(w);
    });
    connect(rgOutput, &TRadioGroup::ItemClicked, this, [this] { Recompute(); });
    connect(OKBtn, &QPushButton::clicked, this, &TTiskMapDlg::OKBtnClick);
    HelpContext = 432;
    Recompute();
    FormCreate();
    // After the standard captions.
    if (Wizard) {
        OKBtn->setText(L("Dokončit", "Finish"));
        CancelBtn->setText(QStringLiteral("<< ") + L("Zpět", "Back"));
    }
    // The size is fixed after the captions are final, as the wizard's button texts can change the
    // size hint.
    setFixedSize(sizeHint());
}

// Maps the radio item to its output kind by position, so OutputKinds must keep the order of the
// items in rgOutput. With no item selected the index is below 0 and counts as the printer.
int TTiskMapDlg::OutputKind() const { return OutputKinds[std::clamp(rgOutput->ItemIndex(), 0, 3)]; }

bool TTiskMapDlg::HasTemplate() const { return MapTemplateImage() != nullptr; }

TMapRect TTiskMapDlg::TemplateRect() const
{
    // The stage's stored corner is the template's lower left, from which the pixel size gives the
    // rest. An image of 2000 by 1000 pixels at 0.1 mm with its corner at (10, 20) gives left 10,
    // top 120, right 210, bottom 20.
    const QImage *image = MapTemplateImage();
    if (!image)
        return StoredPrintWindow();
    const double P = MapTemplateMmPerPixel();
    const double x0 = GetReal(EventBuf, EventField::StageMapCornerX(stage()));
    const double y0 = GetReal(EventBuf, EventField::StageMapCornerY(stage()));
    return {x0, y0 + image->height() * P, x0 + image->width() * P, y0};
}

void TTiskMapDlg::movePrintWindow(const TMapRect &window)
{
    // Recompute reads the stored window, so the new one has to be stored before it.
    StorePrintWindow(window);
    Recompute();
    // The map draws the print window: the old frame goes at once.
    if (MapForm)
        MapForm->RefreshView();
}

void TTiskMapDlg::StoreBitmapExtents()
{
    // Stores left, top, right and bottom as four consecutive reals of 6 bytes each; the handler of
    // btMapSize reads them back at the same offsets.
    const TMapRect r = TemplateRect();
    SetReal(EventBuf, EventField::TemplateRectX1, r.Left);
    SetReal(EventBuf, EventField::TemplateRectX1 + 6, r.Top);
    SetReal(EventBuf, EventField::TemplateRectX1 + 12, r.Right);
    SetReal(EventBuf, EventField::TemplateRectX1 + 18, r.Bottom);
}

void TTiskMapDlg::updateZoomTexts()
{
    meZoom->setText(RealToStrF(5, 2, Zoom));
    // Setting the edit text fires cbScaleChange, which the guard makes return at once. The earlier
    // value is put back instead of false, because the constructor calls this with its own guard
    // still on.
    const bool guard = UpdateGuard;
    UpdateGuard = true;
    cbScale->setEditText(QString::number(PrintScale(mapScale(), Zoom)));
    UpdateGuard = guard;
}

void TTiskMapDlg::cbScaleChange(const QString &text)
{
    if (UpdateGuard)
        return;
    // A text that gives no zoom leaves the last good one in force. On success only the zoom field
    // is rewritten; touching the scale box here would change the text under the user's cursor.
    double zoom = Zoom;
    if (ZoomFromScale(text, mapScale(), zoom)) {
        Zoom = zoom;
        SetReal(EventBuf, EventField::PrintZoom, zoom);
        WriteEventSettings();
        meZoom->setText(RealToStrF(5, 2, Zoom));
    }
    Recompute();
}

QString TTiskMapDlg::BmpSizeText() const
{
    // The size depends on resolution, zoom and print window, so Recompute asks for it again after
    // a change. Without a positive resolution there is no size to show.
    const int dpi = int(StrToIntRound(meDpi->text().trimmed()));
    if (OutputKind() != mokBmp || dpi <= 0)
        return QString();
    return QString::number(BmpSizeKb(StoredPrintWindow(), dpi, Zoom, screenBytesPerPixel())) + QStringLiteral("kB");
}

void TTiskMapDlg::Recompute()
{
    // Comes first, since the overlap fields, the paper size button and the sketch depend on the
    // new sheets.
    Sheets = ComputeMapSheets(StoredPrintWindow(), PageWidth, PageHeight, seOverX->value(), seOverY->value(), Zoom);
    const bool printer = OutputKind() == mokPrinter, bmp = OutputKind() == mokBmp;
    // An overlap matters only between neighbouring sheets, so its field needs at least two in that
    // direction and the printer as output.
    seOverX->setEnabled(Sheets.SheetsX >= 2 && printer);
    lbOverX->setEnabled(seOverX->isEnabled());
    seOverY->setEnabled(Sheets.SheetsY >= 2 && printer);
    lbOverY->setEnabled(seOverY->isEnabled());
    lbSizeBMP->setText(BmpSizeText());
    gbDpi->setEnabled(bmp);
    lbDpi->setEnabled(bmp);
    lbSizeOfBMP->setEnabled(bmp);
    meDpi->setReadOnly(!bmp);
    // Disabling keeps the check mark, so the setting is still there when the user returns to
    // printer or BMP.
    chbPrintMap->setEnabled((printer || bmp) && HasTemplate());
    btPaperSize->setEnabled(printer);
    cbScale->setEnabled(OutputKind() != mokPlotter);
    Sketch->update();
}

void TTiskMapDlg::OKBtnClick()
{
    // The item is kept in a global so that the next dialog opens on the same output. The button
    // has no modal result of its own, so done is what closes the dialog.
    MapPrintOutputItem = rgOutput->ItemIndex();
    StoreMapOutputKind(OutputKind());
    done(mrOk);
}

TMapPrintChoice ShowMapPrintDialog(int itemCount, bool wizard)
{
    TTiskMapDlg dialog(itemCount, wizard);
    TMapPrintChoice choice;
    choice.ok = dialog.exec() == mrOk;
    // After a cancel the caller gets the defaults of TMapPrintChoice with ok false.
    if (!choice.ok)
        return choice;
    choice.zoom = dialog.Zoom;
    // The sheet counts come from the last Recompute and are filled in for the other outputs too,
    // not just the printer.
    choice.sheetsX = dialog.Sheets.SheetsX;
    choice.sheetsY = dialog.Sheets.SheetsY;
    choice.dpi = int(StrToIntRound(dialog.meDpi->text().trimmed()));
    choice.outputKind = dialog.OutputKind();
    // This is the bare check mark: it can be true with a plotter or DXF output, where the box is
    // disabled but still checked.
    choice.printTemplate = dialog.chbPrintMap->isChecked();
    choice.oneSheet = dialog.chbOnePage->isChecked();
    return choice;
}

} // namespace vesk
