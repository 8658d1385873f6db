// The help pages shipped beside the program: one per page name of the help
// list in every language, and no link between them that leads nowhere.
#include "TestMain.h"
#include "foundation/VeskConfig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vesk;

class TestHelpPages : public QObject {
    Q_OBJECT

private slots:
    void everyPageInEveryLanguage_data()
    {
        QTest::addColumn<QString>("helpFile");
        QTest::newRow("English") << QStringLiteral("vesk-en.chm");
        QTest::newRow("Czech") << QStringLiteral("vesk-cz.chm");
    }
    void everyPageInEveryLanguage()
    {
        QFETCH(QString, helpFile);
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
        // Follow the links from the contents page to every page they reach.
        const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)"));
        QStringList queue{QStringLiteral("Contents.htm")};
        QSet<QString> seen(queue.begin(), queue.end());
        while (!queue.isEmpty()) {
            const QString page = queue.takeFirst();
            QFile file(root + QLatin1Char('/') + page);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page + QStringLiteral(": missing")));
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY2(text.contains(QStringLiteral("<h1>")) && text.contains(QStringLiteral("<p>")), qPrintable(page));
            for (auto it = href.globalMatch(text); it.hasNext();) {
                const QString target = it.next().captured(1);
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
