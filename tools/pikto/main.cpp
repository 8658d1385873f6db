// Writes the IOF description symbol files into the given folder: SYMBOLS.DAT
// with our own drawings, the name files in English, Czech and Slovak, FONT.DAT
// and PIKT_DEF.CFG, and the program's own pin-punch patterns PUNCHES.DAT.
// SYMBOLS.DAT is balanced to the byte sum the program checks.
#include "Symbols.h"

#include "descriptions/Pikto.h"
#include "descriptions/PunchPatterns.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace vesk;
using namespace vesk::pikto;

namespace {

bool PutShortString(QByteArray &rec, int offset, int maxLen, const QByteArray &text)
{
    if (text.size() > maxLen)
        return false;
    rec[offset] = char(text.size());
    for (int i = 0; i < text.size(); ++i)
        rec[offset + 1 + i] = text[i];
    return true;
}

TSymbolBitmap Render(const TSymbolDef &def)
{
    QImage image(SymbolPixels, SymbolPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        def.Draw(painter);
    }
    TSymbolBitmap bitmap{};
    for (int row = 1; row <= SymbolPixels; ++row)
        for (int column = 1; column <= SymbolPixels; ++column)
            if (qGray(image.pixel(column - 1, row - 1)) < 128)
                SetSymbolPixel(bitmap, column, row, true);
    return bitmap;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk_pikto <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QByteArray symbols, english, czech, slovak, font, table;
    int recNo = 0;
    for (const TSymbolDef &def : SymbolDefs()) {
        ++recNo;
        const QByteArray code(def.Code);
        QByteArray rec(SymbolRecSize, '\0');
        TSymbolBitmap stored = Render(def);
        ScrambleSymbolBitmap(stored.data());
        for (int i = 0; i < SymbolBitmapSize; ++i)
            rec[i] = char(stored[size_t(i)]);
        rec[SymbolGroupOffset] = char(def.Group);
        bool ok = PutShortString(rec, SymbolCodeOffset, SymbolCodeMax, code);
        symbols += rec;

        // The key is the place in the palette, which the editor's keyboard uses.
        const QByteArray key = QByteArray::number(recNo);
        const auto nameRecord = [&](const char *name) {
            QByteArray n(SymbolNameRecSize, '\0');
            ok = PutShortString(n, SymbolKeyOffset, SymbolKeyMax, key) && ok;
            ok = PutShortString(n, SymbolNameOffset, SymbolNameMax, ToCodePage(QString::fromUtf8(name))) && ok;
            ok = PutShortString(n, SymbolNameCodeOffset, SymbolCodeMax, code) && ok;
            return n;
        };
        english += nameRecord(def.English);
        czech += nameRecord(def.Czech);
        slovak += nameRecord(def.Slovak);
        if (!ok) {
            std::fprintf(stderr, "symbol %s: a text is too long for its field\n", def.Code);
            return 1;
        }

        // Character numbers of a symbol font laid out in palette order from "!".
        const int character = 32 + recNo;
        QByteArray f(SymbolFontRecSize, '\0');
        PutShortString(f, 0, SymbolCodeMax, code);
        f[14] = char(character & 0xFF);
        f[15] = char(character >> 8);
        font += f;
        table += code.leftJustified(6, ' ') + ' ' + QByteArray::number(character) + "\r\n";
    }
    // The last byte of the last record lies beyond its code: it takes up the
    // difference so the byte sum is the one the program checks.
    if (quint8(symbols[symbols.size() - SymbolRecSize + SymbolCodeOffset]) >= SymbolCodeMax) {
        std::fprintf(stderr, "the last symbol code leaves no free byte\n");
        return 1;
    }
    quint32 sum = 0;
    for (int i = 0; i + 1 < symbols.size(); ++i)
        sum += quint8(symbols[i]);
    symbols[symbols.size() - 1] = char(quint8(SymbolFileCheckValue - sum));

    QByteArray punches;
    for (const TPunchPatternRec &rec : DefaultPunchPatterns())
        punches.append(reinterpret_cast<const char *>(rec.data()), PunchRecSize);

    const QString base = folder + QLatin1Char('/');
    const bool written = Write(base + QStringLiteral("SYMBOLS.DAT"), symbols)
        && Write(base + QStringLiteral("SYM_NAME.ENG"), english) && Write(base + QStringLiteral("SYM_NAME.CZE"), czech)
        && Write(base + QStringLiteral("SYM_NAME.SVK"), slovak) && Write(base + QStringLiteral("FONT.DAT"), font)
        && Write(base + QStringLiteral("PIKT_DEF.CFG"), table) && Write(base + QStringLiteral("PUNCHES.DAT"), punches);
    return written ? 0 : 1;
}
