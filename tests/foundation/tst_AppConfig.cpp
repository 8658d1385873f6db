/*
 * Runs the settings, folder and help code against folders supplied by TestFolders. The tests share
 * the global AppConfig, which is reset around each of them, and steer the program through
 * environment variables such as VESK_PROGRAM_FOLDER. A typical test sets up its folders, fills
 * AppConfig or an ini file, calls the read or write function and then checks both the struct and
 * the bytes on disk. TestFolders has to come first, because the ini and data paths are compared
 * with what it hands out.
 */
#include "SettingsFixtures.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/Desktop.h"
#include "foundation/Prompts.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

using namespace vesk;
using test::ownProgramFolder;
using test::readFile;
using test::writeFile;

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function and data row, so values put
    // into the global AppConfig by one test can't leak into the next, even when a check fails
    // halfway.
    void init() { AppConfig = TAppConfig(); }
    void cleanup() { AppConfig = TAppConfig(); }

    // With neither a user ini nor a template to read, ReadAppConfig() returns false but still
    // fills AppConfig with the defaults.
    void defaultsWithoutAnyIni()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        // Values other than the defaults, so the checks below prove that the failed read really
        // resets them: Language goes from 7 back to 2.
        AppConfig.Language = 7;
        AppConfig.FontGrid.Name = "x";
        QVERIFY(!ReadAppConfig());
        const TAppConfig &c = AppConfig;
        QCOMPARE(c.Language, quint16(2));
        QVERIFY(c.Backup && c.LoadLastFile && c.FirstStart);
        QCOMPARE(c.ReportMarginLeft, qint16(10));
        QCOMPARE(c.ReportMarginRight, qint16(10));
        QCOMPARE(c.FontArial, QString("Arial Narrow"));
        QCOMPARE(c.FontCourier, QString("Courier New"));
        for (const TAppFont *f : {&c.FontGrid, &c.FontScreen}) {
            QCOMPARE(f->Name, QString("MS Sans Serif"));
            QCOMPARE(f->Height, 8);
            QCOMPARE(f->CharSet, 1);
            QVERIFY(!f->Bold && !f->Italic && !f->Underline && !f->StrikeOut);
        }
        QCOMPARE(c.DataFolder, QString("Data"));
        QVERIFY(!QFile::exists(UserIniPath())); // reading writes nothing
    }

    // The installed template gives the windows a readable font on the first start.
    void shippedTemplateFonts()
    {
        test::TestFolders folders;
        // ownProgramFolder() is deliberately not called here, as the test is about the template of
        // the real program folder. Without one there is nothing to check.
        if (!QFile::exists(IniTemplateFile()))
            QSKIP("no template beside the program");
        QVERIFY(ReadAppConfig());
        for (const TAppFont *f : {&AppConfig.FontGrid, &AppConfig.FontScreen})
            QCOMPARE(f->toQFont().pixelSize(), 11);
    }

    // Round trip through the user ini: the text is checked first, then a fresh AppConfig is filled
    // from it.
    void writtenSettingsReadBack()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        AppConfig.Language = 1;
        AppConfig.Backup = false;
        AppConfig.ReportMarginLeft = 25;
        AppConfig.ReportMarginRight = -3;
        // 7 + 300 = 307 characters, more than the 255 that come back below.
        AppConfig.LastFile1 = QString("/races/") + QString("x").repeated(300);
        AppConfig.FontScreen.Bold = true;
        AppConfig.FontScreen.Height = -13;
        WriteAppConfig();

        const QString text = QString::fromUtf8(readFile(UserIniPath()));
        // These checks fix the order of sections and keys as well as the values. FirstStart is not
        // set by this test, yet 0 is written, which makes the next read see a later start.
        QVERIFY(text.contains("[Start]\nFirstStart=0\n"));
        QVERIFY(text.contains("\n[General]\nLanguage=1\nBackup=0\nLoadLastFile=1\n"));
        QVERIFY(text.contains("[Reports]\nReportMarginLeft=25\nReportMarginRight=-3\n"));

        // Wipes the struct, so that everything checked from here on has to come from the file.
        AppConfig = TAppConfig();
        QVERIFY(ReadAppConfig());
        QVERIFY(!AppConfig.FirstStart);
        QCOMPARE(AppConfig.Language, quint16(1));
        QVERIFY(!AppConfig.Backup);
        QCOMPARE(AppConfig.ReportMarginLeft, qint16(25));
        QCOMPARE(AppConfig.ReportMarginRight, qint16(-3));
        QCOMPARE(AppConfig.LastFile1.size(), 255);
        QVERIFY(AppConfig.FontScreen.Bold);
        QCOMPARE(AppConfig.FontScreen.Height, -13);
        // A negative height gives its absolute value as the pixel size: -13 becomes 13.
        QCOMPARE(AppConfig.FontScreen.toQFont().pixelSize(), 13);
    }

    // Font heights from a damaged ini stay within what a screen shows.
    void fontHeightsStayInRange()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        // Writes a complete ini first, so that only the two heights are damaged.
        WriteAppConfig();
        {
            IniFile ini(UserIniPath());
            ini.WriteInteger(QStringLiteral("FontGrid"), QStringLiteral("Height"), 0x7fffffff);
            // The smallest 32-bit int has no positive counterpart, so the limit must be applied
            // before the sign is dropped; negating it first would overflow.
            ini.WriteInteger(QStringLiteral("FontScreen"), QStringLiteral("Height"), -0x7fffffff - 1);
        }
        QVERIFY(ReadAppConfig());
        QCOMPARE(AppConfig.FontGrid.Height, MaxFontHeight);
        QCOMPARE(AppConfig.FontScreen.Height, -MaxFontHeight);
        QCOMPARE(AppConfig.FontScreen.toQFont().pixelSize(), MaxFontHeight);
    }

    // The template answers reads only while there is no user ini. The first write creates that
    // file, and the template is ignored from then on.
    void templateUntilUserIniExists()
    {
        test::TestFolders folders;
        const QString program = ownProgramFolder(folders);
        writeFile(program + "/Templates/VESK-start.ini", "[General]\nLanguage=3\n[Start]\nSplash=0\n");
        QVERIFY(ReadAppConfig());
        QCOMPARE(AppConfig.Language, quint16(3));
        QCOMPARE(ReadAppIniBool("Start", "Splash", true), false);
        // Section and key are found regardless of case.
        QCOMPARE(ReadAppIniInteger("general", "language", 0), 3);

        WriteAppIniInteger("Database", "LAN", 1);
        // The new file holds just the written key; nothing is carried over from the template, so
        // Language falls back to the caller's default of 2 instead of 3.
        QCOMPARE(readFile(UserIniPath()), QByteArray("[Database]\nLAN=1\n"));
        // From now on the user ini alone counts.
        QCOMPARE(ReadAppIniInteger("General", "Language", 2), 2);
        WriteAppIniBool("Database", "LAN", false);
        QCOMPARE(ReadAppIniBool("Database", "LAN", true), false);
        // Reads keep the file they read; another writer's change is read again.
        writeFile(UserIniPath(), "[Database]\nLAN=12\n");
        // A stale copy would still give the false written just before.
        QCOMPARE(ReadAppIniInteger("Database", "LAN", 0), 12);
    }

    // Each row pairs a DataFolder setting with the folder it must lead to. Relative settings hang
    // below DataRoot, absolute ones stand alone, and backslashes become slashes.
    void folders_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected"); // "~" stands for DataRoot
        QTest::newRow("plain name") << "Data" << "~/Data";
        QTest::newRow("absolute path") << "/srv/races" << "/srv/races";
        // A drive letter makes the path absolute here too, so DataRoot is not put in front.
        QTest::newRow("windows path") << "D:\\Races\\Data" << "D:/Races/Data";
        QTest::newRow("relative path") << "Data\\Season" << "~/Data/Season";
        // An empty setting gives DataRoot with its trailing slash.
        QTest::newRow("empty") << "" << "~/";
    }
    void folders()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        test::TestFolders folders;
        QCOMPARE(UserFolder(), folders.userFolder());
        QCOMPARE(DataRoot(), folders.dataRoot());
        QCOMPARE(WorkFolder(), folders.workFolder());
        AppConfig.DataFolder = setting;
        // The data root is known only once TestFolders exists, so the "~" of the row is filled in
        // here.
        QCOMPARE(GetDataFolder(), expected.replace("~", folders.dataRoot()));
        QCOMPARE(GetDriversFolder(), ProgramFolder() + "/Drivers");
    }

    // The setting names two levels, so a folder inside a folder has to be made below the data
    // root.
    void dataFolderCreated()
    {
        test::TestFolders folders;
        AppConfig.DataFolder = "Data/Season";
        CreateAppDirectories();
        QVERIFY(QDir(folders.dataRoot() + "/Data/Season").exists());
    }

    // The help page of a context number opens beside the help file; a page
    // that is not installed opens nothing.
    void helpPageOpens()
    {
        test::TestFolders folders;
        const QString helpFile = folders.root() + "/help/vesk-en.chm";
        writeFile(folders.root() + "/help/html-en/Options_Event.htm", "<html></html>");
        QList<QUrl> opened;
        // Takes the place of the desktop and records each URL. It holds a reference to the local
        // list, so it is removed again before the comparison, which leaves the function early on
        // failure.
        SetDesktopOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        ShowHtmlHelp(helpFile, 0, 972);
        ShowHtmlHelp(helpFile, 0, 973);
        ShowHtmlHelp(helpFile, 0, 530); // no page
        // The routine now names the page for a context number. Its backslash has to be turned into
        // a slash for the file to be found and the URL to match.
        SetHelpTopicRoutine([](int) { return QStringLiteral("html-en\\Options_Event.htm"); });
        ShowHtmlHelp(helpFile, 0, 1);
        SetHelpTopicRoutine({});
        SetDesktopOpener({});
        const QUrl page = QUrl::fromLocalFile(folders.root() + "/help/html-en/Options_Event.htm");
        // Four calls, but only two may open something, and both must lead to the installed page.
        QCOMPARE(opened, (QList<QUrl>{page, page}));
    }

    // A failed save must reach the caller as an exception.
    void unwritableIniRaises()
    {
        test::TestFolders folders;
        writeFile(folders.root() + "/file", "x");
        // The user folder is an ordinary file, so no ini can be created below it. Unlike missing
        // write permission, this also stops root.
        qputenv("VESK_USER_FOLDER", (folders.root() + "/file").toUtf8());
        QVERIFY_THROWS_EXCEPTION(std::exception, WriteAppConfig());
    }
};
VESK_TEST(TestAppConfig)
#include "tst_AppConfig.moc"
