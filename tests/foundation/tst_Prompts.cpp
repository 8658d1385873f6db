/*
 * Calls the prompt functions with no hook, with default hooks and with replacements, and checks
 * both the answer and what reached the hook. The hooks are global and the lambdas here write to
 * local variables, so a test puts the former hook back before it ends. Where nothing is installed,
 * the log file shows that a question was asked.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Prompts.h"

#include <QFile>
#include <QTest>

using namespace vesk;

// The prompts as the logic sees them without any window: each hook answers
// with its headless default, a replacement wins over a later default, and
// the information box keeps its "do not show again" setting.
class TestPrompts : public QObject {
    Q_OBJECT
private slots:
    void headlessDefaultsAnswerWithoutAWindow()
    {
        test::TestFolders folders;
        OpenLog(folders.root() + "/prompts");
        // Without a hook the answer is mrNone, which is none of the buttons offered, so a caller
        // can tell it from a real choice.
        QCOMPARE(MyMessageDlg("c", "nobody to ask", mtWarning, mbYes | mbNo), mrNone);
        // The confirmation box falls back to the message box.
        QCOMPARE(ConfirmationDlg("c", "confirm", mtConfirmation, mbYes | mbNo | mbCancel, 0), mrNone);
        // A refused input must leave the caller's variable as it was.
        QString value = "kept";
        QVERIFY(!MyInputQuery("c", "p", value));
        QCOMPARE(value, QString("kept"));
        QCOMPARE(ChooseFolder("c", folders.root()), QString());
        QString file;
        QVERIFY(!ExecuteFileDialog("t", file, "Text|*.txt", folders.root(), false));
        ProgressStart("work", 3); // nothing to show, nothing to fail
        ProgressStep(2);
        ProgressStop();
        // The log is closed before it is read back, so the file is complete by then. OpenLog got
        // the path without the .LOG ending.
        CloseLog();
        QFile log(folders.root() + "/prompts.LOG");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("nobody to ask"));
        QVERIFY(text.contains("confirm"));
    }

    void installedDefaultsGiveWayToReplacements()
    {
        QStringList seen;
        auto box = [&seen](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            seen << "default:" + msg;
            return mrOk;
        };
        SetDefaultPrompts(box, {}, {}, {}, {}, {}, {});
        QCOMPARE(MyMessageDlg("", "a", mtInformation, mbOK), mrOk);
        // The setter returns the answerer it replaces; handing that back later lets the default
        // answer again, as message c shows.
        const MessageDlgAnswerer old = SetMessageDlgAnswerer(
            [&seen](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
                seen << "test:" + msg;
                return mrNo;
            });
        // A new default while a test answers does not take over.
        SetDefaultPrompts(box, {}, {}, {}, {}, {}, {});
        QCOMPARE(MyMessageDlg("", "b", mtInformation, mbYes | mbNo), mrNo);
        SetMessageDlgAnswerer(old);
        QCOMPARE(MyMessageDlg("", "c", mtInformation, mbOK), mrOk);
        // The default box refers to the local list, so it must be gone before this function
        // returns.
        SetDefaultPrompts({}, {}, {}, {}, {}, {}, {});
        QCOMPARE(seen, QStringList({"default:a", "test:b", "default:c"}));
        // In self-test mode a question answers itself: of No and Cancel it gives mrNo, where the
        // headless default would be mrNone.
        SelfTestMode = true;
        QCOMPARE(MyMessageDlg("", "d", mtInformation, mbNo | mbCancel), mrNo);
        SelfTestMode = false;
    }

    void progressReachesTheDisplay()
    {
        QStringList events;
        const ProgressDisplay old = SetProgressDisplay([&events](TProgressEvent e, const QString &text, int value) {
            events << QString("%1 %2 %3").arg(int(e)).arg(text).arg(value);
        });
        {
            ProgressStart("Reindex", 7);
            // The guard does not start anything; it only sends the stop when the block ends, so no
            // ProgressStop is called here.
            const TProgressGuard guard;
            ProgressStep(3);
        }
        SetProgressDisplay(old);
        // An entry is event number, text and value. Step and stop carry no text, hence the two
        // blanks, and stop has the value 0.
        QCOMPARE(events, QStringList({"0 Reindex 7", "1  3", "2  0"}));
    }

    void informationIsShownUntilSilenced()
    {
        test::TestFolders folders;
        int shown = 0;
        bool silence = false;
        // The returned value is the user's "do not show again" choice.
        const InformationShower old = SetInformationShower([&](const QString &) {
            ++shown;
            return silence;
        });
        ShowInformation("note", "Key1");
        silence = true;
        ShowInformation("note", "Key1");
        ShowInformation("note", "Key1");
        SetInformationShower(old);
        // The first call returns false, so the second shows the note again; that one returns true
        // and stores 1 under Key1, so the third stays silent.
        QCOMPARE(shown, 2);
        QCOMPARE(ReadAppIniInteger("InformationDialogs", "Key1", 0), 1);
    }
};
VESK_TEST(TestPrompts)
#include "tst_Prompts.moc"
