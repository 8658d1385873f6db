#pragma once
// Small text routines for imports and reports: the field splitter, padding and
// cutting to fixed widths, and fixed columns of report lines. Positions are
// 1-based and count characters.
#include <QChar>
#include <QString>
#include <QStringList>
#include <array>

namespace vesk {

// The 200 fields filled by ParseFields, numbered 1 to 200. Reading a number
// outside that range gives an empty text.
class TFields {
public:
    static constexpr int Count = 200;
    const QString &operator[](int n) const;
    void clear();
    void set(int n, const QString &value);

private:
    std::array<QString, Count + 1> m_items; // [0] unused
};
extern TFields Fields;

// Splits the line at the separator into Fields; a blank quote character means
// none. Returns the number of fields, which may exceed 200 (the rest is lost).
int ParseFields(const QString &line, QChar separator, QChar quote);
int ParseFieldsPlain(const QString &line, QChar separator);

// Each "%s" of the text in turn replaced by the next argument; %s left
// over stay as they are.
QString FormatPercentS(const QString &text, const QStringList &args);
QString Spaces(int n);
// Line breaks, tabs and every other control character as blanks: a name or a
// value of one line stays one line wherever it is written. count, when
// given, gets the number of characters replaced.
QString OneLineText(const QString &text, int *count = nullptr);
QString RepeatChar(int n, QChar c);
QString PadRight(const QString &text, int width);
QString PadLeft(const QString &text, int width);
QString PadRightCut(const QString &text, int width);
QString PadRightFit(const QString &text, int width);
QString PadLeftCut(const QString &text, int width);
QString PadLeftChar(const QString &text, QChar c, int width);
QString CenterStr(const QString &text, int width);

int PosFrom(const QString &pattern, const QString &text, int start);
int LastCharPos(QChar c, const QString &text);
QString CopyFrom(const QString &text, int position);
QString ReplaceAll(const QString &text, const QString &pattern, const QString &replacement);
QString EncodeSpaces(const QString &text);
QString TrimRightSpaces(const QString &text);
QString RemoveSpaces(const QString &text);
QString UpperCaseAscii(const QString &text);

// Report lines: column n is character n.
void PutStrAt(QString &line, const QString &text, int column);
void PutFieldLeft(QString &line, int startColumn, int endColumn, const QString &text);
void PutFieldRight(QString &line, int startColumn, int endColumn, const QString &text);

// Adds the pieces between the characters; an empty last piece is not added.
void SplitIntoList(const QString &text, QStringList &list, QChar c);
// All pieces, the last one always (even when empty).
QStringList SplitString(const QString &text, QChar c);

} // namespace vesk
