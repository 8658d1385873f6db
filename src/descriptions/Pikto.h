#pragma once
// The IOF description symbols: the symbol file "SYMBOLS.DAT" (one bitmap per
// symbol), the symbol names of the user's language ("SYM_NAME.CZE",
// "SYM_NAME.SVK", "SYM_NAME.ENG"), "FONT.DAT" and "PIKT_DEF.CFG" (character
// numbers for drawing the symbols with a symbol font). All lie beside the
// program and are only read. The record files have no header; their strings
// are a length byte followed by the maximum number of characters.
#include <QColor>
#include <QString>

#include <array>

class QPainter;

namespace vesk {

// SYMBOLS.DAT, 303 bytes per record.
constexpr int SymbolRecSize = 303;
constexpr int SymbolBitmapSize = 288;
constexpr int SymbolGroupOffset = 288; // byte: palette group
constexpr int SymbolCodeOffset = 289;  // length byte + 13
constexpr int SymbolCodeMax = 13;

// SYM_NAME.*, 41 bytes per record.
constexpr int SymbolNameRecSize = 41;
constexpr int SymbolKeyOffset = 0; // length byte + 3
constexpr int SymbolKeyMax = 3;
constexpr int SymbolNameOffset = 4; // length byte + 22
constexpr int SymbolNameMax = 22;
constexpr int SymbolNameCodeOffset = 27; // length byte + 13

// FONT.DAT: opened with the others, never read.
constexpr int SymbolFontRecSize = 104;

// Codes are kept to 7 characters in the control records and CurrentSymbol.
constexpr int SymbolCodeKept = 7;
constexpr int SymbolPixels = 48;

using TSymbolBitmap = std::array<quint8, SymbolBitmapSize>;

// The symbol LoadSymbol loaded last.
struct TCurrentSymbol {
    QString Code; // at most 7 characters
    QString Key;  // at most 3
    QString Name; // at most 22
    TSymbolBitmap Bitmap{};
    quint8 Group = 0;
};
extern TCurrentSymbol CurrentSymbol;

// The name file of the user's language; the main window sets it.
extern QString SymbolNameFile;

// Opens the four files in the program folder; nothing when they are open.
// Raises EInOutError when SYMBOLS.DAT cannot be read. A byte sum that does not
// match the delivered file, or a file that ends in a broken record, is
// reported in an error box; the whole records are used all the same. Missing
// name, font and font-table files count as empty: the program folder is
// never written.
void OpenPiktoFiles();
void ClosePiktoFiles();
bool PiktoFilesOpen();

// The sum of all bytes of the delivered SYMBOLS.DAT, modulo 256.
extern quint8 SymbolFileCheckValue;

// Lookups answer "nothing" while the files are closed; a read that fails
// raises EInOutError.

// Record number (from 1) of the first symbol record with that code, or -1.
// The symbol file then stands at that record, so ReadSymbolRecord reads it.
int FindSymbolRecord(const QString &code);
// Reads the symbol record at the file position and moves past it.
void ReadSymbolRecord(quint8 *record);
// Finds the code and restores its bitmap; false (bitmap cleared) when absent.
bool ReadSymbolBitmap(const QString &code, TSymbolBitmap &bitmap, quint8 *group = nullptr);

enum TSymbolNameField { snKey = 1, snName = 2, snCode = 3 };
// Record number of the first name record whose field equals the text exactly;
// -1 when none or when the text is empty.
int FindSymbolName(const QString &text, int field);
int FindSymbolNameByKey(const QString &key);
int FindSymbolNameByName(const QString &name);
int FindSymbolNameByCode(const QString &code);

enum TSymbolFile { sfNames = 0, sfSymbols = 1 };
// Name file: field 1 key, 2 name, 3 code. Symbol file: field 1 code, 2 the
// palette group as a number. "" for a record that does not exist.
QString ReadSymbolField(int recNo, TSymbolFile file, int field);
// The name of the code in the user's language, "" when the name file lacks it.
QString SymbolNameOfCode(const QString &code);
int SymbolNameCount();
int SymbolRecordCount();

enum TSymbolLookup { slCode = 1, slKey = 2, slName = 3, slRecord = 4 };
// Loads CurrentSymbol through the name file; cleared when nothing is found.
void LoadSymbol(const QString &text, int by);
void LoadSymbolByCode(const QString &code);
void ClearCurrentSymbol();

// The stored bitmaps are scrambled; restoring works in place on the first
// 288 bytes of a record. Scrambling is the reverse, for preparing a file.
void RestoreSymbolBitmap(quint8 *buffer);
void ScrambleSymbolBitmap(quint8 *buffer);
// Column and row 1..48; false outside.
bool SymbolPixel(const TSymbolBitmap &bitmap, int column, int row);
void SetSymbolPixel(TSymbolBitmap &bitmap, int column, int row, bool inked);

// Lets the text descriptions of the point objects name their symbols.
void InstallSymbolNameLookup();

// Colour of a symbol when descriptions are coloured by symbol group.
QColor SymbolGroupColour(const QString &code);

// The character number PIKT_DEF.CFG gives the code (the first matching line),
// -1 when no line has it.
int SymbolFontCharacter(const QString &code);

// Draws a bitmap into nx x ny device pixels from (left, top), sampled per
// device pixel, as filled rectangles of its inked runs (the same picture the
// pixel and the run forms of the settings gave, and one that every print path
// keeps).
void DrawSymbolBitmap(QPainter &painter, const TSymbolBitmap &bitmap, int left, int top, int nx, int ny,
                      const QColor &colour);

} // namespace vesk
