// The help pages shipped beside the program: one per page name of the help
// list in every language, each a well-formed page of its own language with a
// heading and sections that hold text, and no link between them that leads
// nowhere.
#include "TestMain.h"
#include "foundation/VeskConfig.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

using namespace vesk;

namespace {

struct TPageShape {
    QString error; // empty when the page is well formed
    QString lang;
    QString title;
    int headings = 0;      // h1
    int sections = 0;      // h2
    int emptySections = 0; // h2 without text before the next h2 or the end
    QStringList links;     // href values
};

TPageShape readPage(const QString &path)
{
    TPageShape shape;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        shape.error = QStringLiteral("missing");
        return shape;
    }
    QXmlStreamReader xml(&file);
    QString inElement;
    bool sectionHasText = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            if (name == QLatin1String("html"))
                shape.lang = xml.attributes().value(QLatin1String("lang")).toString();
            else if (name == QLatin1String("h1"))
                ++shape.headings;
            else if (name == QLatin1String("h2")) {
                if (!sectionHasText)
                    ++shape.emptySections;
                ++shape.sections;
                sectionHasText = false;
            } else if (name == QLatin1String("a") && xml.attributes().hasAttribute(QLatin1String("href")))
                shape.links << xml.attributes().value(QLatin1String("href")).toString();
            inElement = name;
        } else if (xml.isEndElement()) {
            inElement.clear();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            if (inElement == QLatin1String("title"))
                shape.title += xml.text().toString().trimmed();
            else if (inElement != QLatin1String("h2"))
                sectionHasText = true;
        }
    }
    if (!sectionHasText)
        ++shape.emptySections;
    if (xml.hasError())
        shape.error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return shape;
}

} // namespace

class TestHelpPages : public QObject {
    Q_OBJECT

private slots:
    void everyPageInEveryLanguage_data()
    {
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << QStringLiteral("vesk-en.chm") << QStringLiteral("en");
        QTest::newRow("Czech") << QStringLiteral("vesk-cz.chm") << QStringLiteral("cs");
    }
    void everyPageInEveryLanguage()
    {
        QFETCH(QString, helpFile);
        QFETCH(QString, lang);
        HelpFile = QStringLiteral(VESK_BIN_DIR "/") + helpFile;
        QString folder;
        QSet<QString> names;
        for (int context = 0; context <= 1000; ++context) {
            const QString topic = GetHelpTopicFile(context);
            folder = topic.section(QLatin1Char('/'), 0, 0);
            if (const QString page = topic.section(QLatin1Char('/'), 1); !page.isEmpty())
                names.insert(page);
        }
        HelpFile.clear();
        const QString root = QStringLiteral(VESK_BIN_DIR "/") + folder;
        QCOMPARE(names.size(), 79);
        // Follow the links from the contents page to every page they reach;
        // every page is a page of its language that explains in sections.
        QStringList queue{QStringLiteral("Contents.htm")};
        QSet<QString> seen(queue.begin(), queue.end());
        while (!queue.isEmpty()) {
            const QString page = queue.takeFirst();
            const TPageShape shape = readPage(root + QLatin1Char('/') + page);
            QVERIFY2(shape.error.isEmpty(), qPrintable(page + QStringLiteral(": ") + shape.error));
            QVERIFY2(shape.lang == lang, qPrintable(page + QStringLiteral(": language ") + shape.lang));
            QVERIFY2(!shape.title.isEmpty(), qPrintable(page + QStringLiteral(": no title")));
            QVERIFY2(shape.headings == 1, qPrintable(page + QStringLiteral(": not one heading")));
            QVERIFY2(shape.sections >= 3, qPrintable(page + QStringLiteral(": fewer than three sections")));
            QVERIFY2(shape.emptySections == 0, qPrintable(page + QStringLiteral(": a section without text")));
            for (QString target : shape.links) {
                target = target.section(QLatin1Char('#'), 0, 0);
                if (target.isEmpty())
                    continue;
                QVERIFY2(!target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char(':')),
                         qPrintable(page + QStringLiteral(" links outside: ") + target));
                if (!seen.contains(target)) {
                    seen.insert(target);
                    queue << target;
                }
            }
        }
        // Every page of the list is reached, and nothing else lies there.
        QCOMPARE(seen, names);
        const QStringList files = QDir(root).entryList(QDir::Files);
        QCOMPARE(QSet<QString>(files.begin(), files.end()), names);
    }
};

VESK_TEST(TestHelpPages)
#include "tst_HelpPages.moc"
