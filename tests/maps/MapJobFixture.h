/*
 * Stands in for the window and printer interfaces, so that map output runs without a screen or a
 * print dialog and its results can be read from public fields. A job takes the template picture,
 * its scale and the visible area from the window and paints through the QPainter that a printer's
 * BeginDocument returns. The printer owns that painter, which lives until EndDocument or Abort;
 * one of them has to come before the next BeginDocument. InkBox then measures where a finished
 * page was painted on.
 */
#pragma once
// A map window that holds only a template, and printers that print each
// document onto a picture or into a PDF file, for the map output jobs.
#include "foundation/MapWindow.h"
#include "maps/MapOutputJobs.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::test {

class TTemplateWindow : public TMapWindow {
public:
    QImage picture;
    double mmPerPixel = 1;
    QString path;
    double visible[4] = {0, 0, 0, 0};
    int selectedPrintWindow = 0;
    // Balance of the SetPaintingSuspended calls: true adds 1 and false takes 1 away, so 0 after a
    // job means as many resumes as suspends.
    int suspended = 0;
    int refreshed = 0;

    double Zoom() const override { return 1; }
    double FitZoom() const override { return 1; }
    void SetZoom(double) override {}
    void StartViewFrame(double) override {}
    void ZoomToFit() override {}
    void UndoView() override {}
    void SetView(qint32, qint32, double, bool) override {}
    qint32 ScrollX() const override { return 0; }
    qint32 ScrollY() const override { return 0; }
    void RefreshView() override { ++refreshed; }
    bool LoadBitmap(const QString &, bool, double, double, double) override { return false; }
    void CloseBitmap() override {}
    void PlaceBitmap(double, double) override {}
    QString BitmapPath() const override { return path; }
    double BitmapLeft() const override { return 0; }
    double BitmapTop() const override { return 0; }
    void SetDimmed(bool) override {}
    void ToggleDimmed() override {}
    void SetEditMode(int, int, int) override {}
    void Deselect() override {}
    void LocateControl(int) override {}
    void UpdateCommentVisibility() override {}
    void ExpandAllComments() override {}
    void CollapseAllComments() override {}
    // The path decides whether there is a template: until SetTemplate or a test sets it, the job
    // gets a null pointer. The picture stays owned by the window.
    const QImage *TemplateImage() const override { return path.isEmpty() ? nullptr : &picture; }
    double TemplateMmPerPixel() const override { return mmPerPixel; }
    bool VisibleMapArea(double &l, double &t, double &r, double &b) const override
    {
        l = visible[0], t = visible[1], r = visible[2], b = visible[3];
        return true;
    }
    void SelectPrintWindow() override { ++selectedPrintWindow; }
    void SetPaintingSuspended(bool s) override { suspended += s ? 1 : -1; }

    // The template: width x height pixels of one colour.
    void SetTemplate(int width, int height, QRgb colour, double mm)
    {
        picture = QImage(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        mmPerPixel = mm;
        path = QStringLiteral("template.bmp");
    }
};

// Prints every document onto a white picture of the page at the dpi.
class TPicturePrinter : public TMapPrinter {
public:
    double pageWidth = 190, pageHeight = 277;
    int dpi = 100;
    int firstPage = 0, lastPage = 0; // 0: all
    int pagesOffered = 0;
    bool cancelDialog = false;
    std::vector<QImage> pages;
    QStringList titles;
    int aborts = 0;
    std::function<void()> onEnd;

    void PageSizeMm(double &w, double &h) const override { w = pageWidth, h = pageHeight; }
    bool ChoosePages(int n, int &first, int &last) override
    {
        pagesOffered = n;
        // With firstPage at 0 the caller's own range is left untouched, so whatever it passed in
        // gets printed.
        if (firstPage > 0)
            first = firstPage, last = lastPage;
        return !cancelDialog;
    }
    QPainter *BeginDocument(const QString &title) override
    {
        titles << title;
        // Adding 0.5 before the cut to int rounds to the nearest pixel: 277 mm at 100 dpi is
        // 1090.55, which gives a height of 1091.
        QImage page(int(pageWidth / 25.4 * dpi + 0.5), int(pageHeight / 25.4 * dpi + 0.5), QImage::Format_RGB32);
        page.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        page.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        page.fill(Qt::white);
        pages.push_back(page);
        // Opened on the element inside pages, not on the local image. The painter must be gone
        // before the next push_back, which may move the images in memory.
        painter = std::make_unique<QPainter>(&pages.back());
        return painter.get();
    }
    void EndDocument() override
    {
        // The painter ends first, so that onEnd finds the page complete. Abort leaves onEnd out
        // and keeps the page in the list.
        painter.reset();
        if (onEnd)
            onEnd();
    }
    void Abort() override
    {
        ++aborts;
        painter.reset();
    }

private:
    std::unique_ptr<QPainter> painter;
};

// Prints every document into a PDF file of its own.
class TPdfPrinter : public TMapPrinter {
public:
    explicit TPdfPrinter(const QString &folder) : m_folder(folder) {}
    QStringList files;

    void PageSizeMm(double &w, double &h) const override { w = 190, h = 277; }
    bool ChoosePages(int, int &, int &) override { return true; }
    QPainter *BeginDocument(const QString &) override
    {
        // The size is read before the new name is appended, so the first document becomes
        // page1.pdf.
        files << m_folder + QStringLiteral("/page%1.pdf").arg(files.size() + 1);
        m_writer = std::make_unique<QPdfWriter>(files.back());
        m_writer->setResolution(300);
        m_writer->setPageSize(QPageSize(QSizeF(190, 277), QPageSize::Millimeter));
        // Without margins the painter's origin is the corner of the sheet itself.
        m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        m_painter = std::make_unique<QPainter>(m_writer.get());
        return m_painter.get();
    }
    void EndDocument() override
    {
        // The painter has to end while its writer still exists; destroying the writer afterwards
        // closes the file.
        m_painter.reset();
        m_writer.reset();
    }
    void Abort() override { EndDocument(); }

private:
    QString m_folder;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
};

// The bounding box of the pixels that are not white.
inline QRect InkBox(const QImage &image, QRect within = QRect())
{
    if (within.isNull())
        within = image.rect();
    int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                l = std::min(l, x), r = std::max(r, x);
                t = std::min(t, y), b = std::max(b, y);
            }
    // Ink sets r to at least 0, so -1 means a white area and gives a null rectangle. Both corners
    // count as inside: a single pixel at (3, 5) gives a box of 1 x 1.
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

} // namespace vesk::test
