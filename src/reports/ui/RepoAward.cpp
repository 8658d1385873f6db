/*
 * Shows award sheets in a viewer window, one page for each award line. AwardsReport builds the
 * lines, tries the template and the picture, and only then makes the window and hands the lines to
 * its view through SetAwardLines. The view reads the template for itself in Init and, at each
 * paint, splits the line of a page into fields and places them by the template's boxes. Init also
 * empties the lines, so they must be set after it has run.
 */
#include "reports/ui/RepoAward.h"

#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "reports/ReportDialogs.h"
#include "foundation/FoundationPorts.h"
#include "reports/ReportsPorts.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMdiArea>
#include <QPainter>

namespace vesk {

TViewRepoAward::TViewRepoAward(QWidget *owner) : TViewControl(owner) {}

void TViewRepoAward::Init()
{
    HasScrollBars = true;
    ShowBodyFrame = true;
    ShowHeader = false;
    ShowFooter = false;
    AwardLines.clear();
    CanvasFont = QFont(AppConfig.FontCourier);
    DateText = QLocale().toString(FoundationPorts.ClockNow().date(), QLocale::ShortFormat);
    TemplateOk = ReadAwardTemplate(AwardTemplatePath(), Template, TemplateError);
}

void TViewRepoAward::PaintRectMM(int FirstBodyPage, int LastBodyPage, double, double, double, double, int, int)
{
    // The picture is read for the screen only, and again only when its path changes. The path is
    // kept even if loading fails, so a broken picture is not read again at every paint; the image
    // is then null and the texts stand alone.
    const QString picture = AwardPicturePath(Template);
    const bool hasPicture = QFileInfo(picture).isFile();
    if (hasPicture && OutputMode == 1 && m_pictureFile != picture) {
        m_picture.load(picture);
        m_pictureFile = picture;
    }
    const QImage &image = m_picture;
    // Pages count from 1 and are cut to the sheets there are: asked for 0 to 5 with three lines,
    // it paints 1 to 3, and with no lines nothing.
    for (int p = std::max(FirstBodyPage, 1); p <= std::min(LastBodyPage, GetNumPages()); ++p) {
        const double top = (p - 1) * BodyHeight;
        if (OutputMode == 1 && !image.isNull() && OutputCanvas) {
            // The picture belongs to the screen only; printed sheets carry the texts.
            const QRect target(XToPixelMM(0), YToPixelMM(top) + 1, int(BodyWidth / MmPerPixelX),
                               int(BodyHeight / MmPerPixelY));
            OutputCanvas->drawImage(target, image);
        } else if (!hasPicture) {
            // Not tied to the output mode, so a missing picture is named on printed sheets too;
            // the award texts still follow.
            CanvasFont.setBold(false);
            TextOutHeightMM(GetLangText(QStringLiteral("Soubor %1 nenalezen."), QStringLiteral("File %1 not found."))
                                .arg(picture),
                            1, top + 1, 3);
        }
        // The line must split into at least three fields, as they are taken by index; the fourth
        // box gets the date fixed in Init.
        const QStringList fields = SplitAwardLine(AwardLines.at(p - 1));
        const QString texts[4] = {fields.at(0), fields.at(1), fields.at(2), DateText};
        CanvasFont.setBold(true);
        for (int b = 0; b < 4; ++b) {
            const TAwardBox &box = Template.Boxes[size_t(b)];
            double x = box.X;
            if (box.Center) {
                // The width depends on the font height, so the height is set before measuring. A
                // text 90 mm wide on a 210 mm body starts at 60 mm, and the box's own X is
                // ignored.
                SetFontHeightMM(box.Height);
                x = (BodyWidth - TextWidthMM(texts[b])) / 2;
            }
            TextOutHeightMM(texts[b], x, top + box.Y + 0.1, box.Height);
        }
        CanvasFont.setBold(false);
    }
}

QString AwardPicturePath(const TAwardTemplate &Template)
{
    return QDir(GetImagesFolder()).filePath(Template.ImageFile);
}

TFRepoAward::TFRepoAward(QWidget *owner) : Tfm_view(owner)
{
    auto *view = new TViewRepoAward(this);
    View = view;
    view->CreateView(true);
}

TViewRepoAward *TFRepoAward::Award() const { return static_cast<TViewRepoAward *>(View); }

void SetAwardLines(TViewRepoAward *View, const QStringList &Lines, const QString &Title)
{
    // The lines go in before the zoom is set again, because GetNumPages counts them.
    View->AwardLines = Lines;
    View->SetZoom(View->Zoom);
    View->SetTitle(Title);
}

TFRepoAward *AwardsReport(int Total, const QStringList &Classes)
{
    const QStringList lines = BuildAwardList(Total, &Classes);
    // The template is checked before any window is made.
    TAwardTemplate probe;
    QString error;
    if (!ReadAwardTemplate(AwardTemplatePath(), probe, error)) {
        MyMessageDlg(QString(), error, mtError, mbOK, 0);
        return nullptr;
    }
    // A picture that is there but cannot be read: the sheets show the texts.
    const QString picture = AwardPicturePath(probe);
    // This only warns, and the window still opens. A missing file raises no message here, since
    // PaintRectMM writes it on the sheets.
    if (!probe.ImageFile.isEmpty() && QFileInfo(picture).isFile() && QImage(picture).isNull())
        MyMessageDlg(QString(), GetLangText(QStringLiteral("Windows nemůže zobrazit obrázek"),
                                            QStringLiteral("Windows can not show bitmap")),
                     mtError, mbOK, 0);
    auto *window = new TFRepoAward(ViewerMdiArea ? nullptr : ViewerMainWindow.data());
    const QString caption = GetLangText(QStringLiteral("Diplomy"), QStringLiteral("Awards"));
    SetAwardLines(window->Award(), lines, caption);
    window->setWindowTitle(caption);
    window->Frame()->show();
    return window;
}

void InstallAwardsReport()
{
    ReportsPorts.Awards = [](int Total, const QStringList &Classes) { AwardsReport(Total, Classes); };
}

} // namespace vesk
