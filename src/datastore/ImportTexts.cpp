/*
 * Keeps account of what fixed-width code page fields do to imported texts, and hands out distinct
 * keys for names that would collide there. A TImportTextWatch registers itself as the current
 * watch for its lifetime; CountImportedText and TImportNames report to it, and do their work
 * silently when there is none. Summary turns the tallies into lines, which SayImportTexts shows
 * only if something changed.
 */
#include "datastore/ImportTexts.h"

#include "datastore/RecordFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"

namespace vesk {

// One pointer per thread, so an import counts only texts handled on its own thread.
thread_local TImportTextWatch *ImportTextWatchNow = nullptr;

namespace {

// "?" and the converter's SUB: the marks of a character the code page lacks.
qsizetype lossMarks(const QByteArray &bytes) { return bytes.count('?') + bytes.count('\x1A'); }
// Counts the same marks in the source text, so that Count can tell a question mark that was typed
// from one the conversion put in.
qsizetype lossMarks(const QString &text) { return text.count(QLatin1Char('?')) + text.count(QChar(0x1A)); }

// The names a summary lists before it only counts the rest.
constexpr int RenamedListed = 10;

} // namespace

void CountImportedText(const QString &text, const QByteArray &bytes, int maxLen)
{
    if (ImportTextWatchNow)
        ImportTextWatchNow->Count(text, bytes, maxLen);
}

QString StoredText(const QString &text, int width) { return ThroughCodePage(text, width); }

// Watches form a stack through m_outer, so they must end in the reverse order of their creation;
// otherwise the pointer would be set back to the wrong watch.
TImportTextWatch::TImportTextWatch() : m_outer(ImportTextWatchNow) { ImportTextWatchNow = this; }

TImportTextWatch::~TImportTextWatch()
{
    ImportTextWatchNow = m_outer;
    if (m_outer) {
        m_outer->m_cut += m_cut;
        m_outer->m_lost += m_lost;
        m_outer->m_renamed += m_renamed;
        m_outer->m_dropped += m_dropped;
    }
}

TImportTextWatch *TImportTextWatch::Active() { return ImportTextWatchNow; }

// Measures the full converted text, so a character lost beyond the cut counts too. With maxLen 4,
// "Kdo? 中" in a code page without the last character becomes the six bytes "Kdo? ?": one cut, and
// two marks less the one already in the text make one lost.
void TImportTextWatch::Count(const QString &text, const QByteArray &bytes, int maxLen)
{
    if (bytes.size() > maxLen)
        ++m_cut;
    const qsizetype marks = lossMarks(bytes);
    if (marks > 0)
        m_lost += int(qMax<qsizetype>(0, marks - lossMarks(text)));
}

void TImportTextWatch::CountText(const QString &text, int maxLen) { Count(text, ToCodePage(text), maxLen); }

void TImportTextWatch::AddRenamed(const QString &from, const QString &to)
{
    m_renamed << from + QStringLiteral(" → ") + to;
}

void TImportTextWatch::AddDropped(const QString &value) { m_dropped << value; }

QString TImportTextWatch::Summary() const
{
    QStringList lines;
    if (m_cut > 0)
        lines << GetLangText(QStringLiteral("Textů zkrácených na délku pole: %1"),
                             QStringLiteral("Texts cut to the length of their field: %1"))
                     .arg(m_cut);
    if (m_lost > 0)
        lines << GetLangText(QStringLiteral("Znaků, které kódová stránka %1 nemá, uložených jako \"?\": %2"),
                             QStringLiteral("Characters the code page %1 cannot hold, stored as \"?\": %2"))
                     .arg(CodePageName())
                     .arg(m_lost);
    // Thirteen names give the first ten followed by "and 3 more".
    const auto listed = [](const QStringList &all) {
        QString names = QStringList(all.mid(0, RenamedListed)).join(QStringLiteral(", "));
        if (all.size() > RenamedListed)
            names += GetLangText(QStringLiteral(" a %1 dalších"), QStringLiteral(" and %1 more")).arg(all.size() - RenamedListed);
        return names;
    };
    if (!m_renamed.isEmpty())
        lines << GetLangText(QStringLiteral("Přejmenováno, aby se nesloučilo s jiným záznamem: %1"),
                             QStringLiteral("Renamed so as not to merge with another record: %1"))
                     .arg(listed(m_renamed));
    if (!m_dropped.isEmpty())
        lines << GetLangText(QStringLiteral("Neuloženo, protože se nevejde do pole: %1"),
                             QStringLiteral("Not stored, as it does not fit its field: %1"))
                     .arg(listed(m_dropped));
    return lines.join(QLatin1Char('\r'));
}

void SayImportTexts(const TImportTextWatch &watch, const QString &done)
{
    if (watch.Changed())
        MyMessageDlg(QString(), done + QLatin1Char('\r') + watch.Summary(), mtWarning, mbOK);
}

TImportNames::TImportNames(int width, Qt::CaseSensitivity sameName) : m_width(width), m_sameName(sameName) {}

// Folding serves comparison only; the key that is stored keeps its own case.
QString TImportNames::compared(const QString &text) const
{
    return m_sameName == Qt::CaseSensitive ? text : text.toCaseFolded();
}

// With width 8, "Marathon A" gets "Marathon". "Marathon B" is cut to the same form, so it becomes
// "Marath~2". Asking for either name again returns its key from m_keyOfName without counting
// anything twice.
QString TImportNames::Key(const QString &name)
{
    const auto known = m_keyOfName.constFind(compared(name));
    if (known != m_keyOfName.constEnd())
        return *known;
    TImportTextWatch *watch = TImportTextWatch::Active();
    QString key = StoredText(name, m_width);
    // The loss is counted here because the key already fits its field, so writing the key later
    // would show neither a cut nor a lost character.
    if (key != name && watch)
        watch->CountText(name, m_width);
    if (m_nameOfKey.contains(compared(key))) {
        // Another name of this import is stored under this key already.
        for (int n = 2;; ++n) {
            const QString suffix = QStringLiteral("~%1").arg(n);
            // The name is shortened by the length of the suffix, so that "~10" still fits the
            // width where "~2" did. Trimming drops a space left at the cut, before the suffix.
            const QString candidate = StoredText(name, m_width - int(suffix.size())).trimmed() + suffix;
            if (!m_nameOfKey.contains(compared(candidate))) {
                key = candidate;
                break;
            }
        }
        if (watch)
            watch->AddRenamed(name, key);
    }
    // Both maps change together: the first makes the answer repeatable, the second reserves the
    // key against later names, numbered keys included.
    m_keyOfName.insert(compared(name), key);
    m_nameOfKey.insert(compared(key), name);
    return key;
}

} // namespace vesk
