#include "reports/WebExport.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/offsets/ClubOffsets.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>

namespace vesk {

QString MakeWebFileName(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char(' '), QLatin1Char('.'));
    s.remove(QLatin1Char(','));
    s.replace(QLatin1Char('-'), QLatin1Char('.'));
    for (const QChar c : {QChar('_'), QChar('"'), QChar('/'), QChar('+'), QChar('\'')})
        s.remove(c);
    return RemoveDiacritics(s);
}

bool ConvertBmpToJpeg(const QString &source, const QString &target, QString *error)
{
    QImageReader reader(source, "bmp");
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = source + QStringLiteral(": ") + reader.errorString();
        return false;
    }
    // Every BMP pixel format ends as a plain picture.
    image = image.convertToFormat(QImage::Format_RGB32);
    QImageWriter writer(target, "jpg");
    if (!writer.write(image)) {
        if (error)
            *error = target + QStringLiteral(": ") + writer.errorString();
        return false;
    }
    return true;
}

int ExportClubFlagsToJpeg(const QString &folder, QString *error)
{
    int written = 0;
    QSet<QString> done;
    const qint32 last = MaxRecordNo(rkClub);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecord(rkClub, n))
            continue;
        const QString country = GetText(ClubBuf, ClubField::Country, 3).trimmed();
        // The code names a file: nothing that could leave the folder.
        if (country.isEmpty() || country.startsWith(QLatin1Char('.')) || country.contains(QLatin1Char('/')) ||
            country.contains(QLatin1Char('\\')) || done.contains(country))
            continue;
        done.insert(country);
        QString sourceFile = GetFlagsFolder() + QLatin1Char('/') + country + QStringLiteral(".bmp");
        if (!QFileInfo::exists(sourceFile))
            sourceFile = GetImagesFolder() + QLatin1Char('/') + country + QStringLiteral(".bmp");
        if (!QFileInfo::exists(sourceFile))
            continue;
        QString why;
        if (ConvertBmpToJpeg(sourceFile, folder + QLatin1Char('/') + country + QStringLiteral(".jpg"), &why))
            ++written;
        else if (error && error->isEmpty())
            *error = why;
    }
    return written;
}

} // namespace vesk
