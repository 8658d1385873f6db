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

// The bitmap with a larger information header, as picture editors write it
// (BITMAPV4 108 bytes, BITMAPV5 124): the fields past the first 40 zero.
inline QByteArray WithInfoHeaderSize(QByteArray bytes, int size)
{
    const int extra = size - 40;
    bytes.insert(54, QByteArray(extra, '\0'));
    Patch32(bytes, 2, qint32(bytes.size()));
    Patch32(bytes, 10, qFromLittleEndian<qint32>(bytes.constData() + 10) + extra);
    Patch32(bytes, 14, size);
    return bytes;
}

// A 32-bit BITMAPV5 bitmap with colour masks and alpha, of one colour.
inline QByteArray BmpV5Bytes(int width, int height, qint32 pixelsPerMetre, QRgb colour)
{
    constexpr int offset = 14 + 124;
    QByteArray b(offset, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Patch32(b, 10, offset);
    Patch32(b, 14, 124);
    Patch32(b, 18, width);
    Patch32(b, 22, height);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(32, b.data() + 28);
    Patch32(b, 30, 3); // colour masks
    Patch32(b, 34, width * height * 4);
    Patch32(b, 38, pixelsPerMetre);
    Patch32(b, 42, pixelsPerMetre);
    Patch32(b, 54, 0x00FF0000);
    Patch32(b, 58, 0x0000FF00);
    Patch32(b, 62, 0x000000FF);
    Patch32(b, 66, qint32(0xFF000000));
    Patch32(b, 70, 0x73524742); // "sRGB"
    for (int i = 0; i < width * height; ++i)
        b.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour))).append(char(0xFF));
    Patch32(b, 2, qint32(b.size()));
    return b;
}

inline QString WriteBmp(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace vesk::test
