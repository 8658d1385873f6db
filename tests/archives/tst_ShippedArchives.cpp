// The archive formats and archives shipped as templates beside the program.
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/Archive.h"
#include "archives/ArchiveDefinition.h"
#include "foundation/VeskConfig.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

namespace {
// Loads the format files under Templates in the build's binary folder and looks up known values
// through two of the shipped archives. Persons are read straight from there by an Archive object
// given both paths. The country lookup takes no path, so its archive and format are first copied
// into the configured import and formats folders. A TestFolders object must exist before those
// folders are asked for, since it points them into a temporary tree.
QString Shipped(const QString &name) { return QStringLiteral(VESK_BIN_DIR "/Templates/") + name; }
} // namespace

class TestShippedArchives : public QObject {
    Q_OBJECT

private slots:
    void everyFormatLoads()
    {
        const QStringList formats = QDir(Shipped(QStringLiteral("Formats"))).entryList({"*.paf", "*.caf", "*.taf", "*.oaf"});
        // The exact count over the four extensions makes a missing folder fail here; with an empty
        // list the loop below would check nothing and pass.
        QCOMPARE(formats.size(), 5);
        for (const QString &name : formats) {
            ArchiveDefinition def;
            def.LoadFromFile(Shipped(QStringLiteral("Formats/") + name));
            QVERIFY2(def.FieldList.size() >= 4, qPrintable(name));
        }
    }

    // The shipped person archive reads through its format, Czech letters and all.
    void personArchiveReads()
    {
        test::TestFolders folders;
        Archive archive(Shipped(QStringLiteral("Imports/Persons.csv")), Shipped(QStringLiteral("Formats/Persons.paf")), 0);
        QString value;
        QVERIFY(archive.LookupField(QStringLiteral("nationalCode"), QStringLiteral("HRB9003"), QStringLiteral("lastName"), value));
        QCOMPARE(value, QStringLiteral("Horák"));
        // Here the accented text is the key, so decoding must be right for searching as well as
        // for the returned value.
        QVERIFY(archive.LookupField(QStringLiteral("lastName"), QStringLiteral("Kováčová"), QStringLiteral("countryShort"), value));
        QCOMPARE(value, QStringLiteral("SVK"));
    }

    // The countries file and its format, where the every-start copy puts them.
    void countryLookups()
    {
        test::TestFolders folders;
        QDir().mkpath(GetImportFolder());
        QDir().mkpath(GetFormatsFolder());
        // QFile::copy refuses to overwrite, so this relies on the fresh folder. The copies take
        // lower-case names.
        QVERIFY(QFile::copy(Shipped(QStringLiteral("Import/Countries.csv")), GetImportFolder() + QStringLiteral("/countries.csv")));
        QVERIFY(QFile::copy(Shipped(QStringLiteral("Formats/Countries.oaf")), GetFormatsFolder() + QStringLiteral("/countries.oaf")));
        // Lookups run both ways, from code to name and from name to code.
        const struct { const char *field, *value, *result, *expected; } cases[] = {
            {"countryShort", "CZE", "countryName", "Czechia"},
            {"countryShort", "SUI", "countryName", "Switzerland"},
            {"countryName", "Slovakia", "countryShort", "SVK"},
            {"countryName", "Germany", "countryShort", "GER"},
        };
        for (const auto &c : cases) {
            QString result;
            QVERIFY2(FindInCountryArchive(QString::fromLatin1(c.field), QString::fromLatin1(c.value),
                                          QString::fromLatin1(c.result), result), c.value);
            QCOMPARE(result, QString::fromLatin1(c.expected));
        }
    }
};

VESK_TEST(TestShippedArchives)
#include "tst_ShippedArchives.moc"
