/*
 * Checks how settings travel between the global VeskConfig and the user's ini file, how passwords
 * go to a separate store, and how folders, help pages and option texts are derived from numbers
 * and settings. The usual round trip changes a field, calls WriteVeskConfig, then rereadConfig,
 * which resets the global before reading, so what is seen afterwards was really stored.
 * VeskConfig, the password store, its hook and HelpFile are shared by the whole program, so init
 * and cleanup reset them around the tests. Tests that touch files first create a TestFolders,
 * which must live until their last check.
 */
#include "SettingsFixtures.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/Passwords.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

using namespace vesk;
using test::ownProgramFolder;
using test::readFile;
using test::writeFile;

namespace {

// A keyring in memory; "available" false makes every store fail.
class MemoryStore : public TPasswordStore {
public:
    // The secrets are borrowed, not owned: the map must outlive the store. That lets a test look
    // into the map directly and put a second store over the same secrets.
    explicit MemoryStore(QHash<QString, QString> *secrets, bool available = true)
        : m_secrets(secrets), m_available(available) {}
    QString Read(const QString &key) override { return m_secrets->value(key); }
    bool Write(const QString &key, const QString &secret, QString *error) override
    {
        // A failing store sets the error text and leaves both the map and the write count as they
        // were.
        if (!m_available) {
            *error = "no keyring";
            return false;
        }
        m_secrets->insert(key, secret);
        ++writes;
        return true;
    }
    void Remove(const QString &key) override { m_secrets->remove(key); }
    // Counts successful writes of this one object, so a new store starts again from 0.
    int writes = 0;

private:
    QHash<QString, QString> *m_secrets;
    bool m_available;
};

void rereadConfig()
{
    // Reset first, so that a value left in memory cannot pass for one read from the file.
    VeskConfig = TVeskConfig();
    ReadVeskConfig1();
}

} // namespace

class TestVeskConfig : public QObject {
    Q_OBJECT
private:
    QHash<QString, QString> m_secrets;

private slots:
    void init()
    {
        VeskConfig = TVeskConfig();
        m_secrets.clear();
        // The store works on m_secrets, which a test can therefore inspect after a write.
        SetPasswordStore(std::make_unique<MemoryStore>(&m_secrets));
        SetPasswordNotRememberedHook({});
    }
    void cleanup()
    {
        VeskConfig = TVeskConfig();
        SetPasswordStore(nullptr);
        SetPasswordNotRememberedHook({});
        // The helpPages test sets this global, so it is emptied for the tests that follow.
        HelpFile.clear();
    }

    void firstStartCopiesTemplate()
    {
        test::TestFolders folders;
        const QString templ = ownProgramFolder(folders) + "/Templates/VESK-start.ini";
        const QByteArray content = "[Analysis]\r\nAnimChangeFocusDelay=35\r\n[VESK]\r\nShowRelayCourse=2\r\n";
        writeFile(templ, content);
        // The log is open only around the read and closed before the file is examined, so the copy
        // message can be looked up in run.LOG.
        OpenLog(folders.root() + "/run");
        ReadVeskConfig1();
        CloseLog();
        const QString ini = folders.userFolder() + "/vesk.ini";
        QVERIFY(QString::fromLatin1(readFile(folders.root() + "/run.LOG"))
                    .contains("CopyFile(" + templ + "," + ini + ")"));
        // The template is copied byte for byte, its CRLF line ends included.
        QCOMPARE(readFile(ini), content);
        // The file holds whole hundredths, so 35 is read as 0.35.
        QCOMPARE(VeskConfig.AnimChangeFocusDelay, 0.35);
        QCOMPARE(VeskConfig.ShowRelayCourse, 2);

        VeskConfig.ShowRelayCourse = 3;
        VeskConfig.ShowClosedComments = false;
        WriteVeskConfig();
        const QByteArray written = readFile(ini);
        // Writing into an existing file leaves the section order and CRLF line ends of the
        // template in place.
        QVERIFY(written.startsWith("[Analysis]\r\nAnimChangeFocusDelay=35\r\n"));
        QVERIFY(written.contains("[Comments]\r\nShowActiveComments=1\r\nShowAddressedComments=1\r\n"
                                 "ShowClosedComments=0\r\n"));
        rereadConfig();
        QCOMPARE(VeskConfig.ShowRelayCourse, 3);
        QVERIFY(!VeskConfig.ShowClosedComments);
        QVERIFY(VeskConfig.ShowActiveComments);
    }

    void noTemplateGivesEmptyIniAndDefaults()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        // A value unlike the default is set first, so that finding 35 below proves the read itself
        // fills in defaults.
        VeskConfig.SITimeOutPage = 1;
        OpenLog(folders.root() + "/run");
        ReadVeskConfig1();
        CloseLog();
        const QString log = QString::fromLatin1(readFile(folders.root() + "/run.LOG"));
        QVERIFY(log.contains("trying to create ini file: " + UserIniPath()));
        QVERIFY(log.contains("ini file created"));
        QVERIFY(log.contains("ReadVeskConfig1 END"));
        // Reading creates the file but puts no defaults into it; it stays empty until something is
        // written.
        QCOMPARE(readFile(UserIniPath()), QByteArray());
        const TVeskConfig &c = VeskConfig;
        QCOMPARE(c.SITimeOutPage, 35);
        QCOMPARE(c.Imports, QString("Import"));
        QCOMPARE(c.DefaultCountry, QString("CZE"));
        QCOMPARE(c.ClassLength, quint8(6));
        QCOMPARE(c.AnimRouteColor2, 16711680);
        QCOMPARE(c.IofXmlIdPersonIdType, 2);
        QVERIFY(c.ECardMultiUsage && c.ShowCommentsForSelectedObjectsOnly && !c.SaveWhenImport);
    }

    void valuesCutAndStationThreeNotStored()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        // After the round trip the country is cut to 3 characters and the FTP folder to 80, while
        // the archive path keeps all 300.
        VeskConfig.DefaultCountry = "CZEX";
        VeskConfig.FTPFolder = QString("f").repeated(100);
        VeskConfig.PersonArchiveFile = QString("p").repeated(300); // no limit
        VeskConfig.SIPortStation3 = 7;
        // Stored as hundredths, 0.456 becomes 46 and comes back as 0.46, so finer steps are lost.
        VeskConfig.AnimChangeFocusDelay = 0.456;
        WriteVeskConfig();
        const QByteArray ini = readFile(UserIniPath());
        // The third station port is left out of the file, which is why the 7 set above comes back
        // as 0.
        QVERIFY(!ini.contains("SIPortStation3"));
        QVERIFY(ini.contains("AnimChangeFocusDelay=46\n"));
        writeFile(UserIniPath(), ini + "[VESK]\nClickDistance=far\n");
        rereadConfig();
        QCOMPARE(VeskConfig.DefaultCountry, QString("CZE"));
        QCOMPARE(VeskConfig.FTPFolder.size(), 80);
        QCOMPARE(VeskConfig.PersonArchiveFile.size(), 300);
        QCOMPARE(VeskConfig.SIPortStation3, 0);
        QCOMPARE(VeskConfig.AnimChangeFocusDelay, 0.46);
        QCOMPARE(VeskConfig.ClickDistance, 5);
    }

    // Sizes in pixels from a damaged ini stay within what the options offer.
    void pixelSizesStayInTheirRanges()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        WriteVeskConfig();
        {
            // The inner block ends the life of this IniFile before the settings are read again.
            IniFile ini(UserIniPath());
            ini.WriteInteger(QStringLiteral("VESK"), QStringLiteral("ClickDistance"), 0x7fffffff);
            ini.WriteInteger(QStringLiteral("Analysis"), QStringLiteral("AnimRouteWidth1"), 0x7fffffff);
            // The smallest 32-bit integer, written as a subtraction because the literal 0x80000000
            // would be unsigned.
            ini.WriteInteger(QStringLiteral("Analysis"), QStringLiteral("AnimRouteWidth2"), -0x7fffffff - 1);
            ini.WriteInteger(QStringLiteral("Analysis"), QStringLiteral("AnimPartialMoveBorder"), 0x7fffffff);
        }
        rereadConfig();
        // A number out of range is pulled to the nearest limit, here 15, and not replaced by the
        // default of 5.
        QCOMPARE(VeskConfig.ClickDistance, 15);
        QCOMPARE(VeskConfig.AnimRouteWidth1, 100);
        QCOMPARE(VeskConfig.AnimRouteWidth2, 0);
        QCOMPARE(VeskConfig.AnimPartialMoveBorder, 10000);
    }

    void passwordsGoToTheKeyring()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        VeskConfig.SMTPPasX = "tajné-heslo";
        WriteVeskConfig();
        // Only the ASCII start of the password is searched for, so the check holds whatever
        // encoding the file uses for the accented letter.
        QVERIFY(!readFile(UserIniPath()).contains("tajn"));
        QCOMPARE(m_secrets.value("SMTPPasX"), QString("tajné-heslo"));
        rereadConfig();
        QCOMPARE(VeskConfig.SMTPPasX, QString("tajné-heslo"));
        auto counting = std::make_unique<MemoryStore>(&m_secrets);
        // Kept to read the counter after the move: the object itself stays where it is when its
        // unique_ptr is handed over. It shares m_secrets, so the password is already there for the
        // new store.
        const MemoryStore *store = counting.get();
        SetPasswordStore(std::move(counting));
        WriteVeskConfig(); // unchanged: the keyring is not asked again
        QCOMPARE(store->writes, 0);
        // In place of the password the ini holds just a mark that the keyring has it.
        QVERIFY(readFile(UserIniPath()).contains("SMTPPasXInKeyring=1"));

        // Not remembered any more: the keyring forgets it too.
        VeskConfig.SMTPPasX.clear();
        WriteVeskConfig();
        QVERIFY(!m_secrets.contains("SMTPPasX"));
        rereadConfig();
        QCOMPARE(VeskConfig.SMTPPasX, QString());
    }

    void clearPasswordOfAnOldFileMoves()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        // A file that still holds the password in clear text: reading accepts it, and the next
        // write takes it out of the ini and puts it into the store.
        writeFile(UserIniPath(), "[Internet]\nFTPUser=me\nFTPPasX=old secret\n");
        ReadVeskConfig1();
        QCOMPARE(VeskConfig.FTPPasX, QString("old secret"));
        WriteVeskConfig();
        QVERIFY(!readFile(UserIniPath()).contains("old secret"));
        QCOMPARE(m_secrets.value("FTPPasX"), QString("old secret"));
    }

    void noKeyringNoPassword()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        // This store refuses every write, so the password has nowhere to go.
        SetPasswordStore(std::make_unique<MemoryStore>(&m_secrets, false));
        QStringList told;
        SetPasswordNotRememberedHook([&](const QString &key, const QString &) { told << key; });
        VeskConfig.FTPPasX = "secret";
        // Both writes fail to store the password, but the hook must be called for the first one
        // only.
        WriteVeskConfig();
        WriteVeskConfig();
        QCOMPARE(told, QStringList({"FTPPasX"})); // told once
        QVERIFY(!readFile(UserIniPath()).contains("secret"));
        QCOMPARE(VeskConfig.FTPPasX, QString("secret")); // still usable in this run
        // Neither the ini nor the store has the password, so a fresh read finds it empty.
        rereadConfig();
        QCOMPARE(VeskConfig.FTPPasX, QString());
    }

    void folderGetters()
    {
        test::TestFolders folders;
        const QString program = ownProgramFolder(folders);
        // An absolute folder is used as it stands, an empty one gives the data root with a slash,
        // and a relative one such as Import is placed below the data root. Formats and Mail lie
        // below the user folder instead.
        VeskConfig.Maps = "/srv/maps";
        VeskConfig.Reports = "";
        QCOMPARE(GetMapsFolder(), QString("/srv/maps"));
        QCOMPARE(GetReportsFolder(), folders.dataRoot() + "/");
        QCOMPARE(GetImportFolder(), folders.dataRoot() + "/Import");
        QCOMPARE(GetFormatsFolder(), folders.userFolder() + "/Formats");
        QCOMPARE(GetMailFolder(), folders.userFolder() + "/Mail");
        VeskConfig.Maps = "Maps";
        QCOMPARE(GetUserDriversFolder(), folders.dataRoot() + "/Drivers");
        CreateVeskDirectories();
        for (const QString &f : {GetMapsFolder(), GetImportFolder(), GetExportFolder(), GetImagesFolder(),
                                 GetFormatsFolder(), GetMailFolder(), GetUserDriversFolder()})
            QVERIFY2(QDir(f).exists(), qPrintable(f));
        QVERIFY(QDir(program).isEmpty()); // nothing is written into the program folder
        // Not even when the setting points there.
        AppConfig.DriversFolder = program + "/Drivers";
        // A drivers folder inside the program folder is not accepted; the getter answers with
        // Drivers below the data root.
        QCOMPARE(GetUserDriversFolder(), folders.dataRoot() + "/Drivers");
        CreateVeskDirectories();
        QVERIFY(QDir(program).isEmpty());
        // AppConfig is not reset by init or cleanup, so the test puts its setting back by hand.
        AppConfig.DriversFolder = "Drivers";
    }

    void rememberFolders()
    {
        test::TestFolders folders;
        ownProgramFolder(folders);
        // The argument is a file's path; what would be remembered is its folder, provided
        // SaveWhenImport is on.
        RememberImportFolder("/in/entries.csv");
        QCOMPARE(VeskConfig.Imports, QString("Import")); // switch off: kept
        QVERIFY(QFile::exists(UserIniPath()));           // written anyway
        VeskConfig.SaveWhenImport = true;
        VeskConfig.SaveWhenExport = true;
        RememberImportFolder("/in/entries.csv");
        RememberExportFolder("C:\\Out\\results.xml");
        rereadConfig();
        QCOMPARE(VeskConfig.Imports, QString("/in/"));
        // Backslashes come back as forward slashes, and the closing slash is part of the
        // remembered folder.
        QCOMPARE(VeskConfig.Exports, QString("C:/Out/"));
    }

    void helpPages_data()
    {
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::newRow("options") << "vesk-en.chm" << 972 << "html-en/Options_Event.htm";
        // A context number without a page of its own leads to the contents page.
        QTest::newRow("unknown") << "vesk-en.chm" << 12345 << "html-en/Contents.htm";
        // This number is known but has an empty page name, so just the folder remains.
        QTest::newRow("empty name") << "vesk-en.chm" << 530 << "html-en/";
        // The language folder follows the ending of the help file's name, cz here, whatever path
        // stands before it. With no file set, English is used.
        QTest::newRow("czech file with path") << "/opt/vesk/vesk-cz.chm" << 1 << "html-cz/Contents.htm";
        QTest::newRow("no file set") << "" << 980 << "html-en/Menu_Help.htm";
    }
    void helpPages()
    {
        QFETCH(QString, helpFile);
        QFETCH(int, context);
        QFETCH(QString, page);
        HelpFile = helpFile;
        QCOMPARE(GetHelpTopicFile(context), page);
    }

    void enumerationTexts()
    {
        test::TestFolders folders;
        QString text = "kept";
        // Numbers without a text, here 0 and 10, leave the argument untouched, whereas
        // StartRequestText has a text of its own for 0.
        DrawMethodText(0, text);
        DrawMethodText(10, text);
        QCOMPARE(text, QString("kept"));
        DrawMethodText(4, text);
        QCOMPARE(text, QString("Chassing start"));
        StartRequestText(0, text);
        QCOMPARE(text, QString("---"));
        FeeTypeText(4, text);
        QCOMPARE(text, QString("In place"));
        QStringList list = {"old"};
        // The fill functions replace what the list held: "old" is gone here, and the four placings
        // below follow without the team types.
        FillTeamTypeList(list);
        QCOMPARE(list.size(), 7);
        QCOMPARE(list.last(), QString("Team-score-independently"));
        FillVacantPlacingList(list);
        QCOMPARE(list, QStringList({"To begin", "To end", "Random", "Linear"}));
    }

    void userIniWrapperIgnoresName()
    {
        test::TestFolders folders;
        // The path given is ignored and the user's own ini is opened.
        TMyIniFile ini("/elsewhere/other.ini");
        ini.WriteString("Folders", "Maps", "M");
        ini.WriteBool("VESK", "CopyClub", false);
        // A second object reads the value while the first is still alive, so writes are visible at
        // once. Section and key are matched without regard to case.
        QCOMPARE(TMyIniFile().ReadString("folders", "maps", ""), QString("M"));
        QCOMPARE(readFile(UserIniPath()), QByteArray("[Folders]\nMaps=M\n[VESK]\nCopyClub=0\n"));
    }
};
VESK_TEST(TestVeskConfig)
#include "tst_VeskConfig.moc"
