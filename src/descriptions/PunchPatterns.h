#pragma once
// Pin-punch patterns: up to 25 pins in a 5 x 5 grid, kept as named records in
// "PUNCHES.DAT" (29 bytes each, no header; the record number is the pattern's
// number). A point object names the pattern of its punch; the assignment of
// patterns to controls travels in "*.PUN" text files.
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace vesk {

constexpr int PunchRecSize = 29;
constexpr int PunchNameMax = 3;  // length byte at 0, name at 1
constexpr int PunchPinsOffset = 4; // 25 bytes, row by row
constexpr int PunchGrid = 5;
constexpr int PunchPinCount = PunchGrid * PunchGrid;

using TPunchPatternRec = std::array<quint8, PunchRecSize>;

// Name of the record; a length byte above 3 is read as 3.
QString PunchPatternName(const TPunchPatternRec &rec);
// Row and column 1..5.
bool PunchPin(const TPunchPatternRec &rec, int row, int column);
// A record with that name and pins (byte 1 for a pin); the name is cut to 3
// bytes of the code page, the bytes after it are zero.
TPunchPatternRec MakePunchPattern(const QString &name, const std::array<bool, PunchPinCount> &pins);

// The pattern file of the program: PUNCHES.DAT in the per-user configuration
// folder (the patterns are the user's own, kept across events), whatever the
// case of its letters.
QString PunchPatternFile();
QString PunchPatternBackupFile(); // PUNCHES.~DA beside it
// The program's own small set, shipped as PUNCHES.DAT beside the program: the
// patterns the cards and the choice use until the user has a file of his own,
// and the start of that file when the editor makes it.
std::vector<TPunchPatternRec> DefaultPunchPatterns();
QString ShippedPunchPatternFile();
// The file the patterns are read from: the user's, else the shipped set; ""
// when there is neither.
QString PunchPatternSource();
// The word for cards drawn without any pattern file.
QString NoPunchPatternsText();

// The whole records of a pattern file; false when it cannot be opened or
// read. brokenTail tells that the file ends in an incomplete record, which is
// not read.
bool ReadPunchPatterns(const QString &path, std::vector<TPunchPatternRec> &records, bool *brokenTail = nullptr);

// The patterns of one file as the editor keeps them: every change is written
// to a temporary file first and then takes the place of the file, so a failed
// write leaves the user's file as it was. Raises EInOutError for a file that
// cannot be read or written, and refuses to change a file that ends in an
// incomplete record.
class TPunchPatternFile {
public:
    // Creates the file empty when it does not exist.
    explicit TPunchPatternFile(const QString &path);
    QString Path() const { return m_path; }
    int Count() const { return int(m_records.size()); }
    // n from 1.
    const TPunchPatternRec &Record(int n) const { return m_records.at(size_t(n - 1)); }
    // First record with that name exactly, or -1.
    int FindByName(const QString &name) const;
    // Writes the record as number n: over an existing one, or appended when n
    // is Count() + 1.
    void Write(int n, const TPunchPatternRec &rec);
    // Removes every record with that name; the file as it was stays as
    // PUNCHES.~DA beside it.
    void DeleteName(const QString &name);
    void Reload();

private:
    void CheckWhole() const;
    QString m_path;
    std::vector<TPunchPatternRec> m_records;
    bool m_brokenTail = false;
};

enum TPunchLookup { plByNumber = 0, plByName = 1 };
// Draws the pattern of PUNCHES.DAT named by id (a record number or a name)
// into the box of width x height pixels at (x, y): black pins of 1/11 of the
// box with gaps of the same size, mirrored (column 1 on the right). Nothing
// for an empty id, an unknown pattern or a file that cannot be read.
void DrawPunchPattern(int x, int y, QPainter *canvas, int lookup, int height, int width, const QString &id);

// Name of pattern n of PUNCHES.DAT; "" beyond the last one, "-1" when the
// file cannot be read.
QString PunchPatternNameAt(int n);

// The *.PUN lines: every point object of the event that is a control (31-599),
// in index order, "nnn ppp" with the number right-aligned and the name padded.
QStringList ControlPunchPatternLines();
// Writes those lines in the code page with CR LF; the file is replaced only
// when it was written whole.
void WriteControlPunchPatterns(const QString &path);
// Gives the controls of the current stage the patterns of the file's lines;
// lines of other numbers or of controls the stage lacks are skipped. Returns
// the number of controls changed.
int ReadControlPunchPatterns(const QString &path);
// The two menu commands: ask for the file in the user's data root.
void ExportControlPunchPatterns();
void ImportControlPunchPatterns();

} // namespace vesk
