// Every file shipped beside the program is listed in the manifest with its
// source, and whatever came from outside has its licence note beside it.
#include "TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTest>

class TestShippedManifest : public QObject {
    Q_OBJECT

private slots:
    // The check runs both ways: manifest lines are tested against the built program's folder, then
    // files under the source data folder are looked up among the paths gathered.
    void everyShippedFileIsListed()
    {
        const QString bin = QStringLiteral(VESK_BIN_DIR "/");
        QFile file(bin + QStringLiteral("MANIFEST.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QHash<QString, QString> sources;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // The path ends at the first tab; the source is all that follows, further tabs
            // included.
            const QString path = line.section(QLatin1Char('\t'), 0, 0), source = line.section(QLatin1Char('\t'), 1);
            QVERIFY2(!source.trimmed().isEmpty(), qPrintable(path));
            QVERIFY2(QFileInfo(bin + path).isFile(), qPrintable(path + QStringLiteral(": listed but not shipped")));
            // A file from outside names its licence note, which is shipped too.
            if (!source.startsWith(QLatin1String("ours"))) {
                // The text after the first "see " is the note's name. A source without "see "
                // gives an empty note and fails the check; otherwise the note must lie in the same
                // folder as the file it covers.
                const QString note = source.section(QStringLiteral("see "), 1).trimmed();
                QVERIFY2(!note.isEmpty() && QFileInfo(QFileInfo(bin + path).absolutePath() + QLatin1Char('/') + note).isFile(),
                         qPrintable(path));
            }
            sources.insert(path, source);
        }
        const QString data = QStringLiteral(VESK_SOURCE_DIR "/data/");
        for (QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            // The prefix ends in a slash, so cutting its length leaves a relative path in the form
            // the manifest uses.
            const QString path = it.next().mid(data.size());
            if (path == QLatin1String("CMakeLists.txt") || path == QLatin1String("MANIFEST.txt") || path.endsWith(QLatin1String(".keep")))
                continue;
            QVERIFY2(sources.contains(path), qPrintable(path + QStringLiteral(": not in the manifest")));
        }
    }
};

VESK_TEST(TestShippedManifest)
#include "tst_ShippedManifest.moc"
