/*
 * Runs the main window's course and event-file commands by item name inside a Session and compares
 * the message boxes, prompts, event records and files they leave behind. A test queues replies in
 * the session's boxes.answers and inputs, triggers the item, then reads boxes.texts and prompts.
 * Stage number, network mode and the event buffer are globals that the window and the tests share.
 * Tests that change the relay flag or LanMode by hand call RefreshMenus before looking at an
 * item's state. Handlers put in for progress, file dialog and desktop are swapped back within the
 * same test.
 */
#include "MainSession.h"
#include "MessageBoxes.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Desktop.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "courses/ui/EKategor.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>

using namespace vesk;
using test::Session;

namespace {
// An unreadable or missing file gives the same empty array as an empty one, so a caller that needs
// the file to exist must also test for emptiness.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMainCourseCommands : public QObject {
    Q_OBJECT

private slots:
    // Checks three states of one session in turn: a plain new event, the same stage as a relay,
    // and network mode. The relay flag stays set for the last part.
    void enablingRules()
    {
        Session s;
        for (const char *name : {"Importstage1", "Compressdata1", "Readdatafrombackup1", "Kontroly1", "Courses1",
                                 "Classes1", "IOFXML3", "Exportclasses1", "Allclasses1", "Reports2", "Stage",
                                 "TemplateDPI1", "Reindex1", "Codesbyclasses1", "Opentemplate1", "Exportcomments1",
                                 "mniUpdatePersonArchive", "mniUpdateClubArchive", "Editpunchpattern1",
                                 "Takecoordinatesbyplotter1", "Prn2BMP1", "Plotterdriver1", "ImportResults1"})
            QVERIFY2(s.enabled(name), name);
        // The map window's commands, the printing of descriptions and cards and,
        // without the database tables, the analysis wait.
        for (const char *name : {"Entire1", "Zoomin1", "Descriptions", "Maps", "Piktogramy1", "OptAnalysis1"})
            QVERIFY2(!s.enabled(name), name);
        // The team lists only in a relay stage.
        for (const char *name : {"Lengthsforallteams1", "Climbingforallteams1", "Codesforallteams1"})
            QVERIFY2(!s.enabled(name), name);
        // Changes the event's flag directly, without a menu command, so the refresh that follows
        // is what brings the team lists to life.
        SetStageRelay(CurrentStage, true);
        s.form->RefreshMenus();
        QVERIFY(s.enabled("Codesforallteams1"));
        // Network mode leaves the event's files alone.
        LanMode = true;
        s.form->RefreshMenus();
        // Put back before the checks, because a failing QVERIFY2 leaves the function at once and
        // would let network mode leak into later tests.
        LanMode = false;
        for (const char *name : {"Importstage1", "Compressdata1", "Readdatafrombackup1"})
            QVERIFY2(!s.enabled(name), name);
        QVERIFY(s.enabled("Courses1"));
    }

    // Each row is a command, the text typed at its prompt (none for commands that refuse straight
    // away) and the one message expected.
    void refusalsInAnEmptyEvent_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("courses") << "Courses1" << QStringList() << "No courses";
        QTest::newRow("entry intervals") << "Entryintervals1" << QStringList() << "No classes";
        QTest::newRow("controls of stage 2") << "Kontroly1" << QStringList() << "No controls in stage No.2";
        QTest::newRow("find control") << "Findcontrol1" << QStringList{"x1"} << "Control x1 was not found";
        QTest::newRow("stage beyond the event") << "Stage" << QStringList{"3"} << "The event has only 2 stages.";
    }
    // Works on stage 2 of 2, so that the messages show the current stage number and a refused
    // command can be seen to leave the stage alone. The row that types 3 is one past the end: it
    // gets the message and CurrentStage stays 2.
    void refusalsInAnEmptyEvent()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        Session s;
        SetStageCount(2);
        QVERIFY(s.form->SelectStage(2, false));
        s.inputs = typed;
        s.form->Item(item)->trigger();
        // Compares the whole list, so a second message box would fail the test as well as a wrong
        // text.
        QCOMPARE(s.boxes.texts, QStringList{message});
        QCOMPARE(CurrentStage, 2);
    }

    // An empty input queue acts as Cancel. The first run therefore stops at the X prompt; the
    // second has one reply, 2, which answers X, comes back as the default offered for Y, and
    // leaves the Y prompt cancelled.
    void stretchControlsOffersTheXFactorForY()
    {
        Session s;
        s.run("Stretchcontrols1"); // cancelled at X: nothing more is asked
        QCOMPARE(s.prompts, QStringList{"Zoom X for stretching=1"});
        s.prompts.clear();
        s.inputs = {"2"};
        s.run("Stretchcontrols1"); // cancelled at Y
        QCOMPARE(s.prompts, QStringList({"Zoom X for stretching=1", "Zoom Y for stretching=2"}));
        QVERIFY(s.boxes.texts.isEmpty());
    }

    // The class editor has to open on an event with no classes at all, and reindexing must then
    // run without showing progress or a message.
    void classesOpenWithoutClassesAndReindexLeavesTypedFilesAlone()
    {
        Session s;
        QCOMPARE(RecordCount(rkClass), 0);
        s.run("Classes1");
        TfEditKateg *editor = nullptr;
        // The command hands back no pointer to its window, so the editor is searched for among the
        // application's top-level widgets, and hidden ones are passed over.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TfEditKateg *>(w); e && e->isVisible())
                editor = e;
        QVERIFY(editor);
        // The editor is a window of its own and is removed by hand before the next command runs.
        delete editor;

        int progress = 0;
        const ProgressDisplay previous = SetProgressDisplay([&](TProgressEvent, const QString &, int) { ++progress; });
        s.run("Reindex1");
        // The display captures the local counter by reference, so it must be taken out before the
        // test can return, even through a failing comparison.
        SetProgressDisplay(previous);
        QCOMPARE(progress, 0);
        QVERIFY(s.boxes.texts.isEmpty());
    }

    // With two stages, 0, 11 and a non-number are dropped without a message, unlike 3, which the
    // refusals test shows is answered with one. A valid 2 then switches the stage.
    void stageOutsideTheRangeIsIgnored()
    {
        Session s;
        SetStageCount(2);
        for (const char *typed : {"0", "11", "abc"}) {
            s.inputs = {typed};
            s.run("Stage");
            QCOMPARE(CurrentStage, 1);
        }
        QVERIFY(s.boxes.texts.isEmpty());
        s.inputs = {"2"};
        s.run("Stage");
        QCOMPARE(CurrentStage, 2);
        // The prompt offers the stage that was current before the change, hence 1 although
        // CurrentStage is already 2.
        QCOMPARE(s.prompts.last(), QStringLiteral("Stage=1"));
    }

    // The question has two wordings, chosen by whether the event holds any runs. The No case is
    // tried on the empty event, the Yes case once a run exists.
    void optimizeDataAsksFirst()
    {
        Session s;
        s.boxes.answers = {mrNo};
        s.run("Compressdata1");
        QCOMPARE(s.boxes.texts, QStringList{"Compress data (remove deleted records)? "});
        // With runs the warning follows; Yes compresses and the event stays open.
        ClearRecord(rkRun);
        // A blank run is enough to bring out the longer warning. It is not marked deleted, so
        // compressing must keep it and the count at the end is 1.
        AppendRecord(rkRun);
        s.boxes.texts.clear();
        s.boxes.answers = {mrYes};
        s.run("Compressdata1");
        // Looks at the first box because the report of success follows it in the same list.
        QCOMPARE(s.boxes.texts.first(), QStringLiteral("Compress data (remove deleted records)? "
                                                       "Relation between classes and competitors can be corrupted!"));
        QVERIFY(s.boxes.saw("Data has been compressed"));
        QVERIFY(s.form->DataLoaded);
        QCOMPARE(RecordCount(rkRun), 1);
    }

    // Goes through refusal, missing backup, good backup and damaged backup in one session, since
    // the later cases build on the files that the earlier ones leave.
    void readDataFromBackup()
    {
        Session s;
        // Copied once at the start, so the file names checked below do not depend on the global
        // while the command closes and reopens the event.
        const QString base = EventBasePath;
        const QString backup = base + BackupFileExt;
        // No: nothing happens, not even the check for the file.
        s.boxes.answers = {mrNo};
        s.run("Readdatafrombackup1");
        QCOMPARE(s.boxes.texts, QStringList{"Read data form backup file " + backup});
        s.boxes.texts.clear();
        // The queued No was used up by the first run, so this one goes on past the question and
        // reaches the check for the file.
        s.run("Readdatafrombackup1");
        QCOMPARE(s.boxes.texts.last(), "Backup file was not found " + backup);
        QVERIFY(s.form->DataLoaded);

        AppConfig.Backup = true;
        SetEventName("Old");
        // Two saves are needed: the first writes "Old" to the event file, and the second moves
        // that state into the backup while writing "Current".
        s.form->FileSave();
        SetEventName("Current");
        s.form->FileSave(); // the backup holds "Old"
        const QByteArray backupBytes = readBytes(backup);
        // This name exists in memory alone. The command must save it to the event file before it
        // loads the backup, which is why the file is compared with the backup below.
        SetEventName("Unsaved");
        s.run("Readdatafrombackup1");
        QVERIFY(s.form->DataLoaded);
        QCOMPARE(EventName(), QStringLiteral("Old"));
        // The backup stays; the event file holds the event saved just before.
        QCOMPARE(readBytes(backup), backupBytes);
        const QByteArray saved = readBytes(base + EventFileExt);
        QVERIFY(!saved.isEmpty() && saved != backupBytes);
        // No work file with this extension may be left beside the event after the restore.
        QVERIFY(!QFile::exists(base + ".~~o"));

        // A backup that does not open: the saved event is open again.
        SetEventName("Before damage");
        QFile damaged(backup);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not an event");
        damaged.close();
        s.run("Readdatafrombackup1");
        QVERIFY(s.form->DataLoaded);
        // The name was never saved by the test, so finding it again proves that the command saved
        // the event first and fell back to that file.
        QCOMPARE(EventName(), QStringLiteral("Before damage"));
        QCOMPARE(readBytes(backup), QByteArray("not an event"));
    }

    // The bitmap's resolution is kept in dots per metre: 7087 x 0.0254 is about 180, the value the
    // prompt must offer.
    void templateDpi()
    {
        Session s;
        QDir().mkpath(GetMapsFolder());
        const QString map = GetMapsFolder() + QStringLiteral("/map.bmp");
        QImage image(8, 8, QImage::Format_RGB32);
        image.setDotsPerMeterX(7087); // 180 dpi
        image.setDotsPerMeterY(7087);
        QVERIFY(image.save(map, "BMP"));
        // Stored as a bare name: found in the maps folder.
        SetText(EventBuf, EventField::StageTemplatePath(CurrentStage), 79, QStringLiteral("map.bmp"));
        const QByteArray before = readBytes(map);
        for (const char *typed : {"abc", "0", "-5"}) {
            s.inputs = {typed};
            s.run("TemplateDPI1");
            // Comparing the raw bytes shows that a rejected value does not even rewrite the file
            // with the same resolution.
            QCOMPARE(readBytes(map), before);
        }
        QCOMPARE(s.prompts.first(), QStringLiteral("New DPI=180"));
        // The blank inside the number is dropped, so this is read as 300 and set for both
        // directions.
        s.inputs = {"3 00"};
        s.run("TemplateDPI1");
        int hor = 0, ver = 0;
        GetBitmapDpi(map, hor, ver);
        QCOMPARE(hor, 300);
        QCOMPARE(ver, 300);
        // No template: nothing asked.
        SetText(EventBuf, EventField::StageTemplatePath(CurrentStage), 79, QString());
        s.prompts.clear();
        s.run("TemplateDPI1");
        QVERIFY(s.prompts.isEmpty());
    }

    // Tool button and menu item switch the same flag, so pressing one and then the other must
    // return stage 2 to its starting value, with stage 1 untouched.
    void lockControlsAndCloseTemplateChangeTheStageSettings()
    {
        Session s;
        SetStageCount(2);
        QVERIFY(s.form->SelectStage(2, false));
        QVERIFY(s.enabled("Lockcontrols1"));
        const bool before = s.form->Item("Lockcontrols1")->isChecked();
        const quint8 firstStage = GetU8(EventBuf, EventField::StageLocked(1));
        s.form->ToolButton("tbLockControls")->trigger();
        QCOMPARE(GetU8(EventBuf, EventField::StageLocked(2)) != 0, !before);
        QCOMPARE(s.form->Item("Lockcontrols1")->isChecked(), !before);
        QCOMPARE(GetU8(EventBuf, EventField::StageLocked(1)), firstStage);
        s.run("Lockcontrols1");
        QCOMPARE(GetU8(EventBuf, EventField::StageLocked(2)) != 0, before);

        SetText(EventBuf, EventField::StageTemplatePath(1), 79, QStringLiteral("one.bmp"));
        SetText(EventBuf, EventField::StageTemplatePath(2), 79, QStringLiteral("two.bmp"));
        // Both stages have a template path by now, so clearing the wrong one, or both, would show.
        s.run("Closetemplate1");
        QVERIFY(GetText(EventBuf, EventField::StageTemplatePath(2), 79).isEmpty());
        QCOMPARE(GetText(EventBuf, EventField::StageTemplatePath(1), 79), QStringLiteral("one.bmp"));
        QVERIFY(!s.enabled("Entire1"));
    }

    // Replaces the file dialog and the desktop opener with recorders, so no window appears and the
    // chosen file's address can be compared.
    void templateFilesOpenInTheDesktopEditor()
    {
        Session s;
        TFileDialogRequest asked;
        const FileDialogRunner previous = SetFileDialogRunner([&](const TFileDialogRequest &r, QString &fileName) {
            asked = r;
            // Picks a file in the folder the command asked for, so the opened address also proves
            // which folder was passed on.
            fileName = r.folder + QStringLiteral("/RESULTS.VRE");
            return true;
        });
        QUrl opened;
        const DesktopOpener previousOpener = SetDesktopOpener([&](const QUrl &url) {
            opened = url;
            return true;
        });
        // A file command must leave the program's working folder as it was; it is compared again
        // after both commands.
        const QString current = QDir::currentPath();
        s.run("Reports2");
        QCOMPARE(asked.filter, QStringLiteral("VESK reports (*.vre)|*.VRE"));
        QCOMPARE(asked.folder, GetReportsFolder());
        QCOMPARE(opened, QUrl::fromLocalFile(GetReportsFolder() + QStringLiteral("/RESULTS.VRE")));
        s.run("SplitTimesFormat");
        QCOMPARE(asked.filter, QStringLiteral("SPlittimes Format (*.spf)|*.SPF"));
        QCOMPARE(asked.title, QStringLiteral("Select file"));
        QCOMPARE(QDir::currentPath(), current);
        // Both handlers refer to this function's locals and must not outlive it.
        SetFileDialogRunner(previous);
        SetDesktopOpener(previousOpener);
    }
};
VESK_TEST(TestMainCourseCommands)
#include "tst_MainCourseCommands.moc"
