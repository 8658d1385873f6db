/*
 * Converts the raster graphics in a printer file, either 24-pin Epson or uncompressed PCL, into a
 * BMP picture with 2 or 16 colours. The file is parsed twice by the same code: the first pass only
 * measures the leftmost start, the right edge and the number of bands, the second draws into a
 * white picture of that size. A parser stops with the stream on the first data byte of a block,
 * and Pass reads the data and places it. The rows of one band stay in memory until the next band
 * begins, so Run flushes the last one before it commits the output.
 */
#include "maps/PrinterToBmp.h"
#include "foundation/WholeFiles.h"

#include "foundation/Lang.h"
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vesk {

namespace {

constexpr char Esc = 27;
constexpr int EpsonPins = 24;
// 14 bytes of file header and 40 of picture header; the palette comes behind them.
constexpr int HeadBytes = 54;
// A PCL raster row longer than this is no print of a page.
constexpr qint64 MaxPclRowBytes = 65535;
// The BMP's size fields are 32-bit; readers expect less than 2 GiB.
constexpr qint64 MaxBmpBytes = 0x7FFFFFFF;

// The printer file, read forward through a small window.
class TByteStream {
public:
    // Only a reference is kept: the file must be open and outlive the stream.
    explicit TByteStream(QFile &file) : m_file(file) {}
    // Clears the end and error marks too; with m_eof still set, Fill would refuse to read anything
    // in the second pass.
    bool Rewind()
    {
        m_buf.clear();
        m_at = 0;
        m_base = 0;
        m_eof = false;
        m_failed = false;
        return m_file.seek(0);
    }
    // The byte k places ahead, -1 past the end.
    int Peek(qint64 k)
    {
        // Looking ahead never moves the read position; it only makes the window longer when byte k
        // is not in it yet.
        if (!Fill(k + 1))
            return -1;
        // The cast keeps bytes from 128 up positive, so none can be mistaken for the -1 at the
        // end.
        return quint8(m_buf.at(m_at + k));
    }
    void Skip(qint64 n)
    {
        // With 100 bytes left in the window, a skip of 150 drops the window and moves the file 50
        // bytes past its end.
        const qint64 have = m_buf.size() - m_at;
        if (n <= have) {
            m_at += n;
            return;
        }
        // Beyond the window: drop it and move the file.
        n -= have;
        m_base += m_buf.size();
        m_buf.clear();
        m_at = 0;
        const qint64 target = m_base + n;
        const qint64 size = m_file.size();
        // Kept within the file, so Position never reports a place behind its end.
        m_base = std::min(target, size);
        m_file.seek(m_base);
    }
    // Reads n bytes into out; false (out holding what there was) when the
    // file ends first.
    bool Read(qint64 n, QByteArray &out)
    {
        out.clear();
        // Takes what the window holds and reads the rest straight from the file, so large blocks
        // do not pass through the window.
        const qint64 have = std::min<qint64>(n, m_buf.size() - m_at);
        out.append(m_buf.constData() + m_at, have);
        m_at += have;
        if (have < n) {
            m_base += m_buf.size();
            m_buf.clear();
            m_at = 0;
            const QByteArray rest = m_file.read(n - have);
            if (m_file.error() != QFileDevice::NoError)
                m_failed = true;
            m_base += rest.size();
            out.append(rest);
        }
        return out.size() == n;
    }
    qint64 Position() const { return m_base + m_at; }
    bool Failed() const { return m_failed; }

private:
    // Makes sure that need bytes lie ahead of the read position. False means the file ends sooner;
    // the bytes that are there can still be peeked at.
    bool Fill(qint64 need)
    {
        if (m_buf.size() - m_at >= need)
            return true;
        if (m_eof)
            return false;
        // Bytes already consumed are dropped before more are read, which keeps the window small.
        // m_base grows by the same amount, so Position does not change.
        if (m_at > 0) {
            m_buf.remove(0, m_at);
            m_base += m_at;
            m_at = 0;
        }
        while (m_buf.size() < need) {
            const QByteArray more = m_file.read(qMax<qint64>(4096, need - m_buf.size()));
            if (m_file.error() != QFileDevice::NoError)
                m_failed = true;
            if (more.isEmpty()) {
                // Remembered so that later peeks past the end do not try the file again.
                m_eof = true;
                return false;
            }
            m_buf.append(more);
        }
        return true;
    }

    QFile &m_file;
    // The file itself always stands at m_base plus the size of this window; Skip and Read rely on
    // that when they leave the window.
    QByteArray m_buf;
    qint64 m_at = 0;   // read position in m_buf
    qint64 m_base = 0; // file offset of m_buf[0]
    bool m_eof = false;
    bool m_failed = false;
};

// One graphics block found in the file.
struct TBlock {
    // Counts from 0. Only the Epson parser sets it; PCL blocks keep 0.
    qint64 Start = 0;    // first column
    qint64 Columns = 0;
    qint64 DataBytes = 0;
    // Set when the block opens a new band, which is a print line of 24 rows for Epson and a single
    // row for PCL. Otherwise the block is drawn over the current band.
    bool NewLine = false;
    qint64 BlankRows = 0; // PCL rows skipped by ESC "*" "b" n "Y" before it
    qint64 Offset = 0;    // of the block's command, for messages
};

// Holds the state of one conversion; ConvertPrinterFileToBmp makes a new object for each file.
class TPrnToBmpConverter {
public:
    TPrnToBmpConverter(int colours, int dpi, int fileType) : m_dpi(dpi), m_fileType(fileType)
    {
        SetBmpColourMode(colours);
    }

    TPrnToBmpResult Run(const QString &inputName)
    {
        TPrnToBmpResult res;
        const QFileInfo fi(inputName);
        // "plot.prn" becomes "plot.BMP" in the same folder, and "a.b.prn" becomes "a.b.BMP". A
        // name that begins with a full stop keeps all of itself and gets ".BMP" added.
        res.OutputFile = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".BMP");
        if (fi.completeBaseName().isEmpty() || fi.fileName().startsWith(QLatin1Char('.')))
            res.OutputFile = inputName + QStringLiteral(".BMP");
        // Compared without regard to case, because "plot.bmp" and "plot.BMP" are one file on many
        // systems.
        if (QFileInfo(res.OutputFile).absoluteFilePath().compare(fi.absoluteFilePath(), Qt::CaseInsensitive) == 0)
            return Fail(res, GetLangText(QStringLiteral("Soubor tiskárny se jmenuje jako obrázek BMP, který by ho přepsal."),
                                QStringLiteral("The printer file has the name of the BMP picture, which would overwrite it.")));
        QFile in(inputName);
        if (!in.open(QIODevice::ReadOnly))
            return Fail(res, GetLangText(QStringLiteral("Soubor %1 nelze otevřít: %2"), QStringLiteral("Cannot open the file %1: %2")).arg(inputName, in.errorString()));
        TByteStream stream(in);

        // Pass 1: the size of the picture.
        if (!Pass(stream, 1, nullptr, res))
            return res;
        // Without bands m_minStart still has its huge starting value, and with only empty blocks
        // the right edge equals the left one; both mean there is nothing to draw.
        if (m_bands == 0 || m_width <= m_minStart)
            return Fail(res, GetLangText(QStringLiteral("V souboru tiskárny není žádná rastrová grafika tohoto typu tiskárny."),
                                QStringLiteral("The printer file holds no raster graphics of this printer type.")));
        // Until here m_width was the right edge; from now on it is the width of the picture. Pass
        // 2 relies on that and does not reset it.
        m_width -= m_minStart;
        const qint64 height = m_fileType == pftEpson24 ? m_bands * EpsonPins : m_bands;
        m_rowBytes = BmpRowBytes(m_width, m_bitsPerPixel);
        // The 64-bit product cannot overflow: once width and height are below 2^31, a row has at
        // most about 2^30 bytes, even at 4 bits per pixel.
        if (m_width > 0x7FFFFFFF || height > 0x7FFFFFFF || m_rowBytes * height > MaxBmpBytes - m_headerSize)
            return Fail(res, GetLangText(QStringLiteral("Obrázek by byl příliš velký (%1 x %2 bodů)."), QStringLiteral("The picture would be too large (%1 x %2 pixels)."))
                                 .arg(m_width)
                                 .arg(height));
        res.Width = int(m_width);
        res.Height = int(height);

        // The BMP: header, then a white picture of the final size.
        QSaveFile out(res.OutputFile);
        // Unbuffered: a buffered save file puts the file in place even when
        // its last bytes fail to reach the disk on the final flush.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Fail(res, GetLangText(QStringLiteral("Soubor %1 nelze vytvořit: %2"), QStringLiteral("Cannot create the file %1: %2")).arg(res.OutputFile, out.errorString()));
        // Bytes of 255 are white in both modes: bit 1 in the 2-colour palette, index 15 in the
        // other.
        QByteArray white(m_rowBytes, char(m_background));
        bool ok = out.write(BmpHeader(height)) == m_headerSize;
        // Every row is written once beforehand, so the second pass can seek to any of them, and
        // rows that nothing prints on stay white.
        for (qint64 r = 0; ok && r < height; ++r)
            ok = out.write(white) == m_rowBytes;

        // Pass 2: draw every block into the rows of its band.
        if (ok && !Pass(stream, 2, &out, res)) {
            out.cancelWriting();
            return res;
        }
        // The last band is still in memory, as only the start of another band writes it out. The
        // commit comes last, so a failed conversion leaves no half-made picture under the final
        // name.
        ok = ok && FlushBand(out) && out.commit();
        if (!ok)
            return Fail(res, GetLangText(QStringLiteral("Soubor %1 nelze zapsat: %2"), QStringLiteral("Cannot write the file %1: %2")).arg(res.OutputFile, FileErrorCause(out)));
        res.Ok = true;
        return res;
    }

    // The place of the 54-byte header and the palette in front of the rows.
    QByteArray BmpHeader(qint64 height) const
    {
        QByteArray h(HeadBytes, '\0');
        auto put = [&h](int off, quint32 v, int bytes) {
            // BMP numbers are stored with the low byte first, whatever the order of the machine.
            for (int i = 0; i < bytes; ++i)
                h[off + i] = char(v >> (8 * i));
        };
        // The header wants pixels per metre: 300 dpi gives 300 * 39.37 = 11811.
        const quint32 ppm = quint32(std::nearbyint(m_dpi * 39.370078740157480317));
        // 19778 is 0x4D42; with the low byte first the file begins with "BM".
        put(0, 19778, 2);
        put(2, quint32(height * m_rowBytes + m_headerSize), 4);
        put(10, quint32(m_headerSize), 4);
        put(14, 40, 4);
        put(18, quint32(m_width), 4);
        // A positive height means that the bottom row comes first, which is why RowOffset counts
        // from the bottom.
        put(22, quint32(height), 4);
        put(26, 1, 2);
        put(28, quint32(m_bitsPerPixel), 2);
        put(38, ppm, 4);
        put(42, ppm, 4);
        // The palette adds 8 or 64 bytes, making the 62 or 118 of m_headerSize. Run compares the
        // length written with that number, so the two must agree.
        return h + BmpPalette(m_colours);
    }

private:
    // Returns res so that Run can leave with it directly; Pass puts ", false" behind the call to
    // turn it into its own result.
    TPrnToBmpResult &Fail(TPrnToBmpResult &res, const QString &error)
    {
        res.Ok = false;
        res.Error = error;
        return res;
    }

    void SetBmpColourMode(int colours)
    {
        // Any number other than 16 selects the black and white picture.
        m_colours = colours == 16 ? 16 : 2;
        m_bitsPerPixel = m_colours == 16 ? 4 : 1;
        m_headerSize = m_colours == 16 ? 118 : 62;
        m_pixelsPerByte = 8 / m_bitsPerPixel;
    }

    // One pass over the file; false when it found a fault that leaves no
    // picture (the error is in res).
    bool Pass(TByteStream &s, int pass, QSaveFile *out, TPrnToBmpResult &res)
    {
        // All parser state is reset below, so both passes meet the same blocks with the same band
        // numbers. If they differed, bands would land on the wrong rows.
        if (!s.Rewind())
            return Fail(res, GetLangText(QStringLiteral("Soubor tiskárny nelze číst."), QStringLiteral("Cannot read the printer file."))), false;
        m_band = 0;
        m_blockInBand = 1;
        m_plane = 0;
        m_currentColour = 0;
        m_rowEnd = false;
        m_blankRows = 0;
        if (pass == 1) {
            m_bands = 0;
            m_width = 0;
            // Any start can be the leftmost, even one past column 10000.
            m_minStart = std::numeric_limits<qint64>::max();
        }
        bool warnedPlanes = false;
        QByteArray data;
        for (;;) {
            // A fresh block each time: a start column set by ESC "$" holds for the next block only
            // and is not carried on.
            TBlock block;
            QString error;
            const auto found = m_fileType == pftEpson24 ? NextEpsonBlock(s, block, error) : NextPclBlock(s, block, error);
            // The parsers return false both at the end of the file and on a fault, so the error
            // text has to be looked at first.
            if (!error.isEmpty())
                return Fail(res, error), false;
            if (s.Failed())
                return Fail(res, GetLangText(QStringLiteral("Soubor tiskárny nelze číst."), QStringLiteral("Cannot read the printer file."))), false;
            if (!found) {
                if (m_truncatedAt >= 0 && pass == 1)
                    res.Warnings << Truncated(m_truncatedAt);
                break;
            }
            // With band 3 done and 2 blank rows skipped, the next row is 3 + 2 + 1 = 6; rows 4 and
            // 5 are never drawn.
            m_band += block.BlankRows;
            // The first block opens band 1 even if no line end came before it.
            if (block.NewLine || m_band == 0) {
                ++m_band;
                m_blockInBand = 1;
            } else {
                ++m_blockInBand;
            }
            // The first pass reads the data as well, to get past it. A block cut short ends both
            // passes before it is counted or drawn, so the measured size fits what is drawn.
            if (!s.Read(block.DataBytes, data)) {
                // What was drawn until here stays.
                if (pass == 1)
                    res.Warnings << Truncated(block.Offset);
                break;
            }
            if (pass == 1) {
                m_bands = m_band;
                m_width = std::max(m_width, block.Start + block.Columns);
                m_minStart = std::min(m_minStart, block.Start);
                continue;
            }
            // A band beyond the measured ones would have a row number below the bottom of the
            // picture.
            if (m_band > m_bands)
                break;
            if (m_fileType == pftEpson24) {
                // Starts are shifted so that the leftmost block begins in the first column of the
                // picture.
                if (!WritePinBand(*out, block.Start - m_minStart, block.Columns, data))
                    return false;
            } else {
                // Concerns 16 colours only. In the 2-colour picture every further plane is drawn
                // too, as black.
                if (m_plane > 3 && m_colours == 16) {
                    if (!warnedPlanes)
                        res.Warnings << GetLangText(QStringLiteral("Řádky mají víc než tři barevné roviny; další roviny jsou vynechány."),
                                           QStringLiteral("Rows have more than three colour planes; the further planes are left out."));
                    warnedPlanes = true;
                    continue;
                }
                if (!WriteRasterRow(*out, block.Columns, data))
                    return false;
            }
        }
        return true;
    }

    QString Truncated(qint64 offset) const
    {
        return GetLangText(QStringLiteral("Soubor tiskárny končí uvnitř grafického bloku (bajt %1); obrázek obsahuje, co bylo před ním."),
                  QStringLiteral("The printer file ends inside a graphics block (byte %1); the picture holds what came before it."))
            .arg(offset);
    }

    QString Unsupported(const QString &what, qint64 offset) const
    {
        return GetLangText(QStringLiteral("Soubor tiskárny obsahuje %1 (bajt %2), který neumím převést."),
                  QStringLiteral("The printer file holds %1 (byte %2), which cannot be converted."))
            .arg(what)
            .arg(offset);
    }

    // Epson: CR LF and ESC "J" 24 end a print line, ESC "$" places the next
    // block, ESC "r" sets the colour, ESC "*" 39 is a 24-pin block.
    bool NextEpsonBlock(TByteStream &s, TBlock &block, QString &error)
    {
        // -1 stands for a plain end of file; Pass takes any other value as the place of a command
        // that was cut off.
        m_truncatedAt = -1;
        for (;;) {
            const int b0 = s.Peek(0);
            if (b0 < 0)
                return false;
            if (b0 == 13 && s.Peek(1) == 10) {
                block.NewLine = true;
                s.Skip(2);
                continue;
            }
            if (b0 != Esc) {
                s.Skip(1);
                continue;
            }
            const qint64 at = s.Position();
            const int b1 = s.Peek(1);
            // Checks that the last byte of the command is there before its parameters are used;
            // otherwise a -1 from Peek would enter the arithmetic.
            const auto need = [&](int n) {
                if (s.Peek(n - 1) >= 0)
                    return true;
                m_truncatedAt = at;
                return false;
            };
            switch (b1) {
            case 'J':
                if (!need(3))
                    return false;
                if (s.Peek(2) == 24)
                    block.NewLine = true;
                s.Skip(3);
                continue;
            case '$':
                if (!need(4))
                    return false;
                // ESC "$" counts in 1/60 inch and mode 39 prints 180 columns per inch, hence the
                // 3: bytes 20 and 1 give 276, which is column 828.
                block.Start = qint64(s.Peek(2) + 256 * s.Peek(3)) * 3;
                s.Skip(4);
                continue;
            case 'r':
                if (!need(3))
                    return false;
                // Stays in force for all blocks until the next ESC "r", so it is kept in the
                // converter and not in the block.
                m_currentColour = s.Peek(2);
                s.Skip(3);
                continue;
            case '*': {
                if (!need(5))
                    return false;
                const int mode = s.Peek(2);
                if (mode != 39) {
                    error = Unsupported(GetLangText(QStringLiteral("grafiku Epson v režimu %1"), QStringLiteral("Epson graphics of mode %1")).arg(mode), at);
                    return false;
                }
                block.Columns = s.Peek(3) + 256 * s.Peek(4);
                // 24 pins are 3 bytes per column, so 100 columns carry 300 bytes.
                block.DataBytes = 3 * block.Columns;
                block.Offset = at;
                // Leaves the stream on the first data byte, where Pass continues with Read.
                s.Skip(5);
                return true;
            }
            case 'K':
            case 'L':
            case 'Y':
            case 'Z':
                // 8-pin graphics: their data cannot be told from commands.
                error = Unsupported(GetLangText(QStringLiteral("8jehličkovou grafiku Epson"), QStringLiteral("Epson 8-pin graphics")), at);
                return false;
            default:
                // Only the ESC is passed over; the bytes behind it are then looked at like any
                // others.
                s.Skip(1);
                continue;
            }
        }
    }

    // PCL: parameterised sequences ESC p g [value letter]...; ESC "*" "b" n
    // "V" or "W" carries one colour plane of a raster row. Other sequences
    // that carry data (terminated by "W", or ESC "&" "p" n "X") are stepped
    // over with their data, so it is never taken for commands.
    bool NextPclBlock(TByteStream &s, TBlock &block, QString &error)
    {
        m_truncatedAt = -1;
        for (;;) {
            const int b0 = s.Peek(0);
            if (b0 < 0)
                return false;
            if (b0 != Esc) {
                s.Skip(1);
                continue;
            }
            const qint64 at = s.Position();
            const int p = s.Peek(1), g = s.Peek(2);
            if (p < 0) {
                s.Skip(1);
                continue;
            }
            // A first character from "!" to "/" followed by one from 96 to 126 marks a
            // parameterised sequence; anything else behind ESC is stepped over.
            if (!(p >= 33 && p <= 47 && g >= 96 && g <= 126)) {
                s.Skip(p >= 48 && p <= 126 ? 2 : 1); // two-character sequence
                continue;
            }
            // Counts from the read position and skips ESC and the two characters. The stream
            // itself stays put until a parameter is complete.
            qint64 k = 3;
            bool done = false;
            while (!done) {
                // [+|-] digits [. digits] then the parameter letter.
                bool negative = false;
                if (s.Peek(k) == '+' || s.Peek(k) == '-')
                    negative = s.Peek(k++) == '-';
                qint64 value = 0;
                // Nine digits at most keep the value far from overflow.
                int digits = 0;
                while (s.Peek(k) >= '0' && s.Peek(k) <= '9') {
                    if (++digits > 9) {
                        error = Unsupported(GetLangText(QStringLiteral("příliš dlouhé číslo"), QStringLiteral("a number too long")), at);
                        return false;
                    }
                    value = value * 10 + (s.Peek(k++) - '0');
                }
                // Decimals are read over and dropped, so 2.5 counts as 2.
                if (s.Peek(k) == '.')
                    for (++k; s.Peek(k) >= '0' && s.Peek(k) <= '9';)
                        ++k;
                const int c = s.Peek(k);
                if (c < 0) {
                    m_truncatedAt = at;
                    return false;
                }
                // A capital ends the sequence, a small letter says that another parameter follows.
                // In ESC "*b0m80W" the "m" sets mode 0 and the "W" then announces 80 bytes.
                const bool last = c >= 64 && c <= 94;
                if (!last && !(c >= 96 && c <= 126)) {
                    // Not a sequence after all: look on behind the ESC.
                    s.Skip(1);
                    break;
                }
                const int upper = last ? c : c - 32;
                ++k;
                // A negative count moves or carries nothing here.
                if (negative)
                    value = 0;
                if (p == '*' && g == 'b') {
                    if (upper == 'M' && value != 0) {
                        error = Unsupported(GetLangText(QStringLiteral("komprimovaný rastr PCL"), QStringLiteral("compressed PCL raster")), at);
                        return false;
                    }
                    if (upper == 'Y' && value > 0) {
                        // Rows moved down over stay white.
                        m_blankRows += value;
                        // Makes the next plane open a new row even if the last one before the move
                        // came with "V".
                        m_rowEnd = true;
                    }
                    if (upper == 'V' || upper == 'W') {
                        if (value > MaxPclRowBytes) {
                            error = Unsupported(GetLangText(QStringLiteral("rastrový řádek PCL o %1 bajtech"), QStringLiteral("a PCL raster row of %1 bytes")).arg(value), at);
                            return false;
                        }
                        // k now covers the command up to and including its letter, so the stream
                        // lands on the data.
                        s.Skip(k);
                        if (m_rowEnd)
                            block.NewLine = true;
                        // "V" means more planes of this row follow, "W" is the last one. The
                        // planes of V, V, W, V, V, W are numbered 1, 2, 3, 1, 2, 3, because the
                        // flag is tested before it is set anew. A "W" without data still makes a
                        // row, which stays white.
                        m_rowEnd = upper == 'W';
                        m_plane = block.NewLine ? 1 : m_plane + 1;
                        block.Columns = 8 * value;
                        block.DataBytes = value;
                        // Handed over and set to zero in one step, so the skipped rows are counted
                        // for one block only.
                        block.BlankRows = std::exchange(m_blankRows, 0);
                        block.Offset = at;
                        return true;
                    }
                } else if ((upper == 'W' || (p == '&' && g == 'p' && upper == 'X')) && value > 0) {
                    // Data that belongs to another command.
                    s.Skip(k);
                    // Looks for the last data byte first, so a file that ends within the data is
                    // reported and not just skipped to its end.
                    if (s.Peek(value - 1) < 0) {
                        m_truncatedAt = at;
                        return false;
                    }
                    s.Skip(value);
                    // The stream has moved past the data, so a sequence that goes on after a small
                    // letter is read from its new position.
                    k = 0;
                    if (last)
                        break;
                    continue;
                }
                if (last) {
                    s.Skip(k);
                    done = true;
                }
            }
        }
    }

    qint64 RowOffset(qint64 rowFromBottom) const { return m_headerSize + rowFromBottom * m_rowBytes; }

    // The rows of the current band stay in memory until the next band starts.
    bool LoadBand(QSaveFile &out, int rows)
    {
        // Further blocks or planes of the same band are drawn over the rows already in memory.
        if (m_bandRowsOf == m_band)
            return true;
        if (!FlushBand(out))
            return false;
        // The rows start out white and are not read back from the file. That works because band
        // numbers only grow and a band is never returned to.
        m_bandRows.assign(size_t(rows), QByteArray(m_rowBytes, char(m_background)));
        m_bandRowsOf = m_band;
        return true;
    }
    bool FlushBand(QSaveFile &out)
    {
        // 0 means that no band is in memory.
        if (m_bandRowsOf <= 0)
            return true;
        const int rows = int(m_bandRows.size());
        for (int i = 0; i < rows; ++i) {
            // Turns rows counted from the top into rows from the bottom: of 3 Epson bands, the
            // first row of band 1 is 3 * 24 - 1 = 71 and the last row of band 3 is 0.
            const qint64 fromBottom = rows == EpsonPins && m_fileType == pftEpson24
                                          ? (m_bands - m_bandRowsOf + 1) * EpsonPins - (i + 1)
                                          : m_bands - m_bandRowsOf;
            if (!out.seek(RowOffset(fromBottom)) || out.write(m_bandRows[size_t(i)]) != m_rowBytes)
                return false;
        }
        m_bandRowsOf = 0;
        return true;
    }

    // Columns and pins count from 1, and the top pin is the highest bit. Column 2, pin 10 is byte
    // 3 + 1 = 4, bit 6. Places behind the data count as not printed.
    static bool GetPinBit(const QByteArray &data, qint64 column, int pin)
    {
        const qint64 byte = 3 * (column - 1) + (pin - 1) / 8;
        return byte < data.size() && (quint8(data.at(byte)) >> (7 - (pin - 1) % 8) & 1);
    }
    static bool GetRasterBit(const QByteArray &data, qint64 column)
    {
        // Column 10 is byte 1, bit 6, as the leftmost dot of a byte is its highest bit.
        const qint64 byte = (column - 1) / 8;
        return byte < data.size() && (quint8(data.at(byte)) >> (7 - (column - 1) % 8) & 1);
    }

    // Epson dots bring their colour with them and are laid over what is there; PCL dots take it
    // from the number of their plane.
    enum TPixelMode { pmOverlay, pmPlane };
    void SetBmpPixel(QByteArray &row, qint64 column, TPixelMode mode)
    {
        const qint64 byte = (column - 1) / m_pixelsPerByte;
        if (byte < 0 || byte >= row.size())
            return;
        const int place = int((column - 1) % m_pixelsPerByte);
        quint8 b = quint8(row.at(byte));
        if (m_colours == 2) {
            // Black is index 0, so printing clears a bit: column 3 clears 0x20.
            b &= quint8(~(0x80 >> place));
        } else {
            // The left pixel of a byte is its upper half.
            const int shift = place == 0 ? 4 : 0;
            int value = (b >> shift) & 0x0F;
            // White is 15, so the first colour is taken over unchanged. Colours 3 and 4 map to 13
            // and 11, and where they overlap 13 & 11 = 9, the red of the palette.
            value = mode == pmOverlay ? (value & MapPrinterColour(m_currentColour)) & 0x0F : MixColourNibble(value, m_plane);
            b = quint8((b & ~(0x0F << shift)) | (value << shift));
        }
        row[byte] = char(b);
    }

    // Gives the mixed values 2, 3 and 6 their final palette entries 10, 11 and 12. It runs after
    // the third plane, because MixColourNibble works with the values before this change.
    void MapPclPlaneColour(QByteArray &row, qint64 column)
    {
        const qint64 byte = (column - 1) / 2;
        // 255 is two white pixels, which need no change.
        if (byte < 0 || byte >= row.size() || quint8(row.at(byte)) == 255)
            return;
        const int shift = (column - 1) % 2 == 0 ? 4 : 0;
        quint8 b = quint8(row.at(byte));
        int value = (b >> shift) & 0x0F;
        value = value == 2 ? 10 : value == 3 ? 11 : value == 6 ? 12 : value;
        row[byte] = char((b & ~(0x0F << shift)) | (value << shift));
    }

    bool WritePinBand(QSaveFile &out, qint64 x, qint64 columns, const QByteArray &data)
    {
        if (!LoadBand(out, EpsonPins))
            return false;
        // x counts from 0 and columns from 1, so the block covers x + 1 to x + columns, cut off at
        // the right edge of the picture.
        const qint64 last = std::min(m_width, x + columns);
        for (int pin = 1; pin <= EpsonPins; ++pin) {
            QByteArray &row = m_bandRows[size_t(pin - 1)];
            for (qint64 c = x + 1; c <= last; ++c)
                if (GetPinBit(data, c - x, pin))
                    SetBmpPixel(row, c, pmOverlay);
        }
        return true;
    }

    bool WriteRasterRow(QSaveFile &out, qint64 columns, const QByteArray &data)
    {
        if (!LoadBand(out, 1))
            return false;
        QByteArray &row = m_bandRows.front();
        // PCL blocks all start at column 0, so no start column has to be passed in.
        const qint64 x = -m_minStart;
        const qint64 last = std::min(m_width, x + columns);
        for (qint64 c = x + 1; c <= last; ++c)
            if (GetRasterBit(data, c - x))
                SetBmpPixel(row, c, pmPlane);
        // Rows that come with only one or two planes keep their mixed values as they are.
        if (m_plane == 3 && m_colours == 16)
            for (qint64 c = x + 1; c <= last; ++c)
                MapPclPlaneColour(row, c);
        return true;
    }

    int m_colours = 2;
    int m_dpi = 0;
    int m_fileType = pftEpson24;
    int m_bitsPerPixel = 1;
    int m_headerSize = 62;
    int m_pixelsPerByte = 8;
    const quint8 m_background = 255;
    int m_currentColour = 0;
    qint64 m_width = 0;
    // The leftmost start found in pass 1; it is subtracted from every block in pass 2.
    qint64 m_minStart = 0;
    qint64 m_bands = 0;
    qint64 m_band = 0;
    int m_blockInBand = 1;
    int m_plane = 0;
    bool m_rowEnd = false;
    qint64 m_blankRows = 0;
    qint64 m_rowBytes = 0;
    qint64 m_truncatedAt = -1;
    std::vector<QByteArray> m_bandRows;
    // Number of the band whose rows are in m_bandRows, 0 for none.
    qint64 m_bandRowsOf = 0;
};

} // namespace

// Rows are filled up to a multiple of 4 bytes: 100 pixels at 1 bit give 131 / 32 = 4, times 4 is
// 16 bytes.
qint64 BmpRowBytes(qint64 width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

int MapPrinterColour(int colour)
{
    switch (colour) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 12;
    case 3: return 13;
    case 4: return 11;
    case 5: return 1;
    case 6: return 10;
    // Other colour codes pass through unchanged; SetBmpPixel keeps only their low 4 bits.
    default: return colour;
    }
}

int MixColourNibble(int value, int plane)
{
    // Each plane has a mask, and laying planes over each other ANDs the masks: planes 1 and 2 give
    // 6 & 5 = 4.
    const int v = plane == 1 ? 6 : plane == 2 ? 5 : 3;
    // White is treated as empty, so the first plane that prints on a pixel simply sets its own
    // mask.
    if (value == 15)
        value = 0;
    if (value == 0)
        return v;
    // A single bit left before plane 3 means that two planes have printed already, and the third
    // makes it black: 15, 6, 4, 0. After plane 1 alone the value is 6, which goes on to 6 & 3 = 2.
    if (plane == 3) {
        const int low = value & 7;
        if (low == 1 || low == 2 || low == 4)
            return 0;
    }
    return value & v;
}

QByteArray BmpPalette(int colours)
{
    if (colours != 16)
        return QByteArray("\0\0\0\0\xff\xff\xff\0", 8);
    static const quint8 rgb[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                      {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                      {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                      {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    QByteArray p;
    // The table lists red, green, blue, while BMP stores blue, green, red and a zero byte.
    for (const auto &c : rgb)
        p.append(char(c[2])).append(char(c[1])).append(char(c[0])).append('\0');
    return p;
}

TPrnToBmpResult ConvertPrinterFileToBmp(const QString &fileName, int colours, int dpi, int fileType)
{
    // Every file type other than pftPcl is read as 24-pin Epson.
    TPrnToBmpConverter converter(colours, dpi, fileType == pftPcl ? pftPcl : pftEpson24);
    return converter.Run(fileName);
}

} // namespace vesk
