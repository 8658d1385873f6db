#include "reports/ui/RepoView.h"

#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "reportcore/RepoLayout.h"
#include "reports/ReportExport.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <QHash>
#include <QMdiArea>
#include <QPainter>
#include <cmath>

namespace vesk {

void TViewRepo::Init()
{
    HasScrollBars = true;
    ShowBodyFrame = true;
    Lines.clear();
    const TRepoLayout layout = RepoLayout(BodyWidth, BodyHeight, vesk::CharsPerLine);
    CharsPerLine = layout.CharsPerLine;
    LineHeight = layout.LineHeight;
    LinesPerPage = layout.LinesPerPage;
    CanvasFont.setFamily(AppConfig.FontCourier);
    CanvasFont.setStyleHint(QFont::TypeWriter);
}

int TViewRepo::GetNumPages()
{
    return RepoNumPages(int(Lines.size()), LinesPerPage);
}

void TViewRepo::SetLines(const QStringList &NewLines, const QString &Title, bool Header)
{
    HeaderFlag = Header;
    if (auto *viewer = qobject_cast<Tfm_repo *>(parentWidget()))
        viewer->SetExportMode(!Header);
    Lines = ExpandPageBreaks(NewLines, LinesPerPage);
    SetZoom(Zoom);
    SetTitle(Title);
}

namespace {

// A fixed font fitted to a body width: its pixel height and the pitch of
// its characters in pixels.
struct TFontFit {
    int Height = 0;
    double PitchPx = 0;
};

// The substituted fixed font must keep charsPerLine characters on the body
// width: the height (tried around the one the font's own width suggests) that
// leaves the least gap, and the pitch that spreads the gap over the line.
TFontFit FitFont(const QFont &font, QPaintDevice *device, double bodyPx, int charsPerLine)
{
    const auto widthAt = [&](int h, const QString &text) {
        QFont f = font;
        f.setPixelSize(qMax(1, h));
        return QFontMetricsF(f, device).horizontalAdvance(text);
    };
    const int h0 = std::abs(font.pixelSize() > 0 ? font.pixelSize() : 13);
    const double w0 = widthAt(h0, QStringLiteral("O"));
    const int H1 = qMax(1, int(std::nearbyint(w0 > 0 ? h0 / w0 * (bodyPx / charsPerLine) : h0)));
    const QString test(charsPerLine + 1, QLatin1Char('M'));
    int best = H1;
    double gap = widthAt(H1, test);
    for (int h = int(std::nearbyint(H1 * 0.5)); h <= int(std::nearbyint(H1 * 1.5)); ++h) {
        const double g = std::nearbyint(bodyPx - widthAt(h, test));
        if (g < gap && g > 0) {
            gap = g;
            best = h;
        }
    }
    QFont fitted = font;
    fitted.setPixelSize(qMax(1, best));
    return {best, QFontMetricsF(fitted, device).horizontalAdvance(QLatin1Char('M')) + gap / charsPerLine};
}

// The fit depends only on the font, the device's resolution and the body:
// it is made once for them, not at every paint of every viewer (each height
// tried loads a font engine).
TFontFit CachedFontFit(const QFont &font, QPaintDevice *device, double bodyPx, int charsPerLine)
{
    static QHash<QString, TFontFit> fits;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(font.key())
                            .arg(device->devType())
                            .arg(device->logicalDpiX())
                            .arg(device->logicalDpiY())
                            .arg(bodyPx, 0, 'g', 17)
                            .arg(charsPerLine);
    const auto found = fits.constFind(key);
    if (found != fits.constEnd())
        return *found;
    if (fits.size() >= 64)
        fits.clear();
    const TFontFit fit = FitFont(font, device, bodyPx, charsPerLine);
    fits.insert(key, fit);
    return fit;
}

} // namespace

void TViewRepo::PaintRectMM(int, int, double, double Top, double, double Bottom, int, int)
{
    if (!OutputCanvas)
        return;
    QPaintDevice *device = OutputCanvas->device();
    // Fit the font to the pitch at every paint (the fit of the same font on
    // the same body is remembered).
    const TFontFit fit = CachedFontFit(CanvasFont, device, BodyWidth / MmPerPixelX, CharsPerLine);
    SetFontHeight(fit.Height);
    const double pitch = fit.PitchPx * MmPerPixelX;
    LastPitch = pitch;

    QFont plain = CanvasFont;
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    QFont styled[4] = {plain, plain, plain, plain};
    styled[lsBold].setBold(true);
    styled[lsItalic].setItalic(true);
    styled[lsUnderline].setUnderline(true);
    const double ascent = QFontMetricsF(plain, device).ascent();
    // Each character is placed on the pitch by itself. Shaping it anew for
    // every place costs most of a paint: a character of a plain, bold or
    // italic line is shaped once a paint and its glyphs drawn where drawText
    // would draw them. An underlined line (the line runs under the spaces
    // too) and a character whose shape is not one glyph go through drawText.
    struct TShaped {
        QGlyphRun Run;
        double Ascent = 0;
        bool Single = false;
    };
    QHash<QChar, TShaped> shaped[3];
    const auto shapedOf = [&](TLineStyle style, QChar ch) -> const TShaped & {
        QHash<QChar, TShaped> &known = shaped[style];
        auto found = known.find(ch);
        if (found != known.end())
            return *found;
        TShaped glyph;
        QTextLayout layout(QString(ch), styled[style], device);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (line.isValid() && runs.size() == 1 && runs.first().glyphIndexes().size() == 1) {
            glyph.Run = runs.first();
            glyph.Ascent = line.ascent();
            glyph.Single = true;
        }
        return *known.insert(ch, glyph);
    };
    OutputCanvas->setPen(QPen(Qt::black));
    const int count = int(Lines.size());
    for (int p = GetPageOfY(Top); p <= GetPageOfY(Bottom); ++p) {
        for (int r = 1; r <= LinesPerPage; ++r) {
            const qint64 n = qint64(p - 1) * LinesPerPage + r;
            if (n < 1 || n > count)
                continue;
            const QString &line = Lines.at(n - 1);
            const TLineStyle style = LineStyleOf(line);
            const int skip = style == lsPlain ? 0 : 3;
            OutputCanvas->setFont(styled[style]);
            double y = (p - 1) * BodyHeight + (r - 1) * LineHeight;
            if (std::fmod(y, BodyHeight) == 0)
                y += 0.01;
            const int py = YToPixelMM(y + 0.1) + int(std::lround(ascent));
            for (qsizetype j = skip; j < line.size(); ++j) {
                const QChar ch = line.at(j);
                if (ch == QLatin1Char(' ') && style != lsUnderline)
                    continue;
                const int px = XToPixelMM((j - skip) * pitch + 2);
                if (style != lsUnderline) {
                    const TShaped &glyph = shapedOf(style, ch);
                    if (glyph.Single) {
                        OutputCanvas->drawGlyphRun(QPointF(px, py - glyph.Ascent), glyph.Run);
                        continue;
                    }
                }
                OutputCanvas->drawText(px, py, QString(ch));
            }
        }
    }
    OutputCanvas->setFont(CanvasFont);
    OutputCanvas->setPen(CanvasPen);
}

void TbtExport::ButtonClick()
{
    auto *w = static_cast<Tfm_repo *>(Owner());
    w->RunJob([w] { ExportReport(w->Repo(), efText, w->windowTitle()); });
}

void TbtExportHtm::ButtonClick()
{
    auto *w = static_cast<Tfm_repo *>(Owner());
    w->RunJob([w] { ExportReport(w->Repo(), efHtm, w->windowTitle()); });
}

Tfm_repo::Tfm_repo(QWidget *owner) : Tfm_view(owner)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    ExportButton = new TbtExport(this);
    ExportButton->setGeometry(160, 0, 60, ToolStripHeight);
    ExportButton->setText(QStringLiteral("Export TXT"));
    ExportButton->setToolTip(GetLangText(QStringLiteral("Export do TXT souboru"), QStringLiteral("Export to TXT file")));
    ExportHtmButton = new TbtExportHtm(this);
    ExportHtmButton->setGeometry(230, 0, 60, ToolStripHeight);
    ExportHtmButton->setText(QStringLiteral("Export HTM"));
    ExportHtmButton->setToolTip(GetLangText(QStringLiteral("Export do HTM souboru"), QStringLiteral("Export to HTM file")));
    auto *view = new TViewRepo(this);
    View = view;
    view->CreateView(true);
}

TViewRepo *Tfm_repo::Repo() const
{
    return static_cast<TViewRepo *>(View);
}

void Tfm_repo::SetExportMode(bool Xml)
{
    ExportHtmButton->setVisible(!Xml);
    const QString kind = Xml ? QStringLiteral("XML") : QStringLiteral("TXT");
    ExportButton->setText(GetLangText(QStringLiteral("Export"), QStringLiteral("Export")) + QLatin1Char(' ') + kind);
    ExportButton->setToolTip(GetLangText(QStringLiteral("Export do %s souboru"), QStringLiteral("Export to %s file"))
                                 .replace(QLatin1String("%s"), kind));
}

bool ExportReport(TViewRepo *View, int Format, const QString &Caption)
{
    TReportExport report;
    report.Lines = &View->Lines;
    report.HeaderFlag = View->HeaderFlag;
    report.Title1 = View->Title1;
    report.CharsPerLine = View->CharsPerLine;
    report.Caption = Caption;
    return ExportReportLines(report, Format);
}

Tfm_repo *ShowReport(const TReportShow &report)
{
    auto *window = new Tfm_repo(ViewerMdiArea ? nullptr : ViewerMainWindow.data());
    window->Repo()->SetLines(report.Lines, report.Title, report.Header);
    window->setWindowTitle(report.Caption);
    if (report.Kind == rkPrint) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        std::unique_ptr<QWidget> owner(window->Frame());
        window->Repo()->PrintViewer(false);
        return nullptr;
    }
    window->Frame()->show();
    return window;
}

void InstallReportViewer()
{
    SetReportViewer([](const TReportShow &report) { ShowReport(report); });
}

} // namespace vesk
