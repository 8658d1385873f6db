#pragma once
// Windows profile ini files: case-insensitive sections and keys, the rest of
// the line (trimmed) as the value, booleans as 1/0, line order, comments and
// unknown lines kept. Reads 8-bit files in the configured code page and UTF-8
// files as UTF-8 and writes them back in the same encoding.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vesk {

// The ini file could not be written.
class IniFileError : public std::runtime_error {
public:
    explicit IniFileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty one. By
    // default every write is saved at once, as the profile routines do.
    explicit IniFile(const QString &fileName);

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, "0x"/"$" hexadecimal; anything else gives def.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // A number other than 0 is true; no number gives def.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // "." as decimal point ("," accepted); no number gives def.
    double ReadFloat(const QString &section, const QString &key, double def) const;

    // Line breaks in texts become blanks, so a value can never add lines.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);

    QStringList ReadSections() const;
    // Key names of the section in file order.
    QStringList ReadSection(const QString &section) const;
    // "key=value" lines of the section in file order.
    QStringList ReadSectionValues(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

    // Off: writes stay in memory until UpdateFile (for writing many keys).
    void SetAutoSave(bool on) { m_autoSave = on; }
    bool Modified() const { return m_modified; }
    // Saves the file (atomically); throws IniFileError when it cannot.
    void UpdateFile();

private:
    enum class Encoding { CodePage, Utf8, Utf8Bom };
    struct Line {
        QString text;
        QString section; // for a section header: its name
        QString key;     // for a key line: its name
        QString value;
        enum Kind { Other, Section, Key } kind = Other;
    };

    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator!=(const Stamp &o) const
        {
            return exists != o.exists || size != o.size || modified != o.modified;
        }
    };

    static Line parseLine(const QString &text);
    Stamp stamp() const;
    void load() const;
    void refresh() const;
    int findSection(const QString &section) const;
    // Index of the key line in the section starting at header index s, or -1.
    int findKey(int s, const QString &key) const;
    int sectionEnd(int s) const;
    QList<const Line *> keyLines(const QString &section) const;
    void changed();

    QString m_fileName;
    // What the file held when last read or written; reloaded when it changed.
    mutable QList<Line> m_lines;
    mutable Encoding m_encoding = Encoding::CodePage;
    mutable bool m_crlf = false;
    mutable Stamp m_stamp;
    bool m_autoSave = true;
    bool m_modified = false;
};

} // namespace vesk
