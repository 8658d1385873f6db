/*
 * Covers the start of the program from its parts up to whole processes. The first tests call the
 * single steps directly: the installation check, the run options, the template offers and the
 * placing of the main window, with temporary folders, ini files and canned dialog answers. The
 * last one starts the built program twice in an environment of its own and compares the folders
 * before and after the second start. The steps work on global options and on environment
 * variables, so tests that change these put them back.
 */
#include "TestFolders.h"
#include "MessageBoxes.h"
#include "TestMain.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/ui/SubWin.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"
#include "shell/MainForm.h"
#include "shell/StartUp.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace vesk;

namespace {
// Makes the missing parent folders, then a file of one byte, which is enough for its folder to
// count as not empty. QVERIFY leaves just this helper when it fails: the test is marked as failed,
// but the caller goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void installationCheckInListOrderWhateverTheCase()
    {
        QTemporaryDir dir;
        // The first missing file in list order is named.
        QCOMPARE(MissingInstallationFile(dir.path()), QStringLiteral("vesk.trf"));
        // Upper case on the disk against lower case in the list. Once this file is found, the
        // answer moves on to the next missing name.
        touch(dir.filePath("VESK.TRF"));
        QCOMPARE(MissingInstallationFile(dir.path()), QStringLiteral("symbols.dat"));
        for (const char *name : {"Symbols.DAT", "SYM_NAME.ENG", "sym_name.CZE", "PIKT_DEF.CFG"})
            touch(dir.filePath(QString::fromLatin1(name)));
        // The animation player is not shipped and not required.
        QCOMPARE(MissingInstallationFile(dir.path()), QString());
        // The path comes back with the name as it is spelt on the disk, not as it was asked for. A
        // file that is not there gives an empty string.
        QCOMPARE(FindFileAnyCase(dir.path(), "symbols.dat"), dir.filePath("Symbols.DAT"));
        QCOMPARE(FindFileAnyCase(dir.path(), "Rovanta.jar"), QString());
        // The files shipped beside the program pass the check.
        QCOMPARE(MissingInstallationFile(QStringLiteral(VESK_BIN_DIR)), QString());
    }

    void runOptions()
    {
        QTemporaryDir dir;
        // The options read here are globals shared with the other tests of the binary, so the
        // table flags are kept and put back at the end.
        const auto savedKinds = KindInTable;
        {
            IniFile ini(dir.filePath("vesk.ini"));
            ReadRunOptions(ini); // empty: every default
            QVERIFY(UseDbTables);
            QVERIFY(!LanMode);
            QCOMPARE(RunOptions.RefreshTime, 2000);
            QCOMPARE(RunOptions.Vacant, QStringLiteral("Vakant"));
            QCOMPARE(RunOptions.ExtTimesConfirmChar, QLatin1Char('A'));
            QCOMPARE(RunOptions.Interval[0], -1);
            QCOMPARE(RunOptions.CourseBarWidth, 154);
            QCOMPARE(LogLevel, 2);
        }
        {
            IniFile ini(dir.filePath("vesk.ini"));
            ini.WriteBool("Database", "DBTables", false);
            // A key stored with an empty value differs from a missing key: the missing one gave
            // 'A' above, the empty one has to give a blank.
            ini.WriteString("Options", "ExtTimesConfirmChar", "");
            // The ini names count from 1 and the array from 0, so Interval2 is checked in
            // Interval[1] below.
            ini.WriteInteger("Timers", "Interval2", 90);
            ini.WriteInteger("Options", "LOG", 3);
            ReadRunOptions(ini);
        }
        QVERIFY(!UseDbTables);
        // Turning DBTables off has to reach the flag of each record kind as well as the main
        // switch.
        for (int kind = 1; kind <= MaxRecordKind; ++kind)
            QVERIFY(!KindInTable[kind]);
        QCOMPARE(RunOptions.ExtTimesConfirmChar, QLatin1Char(' '));
        QCOMPARE(RunOptions.Interval[1], 90);
        QCOMPARE(LogLevel, 3);
        KindInTable = savedKinds;
        UseDbTables = true;
        RunOptions = TRunOptions();
        LogLevel = 1;
    }

    void firstStartOffersInOrderOnlyForEmptyFolders()
    {
        test::TestFolders folders;
        ReadAppConfig();
        ReadVeskConfig1();
        CreateAppDirectories();
        CreateVeskDirectories();
        test::MessageBoxes answers;
        // With no as the answer to everything nothing is copied, so the folders stay empty and all
        // six offers appear in one pass.
        answers.always = mrNo;
        OfferTemplateCopies();
        QCOMPARE(answers.texts,
                 QStringList({"Copy template data files?", "Copy template map files?", "Copy template image/flags files?",
                              "Copy archives?", "Copy template report files?", "Copy archive formats?"}));

        // A folder that holds a file is not offered.
        touch(GetMapsFolder() + "/own.bmp");
        answers.texts.clear();
        OfferTemplateCopies();
        QVERIFY(!answers.texts.contains("Copy template map files?"));
        // The six offers less the one for maps: the others were refused before, so their folders
        // are still empty and are offered again.
        QCOMPARE(answers.texts.size(), 5);
    }

    void acceptedDataTemplatesFillTheImportFolderToo()
    {
        test::TestFolders folders;
        QTemporaryDir program;
        touch(program.filePath("Templates/Data/Demo.VESK"));
        touch(program.filePath("Templates/Import/Countries.csv"));
        // Set before the configuration is read and the offers are made, so that the templates come
        // from this temporary program folder.
        qputenv("VESK_PROGRAM_FOLDER", program.path().toUtf8());
        ReadAppConfig();
        CreateAppDirectories();
        CreateVeskDirectories();
        test::MessageBoxes answers;
        // The single yes goes to the first question, the data templates; the questions after it
        // get no.
        answers.answers = {mrYes};
        answers.always = mrNo;
        OfferTemplateCopies();
        // Put back before the checks, since a failed check leaves the function and later tests
        // would then get a program folder that no longer exists.
        qputenv("VESK_PROGRAM_FOLDER", test::TestFolders::programFolder().toUtf8());
        QVERIFY(QFileInfo::exists(GetDataFolder() + "/Demo.VESK"));
        QVERIFY(QFileInfo::exists(GetImportFolder() + "/Countries.csv"));
        // The import folder is no longer empty: no offer of the archives.
        QCOMPARE(answers.texts, QStringList({"Copy template data files?", "Copy template map files?",
                                             "Copy template image/flags files?", "Copy template report files?",
                                             "Copy archive formats?"}));
    }

    void mainWindowPlacement()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("vesk.ini"));
        {
            QWidget window;
            PlaceMainWindow(window, ini);
            QVERIFY(window.isMaximized());
        }
        // With nothing stored the window opened maximised. One stored value is enough for a normal
        // window, and the values still missing take their defaults: top 0 and a size of 640 x 480.
        ini.WriteInteger("Windows", "MainLeft", 20);
        QWidget window;
        PlaceMainWindow(window, ini);
        QVERIFY(!window.isMaximized());
        QCOMPARE(window.geometry(), QRect(20, 0, 640, 480));
    }

    // Places and sizes from the ini stay on the screen, whatever they say.
    void mainWindowStaysOnTheScreen_data()
    {
        QTest::addColumn<QList<int>>("stored"); // left, top, width, height
        QTest::newRow("huge") << QList<int>{0, 0, 0x7fffffff, 0x7fffffff};
        // Here left plus width passes the range of an int, as 300 + 2147483647 does, so a fit that
        // adds the two before limiting them would go wrong.
        QTest::newRow("huge, moved") << QList<int>{300, 200, 0x7fffffff, 0x7fffffff};
        QTest::newRow("far left and up") << QList<int>{-0x7fffffff, -100000, 640, 480};
        QTest::newRow("far right and down") << QList<int>{0x7fffffff, 0x7fffffff, 640, 480};
        // A zero and a negative size have to come up to a usable one, at least 100 x 50 by the
        // last check.
        QTest::newRow("no size") << QList<int>{10, 10, 0, -5};
    }
    void mainWindowStaysOnTheScreen()
    {
        QFETCH(QList<int>, stored);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("vesk.ini"));
        // The keys stand in the order of the stored values, left, top, width, height, because one
        // index walks through both.
        const char *keys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
        for (int i = 0; i < 4; ++i)
            ini.WriteInteger("Windows", keys[i], stored[i]);
        QWidget window;
        PlaceMainWindow(window, ini);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The size fits the screen and the window begins on it.
        const QString where = QStringLiteral("%1,%2 %3x%4 on %5,%6 %7x%8")
                                  .arg(window.x())
                                  .arg(window.y())
                                  .arg(window.width())
                                  .arg(window.height())
                                  .arg(screen.x())
                                  .arg(screen.y())
                                  .arg(screen.width())
                                  .arg(screen.height());
        QVERIFY2(window.width() <= screen.width() && window.height() <= screen.height(), qPrintable(where));
        // Only the window's top left corner is checked here, so a window may still reach past the
        // right or bottom edge.
        QVERIFY2(screen.contains(window.pos()), qPrintable(where));
        QVERIFY(window.width() >= 100 && window.height() >= 50);
    }

    void secondStartChangesNothing()
    {
        const QString program = QStringLiteral(VESK_BIN_DIR) + "/vesklan";
        if (!QFileInfo::exists(program))
            QSKIP("the program is not built");
        QTemporaryDir root;
        // The user, documents, work and runtime folders all move under root, so that one listing
        // of root shows what a start changes and the real user's files stay out of it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString user = root.filePath("user");
        env.insert("VESK_USER_FOLDER", user);
        env.insert("VESK_DATA_ROOT", root.filePath("documents"));
        env.insert("VESK_WORK_FOLDER", root.filePath("work"));
        env.insert("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BIN_DIR));
        env.insert("XDG_RUNTIME_DIR", root.path()); // a lock of our own
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(user);
        {
            // The inner block ends the IniFile object before the program starts and reads the same
            // file.
            IniFile ini(user + "/vesk.ini");
            ini.WriteBool("Start", "FirstStart", false);
            ini.WriteBool("Database", "DBTables", false);
        }
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, {"Test.VESK"});
        QVERIFY(first.waitForStarted());
        // Gives an empty array while the log cannot be opened, so the polling below can begin
        // before the program has made the file.
        auto logText = [&user] {
            QFile f(user + "/VESK.LOG");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("MainForm.FormCreate: END"), 20000);
        // The first copy's start: its own path and argument, the options of
        // this run, the documents folder made.
        const QByteArray log = logText();
        // The log holds the program path and the argument with nothing between them. The path is
        // the canonical one, so a build folder reached through a link still matches.
        QVERIFY(log.contains(QFile::encodeName(QFileInfo(program).canonicalFilePath()) + "Test.VESK"));
        // indexOf gives -1 for a missing text, so this comparison would also hold without the
        // BEGIN line; the next check rules that out.
        QVERIFY(log.indexOf("Configuration reading: BEGIN") < log.indexOf("Configuration reading: END"));
        QVERIFY(log.contains("Configuration reading: BEGIN"));
        QVERIFY(QFileInfo(root.filePath("documents")).isDir());

        // The first copy goes on writing its log while it runs: the log is
        // checked for the second start's own lines instead of by its size.
        const QString logPath = QFileInfo(user + "/VESK.LOG").filePath();
        // Gives one string for each entry under root. Files carry their size and their change time
        // in milliseconds, so a rewritten file shows up as a different string; folders and the log
        // give just their path. The list is sorted because the iterator promises no order.
        auto snapshot = [&root, &logPath] {
            QStringList entries;
            QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                if (info.filePath() == logPath)
                    entries << info.filePath();
                else if (info.isFile())
                    entries << info.filePath() + QString::number(info.size()) + info.lastModified().toString(Qt::ISODateWithMs);
                else
                    entries << info.filePath() + QStringLiteral("/");
            }
            entries.sort();
            return entries;
        };
        // The first copy stands still while the second starts: what changes
        // in the folders then is the second start's doing. Its local server
        // still takes the second copy's connection into the socket's queue.
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);
        const QStringList before = snapshot();
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {"Other.VESK"});
        // The first copy is stopped and cannot answer the request, so the second has to give up
        // and end with code 0 by itself.
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        const QStringList after = snapshot();
        // Printed before the comparison because a failed QCOMPARE of two lists names just the
        // first difference. Entries that have disappeared are not printed here, but the comparison
        // still finds them.
        for (const QString &entry : after)
            if (!before.contains(entry))
                qWarning("made or changed by the second start: %s", qPrintable(entry));
        ::kill(pid_t(first.processId()), SIGCONT);
        QCOMPARE(after, before);
        QVERIFY(!logText().contains("Other.VESK"));
        QVERIFY(first.state() == QProcess::Running);
        first.kill();
        // Waits until the killed process has gone, so that it cannot write into root while the
        // folder is being removed.
        first.waitForFinished(5000);
    }
};
VESK_TEST(TestStartUp)
#include "tst_StartUp.moc"
