/*
 * Builds a fresh main form in each test and compares its menus, tool bars, captions, status line,
 * printer, recent files, timers and saved window state with expected values. The menu tests walk
 * the program's own item and button tables as well as the table below, which states captions,
 * shortcuts and order independently. Several tests go through the user ini file: they write it,
 * let the form read it, or let the form write it and read it back. The language table, the program
 * printer and EventBasePath are shared by the whole process, so tests that change them set them
 * back at the end.
 */
#include "LangTable.h"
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
#include <algorithm>
#include <QToolBar>
#include <limits>

using namespace vesk;

namespace {
using test::loadTable;

// Reads the recent files back from the user ini file, in the order in which the section holds its
// keys. The file is opened anew on each call, so the result shows what the form has stored and not
// what it keeps in memory. Because the order is kept, comparing the list also checks which file
// comes first.
QStringList lastFiles()
{
    IniFile ini(UserIniPath());
    QStringList list;
    for (const QString &key : ini.ReadSection(QStringLiteral("LastFiles")))
        list << ini.ReadString(QStringLiteral("LastFiles"), key, QString());
    return list;
}
} // namespace

namespace {
// The items of the File menu's import, data, archive and template commands
// and of the View, Course setting, Course consulting and Options menus, in
// menu order: parent, English and Czech caption, shortcut, tool button.
struct MenuRow {
    // item and parent are the names handed to form.Item and form.Menu. The Czech captions are
    // UTF-8 and must be decoded as such. An empty key demands that the item has no shortcut,
    // whereas an empty button only leaves out the button check.
    const char *item, *parent, *english, *czech, *key, *button;
};
// Rows with the same parent must stand in the order of that menu, because commandTables collects
// them by parent and compares the lists. A submenu has a row of its own under its parent, as
// Import1 has under FileMenu, and its items then name it as their parent. An item added to one of
// these menus needs a row here too, except directly in the File menu, where unlisted items are
// passed over.
const MenuRow CommandRows[] = {
    {"Import1", "FileMenu", "&Import", "&Import", "", ""},
    {"Importstage1", "Import1", "&Import (stage)...", "&Importovat (etapy)...", "", ""},
    {"ImportSPORTidentformat1", "Import1", "Import data - SPORTident format...", "Importovat data - SPORTident formát...", "", ""},
    {"ImportResults1", "Import1", "Import results - TXT format...", "Importovat výsledky - TXT formát...", "", "tbImportAnim"},
    {"ImportSWE1", "Import1", "Import results - Swedish format...", "Importovat výsledky - Švédský formát...", "", ""},
    {"ImportWOC2003", "Import1", "Import data - WOC 2003...", "Importovat data - MS 2003...", "", ""},
    {"ImportWOC2008mn", "Import1", "Import data - WOC 2008...", "Importovat data - MS 2008...", "", ""},
    {"Compressdata1", "FileMenu", "Optimize &data...", "Optimalizovat data...", "", ""},
    {"Readdatafrombackup1", "FileMenu", "&Read data from backup...", "Načíst data ze zálohy...", "", ""},
    {"Updatearchive1", "FileMenu", "Update archive", "Aktualizovat archiv", "", ""},
    {"mniUpdatePersonArchive", "Updatearchive1", "Update competitors archive", "Aktualizovat archiv závodníků", "", ""},
    {"mniUpdateClubArchive", "Updatearchive1", "Update clubs archive", "Aktualizovat archiv oddílů", "", ""},
    {"Opentemplate1", "FileMenu", "Open &template...", "Otevřít &mapu...", "Ctrl+M", ""},
    {"Closetemplate1", "FileMenu", "&Close template", "&Zavřít mapu", "", ""},
    {"Movemap1", "FileMenu", "&Move template", "Posunout ma&pu", "", ""},
    {"Refresh1", "View1", "&Refresh", "&Obnovit", "F5", ""},
    {"Move1", "View1", "&Move", "&Posunout", "F6", ""},
    {"Zoomin1", "View1", "Zoom in", "Zvětšit", "F7", ""},
    {"Zoomout1", "View1", "Zoom out", "Zmenšit", "F8", ""},
    {"Entire1", "View1", "&Entire map", "&Celá mapa", "Shift+F2", ""},
    {"UndoView1", "View1", "&Undo view", "&Vrátit výřez", "", "tbUndoView"},
    {"Dimmedmap1", "View1", "Dimmed map", "Mlhavá mapa", "", "tbDimmed"},
    {"N0125x1", "View1", "0.125x", "0.125x", "Shift+F3", ""},
    {"N0251", "View1", "&0.25x", "&0.25x", "Shift+F5", ""},
    {"N05x1", "View1", "0.&5x", "0.&5x", "Shift+F6", ""},
    {"N075x1", "View1", "0.75x", "0.75x", "Shift+F7", ""},
    {"N1x1", "View1", "&1x", "&1x", "Shift+F8", ""},
    {"N151", "View1", "1.5x", "1.5x", "Shift+F9", ""},
    {"N2x1", "View1", "&2x", "&2x", "Shift+F10", ""},
    {"N4x1", "View1", "&4x", "&4x", "Shift+F11", ""},
    {"Other1", "View1", "&Other...", "&Jiné...", "Shift+F12", ""},
    {"ShowCSBar1", "View1", "Course setting toolbar", "Panel stavby tratí", "", ""},
    {"Toolbars1", "View1", "Toolbars", "Panely nástrojů", "", ""},
    {"ShowMainToolBar1", "Toolbars1", "Basic", "Základní", "", ""},
    {"ShowViewToolBar1", "Toolbars1", "View", "Zobrazení", "", ""},
    {"ShowCSToolBar1", "Toolbars1", "Print for courses", "Tisk pro tratě", "", ""},
    {"ShowEAToolBar1", "Toolbars1", "Results", "Výsledků", "", ""},
    {"ShowAnalToolBar1", "Toolbars1", "Analyses", "Analýza", "", ""},
    {"ShowCMToolBar1", "Toolbars1", "Commentator", "Komentátor", "", ""},
    {"Print1", "CourseSetting", "&Print", "&Tisky", "", ""},
    {"Descriptions", "Print1", "&Descriptions...", "&Popisy...", "Ctrl+D", "tbDescriptions"},
    {"Maps", "Print1", "&Maps...", "&Mapy...", "Ctrl+A", "tbMaps"},
    {"Cards", "Print1", "&Control cards...", "P&růkazy...", "Ctrl+H", "tbCards"},
    {"Piktogramyskupiny1", "Print1", "IOF descriptions for &group of controls...", "Piktogramy s&kupiny kontrol...", "", ""},
    {"Piktogramyvsechkontrol1", "Print1", "IOF descriptions for &all controls...", "Piktogramy &všech kontrol...", "", ""},
    {"Piktogramytrati1", "Print1", "IOF descriptions for c&ourse...", "Piktogramy &trati...", "", ""},
    {"IOFdescrforclass1", "Print1", "IOF descriptions for c&lass...", "Piktogramy k&ategorie...", "", ""},
    {"Piktogramyoptim1", "Print1", "IOF descriptions for all classes on &pages...", "Piktogramy všech kategorií na &stránky...", "", ""},
    {"IOFdescriptionsforrelay1", "Print1", "IOF descriptions for all &entries of class...", "Piktogramy pro všechny &závodníky kategorie...", "", ""},
    {"Punchingcard1", "Print1", "Punching card...", "Průkaz s ražením...", "", ""},
    {"Forallclasses1", "Print1", "Punching for all classes", "Ražení pro všechny kategorie", "", ""},
    {"Forallteamsinclass1", "Print1", "Punching for all teams in class...", "Ražení pro všechny štafety kategorie...", "", ""},
    {"Reports1", "CourseSetting", "&Reports", "S&eznamy", "", ""},
    {"Codesbyclasses1", "Reports1", "&Codes by classes...", "&Kódy pro kategorie...", "", ""},
    {"Codesbycourses1", "Reports1", "C&odes by courses...", "Kó&dy pro tratě...", "", ""},
    {"Classesbycourses1", "Reports1", "C&lasses by courses...", "K&ategorie k tratím...", "", ""},
    {"Statisticsaboutleg1", "Reports1", "&Statistics about leg...", "&Využití postupu...", "", ""},
    {"Classesbyfirstcontrols1", "Reports1", "Cl&asses by first controls...", "P&rvní kontroly...", "", ""},
    {"Statisticsaboutcontrols1", "Reports1", "S&tatistics about controls...", "&Využití kontrol...", "", ""},
    {"Classesandcourses1", "Reports1", "Class&es and courses by control...", "P&oužití kontroly...", "", ""},
    {"Lengthsforallteams1", "Reports1", "Len&gths for all teams...", "Dé&lky úseků štafet...", "", ""},
    {"Climbingforallteams1", "Reports1", "Cli&mbing for all teams...", "&Stoupání úseků štafet...", "", ""},
    {"Codesforallteams1", "Reports1", "Codes &for all teams...", "Kódy ú&seků štafet...", "", ""},
    {"Kontroly1", "CourseSetting", "&Controls...", "&Kontroly...", "Ctrl+T", ""},
    {"Piktogramy1", "CourseSetting", "&Edit IOF Descriptions...", "&Piktogramy...", "Ctrl+I", ""},
    {"Lockcontrols1", "CourseSetting", "Lock controls", "Zamknout kontroly", "", "tbLockControls"},
    {"Findcontrol1", "CourseSetting", "Find control", "Hledat kontrolu", "", ""},
    {"Tools1", "CourseSetting", "&Tools for controls", "&Nástroje pro kontroly", "", ""},
    {"Movecontrols1", "Tools1", "&Move controls", "&Posunout kontroly", "", ""},
    {"Stretchcontrols1", "Tools1", "&Stretch controls...", "&Roztáhnout kontroly...", "", ""},
    {"Importcoordinates1", "Tools1", "&Import coordinates...", "&Importovat souřadnice...", "", ""},
    {"Takecoordinatesbyplotter1", "Tools1", "&Take coordinates by plotter...", "&Snímat souřadnice plotrem...", "", ""},
    {"Changecodeofcontrol1", "Tools1", "&Change code of control...", "&Změnit kód kontroly...", "", ""},
    {"Ordercontrols1", "Tools1", "Order controls...", "Seřadit kontroly...", "", ""},
    {"Generatetextdescriptions1", "Tools1", "&Generate textual descriptions", "&Generovat slovní popisy", "", ""},
    {"Punches1", "CourseSetting", "&Punches", "&Ražení", "", ""},
    {"Editpunchpattern1", "Punches1", "&Edit punch pattern...", "&Vzory ražení...", "", ""},
    {"Exportpunchesforcontrols1", "Punches1", "E&xport punches for controls...", "&Exportovat ražení z kontrol...", "", ""},
    {"Importpunchesforcontrols1", "Punches1", "&Import punches for controls...", "&Importovat ražení ke kontrolám...", "", ""},
    {"Courses1", "CourseSetting", "C&ourses...", "&Tratě...", "Ctrl+U", ""},
    {"Setcourse1", "CourseSetting", "Set course &with codes...", "Sta&vět trať z kódů...", "", ""},
    {"Calculatelengths1", "CourseSetting", "C&alculate lengths", "Přep&očítat délky", "", ""},
    {"EnterClimbing1", "CourseSetting", "Enter climbing...", "Zadat stoupání...", "", ""},
    {"Coursesimport1", "CourseSetting", "Import courses", "Importovat tratě", "", ""},
    {"IOFXML2", "Coursesimport1", "IOF XML 2", "IOF XML 2", "", ""},
    {"IOFXML3", "Coursesimport1", "IOF XML 3", "IOF XML 3", "", ""},
    {"VESKTXT1", "Coursesimport1", "VESK TXT", "VESK TXT", "", ""},
    {"Exportcourses1", "CourseSetting", "Export courses", "Exportovat tratě", "", ""},
    {"ExportCoursesIOFXMLv3", "Exportcourses1", "IOF XML 3", "IOF XML 3", "", ""},
    {"ExportCoursesIOFXMLv2", "Exportcourses1", "IOF XML 2", "IOF XML 2", "", ""},
    {"Classes1", "CourseSetting", "C&lasses...", "K&ategorie...", "Ctrl+L", ""},
    {"Startintervals1", "CourseSetting", "&Start intervals", "&Startovní intervaly", "", ""},
    {"Entryintervals1", "Startintervals1", "&Entry intervals...", "&Zadat intervaly...", "", ""},
    {"Checkintervals1", "Startintervals1", "&Check intervals...", "&Kontrolovat intervaly...", "", ""},
    {"Exportclasses1", "CourseSetting", "&Export classes...", "&Exportovat kategorie...", "", ""},
    {"Drawvariants1", "CourseSetting", "&Draw variants", "&Losovat varianty", "", ""},
    {"Wholeclass1", "Drawvariants1", "&Whole class...", "&Celé kategorie...", "", ""},
    {"Addtoclass1", "Drawvariants1", "&Add to class...", "&Přidat do kategorie...", "", ""},
    {"Allclasses1", "Drawvariants1", "A&ll classes...", "&Všechny kategorie...", "", ""},
    {"Editvariants1", "Drawvariants1", "&Edit variants...", "&Editovat varianty...", "", ""},
    {"ImportteamvariantsfromOCAD1", "Drawvariants1", "Import relay variants from OCAD", "Importovat varianty štafet z OCADu", "", ""},
    {"Comments1", "Courseconsulting1", "Comments...", "Komentáře...", "", ""},
    {"Addlocationbasedcomment1", "Courseconsulting1", "Add location based comment...", "Přidat komentář pro pozici...", "", ""},
    {"Showactivecomments1", "Courseconsulting1", "Show active comments", "Zobrazit aktivní komentáře", "", ""},
    {"Showaddressedcomments1", "Courseconsulting1", "Show addressed comments", "Zobrazit zodpovězené komentáře", "", ""},
    {"Showclosedcomments1", "Courseconsulting1", "Show closed comments", "Zobrazit uzavřené komentáře", "", ""},
    {"Showcommentforselectedobjects1", "Courseconsulting1", "Show comments for selected objects only", "Zobrazit komentáře pouze pro vybrané objetky", "", ""},
    {"Expandallcomments1", "Courseconsulting1", "Expand all comments", "Rozbalit všechny komentáře", "", ""},
    {"Collapseallcomments1", "Courseconsulting1", "Collapse all comments", "Sbalit všechny komentáře", "", ""},
    {"Exportcomments1", "Courseconsulting1", "Export comments...", "Exportovat komentáře...", "", ""},
    {"OptApplication1", "Options1", "Application...", "Aplikace...", "", ""},
    {"OptEvent1", "Options1", "Event...", "Závod...", "", ""},
    {"OptCourses1", "Options1", "Course setting...", "Stavba tratí...", "", ""},
    {"OptEventAdmin1", "Options1", "Event administration...", "Zpracování závodu...", "", ""},
    {"OptAnalysis1", "Options1", "Analysis...", "Analýza...", "", ""},
    {"OptSpectators1", "Options1", "Spectators...", "Diváci...", "", ""},
    {"TemplateDPI1", "Options1", "Template DPI...", "DPI mapy...", "", ""},
    {"Prn2BMP1", "Options1", "Convert printer file to BMP...", "Převést soubor z tiskárny do BMP...", "", ""},
    {"Reports2", "Options1", "Report format...", "Formát sestavy...", "", ""},
    {"SplitTimesFormat", "Options1", "Splittimes ticket format...", "Formát lístečku mezičasů...", "", ""},
    {"Plotterdriver1", "Options1", "&Internal plotter driver...", "&Interní ovladač plotru...", "", ""},
    {"Reindex1", "Options1", "Reindex", "Reindex", "", ""},
    {"Stage", "Options1", "Sta&ge...", "&Etapa...", "", ""},
};
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the rows, and the slot of the same name without the ending runs once for each of them.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Checks that the program's item and button tables are fully turned into actions, then samples
    // which commands are enabled. Names are passed as failure messages, since a bare failure
    // inside a loop would not tell which entry broke.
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
            // Separators are looked up like the other items but have no caption to check.
            if (def.kind != TMenuKind::Separator)
                QVERIFY2(!item->text().isEmpty(), def.name);
        }
        for (const TToolButtonDef &def : MainToolButtons()) {
            QAction *button = form.ToolButton(QString::fromLatin1(def.name));
            QVERIFY2(button && !button->toolTip().isEmpty(), def.name);
            // A button tied to a menu item must be enabled exactly when the item is. Buttons with
            // a null item have nothing to be compared with.
            if (def.item)
                QCOMPARE(button->isEnabled(), form.Item(QString::fromLatin1(def.item))->isEnabled());
        }
        // One bar for each of the six name groups that the form writes to the ini file: Main,
        // View, CP, EA, Anal and C&S.
        QCOMPARE(form.findChildren<QToolBar *>().size(), 6);
        // Commands of later work wait disabled; emergency open only in network mode.
        for (const char *name : {"Zoomin1", "Openeventemergency1"})
            QVERIFY2(!form.Item(name)->isEnabled(), name);
        for (const char *name : {"FileNewItem", "FileSaveAsItem", "FilePrintItem", "HelpAboutItem", "OptEvent1", "ShowCMToolBar1", "Toolbars1",
                                 "Competitors1", "Clubs1", "Competitor1", "Viewcard1", "OptCourses1", "Setcourse1",
                                 "EnterClimbing1", "Editvariants1", "Kontroly1", "Stage", "Uploadwebevent1",
                                 "UpdateWebEvents", "LoadeventfromWEB1", "PostOffice", "onlineresults", "Prn2BMP1"})
            QVERIFY2(form.Item(name)->isEnabled(), name);
    }

    // Language 2 is English and 1 is Czech. The columns after the language hold the expected
    // texts; QTEST later picks them by column name.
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
    // Loads a small language table, builds the form and compares one sample of each kind of
    // caption: a menu title, items, a button hint and a bar title.
    void captionsInBothLanguages()
    {
        QFETCH(int, language);
        test::TestFolders folders;
        QTemporaryDir dir;
        // In each row the last column holds the English text and the first two the Czech one. The
        // row for "Tisk lístečků" has no dots although the expected caption ends in them, so the
        // caption must be found without its dots and get them back. The row for "Uložit závod
        // &jako..." has them in the table.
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
        // The same hint serves as the tool tip and as the status line text of the button.
        QTEST(form.ToolButton("ToolButton5")->toolTip(), "hint");
        QTEST(form.ToolButton("ToolButton5")->statusTip(), "hint");
        // The tool-bar area's context menu lists the bars by these titles.
        QTEST(form.ToolBar("tbMain")->windowTitle(), "bar");
        // Design captions stay in both languages.
        QCOMPARE(form.Item("N0125x1")->text(), QStringLiteral("0.125x"));
        // An empty table with language 2 brings English back for the tests that follow.
        loadTable(dir.path(), QByteArray(), 2);
    }

    // Every item of these menus has its captions in both languages, its
    // shortcut, its tool button and its place in the menu.
    void commandTables_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("Czech") << 1;
    }
    // Works in three steps: it makes a language table out of the rows, checks each row against its
    // action, and at last compares the whole content of each menu. The last step finds what the
    // rows alone cannot show, namely extra items and a wrong order.
    void commandTables()
    {
        QFETCH(int, language);
        test::TestFolders folders;
        QTemporaryDir dir;
        // The Czech texts stand for themselves; English needs no table.
        QByteArray rows;
        // Writes the same text into all three columns, for example "&Tisky|&Tisky|&Tisky", so the
        // lookup gives the Czech caption whichever column it reads.
        auto row = [&rows](QString czech) {
            rows += (czech + QLatin1Char('|') + czech + QLatin1Char('|') + czech + QLatin1Char('\n')).toUtf8();
        };
        for (const MenuRow &r : CommandRows) {
            const QString czech = QString::fromUtf8(r.czech);
            row(czech);
            // A caption with dots gets a second row without them: "&Mapy..." adds both "&Mapy..."
            // and "&Mapy". The lookup thus succeeds whether or not the dots are cut off first.
            if (czech.endsWith(QLatin1String("...")))
                row(czech.chopped(3));
        }
        // The table must be loaded before the form is built and its menus are refreshed, or the
        // captions would be made without it.
        loadTable(dir.path(), language == 1 ? rows : QByteArray(), language);
        TMainForm form;
        form.RefreshMenus();
        // Collects the item names by parent while the rows are walked, so each list keeps the
        // order of the table. The hash itself has no fixed order, which does no harm because each
        // menu is compared on its own.
        QHash<QString, QStringList> order;
        for (const MenuRow &r : CommandRows) {
            const QString name = QString::fromLatin1(r.item);
            QAction *item = form.Item(name);
            QVERIFY2(item, r.item);
            QCOMPARE(item->text(), QString::fromUtf8(language == 1 ? r.czech : r.english));
            // An empty string makes an empty key sequence, so rows without a shortcut fail if the
            // item has one.
            QCOMPARE(item->shortcut(), QKeySequence(QString::fromLatin1(r.key)));
            QVERIFY2(form.Menu(QString::fromLatin1(r.parent))->actions().contains(item), r.item);
            order[QString::fromLatin1(r.parent)] << name;
            if (*r.button) {
                // Both ends of the search and the found entry must belong to the same container,
                // so it is fetched once and held by reference.
                const auto &buttons = MainToolButtons();
                const auto def = std::find_if(buttons.begin(), buttons.end(),
                                              [&](const TToolButtonDef &b) { return qstrcmp(b.name, r.button) == 0; });
                // The test against end() must come first, since def may not be read when nothing
                // was found. A button without an item has a null name there; qstrcmp accepts null
                // and reports a difference, so the check fails without a crash.
                QVERIFY2(def != buttons.end() && qstrcmp(def->item, r.item) == 0, r.button);
                QVERIFY(form.ToolButton(QString::fromLatin1(r.button)));
            }
        }
        // Nothing else in these menus, and the order as listed; the File menu
        // also holds the event commands.
        for (auto menu = order.cbegin(); menu != order.cend(); ++menu) {
            // Takes the names the menu really shows, without separators. In the File menu only the
            // listed names are kept, so other commands may stand between them but their order
            // still counts. In the other menus an unlisted item makes the lists differ.
            QStringList present;
            for (QAction *a : form.Menu(menu.key())->actions())
                if (!a->isSeparator() && (menu.key() != QLatin1String("FileMenu") || menu.value().contains(a->objectName())))
                    present << a->objectName();
            QCOMPARE(present, menu.value());
        }
        // Leaves English without a table for the following tests, also after the Czech run.
        loadTable(dir.path(), QByteArray(), 2);
    }

    void hintsShowInTheStatusLine()
    {
        test::TestFolders folders;
        TMainForm form;
        form.RefreshMenus();
        // showStatusText sends the form the same status tip event as pointing at the item would.
        // The event is delivered before the call returns, so the label can be read at once without
        // moving the mouse.
        form.Item("FileNewItem")->showStatusText(&form);
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("Create a new file"));
        form.ToolButton("ToolButton2")->showStatusText(&form);
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("Open event"));
    }

    // Follows the progress bar from hidden through running to hidden again. The progress calls are
    // free functions that take no form, so the test also shows that they reach the bar of this
    // one.
    void progressShowsInTheStatusBar()
    {
        test::TestFolders folders;
        TMainForm form;
        form.show();
        // A child widget counts as visible only while its window is shown. Without this step the
        // isVisible() checks would say nothing about the bar itself.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QProgressBar *bar = form.ProgressBar1();
        QVERIFY(form.statusBar()->isAncestorOf(bar));
        QVERIFY(!bar->isVisible());

        // The title goes to the status line with two dots added, "Reindex..", and 7 becomes the
        // end of the bar's range.
        ProgressStart("Reindex", 7);
        ProgressStep(3);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), 7);
        QCOMPARE(bar->value(), 3);
        QCOMPARE(form.StatusLine()->text(), QStringLiteral("Reindex.."));
        // mapTo turns the centre of the bar into coordinates of the form, the same ones in which
        // the geometry of the status bar is given. The check fails if the bar belongs to the
        // status bar but lies outside its area.
        QVERIFY(form.statusBar()->geometry().contains(bar->mapTo(&form, bar->rect().center())));
        // Stopping must hide the bar and also clear the text, or the last title would stay in the
        // status line.
        ProgressStop();
        QVERIFY(!bar->isVisible());
        QVERIFY(form.StatusLine()->text().isEmpty());
    }

    // Changes the page in the printer setup dialog and checks that the choice stays on the
    // program's printer, where the later page measurement finds it.
    void printerSetupKeepsItsChoiceForLaterPrinting()
    {
        test::TestFolders folders;
        TMainForm form;
        form.RefreshMenus();
        form.show();
        QPrinter *shown = nullptr;
        QString title;
        // Triggering the item opens a modal dialog and does not return until it is closed, so the
        // answer must be queued beforehand. The timer fires inside the dialog's own event loop.
        // Capturing the locals by reference works because they are still alive at that time.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            // Without a print dialog the function leaves shown null, and the comparison after the
            // trigger reports the failure.
            if (!dlg)
                return;
            shown = dlg->printer();
            title = dlg->windowTitle();
            // What the user picks in the dialog lands on its printer.
            dlg->printer()->setPageSize(QPageSize(QPageSize::A5));
            dlg->printer()->setPageOrientation(QPageLayout::Landscape);
            // Closes the dialog as OK would; only then does trigger() below return.
            dlg->accept();
        });
        form.Item("FilePrintSetupItem")->trigger();
        // Comparing addresses shows that the dialog works on the program's printer itself and not
        // on a copy, whose settings would be lost with the dialog.
        QCOMPARE(shown, &ProgramPrinter());
        QCOMPARE(title, QStringLiteral("Printer setup..."));
        QCOMPARE(ProgramPrinter().pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(ProgramPrinter().pageLayout().orientation(), QPageLayout::Landscape);
        // Printing later measures the page of that printer.
        double width = 0;
        double height = 0;
        // A5 in landscape is 210 x 148 mm. The limits leave room for margins, since the printable
        // area may be smaller than the sheet: up to 30 mm in width and 28 mm in height. A5 in
        // portrait is at most 148 mm wide and A4 in landscape is 297 mm, so the width check
        // rejects both a lost orientation and a lost page size.
        GetpPrinterSizeMM(width, height);
        QVERIFY2(width > 180 && width <= 210 && height > 120 && height <= 148,
                 qPrintable(QStringLiteral("%1 x %2").arg(width).arg(height)));
        // The printer outlives the form, so the page goes back to A4 portrait for later tests.
        ProgramPrinter().setPageSize(QPageSize(QPageSize::A4));
        ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
    }

    // Switches from Czech to English within one form. The Czech text is fetched first and judged
    // last, so the English check in between also proves that the Czech translation was taken away
    // again.
    void qtDialogsFollowTheLanguage()
    {
        test::TestFolders folders;
        TMainForm form;
        AppConfig.Language = 1; // Czech
        form.SetHelpAndSymbolFiles();
        // QPlatformTheme is the context under which Qt looks up the standard dialog buttons.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        AppConfig.Language = 2;
        form.SetHelpAndSymbolFiles();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        // Without a Czech translation, translate() returns its source text. "Cancel" therefore
        // means that the translation files are absent, and the test is skipped instead of failing.
        // The English check has already run by then.
        if (cancel == QLatin1String("Cancel"))
            QSKIP("the Qt translations are not installed");
        QCOMPARE(cancel, QStringLiteral("Zrušit"));
    }

    // Two calls on the same form show that the caption is replaced each time: 2 names EMIT and 1
    // names SPORTident.
    void readCardsCaptionNamesTheSystem()
    {
        test::TestFolders folders;
        TMainForm form;
        form.SetReadCardsCaption(2);
        QCOMPARE(form.Item("Viewcard1")->text(), QStringLiteral("&Read EMIT cards..."));
        form.SetReadCardsCaption(1);
        QCOMPARE(form.Item("Viewcard1")->text(), QStringLiteral("&Read SPORTident cards..."));
    }

    // Checks the stored list first and the menu made from it second. UpdateRecentFilesList puts
    // EventBasePath at the front of the list in the ini file, and RebuildRecentFilesMenu turns
    // that list into menu items.
    void recentFiles()
    {
        test::TestFolders folders;
        TMainForm form;
        // EventBasePath is global, so its value is kept here and put back at the end.
        const QString saved = EventBasePath;
        for (const char *name : {"A", "B", "C", "D", "E"}) {
            EventBasePath = QString::fromLatin1(name);
            form.UpdateRecentFilesList();
        }
        // Five events went in, but the list holds four: the newest stands first and A, the oldest,
        // has dropped out.
        QCOMPARE(lastFiles(), QStringList({"E", "D", "C", "B"}));
        EventBasePath = QStringLiteral("C");
        form.UpdateRecentFilesList();
        // C was already in the list, so it moves to the front instead of being added twice, and B
        // is not pushed out.
        QCOMPARE(lastFiles(), QStringList({"C", "E", "D", "B"}));
        // Already first: nothing changes.
        form.UpdateRecentFilesList();
        QCOMPARE(lastFiles(), QStringList({"C", "E", "D", "B"}));

        // The menu never lists the open event.
        form.RebuildRecentFilesMenu();
        // The list is C, E, D, B and C is open. The numbers skip it without leaving a gap: E gets
        // 1, D gets 2 and B gets 3, so the fourth item has nothing to show and is hidden.
        QCOMPARE(form.Item("LastFile1")->text(), QStringLiteral("&1 E"));
        QCOMPARE(form.Item("LastFile3")->text(), QStringLiteral("&3 B"));
        QVERIFY(!form.Item("LastFile4")->isVisible());
        QVERIFY(form.Item("LastFileLine")->isVisible());

        // Only the open event in the list: no item, no separator.
        QFile::remove(UserIniPath());
        // The removed file took the old list with it and EventBasePath is still C, so the new list
        // holds C alone.
        form.UpdateRecentFilesList();
        form.RebuildRecentFilesMenu();
        QVERIFY(!form.Item("LastFile1")->isVisible());
        QVERIFY(!form.Item("LastFileLine")->isVisible());
        EventBasePath = saved;
    }

    // The intervals are in seconds, one for each of the three timers. 60 is the lowest value shown
    // to start a timer, with 60 s giving 60000 ms; 59 and -1 leave theirs stopped.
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
        // 2147483647 s times 1000 does not fit into an int. The interval stops at the largest int
        // instead, 2147483647 ms or nearly 25 days, and the timer still runs.
        form.SetExportTimers(huge);
        QVERIFY(form.Timer("Timer1")->isActive());
        QCOMPARE(form.Timer("Timer1")->interval(), std::numeric_limits<int>::max());
    }

    // Shows the form, hides one bar, closes the window and then reads the ini file to see what was
    // written.
    void closingWritesBarsAndWindowPlace()
    {
        test::TestFolders folders;
        TMainForm form;
        form.setGeometry(10, 20, 800, 600);
        form.show();
        form.ToolBar("tbAnalysis")->hide();
        DataModified = false; // nothing to ask before closing
        // close() returns true only if the form accepted it, so a refused close is reported here
        // and not as missing ini keys.
        QVERIFY(form.close());
        IniFile ini(UserIniPath());
        // The comparison covers names and order: first the left and top place of each of the six
        // bars, then their six on/off flags. A renamed or moved key fails here.
        QCOMPARE(ini.ReadSection("ToolBars"),
                 QStringList({"MainLeft", "MainTop", "ViewLeft", "ViewTop", "CPLeft", "CPTop", "EALeft", "EATop",
                              "AnalLeft", "AnalTop", "C&SLeft", "C&STop", "MainOn", "ViewOn", "CPOn", "EAOn", "AnalOn",
                              "C&SOn"}));
        // Here and below the default is a value that the test does not expect, so a missing key
        // fails instead of passing by chance.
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
    // Runs the whole way of a bar's state: from the ini file to the bar and its View item, from
    // the item to the bar, and back to the ini file on closing. It does so with the window on the
    // screen and without it.
    void toolBarsFollowTheIniAndTheViewItems()
    {
        QFETCH(bool, shown);
        test::TestFolders folders;
        TMainForm form;
        form.setVisible(shown);
        {
            // The block ends the writing object before the form reads the same file through one of
            // its own.
            IniFile ini(UserIniPath());
            ini.WriteBool("ToolBars", "ViewOn", false);
            ini.WriteInteger("ToolBars", "EATop", 30);
        }
        form.PlaceToolBars(IniFile(UserIniPath()));
        // isHidden() tells whether the bar itself was hidden and does not depend on the window.
        // isVisible() would be false for each bar of a window that is not shown, so it could not
        // tell the bars apart.
        QVERIFY(form.ToolBar("tbView")->isHidden());
        QVERIFY(!form.Item("ShowViewToolBar1")->isChecked());
        // In the second row the main bar is not on the screen although it is switched on. Its menu
        // item must be ticked all the same, so the tick has to follow the bar's own state.
        QCOMPARE(form.ToolBar("tbMain")->isVisible(), shown);
        QVERIFY(form.Item("ShowMainToolBar1")->isChecked());
        // A bar placed lower starts a row of its own.
        QVERIFY(form.toolBarBreak(form.ToolBar("tbEventAdmin")));
        // Triggering the item as a user would has to show the bar and set the tick together.
        form.Item("ShowViewToolBar1")->trigger();
        QVERIFY(!form.ToolBar("tbView")->isHidden());
        QVERIFY(form.Item("ShowViewToolBar1")->isChecked());

        // Closing writes the bars as the user left them, whether or not the
        // window itself is on the screen.
        DataModified = false;
        form.ToolBar("tbAnalysis")->hide();
        form.close();
        IniFile ini(UserIniPath());
        // ViewOn was written as false at the start, so reading true proves that closing stored the
        // bar's new state. AnalOn must now be false because that bar was hidden just before.
        QVERIFY(ini.ReadBool("ToolBars", "ViewOn", false));
        QVERIFY(!ini.ReadBool("ToolBars", "AnalOn", true));
    }
};
VESK_TEST(TestMainWindow)
#include "tst_MainWindow.moc"
