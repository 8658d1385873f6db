#include "courses/CoordinatesImport.h"

#include "courses/Kontroly.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "foundation/FileUtils.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "platform/CodePage.h"
#include "courses/CoursesPorts.h"
#include "courses/CoursesNotifier.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <set>

namespace vesk {

namespace F = ControlField;

TCoordinateImport CoordinateImport;

namespace {

bool WholeNumber(const QString &text, qint32 &out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok, 10);
    return ok;
}

bool DecimalNumber(const QString &text, double &out)
{
    bool ok = false;
    out = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(out);
}

void ShowFileError(const char *czech, const char *english, const QString &path)
{
    MyMessageDlg(QString(), L(czech, english).replace(QStringLiteral("%s"), path), mtError, mbOK);
}

// Opens the file for reading; false after an error box that names the file
// and the cause.
bool OpenOrSay(QFile &file, const QString &shownName)
{
    if (file.open(QIODevice::ReadOnly))
        return true;
    MyMessageDlg(QString(),
                 FormatPercentS(L("Soubor %s nelze otevřít: %s", "File %s cannot be opened: %s"),
                                {shownName, file.errorString()}),
                 mtError, mbOK);
    return false;
}

// The file's lines; false after the error box when it cannot be opened.
bool FileLines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!OpenOrSay(file, path))
        return false;
    lines = FromCodePage(file.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

// "code x y" separated by blanks, commas and semicolons.
class TTxtCoordinates : public TCoordinateReader {
public:
    int FileType() const override { return 0; }
    QString Filter() const override { return QStringLiteral("TXT |*.TXT"); }
    int Sniff(const QByteArray &head) const override { return head.contains('\0') ? 0 : 1; }
    bool Read(const QString &path, const TPointSink &sink) const override
    {
        QStringList lines;
        if (!FileLines(path, lines))
            return false;
        static const QRegularExpression separators(QStringLiteral("[ ,;]+"));
        for (const QString &line : std::as_const(lines)) {
            const QStringList tokens = line.split(separators, Qt::SkipEmptyParts);
            TImportedPoint p;
            if (tokens.size() >= 3 && WholeNumber(tokens[0], p.Code) && DecimalNumber(tokens[1], p.X)
                && DecimalNumber(tokens[2], p.Y))
                sink(p);
        }
        return true;
    }
};

// The TEXT entities of a text DXF drawing.
class TDxfCoordinates : public TCoordinateReader {
public:
    int FileType() const override { return 2; }
    QString Filter() const override { return QStringLiteral("DXF |*.DXF"); }
    int Sniff(const QByteArray &head) const override
    {
        return head.contains("SECTION") && head.contains("ENTITIES") ? 2 : head.contains("TEXT") ? 1 : 0;
    }
    bool Read(const QString &path, const TPointSink &sink) const override
    {
        QStringList lines;
        if (!FileLines(path, lines))
            return false;
        const int n = int(lines.size());
        int i = 0;
        // Moves on by up to `count` lines while there are lines left.
        const auto advance = [&i, n](int count) {
            for (int k = 0; k < count && i + 1 < n; ++k)
                ++i;
        };
        while (i < n) {
            if (!lines[i].contains(QStringLiteral("TEXT"))) {
                ++i;
                continue;
            }
            advance(4);
            const QString x = lines[i];
            advance(2);
            const QString y = lines[i];
            bool found = false;
            while (!found && i + 1 < n)
                found = lines[++i] == QLatin1String("  1");
            if (found)
                advance(1);
            const QString code = lines[i];
            advance(3);
            TImportedPoint p;
            if (WholeNumber(code, p.Code) && DecimalNumber(x, p.X) && DecimalNumber(y, p.Y))
                sink(p);
            if (i + 1 >= n)
                break;
            ++i;
        }
        return true;
    }
};

// An OCAD 4 map as this program reads it. The header is four little-endian
// 32-bit integers: 3245, 238, 4 and the file offset of the first object
// index block (0: no objects). An index block is the offset of the next
// block (0: the last) and 256 entries of 24 bytes: the object's bounding
// box (four 32-bit integers), its file offset (32-bit, 0: unused entry), its
// length (16-bit) and its symbol (16-bit). An object begins with a 32-byte
// head: symbol (16-bit), object type (byte, 4 = text), a byte, the number of
// co-ordinate pairs (16-bit), the number of 8-byte text slots (16-bit) and
// 24 bytes not used here; then the co-ordinate pairs (two 32-bit integers in
// 1/1440 inch each) and the text, ended by a zero byte or by its slots.
// Every offset and length is checked against the file before anything is
// stored.
class TOcad4Coordinates : public TCoordinateReader {
public:
    static constexpr int HeaderSize = 16;
    static constexpr int IndexEntries = 256;
    static constexpr int IndexEntrySize = 24;
    static constexpr int IndexBlockSize = 4 + IndexEntries * IndexEntrySize;
    static constexpr int ObjectHeadSize = 32;
    static constexpr int TextObject = 4;

    int FileType() const override { return 1; }
    QString Filter() const override { return QStringLiteral("OCAD|*.OCD"); }
    int Sniff(const QByteArray &head) const override
    {
        return head.size() >= 12 && I32(head, 0) == 3245 && I32(head, 4) == 238 && I32(head, 8) == 4 ? 2 : 0;
    }
    bool Read(const QString &givenPath, const TPointSink &sink) const override
    {
        QString path = givenPath;
        if (!path.contains(QLatin1Char('.')))
            path += QStringLiteral(".OCD");
        QFile file(path);
        if (!OpenOrSay(file, path))
            return false;
        const QByteArray data = file.readAll();
        if (!Sniff(data.left(HeaderSize))) {
            ShowFileError("Soubor %s není formát OCAD4", "File %s is not OCAD 4 format", givenPath);
            return false;
        }
        std::vector<TImportedPoint> points;
        if (data.size() < HeaderSize || !ReadObjects(data, points)) {
            ShowFileError("Soubor %s je poškozen", "File %s is damaged", givenPath);
            return false;
        }
        for (const TImportedPoint &p : points)
            sink(p);
        return true;
    }

private:
    static qint32 I32(const QByteArray &d, qint64 at)
    {
        return qint32(GetU32(reinterpret_cast<const quint8 *>(d.constData()), int(at)));
    }
    static int I16(const QByteArray &d, qint64 at)
    {
        return GetI16(reinterpret_cast<const quint8 *>(d.constData()), int(at));
    }
    static bool Fits(const QByteArray &d, qint64 at, qint64 length)
    {
        return at >= HeaderSize && length >= 0 && at <= d.size() && length <= d.size() - at;
    }

    static bool ReadObjects(const QByteArray &d, std::vector<TImportedPoint> &points)
    {
        std::set<qint64> seen;
        for (qint64 block = I32(d, 12); block != 0; block = I32(d, block)) {
            if (!Fits(d, block, IndexBlockSize) || !seen.insert(block).second)
                return false; // outside the file or a loop of blocks
            for (int e = 0; e < IndexEntries; ++e) {
                const qint64 entry = block + 4 + qint64(e) * IndexEntrySize;
                const qint64 pos = I32(d, entry + 16);
                if (pos == 0)
                    continue;
                if (!Fits(d, pos, ObjectHeadSize))
                    return false;
                const int items = I16(d, pos + 4);
                const int textSlots = I16(d, pos + 6);
                if (items < 0 || textSlots < 0 || !Fits(d, pos, ObjectHeadSize + 8 * qint64(items + textSlots)))
                    return false;
                if (quint8(d[pos + 2]) != TextObject || items < 1)
                    continue;
                const qint64 textAt = pos + ObjectHeadSize + 8 * qint64(items);
                QByteArray text = d.mid(textAt, 8 * textSlots);
                const qsizetype end = text.indexOf('\0');
                if (end >= 0)
                    text.truncate(end);
                TImportedPoint p;
                if (!WholeNumber(FromCodePage(text), p.Code))
                    continue;
                p.X = I32(d, pos + ObjectHeadSize) * Ocad4Unit;
                p.Y = I32(d, pos + ObjectHeadSize + 4) * Ocad4Unit;
                points.push_back(p);
            }
        }
        return true;
    }
};

} // namespace

const std::vector<const TCoordinateReader *> &CoordinateReaders()
{
    static const TTxtCoordinates txt;
    static const TOcad4Coordinates ocad;
    static const TDxfCoordinates dxf;
    static const std::vector<const TCoordinateReader *> readers{&txt, &ocad, &dxf};
    return readers;
}

const TCoordinateReader *CoordinateReader(int fileType)
{
    for (const TCoordinateReader *r : CoordinateReaders())
        if (r->FileType() == fileType)
            return r;
    return nullptr;
}

const TCoordinateReader *SniffCoordinateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray head = file.read(4096);
    const TCoordinateReader *best = nullptr;
    int bestScore = 0;
    for (const TCoordinateReader *r : CoordinateReaders())
        if (const int score = r->Sniff(head); score > bestScore) {
            best = r;
            bestScore = score;
        }
    return best;
}

void StoreImportedPoint(qint32 code, double x, double y)
{
    if (code < 1 || code > 1000 || !CheckControlCode(code, true))
        return;
    if (CoordinateImport.Utm) {
        double mx = 0, my = 0;
        WorldToMap(mx, my, x, y);
        x = mx;
        y = my;
    }
    x += CoordinateImport.OffsetX;
    y += CoordinateImport.OffsetY;
    if (LoadControl(CurrentStage, code)) {
        SetReal(ControlBuf, F::X, x);
        SetReal(ControlBuf, F::Y, y);
        WriteRecordInPlace(rkControl);
        return;
    }
    // A new point object takes the kind its number gives; a number of no
    // kind is passed over.
    const int type = ObjectTypeOfNumber(code);
    if (type > 0)
        CreatePointObject(code, type, QString(), x, y);
}

int ShowCoordinatesImportDialog(double &offsetX, double &offsetY)
{
    return CoursesPorts.CoordinatesDialog ? CoursesPorts.CoordinatesDialog(offsetX, offsetY) : -1;
}

void ImportControlCoordinatesFile(int fileType, bool utm, double offsetX, double offsetY, const QString &fileName)
{
    const TCoordinateReader *reader = CoordinateReader(fileType);
    if (!reader)
        return;
    CoordinateImport = {utm, offsetX, offsetY};
    // A file that cannot be opened (a name typed that is not there among
    // them) or is refused ends with its error, never with "finished".
    if (!fileName.isEmpty()
        && !reader->Read(fileName, [](const TImportedPoint &p) { StoreImportedPoint(p.Code, p.X, p.Y); }))
        return;
    emit CoursesNotifier().MapViewChanged();
    MyMessageDlg(QString(), L("Import ukončen", "Import has finished"), mtInformation, mbOK);
}

void ImportControlCoordinates()
{
    double offsetX = 0, offsetY = 0;
    int result = ShowCoordinatesImportDialog(offsetX, offsetY);
    if (result < 0)
        return;
    const bool utm = result > 9;
    if (utm)
        result -= 10;
    const TCoordinateReader *reader = CoordinateReader(result);
    if (!reader)
        return;
    QString fileName = reader->Filter();
    if (!OpenFileDialog(L("Import souřadnic", "Import of co-ordinates"), fileName))
        fileName.clear();
    ImportControlCoordinatesFile(result, utm, offsetX, offsetY, fileName);
}

} // namespace vesk
