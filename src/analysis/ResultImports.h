#pragma once
// Result lists with split times for the analysis: printed lists read by
// fixed columns (a layout of one's own or a ready one) and Swedish split
// files of seconds. Both read a line into a buffer of 1000 characters.
#include <QString>
#include <QStringList>

namespace vesk {

// --- the line buffer, columns numbered from 1

constexpr int ImportLineSize = 1000;
// Blanks, then the line with every ":" as "."; a longer line is cut.
// The length of the line as stored.
int ReadImportLine(const QString &line);
// count characters from column; blanks past the end of the line.
QString ExtractLineChars(int column, int count);

// --- the fixed-column layout and its settings file

// Ready layouts in the order of the dialog's choice (0 self defined).
enum TReadyLayout { rlSelfDefined, rlN3Sport, rlORingen1999, rlORingen2000, rlOE2000 };

struct TFixedColumnLayout {
    QString FileName;
    int NameBegin = 0;
    int Result = 0;
    int RowSplits = 0;
    int RowComp = 0;
    int SplitWidth = 0;
    int SplitNext = 0;
    int SplitStart = 0;
    int FormatResults = 0;
    int FormatSplitTimes = 0;
    int NextClass = 3;
    int Ready = rlSelfDefined;
};

// Sets the columns a ready layout fixes; the split format and the rows
// after a class name stay.
void ApplyReadyLayout(TFixedColumnLayout &layout, int ready);
// UserFolder + "/import-txt.ini", section [ImportTXT].
QString ImportTxtIniPath();
TFixedColumnLayout ReadImportTxtSettings();
void WriteImportTxtSettings(const TFixedColumnLayout &layout);
// Empty when the layout can be imported, else the warning the dialog shows.
QString FixedColumnLayoutProblem(const TFixedColumnLayout &layout);

// --- the country list of the import folder

// Reads "countries.csv" of the import folder (code;name per line).
void LoadImportCountryList();
QString CountryCodeByName(const QString &name);

// Minutes.seconds of a column (format 0 m.ss, 1 h.mm.ss); 32000 for none.
double ParseColumnTime(const QString &text, int format);

// The list into the event for the chosen class (its ID).
void ImportFixedColumnResults(const TFixedColumnLayout &layout, qint32 classId, const QString &fileName);
// A Swedish split-time file.
void ImportSweSplitTimesFile(const QString &fileName);
// Asks for the file in the import folder, then imports it.
void ChooseSweSplitTimesFile();

} // namespace vesk
