// Builds the translation table from the sources: every pair of string
// literals that reaches GetLangText gives a row "czech|czech|english". Pairs
// are found in calls of GetLangText and DesignedText, in calls of the
// functions and lambdas that hand two of their parameters on to one of these
// (found in the sources, file by file), and in the rows of the tables whose
// members or columns such calls read (a struct with its Czech and English
// members, an array "name[][2]"). Rows of keys.trf (texts that are keys, such
// as "_VESKHomePage") come first and win over pairs with the same key.
//
//   vesk_trfgen --keys keys.trf --out VESK.TRF <source folder>...
#include "foundation/LangCells.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

struct Token {
    enum Kind { Ident, String, Punct, Number } kind;
    QByteArray text; // identifier, punctuation, number or the decoded literal bytes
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
            const qsizetype start = i;
            while (i < n && (isIdentChar(src[i]) || src[i] == '.' || src[i] == '\''))
                ++i;
            tokens.append({Token::Number, src.mid(start, i - start)});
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

bool isPunct(const Token &t, char c)
{
    return t.kind == Token::Punct && t.text.size() == 1 && t.text[0] == c;
}

bool isOpen(const Token &t) { return isPunct(t, '(') || isPunct(t, '[') || isPunct(t, '{'); }
bool isClose(const Token &t) { return isPunct(t, ')') || isPunct(t, ']') || isPunct(t, '}'); }

// The bracket closing (opening) the one at i; -1 when unbalanced.
qsizetype closing(const QList<Token> &t, qsizetype i)
{
    int depth = 0;
    for (qsizetype j = i; j < t.size(); ++j) {
        if (isOpen(t[j]))
            ++depth;
        else if (isClose(t[j]) && --depth == 0)
            return j;
    }
    return -1;
}

qsizetype opening(const QList<Token> &t, qsizetype i)
{
    int depth = 0;
    for (qsizetype j = i; j >= 0; --j) {
        if (isClose(t[j]))
            ++depth;
        else if (isOpen(t[j]) && --depth == 0)
            return j;
    }
    return -1;
}

struct Range {
    qsizetype begin;
    qsizetype end; // past the last token
};

// The comma-separated items between the bracket at open and its partner.
QList<Range> items(const QList<Token> &t, qsizetype open)
{
    QList<Range> out;
    const qsizetype close = closing(t, open);
    if (close < 0)
        return out;
    qsizetype begin = open + 1;
    int depth = 0;
    for (qsizetype j = open + 1; j < close; ++j) {
        if (isOpen(t[j]))
            ++depth;
        else if (isClose(t[j]))
            --depth;
        else if (depth == 0 && isPunct(t[j], ',')) {
            out.append({begin, j});
            begin = j + 1;
        }
    }
    if (begin < close || !out.isEmpty())
        out.append({begin, close});
    return out;
}

std::optional<QByteArray> literalIn(const QList<Token> &t, Range r)
{
    qsizetype i = r.begin;
    const auto value = literalArgument(t, i);
    if (!value || i != r.end)
        return std::nullopt;
    return value;
}

// Identifiers of the range that are not member names (after "." or "->").
QList<QByteArray> plainNames(const QList<Token> &t, Range r)
{
    QList<QByteArray> out;
    for (qsizetype j = r.begin; j < r.end; ++j)
        if (t[j].kind == Token::Ident && !(j > 0 && (isPunct(t[j - 1], '.') || isPunct(t[j - 1], '>'))))
            out.append(t[j].text);
    return out;
}

// Member names of the range (after "." or "->").
QList<QByteArray> memberNames(const QList<Token> &t, Range r)
{
    QList<QByteArray> out;
    for (qsizetype j = r.begin + 1; j < r.end; ++j)
        if (t[j].kind == Token::Ident && (isPunct(t[j - 1], '.') || isPunct(t[j - 1], '>')))
            out.append(t[j].text);
    return out;
}

// The argument positions of the Czech text and its English partner.
struct Wrapper {
    int czech = 0;
    int english = 1;
    bool operator==(const Wrapper &o) const { return czech == o.czech && english == o.english; }
};

// A function or lambda around a token: its name ("" for an unnamed lambda)
// and the names of its parameters.
struct Function {
    QByteArray name;
    QList<QByteArray> params;
    bool lambda = false;
};

QList<QByteArray> parameterNames(const QList<Token> &t, qsizetype open)
{
    QList<QByteArray> names;
    for (Range r : items(t, open)) {
        for (qsizetype j = r.begin; j < r.end; ++j)
            if (isPunct(t[j], '=')) {
                r.end = j; // a default value
                break;
            }
        QByteArray name;
        for (qsizetype j = r.begin + 1; j < r.end; ++j)
            if (t[j].kind == Token::Ident)
                name = t[j].text;
        names.append(name);
    }
    return names;
}

std::optional<Function> enclosingFunction(const QList<Token> &t, qsizetype at)
{
    static const QSet<QByteArray> qualifiers = {"const", "override", "noexcept", "mutable", "final"};
    static const QSet<QByteArray> statements = {"if", "for", "while", "switch", "catch", "return"};
    qsizetype from = at;
    for (;;) {
        qsizetype open = -1;
        int depth = 0;
        for (qsizetype j = from - 1; j >= 0 && open < 0; --j) {
            if (isPunct(t[j], '}'))
                ++depth;
            else if (isPunct(t[j], '{') && depth-- == 0)
                open = j;
        }
        if (open < 0)
            return std::nullopt;
        qsizetype j = open - 1;
        while (j >= 0 && t[j].kind == Token::Ident && qualifiers.contains(t[j].text))
            --j;
        // A trailing return type: "-> QString".
        for (qsizetype k = j; k > 0 && k > j - 8; --k)
            if (isPunct(t[k], '>') && isPunct(t[k - 1], '-')) {
                j = k - 2;
                break;
            }
        if (j > 0 && isPunct(t[j], ')')) {
            const qsizetype params = opening(t, j);
            if (params > 0 && t[params - 1].kind == Token::Ident && !statements.contains(t[params - 1].text))
                return Function{t[params - 1].text, parameterNames(t, params), false};
            if (params > 0 && isPunct(t[params - 1], ']')) {
                const qsizetype capture = opening(t, params - 1);
                Function f{QByteArray(), parameterNames(t, params), true};
                if (capture >= 2 && isPunct(t[capture - 1], '=') && t[capture - 2].kind == Token::Ident)
                    f.name = t[capture - 2].text;
                return f;
            }
        }
        from = open;
    }
}

struct Source {
    QString path;
    QList<Token> tokens;
    bool header = false;
};

// Names of the functions and lambdas that hand two of their parameters on
// as a Czech text and its English partner: file-local ones by file, and
// those declared in a header with the same parameters for every file.
struct Wrappers {
    QHash<QByteArray, Wrapper> global{{"GetLangText", {0, 1}}, {"DesignedText", {0, 1}}};
    QHash<QString, QHash<QByteArray, Wrapper>> local;

    static const Wrappers &direct()
    {
        static const Wrappers w{{{"GetLangText", {0, 1}}}, {}};
        return w;
    }

    const Wrapper *find(const QString &path, const QByteArray &name) const
    {
        const auto l = local.constFind(path);
        if (l != local.constEnd()) {
            const auto w = l->constFind(name);
            if (w != l->constEnd())
                return &*w;
        }
        const auto g = global.constFind(name);
        return g == global.constEnd() ? nullptr : &*g;
    }
};

// Calls of known wrappers in a source: the call's name token and its items.
template <typename F>
void forEachCall(const Source &s, const Wrappers &w, F f)
{
    const QList<Token> &t = s.tokens;
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Ident || !isPunct(t[i + 1], '('))
            continue;
        // Not the definition or declaration of the wrapper itself ("QString
        // L(...)"), though a statement word may stand before a call.
        static const QSet<QByteArray> statementWords = {"return", "else", "throw", "co_return", "do"};
        if (i > 0 && t[i - 1].kind == Token::Ident && !statementWords.contains(t[i - 1].text))
            continue;
        const Wrapper *wrapper = w.find(s.path, t[i].text);
        if (!wrapper)
            continue;
        const QList<Range> args = items(t, i + 1);
        if (args.size() > qMax(wrapper->czech, wrapper->english))
            f(i, *wrapper, args[wrapper->czech], args[wrapper->english]);
    }
}

bool declaredInHeaders(const QList<Source> &sources, const QByteArray &name, const QList<QByteArray> &params)
{
    for (const Source &s : sources) {
        if (!s.header)
            continue;
        const QList<Token> &t = s.tokens;
        for (qsizetype i = 0; i + 1 < t.size(); ++i)
            if (t[i].kind == Token::Ident && t[i].text == name && isPunct(t[i + 1], '(')
                && parameterNames(t, i + 1) == params)
                return true;
    }
    return false;
}

Wrappers findWrappers(const QList<Source> &sources)
{
    Wrappers w;
    // A wrapper of a wrapper is found in the next round.
    for (bool grown = true; grown;) {
        grown = false;
        for (const Source &s : sources) {
            forEachCall(s, w, [&](qsizetype at, const Wrapper &, Range czech, Range english) {
                if (literalIn(s.tokens, czech) || literalIn(s.tokens, english))
                    return;
                const std::optional<Function> f = enclosingFunction(s.tokens, at);
                if (!f || f->name.isEmpty())
                    return;
                Wrapper found{-1, -1};
                for (const QByteArray &n : plainNames(s.tokens, czech))
                    if (found.czech < 0)
                        found.czech = int(f->params.indexOf(n));
                for (const QByteArray &n : plainNames(s.tokens, english))
                    if (found.english < 0)
                        found.english = int(f->params.indexOf(n));
                if (found.czech < 0 || found.english < 0 || found.czech == found.english)
                    return;
                const bool everywhere = !f->lambda && declaredInHeaders(sources, f->name, f->params);
                QHash<QByteArray, Wrapper> &table = everywhere ? w.global : w.local[s.path];
                if (!table.contains(f->name) && !(everywhere && w.local[s.path].contains(f->name))) {
                    table.insert(f->name, found);
                    grown = true;
                }
            });
        }
    }
    return w;
}

// A table of pairs: the brace lists of a struct whose two members hold the
// Czech text and its English partner, or the {czech, english} rows of an
// array "name[][2]".
struct PairTable {
    QByteArray typeName; // "" for an unnamed struct, the array name for [][2]
    bool array = false;
    QString file;        // where an unnamed struct or the array is defined
    qsizetype at = -1;   // the "struct" token of an unnamed struct
    int czech = 0;
    int english = 1;
    int members = 2;
};

QList<PairTable> findPairTables(const QList<Source> &sources, const Wrappers &w)
{
    QSet<QPair<QByteArray, QByteArray>> memberPairs;
    QSet<QByteArray> arrays;
    for (const Source &s : sources) {
        forEachCall(s, w, [&](qsizetype, const Wrapper &, Range czech, Range english) {
            const QList<Token> &t = s.tokens;
            const QList<QByteArray> m1 = memberNames(t, czech), m2 = memberNames(t, english);
            if (!m1.isEmpty() && !m2.isEmpty() && m1.last() != m2.last())
                memberPairs.insert({m1.last(), m2.last()});
            // name[...][0] and name[...][1]
            for (qsizetype j = czech.begin; j + 3 < czech.end; ++j)
                if (t[j].kind == Token::Ident && isPunct(t[j + 1], '[')) {
                    const qsizetype c = closing(t, j + 1);
                    if (c > 0 && c + 3 <= czech.end && isPunct(t[c + 1], '[') && t[c + 2].text == "0"
                        && plainNames(t, english).contains(t[j].text))
                        arrays.insert(t[j].text);
                }
        });
    }
    QList<PairTable> tables;
    for (const Source &s : sources) {
        const QList<Token> &t = s.tokens;
        for (qsizetype i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind == Token::Ident && t[i].text == "struct") {
                qsizetype open = i + 1;
                QByteArray name;
                if (open < t.size() && t[open].kind == Token::Ident)
                    name = t[open++].text;
                if (open >= t.size() || !isPunct(t[open], '{'))
                    continue;
                const qsizetype close = closing(t, open);
                QList<QByteArray> members;
                QByteArray last;
                int depth = 0;
                bool initialiser = false; // after "=" up to the ";"
                for (qsizetype j = open + 1; j < close; ++j) {
                    if (isOpen(t[j])) {
                        ++depth;
                    } else if (isClose(t[j])) {
                        --depth;
                    } else if (depth == 0 && t[j].kind == Token::Ident && !initialiser) {
                        last = t[j].text;
                    } else if (depth == 0 && isPunct(t[j], '=')) {
                        initialiser = true;
                    } else if (depth == 0 && (isPunct(t[j], ';') || isPunct(t[j], ','))) {
                        // "const char *czech, *english;" declares two.
                        members.append(last);
                        initialiser = false;
                    }
                }
                for (const auto &mp : std::as_const(memberPairs)) {
                    const int c = int(members.indexOf(mp.first)), e = int(members.indexOf(mp.second));
                    if (c >= 0 && e >= 0)
                        tables.append({name, false, s.path, i, c, e, int(members.size())});
                }
            }
        }
    }
    for (const QByteArray &name : std::as_const(arrays))
        tables.append({name, true, QString(), -1, 0, 1, 2});
    return tables;
}

// The brace initialisers of the variables of the table's type (of the array)
// in the tokens: "T name[] = {...}", "T name{...}", "std::array<T, 3> name =
// {{...}}", "struct {...} name[] = {...}".
QList<Range> initializers(const QList<Token> &t, const PairTable &table)
{
    QList<Range> out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        qsizetype from = -1;
        if (table.array) {
            // name[...][2]
            if (t[i].kind == Token::Ident && t[i].text == table.typeName && i + 1 < t.size() && isPunct(t[i + 1], '[')) {
                const qsizetype c = closing(t, i + 1);
                if (c > 0 && c + 3 < t.size() && isPunct(t[c + 1], '[') && t[c + 2].text == "2" && isPunct(t[c + 3], ']'))
                    from = c + 4;
            }
        } else if (!table.typeName.isEmpty()) {
            if (t[i].kind == Token::Ident && t[i].text == table.typeName)
                from = i + 1;
        } else if (i == table.at && i + 1 < t.size() && isPunct(t[i + 1], '{')) {
            from = closing(t, i + 1) + 1;
            if (from <= 0)
                continue;
        }
        if (from < 0)
            continue;
        // A declaration: names, "<>", "*", "[...]", "=", then the brace.
        for (qsizetype j = from; j < t.size() && j < from + 12; ++j) {
            if (isPunct(t[j], '[')) {
                j = closing(t, j);
                if (j < 0)
                    break;
                continue;
            }
            if (isPunct(t[j], '{')) {
                const bool named = j > from && (t[j - 1].kind == Token::Ident || isPunct(t[j - 1], '=')
                                                || isPunct(t[j - 1], ']'));
                if (named)
                    out.append({j, closing(t, j) + 1});
                break;
            }
            if (!(t[j].kind == Token::Ident || t[j].kind == Token::Number || isPunct(t[j], '=') || isPunct(t[j], '*')
                  || isPunct(t[j], '>') || isPunct(t[j], ',') || isPunct(t[j], ':')))
                break;
        }
    }
    return out;
}

QList<Pair> pairsIn(const Source &s, const Wrappers &w, const QList<PairTable> &tables)
{
    QList<Pair> pairs;
    const QList<Token> &t = s.tokens;
    forEachCall(s, w, [&](qsizetype, const Wrapper &, Range czech, Range english) {
        const auto c = literalIn(t, czech), e = literalIn(t, english);
        if (c && e)
            pairs.append({QString::fromUtf8(*c), QString::fromUtf8(*e)});
    });
    // Rows of the pair tables this file initialises.
    for (const PairTable &table : tables) {
        if (!table.array && table.typeName.isEmpty() && table.file != s.path)
            continue;
        for (const Range init : initializers(t, table)) {
            for (qsizetype i = init.begin; i < init.end; ++i) {
                if (!isPunct(t[i], '{'))
                    continue;
                const qsizetype close = closing(t, i);
                bool inner = close > i;
                for (qsizetype j = i + 1; inner && j < close; ++j)
                    inner = !isPunct(t[j], '{');
                if (!inner)
                    continue;
                const QList<Range> row = items(t, i);
                if (row.size() > table.members || row.size() <= qMax(table.czech, table.english))
                    continue;
                const auto c = literalIn(t, row[table.czech]), e = literalIn(t, row[table.english]);
                if (c && e)
                    pairs.append({QString::fromUtf8(*c), QString::fromUtf8(*e)});
            }
        }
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
    QList<Source> sources;
    for (const QString &path : std::as_const(files)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "vesk_trfgen: cannot read %s\n", qPrintable(path));
            return 1;
        }
        sources.append({path, lex(f.readAll()), path.endsWith(QLatin1String(".h"))});
    }
    const Wrappers wrappers = findWrappers(sources);
    const QList<PairTable> tables = findPairTables(sources, wrappers);

    // Direct calls of GetLangText first: where two places give one Czech
    // text different English partners, the direct call's partner is the
    // table's.
    QList<Pair> pairs;
    for (const Source &source : std::as_const(sources))
        pairs += pairsIn(source, Wrappers::direct(), {});
    for (const Source &source : std::as_const(sources))
        pairs += pairsIn(source, wrappers, tables);

    // Sorted by key so the table changes only where the texts change.
    QMap<QString, QString> pairRows;
    int skipped = 0;
    for (const Pair &p : std::as_const(pairs)) {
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
