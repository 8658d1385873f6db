/*
 * Holds the view of a square map frame, measured in millimetres, in which a BMP file can lie as a
 * template. Header checks come first, then the picture is read and placed, and its resolution
 * gives the millimetres per picture pixel on which every transform rests. Zoom is window pixels
 * per picture pixel, and scroll positions are in window pixels. A change of zoom sets m_zoom first
 * and then runs ViewUpdate, which records the undo view, recomputes the scroll range and ends in
 * SetScrollPositions, where positions are clamped. Map y grows upwards while window and template y
 * grow downwards, so the transforms flip it.
 */
#include "maps/BmpViewCore.h"

#include "foundation/Lang.h"
#include "maps/MapUnits.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cmath>

namespace vesk {

namespace {

constexpr int FileHeaderSize = 14;
// The fields read lie in the first 40 bytes of every information header.
constexpr int InfoHeaderSize = 40;
// The information headers read: Windows 3.0, the two with colour masks and
// BITMAPV4/V5, which most picture editors write.
constexpr qint32 InfoHeaderSizes[] = {40, 52, 56, 108, 124};
// Resolutions beyond this are no scan but a broken header; they would make
// the frame larger than any scroll bar holds.
constexpr qint32 MaxPixelsPerMetre = 1000000;
constexpr int TemplateAllocationLimitMb = 1024;
// The frame in window pixels stays well inside an int.
constexpr double MaxScrollRange = 1 << 30;

// Neither reader checks the length: the caller makes sure that the bytes from off onwards exist.
qint32 le32(const QByteArray &b, int off) { return qFromLittleEndian<qint32>(b.constData() + off); }
quint16 le16(const QByteArray &b, int off) { return qFromLittleEndian<quint16>(b.constData() + off); }

const QString NotBitmapText = QStringLiteral("Not a Windows 3.0 bitmap file");
const QString CannotCreateText = QStringLiteral("Unable to create Windows 3.0 bitmap from file");

// Says plainly that only Windows bitmaps are read, naming the picture
// format of the file where Qt knows it.
QString NotBmpText(const QString &fileName)
{
    // Qt looks at the file's content here, and an empty answer means that it knows no format for
    // it.
    const QString format = QString::fromLatin1(QImageReader::imageFormat(fileName)).toUpper();
    if (format.isEmpty())
        return GetLangText(QStringLiteral("Soubor není bitmapa Windows (BMP); jiné formáty se jako mapový podklad nečtou."),
                           QStringLiteral("The file is not a Windows bitmap (BMP); other formats are not read as map templates."));
    return GetLangText(QStringLiteral("Soubor je obrázek %1; jako mapový podklad se čte jen bitmapa Windows (BMP)."),
                       QStringLiteral("The file is a %1 picture; only Windows bitmaps (BMP) are read as map templates."))
        .arg(format);
}

} // namespace

// Judges a header without decoding the picture. The fields of info are filled before they are
// checked, so they count only when the result is true.
bool ReadBmpHeader(const QByteArray &header, qint64 fileSize, TBmpHeaderInfo &info, QString &error)
{
    // A header too short to hold the size field counts as size 0, which is not in the list, so
    // le32 never reads past the end.
    const qint32 headerSize = header.size() < FileHeaderSize + 4 ? 0 : le32(header, FileHeaderSize);
    if (std::find(std::begin(InfoHeaderSizes), std::end(InfoHeaderSizes), headerSize) == std::end(InfoHeaderSizes)) {
        error = NotBitmapText;
        return false;
    }
    // The last field read ends at byte 50, within the 54 bytes asked for here.
    if (header.size() < FileHeaderSize + InfoHeaderSize || header.left(2) != "BM") {
        error = NotBitmapText;
        return false;
    }
    info.Width = le32(header, 18);
    info.Height = le32(header, 22);
    const quint16 planes = le16(header, 26);
    const quint16 bitCount = le16(header, 28);
    const qint32 compression = le32(header, 30);
    info.PixelsPerMetreX = le32(header, 38);
    const qint32 colourCount = le32(header, 46);
    // Read as unsigned, so an offset above 2 GB does not turn negative and pass for a small one.
    const qint64 dataOffset = quint32(le32(header, 10));
    // A negative height marks rows stored from the top down. It is widened before abs because the
    // lowest 32-bit value has no positive counterpart.
    const qint64 height = std::abs(qint64(info.Height));
    const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    // Width and height stop at 0xFFFF because the view keeps them in 16 bits. The pixel data must
    // begin after both headers, at 54 or later for a 40-byte information header, and inside the
    // file.
    if (info.Width <= 0 || info.Width > 0xFFFF || height == 0 || height > 0xFFFF || planes != 1 || !knownDepth
        || compression < 0 || compression > 3 || colourCount < 0 || info.PixelsPerMetreX < 0
        || info.PixelsPerMetreX > MaxPixelsPerMetre || dataOffset < FileHeaderSize + headerSize
        || dataOffset >= fileSize) {
        error = NotBitmapText;
        return false;
    }
    if (compression == 0) {
        // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, (240 + 31) /
        // 32 = 8 units, so 32 bytes. The 64-bit product cannot overflow at the sizes allowed
        // above.
        const qint64 rowBytes = (qint64(info.Width) * bitCount + 31) / 32 * 4;
        if (dataOffset + rowBytes * height > fileSize) {
            error = CannotCreateText;
            return false;
        }
    }
    return true;
}

// Zoom is a divisor in the transforms, so zero, negative and non-finite values become 1.
TBmpViewCore::TBmpViewCore(double initialZoom)
    : m_zoom(initialZoom > 0 && std::isfinite(initialZoom) ? initialZoom : 1.0)
{
    resetFrame();
}

// Without a picture the frame itself stands in as the bitmap size, so GetFitZoom still has
// something to fit. The zoom is kept, and scroll positions are left for the caller to clamp.
void TBmpViewCore::resetFrame()
{
    m_mmPerPixel = DefaultMmPerPixel;
    m_dpi = int(nearest(25.4 / m_mmPerPixel));
    m_bmpWidth = m_bmpHeight = quint16(nearest(MapFrameMm / m_mmPerPixel));
    m_picture = QImage();
    m_fileName.clear();
    // Even an empty frame scrolls.
    m_scrollRange = int(nearest(MapFrameMm / m_mmPerPixel * m_zoom));
}

// --- client area and scroll bars

void TBmpViewCore::SetClientSize(int width, int height)
{
    m_clientWidth = qMax(0, width);
    m_clientHeight = qMax(0, height);
    // A scroll step is a fifteenth of the window, 40 pixels for 600, and at least 1 so that a tiny
    // window still scrolls.
    m_horzStep = qMax(1, int(nearest(m_clientWidth / 15.0)));
    m_vertStep = qMax(1, int(nearest(m_clientHeight / 15.0)));
    SetScrollPositions(m_horzPos, m_vertPos);
}

void TBmpViewCore::SetScrollPositions(int x, int y)
{
    m_horzPos = std::clamp(x, 0, HorzMaximum());
    m_vertPos = std::clamp(y, 0, VertMaximum());
    // Called even when the clamped positions are the same as before.
    ScrollStateChanged();
}

// --- transforms

double TBmpViewCore::ViewOriginX() const { return m_horzPos / m_zoom * m_mmPerPixel; }
// Distance from the frame's top edge down to the window's top edge. At zoom 2 and 0.1 mm per pixel
// a scroll position of 200 gives 200 / 2 * 0.1 = 10 mm.
double TBmpViewCore::ViewOriginY() const { return m_vertPos / m_zoom * m_mmPerPixel; }
double TBmpViewCore::ScreenToMapX(int px) const { return ViewOriginX() + px / m_zoom * m_mmPerPixel; }
double TBmpViewCore::ScreenToMapY(int py) const { return MapFrameMm - (ViewOriginY() + py / m_zoom * m_mmPerPixel); }

int TBmpViewCore::MapToWindowX(double x) const { return nearestInt((x - ViewOriginX()) / m_mmPerPixel * m_zoom); }

// Inverse of ScreenToMapY, up to rounding to a whole pixel.
int TBmpViewCore::MapToWindowY(double y) const
{
    return nearestInt(((MapFrameMm - y) - ViewOriginY()) / m_mmPerPixel * m_zoom);
}

// --- template

bool TBmpViewCore::LoadBitmap(const QString &fileName, bool centred, double zoom, double leftX, double bottomY)
{
    m_loadError.clear();
    // A file that does not load leaves the template shown before as it was.
    auto fail = [this](const QString &why) {
        m_loadError = why;
        return false;
    };
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open bitmap file"));
    const QByteArray header = file.read(FileHeaderSize + InfoHeaderSize);
    const qint64 fileSize = file.size();
    file.close();
    // Tested ahead of ReadBmpHeader, which would refuse the file too but could not name its
    // format.
    if (!header.startsWith("BM"))
        return fail(NotBmpText(fileName));
    TBmpHeaderInfo info;
    QString error;
    if (!ReadBmpHeader(header, fileSize, info, error))
        return fail(error);

    QImageReader reader(fileName, "BMP");
    // A scanned 600 mm frame at 400 dpi still loads.
    reader.setAllocationLimit(TemplateAllocationLimitMb);
    QImage image;
    // The decoded size is checked again, since it is this one that is narrowed to 16 bits below.
    if (!reader.read(&image) || image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF)
        return fail(CannotCreateText);
    // Nothing fails from here on, so the old template may be replaced.
    m_picture = image;
    m_bmpWidth = quint16(image.width());
    m_bmpHeight = quint16(image.height());
    m_fitZoom = GetFitZoom();
    // The horizontal resolution serves both axes. For example, 11811 pixels per metre give about
    // 0.0847 mm per pixel and 300 DPI.
    m_mmPerPixel = 1000.0 / (info.PixelsPerMetreX == 0 ? DefaultPixelsPerMetre : info.PixelsPerMetreX);
    m_dpi = int(nearest(25.4 / m_mmPerPixel));

    m_fileName = fileName;
    // GetInfoText reads the file name and the DPI, so both must be set by now.
    if (CaptionTarget != 0)
        AppendToCaption(GetInfoText());
    Centred = centred;
    PlaceBitmap(centred, leftX, bottomY);
    const double previous = m_zoom;
    // The upper zoom limit depends on m_mmPerPixel, so the zoom is bounded only after the new
    // resolution is in force.
    m_zoom = boundedZoom(zoom);
    ViewUpdate(vuCentreFrame, previous, 0, 0);
    return true;
}

void TBmpViewCore::CloseBitmap()
{
    resetFrame();
    SetScrollPositions(m_horzPos, m_vertPos);
    InvalidateView();
}

// All four edges are stored in millimetres from the frame's left and top, whereas bottomY is given
// from the frame's bottom and is flipped. Centring a 200 mm high picture in a 600 mm frame would
// give a bottom of 400 and a top of 200.
void TBmpViewCore::PlaceBitmap(bool centred, double leftX, double bottomY)
{
    const double w = m_bmpWidth * m_mmPerPixel;
    const double h = m_bmpHeight * m_mmPerPixel;
    if (centred) {
        m_bmpLeft = (MapFrameMm - w) / 2;
        m_bmpBottom = MapFrameMm - (MapFrameMm - h) / 2;
    } else {
        m_bmpLeft = leftX;
        m_bmpBottom = MapFrameMm - bottomY;
    }
    m_bmpRight = m_bmpLeft + w;
    m_bmpTop = m_bmpBottom - h;
}

// While Centred is set, both offsets are ignored and the template stays in the middle.
void TBmpViewCore::SetBitmapOffset(double leftX, double bottomY)
{
    PlaceBitmap(Centred, leftX, bottomY);
    InvalidateView();
}

void TBmpViewCore::SetDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    InvalidateView();
}

QString TBmpViewCore::GetInfoText() const
{
    // Cuts at both kinds of separator, whichever the path was written with.
    const QString name = m_fileName.isEmpty() ? QString() : m_fileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const QString dpi = QStringLiteral(" DPI ") + QString::number(m_dpi);
    switch (InfoMode) {
    case 1:
        return name;
    case 2:
        return dpi;
    case 3:
        return m_fileName + dpi;
    default:
        return QString();
    }
}

// --- view

double TBmpViewCore::MaxZoom() const { return MaxScrollRange / (MapFrameMm / m_mmPerPixel); }

// An unusable zoom keeps the one in force, so callers need not check theirs.
double TBmpViewCore::boundedZoom(double zoom) const
{
    if (!std::isfinite(zoom) || zoom <= 0)
        return m_zoom;
    return std::clamp(zoom, MinZoom, MaxZoom());
}

// Expects m_zoom to hold the new zoom already. The previous one is saved for undo and is a divisor
// in vuKeepCentre, so it must not be 0. Only vuTopLeft uses x and y, as the map point for the
// window's top left corner.
void TBmpViewCore::ViewUpdate(int mode, double previousZoom, double x, double y)
{
    x = std::clamp(x, 0.0, MapFrameMm);
    y = std::clamp(y, 0.0, MapFrameMm);
    // Must be saved before SetScrollPositions below overwrites the positions.
    m_undoZoom = previousZoom;
    m_undoScrollX = m_horzPos;
    m_undoScrollY = m_vertPos;
    m_scrollRange = int(nearest(std::max(MapFrameMm / m_mmPerPixel * m_zoom, 0.0)));
    m_horzStep = qMax(1, int(nearest(m_clientWidth / 15.0)));
    m_vertStep = qMax(1, int(nearest(m_clientHeight / 15.0)));
    InvalidateView();

    const double w = m_clientWidth, h = m_clientHeight;
    long long px = 0, py = 0;
    switch (mode) {
    case vuKeepCentre:
        // The frame point in the middle of the window stays there: scroll 100 in a 400 pixel
        // window, going from zoom 1 to 2, gives (100 + 200) * 2 - 200 = 400.
        px = nearest((m_horzPos + w / 2) * m_zoom / previousZoom - w / 2);
        py = nearest((m_vertPos + h / 2) * m_zoom / previousZoom - h / 2);
        break;
    case vuCentreFrame:
        px = (m_scrollRange - m_clientWidth) / 2;
        py = (m_scrollRange - m_clientHeight) / 2;
        break;
    case vuFitTemplate: {
        long long dx = 0, dy = 0;
        // Only the direction with room to spare is centred. A 1000 x 1000 picture in an 800 x 400
        // window fits at 0.4 and is 400 wide, so dx = 200 and the scroll position starts that much
        // before its left edge.
        if (w > 0 && h > 0 && m_bmpWidth / w < m_bmpHeight / h)
            dx = nearest((w - m_bmpWidth * m_zoom) / 2);
        else
            dy = nearest((h - m_bmpHeight * m_zoom) / 2);
        px = nearest(m_bmpLeft / m_mmPerPixel * m_zoom) - dx;
        py = nearest(m_bmpTop / m_mmPerPixel * m_zoom) - dy;
        break;
    }
    case vuTopLeft:
        px = nearest(x / m_mmPerPixel * m_zoom);
        py = nearest((MapFrameMm - y) / m_mmPerPixel * m_zoom);
        break;
    }
    // Bounded while still 64 bits wide, so the conversion to int cannot overflow;
    // SetScrollPositions then applies the real maximum.
    SetScrollPositions(int(std::clamp<long long>(px, 0, INT_MAX)), int(std::clamp<long long>(py, 0, INT_MAX)));
}

void TBmpViewCore::SetZoom(double zoom)
{
    const double previous = m_zoom;
    m_zoom = boundedZoom(zoom);
    ViewUpdate(vuKeepCentre, previous, 0, 0);
    ViewChanged();
}

void TBmpViewCore::SetZoomAt(double zoom, double x, double y)
{
    const double previous = m_zoom;
    m_zoom = boundedZoom(zoom);
    ViewUpdate(vuTopLeft, previous, x, y);
    ViewChanged();
}

void TBmpViewCore::CenterAt(double zoom, double x, double y)
{
    // Bounded first, because half the window in millimetres must be worked out at the zoom that
    // will really be used. For 800 pixels at zoom 2 and 0.1 mm per pixel the left edge lies 20 mm
    // before x.
    const double z = boundedZoom(zoom);
    SetZoomAt(z, x - m_clientWidth * m_mmPerPixel / z / 2, y + m_clientHeight * m_mmPerPixel / z / 2);
}

void TBmpViewCore::ZoomToRect(int x1, int y1, int x2, int y2)
{
    // A rectangle under 10 pixels in either direction is ignored, as is a window without a size.
    if (std::abs(x1 - x2) < 10 || std::abs(y1 - y2) < 10 || m_clientWidth <= 0 || m_clientHeight <= 0)
        return;
    // The larger ratio wins so that the whole rectangle fits: 200 x 100 in an 800 x 600 window
    // gives 0.25, a zoom four times as large.
    const double f = std::max(double(std::abs(x1 - x2)) / m_clientWidth, double(std::abs(y1 - y2)) / m_clientHeight);
    if (f == 0)
        return;
    // The corner is taken at the zoom in force before the change.
    SetZoomAt(m_zoom / f, ScreenToMapX(std::min(x1, x2)), ScreenToMapY(std::min(y1, y2)));
}

// The smaller ratio shows the whole template. The result is 0 for a window without a size, which
// boundedZoom turns into no change.
double TBmpViewCore::GetFitZoom()
{
    if (m_bmpWidth == 0 || m_bmpHeight == 0)
        return 0;
    m_fitZoom = std::min(double(m_clientWidth) / m_bmpWidth, double(m_clientHeight) / m_bmpHeight);
    return m_fitZoom;
}

void TBmpViewCore::ZoomToFit()
{
    const double previous = m_zoom;
    m_zoom = boundedZoom(GetFitZoom());
    ViewUpdate(vuFitTemplate, previous, 0, 0);
    ViewChanged();
}

// SetView records the view being left as the new undo view, so a second call returns to it.
void TBmpViewCore::UndoView()
{
    if (m_undoZoom == 0)
        return;
    SetView(m_undoScrollX, m_undoScrollY, m_undoZoom, false);
}

void TBmpViewCore::SetView(int scrollX, int scrollY, double zoom, bool centre)
{
    // SetZoom moves the scroll positions itself, so the wanted ones can be set only afterwards.
    SetZoom(zoom);
    if (centre)
        ViewUpdate(vuCentreFrame, m_zoom, 0, 0);
    else
        SetScrollPositions(scrollX, scrollY);
}

bool TBmpViewCore::PaintRects(QRect &source, QRect &target) const
{
    if (m_picture.isNull())
        return false;
    // Both terms are picture pixels from the frame's corner, and the overlap of window and
    // template is taken in them. At zoom 2 and scroll 100 the window starts at 50; a template
    // starting at 80 gives x0 = 80, source x 0 and target x 80 * 2 - 100 = 60.
    const double x0 = std::max(m_horzPos / m_zoom, m_bmpLeft / m_mmPerPixel);
    const double x1 = std::min((m_horzPos + m_clientWidth) / m_zoom, m_bmpRight / m_mmPerPixel);
    const double y0 = std::max(m_vertPos / m_zoom, m_bmpTop / m_mmPerPixel);
    const double y1 = std::min((m_vertPos + m_clientHeight) / m_zoom, m_bmpBottom / m_mmPerPixel);
    if (x1 <= x0 || y1 <= y0)
        return false;
    source = QRect(int(nearest(x0 - m_bmpLeft / m_mmPerPixel)), int(nearest(y0 - m_bmpTop / m_mmPerPixel)),
                   int(nearest(x1 - x0)), int(nearest(y1 - y0)));
    target = QRect(int(nearest(x0 * m_zoom - m_horzPos)), int(nearest(y0 * m_zoom - m_vertPos)),
                   int(nearest((x1 - x0) * m_zoom)), int(nearest((y1 - y0) * m_zoom)));
    // Rounding can shrink a thin overlap to nothing, and then there is nothing to paint.
    return !source.isEmpty() && !target.isEmpty();
}

} // namespace vesk
