#include "MainSession.h"
#include "TestMain.h"
#include "epunch/Tickets.h"
#include "shell/PortsCheck.h"
#include "shell/StartUp.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace vesk;

namespace {

struct THeader {
    QString path;
    QString text;
};

QList<THeader> SourceHeaders()
{
    QList<THeader> headers;
    QDirIterator it(QStringLiteral(VESK_SOURCE_DIR "/src"), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            headers.append({file.fileName(), QString::fromUtf8(file.readAll())});
    }
    return headers;
}

bool IsPortsHeader(const QString &path)
{
    static const QRegularExpression ports(QStringLiteral(R"(/src/(\w+)/(\w+)Ports\.h$)"));
    const auto m = ports.match(path);
    return m.hasMatch() && m.captured(2).compare(m.captured(1), Qt::CaseInsensitive) == 0;
}

// The members the ports headers declare, as "<Area>Ports.<Member>".
QSet<QString> DeclaredMembers(const QList<THeader> &headers)
{
    static const QRegularExpression record(QStringLiteral(R"(struct\s+T(\w+Ports)\s*\{(.*?)\n\};)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression field(QStringLiteral(R"(std::function<.*?>\s*(\w+)\s*(?:=[^;]*)?;)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QSet<QString> names;
    for (const THeader &h : headers) {
        if (!IsPortsHeader(h.path))
            continue;
        for (auto m = record.globalMatch(h.text); m.hasNext();) {
            const auto hit = m.next();
            for (auto f = field.globalMatch(hit.captured(2)); f.hasNext();)
                names << hit.captured(1) + QLatin1Char('.') + f.next().captured(1);
        }
    }
    return names;
}

// Replaceable globals declared outside the ports headers: extern
// std::function globals, also through a type alias.
QStringList GlobalsOutsidePorts(const QList<THeader> &headers)
{
    QSet<QString> aliases;
    static const QRegularExpression alias(QStringLiteral(R"(using\s+(\w+)\s*=\s*std::function)"));
    for (const THeader &h : headers)
        for (auto m = alias.globalMatch(h.text); m.hasNext();)
            aliases << m.next().captured(1);
    static const QRegularExpression global(QStringLiteral(R"(extern\s+std::function<[^;]*?>\s*(\w+)\s*;)"));
    static const QRegularExpression aliased(QStringLiteral(R"(extern\s+(\w+)\s+(\w+)\s*;)"));
    QStringList found;
    for (const THeader &h : headers) {
        if (IsPortsHeader(h.path))
            continue;
        for (auto m = global.globalMatch(h.text); m.hasNext();)
            found << m.next().captured(1);
        for (auto m = aliased.globalMatch(h.text); m.hasNext();) {
            const auto hit = m.next();
            if (aliases.contains(hit.captured(1)))
                found << hit.captured(2);
        }
    }
    found.sort();
    return found;
}

} // namespace

class TestPorts : public QObject {
    Q_OBJECT

private slots:
    // A member added to a ports header without a line in the list fails
    // here, and so does a replaceable global declared anywhere else.
    void everyPortIsDeclaredInItsAreaAndListed()
    {
        const QList<THeader> headers = SourceHeaders();
        QSet<QString> listed;
        for (const TPortMember &member : PortMembers()) {
            QVERIFY2(!listed.contains(member.Name), qPrintable(member.Name));
            listed << member.Name;
        }
        const QSet<QString> declared = DeclaredMembers(headers);
        QVERIFY(declared.size() > 50);
        QStringList missing = (declared - listed).values();
        QStringList gone = (listed - declared).values();
        missing.sort();
        gone.sort();
        QCOMPARE(missing, QStringList());
        QCOMPARE(gone, QStringList());
        QCOMPARE(GlobalsOutsidePorts(headers), QStringList());
    }

    // The composition root fills every member whose window or routine
    // exists; the list's reasons stay true: those members are still empty.
    void startUpFillsEveryPortThatHasAFiller()
    {
        test::Session s;
        InstallPorts();
        InstallMainWindowPorts(*s.form);
        QCOMPARE(UnfilledPorts(), QStringList());
        QStringList filledAnyway;
        for (const TPortMember &member : PortMembers())
            if (!member.WaitsFor.isEmpty() && member.IsSet())
                filledAnyway << member.Name;
        QCOMPARE(filledAnyway, QStringList());
        // Tickets print from the finish windows without a ticket window
        // having been opened first: the printer output is there from the start.
        TTicketDrawer *drawer = SetTicketDrawer(nullptr);
        SetTicketDrawer(drawer);
        QVERIFY(drawer);
    }
};

VESK_TEST(TestPorts)
#include "tst_Ports.moc"
