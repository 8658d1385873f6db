#pragma once
// Pieces shared by the web exports (the split-time analysis pages and the
// online web results): web file names and the club flags as JPEG pictures.
#include <QString>

namespace vesk {

// Blanks and "-" become ".", "," "_" '"' "/" "+" "'" go, Czech letters lose
// their accents.
QString MakeWebFileName(const QString &text);

// Reads a BMP picture (any pixel format) and writes it as a JPEG picture;
// false with the reason when either fails.
bool ConvertBmpToJpeg(const QString &source, const QString &target, QString *error = nullptr);

// One "<Country>.jpg" in folder per club record whose country has a flag
// picture "<Country>.bmp" in the flags folder, else in the images folder. A
// country code that is no plain name (a separator, a leading dot) is
// skipped. Gives the number of flags written; the first failure's reason
// goes to error and the rest are still tried.
int ExportClubFlagsToJpeg(const QString &folder, QString *error = nullptr);

} // namespace vesk
