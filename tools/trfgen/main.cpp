// Builds the translation table from the sources: every GetLangText call whose
// two arguments are string literals gives a row "czech|czech|english". Rows
// of keys.trf (texts that are keys, such as "_VESKHomePage") come first and
// win over pairs with the same key.
//
//   vesk_trfgen --keys keys.trf --out VESK.TRF <source folder>...
#include "foundation/LangCells.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

struct Token {
    enum Kind { Ident, String, Punct } kind;
    QByteArray text; // identifier, punctuation or the decoded literal bytes
};

bool isIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentChar(char c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendCodePoint(QByteArray &out, uint cp)
{
    const char32_t c = cp;
    out += QString::fromUcs4(&c, 1).toUtf8();
}

// Decodes the body of an ordinary literal (between the quotes).
QByteArray unescape(const QByteArray &s)
{
    QByteArray out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            uint v = 0;
            while (i + 1 < s.size() && hexValue(s[i + 1]) >= 0)
                v = v * 16 + uint(hexValue(s[++i]));
            out += char(v & 0xFF);
            break;
        }
        case 'u':
        case 'U': {
            const int n = e == 'u' ? 4 : 8;
            uint v = 0;
            for (int k = 0; k < n && i + 1 < s.size() && hexValue(s[i + 1]) >= 0; ++k)
                v = v * 16 + uint(hexValue(s[++i]));
            appendCodePoint(out, v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                uint v = uint(e - '0');
                for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                    v = v * 8 + uint(s[++i] - '0');
                out += char(v & 0xFF);
            } else {
                out += e; // \" \' \\ \?
            }
        }
    }
    return out;
}

QList<Token> lex(const QByteArray &src)
{
    QList<Token> tokens;
    const qsizetype n = src.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            const qsizetype end = src.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < n && isIdentChar(src[j]))
                ++j;
            const QByteArray word = src.mid(i, j - i);
            const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            const bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (j < n && src[j] == '"' && raw) {
                // R"delim( ... )delim"
                const qsizetype open = src.indexOf('(', j);
                if (open < 0)
                    break;
                const QByteArray close = ')' + src.mid(j + 1, open - j - 1) + '"';
                const qsizetype end = src.indexOf(close, open + 1);
                if (end < 0)
                    break;
                tokens.append({Token::String, src.mid(open + 1, end - open - 1)});
                i = end + close.size();
            } else if (j < n && (src[j] == '"' || src[j] == '\'') && prefix) {
                i = j; // the literal follows; its prefix does not matter
            } else {
                tokens.append({Token::Ident, word});
                i = j;
            }
        } else if (c >= '0' && c <= '9') {
            // Numbers, with digit separators (1'000) and suffixes.
            while (i < n && (isIdentChar(src[i]) || src[i] == '.' || src[i] == '\''))
                ++i;
        } else if (c == '"' || c == '\'') {
            qsizetype j = i + 1;
            while (j < n && src[j] != c && src[j] != '\n') {
                if (src[j] == '\\')
                    ++j;
                ++j;
            }
            if (c == '"')
                tokens.append({Token::String, unescape(src.mid(i + 1, j - i - 1))});
            i = j + 1;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else {
            tokens.append({Token::Punct, QByteArray(1, c)});
            ++i;
        }
    }
    return tokens;
}

// One argument made of literals only: "a" "b", QStringLiteral("a"), QString("a").
std::optional<QByteArray> literalArgument(const QList<Token> &t, qsizetype &i)
{
    QByteArray value;
    bool any = false;
    while (i < t.size()) {
        if (t[i].kind == Token::String) {
            value += t[i++].text;
            any = true;
        } else if (t[i].kind == Token::Ident &&
                   (t[i].text == "QStringLiteral" || t[i].text == "QString" || t[i].text == "QLatin1String" ||
                    t[i].text == "QStringView") &&
                   i + 1 < t.size() && t[i + 1].text == "(") {
            qsizetype j = i + 2;
            const auto inner = literalArgument(t, j);
            if (!inner || j >= t.size() || t[j].text != ")")
                return std::nullopt;
            value += *inner;
            any = true;
            i = j + 1;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    return value;
}

struct Pair {
    QString czech;
    QString english;
};

QList<Pair> pairsIn(const QByteArray &src)
{
    QList<Pair> pairs;
    const QList<Token> t = lex(src);
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Ident || t[i].text != "GetLangText" || t[i + 1].text != "(")
            continue;
        qsizetype j = i + 2;
        const auto czech = literalArgument(t, j);
        if (!czech || j >= t.size() || t[j].text != ",")
            continue;
        ++j;
        const auto english = literalArgument(t, j);
        if (!english || j >= t.size() || t[j].text != ")")
            continue;
        pairs.append({QString::fromUtf8(*czech), QString::fromUtf8(*english)});
    }
    return pairs;
}

bool fitsInCell(const QString &s)
{
    return !s.contains(QLatin1Char('|')) && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
}

int usage()
{
    std::fprintf(stderr, "usage: vesk_trfgen [--keys file] --out file folder...\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString keysFile;
    QString outFile;
    QStringList folders;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--keys") && i + 1 < args.size())
            keysFile = args[++i];
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outFile = args[++i];
        else
            folders.append(args[i]);
    }
    if (outFile.isEmpty() || folders.isEmpty())
        return usage();

    QStringList rows;
    QSet<QString> keys;
    if (!keysFile.isEmpty()) {
        QFile f(keysFile);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "vesk_trfgen: cannot read %s\n", qPrintable(keysFile));
            return 1;
        }
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QString key = vesk::TrimLangCell(line.section(QLatin1Char('|'), 0, 0));
            if (!keys.contains(key)) {
                keys.insert(key);
                rows.append(line);
            }
        }
    }

    QStringList files;
    for (const QString &folder : std::as_const(folders)) {
        QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();

    // Sorted by key so the table changes only where the texts change.
    QMap<QString, QString> pairRows;
    int skipped = 0;
    for (const QString &path : std::as_const(files)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "vesk_trfgen: cannot read %s\n", qPrintable(path));
            return 1;
        }
        for (const Pair &p : pairsIn(f.readAll())) {
            const QString key = vesk::TrimLangCell(p.czech);
            if (key.isEmpty() || keys.contains(key))
                continue;
            if (!fitsInCell(p.czech) || !fitsInCell(p.english)) {
                ++skipped; // no cell can hold these; the program shows the English text
                continue;
            }
            keys.insert(key);
            // A key ("_Result_Disqualified") is no Czech text: without a row in
            // the keys file Czech shows the English text rather than the key.
            const QString english = vesk::TrimLangCell(p.english);
            const QString czech = key.startsWith(QLatin1Char('_')) && !english.isEmpty() ? english : key;
            pairRows.insert(key, key + QLatin1Char('|') + czech + QLatin1Char('|') + english);
        }
    }
    rows += pairRows.values();

    QByteArray out = "VESK|Cesky|English\n";
    for (const QString &r : std::as_const(rows))
        out += r.toUtf8() + '\n';
    QSaveFile f(outFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        std::fprintf(stderr, "vesk_trfgen: cannot write %s\n", qPrintable(outFile));
        return 1;
    }
    if (skipped)
        std::printf("vesk_trfgen: %d pairs with \"|\" or a line break left out\n", skipped);
    return 0;
}
