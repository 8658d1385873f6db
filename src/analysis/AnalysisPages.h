#pragma once
// The analysis web pages of the current stage: "index.htm" listing the
// classes and one page per class with the animation player and, when asked,
// the analysis table of the class coloured by the losses. Every text from
// the event's data is escaped, so a name with "<" or "&" shows as typed.
// Pages are in the configured code page, lines ended by CR LF.
#include "analysis/AnalysisTable.h"
#include "analysis/AnalysisWeb.h"

#include <QString>
#include <QStringList>

namespace vesk {

// A colour setting (red in the low byte) as six hexadecimal digits, red
// first: 32768 gives "008000".
QString AnalysisColorText(qint32 value);

// ".php" when the marker AnimPHP.sts lies beside the program and
// Templates/statistika.php with it; ".htm" otherwise, after a message when
// only the marker is there.
QString AnalysisPageExtension();

// Every line of the template file into lines, each "%s" replaced by the
// replacement; nothing when the file cannot be read.
void CopyTemplateLines(QStringList &lines, const QString &templateFile, const QString &replacement);

struct TAnalysisPageParts {
    bool Applet = false; // the player of the animation
    bool Table = false;  // the analysis table
    bool Flags = false;  // club country flags in the table
    bool Faces = false;  // runners' photographs in the table
};

// Writes the pages of the classes into the folder, with the table's rows and
// time form of the options. The analysis run list and ClassAnalysis are as
// before afterwards. A page that cannot be written ends it with an error box
// (the pages written stay); false then.
bool WriteAnalysisWebPages(const QString &folder, const TAnalTableOptions &o, const QStringList &classes,
                           const TAnalysisPageParts &parts);

// The pages as the web export writes them: every class of the stage, the
// table's default rows with the leg loss in % (percent), the leg loss
// (lossMin) and the clock form (hours) as chosen.
bool ExportAnalysisPages(const QString &folder, bool applet, bool table, bool hours, bool lossMin, bool percent,
                         bool flags, bool faces);

// What the web export window asks for.
struct TWebAnalysisExport {
    bool Applet = true; // "Rovanta.dat", tiles, class data and the player's files
    TRovantaOptions Player;
    bool LossMin = true;
    bool Percent = false;
    bool Hours = false;
    bool Flags = false;
    bool Faces = false;
};

// The whole web export into the folder: flags and photographs as chosen, the
// animation data with the player and its guide, the pages (with the table
// unless the stage is a relay) and the page templates beside the program.
// Files missing beside the program are left out. False after an error box
// when a file cannot be written; what was written stays.
bool ExportAnalysisForWeb(const QString &folder, const TWebAnalysisExport &e);

} // namespace vesk
