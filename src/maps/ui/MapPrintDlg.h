#pragma once
// The map print dialog: where the map goes (printer, pen plotter, BMP or DXF
// file), at which scale, on how many sheets with which overlaps, the
// resolution of a BMP file and whether the template is printed, with a
// sketch of the template, the print window and the sheets. The abort window
// of a running print sits beside it.
#include "foundation/ui/KWMForms.h"
#include "maps/MapPrintLayout.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vesk {

class TTiskMapDlg;

class TMapPrintSketch : public QWidget {
    Q_OBJECT
public:
    explicit TMapPrintSketch(TTiskMapDlg *owner);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TTiskMapDlg *m_owner;
};

class TTiskMapDlg : public TKWMForm {
    Q_OBJECT
public:
    TTiskMapDlg(int itemCount, bool wizard, QWidget *parent = nullptr);

    TRadioGroup *rgOutput;
    TMapPrintSketch *Sketch;
    QPushButton *btMapSize, *btPaperSize;
    QLabel *lbZoom, *lbScale;
    QLineEdit *meZoom;
    QComboBox *cbScale;
    QGroupBox *gbOverLaps;
    QLabel *lbOverX, *lbOverY;
    QSpinBox *seOverX, *seOverY;
    QGroupBox *gbDpi;
    QLabel *lbDpi, *lbSizeOfBMP, *lbSizeBMP;
    QLineEdit *meDpi;
    QCheckBox *chbPrintMap, *chbOnePage;
    TBitBtn *OKBtn, *CancelBtn, *HelpBtn;

    double Zoom = 1;
    double PageWidth = 0, PageHeight = 0;
    TMapSheets Sheets;
    bool Wizard = false;
    bool UpdateGuard = false;

    // The map output kind of the chosen item (printer 3, plotter 1, BMP 4, DXF 2).
    int OutputKind() const;
    bool HasTemplate() const;
    // The template's rectangle in map mm, the print window without one.
    TMapRect TemplateRect() const;
    void StoreBitmapExtents();
    void Recompute();
    // The BMP size text, "" for the other outputs.
    QString BmpSizeText() const;

    void cbScaleChange(const QString &text);
    void OKBtnClick();

private:
    void updateZoomTexts();
    // Stores the print window the size buttons give and draws the map again.
    void movePrintWindow(const TMapRect &window);
};

struct TMapPrintChoice {
    bool ok = false;
    double zoom = 1;
    int sheetsX = 1, sheetsY = 1;
    int dpi = 150;
    int outputKind = 3;
    bool printTemplate = false;
    bool oneSheet = false;
};
// Shows the dialog modally for that many items; in wizard mode it is the
// last step of the print selection.
TMapPrintChoice ShowMapPrintDialog(int itemCount, bool wizard);
// The output item chosen last in this run (0 the printer).
extern int MapPrintOutputItem;

} // namespace vesk
