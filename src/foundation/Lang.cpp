#include "Lang.h"
#include "LangPair.h"

#include "AppConfig.h"
#include "Errors.h"
#include "Folders.h"
#include "Identity.h"
#include "LangCells.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

namespace vesk {

QStringList LangKeys;
QStringList LangTexts;
QString LanguageNames[MaxLanguages + 1];

namespace {

// Row numbers of every key, in file order, so a lookup need not walk the table.
QHash<QString, QList<int>> g_keyRows;
// Missing pairs already recorded in this run, by file.
QSet<QString> g_recorded;
QMutex g_mutex;
qsizetype g_indexedRows = 0;

// The lists are public; should a caller have changed them, index them anew.
void rebuildIndex()
{
    g_keyRows.clear();
    const qsizetype n = qMin(LangKeys.size(), LangTexts.size());
    for (qsizetype i = 0; i < n; ++i)
        g_keyRows[LangKeys.at(i)].append(int(i));
    g_indexedRows = LangKeys.size();
}

int currentLanguage()
{
    return AppConfig.Language;
}

QString currentLanguageName()
{
    const int l = currentLanguage();
    return l >= 1 && l <= MaxLanguages ? LanguageNames[l] : QString();
}

QString normalizeBreaks(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The pairs the file of missing pairs holds, read once per file: a miss
// must not read the whole file again.
struct RecordedPairs {
    QString path;
    qint64 size = -1; // the file as read: another program may change it
    QDateTime modified;
    QString content;     // the file's text with line breaks made "\n", as read
    QSet<QString> heads; // each line's text before its first "|"
};
RecordedPairs g_pairs;

void loadRecordedPairs(const QString &path)
{
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (g_pairs.path == path && g_pairs.size == size && g_pairs.modified == modified)
        return;
    g_pairs = RecordedPairs{path, size, modified, {}, {}};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    g_pairs.content = normalizeBreaks(FromCodePage(f.readAll()));
    for (const QStringView line : QStringView(g_pairs.content).split(QLatin1Char('\n'))) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            g_pairs.heads.insert(line.left(bar).toString());
    }
}

// A line of the file that begins with the Czech text and "|" records the
// pair. A text holding "|" or a line break is looked for in the whole
// content, so it is found as well.
bool alreadyInFile(const QString &path, const QString &czech)
{
    loadRecordedPairs(path);
    const QString text = normalizeBreaks(czech);
    if (!text.contains(QLatin1Char('|')) && !text.contains(QLatin1Char('\n')))
        return g_pairs.heads.contains(text);
    const QString needle = text + QLatin1Char('|');
    return g_pairs.content.startsWith(needle) || g_pairs.content.contains(QLatin1Char('\n') + needle);
}

void recordMissing(const QString &czech, const QString &english)
{
    const QString path = MissingPairsFilePath();
    const QString id = path + QChar(0) + czech;
    if (g_recorded.contains(id))
        return;
    if (!alreadyInFile(path, czech)) {
        QDir().mkpath(UserFolder());
        QFile f(path);
        // The file is only for translators: a failure to write it must not
        // fail the caller that just wants a text.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QString line = czech + QStringLiteral("||") + english + QLatin1Char('\n');
        f.write(ToCodePage(line));
        if (!f.flush())
            return;
        f.close();
        // What was written is what a fresh read would find; after a last
        // line without its line break the file is simply read again.
        if (g_pairs.content.isEmpty() || g_pairs.content.endsWith(QLatin1Char('\n'))) {
            g_pairs.content += normalizeBreaks(FromCodePage(ToCodePage(line)));
            const QString head = normalizeBreaks(FromCodePage(ToCodePage(czech)));
            if (!head.contains(QLatin1Char('|')) && !head.contains(QLatin1Char('\n')))
                g_pairs.heads.insert(head);
            const QFileInfo info(path);
            g_pairs.size = info.size();
            g_pairs.modified = info.lastModified();
        } else {
            g_pairs.path.clear();
        }
    }
    g_recorded.insert(id);
}

} // namespace

QString LanguageFilePath()
{
    return ProgramFolder() + QLatin1Char('/') + ProductShortName + QStringLiteral(".TRF");
}

QString MissingPairsFilePath()
{
    return UserFolder() + QLatin1Char('/') + ProductShortName + QStringLiteral("-lang.log");
}

void LoadLanguageFile(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    const QStringList lines = normalizeBreaks(QString::fromUtf8(f.readAll())).split(QLatin1Char('\n'));

    QMutexLocker lock(&g_mutex);
    LangKeys.clear();
    LangTexts.clear();
    const int lang = currentLanguage();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // The split leaves an empty piece after a final line break: not a row.
        if (n == lines.size() - 1 && n > 0 && lines[n].isEmpty())
            break;
        const QStringList cells = lines[n].split(QLatin1Char('|'));
        if (n == 0) {
            for (qsizetype k = 1; k < cells.size() && k <= MaxLanguages; ++k)
                LanguageNames[k] = cells[k].left(LanguageNameLength);
            continue;
        }
        const QString key = TrimLangCell(cells[0]);
        QString text;
        if (lang >= 1 && cells.size() > lang) {
            text = TrimLangCell(cells[lang]);
            if (text.isEmpty())
                text = lang == 1 ? key : TrimLangCell(cells[2]);
        } else if (cells.size() > 2 && !TrimLangCell(cells[2]).isEmpty()) {
            text = cells[2];
        } else {
            text = key;
        }
        LangKeys.append(key);
        LangTexts.append(text);
    }
    rebuildIndex();
}

QString GetLangText(const QString &czech, const QString &english)
{
    const QString key = TrimLangCell(czech);
    QMutexLocker lock(&g_mutex);
    if (g_indexedRows != LangKeys.size() || LangTexts.size() != LangKeys.size())
        rebuildIndex();
    const auto rows = g_keyRows.constFind(key);
    if (rows != g_keyRows.constEnd()) {
        for (int i : *rows) {
            const QString &t = LangTexts.at(i).isEmpty() ? english : LangTexts.at(i);
            if (!TrimLangCell(t).isEmpty())
                return t;
        }
    }
    recordMissing(czech, english);
    return english.isEmpty() ? czech : english;
}

QString L(const char *czech, const char *english)
{
    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
}

QString GetLangTextByKey(const QString &key)
{
    return GetLangText(key, key);
}

QString CzechText(const QString &czech)
{
    return czech;
}

QString DesignedText(const char *czech, const char *english)
{
    Q_UNUSED(english);
    return QString::fromUtf8(czech);
}

QString StripDiacriticsIfForeign(const QString &text)
{
    return currentLanguageName() == QLatin1String("Cesky") ? text : RemoveDiacritics(text);
}

QString GetLanguageFolder(const QString &dir)
{
    const QString name = currentLanguageName();
    QString result = dir + QLatin1Char('/') + name;
    if (!QDir(result).exists()) {
        if (name == QLatin1String("Slovensky"))
            result = dir + QStringLiteral("/Cesky");
        if (!QDir(result).exists())
            result = dir + QStringLiteral("/English");
    }
    return result;
}

QString GetHomePageUrl(bool whole)
{
    const QString t = GetLangTextByKey(HomePageKey);
    if (t.startsWith(QLatin1Char('_')))
        return DefaultHomePage;
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    if (!whole && slash >= 0)
        return t.left(slash);
    return t;
}

QString RemoveDiacritics(const QString &text)
{
    static const QHash<QChar, QChar> plain = [] {
        const QString from = QStringLiteral("ÁÄáäČčĎďÉËĚéëěÍíĽľŇňÓÖóôöŘřŠšŤťÚÜŮúüůÝýŽž");
        const QString to = QStringLiteral("AAaaCcDdEEEeeeIiLlNnOOoooRrSsTtUUUuuuYyZz");
        QHash<QChar, QChar> h;
        for (qsizetype i = 0; i < from.size(); ++i)
            h.insert(from.at(i), to.at(i));
        return h;
    }();
    QString r = text;
    for (QChar &c : r)
        c = plain.value(c, c);
    return r;
}

QString UpperCaseCz(const QString &text)
{
    static const QString small = QStringLiteral("áéíóúýčďěňřšťůž");
    static const QString capital = QStringLiteral("ÁÉÍÓÚÝČĎĚŇŘŠŤŮŽ");
    QString r = text;
    for (QChar &c : r) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 32);
        } else {
            const qsizetype i = small.indexOf(c);
            if (i >= 0)
                c = capital.at(i);
        }
    }
    return r;
}

} // namespace vesk
