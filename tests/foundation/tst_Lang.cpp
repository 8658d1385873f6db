/*
 * Checks how a displayed text is chosen from a pipe-separated language table, how pairs the table
 * lacks are logged, and how the vesk_trfgen tool builds such a table from C++ sources. A lookup
 * test writes a small table into its test folder, sets the language, loads the table and compares
 * what comes back. Configuration and table are global, so they are reset between test rows. The
 * generator tests leave that state alone: they write source fixtures, run the tool as a separate
 * process and compare the rows it wrote.
 */
#include "SettingsFixtures.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using test::readFile;
using test::writeFile;

namespace {

// Loads the table text for the language.
void loadTable(const QString &folder, const QByteArray &text, int language)
{
    const QString path = folder + "/table.trf";
    writeFile(path, text);
    // The language is set before the load, and a test that changes it loads again, so no test here
    // relies on a switch taking effect in a table already loaded.
    AppConfig.Language = quint16(language);
    LoadLanguageFile(path);
}

// The rows are the edge cases that columnOfLanguage_data asks for: a padded cell, blank cells, a
// row with only its key, and a key that stands twice. The text starts with a UTF-8 byte order mark
// and has CRLF line ends. The escape for the mark ends before the x only because x is no hex
// digit; a header starting with a letter from a to f would be swallowed by it.
const QByteArray germanTable = "\xEF\xBB\xBFx|Cesky|English|Deutsch\r\n"
                               "Ahoj|Ahoj|Hello|Hallo\r\n"
                               "Prázdná|Prázdná| Empty |\r\n"
                               "Bez|  |Without|Ohne\r\n"
                               "Modrá|Modrá||Blau\r\n"
                               "Jen\r\n"
                               "Dvojí|||\r\n"
                               "Dvojí|Dvojí|Double|Doppel\r\n";

} // namespace

class TestLang : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before and cleanup after each test function, and for data-driven tests
    // around each row, so a language set by one row does not reach the next.
    void init() { AppConfig = TAppConfig(); }
    void cleanup()
    {
        // The table outlives a test unless it is emptied here. missingPairAlreadyInFile loads none
        // and needs its pairs to be absent.
        LangKeys.clear();
        LangTexts.clear();
        AppConfig = TAppConfig();
    }

    // The language number is the column index in the table: 0 is the key, 1 Cesky, 2 English, 3
    // Deutsch. The callers' English texts differ from the cells (Hello! against Hello), so a
    // result shows which of the two was used.
    void columnOfLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("expected");
        QTest::newRow("german cell") << 3 << "Ahoj" << "Hello!" << "Hallo";
        // The German cell is empty, so the English cell answers, with its blanks trimmed: " Empty
        // " becomes "Empty". The caller's x is not used.
        QTest::newRow("blank german: english column") << 3 << "Prázdná" << "x" << "Empty";
        QTest::newRow("czech column") << 1 << "Ahoj" << "Hello!" << "Ahoj";
        // A cell of blanks counts as empty. For Czech the key itself is then the text, not the
        // English cell.
        QTest::newRow("blank czech: the key") << 1 << "Bez" << "Without!" << "Bez";
        // The key is found although the call pads it with blanks, and the table's Hello wins over
        // the caller's Hello!.
        QTest::newRow("english column, padded call") << 2 << "  Ahoj " << "Hello!" << "Hello";
        QTest::newRow("blank english: caller's text") << 2 << "Modrá" << "Blue" << "Blue";
        // The row has no cells at all, so the key comes back even for German; the caller's English
        // is not used.
        QTest::newRow("only a key, german") << 3 << "Jen" << "Only" << "Jen";
        QTest::newRow("only a key, czech") << 1 << "Jen" << "Only" << "Jen";
        // The table has columns 0 to 3, so 5 lies outside. The English cell is then returned as it
        // stands, blanks included, unlike the blank German case above.
        QTest::newRow("beyond the columns: english cell") << 5 << "Prázdná" << "x" << " Empty ";
        // The first row for this key has only blank cells and the caller gives no English, so the
        // text comes from the second row. In the next case the caller's Two is taken before that
        // row is considered.
        QTest::newRow("duplicate key, first blank") << 2 << "Dvojí" << "" << "Double";
        QTest::newRow("duplicate key, caller's english wins") << 2 << "Dvojí" << "Two" << "Two";
    }
    void columnOfLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, czech);
        QFETCH(QString, english);
        QFETCH(QString, expected);
        test::TestFolders folders;
        loadTable(folders.root(), germanTable, language);
        // Names come from the header row under the same index as the language number, which also
        // shows that the byte order mark did not upset the reading.
        QCOMPARE(LanguageNames[1], QString("Cesky"));
        QCOMPARE(LanguageNames[3], QString("Deutsch"));
        QCOMPARE(GetLangText(czech, english), expected);
        QVERIFY(!QFile::exists(MissingPairsFilePath())); // hits record nothing
    }

    void missingPairRecordedOnce()
    {
        test::TestFolders folders;
        loadTable(folders.root(), germanTable, 1);
        const QString log = folders.userFolder() + "/VESK-lang.log";
        QCOMPARE(MissingPairsFilePath(), log);
        // Czech current: a pair the table lacks still shows its English text.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(GetLangText("Chybí", "Missing"), QString("Missing"));
        // Five calls leave one line. It holds the key, an empty Czech cell and the English text,
        // in the program's code page rather than UTF-8.
        QCOMPARE(readFile(log), ToCodePage("Chybí||Missing\n"));

        // Texts no table cell can hold, the text with its blanks, an empty English text.
        for (int i = 0; i < 3; ++i) {
            // A key with the separator or a line break would split a table row, yet the log must
            // still take it, and only once.
            GetLangText("a|b", "A or B");
            GetLangText("řádek\nnový", "line\nnew");
            // The padded key is logged apart from the Chybí recorded above, although a lookup
            // ignores such blanks.
            GetLangText(" Chybí ", "Missing");
            QCOMPARE(GetLangText("Jen česky", ""), QString("Jen česky"));
        }
        // Three rounds add four entries, in the order of their first call. With an empty English
        // text the line ends after the two separators.
        QCOMPARE(readFile(log), ToCodePage("Chybí||Missing\na|b||A or B\nřádek\nnový||line\nnew\n"
                                           " Chybí ||Missing\nJen česky||\n"));
    }

    void missingPairAlreadyInFile()
    {
        // A pair recorded by an earlier run is not added again.
        test::TestFolders folders;
        // The log has CRLF ends while the calls pass a bare line feed, and the Jiný line carries
        // no English text. Both must still be recognised as recorded, so the key decides and line
        // ends do not matter.
        const QByteArray earlier = ToCodePage("Staré||Old\r\nJiný|x\r\na|b||A or B\r\nřádek\r\nnový||line\r\nnew\r\n");
        writeFile(folders.userFolder() + "/VESK-lang.log", earlier);
        QCOMPARE(GetLangText("Staré", "Old"), QString("Old"));
        QCOMPARE(GetLangText("Jiný", "Other"), QString("Other"));
        GetLangText("a|b", "A or B");
        GetLangText("řádek\nnový", "line\nnew");
        // Comparing the whole file shows that nothing was appended and that the old line ends were
        // not rewritten.
        QCOMPARE(readFile(MissingPairsFilePath()), earlier);
    }

    // With true the cell of the current language is returned whole; with false the address comes
    // without path or trailing slash.
    void homePage()
    {
        test::TestFolders folders;
        loadTable(folders.root(), "x|Cesky|English\n_VESKHomePage|www.a.cz/|www.a.cz/en/\n", 2);
        QCOMPARE(GetHomePageUrl(false), QString("www.a.cz"));
        QCOMPARE(GetHomePageUrl(true), QString("www.a.cz/en/"));
        // This load must replace the earlier table, or its home page row would still answer.
        // Without the row a built-in address is returned.
        loadTable(folders.root(), "x|Cesky|English\n", 2);
        QCOMPARE(GetHomePageUrl(true), QString("www.vesklan.cz/"));
    }

    // The folders are created from the least to the most preferred, so each step shows the new one
    // winning: English alone, then Cesky before English, then the current language's own Slovensky
    // before both.
    void languageFolder()
    {
        test::TestFolders folders;
        const QString dir = folders.root() + "/Sounds";
        QDir().mkpath(dir + "/English");
        loadTable(folders.root(), "x|Cesky|English|Slovensky\n", 3);
        QCOMPARE(GetLanguageFolder(dir), dir + "/English");
        QDir().mkpath(dir + "/Cesky");
        QCOMPARE(GetLanguageFolder(dir), dir + "/Cesky");
        QDir().mkpath(dir + "/Slovensky");
        QCOMPARE(GetLanguageFolder(dir), dir + "/Slovensky");
    }

    // Czech, language 1, keeps its accents; with English current the same word loses them.
    void stripOnlyWhenForeign()
    {
        test::TestFolders folders;
        loadTable(folders.root(), "x|Cesky|English\n", 1);
        QCOMPARE(StripDiacriticsIfForeign("Řeka"), QString("Řeka"));
        loadTable(folders.root(), "x|Cesky|English\n", 2);
        QCOMPARE(StripDiacriticsIfForeign("Řeka"), QString("Reka"));
    }

    void letters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("upper");
        QTest::newRow("horse") << "Žluťoučký kůň" << "Zlutoucky kun" << "ŽLUŤOUČKÝ KŮŇ";
        QTest::newRow("river") << "Řeka" << "Reka" << "ŘEKA";
        // Upper-casing covers a fixed set of letters: č and á are raised but ä stays, although
        // removing diacritics does turn ä into a.
        QTest::newRow("umlauts") << "čáä ÄËÖÜ" << "caa AEOU" << "ČÁä ÄËÖÜ";
        // The two sets differ here as well: ô loses its accent while Ô keeps it, ĺ and ŕ are left
        // alone by both functions, and only ď and ň are raised.
        QTest::newRow("slovak") << "ľĽôÔĺĹŕŔ ďĎňŇ" << "lLoÔĺĹŕŔ dDnN" << "ľĽôÔĺĹŕŔ ĎĎŇŇ";
        // 300 letters must come back as 300, so neither function may cut a long text.
        const QString longText = QString("ř").repeated(300);
        QTest::newRow("long") << longText << QString("r").repeated(300) << QString("Ř").repeated(300);
    }
    void letters()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, upper);
        QCOMPARE(RemoveDiacritics(text), plain);
        QCOMPARE(UpperCaseCz(text), upper);
    }

    void shippedTableShowsCzech()
    {
        test::TestFolders folders;
        const QString table = QStringLiteral(VESK_BIN_DIR) + "/VESK.TRF";
        if (!QFile::exists(table))
            QSKIP("no VESK.TRF beside the program");
        QCOMPARE(LanguageFilePath(), table);
        AppConfig.Language = 1;
        LoadLanguageFile(table);
        QCOMPARE(LanguageNames[1], QString("Cesky"));
        // With Czech current a pair missing from the table would show its English text, so getting
        // the Czech one proves that the row was found.
        QCOMPARE(GetLangText("Čas běhu", "Run time"), QString("Čas běhu"));
        QCOMPARE(GetLangText("Družstvo-skóre-nezávisle", "Team-score-independently"),
                 QString("Družstvo-skóre-nezávisle"));
        QCOMPARE(GetLangTextByKey("_Mon_Monday"), QString("Po"));
        AppConfig.Language = 2;
        LoadLanguageFile(table);
        QCOMPARE(GetLangText("Čas běhu", "Run time"), QString("Run time"));
        QCOMPARE(GetLangText("_veskhelp", "vesk-en.chm"), QString("vesk-en.chm"));
        // The English results above equal the texts passed in, so a missed pair would look the
        // same there. Only the absence of the log shows that the table held them.
        QVERIFY(!QFile::exists(MissingPairsFilePath()));
    }

    void generatorTakesLiteralPairs()
    {
        const QString tool = QStringLiteral(VESK_BIN_DIR) + "/../tools/vesk_trfgen";
        if (!QFile::exists(tool))
            QSKIP("vesk_trfgen not built");
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("src/sub"));
        // The fixture as the generator sees it.
        const QByteArray source =
                   "// GetLangText(\"Komentář\", \"Comment\")\n"
                   "/* GetLangText(\"Blok\", \"Block\") */\n"
                   "auto a = GetLangText(\"Jedna\", \"One\");\n"
                   "auto b = GetLangText(QStringLiteral(\"Dvě\"), QStringLiteral(\"Two\"));\n"
                   "auto c = GetLangText(\"Tři \"\n"
                   "                     \"slova\", \"Three \" \"words\");\n"
                   "auto d = GetLangText(\"Uvozovky \\\"x\\\"\", \"Quotes \\\"x\\\"\");\n"
                   "auto e = GetLangText(czechVar, \"Skipped\");\n"
                   "auto f = GetLangText(\"Svislá|čára\", \"Pipe\");\n"
                   "auto g = GetLangText(\"Jedna\", \"Other one\");\n"
                   "auto h = GetLangText(\"\\u010cesky\", \"Czech\");\n"
                   "char q = '\"'; int n = 1'000; auto i = GetLangText(\"Po znaku\", \"After char\");\n"
                   "auto j = R\"(GetLangText(\"Raw\", \"Raw\"))\";\n"
                   "auto k = GetLangText(\"_Key\", \"Key text\");\n"
                   "auto l = GetLangText(\"_Given\", \"Given\");\n";
        // Calls in comments and in the raw string must give no row, nor may a call with a variable
        // or a key containing the separator. The quote in a character literal and the digit
        // separator in 1'000 must not be taken for the start of a string.
        writeFile(dir.filePath("src/sub/a.cpp"), source);
        // The # line is a comment. The _Given row is copied as written, and the call with the same
        // key in the source adds no second one.
        writeFile(dir.filePath("keys.trf"), "# keys\n_Given|Daný|Given\n");
        const QString out = dir.filePath("VESK.TRF");
        QCOMPARE(QProcess::execute(tool, {"--keys", dir.filePath("keys.trf"), "--out", out, dir.filePath("src")}), 0);
        QStringList rows = QString::fromUtf8(readFile(out)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.takeFirst(), QString("VESK|Cesky|English"));
        // Rows of the keys file follow the header directly, so both are taken off before the rest
        // is sorted; the order of the collected rows is not tested.
        QCOMPARE(rows.takeFirst(), QString("_Given|Daný|Given"));
        rows.sort();
        QStringList expected = {"Jedna|Jedna|One",
                                "Dvě|Dvě|Two",
                                "Tři slova|Tři slova|Three words",
                                "Uvozovky \"x\"|Uvozovky \"x\"|Quotes \"x\"",
                                "Česky|Česky|Czech",
                                "Po znaku|Po znaku|After char",
                                "_Key|Key text|Key text"};
        expected.sort();
        QCOMPARE(rows, expected);
    }

    // Pairs that reach GetLangText through the program's own wrappers and
    // tables; file-local wrappers count only in their file, and a direct call
    // gives the partner where two places differ.
    void generatorFollowsWrappersAndTables()
    {
        const QString tool = QStringLiteral(VESK_BIN_DIR) + "/../tools/vesk_trfgen";
        if (!QFile::exists(tool))
            QSKIP("vesk_trfgen not built");
        QTemporaryDir dir;
        writeFile(dir.filePath("src/a.h"), "QString Ask(const QString &czech, const QString &english, bool &answer);\n");
        writeFile(dir.filePath("src/a.cpp"),
                  "namespace {\n"
                  "QString L(const char *czech, const char *english) {\n"
                  "    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english)); }\n"
                  "QString Twice(const char *cz, const char *en) { return L(cz, en) + L(cz, en); }\n"
                  "struct TRow { const char *key; const char *czech; const char *english; int width = 0; };\n"
                  "const TRow Rows[] = {{\"k1\", \"Řádek\", \"Row\", 5}, {\"k2\", \"Sloupec\", \"Column\"}};\n"
                  "QString RowText(const TRow &r) { return GetLangText(QString::fromUtf8(r.czech), QString::fromUtf8(r.english)); }\n"
                  "struct { const char *a; const char *b; } odd[] = {{\"X1\", \"Y1\"}};\n"
                  "struct TRange { int first, last; const char *czech, *english; };\n"
                  "const std::array<TRange, 1> Ranges = {{{1, 2, \"Rozsah\", \"Range\"}}};\n"
                  "}\n"
                  "QString Ask(const QString &czech, const QString &english, bool &answer) {\n"
                  "    answer = Box(GetLangText(czech, english)); return {}; }\n"
                  "void Use(int i, bool flag) {\n"
                  "    auto a = L(\"Jedna\", \"One\");\n"
                  "    auto b = Twice(\"Dvě\", \"Two\");\n"
                  "    auto c = Ask(\"Otázka?\", \"Question?\", flag);\n"
                  "    auto button = [](const char *czech, const char *english) -> QString { return GetLangText(czech, english); };\n"
                  "    button(\"Tlačítko\", \"Button\");\n"
                  "    static const char *const headers[][2] = {{\"Název\", \"Name\"}, {\"Délka\", \"Length\"}};\n"
                  "    auto h = L(headers[i][0], headers[i][1]);\n"
                  "    auto d = DesignedText(\"Navrženo\", \"Designed\");\n"
                  "    const QStringList ports = {\"COM1\", \"COM2\"};\n"
                  "    Other(\"Nic\", \"Nothing\");\n"
                  "    auto e = L(\"Etapa\", \"Stages\");\n"
                  "}\n");
        // This file declares its own L, so the wrapper of a.cpp does not apply and Jiné gives no
        // row. Ask still counts here, and so does the TRow table, though its struct stands in
        // a.cpp.
        writeFile(dir.filePath("src/b.cpp"),
                  "QString L(int a, int b);\n"
                  "auto x = L(\"Jiné\", \"Other\");\n"
                  "auto y = Ask(\"Globální\", \"Global\", flag);\n"
                  "const TRow More[] = {{\"k3\", \"Třetí\", \"Third\", 1}};\n"
                  "auto z = GetLangText(\"Etapa\", \"Stage\");\n");
        const QString out = dir.filePath("VESK.TRF");
        // The keys file is optional: without it the header is followed by collected rows only.
        QCOMPARE(QProcess::execute(tool, {"--out", out, dir.filePath("src")}), 0);
        QStringList rows = QString::fromUtf8(readFile(out)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.takeFirst(), QString("VESK|Cesky|English"));
        rows.sort();
        QStringList expected;
        // Left out are the literals that reach no text lookup: the k1 keys, the odd table, the
        // port names and the call to Other. Etapa has Stage from the direct call, not Stages from
        // the wrapper.
        for (const char *pair : {"Jedna|One", "Dvě|Two", "Otázka?|Question?", "Tlačítko|Button", "Název|Name",
                                 "Délka|Length", "Navrženo|Designed", "Řádek|Row", "Sloupec|Column",
                                 "Globální|Global", "Třetí|Third", "Etapa|Stage", "Rozsah|Range"}) {
            const QString p = QString::fromUtf8(pair);
            // The short form is widened to a table row by repeating the key as Czech text:
            // Jedna|One becomes Jedna|Jedna|One.
            expected << p.section('|', 0, 0) + '|' + p;
        }
        expected.sort();
        QCOMPARE(rows, expected);
    }
};
VESK_TEST(TestLang)
#include "tst_Lang.moc"
