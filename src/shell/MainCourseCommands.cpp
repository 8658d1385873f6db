// The File menu's import and data commands, the Course setting menu's lists,
// tools, editors and variant draw, and the Options menu's maintenance
// commands.
#include "courses/ControlOperations.h"

#include "maps/ui/ToolMap.h"
#include "courses/CoordinatesImport.h"
#include "courses/CourseFiles.h"
#include "courses/CourseLists.h"
#include "courses/Kontroly.h"
#include "courses/OcadVariants.h"
#include "courses/RelayTeams.h"
#include "courses/StartIntervals.h"
#include "courses/Trate.h"
#include "courses/ui/EKategor.h"
#include "courses/ui/EKontrol.h"
#include "courses/ui/ETrati.h"
#include "courses/ui/ImportStage.h"
#include "datastore/CompressData.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Desktop.h"
#include "foundation/FileUtils.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/MapWindow.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "shell/MainForm.h"
#include "shell/OptEvent.h"
#include "shell/ShellPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace vesk {

namespace {

// Works on its own copy of the text and replaces every "%s" with the same argument, so a text with
// two different values cannot go through it.
QString withArg(QString text, const QString &arg) { return text.replace(QStringLiteral("%s"), arg); }

// The literals arrive as raw bytes and are decoded as UTF-8, which the Czech accents depend on.
void warn(const char *czech, const char *english)
{
    MyMessageDlg(QString(), GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english)), mtWarning, mbOK);
}

// Only an explicit Yes counts; whatever else the dialog returns is taken as a refusal.
bool askYes(const QString &question)
{
    return MyMessageDlg(QString(), question, mtConfirmation, mbYes | mbNo) == mrYes;
}

// An input box whose text is read as a rounded integer; false on Cancel.
bool askInteger(const QString &caption, const QString &prompt, QString value, qint64 &number)
{
    // Cancel leaves number as the caller set it. The range is not checked here: each caller must
    // test it before narrowing the result to int.
    if (!MyInputQuery(caption, prompt, value))
        return false;
    number = StrToIntRound(RemoveSpaces(value));
    return true;
}

} // namespace

// After commands that change controls, courses or stages.
void TMainForm::RefreshCourseSetting(int keepData)
{
    Q_UNUSED(keepData);
    // The map window may not exist; the tool map is refreshed either way.
    if (MapForm)
        MapForm->RefreshView();
    RefreshToolMapFromEvent();
}

// --- File

void TMainForm::Importstage1Click()
{
    ImportStageData();
    RefreshCourseSetting(0);
}

void TMainForm::Compressdata1Click()
{
    QString question = GetLangText(QStringLiteral("Provést kompresi dat (odstranění dříve smazaných záznamů)?"),
                                   QStringLiteral("Compress data (remove deleted records)?"))
                       + QLatin1Char(' ');
    // The second warning is added only when runs exist, since without them there is no link to
    // classes to lose. The space appended above separates the two sentences.
    if (RecordCount(rkRun) > 0)
        question += GetLangText(QStringLiteral("Může být zničena vazba mezi kategoriemi a závodníky!"),
                                QStringLiteral("Relation between classes and competitors can be corrupted!"));
    if (!askYes(question))
        return;
    CompressEventFiles();
    RefreshCourseSetting(0);
}

// The backup is copied in place of the event file for the open, never moved:
// when it cannot be opened the event saved just before is opened again, and
// the backup stays on disk either way.
void TMainForm::Readdatafrombackup1Click()
{
    // The order is: close and save the event, keep that save under the aside name, copy the backup
    // over the event file, open it, then put the save back. Every failure after the closing ends
    // in an attempt to open the last save, so the program is not left without an event if that
    // file can be opened.
    const QString backup = EventBasePath + BackupFileExt;
    const QString eventFile = EventBasePath + EventFileExt;
    const QString aside = EventBasePath + QStringLiteral(".~~o");
    if (!askYes(GetLangText(QStringLiteral("Načíst data ze záložního souboru"), QStringLiteral("Read data form backup file"))
                + QLatin1Char(' ') + backup))
        return;
    if (!QFileInfo::exists(backup)) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Záložní soubor nebyl nalezen"), QStringLiteral("Backup file was not found"))
                         + QLatin1Char(' ') + backup,
                     mtError, mbOK);
        return;
    }
    const bool backupSetting = AppConfig.Backup;
    // Switched off for the closing save only, so that it cannot overwrite the very backup about to
    // be read. The user's setting returns straight afterwards.
    AppConfig.Backup = false;
    DoneData(true);
    AppConfig.Backup = backupSetting;
    if (LastSaveFailed)
        return; // the working files stay for the emergency open
    // The event file is replaced in one step both ways, so a crash leaves a
    // whole event under its name; the last save waits under a second name.
    bool swapped = false;
    try {
        MakeEventBackup(eventFile, aside);
        RestoreEventFile(backup, eventFile);
        swapped = true;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("MainForm.Readdatafrombackup: ") + QString::fromStdString(e.what()), 1);
        // Either copy may have failed. The flag is still false, so the open of the backup and the
        // put-back are both skipped and only the aside copy has to go.
        DeleteFileIfExists(aside);
    }
    // Evaluated left to right: InitData runs only on a swapped file that passed the check, and a
    // failure at any point leads to the fallback below.
    const bool restored = swapped && CanIInitData(eventFile) && InitData();
    // Done after a successful open too, so the event's name holds the last save again in both
    // cases. It must come before the fallback, which would otherwise open the backup a second
    // time.
    if (swapped && QFileInfo::exists(aside)) {
        try {
            ReplaceEventFile(aside, eventFile);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("MainForm.Readdatafrombackup: ") + QString::fromStdString(e.what()), 1);
        }
    }
    if (!restored && CanIInitData(eventFile))
        InitData();
    RefreshCourseSetting(1);
}

void TMainForm::Closetemplate1Click()
{
    // The clamp keeps the field inside the ten stage slots: stage 0 would use slot 1 and stage 12
    // slot 10.
    SetText(EventBuf, EventField::StageTemplatePath(std::clamp(CurrentStage, 1, 10)), 79, QString());
    if (MapForm) {
        MapForm->CloseBitmap();
        MapForm->RefreshView();
    }
    // The lookup gives a null pointer for an unknown name, so the item "Entire1" must be
    // registered before this command can run.
    m_items.value(QStringLiteral("Entire1"))->setEnabled(false);
}

// --- Course setting: lists to the viewer

void TMainForm::Codesbyclasses1Click() { ListCourseCodes(rkViewer, 0); }
// Shares its list function with the command by classes; only the last argument differs, 0 there
// and 1 here.
void TMainForm::Codesbycourses1Click() { ListCourseCodes(rkViewer, 1); }
void TMainForm::Classesbycourses1Click() { ListClassesByCourses(rkViewer); }
void TMainForm::Statisticsaboutleg1Click() { ListLegUsage(rkViewer); }
void TMainForm::Classesbyfirstcontrols1Click() { ListFirstControls(rkViewer); }
void TMainForm::Statisticsaboutcontrols1Click() { ListControlLoad(rkViewer); }
void TMainForm::Classesandcourses1Click() { ListControlUsage(rkViewer); }
void TMainForm::Lengthsforallteams1Click() { ListTeamLengths(rkViewer); }
void TMainForm::Climbingforallteams1Click() { ListTeamClimbing(rkViewer); }
void TMainForm::Codesforallteams1Click() { ListTeamCodes(rkViewer); }

// --- Course setting: controls

void TMainForm::Kontroly1Click()
{
    // The editor is opened only when there is a control to show; otherwise the warning names the
    // current stage.
    if (IndexKeyCountIn(rkControl, 2) == 0) {
        MyMessageDlg(QString(),
                     withArg(GetLangText(QStringLiteral("Kontroly pro etapu %s nebyly zadány"),
                                         QStringLiteral("No controls in stage No.%s")),
                             QString::number(CurrentStage)),
                     mtWarning, mbOK);
        return;
    }
    ShowControlsEditor();
}

void TMainForm::Findcontrol1Click()
{
    QString code;
    if (!MyInputQuery(GetLangText(QStringLiteral("Zadej kód kontroly"), QStringLiteral("Enter code of control")),
                      GetLangText(QStringLiteral("Kód kontroly"), QStringLiteral("Code of control")), code))
        return;
    const qint64 number = StrToIntRound(code);
    // The range is tested on the 64-bit number before the cast. Without that, 4294967327 would
    // wrap to 31 on the usual platforms and find the wrong control. LoadControl is not called for
    // a number out of range.
    if (number > 0 && number <= std::numeric_limits<int>::max() && LoadControl(CurrentStage, int(number))) {
        if (MapForm)
            MapForm->LocateControl(int(number));
        return;
    }
    // Quotes the text as typed, not the parsed number, so the user sees what was rejected. A
    // control that exists while the map is closed ends the command without a message.
    MyMessageDlg(QString(),
                 withArg(GetLangText(QStringLiteral("Kontrola %s nebyla nalezena"), QStringLiteral("Control %s was not found")),
                         code),
                 mtWarning, mbOK);
}

void TMainForm::Lockcontrols1Click()
{
    // The check mark and the tool button trigger each other while they are
    // brought in line with the event.
    if (m_toggleBusy)
        return;
    // Set around the whole change, because updating the buttons can call this handler again, and a
    // nested run would turn the lock straight back.
    m_toggleBusy = true;
    const int field = EventField::StageLocked(std::clamp(CurrentStage, 1, 10));
    // Any non-zero value counts as locked and becomes 0; 0 becomes 1. The flag belongs to the
    // stage, so other stages keep their own lock.
    SetU8(EventBuf, field, GetU8(EventBuf, field) ? 0 : 1);
    DataModified = true;
    UpdateLockAndDimButtons();
    m_toggleBusy = false;
}

void TMainForm::Stretchcontrols1Click() { StretchControlsCommand(); }
void TMainForm::Importcoordinates1Click() { ImportControlCoordinates(); }
void TMainForm::Changecodeofcontrol1Click() { ChangeControlCode(0, 0); }
void TMainForm::Ordercontrols1Click() { OrderControlsByClass(); }
void TMainForm::Generatetextdescriptions1Click() { GenerateTextDescriptions(); }

// --- Course setting: courses and classes

void TMainForm::Courses1Click()
{
    if (RecordCount(rkCourse) == 0) {
        warn("Tratě nebyly zadány", "No courses");
        return;
    }
    ShowCoursesEditor();
}

void TMainForm::Calculatelengths1Click()
{
    // The lengths are computed before the refresh so that the map and the tool map are redrawn
    // from the new values.
    RecalcCourseLengths(0);
    RefreshCourseSetting(1);
}

void TMainForm::IOFXML2Click() { ImportCoursesFromIofXml(2); }
void TMainForm::IOFXML3Click() { ImportCoursesFromIofXml(3); }
void TMainForm::VESKTXT1Click() { ImportCoursesFromText(); }
void TMainForm::ExportCoursesIOFXMLv3Click() { ExportCoursesIofXml3(); }
void TMainForm::ExportCoursesIOFXMLv2Click() { ExportCoursesIofXml2(); }

void TMainForm::Classes1Click() { ShowClassesEditor(1); }

void TMainForm::Entryintervals1Click()
{
    // Unlike the plain classes command, this one refuses to open without a class. Both use the
    // same editor, told apart by the argument 1 or 2.
    if (RecordCount(rkClass) == 0) {
        warn("Kategorie nebyly zadány", "No classes");
        return;
    }
    ShowClassesEditor(2);
}

void TMainForm::Checkintervals1Click() { CheckStartIntervals(rkViewer); }
void TMainForm::Exportclasses1Click() { ExportClassesWithControls(); }

// Both class commands share one draw function; 1 is passed for the whole class and 2 for adding to
// it.
void TMainForm::Wholeclass1Click() { DrawVariantsForClass(1); }
void TMainForm::Addtoclass1Click() { DrawVariantsForClass(2); }
void TMainForm::Allclasses1Click() { DrawVariantsAllClasses(); }
void TMainForm::ImportteamvariantsfromOCAD1Click() { ImportTeamVariantsFromOcadCommand(); }

// --- Options

// Report and ticket templates open in the desktop's editor for the file type.
void TMainForm::editTemplateFile(const QString &title, const QString &filter)
{
    QString fileName;
    // A cancelled dialog and an empty name both end the command before the desktop is asked to
    // open anything.
    if (!ExecuteFileDialog(title, fileName, filter, GetReportsFolder(), false) || fileName.isEmpty())
        return;
    // The conversion from a local path takes care of spaces and drive letters, which a plain
    // string would not survive as a URL.
    OpenDesktopUrl(QUrl::fromLocalFile(fileName));
}

void TMainForm::Reports2Click()
{
    editTemplateFile(GetLangText(QStringLiteral("Vyber sestavu"), QStringLiteral("Select report")),
                     QStringLiteral("VESK reports (*.vre)|*.VRE"));
}

void TMainForm::SplitTimesFormatClick()
{
    editTemplateFile(GetLangText(QStringLiteral("Vyber soubor"), QStringLiteral("Select file")),
                     QStringLiteral("SPlittimes Format (*.spf)|*.SPF"));
}

// A value below 1 would leave the map without a usable resolution, so it
// writes nothing.
void TMainForm::TemplateDPI1Click()
{
    // The stored text is kept unchanged beside the full path, because closing the template below
    // clears the stage's field and the reopening needs the original value.
    const QString stored = GetText(EventBuf, EventField::StageTemplatePath(std::clamp(CurrentStage, 1, 10)), 79).trimmed();
    if (stored.isEmpty())
        return;
    QString path = stored;
    // A name without a folder equals its own file name and is looked up in the maps folder:
    // "town.bmp" gets the folder in front, while "D:/maps/town.bmp" stays as it is.
    if (QFileInfo(path).fileName() == path)
        path = GetMapsFolder() + QLatin1Char('/') + path;
    int hor = 0;
    int ver = 0;
    try {
        // A file whose resolution cannot be read ends the command here with the error text, before
        // anything has been written or closed.
        GetBitmapDpi(path, hor, ver);
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    qint64 dpi = 0;
    if (!askInteger(QFileInfo(path).fileName(), GetLangText(QStringLiteral("Nové DPI"), QStringLiteral("New DPI")),
                    QString::number(hor), dpi))
        return;
    if (dpi < 1 || dpi > std::numeric_limits<int>::max())
        return;
    // Written before the template is closed and opened again, so that the reload picks up the new
    // resolution.
    SetBitmapDpi(path, int(dpi));
    // Shown again at the new scale; a bare name stays bare for the stage.
    Closetemplate1Click();
    OpenMapTemplate(stored, false, GetU8(EventBuf, EventField::DimmedMap) != 0);
}

void TMainForm::Reindex1Click()
{
    // The client check is made only when database tables are in use; reindexing needs both
    // conditions.
    if (!UseDbTables || !CheckSingleClient())
        return;
    ReindexEvent();
}

void TMainForm::StageClick()
{
    qint64 stage = 0;
    if (!askInteger(GetLangText(QStringLiteral("Zadej aktuální etapu"), QStringLiteral("Enter the current stage")),
                    GetLangText(QStringLiteral("Etapa"), QStringLiteral("Stage")), QString::number(CurrentStage), stage))
        return;
    // An event has ten stage slots. A number outside them, such as 0 or 11, is dropped without a
    // message and the current stage remains.
    if (stage < 1 || stage > 10)
        return;
    SelectStage(int(stage), false);
}

} // namespace vesk
