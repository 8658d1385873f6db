#pragma once
// The web export of the split-time analysis and its animation: the data the
// web animation player is given ("Rovanta.dat", one class data file per
// class, the map cut into 5 x 5 JPEG tiles), the photographs as JPEG
// pictures and the player's own files copied from beside the program.
//
// Map co-ordinates are written relative to the current stage's template:
// x from its left edge, y such that its top edge lies at 400 (see
// TAnimOffset). Text files are in the configured code page, lines ended by
// CR LF, fields separated by single blanks.
#include "reports/WebExport.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace vesk {

// Every blank becomes ".".
QString BlanksToDots(const QString &text);

// The program's own scrambling of the numbers of the animation files (keys
// in AnimScramble.h): the whole part, as a 16-bit number, exclusive-or the
// key modulo AnimScrambleModulus, read back signed and multiplied by
// AnimScrambleFactor; the fraction, rounded to hundredths, added back.
double ScrambleAnimValue(int key, double value);
// The value back from a scrambled one: the value rounded to hundredths for
// whole parts within -32768..32767.
double UnscrambleAnimValue(int key, double scrambled);

// The pixel bounds of map tile (i, j), column i and row j in 1..5, of a
// picture of width x height pixels. The bounds are inclusive and the last
// column and row end at the picture's size, so that neighbouring tiles share
// one pixel column or row.
struct TTileBounds {
    int X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
};
TTileBounds MapTileBounds(int width, int height, int i, int j);
// The tile's pixels; the column and row beyond the picture repeat its edge.
QImage MapTileImage(const QImage &picture, const TTileBounds &b);

// What is subtracted from map millimetres: the template's left edge and its
// top edge minus 400 (from the stage's stored template position); 0 and 0
// without a template.
struct TAnimOffset {
    double X = 0;
    double Y = 0;
};

// The stage's template as the map window shows it.
struct TMapTemplate {
    QImage Picture;
    double MmPerPixel = 0;
    double Left = 0;   // stored left edge, map mm
    double Bottom = 0; // stored bottom edge, map mm
    bool Present() const { return !Picture.isNull() && MmPerPixel > 0; }
};
// The template of CurrentStage from the map window; not Present without one.
TMapTemplate CurrentMapTemplate();
TAnimOffset AnimOffsetOf(const TMapTemplate &t);

// The player's guide page beside the program for the user's language.
QString GetGuideFileName();

// The player options of the export window.
struct TRovantaOptions {
    bool Connections = true;
    bool MoveMap = false;
    bool Legend = false;
    bool NotOrienteering = false;
    bool OneRoute = false;
    bool Hours = false;
    QString EventId;
    QString SecurityCode;
};
// The first line of "Rovanta.dat".
QString RovantaHeaderLine(const TRovantaOptions &o);

// Writes "Rovanta.dat" and the map tiles of CurrentStage into the folder,
// then the class data files of the classes of the stage. An empty folder is
// asked for first (nothing is written when that is cancelled). A file that
// cannot be written ends the export with an error box (what was written
// stays); false then.
bool WriteRovantaData(const QString &folder, const TRovantaOptions &o);
// "class_<web name>.dat" for every class of the list that has listed runs:
// its course lines, then per run in result order its route line and, for a
// run with a time, its runner line with the punches.
bool WriteClassData(const QStringList &classes, const QString &folder, const TAnimOffset &offset);

// The photographs of every competitor that has one, as
// "<folder>/<photograph's base name>.jpg". Missing pictures are skipped; the
// first failure's reason goes to error. A picture that cannot be written
// ends it, with the reason in writeError too. The number written.
int ExportFacesToJpeg(const QString &folder, QString *error = nullptr, QString *writeError = nullptr);

// Copies a file from beside the program (or from its Templates) into the
// folder when it exists; nothing when it does not. False with the reason
// when it exists and cannot be copied whole.
bool CopyProgramFileIfPresent(const QString &source, const QString &folder, QString *error = nullptr);

// The bytes as the file, written whole (replacing it); an error box and
// false when it cannot be written.
bool WriteWebTextFile(const QString &path, const QByteArray &bytes);

} // namespace vesk
