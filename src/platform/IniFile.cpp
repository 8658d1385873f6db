/*
 * Holds an INI file in memory as a list of parsed lines and answers typed reads and writes of keys
 * in sections. A lookup finds the section first, and that step reloads the file if its stamp on
 * disk has changed and no edits are pending. Edits replace, insert or remove lines and leave the
 * text of the others alone, so comments and blank lines elsewhere survive a rewrite. An edit that
 * alters something ends in changed, which saves at once or leaves the lines waiting for
 * UpdateFile.
 */
#include "IniFile.h"

#include "CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vesk {

namespace {

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a value would become a new line of the file, even a new section, at the next
// load.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// parseLine ends a section name at the first ']' and a key at the first '=', so a name holding one
// would not read back; the key "a=b" is stored as "ab".
QString cleanName(const QString &name, QLatin1Char forbidden)
{
    QString n = oneLine(name);
    n.remove(forbidden);
    return n.trimmed();
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    load();
}

IniFile::Stamp IniFile::stamp() const
{
    const QFileInfo fi(m_fileName);
    return {fi.exists(), fi.exists() ? fi.size() : 0, fi.exists() ? fi.lastModified() : QDateTime()};
}

void IniFile::load() const
{
    m_lines.clear();
    m_encoding = Encoding::CodePage;
    m_crlf = false;
    // Taken before the read: a change made while reading leaves an older stamp here, and the next
    // refresh loads again.
    m_stamp = stamp();
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // Stateless makes a sequence cut off at the end an error. Bytes C3 A9 pass as UTF-8, while
        // a lone E9 fails and sends the file to the code page. Pure ASCII also counts as code page
        // text, so letters added later are written in that page.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(bytes);
        bool ascii = true;
        for (char c : std::as_const(bytes))
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (!ascii && !utf8.hasError()) {
            m_encoding = Encoding::Utf8;
            text = decoded;
        } else {
            text = FromCodePage(bytes);
        }
    }
    m_crlf = text.contains(QLatin1String("\r\n"));
    // "a\nb\n" splits into a, b and an empty piece that is no line; kept, it would add a blank
    // line at each save.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        m_lines.append(parseLine(l));
    }
}

void IniFile::refresh() const
{
    // Another writer (a second object on the same file) changed it: as the
    // profile routines do, work on what is on disk. Pending writes stay.
    if (!m_modified && stamp() != m_stamp)
        load();
}

// "[ Main ]" gives the section "Main", and so does an unclosed "[Main". "a=b=c" gives key a with
// value "b=c". Lines without '=', or starting with it, keep only their text.
IniFile::Line IniFile::parseLine(const QString &text)
{
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        line.kind = Line::Section;
        line.section = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return line;
    }
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        line.kind = Line::Key;
        line.key = t.left(eq).trimmed();
        line.value = t.mid(eq + 1).trimmed();
    }
    return line;
}

// May reload m_lines, so an index from before this call must not be used after it; findKey and
// sectionEnd do not refresh and keep the returned index valid. Of two sections with the same name
// the first is found.
int IniFile::findSection(const QString &section) const
{
    refresh();
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && same(m_lines[i].section, section))
            return i;
    return -1;
}

int IniFile::sectionEnd(int s) const
{
    int i = s + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

int IniFile::findKey(int s, const QString &key) const
{
    if (s < 0)
        return -1;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && same(m_lines[i].key, key))
            return i;
    return -1;
}

// A key with nothing after '=' gives the empty text, not def.
QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int k = findKey(findSection(section), key);
    return k < 0 ? def : m_lines[k].value;
}

// Takes decimal, "0x1F" and "$1F" (both 31), with a sign in front: "-$10" is -16. Missing, empty,
// malformed and out-of-range values give def.
int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    QString v = ReadString(section, key, QString()).trimmed();
    if (v.isEmpty())
        return def;
    bool negative = false;
    if (v.startsWith(QLatin1Char('-')) || v.startsWith(QLatin1Char('+'))) {
        negative = v.startsWith(QLatin1Char('-'));
        v.remove(0, 1);
    }
    int base = 10;
    if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        v.remove(0, 2);
    } else if (v.startsWith(QLatin1Char('$'))) {
        base = 16;
        v.remove(0, 1);
    }
    // A second sign must stop here, as toLongLong would take it: "--5" would otherwise read as 5.
    if (v.isEmpty() || !v.at(0).isLetterOrNumber())
        return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok, base);
    if (!ok)
        return def;
    const qint64 r = negative ? -n : n;
    // Hexadecimal may spell a negative 32-bit value ("$FFFFFFFF").
    if (base == 16 && !negative && r > INT_MAX && r <= qint64(UINT_MAX))
        return int(quint32(r));
    if (r < INT_MIN || r > INT_MAX)
        return def;
    return int(r);
}

// Any number but 0 is true, while a word such as "true" gives def.
bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// "2,5" reads as 2.5, but with a point present the comma stays and "1,234.5" gives def.
double IniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    QString v = ReadString(section, key, QString()).trimmed();
    if (!v.contains(QLatin1Char('.')))
        v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : def;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString sec = cleanName(section, QLatin1Char(']'));
    const QString k = cleanName(key, QLatin1Char('='));
    const QString v = oneLine(value).trimmed();
    int s = findSection(sec);
    if (s < 0) {
        Line header;
        header.kind = Line::Section;
        header.section = sec;
        header.text = QLatin1Char('[') + sec + QLatin1Char(']');
        m_lines.append(header);
        s = m_lines.size() - 1;
    }
    Line line;
    line.kind = Line::Key;
    line.value = v;
    const int existing = findKey(s, k);
    if (existing >= 0) {
        // Keep the spelling the file already has.
        line.key = m_lines[existing].key;
        // The line is rebuilt, so "Key = 5" becomes "Key=5" even when the value is equal; an
        // identical line causes no save.
        line.text = line.key + QLatin1Char('=') + v;
        if (m_lines[existing].text == line.text)
            return;
        m_lines[existing] = line;
    } else {
        line.key = k;
        line.text = k + QLatin1Char('=') + v;
        // After the section's last non-blank line, before blanks that part it from the next.
        int at = sectionEnd(s);
        // With a header, a key, a blank and the next header at 0 to 3, at goes from 3 to 2 and the
        // new key lands above the blank.
        while (at > s + 1 && m_lines[at - 1].text.trimmed().isEmpty())
            --at;
        m_lines.insert(at, line);
    }
    changed();
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, QString::number(value, 'g', 15));
}

QStringList IniFile::ReadSections() const
{
    refresh();
    QStringList r;
    for (const Line &l : m_lines)
        if (l.kind == Line::Section)
            r.append(l.section);
    return r;
}

// The pointers aim into m_lines and hold only until the next reload or edit, so the callers use
// them at once.
QList<const IniFile::Line *> IniFile::keyLines(const QString &section) const
{
    QList<const Line *> r;
    const int s = findSection(section);
    if (s < 0)
        return r;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key)
            r.append(&m_lines[i]);
    return r;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList r;
    for (const Line *l : keyLines(section))
        r.append(l->key);
    return r;
}

QStringList IniFile::ReadSectionValues(const QString &section) const
{
    QStringList r;
    for (const Line *l : keyLines(section))
        r.append(l->key + QLatin1Char('=') + l->value);
    return r;
}

bool IniFile::SectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

void IniFile::EraseSection(const QString &section)
{
    bool any = false;
    for (int s = findSection(section); s >= 0; s = findSection(section)) {
        m_lines.remove(s, sectionEnd(s) - s);
        any = true;
    }
    if (any)
        changed();
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    const int k = findKey(findSection(section), key);
    if (k < 0)
        return;
    m_lines.removeAt(k);
    changed();
}

// While m_modified is set refresh does not reload, which protects unsaved edits. With automatic
// saving a write failure throws out of the edit call itself.
void IniFile::changed()
{
    m_modified = true;
    if (m_autoSave)
        UpdateFile();
}

void IniFile::UpdateFile()
{
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const Line &l : std::as_const(m_lines))
        text += l.text + eol;

    QByteArray bytes;
    if (m_encoding == Encoding::CodePage) {
        bytes = ToCodePage(text);
        // A text the code page cannot hold is kept whole in UTF-8.
        if (FromCodePage(bytes) != text)
            m_encoding = Encoding::Utf8Bom;
    }
    if (m_encoding != Encoding::CodePage)
        bytes = (m_encoding == Encoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();

    const QString dir = QFileInfo(m_fileName).absolutePath();
    QDir().mkpath(dir);
    QSaveFile f(m_fileName);
    // Unbuffered: a buffered save file puts the file in place even when its
    // last bytes fail to reach the disk on the final flush.
    bool written = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // A short write sets no error: the rest is written again, and the
    // write that fails names its cause ("No space left on device").
    for (qint64 done = 0; written && done < bytes.size();) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        written = n > 0;
        done += n;
    }
    // QSaveFile replaces the target only in commit, so after a failed write the old file stands,
    // m_modified stays set and the save can be tried again.
    if (!written || !f.commit())
        throw IniFileError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, f.errorString()));
    m_modified = false;
    // Stamped again so that the object's own save does not look like a change by another writer.
    m_stamp = stamp();
}

} // namespace vesk
