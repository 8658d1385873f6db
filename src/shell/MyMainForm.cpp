/*
 * Runs the life cycle of the open event for the main window: choosing the first event, opening,
 * creating, saving, and recovery from working files or a backup. An event is known here by
 * EventBasePath, a path without extension, to which the extensions of its files are added; the
 * data itself is left to the virtual methods. OpenEvent and NewEvent settle the questions about
 * the old event first, then replace it, call InitData and refresh the window. SaveOnClose carries
 * the user's answer to DoneData, and OpenFromWorkFiles tells InitData which source was chosen, so
 * both must be set before those calls.
 */
#include "shell/MyMainForm.h"

#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"
#include "shell/ShellPorts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <utility>

namespace vesk {

QString StartEventName;
bool MainFormReady = false;
QString StartFolder;
QString CancelCaption;

namespace {
// FreeNewEventBase adds numbers to this name and IsNewEventName recognises it by them, so both
// depend on the same spelling.
const QString NewEventName = QStringLiteral("NewEvent");

// "Vesklan (*.vesk) |*.VESK" -> "Vesklan (*.VESK *.vesk)": the extension in
// either case, the patterns shown once.
QString qtFilter(const QString &windowsFilter)
{
    // Without a bar there is no separate pattern to rebuild from, so the text goes to Qt
    // unchanged.
    const int bar = windowsFilter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return windowsFilter;
    QString text = windowsFilter.left(bar).trimmed();
    // Only the last bracketed part is cut: "Vesklan (old) (*.vesk)" keeps "Vesklan (old)", and the
    // patterns are put back in new brackets at the end.
    if (text.endsWith(QLatin1Char(')')) && text.contains(QLatin1Char('(')))
        text = text.left(text.lastIndexOf(QLatin1Char('('))).trimmed();
    const QString pattern = windowsFilter.mid(bar + 1).trimmed();
    // "*.VESK" gives "*.VESK", "*.VESK" and "*.vesk", of which two remain after the duplicates go.
    // Both spellings are needed where file names are case-sensitive.
    QStringList patterns = {pattern, pattern.toUpper(), pattern.toLower()};
    patterns.removeDuplicates();
    return QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' ')));
}

QString defaultFileDialog(const TEventFileDialogRequest &r)
{
    QFileDialog dialog(nullptr, r.title, r.folder, qtFilter(r.filter));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save may name a file that does not exist yet; an open must pick one that does.
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Proposed with its extension: the event's database folder carries the
    // bare name, and the dialog would step into it.
    if (!r.proposedName.isEmpty())
        dialog.selectFile(WithDefaultExtension(r.proposedName, r.filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    // Only a save name is completed. An open returns an existing file, and an added extension
    // would point to another one.
    return r.save ? WithDefaultExtension(chosen, r.filter) : chosen;
}

// Both separators count, so a path written with backslashes is not taken for a bare name on a
// platform that uses only slashes.
bool hasFolderPart(const QString &path) { return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\')); }
} // namespace

std::function<QString(const TEventFileDialogRequest &request)> DefaultEventFileDialog()
{
    return defaultFileDialog;
}

// Looks at the name without its folder. "NewEvent" itself passes, because all_of is true for an
// empty rest, and so does "NewEvent12"; "NewEventA" does not. The prefix must match in case.
bool IsNewEventName(const QString &path)
{
    const QString name = ExtractName(path);
    if (!name.startsWith(NewEventName))
        return false;
    const QString number = name.mid(NewEventName.size());
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

namespace {
// Compares the absolute paths as text, without asking the disk. A relative name is resolved
// against the current folder, so the result depends on which folder is set at the time.
bool sameEvent(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Mode 1 makes a backup whatever the settings say, mode 2 follows the user's Backup setting, and
// other values such as the default 0 make none.
bool wantsBackup(int backupMode) { return backupMode == 1 || (backupMode == 2 && AppConfig.Backup); }

// EVeskError has its text as a QString; the text of other exceptions is read in the local 8-bit
// encoding.
QString errorText(const std::exception &e)
{
    if (const auto *known = dynamic_cast<const EVeskError *>(&e))
        return known->message();
    return QString::fromLocal8Bit(e.what());
}

// Working files are left out here, because the callers test for them under conditions of their
// own.
bool eventOrBackupExists(const QString &base)
{
    return QFileInfo::exists(base + EventFileExt) || QFileInfo::exists(base + BackupFileExt);
}

QString recoveryQuestion()
{
    return GetLangText(
        QStringLiteral("Poslední ukončení programu nebylo korektní, otevřít data z pracovních souborů ? Doporučeno."),
        QStringLiteral("Last application closing was not correct. Open data from temporary files? Reccomended"));
}
} // namespace

// The extension is what follows the last star: "Event |*.VESK" gives ".VESK", and "race.vesk"
// stays as it is because case is ignored. An empty path stays empty, so a cancelled dialog is
// still seen as cancelled.
QString WithDefaultExtension(const QString &path, const QString &filter)
{
    const int star = filter.lastIndexOf(QLatin1Char('*'));
    const QString ext = star < 0 ? QString() : filter.mid(star + 1).trimmed();
    if (path.isEmpty() || ext.isEmpty() || path.endsWith(ext, Qt::CaseInsensitive))
        return path;
    return path + ext;
}

TMyMainForm::TMyMainForm(QWidget *parent) : QMainWindow(parent) {}

// mkpath also makes missing parent folders, so the data folder can be set even on a first start.
void TMyMainForm::changeToDataFolder()
{
    const QString data = GetDataFolder();
    if (!FolderExists(data))
        QDir().mkpath(data);
    QDir::setCurrent(data);
}

void TMyMainForm::changeToProgramFolder() { QDir::setCurrent(ProgramFolder()); }

void TMyMainForm::FormCreate()
{
    SaveOnClose = true;
    DataLoaded = false;
    CancelCaption = GetLangText(QStringLiteral("Storno"), QStringLiteral("Cancel"));
    // Must be read before the folder is changed below; FormDestroy goes back to it at the end.
    StartFolder = QDir::currentPath();
    changeToProgramFolder();

    // The last file is only the first candidate: a start name that is found below takes its place.
    if (ReadAppConfig() && !AppConfig.LastFile1.trimmed().isEmpty())
        EventBasePath = AppConfig.LastFile1;

    if (!StartEventName.isEmpty()) {
        // An event whose working files a crash left is named even when its
        // event file is missing: the recovery question below offers them.
        if (eventOrBackupExists(StartEventName)
            || (!LanMode && QFileInfo::exists(StartEventName + GetMainTempFileExt())))
            EventBasePath = StartEventName;
        else {
            // Only the name part is kept, so a start name "x/Race" is also looked for as "Race" in
            // the data folder. If that fails too, the last file stays chosen.
            const QString inData = GetDataFolder() + QLatin1Char('/') + ExtractName(StartEventName);
            if (QFileInfo::exists(inData + EventFileExt))
                EventBasePath = inData;
        }
    }
    // Set before the tests below, since a base without a folder is looked up in the current
    // folder.
    if (FolderExists(GetDataFolder()))
        QDir::setCurrent(GetDataFolder());

    if (!AppConfig.LoadLastFile) {
        NewEvent(NewEventName, true);
    } else {
        const bool workFilesLeft = QFileInfo::exists(EventBasePath + GetMainTempFileExt());
        WriteLog(QStringLiteral("MyApp.FormCreate() AktFile: ") + EventBasePath, 0);
        WriteLog(QStringLiteral("MyApp.FormCreate() DataDir: ") + GetDataFolder(), 0);

        // A bare name gets its folder here. The data folder is tried last and wins when both
        // places have the event; the name is kept apart because EventBasePath may already have a
        // folder by then.
        if (!hasFolderPart(EventBasePath)) {
            const QString name = EventBasePath;
            if (QFileInfo::exists(QDir::currentPath() + QLatin1Char('/') + name + EventFileExt))
                EventBasePath = QDir::currentPath() + QLatin1Char('/') + name;
            WriteLog(QStringLiteral("MyApp.FormCreate()1 AktFile: ") + EventBasePath, 0);
            if (QFileInfo::exists(GetDataFolder() + QLatin1Char('/') + name + EventFileExt))
                EventBasePath = GetDataFolder() + QLatin1Char('/') + name;
            WriteLog(QStringLiteral("MyApp.FormCreate()2 AktFile: ") + EventBasePath, 0);
        }
        bool eventFileFound = QFileInfo::exists(EventBasePath + EventFileExt);
        OpenFromWorkFiles = false;

        // In network mode existing working files are not treated as leftovers of a crash, so no
        // question is asked.
        if (!LanMode && workFilesLeft)
            OpenFromWorkFiles = MyMessageDlg(QString(), recoveryQuestion(), mtConfirmation, mbYes | mbNo) == mrYes;
        // Without the working files the last saved copy is the event.
        if (!OpenFromWorkFiles && !eventFileFound && !(LanMode && workFilesLeft))
            eventFileFound = OfferBackup(EventBasePath);

        // Recovery needs nothing more, single use needs the event file, and network mode is also
        // content with working files alone.
        bool open;
        if (OpenFromWorkFiles)
            open = true;
        else if (!LanMode)
            open = eventFileFound;
        else
            open = workFilesLeft || eventFileFound;
        // A recovered event may have no event file at all, so this check is made only for a normal
        // open.
        if (open && !OpenFromWorkFiles && !CanIInitData(EventBasePath + EventFileExt))
            open = false;

        if (open) {
            // Keeps OpenEvent from asking again after the user has just answered No. It is reset
            // right after the call, so that later opens do ask.
            m_recoveryAsked = !LanMode && workFilesLeft;
            OpenEvent(EventBasePath + EventFileExt, false, false, OpenFromWorkFiles);
            m_recoveryAsked = false;
        } else
            NewEvent(NewEventName, true);
    }
    changeToProgramFolder();
    // From now on NewEvent may ask about saving and passes SaveOnClose on; during creation there
    // was no earlier event to protect.
    MainFormReady = true;
}

void TMyMainForm::FormDestroy()
{
    // The event is closed before the settings are written, and its name is then remembered as the
    // last file for the next start.
    DoneData(SaveOnClose);
    AppConfig.LastFile1 = EventBasePath.left(255);
    QDir::setCurrent(UserFolder());
    // Settings that cannot be written are only logged, so the program still ends normally and the
    // start folder is restored.
    try {
        WriteAppConfig();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("MyApp.FormDestroy: ") + QString::fromUtf8(e.what()), 1);
    }
    QDir::setCurrent(StartFolder);
}

// The base can create nothing; with this answer NewEvent leaves the present event and its name
// alone.
bool TMyMainForm::CreateNewData(const QString &, bool) { return false; }

bool TMyMainForm::InitData()
{
    // Only a fresh load clears the mark. A call while data is loaded must not forget unsaved
    // changes.
    if (!DataLoaded)
        DataModified = false;
    return true;
}

void TMyMainForm::DoneData(bool) {}

bool TMyMainForm::AskSaveBeforeClosing()
{
    // An unchanged event is not asked about, and the preset No turns SaveOnClose off. Cancel turns
    // it off as well, so a caller must stop when the result is false.
    int answer = mrNo;
    if (DataModified)
        answer = ConfirmationDlg(ProductTitle,
                              GetLangText(QStringLiteral("Uložit data před ukončením ?"),
                                          QStringLiteral("Save data before closing?")),
                              mtConfirmation, mbYes | mbNo | mbCancel, 0);
    SaveOnClose = answer == mrYes;
    return answer != mrCancel;
}

bool TMyMainForm::CanCloseEvent()
{
    if (!AskSaveBeforeClosing())
        return false;
    // Saving a never-saved event needs a name; without one nothing is closed.
    if (SaveOnClose && !LanMode && IsNewEventName(EventBasePath))
        return SaveEventAs(2);
    // An event with a name of its own is not written here; the step that closes it is given
    // SaveOnClose.
    return true;
}

bool TMyMainForm::OfferRecovery(const QString &base)
{
    if (LanMode || !QFileInfo::exists(base + GetMainTempFileExt()))
        return false;
    // The open event's own working files are no leftovers.
    if (DataLoaded && sameEvent(base, EventBasePath))
        return false;
    return MyMessageDlg(QString(), recoveryQuestion(), mtConfirmation, mbYes | mbNo) == mrYes;
}

bool TMyMainForm::OfferBackup(const QString &base)
{
    const QString eventFile = base + EventFileExt;
    const QString backup = base + BackupFileExt;
    // Nothing is asked when the file is there, so a caller can read the result as "there is an
    // event file now".
    if (QFileInfo::exists(eventFile))
        return true;
    if (!QFileInfo::exists(backup))
        return false;
    if (MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Soubor závodu chybí; otevřít poslední uloženou kopii %s?"),
                                 QStringLiteral("The event file is missing; open the last saved copy %s?"))
                         .replace(QStringLiteral("%s"), backup),
                     mtConfirmation, mbYes | mbNo)
        != mrYes)
        return false;
    try {
        // A copy: the backup stays as it is whatever the open does.
        RestoreEventFile(backup, eventFile);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("MyApp.OfferBackup: ") + errorText(e), 1);
        MyMessageDlg(QString(), errorText(e), mtError, mbOK);
        // The user has seen the cause; for the caller this is the same as a No.
        return false;
    }
    return true;
}

void TMyMainForm::RefreshAfterOpen()
{
    ShowCaption();
    AfterOpenData();
}

// Opens fileName, or asks for a file when it is empty. The checks that can still stop the open
// come before DoneData, so until then a refusal leaves the old event open. The flag
// OpenFromWorkFiles may already be set by FormCreate and is then respected.
void TMyMainForm::OpenEvent(QString fileName, bool askSave, bool checkCanOpen, bool fromWorkFiles)
{
    if (askSave && !CanCloseEvent())
        return;
    changeToDataFolder();
    if (fileName.isEmpty()) {
        TEventFileDialogRequest request;
        request.folder = GetDataFolder();
        const QString openTitle = GetLangText(QStringLiteral("Otevřít závod"), QStringLiteral("Open event"));
        if (fromWorkFiles) {
            request.filter = EventFileFilter + QStringLiteral(" |*") + GetMainTempFileExt();
            request.title = GetLangText(QStringLiteral("Stav nouze"), QStringLiteral("Emmergency")) + QStringLiteral(" - ")
                + openTitle;
            // Set already here so that the recovery offer and the missing-file test further down
            // are skipped for an emergency open.
            OpenFromWorkFiles = true;
        } else {
            request.filter = EventFileFilter + QStringLiteral(" |*") + EventFileExt;
            request.title = openTitle;
        }
        // When no dialog has been set the name stays empty, which acts like a cancel.
        fileName = ShellPorts.EventFileDialog ? ShellPorts.EventFileDialog(request) : QString();
        if (fileName.isEmpty()) {
            // A cancelled emergency open leaves the next open a normal one.
            if (fromWorkFiles)
                OpenFromWorkFiles = false;
            changeToProgramFolder();
            return;
        }
    }
    // Whatever way the event is opened, working files a crash left for it
    // are offered before the event file is unpacked over them.
    if (!fromWorkFiles && !OpenFromWorkFiles && !m_recoveryAsked)
        OpenFromWorkFiles = OfferRecovery(RemoveExtension(fileName));
    if (!QFileInfo::exists(fileName) && !OpenFromWorkFiles) {
        const QString base = RemoveExtension(fileName);
        // In network mode working files without an event file are enough to open, so neither the
        // backup nor the "not found" message applies.
        const bool sharedOpen = LanMode && QFileInfo::exists(base + GetMainTempFileExt());
        if (!sharedOpen && OfferBackup(base)) {
            // The name is rebuilt from the base because the restored file has the event extension,
            // whatever extension was asked for.
            fileName = base + EventFileExt;
        } else if (!sharedOpen && QFileInfo::exists(base + BackupFileExt)) {
            // Declined: an empty event under this name would replace the
            // backup at its first save. The open event stays.
            if (!DataLoaded)
                NewEvent(NewEventName, false);
            changeToProgramFolder();
            return;
        } else if (!sharedOpen) {
            // With neither event file nor backup, the user is told and an empty event is started
            // under the name that was asked for.
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Soubor %s nebyl nalezen."), QStringLiteral("File %s not found. "))
                             .replace(QStringLiteral("%s"), fileName),
                         mtConfirmation, mbOK);
            NewEvent(fileName, askSave);
            changeToProgramFolder();
            return;
        }
    }
    // Asked while the old event is still open, so a refusal costs nothing. The flag is cleared to
    // keep the next open a normal one.
    if (checkCanOpen && !CanIInitData(fileName)) {
        OpenFromWorkFiles = false;
        changeToProgramFolder();
        return;
    }
    // The old event must be closed before EventBasePath changes, as the base still names that
    // event's files.
    DoneData(SaveOnClose);
    EventBasePath = RemoveExtension(fileName);
    // Emptied first, so that a text found after InitData can only come from this attempt.
    WorkFilesFault.clear();
    if (InitData()) {
        RefreshAfterOpen();
    } else {
        // Cleared before the fallback: the open nested in it would otherwise go for the damaged
        // working files again.
        OpenFromWorkFiles = false;
        if (WorkFilesFault.isEmpty() || !offerSavedEventForDamagedWorkFiles(EventBasePath))
            NewEvent(NewEventName, false);
    }
    changeToProgramFolder();
}

bool TMyMainForm::offerSavedEventForDamagedWorkFiles(const QString &base)
{
    // Takes the cause and empties the field in one step, so it is reported once.
    const QString cause = std::exchange(WorkFilesFault, QString());
    QString text = GetLangText(QStringLiteral("Pracovní soubory, které zanechalo nekorektní ukončení programu, jsou "
                                              "poškozené a nelze je otevřít:"),
                               QStringLiteral("The working files that the unclean end of the program left are damaged "
                                              "and cannot be opened:"))
                   + QStringLiteral("\r") + cause + QStringLiteral("\r\r");
    // The saved event: its file, else (only when that is missing) its backup.
    const QString eventFile = EventFileName(base);
    const QString backup = base + BackupFileExt;
    const bool haveEventFile = QFileInfo::exists(eventFile);
    // Stays empty when neither file exists; the user then gets a message instead of a choice.
    const QString saved = haveEventFile ? eventFile : QFileInfo::exists(backup) ? backup : QString();
    // Worked out before the question, so the name shown to the user is the one used for the move.
    const QString aside = WorkFilesAsideBase(base);
    bool open = false;
    if (!saved.isEmpty()) {
        const QString time = QLocale().toString(QFileInfo(saved).lastModified(), QLocale::ShortFormat);
        // Both values go in with one arg call, so a "%2" inside the file path is not filled in by
        // the date.
        text += (haveEventFile
                     ? GetLangText(QStringLiteral("Soubor závodu %1 uložený %2 je v pořádku. Zahodit pracovní soubory a "
                                                  "otevřít soubor závodu?"),
                                   QStringLiteral("The event file %1, saved %2, is intact. Discard the working files and "
                                                  "open the event file?"))
                     : GetLangText(QStringLiteral("Soubor závodu chybí; jeho poslední uložená kopie %1 je z %2. Zahodit "
                                                  "pracovní soubory a otevřít tuto kopii?"),
                                   QStringLiteral("The event file is missing; its last saved copy %1 is from %2. Discard "
                                                  "the working files and open that copy?")))
                    .arg(QDir::toNativeSeparators(saved), time)
                + QLatin1Char(' ')
                + GetLangText(QStringLiteral("Ne je ponechá stranou jako %1 a otevře nový závod."),
                              QStringLiteral("No keeps them aside as %1 and starts a new event."))
                      .arg(QDir::toNativeSeparators(aside));
        open = MyMessageDlg(QString(), text, mtConfirmation, mbYes | mbNo) == mrYes;
    } else {
        MyMessageDlg(QString(),
                     text + GetLangText(QStringLiteral("Závod nemá žádnou uloženou kopii. Pracovní soubory budou "
                                                       "ponechány stranou jako %1 a začne nový závod."),
                                        QStringLiteral("The event has no saved copy. The working files are kept aside "
                                                       "as %1 and a new event is started."))
                                .arg(QDir::toNativeSeparators(aside)),
                     mtError, mbOK);
    }
    try {
        if (open) {
            DeleteEventFiles(base);
            // Only in place of a missing event file: an intact one is never
            // replaced by an older copy.
            if (!haveEventFile)
                RestoreEventFile(backup, base + EventFileExt);
        } else {
            SetWorkFilesAside(base, aside);
            WriteLog(QStringLiteral("MyApp: damaged working files kept as ") + aside, 1);
        }
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("MyApp.offerSavedEventForDamagedWorkFiles: ") + errorText(e), 1);
        MyMessageDlg(QString(), errorText(e), mtError, mbOK);
        // The caller answers false with a new event, so the user is not left without one.
        return false;
    }
    if (!open)
        return false;
    // A plain open, with OpenFromWorkFiles already cleared by the caller. It returns nothing, so
    // DataLoaded is what tells whether an event is now open.
    OpenEvent(base + EventFileExt, false, true, false);
    return DataLoaded;
}

bool TMyMainForm::NewEvent(const QString &name, bool askSave)
{
    // The question is skipped during creation, when MainFormReady is still false, and when the
    // caller has settled it.
    if (MainFormReady && askSave && !CanCloseEvent())
        return false;
    // Must come before the base is chosen, since the free name is looked for in the current
    // folder.
    changeToDataFolder();
    QString base = RemoveExtension(name);
    // An empty event never takes the name of a backup without its event
    // file: its first save would put the empty event in the backup's place.
    if (base == NewEventName || (!QFileInfo::exists(base + EventFileExt) && QFileInfo::exists(base + BackupFileExt)))
        base = FreeNewEventBase(QDir::currentPath());
    bool created = false;
    // The old event is handed over for saving only after start-up and only if the user wanted it.
    // EventBasePath changes after success, so a failure keeps the old name.
    if (CreateNewData(base, MainFormReady && SaveOnClose)) {
        EventBasePath = base;
        InitData();
        RefreshAfterOpen();
        created = true;
    }
    changeToProgramFolder();
    return created;
}

QString TMyMainForm::FreeNewEventBase(const QString &folder)
{
    // Each round tests the base made by the round before: "NewEvent" first, then "NewEvent1",
    // "NewEvent2" and so on.
    QString base = folder + QLatin1Char('/') + NewEventName;
    for (int n = 1; n <= 9999; ++n) {
        // Working files block a name too, as they may hold the unsaved data of another event.
        const bool taken = eventOrBackupExists(base) || QFileInfo::exists(base + GetMainTempFileExt());
        // The open event gives its name up to the new one that replaces it.
        if (!taken || (DataLoaded && sameEvent(base, EventBasePath)))
            break;
        base = folder + QLatin1Char('/') + NewEventName + QString::number(n);
    }
    return base;
}

QString TMyMainForm::backupForSave(const QString &base, int backupMode)
{
    if (!wantsBackup(backupMode))
        return QString();
    // One backup generation: the previous event file replaces the old backup,
    // unless the backup holds more than that file and the user keeps it.
    const QString backup = base + BackupFileExt;
    // Size stands for content here: with a 40 KB event file and a 90 KB backup the user is asked,
    // while equal sizes or a smaller backup raise no question.
    const QFileInfo previous(base + EventFileExt);
    const QFileInfo kept(backup);
    if (previous.exists() && kept.exists() && kept.size() > previous.size()
        && MyMessageDlg(QString(),
                        GetLangText(QStringLiteral("Záložní soubor %s obsahuje více dat než soubor závodu, který by jej "
                                                   "nahradil. Nahradit zálohu?"),
                                    QStringLiteral("The backup file %s holds more data than the event file that would "
                                                   "replace it. Replace the backup?"))
                            .replace(QStringLiteral("%s"), backup),
                        mtConfirmation, mbYes | mbNo)
               != mrYes)
        return QString();
    return backup;
}

bool TMyMainForm::SaveEvent(const QString &name, int backupMode)
{
    if (!CheckSingleClient())
        return false;
    // An event that still has its automatic name must get a real one first; the backup mode goes
    // along.
    if (IsNewEventName(name))
        return SaveEventAs(backupMode);
    // The backup is made by the save itself, once the new file is complete.
    return SaveData(name, backupForSave(name, backupMode));
}

bool TMyMainForm::SaveEventAs(int backupMode)
{
    if (LanMode) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Tato akce není v síťovém režimu dostupná"),
                                 QStringLiteral("This action is not allowed in network")),
                     mtWarning, mbOK);
        return false;
    }
    changeToDataFolder();
    TEventFileDialogRequest request;
    request.save = true;
    request.filter = EventFileFilter + QStringLiteral(" |*") + EventFileExt;
    request.folder = GetDataFolder();
    request.title = GetLangText(QStringLiteral("Uložit závod jako..."), QStringLiteral("Save event as..."));
    QString name = ExtractName(EventBasePath);
    // Repeats until TestDataFileName accepts the name or the dialog is cancelled. A rejected name
    // is proposed again, so the user can correct it.
    for (;;) {
        request.proposedName = RemoveExtension(ExtractName(name));
        name = ShellPorts.EventFileDialog ? ShellPorts.EventFileDialog(request) : QString();
        if (name.isEmpty() || TestDataFileName(name))
            break;
    }
    bool saved = false;
    if (!name.isEmpty()) {
        const QString base = RemoveExtension(name);
        // A failed write keeps the event under its old name.
        if (TestDataFileName(base + EventFileExt)) {
            const QString oldBase = EventBasePath;
            // Under the same name the save itself replaces the event file and can make the backup
            // on the way.
            if (sameEvent(base, oldBase)) {
                saved = SaveData(base, backupForSave(base, backupMode));
            } else {
                // With a new name the backup belongs to the old event, so its question is asked
                // before anything is written and no backup is passed to SaveData.
                const QString backup = backupForSave(oldBase, backupMode);
                saved = SaveData(base, QString());
                // The old name's event file becomes its backup only once the
                // event is safe under the new name.
                if (saved && !backup.isEmpty() && QFileInfo::exists(oldBase + EventFileExt)) {
                    // The event is already saved at this point, so a backup that fails is logged
                    // and does not turn the result into a failure.
                    try {
                        ReplaceEventFile(oldBase + EventFileExt, backup);
                    } catch (const std::exception &e) {
                        WriteLog(QStringLiteral("MyApp.SaveEventAs: ") + errorText(e), 1);
                    }
                }
            }
        }
        // The name changes only now; until a save has succeeded, the window goes on working with
        // the old event files.
        if (saved) {
            EventBasePath = base;
            ShowCaption();
        }
    }
    changeToProgramFolder();
    return saved;
}

} // namespace vesk
