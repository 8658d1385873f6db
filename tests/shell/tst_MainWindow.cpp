#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"
#include "platform/IniFile.h"
#include "shell/MainForm.h"
#include "shell/MainMenus.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <limits>

using namespace vesk;

namespace {
void loadTable(const QString &dir, const QByteArray &rows, int language)
{
    const QString path = dir + QStringLiteral("/VESK.TRF");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("VESK|Cesky|English\n" + rows);
    file.close();
    AppConfig.Language = quint16(language);
    LoadLanguageFile(path);
}

QStringList lastFiles()
{
    IniFile ini(UserIniPath());
    QStringList list;
    for (const QString &key : ini.ReadSection(QStringLiteral("LastFiles")))
        list << ini.ReadString(QStringLiteral("LastFiles"), key, QString());
    return list;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void everyMenuItemExistsAndLaterWorkIsDisabled()
    {
        test::TestFolders folders;
        TMainForm form;
        form.RefreshMenus();
        // The File menu first, the Help menu last.
        const QList<QAction *> top = form.menuBar()->actions();
        QCOMPARE(top.first()->objectName(), QStringLiteral("FileMenu"));
        QCOMPARE(top.last()->objectName(), QStringLiteral("HelpMenu"));
        for (const TMenuItemDef &def : MainMenuItems()) {
            QAction *item = form.Item(QString::fromLatin1(def.name));
            QVERIFY2(item, def.name);
            if (def.kind != TMenuKind::Separator)
                QVERIFY2(!item->text().isEmpty(), def.name);
        }
        for (const TToolButtonDef &def : MainToolButtons()) {
            QAction *button = form.ToolButton(QString::fromLatin1(def.name));
            QVERIFY2(button && !button->toolTip().isEmpty(), def.name);
            QCOMPARE(button->isEnabled(), form.Item(QString::fromLatin1(def.item))->isEnabled());
        }
        QCOMPARE(form.findChildren<QToolBar *>().size(), 6);
        // Commands of later work wait disabled; emergency open only in network mode.
        for (const char *name : {"Zoomin1", "FilePrintItem", "Uploadwebevent1", "Animation1",
                                 "Prn2BMP1", "Openeventemergency1"})
            QVERIFY2(!form.Item(name)->isEnabled(), name);
        for (const char *name : {"FileNewItem", "FileSaveAsItem", "HelpAboutItem", "OptEvent1", "ShowCMToolBar1", "Toolbars1",
                                 "Competitors1", "Clubs1", "Competitor1", "Viewcard1", "OptCourses1", "Setcourse1",
                                 "EnterClimbing1", "Editvariants1", "Kontroly1", "Stage"})
            QVERIFY2(form.Item(name)->isEnabled(), name);
    }

    void captionsInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("bar");
        QTest::newRow("English") << 2 << "&File" << "&Save event &As..." << "Print tickets..." << "Exit" << "Basic";
        QTest::newRow("Czech") << 1 << "&Soubor" << "Uložit závod &jako..." << "Tisk lístečků..." << "Konec aplikace"
                               << "Základní";
    }
    void captionsInBothLanguages()
    {
        QFETCH(int, language);
        test::TestFolders folders;
        QTemporaryDir dir;
        loadTable(dir.path(),
                  "&Soubor|&Soubor|&File\n"
                  "Uložit závod &jako...|Uložit závod &jako...|&Save event &As...\n"
                  "Tisk lístečků|Tisk lístečků|Print tickets\n"
                  "Konec aplikace|Konec aplikace|Exit\n"
                  "Základní|Základní|Basic\n",
                  language);
        TMainForm form;
        form.RefreshMenus();
        QTEST(form.Menu("FileMenu")->title(), "file");
        QTEST(form.Item("FileSaveAsItem")->text(), "saveAs");
        QTEST(form.Item("Printtickets1")->text(), "print");
        QTEST(form.ToolButton("ToolButton5")->toolTip(), "hint");
        QTEST(form.ToolButton("ToolButton5")->statusTip(), "hint");
        // The tool-bar area's context menu lists the bars by these titles.
        QTEST(form.ToolBar("tbMain")->windowTitle(), "bar");
        // Design captions stay in both languages.
        QCOMPARE(form.Item("N0125x1")->text(), QStringLiteral("0.125x"));
        loadTable(dir.path(), QByteArray(), 2);
    }

    void hintsShowInTheStatusLine()
    {
        test::TestFolders folders;
        TMainForm form;
        form.RefreshMenus();
        form.Item("FileNewItem")->showStatusText(&form);
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("Create a new file"));
        form.ToolButton("ToolButton2")->showStatusText(&form);
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("Open event"));
    }

    void progressShowsInTheStatusBar()
    {
        test::TestFolders folders;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QProgressBar *bar = form.ProgressBar1();
        QVERIFY(form.statusBar()->isAncestorOf(bar));
        QVERIFY(!bar->isVisible());

        ProgressStart("Reindex", 7);
        ProgressStep(3);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), 7);
        QCOMPARE(bar->value(), 3);
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("Reindex.."));
        QVERIFY(form.statusBar()->geometry().contains(bar->mapTo(&form, bar->rect().center())));
        ProgressStop();
        QVERIFY(!bar->isVisible());
        QVERIFY(form.StatusLine()->text().isEmpty());
    }

    void printerSetupKeepsItsChoiceForLaterPrinting()
    {
        test::TestFolders folders;
        TMainForm form;
        form.RefreshMenus();
        form.show();
        QPrinter *shown = nullptr;
        QString title;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            shown = dlg->printer();
            title = dlg->windowTitle();
            // What the user picks in the dialog lands on its printer.
            dlg->printer()->setPageSize(QPageSize(QPageSize::A5));
            dlg->printer()->setPageOrientation(QPageLayout::Landscape);
            dlg->accept();
        });
        form.Item("FilePrintSetupItem")->trigger();
        QCOMPARE(shown, &ProgramPrinter());
        QCOMPARE(title, QStringLiteral("Printer setup..."));
        QCOMPARE(ProgramPrinter().pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(ProgramPrinter().pageLayout().orientation(), QPageLayout::Landscape);
        // Printing later measures the page of that printer.
        double width = 0;
        double height = 0;
        GetpPrinterSizeMM(width, height);
        QVERIFY2(width > 180 && width <= 210 && height > 120 && height <= 148,
                 qPrintable(QStringLiteral("%1 x %2").arg(width).arg(height)));
        ProgramPrinter().setPageSize(QPageSize(QPageSize::A4));
        ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
    }

    void qtDialogsFollowTheLanguage()
    {
        test::TestFolders folders;
        TMainForm form;
        AppConfig.Language = 1; // Czech
        form.SetHelpAndSymbolFiles();
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        AppConfig.Language = 2;
        form.SetHelpAndSymbolFiles();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        if (cancel == QLatin1String("Cancel"))
            QSKIP("the Qt translations are not installed");
        QCOMPARE(cancel, QStringLiteral("Zrušit"));
    }

    void readCardsCaptionNamesTheSystem()
    {
        test::TestFolders folders;
        TMainForm form;
        form.SetReadCardsCaption(2);
        QCOMPARE(form.Item("Viewcard1")->text(), QStringLiteral("&Read EMIT cards..."));
        form.SetReadCardsCaption(1);
        QCOMPARE(form.Item("Viewcard1")->text(), QStringLiteral("&Read SPORTident cards..."));
    }

    void recentFiles()
    {
        test::TestFolders folders;
        TMainForm form;
        const QString saved = EventBasePath;
        for (const char *name : {"A", "B", "C", "D", "E"}) {
            EventBasePath = QString::fromLatin1(name);
            form.UpdateRecentFilesList();
        }
        QCOMPARE(lastFiles(), QStringList({"E", "D", "C", "B"}));
        EventBasePath = QStringLiteral("C");
        form.UpdateRecentFilesList();
        QCOMPARE(lastFiles(), QStringList({"C", "E", "D", "B"}));
        // Already first: nothing changes.
        form.UpdateRecentFilesList();
        QCOMPARE(lastFiles(), QStringList({"C", "E", "D", "B"}));

        // The menu never lists the open event.
        form.RebuildRecentFilesMenu();
        QCOMPARE(form.Item("LastFile1")->text(), QStringLiteral("&1 E"));
        QCOMPARE(form.Item("LastFile3")->text(), QStringLiteral("&3 B"));
        QVERIFY(!form.Item("LastFile4")->isVisible());
        QVERIFY(form.Item("LastFileLine")->isVisible());

        // Only the open event in the list: no item, no separator.
        QFile::remove(UserIniPath());
        form.UpdateRecentFilesList();
        form.RebuildRecentFilesMenu();
        QVERIFY(!form.Item("LastFile1")->isVisible());
        QVERIFY(!form.Item("LastFileLine")->isVisible());
        EventBasePath = saved;
    }

    void exportTimersRunFromSixtySeconds()
    {
        test::TestFolders folders;
        TMainForm form;
        const int intervals[3] = {59, 60, -1};
        form.SetExportTimers(intervals);
        QVERIFY(!form.Timer("Timer1")->isActive());
        QVERIFY(form.Timer("Timer2")->isActive());
        QCOMPARE(form.Timer("Timer2")->interval(), 60000);
        QVERIFY(!form.Timer("Timer3")->isActive());
        // A number of seconds too large for milliseconds does not wrap round.
        const int huge[3] = {std::numeric_limits<int>::max(), 60, 60};
        form.SetExportTimers(huge);
        QVERIFY(form.Timer("Timer1")->isActive());
        QCOMPARE(form.Timer("Timer1")->interval(), std::numeric_limits<int>::max());
    }

    void closingWritesBarsAndWindowPlace()
    {
        test::TestFolders folders;
        TMainForm form;
        form.setGeometry(10, 20, 800, 600);
        form.show();
        form.ToolBar("tbAnalysis")->hide();
        DataModified = false; // nothing to ask before closing
        QVERIFY(form.close());
        IniFile ini(UserIniPath());
        QCOMPARE(ini.ReadSection("ToolBars"),
                 QStringList({"MainLeft", "MainTop", "ViewLeft", "ViewTop", "CPLeft", "CPTop", "EALeft", "EATop",
                              "AnalLeft", "AnalTop", "C&SLeft", "C&STop", "MainOn", "ViewOn", "CPOn", "EAOn", "AnalOn",
                              "C&SOn"}));
        QVERIFY(!ini.ReadBool("ToolBars", "AnalOn", true));
        QVERIFY(ini.ReadBool("ToolBars", "C&SOn", false));
        QCOMPARE(ini.ReadInteger("Windows", "MainWidth", 0), 800);
        QCOMPARE(ini.ReadInteger("Windows", "MainHeight", 0), 600);
    }

    void toolBarsFollowTheIniAndTheViewItems_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window not shown yet") << false;
    }
    void toolBarsFollowTheIniAndTheViewItems()
    {
        QFETCH(bool, shown);
        test::TestFolders folders;
        TMainForm form;
        form.setVisible(shown);
        {
            IniFile ini(UserIniPath());
            ini.WriteBool("ToolBars", "ViewOn", false);
            ini.WriteInteger("ToolBars", "EATop", 30);
        }
        form.PlaceToolBars(IniFile(UserIniPath()));
        QVERIFY(form.ToolBar("tbView")->isHidden());
        QVERIFY(!form.Item("ShowViewToolBar1")->isChecked());
        QCOMPARE(form.ToolBar("tbMain")->isVisible(), shown);
        QVERIFY(form.Item("ShowMainToolBar1")->isChecked());
        // A bar placed lower starts a row of its own.
        QVERIFY(form.toolBarBreak(form.ToolBar("tbEventAdmin")));
        form.Item("ShowViewToolBar1")->trigger();
        QVERIFY(!form.ToolBar("tbView")->isHidden());
        QVERIFY(form.Item("ShowViewToolBar1")->isChecked());

        // Closing writes the bars as the user left them, whether or not the
        // window itself is on the screen.
        DataModified = false;
        form.ToolBar("tbAnalysis")->hide();
        form.close();
        IniFile ini(UserIniPath());
        QVERIFY(ini.ReadBool("ToolBars", "ViewOn", false));
        QVERIFY(!ini.ReadBool("ToolBars", "AnalOn", true));
    }
};
VESK_TEST(TestMainWindow)
#include "tst_MainWindow.moc"
