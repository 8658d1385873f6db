#pragma once
// The program's main window: menu bar, six tool bars, the dock of the
// course-setting bar, the grid panel, the status line and the progress bar,
// and the life cycle of the open event.
#include "shell/MyMainForm.h"

#include <QHash>
#include <QString>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;

namespace vesk {

class IniFile;
class TMapWindow;
class TSplitClient;

// Options of this run read at start-up from the user ini.
struct TRunOptions {
    bool DBTables = true;
    int RefreshTime = 2000;
    bool ShowMap = true;
    bool ShowTCPIPRead = false;
    bool FTP = false; // "Load event from WEB" opens the online results window
    bool MDIForms = false;
    int LogLevel = 2;
    bool SIBanner = false;
    bool PrintIcons = false;
    bool RTS = false;
    bool OldBMS = false;
    bool TestDataLevel = true;
    bool RankingInResults = true;
    QString Vacant = QStringLiteral("Vakant");
    bool FinishInfo = false;
    int ExtTimesBegin = 0;
    int ExtTimesConfirmPos = 0;
    QChar ExtTimesConfirmChar = QLatin1Char('A');
    QString ExtTimesFolder;
    int Interval[3] = {-1, -1, -1};
    int Splittime[3] = {-1, -1, -1};
    bool CourseBarFloating = false;
    int CourseBarWidth = 154;
    bool RacomEPL = false;
    bool RacomFileSize = false;
    QString RacomEPLFile;
    QString RacomSplitFile;
};
extern TRunOptions RunOptions;

class TMainForm;
extern TMainForm *MainForm;

class TMainForm : public TMyMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    bool ToolMapReady = false;
    qint32 LastPaintLeft = -1;
    qint32 LastPaintTop = -1;

    // Components by their names.
    QAction *Item(const QString &name) const { return m_items.value(name); }
    QMenu *Menu(const QString &name) const { return m_menus.value(name); }
    QToolBar *ToolBar(const QString &name) const { return m_bars.value(name); }
    QAction *ToolButton(const QString &name) const { return m_buttons.value(name); }
    QTimer *Timer(const QString &name) const;
    // The course-setting bar's dock: 0 gives the default width of 154.
    void SetCourseBarDockWidth(int width);
    void CollapseCourseBarDock();
    QFrame *Panel1() const { return m_panel1; }
    QFrame *Panel2() const { return m_panel2; }
    TSplitClient *SplitClient() const { return m_splitClient; }
    QLabel *StatusLine() const { return m_statusLine; }
    QProgressBar *ProgressBar1() const { return m_progressBar; }
    QMdiArea *MdiArea() const { return m_mdiArea; }

    void FormCreate() override;
    void FormDestroy() override;
    bool CreateNewData(const QString &name, bool saveOld) override;
    bool InitData() override;
    bool TestDataFileName(const QString &name) override;
    bool CanIInitData(const QString &fileName) override;
    void DoneData(bool save) override;
    bool SaveData(const QString &name, const QString &backup) override;
    void ShowCaption() override;
    QString GetMainTempFileExt() override;

    void RestoreOnUserMessage();
    void SetHelpAndSymbolFiles();
    void ApplyLanguage();
    void SetReadCardsCaption(int punchingSystem);
    void RefreshMenus();
    // The map co-ordinates in the status bar, by the configuration.
    void ShowCoordinatesLabel(bool on);
    void UpdateLockAndDimButtons();
    bool SelectStage(int stage, bool keepData);
    // The map window (null: none); the View items and the map commands
    // follow it.
    void SetMapWindow(TMapWindow *map);
    // Start-up: the map window in Panel1, then the course-setting bar.
    void CreateMapWindows();
    // The course-setting bar dropped into its dock, or dragged out of it.
    void Panel2DockDrop();
    void Panel2UnDock();
    // Shows the stage's template in the map window, keeping the path for the
    // stage; answers whether the bitmap loaded. A template the user chose
    // is shown whole; one of those that does not load leaves the map shown
    // before, and the user is told why.
    bool OpenMapTemplate(const QString &path, bool centred, bool dimmed, bool chosen = false);
    // The zoom items of the View menu.
    void ClearZoomChecks();
    void UpdateZoomMenu(double zoom);
    void ZoomTo(double zoom);
    // The print selection dialog locks the three print items while it is open.
    void SetCoursePrintLocked(bool locked);
    // Whether the window has a handler for the menu item.
    bool HandlesItem(const QString &itemName) const { return hasHandler(itemName.toLatin1().constData()); }
    void UpdateRecentFilesList();
    void RebuildRecentFilesMenu();

    // Start-up: timers from the run options, tool bars from [ToolBars].
    void SetExportTimers(const int intervals[3]);
    void PlaceToolBars(const IniFile &ini);

public slots:
    void FileNew();
    void FileOpen();
    void Openeventemergency1Click();
    void FileSave();
    void FileSaveAs();
    void FilePrint();
    void FilePrintSetup();
    void FileExit();
    void LastFile1Click() { openRecent(1); }
    void LastFile2Click() { openRecent(2); }
    void LastFile3Click() { openRecent(3); }
    void LastFile4Click() { openRecent(4); }
    void WindowTile();
    void WindowCascade();
    void WindowArrange();
    void CloseAll1Click();
    void RunAppSrv1Click();
    void PrintSplitsClick();
    void Printtickets1Click();
    void Printpreliminaryresultsbyclub1Click();
    // Result passes and class lists (MainResults.cpp).
    void Calculateplaces1Click();
    void AssignGroups1Click();
    void Rotategroups1Click();
    void Calculatestages1Click();
    void CalculateRelayPlaces1Click();
    void Calculatepoints1Click();
    void AutomaticResults1Click();
    void StartForclass1Click();
    void ResultForclass2Click();
    // Finish desk and readout commands (MainFinish.cpp).
    void Finishqueue1Click();
    void StartQueue1Click();
    void TimeTaking1Click();
    void Finishtimes1Click();
    void FinishtimesCOMET1Click();
    void Recalculateresults1Click();
    void Printpreliminaryresults1Click();
    void ReadSIlog1Click();
    void ReadFTlog1Click();
    void Movestarttime1Click();
    void Movepunchtimes1Click();
    // Entries windows (MainEntries.cpp).
    void Competitors1Click();
    void Clubs1Click();
    // Classes, rental e-cards and start times (MainEventAdmin.cpp).
    void ClassesEvent1Click();
    void mnuRentedCardsListClick();
    void Markrentedcards2Click();
    void RelayStart01Click();
    // Card readout windows (MainReadout.cpp).
    void Competitor1Click();
    void Viewcard1Click();
    // Control lists of Reports and Finish tools (MainResults.cpp).
    void Clubs2Click();
    void Classes2Click();
    void Duplicates1Click();
    void ListOfNotFinished1Click();
    // Network and spectators (MainSplits.cpp).
    void ConnectServerClick();
    void onlineresultsClick();
    void LoadeventfromWEB1Click();
    void PostOfficeClick();
    void Uploadwebevent1Click();
    void UpdateWebEvent1Click();
    void SpeakerClick();
    void Liveresults1Click();
    void SpectatorControl1Click();
    void OptSpectators1Click();
    void ReadSIRadio1Click();
    void SimulatorofSPORTident1Click();
    void HelpContents();
    void HelpAbout();
    // The developers' test command (MainDevelopment.cpp).
    void Pokus2Click();
    // Options menu: the option windows (OptApp, OptEvent).
    void OptApplication1Click();
    void OptEvent1Click();
    void OptEventAdmin1Click();
    void mniUpdatePersonArchiveClick();
    void mniUpdateClubArchiveClick();
    void OptCourses1Click();
    void Setcourse1Click();
    void EnterClimbing1Click();
    void Editvariants1Click();
    void RacomHomepage1Click();
    void SPORTidentHomePage1Click();
    // File imports and data, Course setting and Options maintenance
    // (MainCourseCommands.cpp).
    void Importstage1Click();
    void Compressdata1Click();
    void Readdatafrombackup1Click();
    void Codesbyclasses1Click();
    void Codesbycourses1Click();
    void Classesbycourses1Click();
    void Statisticsaboutleg1Click();
    void Classesbyfirstcontrols1Click();
    void Statisticsaboutcontrols1Click();
    void Classesandcourses1Click();
    void Lengthsforallteams1Click();
    void Climbingforallteams1Click();
    void Codesforallteams1Click();
    void Kontroly1Click();
    void Findcontrol1Click();
    void Stretchcontrols1Click();
    void Importcoordinates1Click();
    void Changecodeofcontrol1Click();
    void Ordercontrols1Click();
    void Generatetextdescriptions1Click();
    void Courses1Click();
    void Calculatelengths1Click();
    void IOFXML2Click();
    void IOFXML3Click();
    void VESKTXT1Click();
    void ExportCoursesIOFXMLv3Click();
    void ExportCoursesIOFXMLv2Click();
    void Classes1Click();
    void Entryintervals1Click();
    void Checkintervals1Click();
    void Exportclasses1Click();
    void Wholeclass1Click();
    void Addtoclass1Click();
    void Allclasses1Click();
    void ImportteamvariantsfromOCAD1Click();
    void Reports2Click();
    void SplitTimesFormatClick();
    void TemplateDPI1Click();
    void Reindex1Click();
    void StageClick();
    void Lockcontrols1Click();
    void Closetemplate1Click();
    // View, map template, print, pin punch, comment, analysis, plotter and
    // printer-file items (MainMapCommands.cpp).
    void Opentemplate1Click();
    void Movemap1Click();
    void Refresh1Click();
    void Move1Click();
    void Zoomin1Click();
    void Zoomout1Click();
    void Entire1Click();
    void UndoView1Click();
    void Dimmedmap1Click();
    void N0125x1Click();
    void N0251Click();
    void N05x1Click();
    void N075x1Click();
    void N1x1Click();
    void N151Click();
    void N2x1Click();
    void N4x1Click();
    void Other1Click();
    void ShowCSBar1Click();
    void DescriptionsClick();
    void MapsClick();
    void CardsClick();
    void Piktogramy();
    // The single description sets and control-card sets of the Print menu.
    void Piktogramyskupiny1Click();
    void Piktogramyvsechkontrol1Click();
    void Piktogramytrati1Click();
    void IOFdescrforclass1Click();
    void Piktogramyoptim1Click();
    void IOFdescriptionsforrelay1Click();
    void Punchingcard1Click();
    void Forallclasses1Click();
    void Forallteamsinclass1Click();
    void Movecontrols1Click();
    void Takecoordinatesbyplotter1Click();
    void ImportRoute1Click();
    void Editpunchpattern1Click();
    void Exportpunchesforcontrols1Click();
    void Importpunchesforcontrols1Click();
    void Comments1Click();
    void Addlocationbasedcomment1Click();
    void Showactivecomments1Click();
    void Showaddressedcomments1Click();
    void Showclosedcomments1Click();
    void Showcommentforselectedobjects1Click();
    void Expandallcomments1Click();
    void Collapseallcomments1Click();
    void Exportcomments1Click();
    void ImportSPORTidentformat1Click();
    void ImportResults1Click();
    void ImportSWE1Click();
    void ImportWOC2003Click();
    void ImportWOC2008mnClick();
    void OptAnalysis1Click();
    void Table1Click();
    void Chart1Click();
    void CompareLegs1Click();
    // The animation, the leg split-times window and the runners' routes.
    void Animation1Click();
    void Legsplittimes1Click();
    void SelectRoutes1Click();
    void Preparerunnersway1Click();
    void Plotterdriver1Click();
    void Prn2BMP1Click();
    // The web export of the split-time analysis.
    void ExportforWWW1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The context of the map's notifications while a map window is registered.
    QObject *m_mapListener = nullptr;
    void buildMenus();
    void buildToolBars();
    void buildPanels();
    void connectHandlers();
    // Items work when the window has their handler; the others wait for theirs.
    bool hasHandler(const char *itemName) const;
    bool isAvailable(const struct TMenuItemDef &def) const;
    void toggleToolBar(const QString &bar);
    void openRecent(int item);
    bool FormCloseQuery();
    void FormClose();
    // Closes every other window the program shows (tool windows, MDI
    // children, boxes), each as its own close would; false when one of them
    // stays open.
    bool closeOtherWindows();
    void ShowHint(const QString &hint);
    void connectSplitTimers();
    void startSplitTimer();
    void RefreshCourseSetting(int keepData);
    void editTemplateFile(const QString &title, const QString &filter);
    // Enables the items by the event, the map window and the hooks filled in.
    void applyMenuRules();
    void applyCommentFilter(const char *item, bool &flag);
    void SaveMapView();

    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QToolBar *> m_bars;
    QHash<QString, QAction *> m_buttons;
    QHash<QString, QTimer *> m_timers;
    QLabel *m_statusLine = nullptr;
    QLabel *m_lbCoor = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QFrame *m_panel1 = nullptr;
    QFrame *m_panel2 = nullptr;
    QSplitter *m_splitter = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    bool m_destroyed = false;
    // Set while Lock controls or Dimmed map bring the marks in line.
    bool m_toggleBusy = false;
    bool m_coursePrintLocked = false;
    double m_menuZoom = 0; // the zoom the View items show; 0 before the first
    TSplitClient *m_splitClient = nullptr;
};

// Lets the competitors editor read e-cards from the event's first station
// (MainEntries.cpp).
void InstallStationCardReader();
// The finish commands reach the rows of the open finish queue (MainFinish.cpp).
void InstallFinishQueueRows();

} // namespace vesk
