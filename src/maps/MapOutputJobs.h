#pragma once
// Map output jobs: the items of a print list (courses, classes with their
// teams, legs and map parts, control groups, single controls, all controls)
// put onto the map on one output: the printer on sheets with overlaps, the
// pen plotter, DXF or BMP files, or the print preview's canvas.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;

namespace vesk {

// The map output kinds the settings keep (the device is the kind + 1).
enum TMapOutputKind : qint16 { mokPlotter = 1, mokDxf = 2, mokPrinter = 3, mokBmp = 4, mokPreview = 6 };

// The printer a printer job prints on: the program's printer in the program,
// a PDF writer or a picture in tests. Every document holds one page.
class TMapPrinter {
public:
    virtual ~TMapPrinter() = default;
    // The printable page in millimetres.
    virtual void PageSizeMm(double &width, double &height) const = 0;
    // A printer that plots: it gets no page dialog and its offset is set
    // with the pen dialog. No printer answers so on this platform.
    virtual bool IsPlotter() const { return false; }
    // The print dialog with the pages 1..pages, all chosen at the start;
    // false on Cancel.
    virtual bool ChoosePages(int pages, int &first, int &last) = 0;
    // The painter of a new document, or null when the printer refuses.
    virtual QPainter *BeginDocument(const QString &title) = 0;
    virtual void EndDocument() = 0;
    // Abandons the document being printed.
    virtual void Abort() = 0;
};

// The job's state, from one job to the next.
struct TMapJobState {
    QString OutputFileName;
    // The file the dialog gave a job of one item.
    QString ChosenFileName;
    int FirstColumn = 1, LastColumn = 1, FirstRow = 1, LastRow = 1;
    int FirstPage = 1, LastPage = 1;
    // The job picture of a BMP job and the painter on it.
    QImage Picture;
    std::unique_ptr<QPainter> PictureCanvas;
    // The printer of a running printer job and whether its document is open.
    TMapPrinter *Printer = nullptr;
    bool DocumentOpen = false;
    // The output of all items on one sheet is open.
    bool SheetOpen = false;
    // The outputs of the item being output so far (the legs of a class).
    int ItemOutput = 0;
    // An error was shown: the job is not reported as finished.
    bool Failed = false;
    // The files a DXF or BMP job has written, for its finish message.
    QStringList WrittenFiles;
};
extern TMapJobState MapJob;

// The stored overlaps of a page side: 0 up to the largest whole number below
// half the side, so that sheets always advance.
int MaxOverlap(double pageSideMm);
int ClampOverlap(int overlap, double pageSideMm);

// The file name of an item's output: the item, or its first four characters,
// "_" and k when longer than eight; characters no file name may hold, and a
// leading dot, become "-".
QString MapJobName(const QString &item, int k, bool shortened);

// The abort window's button: output stops, and with abortPrinter the open
// printer document is abandoned.
void AbortMapJob(bool abortPrinter);

void PrintMapItems(const QStringList &items, int sheetsX, int sheetsY, double zoom, int dpi, int outputKind,
                   bool printTemplate, bool oneSheet, bool preview, QPainter *canvas);
void RunMapOutputJob(int sheetsX, int sheetsY, int dpi, double zoom, int kind, int number, bool printTemplate,
                     bool oneSheet, int index, int count, const QString &name);
void DrawJobItem(int kind, int number, bool courseItem);
// Teams and legs of a class in the current stage; (0, 0) for no such class.
void GetClassItemCounts(const QString &className, int &teams, int &legs);
bool CreateJobBitmap();

struct TTemplateBlit {
    QRect Source;      // template pixels, from the top left
    QRect Destination; // device dots
};
// The part of the map template under the window and where it goes on the
// device; window in map mm (left, top, right, bottom, y up), mm per dot.
TTemplateBlit ComputeTemplateBlit(double left, double top, double right, double bottom, double mmX, double mmY);

// The map window's template, when it shows one.
const QImage *MapTemplateImage();
double MapTemplateMmPerPixel();

} // namespace vesk
