#pragma once
// Pieces shared by the web exports (the split-time analysis pages and the
// online web results): web file names and the club flags as JPEG pictures.
#include <QString>

class QImage;

namespace vesk {

// Blanks and "-" become ".", "," "_" '"' "/" "+" "'" go, Czech letters lose
// their accents.
QString MakeWebFileName(const QString &text);

// &, <, > and " as entities; a text without them stays as it is.
QString HtmlEscape(const QString &text);

// A name from the event's data as a file name inside the export folder:
// path separators and a leading dot become "_"; a plain name stays as it is.
QString WebSafeFileName(const QString &text);
// The flag picture's base name of a country code, in the folder and in the
// pages' links alike.
inline QString FlagFileName(const QString &country) { return WebSafeFileName(country); }

// A BMP picture (any pixel format) as a plain picture; null with the reason.
QImage ReadBmpPicture(const QString &source, QString *error = nullptr);
// Reads a BMP picture (any pixel format) and writes it as a JPEG picture
// with the encoder's default settings; false with the reason when either
// fails.
bool ConvertBmpToJpeg(const QString &source, const QString &target, QString *error = nullptr);
// The picture as a JPEG file written whole (see WholeFiles.h); false with
// the reason when encoding or writing fails.
bool WriteJpegWhole(const QImage &image, const QString &target, QString *error = nullptr);

// One "<flag name>.jpg" in folder per club country that has a flag picture
// "<flag name>.bmp" in the flags folder, else in the images folder (see
// FlagFileName: whatever the code holds, the picture stays in the folder).
// Gives the number of flags written; the first failure's reason goes to
// error and the rest are still tried, unless a flag could not be written:
// that ends it, with the reason in writeError too.
int ExportClubFlagsToJpeg(const QString &folder, QString *error = nullptr, QString *writeError = nullptr);

} // namespace vesk
