/*
 * Keeps one small tool window with five slots for a runner's photograph, flag and label. ShowFace
 * creates the window when there is none and fills a single slot, leaving the others as they were;
 * CloseFaces closes it, which also deletes it.
 */
#include "analysis/ui/AnalFaces.h"

#include "analysis/Faces.h"
#include "foundation/Lang.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace vesk {

// The QPointer turns null when the window is deleted, so ShowFace can make a new one after the
// user has closed it.
QPointer<TFAnalFaces> FAnalFaces;

TFAnalFaces::TFAnalFaces(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FAnalFaces"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(296, 92);
    move(4, 114);
    const char *bars[] = {"", "grey", "aqua", "red", "lime", "yellow"};
    for (int i = 1; i <= 5; ++i) {
        // Slots are 59 apart but photographs 60 wide, so neighbours overlap by one pixel; slot 5
        // starts at 236 and ends exactly at the window width of 296.
        const int x = (i - 1) * 59;
        Photo[i] = new QLabel(this);
        Photo[i]->setGeometry(x, 0, 60, 75);
        Photo[i]->setScaledContents(true);
        Flag[i] = new QLabel(this);
        Flag[i]->setGeometry(x, 75, 20, 16);
        Flag[i]->setScaledContents(true);
        Bar[i] = new QLabel(this);
        // The bar beside the flag, cut where the next slot begins.
        Bar[i]->setGeometry(x + 20, 75, 39, 17);
        Bar[i]->setStyleSheet(QStringLiteral("background-color: %1;").arg(QString::fromLatin1(bars[i])));
    }
}

namespace {
QPixmap ReadPicture(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
} // namespace

void ShowFace(int slot, const QString &photoKey, const QString &label)
{
    if (slot < 1 || slot > 5)
        return;
    if (!FAnalFaces) {
        FAnalFaces = new TFAnalFaces;
        FAnalFaces->show();
    }
    FAnalFaces->setWindowTitle(GetLangText(QStringLiteral("Závodníci"), QStringLiteral("Competitors")));
    FAnalFaces->Bar[slot]->setText(label);
    const TFacePictures pictures = FacePictures(photoKey, label);
    FAnalFaces->Flag[slot]->setPixmap(ReadPicture(pictures.Flag));
    FAnalFaces->Photo[slot]->setPixmap(ReadPicture(pictures.Photo));
}

void CloseFaces()
{
    if (FAnalFaces)
        FAnalFaces->close();
}

} // namespace vesk
