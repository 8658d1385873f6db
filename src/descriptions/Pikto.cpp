/*
 * Reads description symbols, their names and font characters from the program folder's data files,
 * and draws the bitmaps with a QPainter. OpenPiktoFiles has to run first; until then lookups find
 * nothing and ReadSymbolRecord throws. LoadSymbol takes a name record, uses its code to find the
 * symbol record, restores the scrambled bitmap and leaves the result in the shared CurrentSymbol.
 * The open files and their read positions are shared too, so a search followed by a sequential
 * read must not be interrupted by another read of the same file.
 */
#include "descriptions/Pikto.h"

#include "courses/ControlOperations.h"
#include "descriptions/Nearest.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"
#include "courses/CoursesPorts.h"

#include <QFile>
#include <QPainter>

#include <memory>

namespace vesk {

TCurrentSymbol CurrentSymbol;
// Used when OpenPiktoFiles runs, so a new name takes effect only after ClosePiktoFiles and another
// open.
QString SymbolNameFile = QStringLiteral("SYM_NAME.CZE");
// tools/pikto balances the delivered symbol file to this sum.
quint8 SymbolFileCheckValue = 0x5A;

namespace {

// The scrambling of the stored bitmaps, shared with the tool that prepares
// the symbol file.
constexpr int ScrambleBase = 0x4D;
// Added once for each full band of 48 bytes, so equal columns of neighbouring bands get different
// keys.
constexpr int ScrambleStep = 0x1F;
constexpr int ScrambleShift = 3;

// While Open is true, Symbols is set; Names, Font and Table may be null because those files are
// optional. The counts cover whole records only.
struct TPiktoFiles {
    std::unique_ptr<QFile> Symbols, Names, Font, Table;
    int SymbolCount = 0;
    int NameCount = 0;
    bool Open = false;
};
TPiktoFiles Files;

void LogStep(const QString &step) { WriteLog(QStringLiteral("MainForm.FormCreate: OpenPiktoFiles() ") + step, 2); }

QString Fill(QString text, const QString &value) { return text.replace(QLatin1String("%s"), value); }

// The three-argument form of arg replaces all markers in one pass, so a percent sign in a file
// name can't be taken for a marker.
[[noreturn]] void FileError(const QFile &file, const QString &what)
{
    throw EInOutError(QStringLiteral("%1: %2 (%3)").arg(file.fileName(), what, file.errorString()));
}

// The flag decides how a missing or unopenable file ends: an exception when required, otherwise a
// null pointer that callers must check.
std::unique_ptr<QFile> OpenForReading(const QString &name, bool required)
{
    const QString path = FindFileAnyCase(ProgramFolder(), name);
    if (path.isEmpty()) {
        if (required)
            throw EInOutError(QStringLiteral("%1/%2: file not found").arg(ProgramFolder(), name));
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        if (required)
            FileError(*file, QStringLiteral("cannot be opened"));
        return nullptr;
    }
    return file;
}

// Whole records only: a broken tail is never read.
int WholeRecords(const QFile *file, int recSize) { return file ? int(file->size() / recSize) : 0; }
// A null file gives false: an absent optional file doesn't count as damaged.
bool BrokenTail(const QFile *file, int recSize) { return file && file->size() % recSize != 0; }

void CorruptedSymbolFile()
{
    MyMessageDlg(QString(),
                 GetLangText(QStringLiteral("Soubor piktogramů je poškozen"),
                             QStringLiteral("IOF description file is corrupted")),
                 mtError, mbOK);
}

// Adds all bytes modulo 256, from the current position to the end. Overflow of the 32-bit sum does
// no harm, since its low byte stays right.
quint8 ByteSum(QFile &file)
{
    quint32 sum = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        // An empty chunk before the end means a failed read; without this check the loop would
        // never finish.
        if (chunk.isEmpty())
            FileError(file, QStringLiteral("read error"));
        for (const char c : chunk)
            sum += quint8(c);
    }
    return quint8(sum & 0xFF);
}

// Record numbers start at 1, so record 3 begins at byte 2 * recSize. The product is formed in 64
// bits, and a short read counts as an error.
void ReadRecordAt(QFile &file, int recNo, int recSize, quint8 *record)
{
    if (!file.seek(qint64(recNo - 1) * recSize))
        FileError(file, QStringLiteral("seek error"));
    if (file.read(reinterpret_cast<char *>(record), recSize) != recSize)
        FileError(file, QStringLiteral("read error"));
}

// A short string; a length byte beyond the field counts as the field's length.
QString ShortString(const quint8 *record, int offset, int maxLen)
{
    const int len = qMin(int(record[offset]), maxLen);
    return FromCodePage(QByteArray(reinterpret_cast<const char *>(record + offset + 1), len));
}

// Gives -1 for an unknown field and leaves maxLen untouched, so callers test the offset before
// they use either value.
int NameFieldOffset(int field, int &maxLen)
{
    switch (field) {
    case snKey: maxLen = SymbolKeyMax; return SymbolKeyOffset;
    case snName: maxLen = SymbolNameMax; return SymbolNameOffset;
    case snCode: maxLen = SymbolCodeMax; return SymbolNameCodeOffset;
    default: return -1;
    }
}

using TNameRec = std::array<quint8, SymbolNameRecSize>;
using TSymbolRec = std::array<quint8, SymbolRecSize>;

bool ReadNameRecord(int recNo, TNameRec &rec)
{
    if (!Files.Open || !Files.Names || recNo < 1 || recNo > Files.NameCount)
        return false;
    ReadRecordAt(*Files.Names, recNo, SymbolNameRecSize, rec.data());
    return true;
}

bool ReadSymbolRecordNo(int recNo, TSymbolRec &rec)
{
    if (!Files.Open || recNo < 1 || recNo > Files.SymbolCount)
        return false;
    ReadRecordAt(*Files.Symbols, recNo, SymbolRecSize, rec.data());
    return true;
}

// The key depends on the byte's band and column and wraps at 256. Index 50 lies in band 1, column
// 2: 0x4D + 0x1F + 2 = 0x6E.
int ScrambleKey(int index) { return (ScrambleBase + ScrambleStep * (index / 48) + index % 48) & 0xFF; }

} // namespace

bool PiktoFilesOpen() { return Files.Open; }

void OpenPiktoFiles()
{
    LogStep(QStringLiteral("BEGIN"));
    // A repeated call keeps the files as they are; ClosePiktoFiles must come first to reload them.
    if (Files.Open)
        return;
    // Everything is opened into a local set and moved to the shared one at the end, so an
    // exception on the way leaves the shared state closed.
    TPiktoFiles files;
    LogStep(QStringLiteral("0"));
    {
        // The sum is taken through a separate file object that is closed at the end of this block.
        // A wrong sum or a broken tail brings up a message, and opening then continues.
        std::unique_ptr<QFile> check = OpenForReading(QStringLiteral("SYMBOLS.DAT"), true);
        LogStep(QStringLiteral("1"));
        if (ByteSum(*check) != SymbolFileCheckValue || BrokenTail(check.get(), SymbolRecSize))
            CorruptedSymbolFile();
    }
    LogStep(QStringLiteral("2"));
    files.Symbols = OpenForReading(QStringLiteral("SYMBOLS.DAT"), true);
    files.SymbolCount = WholeRecords(files.Symbols.get(), SymbolRecSize);
    LogStep(QStringLiteral("3"));
    files.Names = OpenForReading(SymbolNameFile, false);
    files.NameCount = WholeRecords(files.Names.get(), SymbolNameRecSize);
    if (BrokenTail(files.Names.get(), SymbolNameRecSize))
        MyMessageDlg(QString(),
                     Fill(GetLangText(QStringLiteral("Soubor %s je poškozen, jeho neúplný konec se nečte."),
                                      QStringLiteral("File %s is damaged: its incomplete end is not read.")),
                          files.Names->fileName()),
                     mtError, mbOK);
    LogStep(QStringLiteral("4"));
    files.Font = OpenForReading(QStringLiteral("FONT.DAT"), false);
    LogStep(QStringLiteral("5"));
    files.Table = OpenForReading(QStringLiteral("PIKT_DEF.CFG"), false);
    LogStep(QStringLiteral("6"));
    files.Open = true;
    Files = std::move(files);
    LogStep(QStringLiteral("END"));
}

void ClosePiktoFiles()
{
    if (!Files.Open)
        return;
    // Assigning an empty set destroys the QFile objects, which closes them, and resets the counts
    // and Open.
    Files = TPiktoFiles();
}

int SymbolNameCount() { return Files.Open ? Files.NameCount : 0; }
int SymbolRecordCount() { return Files.Open ? Files.SymbolCount : 0; }

// Searches from record 1 and returns the first exact match, or -1. On success the file stands at
// the start of that record, ready for ReadSymbolRecord.
int FindSymbolRecord(const QString &code)
{
    if (!Files.Open)
        return -1;
    TSymbolRec rec;
    for (int n = 1; n <= Files.SymbolCount; ++n) {
        ReadSymbolRecordNo(n, rec);
        if (ShortString(rec.data(), SymbolCodeOffset, SymbolCodeMax) == code) {
            // Reading the record moved the position past it, so it is set back.
            Files.Symbols->seek(qint64(n - 1) * SymbolRecSize);
            return n;
        }
    }
    return -1;
}

// Reads at the current position and moves on by one record. The caller's buffer must hold
// SymbolRecSize bytes, and the bitmap in it is still scrambled.
void ReadSymbolRecord(quint8 *record)
{
    if (!Files.Open)
        throw EInOutError(QStringLiteral("SYMBOLS.DAT: file not open"));
    if (Files.Symbols->read(reinterpret_cast<char *>(record), SymbolRecSize) != SymbolRecSize)
        FileError(*Files.Symbols, QStringLiteral("read error"));
}

// Bitmap and group are cleared first, so an unknown code yields a blank bitmap and group 0 along
// with false. The group pointer may be null.
bool ReadSymbolBitmap(const QString &code, TSymbolBitmap &bitmap, quint8 *group)
{
    bitmap.fill(0);
    if (group)
        *group = 0;
    if (FindSymbolRecord(code) < 0)
        return false;
    TSymbolRec rec;
    ReadSymbolRecord(rec.data());
    RestoreSymbolBitmap(rec.data());
    std::copy_n(rec.begin(), SymbolBitmapSize, bitmap.begin());
    if (group)
        *group = rec[SymbolGroupOffset];
    return true;
}

// Linear search for an exact match in one field; the first record wins when several hold the same
// text. Empty text is refused, as it would otherwise match the first record whose field is blank.
int FindSymbolName(const QString &text, int field)
{
    int maxLen = 0;
    const int offset = NameFieldOffset(field, maxLen);
    if (text.isEmpty() || offset < 0 || !Files.Open)
        return -1;
    TNameRec rec;
    for (int n = 1; n <= Files.NameCount; ++n) {
        ReadNameRecord(n, rec);
        if (ShortString(rec.data(), offset, maxLen) == text)
            return n;
    }
    return -1;
}

int FindSymbolNameByKey(const QString &key) { return FindSymbolName(key, snKey); }
int FindSymbolNameByName(const QString &name) { return FindSymbolName(name, snName); }
int FindSymbolNameByCode(const QString &code) { return FindSymbolName(code, snCode); }

QString ReadSymbolField(int recNo, TSymbolFile file, int field)
{
    if (file == sfSymbols) {
        TSymbolRec rec;
        if (!ReadSymbolRecordNo(recNo, rec))
            return QString();
        // For the symbol file, field 1 is the code and field 2 the group as a decimal number;
        // other fields give an empty string.
        if (field == 1)
            return ShortString(rec.data(), SymbolCodeOffset, SymbolCodeMax);
        return field == 2 ? QString::number(rec[SymbolGroupOffset]) : QString();
    }
    int maxLen = 0;
    const int offset = NameFieldOffset(field, maxLen);
    TNameRec rec;
    if (offset < 0 || !ReadNameRecord(recNo, rec))
        return QString();
    return ShortString(rec.data(), offset, maxLen);
}

QString SymbolNameOfCode(const QString &code)
{
    const int n = FindSymbolNameByCode(code);
    return n < 0 ? QString() : ReadSymbolField(n, sfNames, snName);
}

void ClearCurrentSymbol()
{
    CurrentSymbol = TCurrentSymbol();
}

// Replaces CurrentSymbol with the record found by number, code, key or name, or clears it when
// nothing matches.
void LoadSymbol(const QString &text, int by)
{
    int n = -1;
    if (by == slRecord) {
        qint64 number = 0;
        try {
            number = StrToIntRound(text);
        } catch (const EVeskError &) {
            // Text that is no number becomes 0, which the range check rejects, so the symbol is
            // cleared and no exception leaves here.
            number = 0;
        }
        // Compared in 64 bits before narrowing, so a huge number can't wrap into a valid record
        // number.
        if (number >= 1 && number <= SymbolNameCount())
            n = int(number);
    } else if (by == slCode || by == slKey || by == slName) {
        // Indexed directly by the selector, so the order of the entries must match the values of
        // slCode, slKey and slName.
        static const int fieldOf[] = {0, snCode, snKey, snName};
        n = FindSymbolName(text, fieldOf[by]);
    }
    TNameRec name;
    if (n < 1 || !ReadNameRecord(n, name)) {
        ClearCurrentSymbol();
        return;
    }
    const QString code = ShortString(name.data(), SymbolNameCodeOffset, SymbolCodeMax);
    CurrentSymbol.Name = ShortString(name.data(), SymbolNameOffset, SymbolNameMax);
    CurrentSymbol.Key = ShortString(name.data(), SymbolKeyOffset, SymbolKeyMax);
    // Only the kept part of the code is stored, while the bitmap is looked up with the full code.
    CurrentSymbol.Code = code.left(SymbolCodeKept);
    // Without a matching symbol record the name, key and code stay set, with a blank bitmap and
    // group 0.
    ReadSymbolBitmap(code, CurrentSymbol.Bitmap, &CurrentSymbol.Group);
}

void LoadSymbolByCode(const QString &code) { LoadSymbol(code, slCode); }

// Works in place and undoes ScrambleSymbolBitmap: first the XOR, then the subtraction. It must run
// exactly once per record read, since a second pass would garble the bitmap.
void RestoreSymbolBitmap(quint8 *buffer)
{
    for (int i = 0; i < SymbolBitmapSize; ++i)
        buffer[i] = quint8(((buffer[i] ^ ScrambleKey(i)) - ScrambleShift) & 0xFF);
}

// The shift is added before the XOR; the reverse order would not be undone by RestoreSymbolBitmap.
void ScrambleSymbolBitmap(quint8 *buffer)
{
    for (int i = 0; i < SymbolBitmapSize; ++i)
        buffer[i] = quint8(((buffer[i] + ScrambleShift) & 0xFF) ^ ScrambleKey(i));
}

// Columns and rows count from 1, and positions outside the bitmap read as blank. Each byte holds
// eight pixels of one column, lowest bit on top: column 5, row 10 is bit 1 of byte 48 + 4 = 52.
bool SymbolPixel(const TSymbolBitmap &bitmap, int column, int row)
{
    if (column < 1 || column > SymbolPixels || row < 1 || row > SymbolPixels)
        return false;
    const int band = (row - 1) / 8;
    return (bitmap[band * 48 + column - 1] >> ((row - 1) % 8)) & 1;
}

void SetSymbolPixel(TSymbolBitmap &bitmap, int column, int row, bool inked)
{
    if (column < 1 || column > SymbolPixels || row < 1 || row > SymbolPixels)
        return;
    quint8 &byte = bitmap[((row - 1) / 8) * 48 + column - 1];
    const quint8 bit = quint8(1u << ((row - 1) % 8));
    byte = inked ? quint8(byte | bit) : quint8(byte & ~bit);
}

// Must run before the course code asks for a symbol name through this port.
void InstallSymbolNameLookup() { CoursesPorts.DescriptionSymbolName = SymbolNameOfCode; }

QColor SymbolGroupColour(const QString &code)
{
    const QColor black(0, 0, 0), maroon(128, 0, 0), green(0, 128, 0), blue(0, 0, 255);
    // Past the end of a short code this gives a null character, which matches no case, so such
    // codes fall through to black.
    const auto at = [&code](int i) { return i < code.size() ? code.at(i) : QChar(); };
    // The dot is needed: a code such as "10.1" also starts with 1 but stays black.
    if (at(0) == QLatin1Char('1') && at(1) == QLatin1Char('.'))
        return maroon;
    switch (at(0).unicode()) {
    case '3': return blue;
    case '4': return green;
    case '7': return QColor(255, 0, 255);
    case '9': return QColor(255, 0, 0);
    case '8':
        switch (at(2).unicode()) {
        case '2':
        case '3':
        case '8': return maroon;
        case '4':
        case '5':
        case '9': return green;
        // The fourth character separates "8.10", which is green, from "8.1", which is black.
        case '1': return at(3) == QLatin1Char('0') ? green : black;
        case '7': return blue;
        default: return black;
        }
    default: return black;
    }
}

// Gives -1 without a table or a matching line, and 0 when the line is found but its number can't
// be read.
int SymbolFontCharacter(const QString &code)
{
    if (!Files.Open || !Files.Table)
        return -1;
    QFile &table = *Files.Table;
    // Each search starts from the top, because the previous one left the position behind its last
    // line.
    if (!table.seek(0))
        FileError(table, QStringLiteral("seek error"));
    while (!table.atEnd()) {
        QByteArray bytes = table.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = FromCodePage(bytes);
        // The code fills the first six columns, padded with spaces; the seventh is skipped and the
        // number follows. A code longer than six characters never matches.
        if (TrimRightSpaces(line.left(6)) != code)
            continue;
        try {
            return int(StrToIntRound(line.mid(7).trimmed()));
        } catch (const EVeskError &) {
            return 0;
        }
    }
    return -1;
}

void DrawSymbolBitmap(QPainter &painter, const TSymbolBitmap &bitmap, int left, int top, int nx, int ny,
                      const QColor &colour)
{
    if (nx < 1 || ny < 1)
        return;
    // When shrinking, the last device row samples the last bitmap row; at ny equal to
    // SymbolPixels, row i samples row i.
    const auto sampleRow = [ny](int i) {
        return ny >= SymbolPixels ? Nearest(double(i - 1) * SymbolPixels / ny) + 1
                                  : Nearest(double(SymbolPixels) * i / ny);
    };
    // The lower limit of 1 matters at great enlargement, where the first device columns would
    // round to column 0 and come out blank.
    const auto sampleColumn = [nx](int m) { return qMax(1, Nearest(double(SymbolPixels) * m / nx)); };
    // Filled rectangles, not single pixels: PostScript and PDF renderers
    // (Ghostscript, and with it most printer drivers) drop zero-length
    // strokes, so a symbol drawn as dots prints blank. Device columns that
    // sample the same bitmap column share their rectangles.
    int m = 1;
    while (m <= nx) {
        const int column = sampleColumn(m);
        int last = m;
        while (last < nx && sampleColumn(last + 1) == column)
            ++last;
        const int x = left + m - 1, width = last - m + 1;
        int runStart = 0;
        // Goes one row beyond the bottom, which always counts as blank, so a run reaching the last
        // row is still closed and drawn. Rows 3 to 5 inked: the run starts at 3 and ends at i = 6,
        // giving a rectangle at top + 2 with height 3.
        for (int i = 1; i <= ny + 1; ++i) {
            const bool inked = i <= ny && SymbolPixel(bitmap, column, sampleRow(i));
            if (inked && runStart == 0)
                runStart = i;
            if (!inked && runStart != 0) {
                painter.fillRect(x, top + runStart - 1, width, i - runStart, colour);
                runStart = 0;
            }
        }
        m = last + 1;
    }
}

} // namespace vesk
