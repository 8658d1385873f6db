#include "analysis/Faces.h"

#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk {

namespace {

// A name from a runner, a label or the list file names a picture inside the
// images folder and nowhere else.
bool SafePictureName(const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')))
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

QString PicturePath(const QString &name)
{
    return QDir(GetImagesFolder()).filePath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                            + QStringLiteral(".bmp"));
}

// The picture of that name when it exists, else empty text.
QString ExistingPicture(const QString &name)
{
    if (!SafePictureName(name))
        return QString();
    const QString path = PicturePath(name);
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

QString GetFaceFileName(const QString &key)
{
    if (!SafePictureName(key))
        return QString();
    const QString own = ExistingPicture(key);
    if (!own.isEmpty())
        return own;
    QFile list(QDir(GetImagesFolder()).filePath(QStringLiteral("_list.txt")));
    if (!list.open(QIODevice::ReadOnly))
        return QString();
    while (!list.atEnd()) {
        QString line = FromCodePage(list.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon < 1)
            continue;
        if (line.mid(semicolon + 1).trimmed() != key)
            continue;
        const QString file = line.left(semicolon);
        return SafePictureName(file) ? PicturePath(file) : QString();
    }
    return QString();
}

TFacePictures FacePictures(const QString &photoKey, const QString &label)
{
    const QString fallback = QDir(GetImagesFolder()).filePath(QStringLiteral("event.bmp"));
    const QString flag = ExistingPicture(label);
    TFacePictures p;
    p.Flag = flag.isEmpty() ? fallback : flag;
    const QString photo = GetFaceFileName(photoKey);
    if (!photo.isEmpty() && QFileInfo(photo).isFile())
        p.Photo = photo;
    else
        p.Photo = p.Flag;
    return p;
}

} // namespace vesk
