/*
 * Drives the small dialogs, the file dialog wrapper and the progress calls through the functions a
 * caller uses, then compares what was shown with what came back. A modal dialog blocks its caller,
 * so a test first queues a probe with OnNextModal, which inspects and answers the window while the
 * call under test is still running. The file dialog is replaced by a runner with a fixed answer,
 * and message boxes are answered by a MessageRecorder. Tests share the global AppConfig and
 * ProgressBar, so the configuration is reset around every test and the bar pointer is cleared by
 * the test that sets it.
 */
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/ui/SubWin.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/ui/SmallDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <memory>

using namespace vesk;
using test::MessageRecorder;
using test::OnNextModal;

namespace {

// Answers the file dialog with a fixed name and changes the current folder,
// as the desktop's dialog may do.
class FixedFileDialog {
public:
    // The runner holds its own copy of the answer, so the argument may go away. The previous
    // runner is kept for the destructor, which means that nested instances have to end in reverse
    // order.
    explicit FixedFileDialog(const QString &answer)
    {
        m_old = SetFileDialogRunner([answer](const TFileDialogRequest &, QString &fileName) {
            // Without this move the check of the current folder in defaultExtension would pass
            // even if ExecuteFileDialog restored nothing.
            QDir::setCurrent(QDir::rootPath());
            fileName = answer;
            return true;
        });
    }
    ~FixedFileDialog() { SetFileDialogRunner(m_old); }

private:
    FileDialogRunner m_old;
};

} // namespace

class TestSmallDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;

private slots:
    // Qt Test runs this before every test function and every data row. The language is set after
    // the reset, which would otherwise overwrite it.
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        AppConfig = TAppConfig();
        AppConfig.Language = 2;
    }
    void cleanup()
    {
        AppConfig = TAppConfig();
        m_folders.reset();
    }

    // The first pass needs ProgressBar to be null, the second points it at a real bar. The wait
    // cursor has to come and go in both.
    void progressWithAndWithoutBar()
    {
        ProgressStart(QStringLiteral("Counting"), 10);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QCOMPARE(ApplicationHint(), QString()); // no bar yet: only the cursor
        ProgressStop();
        QVERIFY(!QApplication::overrideCursor());

        QWidget main;
        auto *bar = new QProgressBar(&main);
        bar->hide();
        ProgressBar = bar;
        ProgressStart(QStringLiteral("Counting"), 40);
        QCOMPARE(ApplicationHint(), QStringLiteral("Counting.."));
        QCOMPARE(bar->maximum(), 40);
        // The parent window is never shown, so isVisible would be false here whatever happens.
        // isHidden reports the bar's own state.
        QVERIFY(!bar->isHidden());
        ProgressStep(12);
        QCOMPARE(bar->value(), 12);
        ProgressStop();
        QVERIFY(bar->isHidden());
        QCOMPARE(ApplicationHint(), QString());
        QVERIFY(!QApplication::overrideCursor());
        // The bar dies with its parent at the end of this function, so the global pointer must not
        // outlive it.
        ProgressBar = nullptr;
    }

    // The filter's extension is added when the typed path has no dot: /tmp/out/results becomes
    // /tmp/out/results.csv. A dot in a folder name counts too, so /tmp/my.dir/results is expected
    // back unchanged. The pattern *.* adds nothing, and a filter without a bar gives its pattern
    // from the parentheses.
    void defaultExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("csv") << "CSV files|*.csv" << "/tmp/out/results" << "/tmp/out/results.csv";
        QTest::newRow("all files") << "All|*.*" << "/tmp/out/results" << "/tmp/out/results";
        QTest::newRow("dot in folder") << "CSV|*.csv" << "/tmp/my.dir/results" << "/tmp/my.dir/results";
        QTest::newRow("typed extension") << "CSV|*.csv" << "/tmp/out/r.txt" << "/tmp/out/r.txt";
        QTest::newRow("long extension") << "Vesklan (*.vesk)" << "/tmp/race" << "/tmp/race.vesk";
    }
    void defaultExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        // Read before the dialog runs, because the runner changes the current folder.
        const QString before = QDir::currentPath();
        FixedFileDialog dialog(typed);
        QString name;
        QVERIFY(ExecuteFileDialog(QStringLiteral("Save"), name, filter, QString(), true));
        QCOMPARE(name, result);
        QCOMPARE(QDir::currentPath(), before);
    }

    void filterForTheDesktopDialog()
    {
        // Name and patterns come in pairs separated by bars. Semicolons between patterns become
        // spaces, and the pairs are joined by two semicolons.
        QCOMPARE(QtFileFilter(QStringLiteral("Text|*.txt;*.csv|All|*.*")),
                 QStringLiteral("Text (*.txt *.csv);;All (*.*)"));
    }

    void savingOverExistingFileAsks()
    {
        const QString path = m_folders->root() + QStringLiteral("/results.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        FixedFileDialog dialog(path);
        // This string takes the filter in and brings the chosen path out, so it is filled again
        // before each later call.
        QString text = QStringLiteral("CSV|*.csv");
        {
            // The inner scope ends the recorder that answers No before the one that answers Yes is
            // created.
            MessageRecorder no(mrNo);
            QVERIFY(!FileDialog(QStringLiteral("Save"), text, true));
            QCOMPARE(no.texts(), QStringList{QStringLiteral("File %1 already exists. Overwrite it ?").arg(path)});
            QCOMPARE(no.shown[0].type, mtWarning);
        }
        MessageRecorder yes(mrYes);
        text = QStringLiteral("CSV|*.csv");
        QVERIFY(FileDialog(QStringLiteral("Save"), text, true));
        QCOMPARE(text, path);
        text = QStringLiteral("CSV|*.csv");
        QVERIFY(OpenFileDialog(QStringLiteral("Open"), text)); // opening never asks
        // One message for the save and the open together, and it belongs to the save.
        QCOMPARE(int(yes.shown.size()), 1);
        QVERIFY(!CheckOverwrite(QString()));
    }

    // Ticking the box stores 1 under the message's key, and a second call with the same key must
    // then return without a dialog.
    void informationCanBeSilenced()
    {
        bool shown = false;
        OnNextModal([&](QWidget *w) {
            auto *dlg = qobject_cast<TFInformDlg *>(w);
            QVERIFY(dlg);
            shown = true;
            QCOMPARE(dlg->Memo1->toPlainText(), QStringLiteral("Firmware 5 needed"));
            // The tick has to come before OK, since the click ends the dialog.
            dlg->chbText->setChecked(true);
            dlg->btOK->click();
        });
        ShowInformation(QStringLiteral("Firmware 5 needed"), QStringLiteral("SICard1000000"));
        QVERIFY(shown);
        // The default of 0 differs from the expected 1, so a missing entry fails the check.
        QCOMPARE(ReadAppIniInteger(QStringLiteral("InformationDialogs"), QStringLiteral("SICard1000000"), 0), 1);

        // The probe may still be polling when this test ends (a loaded
        // machine): it owns its state and leaves later tests' windows alone.
        auto state = std::make_shared<int>(0); // 1 shown, 2 test over
        OnNextModal([state](QWidget *w) {
            if (*state == 2)
                return;
            *state = 1;
            w->close();
        }, 20);
        // The box is modal: had it been shown, the probe closed it before
        // ShowInformation returned.
        ShowInformation(QStringLiteral("Firmware 5 needed"), QStringLiteral("SICard1000000"));
        // The result is read before the state changes to 2, and the state changes before QVERIFY,
        // which leaves the function on failure.
        const bool shownAgain = *state == 1;
        *state = 2;
        QVERIFY(!shownAgain);
    }

    void confirmationButtonsAndTitle()
    {
        QStringList order;
        QString title;
        OnNextModal([&](QWidget *w) {
            auto *dlg = qobject_cast<TFConfirmationDlg *>(w);
            QVERIFY(dlg);
            title = dlg->windowTitle();
            QList<QPushButton *> shown;
            // Buttons are collected by visibility and sorted by their x position, so the order
            // compared is the one on screen and not that of the members.
            for (QPushButton *b : {dlg->btn1, dlg->btn2, dlg->btn3})
                if (b->isVisible())
                    shown << b;
            std::sort(shown.begin(), shown.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
            for (QPushButton *b : shown)
                order << b->text();
            dlg->btn2->click();
        });
        QCOMPARE(ConfirmationDlg(QString(), QStringLiteral("Go on?"), mtConfirmation, mbYes | mbNo | mbCancel, 0),
                 mrNo);
        QCOMPARE(title, QStringLiteral("Confirmation"));
        QCOMPARE(order, QStringList({"Yes", "No", "Cancel"}));

        // Closing the window counts as Cancel even though the box offers just Yes and No.
        OnNextModal([](QWidget *w) { w->close(); });
        QCOMPARE(ConfirmationDlg(QStringLiteral("Mine"), QStringLiteral("Go on?"), mtWarning, mbYes | mbNo, 0),
                 mrCancel);
    }

    void listSelection()
    {
        const QStringList list{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        OnNextModal([](QWidget *w) {
            auto *dlg = qobject_cast<TFSelectListDlg *>(w);
            dlg->ListBox1->setCurrentRow(2);
            dlg->BitBtn1->click();
        });
        QString text = QStringLiteral("before");
        QCOMPARE(SelectFromList(QStringLiteral("Pick"), list, 0, text), 2);
        QCOMPARE(text, QStringLiteral("three"));

        OnNextModal([](QWidget *w) { w->close(); });
        QCOMPARE(SelectTextFromList(QStringLiteral("Pick"), list), QString());

        // An empty list has no row to choose, so OK must give -1 just as closing does.
        for (bool ok : {true, false}) {
            OnNextModal([ok](QWidget *w) {
                if (ok)
                    qobject_cast<TFSelectListDlg *>(w)->BitBtn1->click();
                else
                    w->close();
            });
            QCOMPARE(SelectIndexFromList(QStringLiteral("Pick"), QStringList(), 0), -1);
        }
    }

    // The result counts from 1, unlike the row numbers of the list: a click on row 2, the third
    // entry, returns 3.
    void gridComboSizeAndChoice()
    {
        const QStringList list{"a", "b", "c", "d", "e"};
        int height = 0;
        int itemHeight = 0;
        OnNextModal([&](QWidget *w) {
            auto *combo = qobject_cast<TFGridCombo *>(w);
            QVERIFY(combo);
            // Sizes are taken inside the probe, while the popup is still open.
            height = combo->height();
            itemHeight = combo->ListBox1->sizeHintForRow(0);
            const QRect third = combo->ListBox1->visualItemRect(combo->ListBox1->item(2));
            // visualItemRect gives viewport coordinates, so the click goes to the viewport and not
            // to the list widget.
            QTest::mouseClick(combo->ListBox1->viewport(), Qt::LeftButton, {}, third.center());
        });
        QCOMPARE(ShowGridCombo(100, 100, 80, 1, list), 3);
        // The popup fits its rows plus 5 pixels: with rows of 17 pixels, five entries give 90.
        QCOMPARE(height, 5 * itemHeight + 5);
    }
};
VESK_TEST(TestSmallDialogs)
#include "tst_SmallDialogs.moc"
