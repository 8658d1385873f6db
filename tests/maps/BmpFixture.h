#pragma once
// Small Windows bitmaps written for the map tests, with the resolution and
// headers patched where a test needs a broken one.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

namespace vesk::test {

// A 24-bit bitmap of one colour with the given pixels per metre.
inline QByteArray BmpBytes(int width, int height, qint32 pixelsPerMetre, QRgb colour = qRgb(255, 0, 0))
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    qToLittleEndian<qint32>(pixelsPerMetre, bytes.data() + 38);
    return bytes;
}

inline void Patch32(QByteArray &bytes, int offset, qint32 value) { qToLittleEndian<qint32>(value, bytes.data() + offset); }

inline QString WriteBmp(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace vesk::test
