/*
 * Drives the program's main form through creating, saving, closing, crashing, recovering,
 * migrating and reopening events, and checks the outcome in globals, message texts and files on
 * disk. A Session prepares process-wide state, puts test handlers into the shell ports and owns
 * the form; a test queues answers for message boxes and file dialogs before the call that will ask
 * for them. A crash is played by closing the files behind the form's back, and a restart by
 * destroying the form, clearing MainFormReady, setting StartEventName and running FormCreate on a
 * new form. Event name, record counts and file bytes then tell which copy of the data was opened.
 */
#include "TestFolders.h"
#include "MessageBoxes.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SmallDialogs.h"
#include "foundation/ui/SubWin.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "shell/MainForm.h"
#include "shell/ShellPorts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <deque>
#include <memory>
#include <optional>

using namespace vesk;

namespace {
// Runs fn; answers the class name of the modal window fn opened, after
// closing it.
template <class Fn>
QString modalShownBy(Fn fn)
{
    // The zero timer is queued before fn runs, so it fires inside the event loop of the modal
    // dialog that fn opens. Rejecting the dialog there lets fn return. The result stays empty when
    // the active modal widget is not a QDialog.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown = QString::fromLatin1(dlg->metaObject()->className());
            dlg->reject();
        }
    });
    fn();
    return shown;
}

QByteArray readBytes(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so a test that
    // needs the file to be there has to check its existence as well.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Temporary folders, typed files only, no dialogs, nothing saved at the end.
struct Session {
    // Members are destroyed in reverse order of declaration, so the folders and the message box
    // recorder outlive the ports and the form that use them. Keep them first.
    test::TestFolders folders;
    test::MessageBoxes boxes;
    // Taken from the front, one per dialog. With none left the dialog handler gets an empty name,
    // which is how the tests play Cancel.
    QStringList dialogAnswers;
    int dialogs = 0; // file dialogs shown
    // Optional so that the constructor can install the handlers after the globals are set, and the
    // destructor can take them out at chosen points around the form's end.
    std::optional<test::TScopedPort<decltype(ShellPorts.EventFileDialog)>> eventFileDialog;
    std::optional<test::TScopedPort<decltype(ShellPorts.EndProgram)>> endProgram;
    // Stays -1 until the EndProgram port is called; the handler stores the exit code here instead
    // of ending the test process.
    int endedWith = -1;
    std::unique_ptr<TMainForm> form;

    // With dbTables the record kinds from rkClub upwards are kept in database tables and the lower
    // kinds in typed files; without it all kinds are typed files.
    explicit Session(bool dbTables = false)
    {
        InitTableUnits();
        InitRecordLayouts();
        UseDbTables = dbTables;
        for (int k = 0; k <= MaxRecordKind; ++k)
            KindInTable[k] = dbTables && k >= rkClub;
        // These globals survive from one test to the next within the process, so they go back to
        // start values before the form is built.
        LanMode = false;
        MainFormReady = false;
        StartEventName.clear();
        DataVersion = 0;
        EventBasePath = QStringLiteral("NewEvent");
        AppConfig = TAppConfig();
        // Tests copy and create files in this folder directly, so it has to exist before any event
        // is made.
        QDir().mkpath(dataFolder());
        // Answers as the program's own dialog would, save names with the
        // default extension.
        eventFileDialog.emplace(ShellPorts.EventFileDialog, [this](const TEventFileDialogRequest &r) {
            ++dialogs;
            const QString answer = dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
            return r.save ? WithDefaultExtension(answer, r.filter) : answer;
        });
        endProgram.emplace(ShellPorts.EndProgram, [this](int code) { endedWith = code; });
        // Built last, when the globals are reset and both port handlers are in place.
        form = std::make_unique<TMainForm>();
    }
    ~Session()
    {
        // SaveOnClose is cleared before the form is destroyed so that its end writes no event. The
        // file dialog handler is removed after the form, so it still answers while the form
        // closes.
        endProgram.reset();
        if (form) {
            form->SaveOnClose = false;
            form.reset();
        }
        eventFileDialog.reset();
        MainFormReady = false;
        UseDbTables = true;
        // Leaves table mode switched on whatever mode this Session ran in. The loop can start at
        // rkClub because the constructor set the kinds below it to false in both modes.
        for (int k = rkClub; k <= MaxRecordKind; ++k)
            KindInTable[k] = true;
        EventBasePath = QStringLiteral("NewEvent");
    }
    static QString dataFolder() { return GetDataFolder(); }

    // The debug log in the user folder at level 2; answers its path without ".LOG".
    QString openLog()
    {
        // OpenLog gets the path without extension. Tests that read the log add ".LOG" and call
        // CloseLog first, so that the text is complete on disk.
        const QString base = folders.userFolder() + "/VESK";
        OpenLog(base);
        LogLevel = 2;
        return base;
    }

    // A new event of that name in the data folder, saved and open.
    void newEvent(const QString &name)
    {
        // A failed check in a helper returns from the helper, not from the test that called it;
        // the test then runs on and reports further failures. The texts of the boxes shown are
        // printed to explain why the event was not created.
        QVERIFY2(form->NewEvent(dataFolder() + QLatin1Char('/') + name, false), qPrintable(boxes.texts.join('\n')));
        QCOMPARE(endedWith, -1);
        // Set by hand, because a form made by the Session constructor has not been through
        // FormCreate.
        MainFormReady = true;
    }
    // Leaves the working files on disk as a crash would.
    void crash()
    {
        // Goes round DoneData, the orderly close, so the event file is not written and the working
        // files are not removed. DataLoaded is cleared by hand because the form does not learn
        // that its files were closed.
        CloseAllIndexFiles();
        CloseFiles();
        form->DataLoaded = false;
    }
    // An event with that name in the data folder, saved with the event name
    // "Saved", then changed to "Unsaved" in working files a crash left.
    QString crashedEvent(const QString &name)
    {
        // FileSave puts "Saved" into the event file, while SaveEventRecord writes "Unsaved" to the
        // working files alone. After a reopen the event name therefore tells which of the two was
        // used. The base path is copied before the crash and handed back for the restart.
        newEvent(name);
        SetEventName("Saved");
        form->FileSave();
        SetEventName("Unsaved");
        SaveEventRecord();
        const QString base = EventBasePath;
        crash();
        return base;
    }
    void addClass(const QString &name)
    {
        // The record buffer is shared by all code that handles classes, so it is cleared first and
        // appended at once, with no other class access in between.
        ClearRecord(rkClass);
        SetText(ClassBuf, 10, 30, name);
        AppendRecord(rkClass);
    }
    // Classes (typed files) and competitors (tables or typed files).
    void addEntries(int count)
    {
        // Adds the same number of classes and competitors, so one number checks both storages. A
        // count of 30 gives classes H1 to H30 and competitors with ids 1 to 30, named Runner 1 to
        // Runner 30.
        for (int i = 1; i <= count; ++i) {
            addClass(QStringLiteral("H%1").arg(i));
            ClearRecord(rkCompetitor);
            SetU16(CompetitorBuf, CompetitorField::Id, quint16(i));
            SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Runner %1").arg(i));
            AppendRecord(rkCompetitor);
        }
    }
};

// Compared as a whole string with the text the program shows, so the spelling here has to follow
// the program's letter for letter.
const QString RecoveryQuestion =
    QStringLiteral("Last application closing was not correct. Open data from temporary files? Reccomended");

QString backupOffer(const QString &base)
{
    return "The event file is missing; open the last saved copy " + base + BackupFileExt + "?";
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row; QFETCH needs the column name and type exactly as
// declared there.
class TestEventLifeCycle : public QObject {
    Q_OBJECT

private slots:
    void saveKeepsOneBackupGeneration_data()
    {
        QTest::addColumn<bool>("dbTables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database tables") << true;
    }
    // The state written by the first FileSave is read into previous, and the second FileSave has
    // to move exactly those bytes to the backup. The folder is then searched for backups of any
    // name, so a numbered second generation would show as well.
    void saveKeepsOneBackupGeneration()
    {
        QFETCH(bool, dbTables);
        Session s(dbTables);
        s.newEvent("Test");
        const QString base = s.dataFolder() + "/Test";
        QCOMPARE(EventBasePath, base);
        QVERIFY(QFile::exists(base + EventFileExt));
        AppConfig.Backup = true;
        s.form->FileSave();
        const QByteArray previous = readBytes(base + EventFileExt);
        SetEventName("Changed");
        s.form->FileSave();
        QCOMPARE(readBytes(base + BackupFileExt), previous);
        QCOMPARE(QDir(s.dataFolder()).entryList({"*.~VSK"}).size(), 1);
        // Needed beside the backup comparison: had the second save written nothing new, the event
        // file and the backup would hold the same bytes and that comparison would prove little.
        QVERIFY(readBytes(base + EventFileExt) != previous);

        AppConfig.Backup = false;
        // The backup made above is deleted first, so its absence after the next save shows that a
        // save with Backup off does not create one.
        QFile::remove(base + BackupFileExt);
        s.form->FileSave();
        QVERIFY(!QFile::exists(base + BackupFileExt));
    }

    // What a save killed between moving the event file to its backup and
    // writing the new one used to leave: no event file, the backup, the
    // working files. Declining them offers the backup, and nothing the user
    // does next loses it.
    void declinedRecoveryOffersTheLastSavedCopy_data()
    {
        // Four of the eight combinations are enough for any pair of values from two columns to
        // meet once, for example database tables with a declined backup in the last row.
        QTest::addColumn<bool>("dbTables");
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<bool>("takeBackup");
        QTest::newRow("typed files, start, backup taken") << false << true << true;
        QTest::newRow("database tables, recent file, backup taken") << true << false << true;
        QTest::newRow("typed files, recent file, backup declined") << false << false << false;
        QTest::newRow("database tables, start, backup declined") << true << true << false;
    }
    void declinedRecoveryOffersTheLastSavedCopy()
    {
        QFETCH(bool, dbTables);
        QFETCH(bool, commandLine);
        QFETCH(bool, takeBackup);
        constexpr int Entries = 30;
        Session s(dbTables);
        s.newEvent("Race");
        const QString base = EventBasePath;
        AppConfig.Backup = true;
        s.addEntries(Entries);
        SetEventName("Saved");
        // Saved twice with the same content, so both the event file and the backup hold all
        // entries. The bytes read afterwards are what the backup must still contain at the end of
        // the test.
        s.form->FileSave();
        s.form->FileSave();
        const QByteArray saved = readBytes(base + EventFileExt);
        SetEventName("Unsaved");
        // Only the working files get this name. If recovery used them despite the No, the event
        // name would be "Unsaved" instead of "Saved".
        SaveEventRecord();
        // QFile::rename does not overwrite an existing file, so the old backup is removed before
        // the event file takes its name. The result is the state of an interrupted save: a backup
        // and working files, but no event file.
        QVERIFY(QFile::remove(base + BackupFileExt));
        QVERIFY(QFile::rename(base + EventFileExt, base + BackupFileExt));
        s.crash();

        s.boxes.texts.clear();
        // The first answer declines the working files, the second replies to the offer of the
        // backup. The order has to match the order of the questions checked below.
        s.boxes.answers = {mrNo, takeBackup ? mrYes : mrNo};
        if (commandLine) {
            // The old form goes before the new one is built, since both work on the same global
            // files and buffers. StartEventName carries the path without extension, as
            // EventBasePath does.
            s.form.reset();
            MainFormReady = false;
            StartEventName = base;
            s.form = std::make_unique<TMainForm>();
            s.form->FormCreate();
            MainFormReady = true;
        } else {
            // What the recent-files item does.
            DataModified = false;
            s.form->OpenEvent(base + EventFileExt, true, true, false);
        }
        // value() gives an empty string when fewer boxes were shown, so a missing question fails
        // the comparison instead of reading past the list.
        QCOMPARE(s.boxes.texts.value(0), RecoveryQuestion);
        QCOMPARE(s.boxes.texts.value(1), backupOffer(base));
        QVERIFY(s.form->DataLoaded);
        if (takeBackup) {
            // The event opened from the backup keeps the path of the event itself, so a later save
            // writes the event file and not the backup.
            QCOMPARE(EventBasePath, base);
            QCOMPARE(EventName(), QStringLiteral("Saved"));
            QCOMPARE(RecordCount(rkCompetitor), Entries);
            QCOMPARE(RecordCount(rkClass), Entries);
        } else {
            // No empty event under the backup's name.
            QVERIFY(EventBasePath != base);
            QVERIFY(!QFile::exists(base + EventFileExt));
        }
        // The user goes on and saves; then the event is opened again.
        s.form->FileSave();
        // Whichever answer was given, this save must leave the backup byte for byte as it was: it
        // is the last copy with the saved entries until the event file is written again.
        QCOMPARE(readBytes(base + BackupFileExt), saved);
        DataModified = false;
        // Declined, the working files are still there and asked for first.
        s.boxes.answers = takeBackup ? std::deque<int>{mrYes} : std::deque<int>{mrNo, mrYes};
        s.form->OpenEvent(base + EventFileExt, false, true, false);
        QCOMPARE(EventBasePath, base);
        QCOMPARE(EventName(), QStringLiteral("Saved"));
        QCOMPARE(RecordCount(rkCompetitor), Entries);
        s.form->FileSave();
        QCOMPARE(readBytes(base + BackupFileExt), saved);
    }

    // A backup with more in it than the event file that would replace it
    // (an empty event saved under an event's name) goes only on Yes.
    void aLargerBackupIsReplacedOnlyWhenTheUserAgrees()
    {
        // Two events are prepared: Small without entries and Race with 20 classes and 20
        // competitors. Putting Small's event file in Race's place gives an event file much smaller
        // than Race's backup, the situation in which the save has to ask.
        Session s;
        s.newEvent("Small");
        s.form->FileSave();
        s.newEvent("Race");
        const QString base = EventBasePath;
        AppConfig.Backup = true;
        s.addEntries(20);
        // The first save writes the 20 entries to the event file and the second moves that file to
        // the backup. After one save the backup would still be the empty event from newEvent.
        s.form->FileSave();
        s.form->FileSave();
        const QByteArray full = readBytes(base + BackupFileExt);
        // The event is closed before its file is exchanged, so the exchanged file is read afresh
        // by OpenEvent and not overwritten by open data.
        s.form->DoneData(false);
        QVERIFY(QFile::remove(base + EventFileExt));
        QVERIFY(QFile::copy(s.dataFolder() + "/Small" + EventFileExt, base + EventFileExt));
        s.form->OpenEvent(base + EventFileExt, false, true, false);
        QVERIFY(s.form->DataLoaded);
        const QByteArray small = readBytes(base + EventFileExt);

        const QString question = "The backup file " + base + BackupFileExt
                                 + " holds more data than the event file that would replace it. Replace the backup?";
        s.boxes.texts.clear();
        s.boxes.answers = {mrNo};
        // No refuses the replacement of the backup but not the save: the change mark is cleared
        // and no further box reports a failure.
        s.form->FileSave();
        QCOMPARE(s.boxes.texts, QStringList{question});
        QCOMPARE(readBytes(base + BackupFileExt), full);
        QVERIFY(!DataModified);
        s.boxes.answers = {mrYes};
        s.form->FileSave();
        // The recorded texts are not cleared between the saves: one question from the save
        // answered No and one from this save make two. The last save below must leave the count
        // there.
        QCOMPARE(s.boxes.texts.size(), 2);
        // Sizes are compared rather than bytes, because the save answered No has already rewritten
        // the event file since small was read.
        QCOMPARE(readBytes(base + BackupFileExt).size(), small.size());
        // A backup no larger than the event file goes without a question.
        s.form->FileSave();
        QCOMPARE(s.boxes.texts.size(), 2);
    }

    void saveAsRefusesASecondDotInTheName()
    {
        Session s;
        s.newEvent("Test");
        // The save dialog adds the event extension to a name that lacks it.
        s.dialogAnswers = {s.dataFolder() + "/my.event"};
        // With the extension added, the file name has a dot of its own besides the one before the
        // extension, and SaveEventAs has to give up before any file is written.
        QVERIFY(!s.form->SaveEventAs());
        QVERIFY(s.boxes.saw("Dot \".\" is not valid character\nin name or path of event file"));
        // Dots in folders are fine.
        const QString dotted = s.folders.dataRoot() + "/club.2026";
        QDir().mkpath(dotted);
        s.boxes.texts.clear();
        // Called directly, without a dialog, to show that the check looks at the file name and not
        // at the folders in front of it.
        QVERIFY(s.form->TestDataFileName(dotted + "/Race.VESK"));
        QVERIFY(s.boxes.texts.isEmpty());

        s.dialogAnswers = {dotted + "/Race"};
        // The same folder through the whole path: the name is given without extension, the dialog
        // handler adds it, and EventBasePath ends up without it again.
        QVERIFY(s.form->SaveEventAs());
        QCOMPARE(EventBasePath, dotted + "/Race");
        QVERIFY(QFile::exists(dotted + "/Race.VESK"));
        // The working files moved with the event.
        QVERIFY(QFile::exists(WorkFileName(dotted + "/Race", 'F')));
        QVERIFY(!QFile::exists(WorkFileName(s.dataFolder() + "/Test", 'F')));
    }

    void saveAsThatCannotWriteKeepsTheEvent()
    {
        Session s;
        s.newEvent("Test");
        const QString base = EventBasePath;
        // A folder where the event file should go: the file cannot be written.
        QDir().mkpath(s.dataFolder() + "/Blocked.VESK");
        s.dialogAnswers = {s.dataFolder() + "/Blocked.VESK"};
        QVERIFY(!s.form->SaveEventAs());
        QCOMPARE(s.boxes.texts.size(), 1);
        // A failed Save as must leave the event where it was: the old base path, the old working
        // files in place and none under the new name.
        QCOMPARE(EventBasePath, base);
        QVERIFY(QFile::exists(WorkFileName(base, 'F')));
        QVERIFY(!QFile::exists(WorkFileName(s.dataFolder() + "/Blocked", 'F')));
        // The event still saves under its own name.
        s.form->FileSave();
        // The count is still one, from the failed Save as, so the save under the old name showed
        // no error.
        QCOMPARE(s.boxes.texts.size(), 1);
    }

    void closingAfterAFailedSaveKeepsTheWorkingFiles()
    {
        Session s;
        s.newEvent("Test");
        const QString base = EventBasePath;
        s.addClass("H21");
        // The event file turned into a folder: the save on closing fails.
        QVERIFY(QFile::remove(base + EventFileExt));
        QVERIFY(QDir().mkpath(base + EventFileExt));
        // With Backup off the save goes straight to writing the event file, without first moving
        // what stands under that name to the backup.
        AppConfig.Backup = false;
        s.form->DoneData(true);
        QCOMPARE(s.boxes.texts.size(), 1);
        // The close is completed although the save failed. What protects the data is that the
        // working files are not deleted in this case.
        QVERIFY(!s.form->DataLoaded);
        // The working files, the only copy of the class, stay for recovery.
        QVERIFY(QFile::exists(WorkFileName(base, 'F')));
        // The size matters as well as the existence: an empty class file would be there too, but
        // without the class added above.
        QVERIFY(QFileInfo(WorkFileName(base, 'K')).size() > 0);
    }

    // In the first two rows LastFile1 names "Elsewhere", so opening Test can come from the
    // argument alone. The second row shows that LoadLastFile=0 gives a new event even with an
    // argument. The third has no argument and a last file without folder, which has to be looked
    // up in the data folder.
    void startOpensTheNamedEventOrANewOne_data()
    {
        QTest::addColumn<bool>("loadLast");
        QTest::addColumn<bool>("bareLastFile");
        QTest::newRow("argument") << true << false;
        QTest::newRow("LoadLastFile=0") << false << false;
        QTest::newRow("bare last event in the data folder") << true << true;
    }
    void startOpensTheNamedEventOrANewOne()
    {
        QFETCH(bool, loadLast);
        QFETCH(bool, bareLastFile);
        Session s;
        s.newEvent("Test");
        SetEventName("Named");
        s.form->FileSave();
        s.form->DoneData(false);
        s.form.reset();

        MainFormReady = false;
        StartEventName = bareLastFile ? QString() : s.dataFolder() + "/Test";
        {
            // The inner block destroys the IniFile before the new form starts, so the settings are
            // written out by the time FormCreate reads them.
            IniFile ini(UserIniPath());
            ini.WriteBool("General", "LoadLastFile", loadLast);
            ini.WriteString("LastFiles", "LastFile1", bareLastFile ? "Test" : "Elsewhere");
        }
        s.form = std::make_unique<TMainForm>();
        s.form->FormCreate();
        QVERIFY(MainFormReady);
        QVERIFY(s.form->DataLoaded);
        if (loadLast) {
            QCOMPARE(EventBasePath, s.dataFolder() + "/Test");
            QCOMPARE(EventName(), QStringLiteral("Named"));
        } else {
            QCOMPARE(EventBasePath, s.dataFolder() + "/NewEvent");
        }
        // Holds for an opened and for a new event alike: after the start the settings record
        // carries the running program's version.
        QCOMPARE(GetU16(EventBuf, EventField::CreatedByVersion), ProgramVersion);
        QCOMPARE(QDir::currentPath(), ProgramFolder());
    }

    void uncleanExitOffersTheWorkingFiles_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(mrYes);
        QTest::newRow("No") << int(mrNo);
    }
    void uncleanExitOffersTheWorkingFiles()
    {
        QFETCH(int, answer);
        Session s;
        s.newEvent("Test");
        // The event has no name yet at this save. That is why the answer No, which goes back to
        // the event file, is expected to give an empty event name below.
        s.form->FileSave();
        SetEventName("Unsaved");
        SaveEventRecord();
        s.crash();
        s.form.reset();

        MainFormReady = false;
        StartEventName = s.dataFolder() + "/Test";
        s.boxes.answers = {answer};
        s.form = std::make_unique<TMainForm>();
        s.form->FormCreate();
        QCOMPARE(s.boxes.texts.value(0),
                 QStringLiteral("Last application closing was not correct. Open data from temporary files? Reccomended"));
        QVERIFY(s.form->DataLoaded);
        // Yes keeps the work of the crashed session; No unpacks the saved event.
        QCOMPARE(EventName(), answer == mrYes ? QStringLiteral("Unsaved") : QString());
    }

    // Working files a crash left that turn out damaged are not taken for a
    // damaged event file: the box names the intact event file with its time
    // and offers it (never the older backup); either answer leaves nothing
    // that the next start asks about again.
    void damagedWorkingFilesOfferTheSavedEvent_data()
    {
        // The last row removes the intact event file and leaves the backup, so the box has to
        // offer the backup with its own wording and time.
        QTest::addColumn<bool>("dbTables");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("eventFile");
        QTest::newRow("database tables, Yes") << true << int(mrYes) << true;
        QTest::newRow("database tables, No") << true << int(mrNo) << true;
        QTest::newRow("typed files, Yes") << false << int(mrYes) << true;
        QTest::newRow("typed files, No") << false << int(mrNo) << true;
        QTest::newRow("typed files, only the backup, Yes") << false << int(mrYes) << false;
    }
    void damagedWorkingFilesOfferTheSavedEvent()
    {
        QFETCH(bool, dbTables);
        QFETCH(int, answer);
        QFETCH(bool, eventFile);
        Session s(dbTables);
        AppConfig.Backup = true;
        const QString base = s.crashedEvent("Race");
        QVERIFY(QFile::exists(base + BackupFileExt));
        // The file holding "Saved" has to become the backup, but the older backup is in its way:
        // it is moved to a temporary name, the older backup is removed, and the file is moved into
        // its place. The && chain stops at the first step that fails.
        if (!eventFile)
            QVERIFY(QFile::rename(base + EventFileExt, base + BackupFileExt + ".old")
                    && QFile::remove(base + BackupFileExt)
                    && QFile::rename(base + BackupFileExt + ".old", base + BackupFileExt));
        const QString saved = eventFile ? base + EventFileExt : base + BackupFileExt;
        const QByteArray savedBytes = readBytes(saved);
        // Each storage gets its own damage. The database file is overwritten with bytes that are
        // no database, and its side files are removed so that the damaged file stands alone.
        if (dbTables) {
            QFile damaged(DatabaseFileName(base));
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write(QByteArray(4096, 'G'));
            damaged.close();
            for (const QString &file : DatabaseSideFiles(base))
                QFile::remove(file);
        } else {
            // Less than one settings record.
            QVERIFY(QFile::resize(WorkFileName(base, 'F'), 100));
        }

        // Plays one program start with its own answers. The recorded texts are cleared here, so
        // index 0 is the first question of that start and not one left from before.
        const auto restart = [&s, &base](std::deque<int> answers) {
            s.form.reset();
            MainFormReady = false;
            StartEventName = base;
            s.boxes.texts.clear();
            s.boxes.answers = std::move(answers);
            s.form = std::make_unique<TMainForm>();
            s.form->FormCreate();
            MainFormReady = true;
        };
        // Yes to the working files is what makes the program try them and find the damage; the
        // second answer goes to the box about it.
        restart({mrYes, answer});
        QCOMPARE(s.boxes.texts.size(), 2);
        QCOMPARE(s.boxes.texts[0], RecoveryQuestion);
        const QString box = s.boxes.texts[1];
        QVERIFY2(box.startsWith("The working files that the unclean end of the program left are damaged and cannot "
                                "be opened:\r"),
                 qPrintable(box));
        // Read from the file on disk after the restart, so it matches the box if the program has
        // not rewritten the saved copy. The bytes are compared for the same reason further down.
        const QString time = QLocale().toString(QFileInfo(saved).lastModified(), QLocale::ShortFormat);
        QVERIFY2(box.contains(eventFile ? "The event file " + saved + ", saved " + time
                                            + ", is intact. Discard the working files and open the event file?"
                                        : "The event file is missing; its last saved copy " + saved + " is from " + time
                                              + ". Discard the working files and open that copy?"),
                 qPrintable(box));
        QVERIFY2(box.contains("No keeps them aside as " + base + "-damaged and starts a new event."), qPrintable(box));
        // While the event file is intact, the older backup must not be mentioned at all.
        if (eventFile)
            QVERIFY2(!box.contains(BackupFileExt), qPrintable(box));
        QVERIFY(s.form->DataLoaded);
        if (answer == mrYes) {
            QCOMPARE(EventBasePath, base);
            QCOMPARE(EventName(), QStringLiteral("Saved"));
        } else {
            // No moves the damaged working files to a base name ending in "-damaged" and opens a
            // new event. With none left under the old name, the next start has nothing to ask
            // about.
            QVERIFY(IsNewEventName(EventBasePath));
            QVERIFY(QFile::exists(WorkFileName(base + "-damaged", 'F')));
            if (dbTables)
                QVERIFY(QFile::exists(DatabaseFileName(base + "-damaged")));
            QVERIFY(!QFile::exists(WorkFileName(base, 'F')));
        }
        QCOMPARE(readBytes(saved), savedBytes);

        // The next start opens the saved event without a question.
        s.form->SaveOnClose = false;
        restart({});
        QCOMPARE(s.boxes.texts, QStringList());
        QVERIFY(s.form->DataLoaded);
        QCOMPARE(EventBasePath, base);
        QCOMPARE(EventName(), QStringLiteral("Saved"));
    }

    void cancelledSaveAsKeepsTheNeverSavedEventOpen()
    {
        Session s;
        s.form->FormCreate();
        const QString base = s.dataFolder() + "/NewEvent";
        QCOMPARE(EventBasePath, base);
        AppConfig.Backup = true;
        // Read before anything changes, to be compared twice: the cancelled close must leave these
        // bytes in the event file, and the completed one must move them to the backup.
        const QByteArray eventFile = readBytes(base + EventFileExt);
        SetEventName("Sprint");
        DataModified = true;

        // Yes to "Save data before closing?", then Cancel in the save dialog.
        s.boxes.answers = {mrYes};
        // No dialog answer is queued, so the save dialog returns an empty name and close() has to
        // refuse. The missing backup below shows that the old file is not moved before a name has
        // been chosen.
        QVERIFY(!s.form->close());
        QCOMPARE(s.dialogs, 1);
        QVERIFY(s.form->DataLoaded);
        QCOMPARE(EventBasePath, base);
        QCOMPARE(EventName(), QStringLiteral("Sprint"));
        QCOMPARE(readBytes(base + EventFileExt), eventFile);
        QVERIFY(!QFile::exists(base + BackupFileExt));
        QVERIFY(QFile::exists(WorkFileName(base, 'F')));

        // Once a name is chosen the old file is backed up and the event saved;
        // the window goes without a second dialog.
        s.boxes.answers = {mrYes};
        s.dialogAnswers = {s.dataFolder() + "/Sprint"};
        QVERIFY(s.form->close());
        QCOMPARE(readBytes(base + BackupFileExt), eventFile);
        s.form.reset();
        // The counter runs over the whole test: one dialog from the cancelled close and one from
        // the second. Destroying the form must not add a third.
        QCOMPARE(s.dialogs, 2);
        QVERIFY(QFile::exists(s.dataFolder() + "/Sprint" + EventFileExt));
    }

    void theQuestionBeforeClosingIsTheConfirmationWindow()
    {
        Session s;
        s.newEvent("Test");
        DataModified = true;
        QVERIFY(s.form->AskSaveBeforeClosing());
        QCOMPARE(s.boxes.confirmations, QStringList{ProductTitle + ": Save data before closing?"});

        // The window itself: caption, buttons from the left; Enter answers
        // Cancel, which keeps the program open and saves nothing.
        const MessageDlgAnswerer recorder = SetConfirmationAnswerer({});
        s.form->show();
        QString title;
        QStringList buttons;
        // Fires inside the confirmation window's own event loop. Title and button texts are copied
        // out there, because the window is gone once the key has been handled.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TFConfirmationDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            title = dlg->windowTitle();
            // The buttons are read from btn3 down to btn1, which is their order from the left. A
            // hidden button adds an empty string, so it breaks the comparison instead of being
            // passed over.
            for (QPushButton *b : {dlg->btn3, dlg->btn2, dlg->btn1})
                buttons << (b->isVisible() ? b->text() : QString());
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        const bool closed = s.form->close();
        // Put back before the checks, because a failing QVERIFY leaves the test at once and would
        // skip the restore.
        SetConfirmationAnswerer(recorder);
        QVERIFY(!closed);
        QCOMPARE(title, ProductTitle);
        QCOMPARE(buttons, (QStringList{"Yes", "No", "Cancel"}));
        QVERIFY(s.form->DataLoaded);
    }

    void saveClearsTheChangeMarkAndAFailedSaveKeepsIt()
    {
        Session s;
        s.newEvent("Test");
        AppConfig.Backup = false;
        SetEventName("Changed");
        // Writing the event record sets the change mark, which the next line confirms before the
        // save is expected to clear it.
        SaveEventRecord();
        QVERIFY(DataModified);
        s.form->FileSave();
        QVERIFY(!DataModified);
        s.boxes.texts.clear();
        // With the mark cleared the answer is true without a box, so closing may go on unasked.
        QVERIFY(s.form->AskSaveBeforeClosing());
        QVERIFY(s.boxes.texts.isEmpty());

        SetEventName("Changed again");
        SaveEventRecord();
        // The event file turned into a folder: the save fails.
        QVERIFY(QFile::remove(EventBasePath + EventFileExt));
        QVERIFY(QDir().mkpath(EventBasePath + EventFileExt));
        s.form->FileSave();
        QCOMPARE(s.boxes.texts.size(), 1);
        // The change exists in the working files alone after the failed save, so the mark has to
        // stay for the question before closing to be asked.
        QVERIFY(DataModified);
    }

    void workingFilesLeftAreOfferedForAnyEventOpened_data()
    {
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<int>("answer");
        QTest::newRow("File > Open, Yes") << false << int(mrYes);
        QTest::newRow("File > Open, No") << false << int(mrNo);
        QTest::newRow("command line, event file gone, Yes") << true << int(mrYes);
        QTest::newRow("command line, event file gone, No") << true << int(mrNo);
    }
    void workingFilesLeftAreOfferedForAnyEventOpened()
    {
        QFETCH(bool, commandLine);
        QFETCH(int, answer);
        const QString question =
            QStringLiteral("Last application closing was not correct. Open data from temporary files? Reccomended");
        Session s;
        // The crashed event is followed by a second one that is opened and saved normally, so the
        // leftovers belong to an event other than the one used last.
        const QString crashed = s.crashedEvent("Crashed");
        s.newEvent("Other");
        s.form->FileSave();
        DataModified = false;
        s.boxes.texts.clear();
        if (commandLine) {
            QVERIFY(QFile::remove(crashed + EventFileExt));
            s.form.reset();
            MainFormReady = false;
            {
                // The last used file points to Other, so opening the crashed event can come from
                // StartEventName alone.
                IniFile ini(UserIniPath());
                ini.WriteString("LastFiles", "LastFile1", s.dataFolder() + "/Other");
            }
            StartEventName = crashed;
            s.boxes.answers = {answer};
            s.form = std::make_unique<TMainForm>();
            s.form->FormCreate();
        } else {
            s.boxes.answers = {answer};
            s.dialogAnswers = {crashed + EventFileExt};
            s.form->FileOpen();
        }
        QCOMPARE(s.boxes.texts.value(0), question);
        QVERIFY(s.form->DataLoaded);
        if (answer == mrYes) {
            QCOMPARE(EventBasePath, crashed);
            QCOMPARE(EventName(), QStringLiteral("Unsaved"));
        } else if (commandLine) {
            // Without the working files, the last saved copy in place of the
            // missing event file.
            QCOMPARE(s.boxes.texts.value(1),
                     "The event file is missing; open the last saved copy " + crashed + BackupFileExt + "?");
            // The event name is not compared here: the backup dates from the save before the name
            // "Saved" was set, so it does not carry that name.
            QCOMPARE(EventBasePath, crashed);
        } else {
            QCOMPARE(EventName(), QStringLiteral("Saved"));
        }
        // The open event's own working files are no crash leftovers.
        s.boxes.texts.clear();
        DataModified = false;
        s.dialogAnswers = {EventBasePath + EventFileExt};
        s.form->FileOpen();
        // The open event has working files of its own on disk, as a crashed one would. Opening it
        // again must tell the two cases apart and not ask.
        QVERIFY2(!s.boxes.saw(question), qPrintable(s.boxes.texts.join('\n')));
    }

    void damagedEventOnTheCommandLineNeverReplacesAnEventFile()
    {
        Session s;
        s.newEvent("Keep");
        SetEventName("Kept");
        s.form->FileSave();
        s.form->DoneData(false);
        const QString newEvent = s.dataFolder() + "/NewEvent";
        // An event file called NewEvent is put where the default name for a new event would go.
        // The damaged start needs a new event, and it has to step aside to NewEvent1 rather than
        // write over this file.
        QVERIFY(QFile::copy(s.dataFolder() + "/Keep" + EventFileExt, newEvent + EventFileExt));
        const QByteArray kept = readBytes(newEvent + EventFileExt);
        {
            QFile damaged(s.dataFolder() + "/Broken" + EventFileExt);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // The content is no event file at all. The inner block closes the file, so that the
            // bytes are on disk when the form starts.
            damaged.write(QByteArray(300, 'x'));
        }
        s.form.reset();
        MainFormReady = false;
        StartEventName = s.dataFolder() + "/Broken";
        s.form = std::make_unique<TMainForm>();
        s.form->FormCreate();
        QVERIFY(s.form->DataLoaded);
        QCOMPARE(EventBasePath, newEvent + "1");
        QCOMPARE(readBytes(newEvent + EventFileExt), kept);
        // Still a never-saved event: Save asks for its name.
        s.form->FileSave();
        QCOMPARE(s.dialogs, 1);
        // A new event that replaces the open "NewEvent1" keeps its name.
        DataModified = false;
        // NewEvent is still taken by the kept file, so the free name is NewEvent1 again. The open
        // event must not count as a taken name, or the result would be NewEvent2.
        QVERIFY(s.form->NewEvent("NewEvent", true));
        QCOMPARE(EventBasePath, newEvent + "1");
    }

    void errorsNameTheExceptionClass()
    {
        Session s;
        const QString logBase = s.openLog();
        s.newEvent("Empty");
        const QString base = EventBasePath;
        s.crash();
        // An event file without settings record: the open fails with an
        // input/output error.
        QVERIFY(QFile::resize(WorkFileName(base, 'F'), 0));
        QVERIFY(OpenEventData());
        PackEventFiles(base);
        DeleteEventFiles(base);
        s.boxes.texts.clear();
        s.form->OpenEvent(base + EventFileExt, false, false, false);
        // Closed before the log is read below, so that the last lines are in the file.
        CloseLog();
        QCOMPARE(s.boxes.texts.value(0), QStringLiteral("InitData()  EInOutError |  | Event settings record is missing"));
        QVERIFY(QString::fromUtf8(readBytes(logBase + ".LOG")).contains("MainForm.Initdata: EInOutError"));
        QCOMPARE(ExceptionClassName(std::bad_alloc()), QStringLiteral("std::bad_alloc"));
        // The damaged event's files were closed: the new event in its place opens.
        QCOMPARE(s.endedWith, -1);
        // A new event opens in place of the damaged one, and the program has not been asked to
        // end.
        QVERIFY(s.form->DataLoaded);
        QVERIFY(IsNewEventName(EventBasePath));
    }

    void oldDataAreMigratedInOrder()
    {
        Session s;
        const QString logBase = s.openLog();
        s.newEvent("Old");
        // A control and a class without stage sets, old settings.
        ClearRecord(rkControl);
        // The numbers are byte offsets in the record buffers. The updates are expected to fill the
        // zero at 161 of the control and the zero at 5 of the class; the values are checked at the
        // end of the test.
        SetU16(ControlBuf, 5, 3);
        SetU16(ControlBuf, 161, 0);
        AppendRecord(rkControl);
        ClearRecord(rkClass);
        SetText(ClassBuf, 10, 30, "H21");
        SetU16(ClassBuf, 5, 0);
        AppendRecord(rkClass);
        LoadRecord(rkEvent, 1);
        // 600 lies below 6.50, the first update looked for in the log, so the whole chain up to
        // 12.10 has to run. The record is loaded first, so the fields not set here keep the values
        // of the new event.
        SetU16(EventBuf, EventField::CreatedByVersion, 600);
        SetI16(EventBuf, EventField::FirstControlCode, 0);
        SetU8(EventBuf, EventField::EventClassLength, 0);
        SetU8(EventBuf, EventField::EventNameLength, 0);
        SetU8(EventBuf, EventField::StartNoLength, 1);
        // One zoom is unset and one has a value of its own: the update has to turn the 0 into 1.0
        // and leave the 2.5 alone.
        SetReal(EventBuf, EventField::StageZoom(2), 0);
        SetReal(EventBuf, EventField::StageZoom(3), 2.5);
        WriteRecordInPlace(rkEvent);
        s.crash();
        DataVersion = 0;
        // The old values exist in the working files alone; the event file from newEvent still has
        // the current ones. Without this flag the open would not meet the old data.
        s.form->OpenFromWorkFiles = true;
        s.form->OpenEvent(s.dataFolder() + "/Old" + EventFileExt, false, false, true);
        QVERIFY(s.form->DataLoaded);
        CloseLog();

        QString log = QString::fromUtf8(readBytes(logBase + ".LOG"));
        // The open of the old event, not that of the new one before it.
        log = log.mid(log.lastIndexOf("before updates"));
        QStringList order;
        for (const char *line : {"update 6.50", "update 7.00", "update 7.72", "update 8.00", "after update 8.22",
                                 "update 10.00", "update 10.10", "update 12.10", "after updates"}) {
            const int at = log.indexOf(QString::fromLatin1(line));
            QVERIFY2(at >= 0, line);
            // The positions are sorted as text, so they are padded to ten digits. Unpadded, "95"
            // would sort after "120"; as "0000000095" and "0000000120" they sort like the numbers.
            order << QString::number(at).rightJustified(10, '0');
        }
        QStringList sorted = order;
        sorted.sort();
        // The positions were collected in the order the updates are listed. If sorting changes
        // nothing, the log lines follow each other in that order.
        QCOMPARE(order, sorted);

        QCOMPARE(GetI16(EventBuf, EventField::FirstControlCode), qint16(31));
        QCOMPARE(GetU8(EventBuf, EventField::EventClassLength), quint8(6));
        QCOMPARE(GetU8(EventBuf, EventField::EventClubShortNameLength), quint8(3));
        QCOMPARE(GetU8(EventBuf, EventField::EventNatCodeLength), quint8(4));
        QCOMPARE(GetI32(EventBuf, EventField::VisibleColumns), 2147483647);
        QCOMPARE(GetU8(EventBuf, EventField::EventNameLength), quint8(25));
        QCOMPARE(GetU8(EventBuf, EventField::StartNoLength), quint8(6));
        QCOMPARE(GetU8(EventBuf, EventField::TicketPrinterPort2), quint8(6));
        QCOMPARE(GetU8(EventBuf, EventField::TicketPrinterCount), quint8(1));
        QCOMPARE(GetU16(EventBuf, EventField::CreatedByVersion), ProgramVersion);
        QCOMPARE(GetReal(EventBuf, EventField::StageZoom(2)), 1.0);
        QCOMPARE(GetReal(EventBuf, EventField::StageZoom(3)), 2.5);
        QVERIFY(LoadRecord(rkControl, 1));
        // The control was stored with 3 at offset 5 and 0 at offset 161; after the updates offset
        // 161 has to hold 1 << 2, that is 4.
        QCOMPARE(GetU16(ControlBuf, 161), quint16(1 << 2));
        QVERIFY(LoadRecord(rkClass, 1));
        QCOMPARE(GetU16(ClassBuf, 5), quint16(1));
        QCOMPARE(GetText(ClassBuf, 1163, 20), QStringLiteral("Results"));
        QCOMPARE(GetText(ClassBuf, 1253, 20), QStringLiteral("ResultsRelay"));
    }

    void corruptClassRecordsAreRenumbered()
    {
        Session s;
        s.newEvent("Bad");
        s.addClass("D21");
        s.addClass("H21");
        const QString classFile = WorkFileName(EventBasePath, RecordFileLetter(rkClass));
        s.crash();
        {
            // Record 2 claims to be number 5.
            QFile file(classFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Record 1 fills the first ClassBufSize bytes, so this is offset 3 within record 2,
            // where its number is stored in two bytes, low byte first: 05 00 reads as 5. The
            // length 2 is given explicitly because the zero byte would otherwise end the array.
            file.seek(ClassBufSize + 3);
            file.write(QByteArray("\x05\x00", 2));
        }
        s.boxes.answers = {mrYes};
        s.form->OpenFromWorkFiles = true;
        s.form->OpenEvent(s.dataFolder() + "/Bad" + EventFileExt, false, false, true);
        QVERIFY(s.form->DataLoaded);
        // The box names the class whose number does not match its position. Yes lets the program
        // renumber it, and the second box then asks the user to check what refers to classes.
        QCOMPARE(s.boxes.texts.value(0), QStringLiteral("Clases data corrupted H21. Try to correct it?"));
        QCOMPARE(s.boxes.texts.value(1), QStringLiteral("Check competitors in classes and course for class"));
        QVERIFY(LoadRecord(rkClass, 2));
        QCOMPARE(GetRecordId(rkClass), 2);
        const QStringList lines =
            FromCodePage(readBytes(s.folders.userFolder() + "/ErrData.log")).split('\n', Qt::SkipEmptyParts);
        // One leading line and one per class. The class lines give position, number as found and
        // name: "2  5" for H21 shows that the log records the wrong number, not the corrected one.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1), QStringLiteral("  1  1   ") + QStringLiteral("D21").leftJustified(30));
        QCOMPARE(lines.at(2), QStringLiteral("  2  5   ") + QStringLiteral("H21").leftJustified(30));
    }

    void newEventIsSavedUnderAChosenName()
    {
        Session s;
        s.form->FormCreate();
        QCOMPARE(EventBasePath, s.dataFolder() + "/NewEvent");
        // Save asks for a name; a cancelled dialog saves nothing.
        s.form->FileSave();
        // ".VESK" is the name that would result from adding the extension to the empty answer of a
        // cancelled dialog.
        QVERIFY(!QFile::exists(s.dataFolder() + "/.VESK"));
        QCOMPARE(EventBasePath, s.dataFolder() + "/NewEvent");

        // Closing with changes, Yes to the question: the Save as dialog, and
        // the event lands under the chosen name.
        SetEventName("Sprint");
        DataModified = true;
        s.boxes.answers = {mrYes};
        s.dialogAnswers = {s.dataFolder() + "/Sprint.VESK"};
        QVERIFY(s.form->close());
        QVERIFY(s.boxes.saw("Save data before closing?"));
        QCOMPARE(EventBasePath, s.dataFolder() + "/Sprint");
        QVERIFY(s.form->SaveOnClose);
        s.form.reset();
        // Looked for after the form is destroyed, so that everything the closing does has been
        // done, including remembering the event as the last file.
        QVERIFY(QFile::exists(s.dataFolder() + "/Sprint" + EventFileExt));
        QCOMPARE(AppConfig.LastFile1, s.dataFolder() + "/Sprint");
    }

    void closingUnchangedDataNeverAsks()
    {
        Session s;
        s.newEvent("Quiet");
        s.form->FileSave();
        s.form->DoneData(false);
        // Opening runs its own checks and updates on the data. None of them may set the change
        // mark, or the user would be asked to save without having changed anything.
        s.form->OpenEvent(s.dataFolder() + "/Quiet" + EventFileExt, false, true, false);
        QVERIFY(s.form->DataLoaded);
        s.boxes.texts.clear();
        QVERIFY(s.form->AskSaveBeforeClosing());
        QVERIFY(s.boxes.texts.isEmpty());
        QVERIFY(!s.form->SaveOnClose);
    }

    void missingEventFileGivesANewEventUnderItsName()
    {
        Session s;
        s.newEvent("Test");
        const QString missing = s.dataFolder() + "/Gone" + EventFileExt;
        s.form->OpenEvent(missing, false, true, false);
        QVERIFY(s.boxes.saw("File " + missing + " not found."));
        // The box reports the missing file, and the new event takes over its path without the
        // extension, not the default name.
        QCOMPARE(EventBasePath, s.dataFolder() + "/Gone");
        QVERIFY(s.form->DataLoaded);
    }

    void stageSwitchAndCaption()
    {
        Session s;
        s.newEvent("Stages");
        const QString base = EventBasePath;
        // Two stages make 2 the highest valid number, so stage 2 must be accepted below and stage
        // 3, the first one beyond, refused.
        SetStageCount(2);
        QVERIFY(s.form->SelectStage(2, false));
        QCOMPARE(CurrentStage, 2);
        QCOMPARE(GetU16(EventBuf, EventField::SavedStage), quint16(2));
        LanMode = true;
        s.form->ShowCaption();
        // Switched back before the comparison, so a failing check does not leave network mode on.
        // The two spaces at the end of the caption are part of the expected text.
        LanMode = false;
        QCOMPARE(s.form->windowTitle(), "LAN " + base + " 2.Stage  ");
        s.boxes.texts.clear();
        QVERIFY(!s.form->SelectStage(3, false));
        // A refused switch shows one box and leaves the current stage as it was.
        QCOMPARE(CurrentStage, 2);
        QCOMPARE(s.boxes.texts.size(), 1);
        QVERIFY(s.boxes.texts.first().contains('2'));
    }

    void databaseEventLivesThroughTheMainWindow()
    {
        Session s(true);
        s.form->FormCreate();
        QVERIFY(s.form->DataLoaded);
        // New twice in a row: the second new event replaces the first one's
        // database instead of ending the program.
        for (int round = 0; round < 2; ++round) {
            // Cleared so that New does not first ask about saving. The options window that New
            // opens is rejected by modalShownBy, and the new event still has to be loaded
            // afterwards.
            DataModified = false;
            QCOMPARE(modalShownBy([&s] { s.form->Item("FileNewItem")->trigger(); }), QStringLiteral("vesk::TFOptEvent"));
            QCOMPARE(s.endedWith, -1);
            QVERIFY(s.form->DataLoaded);
        }
        QCOMPARE(EventBasePath, s.dataFolder() + "/NewEvent");

        AppendNewRecord(rkCompetitor);
        SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Žák Jan"));
        WriteRecordInPlace(rkCompetitor);
        // The record is appended first, then filled and written in place. Its id is kept to find
        // the competitor again after the restart, when positions may not be relied on.
        const qint32 id = GetRecordId(rkCompetitor);
        s.dialogAnswers = {s.dataFolder() + "/Club.VESK"};
        s.form->FileSaveAs();
        QCOMPARE(EventBasePath, s.dataFolder() + "/Club");

        // Closing the window saves nothing more and remembers the event.
        DataModified = false;
        QVERIFY(s.form->close());
        s.form.reset();
        // An orderly close removes the working files, so the next start must not take the event
        // for a crashed one.
        QVERIFY(!QFileInfo::exists(WorkFileName(s.dataFolder() + "/Club", 'F')));

        // StartEventName is still empty, so the event can be found only through the last file
        // remembered at closing.
        MainFormReady = false;
        s.form = std::make_unique<TMainForm>();
        s.form->FormCreate();
        QVERIFY2(s.form->DataLoaded, qPrintable(s.boxes.texts.join('\n')));
        QCOMPARE(EventBasePath, s.dataFolder() + "/Club");
        QVERIFY(FindRecord(rkCompetitor, CompetitorKey(id)) > 0);
        ReadRecordInPlace(rkCompetitor);
        // The accented letters show that the name survives the way through the table, the event
        // file and back.
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Žák Jan"));
        QVERIFY(s.form->Item("EventAdmin")->isEnabled());
    }

    void emergencyOpenAsksForTheWorkingFiles()
    {
        Session s;
        s.newEvent("Test");
        TEventFileDialogRequest asked;
        // Takes the place of the Session's handler, because this test has to look at the request
        // itself: its title, filter and folder.
        ShellPorts.EventFileDialog = [&asked](const TEventFileDialogRequest &r) {
            asked = r;
            return QString(); // cancelled
        };
        LanMode = true;
        // The menu state follows LanMode when the menus are refreshed, so this has to come after
        // the mode is set.
        s.form->RefreshMenus();
        QAction *item = s.form->Item("Openeventemergency1");
        QVERIFY(item->isEnabled());
        item->trigger();
        LanMode = false;
        QCOMPARE(asked.title, QStringLiteral("Emmergency - Open event"));
        QVERIFY(asked.filter.endsWith(" |*" + s.form->GetMainTempFileExt()));
        QCOMPARE(asked.folder, s.dataFolder());
        // Cancelled: the next open is a normal one, the event stays open.
        QVERIFY(!s.form->OpenFromWorkFiles);
        QVERIFY(s.form->DataLoaded);
        QCOMPARE(EventBasePath, s.dataFolder() + "/Test");
    }

    void windowFollowsTheRunOptions_data()
    {
        QTest::addColumn<bool>("dbTables");
        QTest::addColumn<bool>("mdi");
        QTest::newRow("typed files, plain window") << false << false;
        QTest::newRow("database tables, MDI frame") << true << true;
    }
    void windowFollowsTheRunOptions()
    {
        QFETCH(bool, dbTables);
        QFETCH(bool, mdi);
        Session s(dbTables);
        // Set before FormCreate, which chooses between the plain window and the MDI frame, and put
        // back to defaults right after it because RunOptions is global.
        RunOptions.MDIForms = mdi;
        s.form->FormCreate();
        RunOptions = TRunOptions();
        s.form->show();
        QCOMPARE(s.form->Menu("WindowMenu")->menuAction()->isVisible(), mdi);
        QCOMPARE(s.form->MdiArea() != nullptr, mdi);
        // Without database tables these menus have no data to work on.
        for (const char *name : {"EventAdmin", "Analyses", "PublicInfo1", "OptEventAdmin1", "OptAnalysis1", "OptSpectators1"})
            QVERIFY2(dbTables || !s.form->Item(name)->isEnabled(), name);
        for (const char *name : {"EventAdmin", "Analyses", "PublicInfo1"})
            QVERIFY2(!dbTables || s.form->Item(name)->isEnabled(), name);
        for (const char *name : {"tbEventAdmin", "tbAnalysis", "tbCommentator"})
            QCOMPARE(s.form->ToolBar(name)->isEnabled(), dbTables);
        QVERIFY(!s.form->Item("TestCom")->isVisible());
    }

    void networkModeChecksTheEventBeingOpened()
    {
        Session s;
        s.newEvent("Shared");
        s.form->FileSave();
        const QString shared = s.dataFolder() + "/Shared";
        s.newEvent("Other");
        // Another computer has Shared open: its main working file exists.
        QFile::copy(WorkFileName(EventBasePath, 'F'), WorkFileName(shared, 'F'));
        LanMode = true;
        s.boxes.texts.clear();
        // In network mode the files of another computer are normal: the check has to pass without
        // a question about an unclean end.
        QVERIFY(s.form->CanIInitData(shared + EventFileExt));
        QVERIFY(s.boxes.texts.isEmpty());
        LanMode = false;
        // Opened in network mode: the working files another computer uses,
        // not the event file; closing leaves them for that computer.
        s.newEvent("Live");
        s.form->FileSave();
        SetEventName("Changed by another computer");
        SaveEventRecord();
        const QString live = EventBasePath;
        // Leaves the changed working files in place, as if another computer had them open. The
        // event file still lacks the new name, so the name read below shows which source was used.
        s.crash();
        LanMode = true;
        s.form->OpenEvent(live + EventFileExt, false, true, false);
        QVERIFY(s.form->DataLoaded);
        QCOMPARE(EventName(), QStringLiteral("Changed by another computer"));
        s.form->DoneData(false);
        QVERIFY(QFile::exists(WorkFileName(live, 'F')));
        LanMode = false;

        // Outside network mode the working files are opened as they are.
        s.form->OpenFromWorkFiles = true;
        QVERIFY(s.form->CanIInitData(shared + s.form->GetMainTempFileExt()));
        // CanIInitData is called here without opening anything, so the flag is cleared by hand
        // before it can affect a later open.
        s.form->OpenFromWorkFiles = false;
        QVERIFY(s.boxes.texts.isEmpty());
    }
};
// The .moc file is included because the Q_OBJECT class is defined in this source file and not in a
// header.
VESK_TEST(TestEventLifeCycle)
#include "tst_EventLifeCycle.moc"
