#include "shell/StartUp.h"

#include "analysis/AnalysisImports.h"
#include "analysis/ui/SelectRunners.h"
#include "analysis/RunSelection.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventMapViewFields.h"

#include "reportcore/ReportCore.h"
#include "reports/ClubLists.h"
#include "reports/RelayLists.h"
#include "reports/ReportDialogs.h"
#include "reports/SplitTimesReport.h"

#include "archives/Archive.h"
#include "shell/ArchiveServices.h"
#include "archives/PersonRecordConvertor.h"
#include "shell/OptEvAdmin.h"
#include "courses/CourseFiles.h"
#include "entries/EntryCommands.h"
#include "courses/ui/Kon_Imp.h"
#include "courses/ui/EPrevod.h"
#include "entries/ZavGridRules.h"
#include "entries/ui/ShowProtokol.h"
#include "entries/ui/ZavGrid.h"
#include "datastore/DataV.h"
#include "descriptions/Pikto.h"
#include "descriptions/ui/DescriptionWindows.h"
#include "descriptions/ui/Pikt_edi.h"
#include "descriptions/ui/PunchCardWindows.h"
#include "maps/CourseDrawing.h"
#include "shell/OptCourses.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/ServerTables.h"
#include "datastore/TableBranch.h"
#include "entries/ui/EntryWindows.h"
#include "epunch/Tickets.h"
#include "epunch/ui/ReadoutWindows.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "courses/Kontroly.h"
#include "maps/ui/MapForm.h"
#include "maps/ui/ToolMap.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ui/SmallDialogs.h"
#include "foundation/ui/SubWin.h"
#include "foundation/VeskConfig.h"
#include "maps/DevicePorts.h"
#include "maps/MapComments.h"
#include "maps/MapLines.h"
#include "datastore/RecordFields.h"
#include "maps/LineStyles.h"
#include "maps/ui/LineType.h"
#include "maps/ui/PlotrPohyb.h"
#include "maps/ui/PrintControlsDlg.h"
#include "platform/IniFile.h"
#include "reports/IofXmlExport.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ui/RepoView.h"
#include "reports/ui/RepoAward.h"
#include "reports/ui/SelectReports.h"
#include "shell/AboutBox.h"
#include "shell/MainForm.h"
#include "shell/OptEvent.h"
#include "shell/PortsCheck.h"
#include "courses/ui/InstallCoursesPorts.h"
#include "descriptions/ui/InstallDescriptionsPorts.h"
#include "entries/ui/InstallEntriesPorts.h"
#include "epunch/ui/InstallEpunchPorts.h"
#include "maps/ui/InstallMapsPorts.h"
#include "analysis/ui/InstallAnalysisPorts.h"
#include "reports/ui/InstallReportsPorts.h"
#include "shell/SingleInstance.h"
#include "courses/Trate.h"
#include "courses/ui/Seznam.h"
#include "datastore/CourseRecord.h"
#include "datastore/EntryChecks.h"
#include "epunch/RadioReader.h"
#include "epunch/SiCard.h"
#include "epunch/ui/RadioReaderWindow.h"
#include "online/AppSrv.h"
#include "online/OnlinePorts.h"
#include "online/ui/ShowSplits.h"
#include "reports/ControlLists.h"
#include "analysis/AnalysisPorts.h"
#include "archives/ArchivesPorts.h"
#include "datastore/DatastorePorts.h"
#include "epunch/EpunchPorts.h"
#include "maps/MapsPorts.h"
#include "online/OnlinePorts.h"
#include "reports/ReportsPorts.h"
#include "shell/ShellPorts.h"
#include "entries/EntriesPorts.h"
#include "courses/CoursesPorts.h"

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <memory>

namespace vesk {

namespace {
QString exceptionText(const std::exception &e)
{
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return io->message();
    if (const auto *ini = dynamic_cast<const IniFileError *>(&e))
        return ini->message();
    return QString::fromLocal8Bit(e.what());
}

void plainMessage(const QString &text) { MyMessageDlg(QString(), text, mtCustom, mbOK); }

// An exception that escapes a window event gets a box, as the platform's
// standard handler gives it, and the program goes on.
class TVeskApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Exception: ") + exceptionText(e) + QLatin1Char(' '), 1);
            ReportEscapedError(exceptionText(e));
        }
        return false;
    }
};

// The folder must be writable when it exists; otherwise its parent must be,
// and the folder is made with all missing parents.
bool settleFolder(const QString &folder)
{
    if (FolderExists(folder))
        return CheckFolderWritable(folder);
    QString parent = QFileInfo(folder).absolutePath();
    while (!FolderExists(parent) && QFileInfo(parent).absolutePath() != parent)
        parent = QFileInfo(parent).absolutePath();
    if (!CheckFolderWritable(parent))
        return false;
    return QDir().mkpath(folder);
}
} // namespace

void ReportEscapedError(const QString &text)
{
    // Not modal: a box with its own event loop, opened inside a wait that
    // keeps events flowing (a station's read), would hold that wait until
    // the user closed it. A repeated error (a repaint on a lost server)
    // updates the one box.
    static QPointer<QMessageBox> box;
    static int repeated = 0;
    if (!box) {
        box = new QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(), QString(), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Once the main window has gone, the box must not hold the program.
        box->setAttribute(Qt::WA_QuitOnClose, false);
        box->setObjectName(QStringLiteral("EscapedErrorBox"));
        box->setWindowModality(Qt::NonModal);
        repeated = 0;
    }
    ++repeated;
    box->setText(repeated > 1 ? QStringLiteral("%1\n(%2x)").arg(text).arg(repeated) : text);
    // Above the window in front, and not blocked by it when that one is
    // modal: the box belongs to it for the window system, without being
    // owned by it, so it outlives it.
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    if (front == box)
        front = nullptr;
    box->winId();
    QWindow *frontWindow = front ? front->window()->windowHandle() : nullptr;
    if (frontWindow && box->windowHandle()->transientParent() != frontWindow) {
        // The blocking by a modal window is settled as a window is shown.
        box->hide();
        box->windowHandle()->setTransientParent(frontWindow);
    }
    KeepAboveStayOnTop(box);
    box->show();
    box->raise();
}

const QStringList &InstallationFiles()
{
    static const QStringList files = {QStringLiteral("vesk.trf"), QStringLiteral("symbols.dat"),
                                      QStringLiteral("sym_name.eng"), QStringLiteral("sym_name.cze"),
                                      QStringLiteral("pikt_def.cfg")};
    return files;
}

QString MissingInstallationFile(const QString &folder)
{
    for (const QString &name : InstallationFiles())
        if (FindFileAnyCase(folder, name).isEmpty())
            return name;
    return QString();
}

void ReadRunOptions(const IniFile &ini)
{
    TRunOptions &o = RunOptions;
    const QString db = QStringLiteral("Database"), opt = QStringLiteral("Options");
    o.DBTables = ini.ReadBool(db, QStringLiteral("DBTables"), true);
    UseDbTables = o.DBTables;
    if (!o.DBTables)
        KindInTable.fill(false);
    LanMode = ini.ReadBool(db, QStringLiteral("LAN"), false);
    ReadEventServer(ini);
    WriteLog(QStringLiteral("Configuration reading: BEGIN"), 0);
    o.RefreshTime = ini.ReadInteger(db, QStringLiteral("RefreshTime"), 2000);
    o.ShowMap = ini.ReadBool(QStringLiteral("Speaker"), QStringLiteral("ShowMap"), true);
    o.ShowTCPIPRead = ini.ReadBool(QStringLiteral("Development"), QStringLiteral("ShowTCPIPRead"), false);
    o.MDIForms = ini.ReadBool(QStringLiteral("Development"), QStringLiteral("MDIForms"), false);
    o.LogLevel = ini.ReadInteger(opt, QStringLiteral("LOG"), 2);
    LogLevel = o.LogLevel;
    o.SIBanner = ini.ReadBool(opt, QStringLiteral("SIBanner"), false);
    o.PrintIcons = ini.ReadBool(opt, QStringLiteral("PrintIcons"), false);
    o.FTP = ini.ReadBool(opt, QStringLiteral("FTP"), false);
    TicketPrintLogo = o.PrintIcons;
    o.RTS = ini.ReadBool(opt, QStringLiteral("RTS"), false);
    o.OldBMS = ini.ReadBool(opt, QStringLiteral("OldBMS"), false);
    o.TestDataLevel = ini.ReadBool(opt, QStringLiteral("TestDataLevel"), true);
    o.RankingInResults = ini.ReadBool(opt, QStringLiteral("RankingInResults"), true);
    o.Vacant = ini.ReadString(opt, QStringLiteral("Vacant"), QStringLiteral("Vakant"));
    VacantName = o.Vacant;
    o.FinishInfo = ini.ReadBool(opt, QStringLiteral("FinishInfo"), false);
    o.ExtTimesBegin = ini.ReadInteger(opt, QStringLiteral("ExtTimesBegin"), 0);
    o.ExtTimesConfirmPos = ini.ReadInteger(opt, QStringLiteral("ExtTimesConfirmPos"), 0);
    const QString confirm = ini.ReadString(opt, QStringLiteral("ExtTimesConfirmChar"), QStringLiteral("A"));
    o.ExtTimesConfirmChar = confirm.isEmpty() ? QLatin1Char(' ') : confirm.at(0);
    o.ExtTimesFolder = ini.ReadString(opt, QStringLiteral("ExtTimesFolder"), QString());
    for (int i = 0; i < 3; ++i)
        o.Interval[i] = ini.ReadInteger(QStringLiteral("Timers"), QStringLiteral("Interval%1").arg(i + 1), -1);
    for (int i = 0; i < 3; ++i)
        o.Splittime[i] = ini.ReadInteger(QStringLiteral("Timers"), QStringLiteral("Splittime%1").arg(i + 1), -1);
    o.CourseBarFloating = ini.ReadBool(QStringLiteral("ToolBars"), QStringLiteral("CSBarFloating"), false);
    // The bar docks beside the map: at most half the screen, or a damaged
    // ini would widen the window beyond it.
    o.CourseBarWidth = KeepLengthOnScreen(ini.ReadInteger(QStringLiteral("ToolBars"), QStringLiteral("CSBarWidth"), 154),
                                          154, 50, AvailableAreaAt(QPoint(0, 0)).width() / 2);
    o.RacomEPL = ini.ReadBool(opt, QStringLiteral("RacomEPL"), false);
    o.RacomFileSize = ini.ReadBool(opt, QStringLiteral("RacomFileSize"), false);
    o.RacomEPLFile = ini.ReadString(opt, QStringLiteral("RacomEPLFile"), QString());
    o.RacomSplitFile = ini.ReadString(opt, QStringLiteral("RacomSplitFile"), QString());
    WriteLog(QStringLiteral("Configuration reading: END"), 0);
    if (o.RacomEPL)
        plainMessage(QStringLiteral("RACOM SI data reading active from file(s): ") + QLatin1Char('\n') + o.RacomEPLFile
                     + QLatin1Char('\n') + o.RacomSplitFile);
}

void OfferTemplateCopies()
{
    const QString templates = ProgramFolder() + QStringLiteral("/Templates/");
    struct Offer {
        QString (*target)();
        const char *czech;
        const char *english;
        const char *source;
    };
    static const Offer offers[] = {
        {GetDataFolder, "Kopírovat vzorové soubory dat?", "Copy template data files?", "Data"},
        {GetMapsFolder, "Kopírovat vzorové soubory map?", "Copy template map files?", "Maps"},
        {GetImagesFolder, "Kopírovat vzorové soubory obrázků/vlajek?", "Copy template image/flags files?", "Images"},
        {GetImportFolder, "Kopírovat archivy?", "Copy archives?", "Imports"},
        {GetReportsFolder, "Kopírovat vzorové soubory sestav?", "Copy template report files?", "Reports"},
        {GetFormatsFolder, "Kopírovat formáty archivu?", "Copy archive formats?", "Formats"},
    };
    for (const Offer &offer : offers) {
        // Tested just before its question: an earlier copy may have filled it.
        const QString target = offer.target();
        if (!IsFolderEmpty(target))
            continue;
        if (MyMessageDlg(QString(), GetLangText(QString::fromUtf8(offer.czech), QString::fromUtf8(offer.english)),
                         mtInformation, mbYes | mbNo)
            != mrYes)
            continue;
        try {
            CopyFolderFiles(templates + QString::fromLatin1(offer.source), target);
            if (offer.target == GetDataFolder)
                CopyFolderFiles(templates + QStringLiteral("Import"), GetImportFolder());
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("First start copy: ") + exceptionText(e), 1);
        }
    }
}

void CopyCountryFiles()
{
    const struct {
        const char *log;
        QString folder;
        const char *target;
        const char *source;
    } copies[] = {
        {"Copying countries.csv", GetImportFolder(), "countries.csv", "/Templates/Import/Countries.csv"},
        {"Copying countries.oaf", GetFormatsFolder(), "countries.oaf", "/Templates/Formats/Countries.oaf"},
    };
    for (const auto &copy : copies) {
        WriteLog(QString::fromLatin1(copy.log), 0);
        if (!FindFileAnyCase(copy.folder, QString::fromLatin1(copy.target)).isEmpty())
            continue;
        const QString source = ProgramFolder() + QString::fromLatin1(copy.source);
        if (!QFileInfo::exists(source))
            continue;
        try {
            QDir().mkpath(copy.folder);
            MyCopyFile(source, copy.folder + QLatin1Char('/') + QString::fromLatin1(copy.target));
        } catch (const std::exception &e) {
            WriteLog(exceptionText(e), 1);
        }
    }
}

void PlaceMainWindow(QWidget &window, const IniFile &ini)
{
    const QString windows = QStringLiteral("Windows");
    if (!ini.SectionExists(windows)) {
        window.showMaximized();
        return;
    }
    // Kept on the screen: a damaged or foreign ini must not place the
    // window out of reach nor size it (and the map it holds) beyond it.
    const int left = ini.ReadInteger(windows, QStringLiteral("MainLeft"), 0);
    const int top = ini.ReadInteger(windows, QStringLiteral("MainTop"), 0);
    window.setGeometry(KeepOnScreen(left, top, ini.ReadInteger(windows, QStringLiteral("MainWidth"), 640),
                                    ini.ReadInteger(windows, QStringLiteral("MainHeight"), 480),
                                    AvailableAreaAt(QPoint(left, top)), QSize(640, 480)));
    window.show();
}

void QuitWhenPainted(QWidget &window)
{
    QTimer::singleShot(0, &window, [&window] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) {
            QuitWhenPainted(window);
            return;
        }
        window.repaint();
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("ready %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

// The control cards drawn from the options' card settings.
static TCardSettings CardSettingsOf(const TPunchCardSettings &c)
{
    TCardSettings s;
    s.Fields = c.Fields;
    s.FieldsPerRow = c.FieldsPerRow;
    s.Width = c.Width;
    s.Height = c.Height;
    s.LeftToRight = c.LeftToRight;
    s.TopToBottom = c.TopToBottom;
    s.Pages = c.Pages;
    s.ShowNumbers = c.ShowNumbers;
    s.ShowCodes = c.ShowCodes;
    return s;
}

// What the shell itself gives the floors below: the glue between the areas
// (country names, archive services, start lists, the analysis and plotter
// windows of the main window's menus) and the routines of areas that have no
// window library of their own.
static void InstallShellPorts()
{
    // A split shown by a live-results window shows its control and the
    // class's course on the map.
    OnlinePorts.ShowSplitOnMap = [](int code, qint32 classId) {
        TMapForm *map = MapWindowForm();
        if (!map || !LoadControl(CurrentStage, code))
            return;
        map->CenterAt(map->Zoom(), GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y));
        if (!LoadRecord(rkClass, classId))
            return;
        const qint32 course = GetI16(ClassBuf, ClassField::CourseId(std::clamp(CurrentStage, 1, 10)));
        if (course > 0)
            map->DrawCourseOnce(course);
    };
    // Until the competitor side has its protocol window, an import protocol
    // is shown as a report in the viewer.
    CoursesPorts.ShowProtocol = [](const QString &title, const QStringList &lines) {
        int count = 0;
        std::unique_ptr<QStringList> report;
        BeginReport(rkViewer, count, report);
        ReportLines(report, lines, count, rkViewer);
        EndReport(rkViewer, report, title, title, 80, false);
    };
    // Country names of the IOF XML exports come from the country archive.
    ReportsPorts.IofCountryName = [](const QString &code) { return GetCountryName(code); };
    // The archives open the format settings through the options window.
    ArchivesPorts.ShowEventAdminOptions = [](int page) { ShowEventAdminOptions(page); };
    // The start lists the dialogs offer beside the class lists.
    ReportsPorts.ClubStartList = [](int total, const QStringList &clubs) {
        QStringList chosen = clubs;
        ClubStartListReport(rkViewer, total, chosen, false);
    };
    ReportsPorts.StarterStartList = [](int start) { StarterStartListReport(rkViewer, start); };
    ReportsPorts.ECardStartList = [] { ECardStartListReport(rkViewer); };
    ReportsPorts.SplitTimes = [](const QStringList &classes) { SplitTimesReport(rkViewer, classes); };
    ReportsPorts.RelayResults = [](const QStringList &classes) { RelayResultsReport(rkViewer, classes); };
    ReportsPorts.RelayResultsPrint = [](const QStringList &classes) { RelayResultsReport(rkPrint, classes); };
    ReportsPorts.RelayStartList = [](const QStringList &classes) { RelayStartListReport(rkViewer, classes); };
    // The description editor (Course setting menu), the sheet beside a course
    // on the map and the example card of the course options.
    ShellPorts.ShowDescriptionEditor = [](int number) { ExecDescriptionEditor(number); };
    MapsPorts.ShowDescriptionEditor = ShellPorts.ShowDescriptionEditor;
    MapsPorts.DrawDescriptionsOnMap = [](QPainter *canvas, QPoint at, double zoom, double mmX, double mmY, int first,
                                         int last) {
        TPiktMapa::DrawDescriptionsOnMap(canvas, at.x(), at.y(), zoom, mmX, mmY, first, last);
    };
    ShellPorts.PaintExampleCard = [](QPainter &painter, const QRect &rect, const TPunchCardSettings &card,
                                     bool foldAcross) { PaintExampleCardOn(painter, rect, CardSettingsOf(card), foldAcross); };
    ShellPorts.CardFoldsAcross = [](const TPunchCardSettings &card) { return ExampleCardFoldsAcross(CardSettingsOf(card)); };
    // The print selection dialog's Print of descriptions and control cards.
    MapsPorts.ShowDescriptions = [](int mode, const QStringList &items, bool sheetPerClass) {
        ShowDescriptions(mode, items, sheetPerClass);
    };
    MapsPorts.ShowPunchCardsForList = [](const QStringList &items) { ShowPunchCardsForList(items); };
    InstallStationCardReader();
    InstallArchiveServices();
    AnalysisPorts.AnalysisImportUpdateFromEvent = RefreshToolMapFromEvent;
    // The web export cuts its map tiles from the template the map window shows.
    AnalysisPorts.MapTemplatePicture = [](QImage &picture, double &mmPerPixel) {
        const TMapForm *map = MapWindowForm();
        if (!map || map->FileName().isEmpty() || map->Picture().isNull())
            return false;
        picture = map->Picture();
        mmPerPixel = map->MmPerPixel();
        return true;
    };
    // The line dialog's runner picker is the analysis' runner selection.
    MapsPorts.SelectRunnerText = [] {
        if (RecordCount(rkClass) <= 0 || NthRecord(rkClass, 1) < 0)
            return QString();
        ReadRecordInPlace(rkClass);
        if (!SelectRunners(GetText(ClassBuf, ClassField::Name, 30).trimmed(), true, true))
            return QString();
        TSelectedRun run;
        if (!GetSelectedRun(run))
            return QString();
        return run.Leg > 0 ? QString::number(run.TeamId) + QLatin1Char('-') + QString::number(run.Leg)
                           : QString::number(run.CompetitorId);
    };
    // A new course gets its length, climb and control counts.
    DatastorePorts.CalcCourseLengthClimb = [] { CalcCourseLengthClimb(CourseBuf, true, true); };
    // Every card given to a run, typed or read, gets the firmware notice.
    DatastorePorts.CardFirmwareNotice = CheckSiCardFirmware;
    InstallFinishQueueRows();
    EpunchPorts.RadioSplitSender = SendSplitToClients;
    EpunchPorts.ShowRadioSettings = ShowSpectatorOptions;
}

// The composition root: every call that goes up from a lower floor is filled
// here, library by library from the bottom, and nowhere else at start-up.
// PortsCheck.cpp lists every member and those still waiting for a window.
void InstallPorts()
{
    InstallReportsPorts();
    InstallCoursesPorts();
    InstallDescriptionsPorts();
    InstallEntriesPorts();
    InstallEpunchPorts();
    InstallMapsPorts();
    InstallAnalysisPorts();
    InstallShellPorts();
}

// The ports that act on the main window, once it exists.
void InstallMainWindowPorts(TMainForm &window)
{
    TMainForm *main = &window;
    // The map window and the course-setting bar reach the main window here.
    MapsPorts.ShowCoordinatesLabel = [main](bool on) { main->ShowCoordinatesLabel(on); };
    MapsPorts.SetCoordinatesText = [main](const QString &text) {
        if (auto *label = main->findChild<QLabel *>(QStringLiteral("lbCoor")))
            label->setText(text);
    };
    MapsPorts.SelectStage = [main](int stage) { return main->SelectStage(stage, false); };
    MapsPorts.CourseBarShown = [main](bool shown) {
        main->Item(QStringLiteral("ShowCSBar1"))->setChecked(shown);
        if (!ToolMap || ToolMap->Floating)
            return;
        if (shown) {
            main->SetCourseBarDockWidth(RunOptions.CourseBarWidth);
        } else {
            RunOptions.CourseBarWidth = ToolMap->width();
            main->CollapseCourseBarDock();
        }
    };
    MapsPorts.CourseBarUndocked = [main] { main->Panel2UnDock(); };
    MapsPorts.CourseBarDocked = [main] { main->Panel2DockDrop(); };
    MapsPorts.CommentListOpen = [main](bool open) { main->Item(QStringLiteral("Comments1"))->setEnabled(!open); };
    EntriesPorts.SaveEvent = [main] { main->FileSave(); };
    AnalysisPorts.AnalysisOpenMap = [main](const QString &path) {
        main->OpenMapTemplate(path, false, GetU8(EventBuf, EventField::DimmedMap) != 0);
    };
    OnlinePorts.SaveEvent = [main] { main->FileSave(); };
    OnlinePorts.OpenEvent = [main](const QString &fileName) { main->OpenEvent(fileName, true, true, false); };
    EntriesPorts.SelectTextFromList = [](const QString &caption, const QStringList &items) {
        return SelectTextFromList(caption, items);
    };
    InstallProtocolWindow();
    ShellPorts.ShowPrintSelectionDialog = [main](int mode) {
        ShowPrintControlsDialog(mode, [main](bool locked) { main->SetCoursePrintLocked(locked); });
    };
}

std::unique_ptr<TMainForm> StartProgram(const QString &firstArgument, TSingleInstance &instance)
{
    // A second copy brings the first one forward and ends, touching nothing.
    if (!instance.TryAcquire()) {
        instance.RaiseRunningInstance();
        return nullptr;
    }

    SetProgramFolder(QCoreApplication::applicationDirPath());
    InitRecordLayouts();
    InitTableUnits();
    if (!settleFolder(UserFolder()))
        return nullptr;
    try {
        OpenLog(UserFolder() + QLatin1Char('/') + ProductShortName);
    } catch (const std::exception &e) {
        plainMessage(exceptionText(e));
        return nullptr;
    }
    WriteLog(QCoreApplication::applicationFilePath() + firstArgument, 0);
    WriteLog(QStringLiteral("Identifying Documents folder"), 0);
    if (!settleFolder(DataRoot()))
        return nullptr;
    // The event is looked for after the current folder has changed, so a
    // path given relative to the shell's folder is made absolute first.
    const QString eventArgument =
        firstArgument.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(firstArgument));
    StartEventName = RemoveExtension(eventArgument).left(255);

    ReadAppConfig();
    try {
        ReadVeskConfig1();
    } catch (const std::exception &e) {
        WriteLog(exceptionText(e) + QLatin1Char(' '), 1);
        plainMessage(QStringLiteral("Exception") + exceptionText(e));
        return nullptr;
    }
    const QString table = FindFileAnyCase(ProgramFolder(), QStringLiteral("VESK.TRF"));
    LoadLanguageFile(table.isEmpty() ? LanguageFilePath() : table);
    if (StartEventName.isEmpty())
        StartEventName = AppConfig.LastFile1;

    const QString missing = MissingInstallationFile(ProgramFolder());
    if (!missing.isEmpty()) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Chyba v instalaci. Soubor %s nenalezen."),
                                 QStringLiteral("Error in installation. File %s not found."))
                         .replace(QStringLiteral("%s"), missing),
                     mtError, mbOK);
        return nullptr;
    }

    CreateAppDirectories();
    CreateVeskDirectories();
    InstallPorts();
    if (!CheckDataFolderPathLength())
        return nullptr;

    QString iniPath = UserIniPath();
    WriteLog(QStringLiteral("Ini file is: ") + iniPath, 2);
    if (!QFileInfo::exists(iniPath))
        iniPath = IniTemplateFile();
    auto ini = std::make_unique<IniFile>(iniPath);
    ReadRunOptions(*ini);

    // The application's name, not its display name: Qt would add a display
    // name to every window caption.
    QApplication::setApplicationName(ProductName);

    if (AppConfig.FirstStart) {
        WriteLog(QStringLiteral("First application start"), 0);
        OfferTemplateCopies();
    }
    CopyCountryFiles();

    WriteLog(QStringLiteral("Creating About box"), 0);
    QPointer<TAboutBox> splash = new TAboutBox();
    splash->ShowAsSplash();
    // The splash stays on top: a question asked while the event opens must
    // not lie under it.
    MessageDlgAnswerer boxes = SetMessageDlgAnswerer({});
    SetMessageDlgAnswerer([boxes, splash](const QString &caption, const QString &msg, TMsgDlgType type,
                                          TMsgDlgButtons buttons, int helpCtx) {
        const bool shown = splash && splash->isVisible();
        if (shown)
            splash->hide();
        const int answer = boxes(caption, msg, type, buttons, helpCtx);
        if (shown && splash)
            splash->show();
        return answer;
    });

    std::unique_ptr<TMainForm> mainForm;
    try {
        mainForm = std::make_unique<TMainForm>();
        mainForm->FormCreate();
        InstallMainWindowPorts(*mainForm);
        mainForm->CreateMapWindows();
        PlaceMainWindow(*mainForm, *ini);
        mainForm->SetExportTimers(RunOptions.Interval);
    } catch (const std::exception &e) {
        WriteLog(exceptionText(e) + QLatin1Char(' '), 1);
        SetMessageDlgAnswerer(boxes);
        plainMessage(GetLangText(QStringLiteral("Chyba při spuštění programu: "), QStringLiteral("Error at the start of the program: ")) + exceptionText(e));
        return nullptr;
    }

    SetMessageDlgAnswerer(boxes);
    // From here on a second copy raises this window, also while the
    // application options of the first start are open.
    TMainForm *window = mainForm.get();
    instance.Listen([window] { window->RestoreOnUserMessage(); });
#ifndef NDEBUG
    // Every port is filled now but those waiting for a window not built yet.
    const QStringList unfilled = UnfilledPorts();
    for (const QString &name : unfilled)
        WriteLog(QStringLiteral("Port not filled at start-up: ") + name, 1);
    Q_ASSERT_X(unfilled.isEmpty(), "StartProgram", "a port is neither filled nor waiting for its window");
#endif
    if (splash)
        splash->StartSplashTimer();
    mainForm->PlaceToolBars(*ini);
    ini.reset();
    if (AppConfig.FirstStart)
        mainForm->OptApplication1Click();
    return mainForm;
}

void CloseProgram(std::unique_ptr<TMainForm> mainForm)
{
    mainForm.reset();
    CloseAllDevicePorts();
    CloseLog();
}

namespace {
bool g_inMessageLoop = false;
} // namespace

int RunMessageLoop()
{
    g_inMessageLoop = true;
    const TScopeGuard ended([] { g_inMessageLoop = false; });
    int code = 0;
    try {
        code = QApplication::exec();
    } catch (const std::exception &e) {
        plainMessage(exceptionText(e));
    }
    return code;
}

void EndMessageLoop()
{
    // Outside the program's loop an exit would end the next loop at once.
    if (g_inMessageLoop)
        QCoreApplication::exit(0);
}

int RunProgram(int argc, char *argv[])
{
    TVeskApplication app(argc, argv);
    InstallUiPrompts();
    const QString firstArgument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TSingleInstance instance;
    std::unique_ptr<TMainForm> mainForm = StartProgram(firstArgument, instance);
    if (!mainForm)
        return 0;

    // For measuring the start: the wall-clock time at which the window is
    // shown and painted goes to the standard output, and the program ends.
    if (qEnvironmentVariableIsSet("VESK_QUIT_WHEN_READY"))
        QuitWhenPainted(*mainForm);

    const int code = RunMessageLoop();
    CloseProgram(std::move(mainForm));
    return code;
}

} // namespace vesk
