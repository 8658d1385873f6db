/*
 * Finds the bitmap in the images folder that belongs to a runner's key or a label. A picture named
 * after the key comes first, then the first matching line of _list.txt, and a name has to pass
 * SafePictureName before it becomes a path. GetFaceFileName searches the folder on each call,
 * TFaceIndex answers plain keys from what it read at construction, and FacePictures fills gaps
 * with fallbacks.
 */
#include "analysis/Faces.h"

#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace vesk {

namespace {

// A name from a runner, a label or the list file names a picture inside the
// images folder and nowhere else.
bool SafePictureName(const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')))
        return false;
    // Backslashes become slashes first, so that a\..\b is refused too; only a whole part of two
    // dots counts, so a..b passes.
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

// Every "file;key" line of the images folder's list, in order, until visit
// returns false.
void ForEachListLine(const std::function<bool(const QString &file, const QString &key)> &visit)
{
    QFile list(QDir(GetImagesFolder()).filePath(QStringLiteral("_list.txt")));
    if (!list.open(QIODevice::ReadOnly))
        return;
    while (!list.atEnd()) {
        QString line = FromCodePage(list.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        // Skips lines with no semicolon or nothing before it. Only the first semicolon splits:
        // a;b;c gives file a and key b;c.
        if (semicolon < 1)
            continue;
        if (!visit(line.left(semicolon), line.mid(semicolon + 1).trimmed()))
            return;
    }
}

QString ListedPicture(const QString &file) { return SafePictureName(file) ? PicturePath(file) : QString(); }

} // namespace

QString GetFaceFileName(const QString &key)
{
    if (!SafePictureName(key))
        return QString();
    const QString own = ExistingPicture(key);
    if (!own.isEmpty())
        return own;
    QString found;
    ForEachListLine([&](const QString &file, const QString &listed) {
        if (listed != key)
            return true;
        // The first line with the key ends the search, even when its file name is refused and the
        // result stays empty.
        found = ListedPicture(file);
        return false;
    });
    return found;
}

TFaceIndex::TFaceIndex()
{
    // The listing does not enter subfolders, which is why FileName passes keys with a slash on to
    // GetFaceFileName.
    for (const QString &name : QDir(GetImagesFolder()).entryList({QStringLiteral("*.bmp")}, QDir::Files))
        m_pictures.insert(name);
    ForEachListLine([this](const QString &file, const QString &key) {
        // Keeps the first line of a repeated key, matching the search order of GetFaceFileName.
        if (!m_listed.contains(key))
            m_listed.insert(key, ListedPicture(file));
        return true;
    });
}

QString TFaceIndex::FileName(const QString &key) const
{
    // A key in a subfolder is looked up as it stands.
    if (key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\')))
        return GetFaceFileName(key);
    if (!SafePictureName(key))
        return QString();
    if (m_pictures.contains(key + QStringLiteral(".bmp")))
        return PicturePath(key);
    return m_listed.value(key);
}

QString TFaceIndex::BaseName(const QString &key) const
{
    const QString file = FileName(key);
    return file.isEmpty() ? QString() : QFileInfo(file).completeBaseName();
}

TFacePictures FacePictures(const QString &photoKey, const QString &label)
{
    const QString fallback = QDir(GetImagesFolder()).filePath(QStringLiteral("event.bmp"));
    const QString flag = ExistingPicture(label);
    TFacePictures p;
    p.Flag = flag.isEmpty() ? fallback : flag;
    const QString photo = GetFaceFileName(photoKey);
    // A listed path comes back without a check that its file exists, so that is tested here;
    // otherwise the flag stands in, which may itself be event.bmp.
    if (!photo.isEmpty() && QFileInfo(photo).isFile())
        p.Photo = photo;
    else
        p.Photo = p.Flag;
    return p;
}

} // namespace vesk
