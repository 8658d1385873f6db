/*
 * Builds the main window from the menu and tool-bar tables and keeps its state in step with the
 * open event, the language and the ini file. The constructor makes the actions, bars and panels
 * and ties each menu item to a method found by name; FormCreate then applies the configuration,
 * the language and the symbol files. A tool button acts through its menu item, so enabling or
 * triggering goes by one QAction, looked up by name in m_items. RefreshMenus recomputes rules and
 * texts and has to run after a change of stage, language or map window. On closing, the other
 * windows go first, then the event is asked about, and last the layout is written for
 * PlaceToolBars to read back.
 */
#include "shell/MainForm.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapForm.h"
#include "maps/MapsPorts.h"
#include "maps/ui/ToolMap.h"

#include "datastore/DataV.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventFields.h"
#include "descriptions/Pikto.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/MyTable.h"
#include "datastore/RecordFields.h"
#include "results/ClassRankLists.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/ui/KWMForms.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"
#include "reports/ui/ViewForm.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"
#include "foundation/MapWindow.h"
#include "shell/AboutBox.h"
#include "shell/MainMenus.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"
#include "shell/ToolGlyphs.h"
#include "shell/ShellPorts.h"
#include "foundation/FoundationNotifier.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace vesk {

TRunOptions RunOptions;
// Set by the constructor and cleared by the destructor, so it is null while no main window exists.
TMainForm *MainForm = nullptr;

namespace {
// Web pages of the radio-control maker and of the card-system maker.
const QString RacomHomePage = QStringLiteral("https://www.racom.eu/");
const QString SportidentHomePage = QStringLiteral("https://www.sportident.com/");

// Handlers whose name is not the item's name + "Click".
const QHash<QString, QString> &handlerNames()
{
    // Built once, at the first call. Names not found here get "Click" appended by handlerOf.
    static const QHash<QString, QString> names = {
        {"FileNewItem", "FileNew"},
        {"FileOpenItem", "FileOpen"},
        {"FileSaveItem", "FileSave"},
        {"FileSaveAsItem", "FileSaveAs"},
        {"UpdateWebEvents", "UpdateWebEvent1Click"},
        {"FilePrintItem", "FilePrint"},
        {"FilePrintSetupItem", "FilePrintSetup"},
        {"FileExitItem", "FileExit"},
        {"WindowTileItem", "WindowTile"},
        {"WindowCascadeItem", "WindowCascade"},
        {"WindowArrangeItem", "WindowArrange"},
        {"HelpContentsItem", "HelpContents"},
        {"HelpAboutItem", "HelpAbout"},
        {"Piktogramy1", "Piktogramy"},
    };
    return names;
}
} // namespace

// The order of the build steps matters. The bars look up their menu items, so the menus come
// first; connectHandlers comes after the bars, because enabling an item there also enables the
// button that listens to it.
TMainForm::TMainForm(QWidget *parent) : TMyMainForm(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    MainForm = this;
    buildMenus();
    buildToolBars();
    buildPanels();
    connectHandlers();
    m_items.value(QStringLiteral("ShowCSBar1"))->setChecked(true);
    // Form timers, all disabled; the start-up and the event switch them on.
    const std::pair<const char *, int> timers[] = {
        {"TimerRefreshDB", 1000}, {"TimerSplits", 3000}, {"Timer1", 59000}, {"Timer2", 59000}, {"Timer3", 59000}};
    for (const auto &[name, interval] : timers) {
        // The window owns the timers; the map only finds them by name, for Timer() and the methods
        // below.
        auto *timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        m_timers.insert(timer->objectName(), timer);
    }
    connectSplitTimers();
    resize(1000, 700);
}

TMainForm::~TMainForm()
{
    // The map windows go with this window; what they report meanwhile has
    // no one to reach.
    ClearMapWindowPorts();
    // FormDestroy may already have run; m_destroyed keeps it from running twice, and a window that
    // never became ready skips it.
    if (!m_destroyed && MainFormReady)
        FormDestroy();
    // The globals are cleared only if they still belong to this window and not to a later one.
    if (MainForm == this) {
        MainForm = nullptr;
        MapForm = nullptr;
    }
}

// Answers null for a name that is not among the form's timers.
QTimer *TMainForm::Timer(const QString &name) const { return m_timers.value(name); }

// Walks the table once from top to bottom. A parent has to stand before its children, because the
// parent menu is looked up among those already made and used without a check.
void TMainForm::buildMenus()
{
    for (const TMenuItemDef &def : MainMenuItems()) {
        const QString name = QString::fromLatin1(def.name);
        const QString parentName = QString::fromLatin1(def.parent);
        QMenu *parentMenu = m_menus.value(parentName);
        // Entries with a caption function get their text in the current language; the others show
        // the fixed design text.
        const QString text = def.caption ? def.caption() : QString::fromUtf8(def.design);
        switch (def.kind) {
        case TMenuKind::Menu: {
            QMenu *menu = menuBar()->addMenu(text);
            menu->setObjectName(name);
            // The menu's action carries the same name and goes into m_items too, so a whole menu
            // can be enabled, hidden or renamed like a plain item.
            menu->menuAction()->setObjectName(name);
            m_menus.insert(name, menu);
            m_items.insert(name, menu->menuAction());
            break;
        }
        case TMenuKind::Submenu: {
            QMenu *menu = parentMenu->addMenu(text);
            menu->setObjectName(name);
            menu->menuAction()->setObjectName(name);
            m_menus.insert(name, menu);
            m_items.insert(name, menu->menuAction());
            menu->menuAction()->setEnabled(true);
            break;
        }
        case TMenuKind::Separator: {
            QAction *sep = parentMenu->addSeparator();
            sep->setObjectName(name);
            m_items.insert(name, sep);
            break;
        }
        case TMenuKind::Item: {
            QAction *action = parentMenu->addAction(text);
            action->setObjectName(name);
            if (def.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
            action->setCheckable(def.checkable);
            // An item not yet available starts disabled; connectHandlers enables it later if the
            // window has a method for it.
            action->setEnabled(def.available);
            action->setStatusTip(MenuStatusHint(name));
            m_items.insert(name, action);
            break;
        }
        }
    }
    // These start hidden. RebuildRecentFilesMenu shows the LastFile items that have a path, and
    // their separator with them.
    for (const char *hidden : {"Pokus2", "TestCom", "LastFile1", "LastFile2", "LastFile3", "LastFile4", "LastFileLine"})
        m_items.value(QString::fromLatin1(hidden))->setVisible(false);
}

// Needs the menus: each bar has a View item that shows and hides it, and most of the work of a
// button is passed on to a menu item.
void TMainForm::buildToolBars()
{
    for (const TToolBarDef &def : MainToolBars()) {
        auto *bar = new QToolBar(this);
        bar->setObjectName(QString::fromLatin1(def.name));
        bar->setIconSize(QSize(24, 24));
        addToolBar(Qt::TopToolBarArea, bar);
        m_bars.insert(bar->objectName(), bar);
        QAction *viewItem = m_items.value(QString::fromLatin1(def.viewItem));
        // The ampersand marks the menu's access key and would show as a character in a window
        // title. text() returns a copy, so the item keeps its own.
        bar->setWindowTitle(viewItem->text().remove(QLatin1Char('&')));
        viewItem->setChecked(true);
        // The View item's check mark follows the bar, however it was hidden.
        connect(bar, &QToolBar::visibilityChanged, viewItem, [viewItem, bar] { viewItem->setChecked(!bar->isHidden()); });
    }
    for (const TToolButtonDef &def : MainToolButtons()) {
        QToolBar *bar = m_bars.value(QString::fromLatin1(def.bar));
        QAction *button = bar->addAction(ToolGlyph(QString::fromLatin1(def.glyph)), def.hint());
        button->setObjectName(QString::fromLatin1(def.name));
        m_buttons.insert(button->objectName(), button);
        // Such a button has no menu item behind it; it goes straight to the course-setting bar and
        // does nothing while that bar does not exist.
        if (def.tool) {
            // Runs the bar's own button, which then shows pressed there.
            connect(button, &QAction::triggered, this, [tool = QString::fromLatin1(def.tool)] {
                if (ToolMap)
                    ToolMap->ToolClick(tool);
            });
            continue;
        }
        QAction *item = m_items.value(QString::fromLatin1(def.item));
        // The button copies the item's state once here and then follows its enabled state through
        // changed(). Check marks are not copied; UpdateLockAndDimButtons sets them on both sides
        // for locking and dimming.
        button->setCheckable(item->isCheckable());
        button->setEnabled(item->isEnabled());
        connect(item, &QAction::changed, button, [item, button] { button->setEnabled(item->isEnabled()); });
        // Triggering the item instead of calling the handler keeps one path for menu, shortcut and
        // button.
        connect(button, &QAction::triggered, item, [item] { item->trigger(); });
    }
}

// Lays out the centre of the window and the status bar. The labels and the progress bar made here
// are used by ShowHint, ShowCoordinatesLabel and long-running work.
void TMainForm::buildPanels()
{
    // Panel2 is the dock of the course-setting bar; it stays collapsed until
    // that bar exists.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_panel2 = new QFrame(m_splitter);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setFrameShape(QFrame::StyledPanel);
    m_panel2->setMinimumWidth(0);
    m_panel2->hide();
    m_panel1 = new QFrame(m_splitter);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameShape(QFrame::StyledPanel);
    m_panel1->setFrameShadow(QFrame::Sunken);
    m_panel1->setBackgroundRole(QPalette::Dark);
    m_panel1->setAutoFillBackground(true);
    // The order fixes the indexes: Panel2 is 0 and Panel1 is 1. The stretch factor below is given
    // to index 1, so Panel1 takes the extra width when the window grows.
    m_splitter->addWidget(m_panel2);
    m_splitter->addWidget(m_panel1);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setMinimumWidth(200);
    m_lbCoor = new QLabel(this);
    m_lbCoor->setObjectName(QStringLiteral("lbCoor"));
    m_lbCoor->setMinimumWidth(140);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setMaximumWidth(220);
    // Hidden until some work needs it; as a permanent widget it is not covered by status messages.
    m_progressBar->hide();
    statusBar()->addWidget(m_statusLine, 1);
    statusBar()->addPermanentWidget(m_progressBar);
    statusBar()->addPermanentWidget(m_lbCoor);
    // Long work (reindexing, saving, copying runs) shows its progress here:
    // the bar, and its text in the status line.
    ProgressBar = m_progressBar;
    // Having this window as the context object ends the connection when the window is destroyed.
    connect(&FoundationNotifier(), &TFoundationNotifier::ApplicationHintChanged, this,
            [this] { ShowHint(ApplicationHint()); });
}

// Qt's own texts (file dialogs, standard buttons) in the user's language,
// where the Qt translations are installed; our texts come from the
// translation table.
static void installQtTranslation(const QString &language)
{
    // Remembers the translator in use so the next language can replace it. The application object
    // owns it, and QPointer turns null by itself if the application deletes it first.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Other languages give an empty code. The old translator is already gone by then, so Qt falls
    // back to its built-in English texts.
    const QString code = language == QLatin1String("Cesky") ? QStringLiteral("cs")
        : language == QLatin1String("Slovensky")             ? QStringLiteral("sk")
                                                             : QString();
    if (code.isEmpty() || !QCoreApplication::instance())
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Looks for the qtbase file of the language, such as qtbase_cs. If it is not installed the
    // translator is deleted and Qt's own texts stay English.
    if (translator->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}

// Gives the method name for a menu item: "FileNewItem" is in the table and gives "FileNew", while
// "CloseAll1" is not and gives "CloseAll1Click".
static QString handlerOf(const char *itemName)
{
    const QString name = QString::fromLatin1(itemName);
    return handlerNames().value(name, name + QStringLiteral("Click"));
}

void TMainForm::ShowCoordinatesLabel(bool on)
{
    if (m_lbCoor)
        m_lbCoor->setVisible(on);
}

// Asks Qt's meta-object for a method without parameters, such as "FileNew()". Only slots and
// invokable methods are found there, so a handler declared as a plain method leaves its item
// disabled.
bool TMainForm::hasHandler(const char *itemName) const
{
    const QByteArray signature = handlerOf(itemName).toLatin1() + "()";
    return metaObject()->indexOfMethod(signature.constData()) >= 0;
}

// Menus, submenus and separators are never available in this sense. An item is, if the table says
// so or a handler exists, so adding a handler is enough to switch an item on.
bool TMainForm::isAvailable(const TMenuItemDef &def) const
{
    return def.kind == TMenuKind::Item && (def.available || hasHandler(def.name));
}

// Connects each available item to its method. It runs once, since a second run would connect the
// handlers again and they would run twice for one click.
void TMainForm::connectHandlers()
{
    for (const TMenuItemDef &def : MainMenuItems()) {
        if (!isAvailable(def))
            continue;
        const QString name = QString::fromLatin1(def.name);
        QAction *action = m_items.value(name);
        // The items that show a tool bar share toggleToolBar instead of having a method each; the
        // bar's name is found through its View item.
        if (name.startsWith(QLatin1String("Show")) && name.endsWith(QLatin1String("ToolBar1"))) {
            for (const TToolBarDef &bar : MainToolBars())
                if (name == QLatin1String(bar.viewItem))
                    connect(action, &QAction::triggered, this,
                            [this, barName = QString::fromLatin1(bar.name)] { toggleToolBar(barName); });
            continue;
        }
        action->setEnabled(true);
        // The name is captured by value, so the bytes are still there when the item is clicked.
        // The direct call runs the handler before the trigger returns.
        const QByteArray method = handlerOf(def.name).toLatin1();
        connect(action, &QAction::triggered, this, [this, method] {
            QMetaObject::invokeMethod(this, method.constData(), Qt::DirectConnection);
        });
    }
}

// Clicking a checkable item has already flipped its mark, so the mark is set again from the bar
// itself. isHidden is used because a bar in a window not yet shown counts as not visible even when
// it is switched on.
void TMainForm::toggleToolBar(const QString &barName)
{
    QToolBar *bar = m_bars.value(barName);
    bar->setVisible(bar->isHidden());
    for (const TToolBarDef &def : MainToolBars())
        if (barName == QLatin1String(def.name))
            m_items.value(QString::fromLatin1(def.viewItem))->setChecked(!bar->isHidden());
}

// Second stage of the set-up, after the constructor: it needs the configuration, RunOptions and
// the menu items in place. The log lines around the longer steps show how far a start-up got.
void TMainForm::FormCreate()
{
    WriteLog(QStringLiteral("MainForm.FormCreate: START"), 2);
    // Minus one means that no paint has happened yet, so the first paintEvent only notes the
    // position.
    LastPaintLeft = LastPaintTop = -1;
    ViewerMainWindow = this;
    m_items.value(QStringLiteral("Pokus2"))->setVisible(QFileInfo::exists(ProgramFolder() + QStringLiteral("/vesk.dpr")));
    // The choice between one MDI area and free windows is made once here. m_mdiArea is also what
    // the Window menu commands and closeOtherWindows test later.
    if (RunOptions.MDIForms) {
        // The tool windows open as children of this area.
        m_mdiArea = new QMdiArea(m_panel1);
        m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
        auto *layout = new QVBoxLayout(m_panel1);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_mdiArea);
        ViewerMdiArea = m_mdiArea;
    } else {
        // Tiling and cascading act on the MDI area only, so the Window menu is pointless without
        // it.
        m_menus.value(QStringLiteral("WindowMenu"))->menuAction()->setVisible(false);
    }
    WriteLog(QStringLiteral("MainForm.FormCreate: before inherited"), 2);
    TMyMainForm::FormCreate();
    WriteLog(QStringLiteral("MainForm.FormCreate: after inherited"), 2);

    // Brings the check marks of the comment filters in line with the saved configuration.
    const std::pair<const char *, bool> filters[] = {
        {"Showactivecomments1", VeskConfig.ShowActiveComments},
        {"Showaddressedcomments1", VeskConfig.ShowAddressedComments},
        {"Showclosedcomments1", VeskConfig.ShowClosedComments},
        {"Showcommentforselectedobjects1", VeskConfig.ShowCommentsForSelectedObjectsOnly}};
    for (const auto &[name, on] : filters)
        m_items.value(QString::fromLatin1(name))->setChecked(on);
    // Without the database tables these menus and the bars that belong to them have nothing to
    // work on.
    if (!UseDbTables) {
        // The three option items follow the same rule in RefreshMenus.
        for (const char *name : {"EventAdmin", "Analyses", "PublicInfo1"})
            m_items.value(QString::fromLatin1(name))->setEnabled(false);
        for (const char *name : {"tbEventAdmin", "tbAnalysis", "tbCommentator"})
            m_bars.value(QString::fromLatin1(name))->setEnabled(false);
    }
    ShowCaption();
    // Comes before RefreshMenus, which needs the language file loaded, and before OpenPiktoFiles,
    // which needs the name of the symbol file.
    SetHelpAndSymbolFiles();
    RefreshMenus();
    WriteLog(QStringLiteral("MainForm.FormCreate: before OpenPiktoFiles()"), 2);
    OpenPiktoFiles();
    WriteLog(QStringLiteral("MainForm.FormCreate: after OpenPiktoFiles()"), 2);
    QTimer *refresh = m_timers.value(QStringLiteral("TimerRefreshDB"));
    // On a network the records are refreshed at the configured interval, in milliseconds; a single
    // computer has no need of it and the timer stays stopped.
    if (LanMode) {
        refresh->setInterval(RunOptions.RefreshTime);
        refresh->start();
    } else {
        refresh->stop();
    }
    m_items.value(QStringLiteral("TestCom"))->setVisible(false);
    WriteLog(QStringLiteral("MainForm.FormCreate: END"), 2);
}

// Called at closing or, failing that, by the destructor. The flag is set first so the destructor
// sees that the work is done.
void TMainForm::FormDestroy()
{
    m_destroyed = true;
    ClosePiktoFiles();
    MapForm = nullptr;
    // The pointer is cleared after the deletion, so nothing deletes or uses the listener again.
    delete m_mapListener;
    m_mapListener = nullptr;
    TMyMainForm::FormDestroy();
}

void TMainForm::RestoreOnUserMessage() { BringWindowForward(this); }

// Derives the file names and translations that depend on the language. It changes no text already
// on screen; ApplyLanguage and FormCreate refresh those afterwards.
void TMainForm::SetHelpAndSymbolFiles()
{
    // The setting is clamped, so a damaged value picks the first or last language instead of
    // reading outside the table.
    const QString language = LanguageNames[std::clamp<int>(AppConfig.Language, 0, MaxLanguages)];
    if (language == QLatin1String("Cesky"))
        SymbolNameFile = QStringLiteral("SYM_NAME.CZE");
    else if (language == QLatin1String("Slovensky"))
        SymbolNameFile = QStringLiteral("SYM_NAME.SVK");
    else
        SymbolNameFile = QStringLiteral("SYM_NAME.ENG");
    installQtTranslation(language);
    // Must come before the help name below, because that name is itself taken from the translation
    // table.
    LoadLanguageFile(LanguageFilePath());
    // With "vesk-en.chm" the two characters from position 5 are "en", so the folder tried is
    // "html-en". The English help is used only if neither the file nor that folder exists.
    const QString helpName = GetLangText(QStringLiteral("_veskhelp"), QStringLiteral("vesk-en.chm"));
    HelpFile = ProgramFolder() + QLatin1Char('/') + helpName;
    // The pages lie in "html-" and the language part of the help file's name.
    if (!QFileInfo::exists(HelpFile) && !QFileInfo(ProgramFolder() + QStringLiteral("/html-") + helpName.mid(5, 2)).isDir())
        HelpFile = ProgramFolder() + QStringLiteral("/vesk-en.chm");
}

// Switches the language of a running program. The files are loaded first and the texts set after,
// since each text is fetched anew from the loaded table.
void TMainForm::ApplyLanguage()
{
    SetHelpAndSymbolFiles();
    // The symbol names come from the file of the new language.
    if (PiktoFilesOpen()) {
        ClosePiktoFiles();
        OpenPiktoFiles();
    }
    ShowCaption();
    RefreshMenus();
    if (ToolMapReady && ToolMap)
        ToolMap->SetLanguageTexts();
    // MapForm is an interface, so the cast finds out whether the object behind it is also a widget
    // with a title.
    if (MapForm)
        if (QWidget *map = dynamic_cast<QWidget *>(MapForm))
            map->setWindowTitle(GetLangText(QStringLiteral("Mapa"), QStringLiteral("Map")));
}

// Puts the name of the punching system into the caption, for example in place of "%s" in "&Read %s
// cards...".
void TMainForm::SetReadCardsCaption(int punchingSystem)
{
    const QString system = PunchingSystemName(punchingSystem);
    m_items.value(QStringLiteral("Viewcard1"))
        ->setText(GetLangText(QStringLiteral("Číst %s &průkazy..."), QStringLiteral("&Read %s cards..."))
                      .replace(QStringLiteral("%s"), system));
}

// Decides from the mode, the stage, the database and the open windows which commands can be used.
// It sets states only and touches no text, so it can run as often as needed.
void TMainForm::applyMenuRules()
{
    // A name that is not in the table, or has no handler and is not available, is passed over
    // silently.
    auto setEnabled = [this](const char *name, bool rule) {
        // Commands of later work stay disabled whatever the rule says.
        for (const TMenuItemDef &def : MainMenuItems())
            if (qstrcmp(def.name, name) == 0 && isAvailable(def))
                m_items.value(QString::fromLatin1(name))->setEnabled(rule);
    };
    // These four depend on the network: the first is for shared events, the other three only for
    // an event on a single computer.
    setEnabled("Openeventemergency1", LanMode);
    setEnabled("Readdatafrombackup1", !LanMode);
    setEnabled("Compressdata1", !LanMode);
    setEnabled("Importstage1", !LanMode);
    // The team lists make sense only in a relay stage; they and the relay places are switched the
    // opposite way to Classes2.
    for (const char *teamList : {"Lengthsforallteams1", "Climbingforallteams1", "Codesforallteams1"})
        setEnabled(teamList, StageRelay(CurrentStage));
    setEnabled("Classes2", !StageRelay(CurrentStage));
    setEnabled("CalculateRelayPlaces1", StageRelay(CurrentStage));
    // Totals over stages need at least two of them.
    setEnabled("Calculatestages1", StageCount() > 1);
    setEnabled("OptEventAdmin1", UseDbTables);
    setEnabled("OptSpectators1", UseDbTables);
    for (const char *analysis : {"OptAnalysis1", "Table1", "Chart1", "CompareLegs1"})
        setEnabled(analysis, UseDbTables);
    setEnabled("ExportforWWW1", UseDbTables);
    setEnabled("Animation1", UseDbTables);
    setEnabled("Legsplittimes1", UseDbTables);

    // The map window's own commands need it; the entire map needs a template.
    for (const char *name : {"Refresh1", "Move1", "Zoomin1", "Zoomout1", "UndoView1", "Dimmedmap1", "N0125x1",
                             "N0251", "N05x1", "N075x1", "N1x1", "N151", "N2x1", "N4x1", "Other1", "ShowCSBar1",
                             "Movemap1", "Movecontrols1", "Addlocationbasedcomment1", "Expandallcomments1",
                             "Collapseallcomments1"})
        setEnabled(name, MapForm != nullptr);
    // An empty path means that no map template is loaded; the pointer is tested first because the
    // window may not exist.
    setEnabled("Entire1", MapForm && !MapForm->BitmapPath().isEmpty());

    // Items whose window comes with later work wait for it.
    const bool printing = bool(ShellPorts.ShowPrintSelectionDialog) && !m_coursePrintLocked;
    // An empty port means that no one has supplied the window yet. Comments1 goes the other way
    // round: it is enabled only while the comment list is not open already.
    const std::pair<const char *, bool> hooked[] = {
        {"Descriptions", printing},
        {"Maps", printing},
        {"Cards", printing},
        {"Piktogramy1", bool(ShellPorts.ShowDescriptionEditor)},
        {"Comments1", !CommentListForm},
    };
    for (const auto &[name, ready] : hooked)
        setEnabled(name, ready);

    // A submenu none of whose commands works yet is disabled as a whole;
    // inner submenus come later in the table, so walk it backwards.
    const std::vector<TMenuItemDef> &items = MainMenuItems();
    // Going backwards decides an inner submenu before the one around it. If all commands of the
    // inner one are disabled it is disabled first, and the outer one then no longer counts it as
    // usable.
    for (auto def = items.rbegin(); def != items.rend(); ++def) {
        if (def->kind != TMenuKind::Submenu)
            continue;
        QMenu *menu = m_menus.value(QString::fromLatin1(def->name));
        const QList<QAction *> actions = menu->actions();
        // Separators do not count, and an empty submenu gives false and is disabled.
        menu->menuAction()->setEnabled(std::any_of(actions.begin(), actions.end(), [](QAction *a) {
            return !a->isSeparator() && a->isEnabled();
        }));
    }
}

// Applies the rules and then sets the captions, hints and bar titles again in the current
// language. The later steps build on the captions set by the loop.
void TMainForm::RefreshMenus()
{
    applyMenuRules();
    for (const TMenuItemDef &def : MainMenuItems()) {
        // Items without a caption function keep the text they have.
        if (def.kind == TMenuKind::Separator || !def.caption)
            continue;
        QString caption = def.caption();
        // The dots are added only here, not in buildMenus, so they appear with the first refresh.
        if (def.dots)
            caption += QStringLiteral("...");
        QAction *action = m_items.value(QString::fromLatin1(def.name));
        // The action is renamed for every entry that has a caption; for a menu the title is set as
        // well.
        action->setText(caption);
        if (QMenu *menu = m_menus.value(QString::fromLatin1(def.name)))
            menu->setTitle(caption);
    }
    // The Other item names the zoom it stands for.
    if (m_menuZoom > 0)
        UpdateZoomMenu(m_menuZoom);
    // A button's hint shows as its tool tip and, like the menu items' hints,
    // in the status line.
    for (const TToolButtonDef &def : MainToolButtons()) {
        QAction *button = m_buttons.value(QString::fromLatin1(def.name));
        button->setToolTip(def.hint());
        button->setStatusTip(def.hint());
    }
    // The bars' own titles show in the tool-bar area's context menu.
    for (const TToolBarDef &def : MainToolBars())
        m_bars.value(QString::fromLatin1(def.name))
            ->setWindowTitle(m_items.value(QString::fromLatin1(def.viewItem))->text().remove(QLatin1Char('&')));
    // Stays behind the caption loop, which would otherwise put the table's text over the system's
    // name.
    SetReadCardsCaption(PunchingSystem());
}

// Shows the event record's state on the menu items and the buttons alike. setChecked does not emit
// triggered, so no command runs and the record is not changed from here.
void TMainForm::UpdateLockAndDimButtons()
{
    // Locking is kept for each stage, dimming once for the event. The clamp keeps the field's
    // offset within the ten stages of the record.
    const bool locked = GetU8(EventBuf, EventField::StageLocked(std::clamp(CurrentStage, 1, 10))) != 0;
    const bool dimmed = GetU8(EventBuf, EventField::DimmedMap) != 0;
    m_buttons.value(QStringLiteral("tbLockControls"))->setChecked(locked);
    m_items.value(QStringLiteral("Lockcontrols1"))->setChecked(locked);
    m_buttons.value(QStringLiteral("tbDimmed"))->setChecked(dimmed);
    m_items.value(QStringLiteral("Dimmedmap1"))->setChecked(dimmed);
}

// Makes a stage current and brings the map, the course bar, the menus and the rank lists in line
// with it. With keepData the stage and the index files stay as they are and only the display is
// refreshed. Answers false if the number is out of range: too high with a warning, below 1
// silently.
bool TMainForm::SelectStage(int stage, bool keepData)
{
    if (stage > StageCount()) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Závod má pouze %s etap."), QStringLiteral("The event has only %s stages."))
                         .replace(QStringLiteral("%s"), QString::number(StageCount())),
                     mtWarning, mbOK);
        return false;
    }
    if (stage < 1)
        return false;
    if (!keepData) {
        // Has to run while CurrentStage still names the stage being left.
        SaveMapView();
        CurrentStage = stage;
        // The keys of these index files hold the stage.
        for (TRecordKind kind : {rkControl, rkCourse}) {
            // Closed before being rebuilt, and only after CurrentStage has its new value, since
            // the new keys are made from it.
            CloseIndexFile(kind, 2);
            BuildIndexFile(kind, 2);
        }
    }
    ShowCaption();
    SetU16(EventBuf, EventField::SavedStage, quint16(CurrentStage));
    if (MapForm) {
        // The selection belongs to the objects of the stage before, so it is dropped before the
        // new template opens.
        MapForm->Deselect();
        OpenMapTemplate(GetText(EventBuf, EventField::StageTemplatePath(std::clamp(CurrentStage, 1, 10)), 79),
                        false, GetU8(EventBuf, EventField::DimmedMap) != 0);
        if (TMapForm *map = MapWindowForm())
            map->ShowComments();
    }
    if (ToolMap) {
        // The list is filled first; UpdateFromEvent and the comment visibility below work on the
        // filled bar.
        ToolMap->FillCourseList();
        ToolMap->UpdateFromEvent();
        // A course's comments show by the ticks of the bar's course list,
        // filled only now.
        if (MapForm)
            MapForm->UpdateCommentVisibility();
    }
    UpdateLockAndDimButtons();
    // Comes after the map has been opened, because the rules for relay stages and for the entire
    // map depend on what was just set.
    RefreshMenus();
    // Places, leaders and best legs of the tickets and the finish log are
    // read from these lists; typed files get them by a walk of the runs.
    BuildClassRankLists();
    return true;
}

// Moves the current event to the top of the recent files in the ini, without listing it twice. The
// menu is not touched; RebuildRecentFilesMenu does that afterwards.
void TMainForm::UpdateRecentFilesList()
{
    IniFile ini(UserIniPath());
    const int n = std::min<int>(ini.ReadSection(QStringLiteral("LastFiles")).size(), 4);
    // Place of the current event in the list, or 0 if it is not there. Case is ignored in the
    // comparison.
    int p = 0;
    for (int i = 1; i <= n; ++i)
        if (ini.ReadString(QStringLiteral("LastFiles"), QStringLiteral("LastFile%1").arg(i), QString())
                .compare(EventBasePath, Qt::CaseInsensitive)
            == 0)
            p = i;
    // Already at the top, so nothing has to be written.
    if (p == 1)
        return;
    auto key = [](int i) { return QStringLiteral("LastFile%1").arg(i); };
    const QString section = QStringLiteral("LastFiles");
    // Holds the writes back, so the file is written once by UpdateFile and not after every key.
    ini.SetAutoSave(false);
    // The entries down to this place move one lower. A new event with four entries gives 3, so the
    // fourth drops out; an event found at 3 gives 2, so entries 1 and 2 move to 2 and 3 and the
    // fourth stays.
    const int last = p == 0 ? std::min(n, 3) : p - 1;
    // Runs from the bottom up, so each entry is copied before it is overwritten.
    for (int i = last; i >= 1; --i)
        ini.WriteString(section, key(i + 1), ini.ReadString(section, key(i), QString()));
    ini.WriteString(section, key(1), EventBasePath);
    ini.UpdateFile();
}

// Fills the menu from the ini, leaving out empty entries and the event now open. The menu numbers
// therefore differ from the ini keys: with the open event first, key 2 becomes menu item 1.
void TMainForm::RebuildRecentFilesMenu()
{
    IniFile ini(UserIniPath());
    const int n = std::min<int>(ini.ReadSection(QStringLiteral("LastFiles")).size(), 4);
    int shown = 0;
    for (int i = 1; i <= n; ++i) {
        const QString path = ini.ReadString(QStringLiteral("LastFiles"), QStringLiteral("LastFile%1").arg(i), QString());
        if (path.isEmpty() || path.compare(EventBasePath, Qt::CaseInsensitive) == 0)
            continue;
        ++shown;
        QAction *item = m_items.value(QStringLiteral("LastFile%1").arg(shown));
        // The path is put in last, so a percent sign in it is not taken for a place to fill.
        // openRecent takes the path back out of this text, so the two must be changed together.
        item->setText(QStringLiteral("&%1 %2").arg(shown).arg(path));
        item->setVisible(true);
    }
    // Items used by an earlier, longer list are hidden again.
    for (int i = shown + 1; i <= 4; ++i)
        m_items.value(QStringLiteral("LastFile%1").arg(i))->setVisible(false);
    m_items.value(QStringLiteral("LastFileLine"))->setVisible(shown > 0);
}

// Another window may have left the run table on one of its other indexes.
static void restoreRunTableIndex()
{
    const QString primary = QStringLiteral("id_primary");
    // An empty name needs no change either.
    if (RunTable.IndexName().isEmpty() || RunTable.IndexName() == primary)
        return;
    // The table is closed for the switch and opened again only if it was open before.
    const bool active = RunTable.Active();
    if (active)
        RunTable.Close();
    RunTable.SetIndexName(primary);
    if (active)
        RunTable.Open();
}

// Takes the path from the menu text, not from the ini, because the menu numbers skip entries.
void TMainForm::openRecent(int item)
{
    restoreRunTableIndex();
    // The caption is "&n path": the path starts at its fourth character.
    const QString path = m_items.value(QStringLiteral("LastFile%1").arg(item))->text().mid(3);
    // The list holds base paths without the extension, so it is added here.
    OpenEvent(path + EventFileExt, true, true, false);
    ShowCaption();
    // The ini comes first, since the menu is rebuilt from it.
    UpdateRecentFilesList();
    RebuildRecentFilesMenu();
}

// The first interval goes to Timer1, and so on. With 120 seconds the timer runs every 120000 ms;
// 3000000 seconds would exceed an int in milliseconds and is cut to 2147483647.
void TMainForm::SetExportTimers(const int intervals[3])
{
    for (int i = 0; i < 3; ++i) {
        QTimer *timer = m_timers.value(QStringLiteral("Timer%1").arg(i + 1));
        // Seconds from the ini: a value beyond the timer's range runs as
        // seldom as it can instead of overflowing.
        timer->setInterval(int(std::clamp<qint64>(qint64(intervals[i]) * 1000, 0, std::numeric_limits<int>::max())));
        // Less than a minute means off: 59 stops the timer, 60 starts it. Starting a running timer
        // begins its interval anew.
        if (intervals[i] >= 60)
            timer->start();
        else
            timer->stop();
    }
}

// Rebuilds the rows of bars from the places FormClose wrote, then places the course-setting bar if
// it exists.
void TMainForm::PlaceToolBars(const IniFile &ini)
{
    // Bars on one top share a row, ordered by their left.
    struct Placed {
        QToolBar *bar;
        int left;
        int top;
        // The saved switch of the bar, applied only after the bar has been added again.
        bool on;
    };
    std::vector<Placed> placed;
    const QString section = QStringLiteral("ToolBars");
    // A missing key gives top 0, the table's left and switched on, so without saved places the
    // bars all stand in one row.
    for (const TToolBarDef &def : MainToolBars()) {
        Placed p{m_bars.value(QString::fromLatin1(def.name)),
                 ini.ReadInteger(section, QString::fromLatin1(def.leftKey), def.defaultLeft),
                 ini.ReadInteger(section, QString::fromLatin1(def.topKey), 0),
                 ini.ReadBool(section, QString::fromLatin1(def.onKey), true)};
        placed.push_back(p);
    }
    // Sorting by top and then left gives the order for adding. Bars with the same place keep the
    // order of the table, because the sort is stable.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    // All bars are taken out before the first is added, so old rows do not mix with new ones.
    // Removing also hides a bar, which is why setVisible follows below.
    for (const Placed &p : placed)
        removeToolBar(p.bar);
    // Starting with the first bar's top avoids a break before it. Tops of 0, 0 and 26 give a
    // single break, before the third bar.
    int row = placed.empty() ? 0 : placed.front().top;
    for (const Placed &p : placed) {
        if (p.top != row) {
            addToolBarBreak(Qt::TopToolBarArea);
            row = p.top;
        }
        addToolBar(Qt::TopToolBarArea, p.bar);
        p.bar->setVisible(p.on);
    }
    // Removing and adding has changed the visibility along the way, so the marks are set from the
    // final state.
    for (const TToolBarDef &def : MainToolBars())
        m_items.value(QString::fromLatin1(def.viewItem))->setChecked(!m_bars.value(QString::fromLatin1(def.name))->isHidden());
    if (ToolMap) {
        // Only a floating bar has a place of its own on the screen; a docked one is laid out by
        // its panel.
        if (ToolMap->Floating) {
            const int left = ini.ReadInteger(section, QStringLiteral("CSBarLeft"), 0);
            const int top = ini.ReadInteger(section, QStringLiteral("CSBarTop"), 0);
            // The saved place may lie on a screen that is no longer connected, so it is fitted
            // into the available area. A width not yet known counts as 154.
            const QRect placed =
                KeepOnScreen(left, top, RunOptions.CourseBarWidth > 0 ? RunOptions.CourseBarWidth : 154,
                             ini.ReadInteger(section, QStringLiteral("CSBarHeight"), m_panel2->height()),
                             AvailableAreaAt(QPoint(left, top)), QSize(154, m_panel2->height()), QSize(50, 50));
            ToolMap->move(placed.topLeft());
            ToolMap->resize(placed.size());
        }
        ToolMap->setVisible(ini.ReadBool(section, QStringLiteral("CSBarOn"), true));
        m_items.value(QStringLiteral("ShowCSBar1"))->setChecked(!ToolMap->isHidden());
    }
}

// Takes status tips away from QMainWindow, whose temporary message would cover the status line's
// label. Answering true stops further handling.
bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TMyMainForm::event(event);
}

void TMainForm::ShowHint(const QString &hint)
{
    // A hint can arrive before buildPanels has made the label.
    if (!m_statusLine)
        return;
    m_statusLine->setText(hint);
    // Work that blocks the event loop still shows what it is doing.
    m_statusLine->repaint();
}

// Resizing also happens before the course-setting bar is ready, hence the check.
void TMainForm::resizeEvent(QResizeEvent *event)
{
    TMyMainForm::resizeEvent(event);
    if (ToolMapReady && ToolMap)
        ToolMap->ArrangeControls();
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    // A moved window lays the course-setting bar out again.
    if (LastPaintLeft >= 0 && (LastPaintLeft != x() || LastPaintTop != y()) && ToolMapReady && ToolMap)
        ToolMap->ArrangeControls();
    // Noted after the comparison, so a move leads to one new layout and not to one at every paint.
    LastPaintLeft = x();
    LastPaintTop = y();
    TMyMainForm::paintEvent(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The other windows go first: what they still hold reaches the records
    // before the question, and none of them keeps the program running.
    if (!closeOtherWindows() || !FormCloseQuery()) {
        // Ignoring the event keeps this window open, although other windows may already have been
        // closed.
        event->ignore();
        return;
    }
    // The layout is saved only once closing is certain, and while the bars still have their
    // places.
    FormClose();
    event->accept();
    // The program's loop ends with this window, whatever else is still
    // shown, so the event is saved at once.
    EndMessageLoop();
}

// Answers false as soon as one window stays open, which stops the whole closing.
bool TMainForm::closeOtherWindows()
{
    if (m_mdiArea) {
        m_mdiArea->closeAllSubWindows();
        // A child window still in the list has refused to close.
        if (!m_mdiArea->subWindowList().isEmpty())
            return false;
    }
    // The windows are gathered before the first is closed, because closing changes the
    // application's list. QPointer notices windows deleted along with another one.
    QList<QPointer<QWidget>> others;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // The course-setting bar stays: this window writes its place.
        if (w == this || w == ToolMap.data() || !w->isVisible() || type == Qt::Popup || type == Qt::ToolTip
            || type == Qt::Desktop)
            continue;
        others << w;
    }
    for (const QPointer<QWidget> &w : std::as_const(others)) {
        // Closing an earlier window may have deleted or closed this one as well.
        if (!w || !w->isVisible())
            continue;
        // A window that asks and is told to stay keeps the program open.
        if (!w->close() && w && w->isVisible())
            return false;
    }
    return true;
}

bool TMainForm::FormCloseQuery() { return CanCloseEvent(); }

// Writes the layout under the keys PlaceToolBars reads. A failure is only logged, so an ini file
// that cannot be written does not stop the program from closing.
void TMainForm::FormClose()
{
    try {
        IniFile ini(UserIniPath());
        ini.SetAutoSave(false);
        const QString tb = QStringLiteral("ToolBars");
        for (const TToolBarDef &def : MainToolBars()) {
            QToolBar *bar = m_bars.value(QString::fromLatin1(def.name));
            // Bars in one row have the same y, which is how PlaceToolBars recognises the row
            // later.
            ini.WriteInteger(tb, QString::fromLatin1(def.leftKey), bar->x());
            ini.WriteInteger(tb, QString::fromLatin1(def.topKey), bar->y());
        }
        // A bar is off only when hidden itself, not because the window is.
        for (const TToolBarDef &def : MainToolBars())
            ini.WriteBool(tb, QString::fromLatin1(def.onKey), !m_bars.value(QString::fromLatin1(def.name))->isHidden());
        if (ToolMap) {
            // A floating bar is measured with its frame in screen coordinates, a docked one within
            // its parent.
            const QRect bar = ToolMap->Floating ? ToolMap->frameGeometry() : ToolMap->geometry();
            ini.WriteInteger(tb, QStringLiteral("CSBarLeft"), bar.x());
            ini.WriteInteger(tb, QStringLiteral("CSBarTop"), bar.y());
            // A hidden bar may have no useful width, so the last known one is kept.
            ini.WriteInteger(tb, QStringLiteral("CSBarWidth"), ToolMap->isHidden() ? RunOptions.CourseBarWidth : ToolMap->width());
            ini.WriteInteger(tb, QStringLiteral("CSBarHeight"), ToolMap->height());
            ini.WriteBool(tb, QStringLiteral("CSBarFloating"), ToolMap->Floating);
            ini.WriteBool(tb, QStringLiteral("CSBarOn"), !ToolMap->isHidden());
        }
        const QString win = QStringLiteral("Windows");
        // The size the window has when not maximised, so a maximised window does not lose its
        // normal place.
        const QRect g = normalGeometry();
        ini.WriteInteger(win, QStringLiteral("MainLeft"), g.x());
        ini.WriteInteger(win, QStringLiteral("MainTop"), g.y());
        ini.WriteInteger(win, QStringLiteral("MainWidth"), g.width());
        ini.WriteInteger(win, QStringLiteral("MainHeight"), g.height());
        ini.UpdateFile();
    } catch (const IniFileError &e) {
        WriteLog(QStringLiteral("MainForm.FormClose: ") + e.message(), 1);
    }
}

// The folder's path length is checked before anything is created, and the event's options open
// only if the new event was really made.
void TMainForm::FileNew()
{
    // The map window and the course-setting bar are refreshed by their own
    // windows once they exist.
    if (CheckDataFolderPathLength() && NewEvent(QStringLiteral("NewEvent"), true))
        OptEvent1Click();
}

// The index is restored before the event opens, and the recent files are updated from the base
// path that is current afterwards.
void TMainForm::FileOpen()
{
    restoreRunTableIndex();
    OpenEvent(QString(), true, true, false);
    ShowCaption();
    UpdateRecentFilesList();
    RebuildRecentFilesMenu();
}

// Gives true as the last argument, where FileOpen and openRecent give false; applyMenuRules offers
// the command only on a network.
void TMainForm::Openeventemergency1Click() { OpenEvent(QString(), true, true, true); }

void TMainForm::FileSave() { SaveEvent(EventBasePath, 2); }

void TMainForm::FileSaveAs()
{
    // Remembered because saving under the same name also succeeds but changes nothing in the
    // recent files.
    const QString before = EventBasePath;
    if (SaveEventAs() && EventBasePath != before) {
        UpdateRecentFilesList();
        RebuildRecentFilesMenu();
    }
}

void TMainForm::FilePrintSetup()
{
    // Printer, paper and orientation chosen here stay with the program's
    // printer for everything printed later.
    QPrintDialog dialog(&ProgramPrinter(), this);
    dialog.setWindowTitle(m_items.value(QStringLiteral("FilePrintSetupItem"))->text().remove(QLatin1Char('&')));
    // This replaces Qt's default set, so a page range and collating are not offered here.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // The platform's own dialog has no such button box; its buttons then keep their texts.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    dialog.exec();
}

// Goes through closeEvent, so leaving by the menu asks and saves just as closing the window does.
void TMainForm::FileExit() { close(); }

void TMainForm::WindowTile()
{
    // Without the MDI area there is nothing to arrange and the command does nothing; the same
    // holds for the next three.
    if (m_mdiArea)
        m_mdiArea->tileSubWindows();
}

void TMainForm::WindowCascade()
{
    if (m_mdiArea)
        m_mdiArea->cascadeSubWindows();
}

void TMainForm::WindowArrange()
{
    // Tiles the windows just as WindowTile does.
    if (m_mdiArea)
        m_mdiArea->tileSubWindows();
}

void TMainForm::CloseAll1Click()
{
    // A child window may refuse to close and then stays; unlike closeOtherWindows, nothing depends
    // on that here.
    if (m_mdiArea)
        m_mdiArea->closeAllSubWindows();
}

void TMainForm::HelpContents() { ShowHtmlHelp(HelpFile, 1, 0); }

void TMainForm::HelpAbout()
{
    auto *box = new TAboutBox(this);
    box->ShowAsAbout();
}

void TMainForm::RacomHomepage1Click() { QDesktopServices::openUrl(QUrl(RacomHomePage)); }

void TMainForm::SPORTidentHomePage1Click() { QDesktopServices::openUrl(QUrl(SportidentHomePage)); }

} // namespace vesk
