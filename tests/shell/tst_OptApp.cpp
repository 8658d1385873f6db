/*
 * Opens the application options dialog on a test::OptSession, works its controls and button
 * handlers, and checks what arrives in AppConfig, VeskConfig, the event's EventBuf and the main
 * window. The dialog fills its controls when it is constructed and writes them back when BitBtn1
 * is clicked, so a test has to set the globals before it creates the dialog. Choosers stands in
 * for the desktop's font and folder dialogs, which would wait for a user, and refusals are read
 * from the session's messages.
 */
#include "OptFixture.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "foundation/ui/MySpin.h"
#include "shell/OptApp.h"
#include "shell/ShellPorts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

using namespace vesk;
namespace F = EventField;

namespace {

// Replaces the desktop's choosers for the lifetime of the object.
struct Choosers {
    // The guards look after the ports' former contents, so the two answer methods below can assign
    // the ports directly and as often as a test needs.
    test::TScopedPort<TFontChooser> fontChooser{ShellPorts.ChooseFontDialog};
    test::TScopedPort<TFolderChooser> folderChooser{ShellPorts.ChooseFolderDialog};
    // The start folder of each call, in call order, so that a test can see where the chooser would
    // have opened.
    QStringList folderStarts;
    void answerFont(const QFont &font)
    {
        // The font is captured by value, so the caller may pass a temporary. Returning true stands
        // for a confirmed choice, with the result handed back through the reference.
        ShellPorts.ChooseFontDialog = [font](QFont &f, QWidget *) {
            f = font;
            return true;
        };
    }
    void answerFolder(const QString &folder)
    {
        // The function captures this to log the start folder, so the object must stay in place
        // while the port is in use. An empty folder plays the part of a cancelled choice.
        ShellPorts.ChooseFolderDialog = [this, folder](const QString &start, QWidget *) {
            folderStarts << start;
            return folder;
        };
    }
};

// Gives the row of the first exact match, or -1 if there is none. Callers check for that first,
// since setCurrentRow(-1) would select no language at all.
int languageItem(const QListWidget *list, const QString &name)
{
    const auto found = list->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.first());
}

} // namespace

// Each test creates its own session first and the dialog after it, so the dialog is destroyed
// while the main window it was given still exists.
class TestOptApp : public QObject {
    Q_OBJECT

private slots:
    void everyTabFitsInBothLanguages_data()
    {
        // The column holds the number that goes into AppConfig.Language: 2 for English, 1 for
        // Czech.
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("Czech") << 1;
    }
    void everyTabFitsInBothLanguages()
    {
        QFETCH(int, language);
        test::OptSession s;
        s.newEvent();
        // Set before the language file is loaded, and both before the dialog is made, so that the
        // tabs are measured with the captions of this row.
        AppConfig.Language = quint16(language);
        LoadLanguageFile(LanguageFilePath());
        // The window font of the shipped settings.
        AppConfig.FontScreen.Height = -11;
        TFOptApp dlg(s.form.get());
        dlg.show();
        // The tab rectangles are final only once the dialog has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTabBar *tabs = dlg.PageControl1->tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            // A tab must lie wholly inside the bar and be wider than its own text. In a bar 400
            // pixels wide a tab from 380 to 430 fails the first part, and a caption cut short
            // fails the second.
            QVERIFY2(tabs->rect().contains(r) && r.width() > tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)),
                     qPrintable(tabs->tabText(i)));
        }
    }

    void opensWithTheSettingsAndTheirDefaults()
    {
        test::OptSession s;
        s.newEvent();
        // With no folder name stored, the dialog has to offer its own default, seen below as Maps.
        VeskConfig.Maps.clear();
        // These differ from what the dialog shows without an event, 3 for the club and 25 for the
        // name, so the 2 and 30 expected at the end can only come from the open event.
        EventBuf[F::EventClassLength] = 7;
        EventBuf[F::EventClubShortNameLength] = 2;
        EventBuf[F::EventNatCodeLength] = 5;
        EventBuf[F::EventNameLength] = 30;

        TFOptApp dlg(s.form.get());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Application options"));
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(dlg.HelpContext, 971);
        const QList<QWidget *> pages = {dlg.tbData, dlg.tbReports, dlg.tbLanguage, dlg.tbEditor, dlg.tbOther};
        const QStringList titles = {"Data", "Reports", "National", "Course setting", "Others"};
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(dlg.PageControl1->widget(i), pages[i]);
            QCOMPARE(dlg.PageControl1->tabText(i), titles[i]);
        }
        QCOMPARE(dlg.PageControl1->currentWidget(), dlg.tbData);
        QCOMPARE(dlg.lbBasicFolder->text(), QStringLiteral("Basic folder: ") + DataRoot());
        QCOMPARE(dlg.lbWorkFolder->text(), QStringLiteral("Working folder: ") + UserFolder());

        // Defaults of a first start.
        QVERIFY(dlg.chbCreateBackup->isChecked() && dlg.chbLoadLastFile->isChecked());
        QCOMPARE(dlg.edDirDat->text(), QStringLiteral("Data"));
        QCOMPARE(dlg.edDirMap->text(), QStringLiteral("Maps"));
        QCOMPARE(dlg.edDirImport->text(), QStringLiteral("Import"));
        QCOMPARE(dlg.edDirReport->text(), QStringLiteral("Reports"));
        QVERIFY(!dlg.chbSaveImport->isChecked() && !dlg.chbSaveExport->isChecked());
        QCOMPARE(dlg.seLeftMargin->text(), QStringLiteral("10"));
        QCOMPARE(dlg.seRightMargin->text(), QStringLiteral("10"));
        QCOMPARE(dlg.edFontArial->text(), QStringLiteral("Arial Narrow"));
        QCOMPARE(dlg.edFontCourier->text(), QStringLiteral("Courier New"));
        QCOMPARE(dlg.rgGraphic->ItemIndex(), 0);
        // Items count from 0, so 2 is the third one, "Club short + nat. ID".
        QCOMPARE(dlg.rgIdExportType->ItemIndex(), 2);
        QCOMPARE(dlg.rgIdExportType->Items(), (QStringList{"VESK ID", "National ID", "Club short + nat. ID"}));
        QVERIFY(dlg.edPiktFont->isReadOnly());
        QCOMPARE(dlg.ListBox1->currentItem()->text(), LanguageNames[2]);
        QCOMPARE(dlg.edCountry->text(), QStringLiteral("CZE"));
        QVERIFY(dlg.chbShowCoor->isChecked());
        QCOMPARE(dlg.seDistance->text(), QStringLiteral("5"));
        QCOMPARE(dlg.seSmooth->text(), QStringLiteral("2"));
        QCOMPARE(dlg.edFontGrid->text(), QStringLiteral("MS Sans Serif"));
        QVERIFY(dlg.chbCopyClass->isChecked() && dlg.chbCopyClub->isChecked());
        QVERIFY(!dlg.chbNatCodeNumeric->isChecked() && dlg.chbMultiCardUsage->isChecked());
        QCOMPARE(dlg.rgDBSearchType->ItemIndex(), 0);
        // The lengths are those of the open event.
        QCOMPARE(dlg.seClasslength->text(), QStringLiteral("7"));
        QCOMPARE(dlg.seClubLength->text(), QStringLiteral("2"));
        QCOMPARE(dlg.seNatCodeLength->text(), QStringLiteral("5"));
        QCOMPARE(dlg.seNameLength->text(), QStringLiteral("30"));
    }

    void okWritesTheSettingsAndTheEventLengths()
    {
        test::OptSession s;
        s.newEvent();
        VeskConfig.Maps.clear();
        // Cleared before the dialog opens, so that the mark found after OK comes from the changed
        // lengths.
        DataModified = false;
        TFOptApp dlg(s.form.get());
        dlg.seLeftMargin->setText(QStringLiteral("15"));
        // Beyond the limits a typed value is kept inside them.
        dlg.seDistance->setText(QStringLiteral("99"));
        dlg.seClasslength->setText(QStringLiteral("8"));
        dlg.seNameLength->setText(QStringLiteral("35"));
        dlg.chbShowCoor->setChecked(false);
        dlg.edCountry->setText(QStringLiteral("SVK"));
        // The click runs the whole OK path before it returns. The dialog was never executed
        // modally, so its outcome is read from result().
        dlg.BitBtn1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // isHidden reports the label's own state, so it holds whether or not the main window is
        // shown.
        QVERIFY(s.form->findChild<QLabel *>(QStringLiteral("lbCoor"))->isHidden());
        // Changed lengths make the event changed, so closing asks to save them.
        QVERIFY(DataModified);
        QCOMPARE(int(EventBuf[F::EventClassLength]), 8);
        QCOMPARE(int(EventBuf[F::EventNameLength]), 35);

        // Both configurations are reset in memory before reading, so the values below must come
        // from what OK stored.
        AppConfig = TAppConfig();
        VeskConfig = TVeskConfig();
        QVERIFY(ReadAppConfig());
        ReadVeskConfig1();
        QCOMPARE(AppConfig.ReportMarginLeft, qint16(15));
        QCOMPARE(VeskConfig.Maps, QStringLiteral("Maps"));
        // The typed 99 comes back as 15, the upper limit.
        QCOMPARE(VeskConfig.ClickDistance, 15);
        QCOMPARE(VeskConfig.ClassLength, quint8(8));
        QCOMPARE(VeskConfig.DefaultCountry, QStringLiteral("SVK"));
        QVERIFY(!VeskConfig.ShowCoordinates);
        QVERIFY(QDir(GetMapsFolder()).exists());

        // Reopening replaces the buffer, so 35 must have reached the event's file.
        s.saveAndReopen();
        QCOMPARE(int(EventBuf[F::EventNameLength]), 35);
        // The next new event starts with the class length of the configuration.
        QVERIFY(s.form->NewEvent(GetDataFolder() + QStringLiteral("/Next"), false));
        QCOMPARE(int(EventBuf[F::EventClassLength]), 8);
    }

    void withoutAnEventTheLengthsAreThoseOfANewEvent()
    {
        test::OptSession s;
        // With no event open the class length comes from the configuration. OK must then store the
        // lengths as shown, without needing an event to write to.
        VeskConfig.ClassLength = 8;
        TFOptApp dlg(s.form.get());
        QCOMPARE(dlg.seClasslength->text(), QStringLiteral("8"));
        QCOMPARE(dlg.seClubLength->text(), QStringLiteral("3"));
        QCOMPARE(dlg.seNameLength->text(), QStringLiteral("25"));
        dlg.BitBtn1->click();
        QCOMPARE(VeskConfig.ClassLength, quint8(8));
        QCOMPARE(VeskConfig.NatCodeLength, quint8(4));
    }

    void czechTakesEffectInTheMainWindowAtOnce()
    {
        test::OptSession s;
        s.newEvent();
        // Checked in English first, so the Czech title below proves a change in the running window
        // and not a setting left over.
        QCOMPARE(s.form->Menu("Options1")->title(), QStringLiteral("&Options"));
        TFOptApp dlg(s.form.get());
        const int czech = languageItem(dlg.ListBox1, QStringLiteral("Cesky"));
        QVERIFY(czech >= 0);
        dlg.ListBox1->setCurrentRow(czech);
        dlg.BitBtn1->click();
        QCOMPARE(AppConfig.Language, quint16(1));
        QCOMPARE(s.form->Menu("Options1")->title(), QStringLiteral("&Možnosti"));
        QCOMPARE(s.form->Item("OptEvent1")->text(), QStringLiteral("Závod..."));
        // A newly made ini object with the default 0 shows that the language was stored and not
        // only kept in AppConfig.
        QCOMPARE(TMyIniFile().ReadInteger("General", "Language", 0), 1);
    }

    void folderAndFontChoices()
    {
        test::OptSession s;
        Choosers choose;
        TFOptApp dlg(s.form.get());

        // A plain name starts under the data root; a cancelled choice keeps the edit.
        choose.answerFolder(QString());
        dlg.btSelectMapDirClick();
        // value(0) gives an empty string if the chooser was never called, so the test fails here
        // instead of reading past the list.
        QCOMPARE(choose.folderStarts.value(0), DataRoot() + QStringLiteral("/Maps"));
        QCOMPARE(dlg.edDirMap->text(), QStringLiteral("Maps"));
        const QString full = s.folders.root() + QStringLiteral("/elsewhere");
        choose.answerFolder(full);
        dlg.btSelectReportDirClick();
        QCOMPARE(dlg.edDirReport->text(), full);
        // A path or font name the setting cannot hold whole is refused, not cut.
        choose.answerFolder(QStringLiteral("/") + QString(128, QLatin1Char('x')));
        // The slash and 128 letters make 129 characters, one more than the setting holds. The edit
        // keeps the earlier choice, and exactly one message appears.
        dlg.btSelectReportDirClick();
        QCOMPARE(dlg.edDirReport->text(), full);
        QCOMPARE(s.messages.size(), 1);
        QVERIFY(s.messages.last().contains(QStringLiteral("longer than 128 characters")));

        choose.answerFont(QFont(QStringLiteral("Liberation Serif")));
        dlg.btFontArialClick();
        QCOMPARE(dlg.edFontArial->text(), QStringLiteral("Liberation Serif"));
        // This name has 24 characters against a limit of 20, while the 16 of "Liberation Serif"
        // were accepted.
        choose.answerFont(QFont(QStringLiteral("Liberation Sans Narrow X")));
        dlg.btFontCourierClick();
        QCOMPARE(dlg.edFontCourier->text(), QStringLiteral("Courier New"));
        QVERIFY(s.messages.last().contains(QStringLiteral("longer than 20 characters")));

        // The table font changes at once and stays so after Cancel.
        QFont grid(QStringLiteral("Liberation Mono"));
        grid.setPixelSize(13);
        grid.setBold(true);
        choose.answerFont(grid);
        dlg.btFontGridClick();
        QCOMPARE(dlg.edFontGrid->text(), QStringLiteral("Liberation Mono"));
        dlg.btCancel->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(AppConfig.FontGrid.Name, QStringLiteral("Liberation Mono"));
        // Heights are stored negative when they mean pixels, so a pixel size of 13 becomes -13.
        QCOMPARE(AppConfig.FontGrid.Height, -13);
        QVERIFY(AppConfig.FontGrid.Bold);
        // The Arial field showed Liberation Serif before Cancel, but an ordinary edit reaches
        // AppConfig only through OK, unlike the table font.
        QCOMPARE(AppConfig.FontArial, QStringLiteral("Arial Narrow"));
    }
};
VESK_TEST(TestOptApp)
#include "tst_OptApp.moc"
