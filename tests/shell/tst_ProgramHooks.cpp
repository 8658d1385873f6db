/*
 * Compares the hooks that the headers under src declare with the list ProgramHooks() returns, and
 * checks which of them the start-up fills. The declarations are found by matching patterns against
 * the header texts, so the result depends on how a declaration is written and not on the compiler.
 * Names are the link between both sides, and they must have the same form: a plain name for a
 * global, Class::Member for a static member and instance.Member for a struct.
 */
#include "MainSession.h"
#include "TestMain.h"
#include "shell/ProgramHooks.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace vesk;

namespace {

// The hooks the headers of src declare: extern std::function globals (also
// through a type alias), static std::function members of a class, and the
// std::function members of a struct with an extern instance.
QSet<QString> DeclaredHooks()
{
    // The texts are kept because they are gone through twice: an alias may be declared in one
    // header and used in another, so the aliases of all texts must be known before names are
    // collected.
    QStringList texts;
    QDirIterator it(QStringLiteral(VESK_SOURCE_DIR "/src"), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(file.readAll());
    }
    QSet<QString> aliases;
    static const QRegularExpression alias(QStringLiteral(R"(using\s+(\w+)\s*=\s*std::function)"));
    for (const QString &text : texts)
        for (auto m = alias.globalMatch(text); m.hasNext();)
            aliases << m.next().captured(1);

    QSet<QString> names;
    // Excluding the semicolon keeps a match within one declaration, while line breaks are still
    // allowed, so a signature spread over several lines is found.
    static const QRegularExpression global(QStringLiteral(R"(extern\s+std::function<[^;]*?>\s*(\w+)\s*;)"));
    static const QRegularExpression aliased(QStringLiteral(R"(extern\s+(\w+)\s+(\w+)\s*;)"));
    static const QRegularExpression member(QStringLiteral(R"(static\s+std::function<[^;]*?>\s*(\w+)\s*;)"));
    static const QRegularExpression owner(QStringLiteral(R"(class\s+(\w+)\s*:)"));
    // The body ends at the first "};" that starts a line; an indented one inside the struct does
    // not end it.
    static const QRegularExpression record(QStringLiteral(R"(struct\s+(\w+)\s*\{(.*?)\n\};)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression field(QStringLiteral(R"(std::function<[^;]*?>\s*(\w+)\s*;)"));
    for (const QString &text : texts) {
        for (auto m = global.globalMatch(text); m.hasNext();)
            names << m.next().captured(1);
        for (auto m = aliased.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            // The pattern fits any extern variable with a one-word type, so the alias set decides
            // which of them are hooks.
            if (aliases.contains(hit.captured(1)))
                names << hit.captured(2);
        }
        for (auto m = member.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            // Goes through the class headings before the member and keeps the last one, which is
            // taken as its owner.
            QString cls;
            for (auto c = owner.globalMatch(text.left(hit.capturedStart())); c.hasNext();)
                cls = c.next().captured(1);
            names << cls + QStringLiteral("::") + hit.captured(1);
        }
        for (auto m = record.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            // A struct counts only if the same header declares an extern instance of it. The hook
            // is named after the instance, not after the type.
            const QRegularExpression instance(QStringLiteral(R"(extern\s+%1\s+(\w+)\s*;)").arg(hit.captured(1)));
            const auto declared = instance.match(text);
            if (!declared.hasMatch())
                continue;
            for (auto f = field.globalMatch(hit.captured(2)); f.hasNext();)
                names << declared.captured(1) + QLatin1Char('.') + f.next().captured(1);
        }
    }
    return names;
}

} // namespace

class TestProgramHooks : public QObject {
    Q_OBJECT

private slots:
    // A hook added to a header without a line in the list fails here.
    void everyDeclaredHookIsListed()
    {
        // Collected by hand rather than in one step, so that a name listed twice fails and is
        // shown.
        QSet<QString> listed;
        for (const TProgramHook &hook : ProgramHooks()) {
            QVERIFY2(!listed.contains(hook.Name), qPrintable(hook.Name));
            listed << hook.Name;
        }
        const QSet<QString> declared = DeclaredHooks();
        // A low number means that the folder or the patterns no longer fit the sources, which this
        // tells apart from single differences.
        QVERIFY(declared.size() > 100);
        QStringList missing = (declared - listed).values();
        QStringList gone = (listed - declared).values();
        // A QSet has no fixed order; sorting keeps the output of a failure readable and the same
        // from run to run.
        missing.sort();
        gone.sort();
        QCOMPARE(missing, QStringList());
        QCOMPARE(gone, QStringList());
    }

    // The start-up fills every hook whose window or routine exists; the
    // list's reasons stay true: those hooks are still empty.
    void startUpFillsEveryHookThatHasAFiller()
    {
        // The session supplies the main form that InstallMainWindowHooks() needs.
        test::Session s;
        InstallProgramHooks();
        InstallMainWindowHooks(*s.form);
        QCOMPARE(UnfilledProgramHooks(), QStringList());
        QStringList filledAnyway;
        // A non-empty MayStayEmpty is the reason why a hook has no filler. Once such a hook is
        // set, the reason is out of date and its name is reported.
        for (const TProgramHook &hook : ProgramHooks())
            if (!hook.MayStayEmpty.isEmpty() && hook.IsSet())
                filledAnyway << hook.Name;
        QCOMPARE(filledAnyway, QStringList());
    }
};

VESK_TEST(TestProgramHooks)
#include "tst_ProgramHooks.moc"
