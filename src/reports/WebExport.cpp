/*
 * Prepares names, texts and flag pictures for web pages. The flag export walks the club records
 * and handles each country once, reading a BMP into memory and writing it out as a JPEG. A picture
 * that cannot be read costs only that flag, while a failed write ends the run.
 */
#include "reports/WebExport.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubFields.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>

namespace vesk {

// "Men 21-E, A/B" becomes "Men.21.E.AB". Different texts can meet in one name: "A B" and "A-B"
// both give "A.B".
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

// The double quote is escaped too, so the result fits inside a double-quoted attribute; a single
// quote passes unchanged.
QString HtmlEscape(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': s += QStringLiteral("&amp;"); break;
        case '<': s += QStringLiteral("&lt;"); break;
        case '>': s += QStringLiteral("&gt;"); break;
        case '"': s += QStringLiteral("&quot;"); break;
        default: s += c;
        }
    }
    return s;
}

QString WebSafeFileName(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // Only the first character is tested, after the separators are gone: "../a" turns into "_._a".
    // An empty text fails the test, so s[0] is not touched.
    if (s.startsWith(QLatin1Char('.')))
        s[0] = QLatin1Char('_');
    return s;
}

QImage ReadBmpPicture(const QString &source, QString *error)
{
    QImageReader reader(source, "bmp");
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = source + QStringLiteral(": ") + reader.errorString();
        return image;
    }
    // Callers get 24-bit RGB whatever the colour depth of the source; a null image is the sign of
    // failure.
    return image.convertToFormat(QImage::Format_RGB888);
}

bool ConvertBmpToJpeg(const QString &source, const QString &target, QString *error)
{
    const QImage image = ReadBmpPicture(source, error);
    // An unreadable source stops here, before the target is touched, and error then holds the
    // reader's reason.
    return !image.isNull() && WriteJpegWhole(image, target, error);
}

bool WriteJpegWhole(const QImage &image, const QString &target, QString *error)
{
    // Encoded in memory first: the writer does not tell when the file's
    // last bytes fail to reach the disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image)) {
        if (error)
            *error = target + QStringLiteral(": ") + writer.errorString();
        return false;
    }
    return WriteFileWhole(target, bytes, error);
}

// Returns the number of files written. error keeps the first reason only and has to come in empty;
// writeError is set just when a write failed. Either may be null.
int ExportClubFlagsToJpeg(const QString &folder, QString *error, QString *writeError)
{
    int written = 0;
    QSet<QString> done;
    const qint32 last = MaxRecordNo(rkClub);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecord(rkClub, n))
            continue;
        const QString country = FlagFileName(GetText(ClubBuf, ClubField::Country, 3).trimmed());
        if (country.isEmpty() || done.contains(country))
            continue;
        // Marked before the picture is looked for, so a country with a missing or unreadable flag
        // is not tried again for its next club.
        done.insert(country);
        // The flags folder goes first, the images folder serves when it lacks the picture.
        QString sourceFile = GetFlagsFolder() + QLatin1Char('/') + country + QStringLiteral(".bmp");
        if (!QFileInfo::exists(sourceFile))
            sourceFile = GetImagesFolder() + QLatin1Char('/') + country + QStringLiteral(".bmp");
        if (!QFileInfo::exists(sourceFile))
            continue;
        QString why;
        const QImage image = ReadBmpPicture(sourceFile, &why);
        if (!image.isNull()) {
            if (WriteJpegWhole(image, folder + QLatin1Char('/') + country + QStringLiteral(".jpg"), &why)) {
                ++written;
                continue;
            }
            // The folder takes no more: the other flags would fail alike.
            if (writeError)
                *writeError = why;
            if (error && error->isEmpty())
                *error = why;
            break;
        }
        // Reached only for an unreadable picture; the loop goes on with the next club.
        if (error && error->isEmpty())
            *error = why;
    }
    return written;
}

} // namespace vesk
