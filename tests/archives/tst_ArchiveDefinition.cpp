/*
 * Checks how an ArchiveDefinition travels between XML text, memory and format files, and that
 * unusable input ends in EArchiveError. The slots ending in _data supply rows to the slot of the
 * same name; the XML is mostly put together by root and parsed by fromXml. Later tests go the
 * other way: they fill a definition, write it with ToString or SaveToFile and compare what comes
 * back. The last ones fix how the path of a format file follows from its name and archive kind.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/ArchiveDefinition.h"
#include "foundation/Folders.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

namespace {

// The three texts go in with one arg call, so a percent sign in attrs or children is not taken for
// a placeholder. Nothing is escaped here: callers pass text that is already valid XML, quotes of
// the attributes included.
QString root(const QString &attrs, const QString &children = {}, const QString &name = QStringLiteral("archiveDefinition"))
{
    return QStringLiteral("<?xml version=\"1.0\"?><%1 %2>%3</%1>").arg(name, attrs, children);
}

// Starts from a fresh definition, so what the XML leaves out shows as the default. An
// EArchiveError passes through to the caller, which the failure tests rely on.
ArchiveDefinition fromXml(const QString &xml)
{
    ArchiveDefinition d;
    d.LoadFromXml(xml);
    return d;
}

} // namespace

// No slot leaves state in a member, so the tests can run alone or in another order.
class TestArchiveDefinition : public QObject {
    Q_OBJECT

private slots:
    // The values of a row must follow the order and types of the columns; a plain literal becomes
    // a QString for a text column.
    void readsRootAttributes_data()
    {
        QTest::addColumn<QString>("attrs");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("noEntry");
        QTest::newRow("no delimiter") << "fileFormat=\"delimited\"" << 1 << ";" << false << "";
        // X counts as no delimiter in a delimited format, so the semicolon takes its place. The
        // fixed row further down keeps X.
        QTest::newRow("X is no delimiter") << "fileFormat=\"delimited\" delimiter=\"X\"" << 1 << ";" << false << "";
        // The delimiter stands before the format here: the result must not depend on the order of
        // the attributes.
        QTest::newRow("tab") << "delimiter=\"{tab}\" fileFormat=\"delimited\"" << 1 << "\t" << false << "";
        // The delimiter is a single QChar, so of ",;" just the comma is kept.
        QTest::newRow("first char") << "fileFormat=\"delimited\" delimiter=\",;\"" << 1 << "," << false << "";
        // Blanks around the value and the capital Y do no harm.
        QTest::newRow("header Yes") << "fileFormat=\"delimited\" header=\" Yes \"" << 1 << ";" << true << "";
        // Not every number other than 0 switches the header on: 2 is read as false.
        QTest::newRow("header 2") << "fileFormat=\"delimited\" header=\"2\"" << 1 << ";" << false << "";
        // XML names are case-sensitive, so Header is another attribute than header and the flag is
        // expected to stay false.
        QTest::newRow("fixed keeps X") << "fileFormat=\"fixed\" noEntry=\"No entry\" Header=\"1\"" << 0 << "X" << false
                                       << "No entry";
    }
    void readsRootAttributes()
    {
        QFETCH(QString, attrs);
        const ArchiveDefinition d = fromXml(root(attrs));
        // The casts match the column types, int and QString; QTEST compares with the column of
        // that name in the current row.
        QTEST(int(d.FileFormat), "format");
        QTEST(QString(d.Delimiter), "delimiter");
        QTEST(d.Header, "header");
        QTEST(d.NoEntry, "noEntry");
    }

    void undefinedFormatFails_data()
    {
        QTest::addColumn<QString>("xml");
        // A field list does not make up for the missing format.
        QTest::newRow("missing") << root(QString(), "<field name=\"fullName\"/>");
        // The value is compared with its case: Fixed is not fixed.
        QTest::newRow("Fixed") << root("fileFormat=\"Fixed\"");
        QTest::newRow("other") << root("fileFormat=\"csv\"");
    }
    void undefinedFormatFails()
    {
        QFETCH(QString, xml);
        // Caught by hand because the message is compared too, not just the type. When nothing is
        // thrown, QFAIL ends the test.
        try {
            fromXml(xml);
            QFAIL("no error");
        } catch (const EArchiveError &e) {
            QCOMPARE(e.message(), QStringLiteral("Archive file format not specified"));
        }
    }

    void badDocumentsFail_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("empty") << QString();
        // Breaks off inside a tag.
        QTest::newRow("broken") << QStringLiteral("<archiveDefinition fileFormat=\"fixed\"><field");
        // An entity pointing to an outside file has to end in an error; its content must not turn
        // up as a field name.
        QTest::newRow("entities") << QStringLiteral(
            "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
            "<archiveDefinition fileFormat=\"fixed\"><field name=\"&x;\"/></archiveDefinition>");
    }
    void badDocumentsFail()
    {
        QFETCH(QString, xml);
        QVERIFY_THROWS_EXCEPTION(EArchiveError, fromXml(xml));
    }

    void fieldsAndStarts()
    {
        // Starts given in the file play no part; children may be named anything,
        // and the root too.
        const ArchiveDefinition d = fromXml(root(
            "fileFormat=\"fixed\"",
            "<field name=\"clubShort\" start=\"9\" width=\"5\"/><col name=\"fullName\" width=\"3.6\" start=\"1\"/>"
            "<x name=\"eCard\" width=\"abc\"/><x name=\"EmptyField\" width=\"-2\"/><x name=\"user\" width=\"99999999\"/>"
            "<x name=\"wre\" width=\"1e40\"/><x width=\"2\"/>",
            "layout"));
        // Stops the test before the loop could index past the end of a shorter list.
        QCOMPARE(d.FieldList.size(), size_t(7));
        // 3.6 is rounded to 4. Text, a negative number and numbers far too large give width 0
        // instead of an error.
        const int widths[] = {5, 4, 0, 0, 0, 0, 2};
        // Starts count from 1 and add up the widths before them: 1, 1 + 5 = 6, 6 + 4 = 10. Fields
        // of width 0 do not move the next one, so the rest stay at 10.
        const int starts[] = {1, 6, 10, 10, 10, 10, 10};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(d.FieldList[size_t(i)].width, widths[i]);
            QCOMPARE(d.FieldList[size_t(i)].start, starts[i]);
        }
        QCOMPARE(d.FieldList[1].name, QStringLiteral("fullName"));
        // A field without a name is kept, as its width still takes up room in the line.
        QVERIFY(d.FieldList[6].name.isEmpty());
    }

    void writesAndReadsBack()
    {
        ArchiveDefinition fixed;
        fixed.FileFormat = ffFixed;
        fixed.NoEntry = QStringLiteral("No entry");
        // The starts are left at 0 on purpose of the check below: they are not written, and
        // reading works them out again.
        fixed.FieldList = {{QStringLiteral("fullName"), 0, 20}, {QStringLiteral("eCard"), 0, 8}};
        const QString text = fixed.ToString();
        QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\"?><archiveDefinition ")));
        QVERIFY(!text.contains(QStringLiteral("encoding")));
        // Delimiter and header mean nothing in a fixed layout and are left out.
        QVERIFY(!text.contains(QStringLiteral("delimiter")));
        QVERIFY(!text.contains(QStringLiteral("header")));
        QVERIFY(!text.contains(QStringLiteral("start")));
        QVERIFY(text.contains(QStringLiteral("<field name=\"eCard\" width=\"8\"/>")));
        const ArchiveDefinition f2 = fromXml(text);
        QCOMPARE(int(f2.FileFormat), 0);
        QCOMPARE(f2.NoEntry, QStringLiteral("No entry"));
        QCOMPARE(f2.FieldList.size(), size_t(2));
        QCOMPARE(f2.FieldList[1].name, QStringLiteral("eCard"));
        QCOMPARE(f2.FieldList[1].width, 8);
        // 1 + 20, the width of fullName.
        QCOMPARE(f2.FieldList[1].start, 21);

        // The copy still carries the widths 20 and 8; a delimited format drops them on writing, so
        // they come back as 0.
        ArchiveDefinition delimited = fixed;
        delimited.FileFormat = ffDelimited;
        delimited.Delimiter = QLatin1Char('\t');
        delimited.Header = true;
        delimited.NoEntry.clear();
        const QString dtext = delimited.ToString();
        // Pins the order of the attributes and that an empty noEntry is written. A raw tab inside
        // an attribute would be read back as a blank by the rules of XML; {tab} survives.
        QVERIFY(dtext.contains(QStringLiteral("fileFormat=\"delimited\" delimiter=\"{tab}\" header=\"1\" noEntry=\"\"")));
        QVERIFY(dtext.contains(QStringLiteral("<field name=\"fullName\"/>")));
        const ArchiveDefinition d2 = fromXml(dtext);
        QCOMPARE(d2.Delimiter, QLatin1Char('\t'));
        QVERIFY(d2.Header);
        QCOMPARE(d2.FieldList[0].name, QStringLiteral("fullName"));
        QCOMPARE(d2.FieldList[0].width, 0);
    }

    void formatFilesInCodePage()
    {
        test::TestFolders folders;
        QDir().mkpath(GetFormatsFolder());
        const QString file = GetArchiveFormatFileName(QStringLiteral("clubs_csv"), akClubs);
        // The kind decides the ending: akClubs gives .caf.
        QCOMPARE(file, UserFolder() + QStringLiteral("/Formats/clubs_csv.caf"));
        ArchiveDefinition d;
        d.FileFormat = ffDelimited;
        d.Delimiter = QLatin1Char(',');
        d.NoEntry = QStringLiteral("Nestartuje ž");
        d.FieldList = {{QStringLiteral("clubShort"), 0, 0}};
        d.SaveToFile(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        // The letter must be stored as the bytes of the code page, which is why the raw file is
        // searched and not decoded text.
        QVERIFY(bytes.contains(ToCodePage(QStringLiteral("ž"))));
        // Lines join without separators, so a definition may be spread over many.
        QFile w(file);
        QVERIFY(w.open(QIODevice::WriteOnly));
        // The second line begins with a blank. As lines are joined without separators, that blank
        // is what keeps the two attributes apart.
        w.write("<?xml version=\"1.0\"?>\r\n<archiveDefinition fileFormat=\"delimited\"\r\n noEntry=\"-\">\r\n"
                "<field name=\"clubShort\"/>\r\n</archiveDefinition>\r\n");
        // Closing flushes the buffered bytes; the constructor below opens the same file by its
        // path.
        w.close();
        const ArchiveDefinition r(file);
        QCOMPARE(r.NoEntry, QStringLiteral("-"));
        QCOMPARE(r.FieldList.size(), size_t(1));
        // A missing file is an error, not an empty definition.
        QVERIFY_THROWS_EXCEPTION(EArchiveError, ArchiveDefinition(file + QStringLiteral(".missing")));
    }

    void formatFileNames()
    {
        test::TestFolders folders;
        // A kind without an ending of its own, here 4, gives the bare name.
        QCOMPARE(GetArchiveFormatFileName(QStringLiteral("x"), 4), GetFormatsFolder() + QStringLiteral("/x"));
        QCOMPARE(GetArchiveFormatFileName(QStringLiteral("x"), akPersons), GetFormatsFolder() + QStringLiteral("/x.paf"));
        QCOMPARE(GetArchiveFormatFileName(QStringLiteral("x"), akTeams), GetFormatsFolder() + QStringLiteral("/x.taf"));
        QCOMPARE(GetArchiveFormatFileName(QStringLiteral("x"), akCountries), GetFormatsFolder() + QStringLiteral("/x.oaf"));
        // A name must stay a plain file name: empty or blank names, the parent folder and
        // separators of either style are refused.
        for (const QString &bad : {QString(), QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("a/b"),
                                   QStringLiteral("a\\b"), QStringLiteral("  ")})
            QVERIFY_THROWS_EXCEPTION(EArchiveError, GetArchiveFormatFileName(bad, akPersons));
    }
};

// The .moc below has to be included here because the Q_OBJECT class is declared in a .cpp; it
// brings the meta-object through which Qt Test finds the slots.
VESK_TEST(TestArchiveDefinition)
#include "tst_ArchiveDefinition.moc"
