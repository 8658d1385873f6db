// vesk_flags <flag picture folder> <code table> <images folder>: writes the
// flag of each country of the table as "<IOF code>.bmp", the name under
// which the program looks a club's country up. Run at build time.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: vesk_flags <flag picture folder> <code table> <images folder>\n");
        return 2;
    }
    const QString pictures = QString::fromLocal8Bit(argv[1]), target = QString::fromLocal8Bit(argv[3]);
    QFile table(QString::fromLocal8Bit(argv[2]));
    if (!table.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vesk_flags: cannot read %s\n", argv[2]);
        return 1;
    }
    int written = 0;
    for (const QByteArray &raw : table.readAll().split('\n')) {
        const QList<QByteArray> parts = raw.trimmed().split(' ');
        if (raw.startsWith('#') || parts.size() != 2)
            continue;
        const QString iof = QString::fromLatin1(parts[0]), iso = QString::fromLatin1(parts[1]);
        const QImage flag(pictures + QLatin1Char('/') + iso + QStringLiteral(".png"));
        if (flag.isNull()) {
            std::fprintf(stderr, "vesk_flags: no picture for %s (%s)\n", qPrintable(iof), qPrintable(iso));
            return 1;
        }
        // Bitmaps have no transparency: the flag lies on white.
        QImage out(flag.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter(&out).drawImage(0, 0, flag);
        if (!out.save(target + QLatin1Char('/') + iof + QStringLiteral(".bmp"), "BMP")) {
            std::fprintf(stderr, "vesk_flags: cannot write the flag of %s\n", qPrintable(iof));
            return 1;
        }
        ++written;
    }
    return written > 0 ? 0 : 1;
}
