#pragma once
// The layout of an archive text file: delimited or fixed width, the
// separator, whether a header line comes first, the class text meaning "no
// start in this stage" and the columns. Kept per user in small XML format
// files in the Formats folder, one extension per archive kind.
#include "foundation/Errors.h"

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace vesk {

// A fault in an archive definition, an archive file or its layout.
class EArchiveError : public EVeskError {
public:
    explicit EArchiveError(const QString &message) : EVeskError(message) {}
};

// Bounds for what a format file may ask for: a column wider than a line
// could ever be, or more columns than any register has, is damage.
constexpr int MaxArchiveFieldWidth = 4096;
constexpr int MaxArchiveFields = 1000;

// Archive kinds: 0 persons, 1 clubs, 2 teams, 3 countries.
constexpr int akPersons = 0;
constexpr int akClubs = 1;
constexpr int akTeams = 2;
constexpr int akCountries = 3;

constexpr quint8 ffFixed = 0;
constexpr quint8 ffDelimited = 1;
constexpr quint8 ffUndefined = 2;

struct TArchiveField {
    QString name;
    qint32 start = 0;
    qint32 width = 0;
};

class ArchiveDefinition {
public:
    ArchiveDefinition() = default;
    // Filled from the format file; raises on a file that holds no definition.
    explicit ArchiveDefinition(const QString &fileName);

    void LoadFromXml(const QString &text);
    void LoadFromFile(const QString &fileName);
    QString ToString() const;
    void SaveToFile(const QString &fileName);
    void RecalcStarts();

    quint8 FileFormat = ffUndefined;
    QChar Delimiter = QLatin1Char('X'); // X: none given
    bool Header = false;
    QString NoEntry;
    std::vector<TArchiveField> FieldList;
};

QString FileFormatName(int format);
quint8 ParseFileFormat(const QString &text);
// ".paf", ".caf", ".taf", ".oaf" for kinds 0-3, else empty.
QString ArchiveFormatExtension(int kind);
// True for a format name that may become a file name in the Formats folder:
// not empty, no folder separators, not "." or "..".
bool IsValidArchiveFormatName(const QString &formatName);
// The format file of a format name and kind; raises EArchiveError for a name
// that would leave the Formats folder.
QString GetArchiveFormatFileName(const QString &formatName, int kind);

} // namespace vesk
