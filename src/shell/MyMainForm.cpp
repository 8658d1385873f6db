#include "shell/MyMainForm.h"

#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/ui/SubWin.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vesk {

QString StartEventName;
bool MainFormReady = false;
QString StartFolder;
QString CancelCaption;

namespace {
const QString NewEventName = QStringLiteral("NewEvent");

// "Vesklan (*.vesk) |*.VESK" -> "Vesklan (*.VESK *.vesk)": the extension in
// either case, the patterns shown once.
QString qtFilter(const QString &windowsFilter)
{
    const int bar = windowsFilter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return windowsFilter;
    QString text = windowsFilter.left(bar).trimmed();
    if (text.endsWith(QLatin1Char(')')) && text.contains(QLatin1Char('(')))
        text = text.left(text.lastIndexOf(QLatin1Char('('))).trimmed();
    const QString pattern = windowsFilter.mid(bar + 1).trimmed();
    QStringList patterns = {pattern, pattern.toUpper(), pattern.toLower()};
    patterns.removeDuplicates();
    return QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' ')));
}

QString defaultFileDialog(const TEventFileDialogRequest &r)
{
    QFileDialog dialog(nullptr, r.title, r.folder, qtFilter(r.filter));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Proposed with its extension: the event's database folder carries the
    // bare name, and the dialog would step into it.
    if (!r.proposedName.isEmpty())
        dialog.selectFile(WithDefaultExtension(r.proposedName, r.filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    return r.save ? WithDefaultExtension(chosen, r.filter) : chosen;
}

bool isNewEventName(const QString &path) { return ExtractName(path) == NewEventName; }

bool hasFolderPart(const QString &path) { return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\')); }
} // namespace

TEventFileDialog EventFileDialog = defaultFileDialog;

QString WithDefaultExtension(const QString &path, const QString &filter)
{
    const int star = filter.lastIndexOf(QLatin1Char('*'));
    const QString ext = star < 0 ? QString() : filter.mid(star + 1).trimmed();
    if (path.isEmpty() || ext.isEmpty() || path.endsWith(ext, Qt::CaseInsensitive))
        return path;
    return path + ext;
}

TMyMainForm::TMyMainForm(QWidget *parent) : QMainWindow(parent) {}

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
    StartFolder = QDir::currentPath();
    changeToProgramFolder();

    if (ReadAppConfig() && !AppConfig.LastFile1.trimmed().isEmpty())
        EventBasePath = AppConfig.LastFile1;

    if (!StartEventName.isEmpty()) {
        if (QFileInfo::exists(StartEventName + EventFileExt))
            EventBasePath = StartEventName;
        else {
            const QString inData = GetDataFolder() + QLatin1Char('/') + ExtractName(StartEventName);
            if (QFileInfo::exists(inData + EventFileExt))
                EventBasePath = inData;
        }
    }
    if (FolderExists(GetDataFolder()))
        QDir::setCurrent(GetDataFolder());

    if (!AppConfig.LoadLastFile) {
        NewEvent(NewEventName, true);
    } else {
        const bool workFilesLeft = QFileInfo::exists(EventBasePath + GetMainTempFileExt());
        WriteLog(QStringLiteral("MyApp.FormCreate() AktFile: ") + EventBasePath, 0);
        WriteLog(QStringLiteral("MyApp.FormCreate() DataDir: ") + GetDataFolder(), 0);

        if (!hasFolderPart(EventBasePath)) {
            const QString name = EventBasePath;
            if (QFileInfo::exists(QDir::currentPath() + QLatin1Char('/') + name + EventFileExt))
                EventBasePath = QDir::currentPath() + QLatin1Char('/') + name;
            WriteLog(QStringLiteral("MyApp.FormCreate()1 AktFile: ") + EventBasePath, 0);
            if (QFileInfo::exists(GetDataFolder() + QLatin1Char('/') + name + EventFileExt))
                EventBasePath = GetDataFolder() + QLatin1Char('/') + name;
            WriteLog(QStringLiteral("MyApp.FormCreate()2 AktFile: ") + EventBasePath, 0);
        }
        const bool eventFileFound = QFileInfo::exists(EventBasePath + EventFileExt);
        OpenFromWorkFiles = false;

        if (!LanMode && workFilesLeft)
            OpenFromWorkFiles =
                MyMessageDlg(QString(),
                             GetLangText(QStringLiteral("Poslední ukončení programu nebylo korektní, otevřít data z "
                                                        "pracovních souborů ? Doporučeno."),
                                         QStringLiteral("Last application closing was not correct. Open data from "
                                                        "temporary files? Reccomended")),
                             mtConfirmation, mbYes | mbNo)
                == mrYes;

        bool open;
        if (OpenFromWorkFiles)
            open = true;
        else if (!LanMode)
            open = eventFileFound;
        else
            open = workFilesLeft || eventFileFound;
        if (open && !OpenFromWorkFiles && !CanIInitData(EventBasePath + EventFileExt))
            open = false;

        if (open)
            OpenEvent(EventBasePath + EventFileExt, false, false, OpenFromWorkFiles);
        else
            NewEvent(NewEventName, true);
    }
    changeToProgramFolder();
    MainFormReady = true;
}

void TMyMainForm::FormDestroy()
{
    DoneData(SaveOnClose);
    AppConfig.LastFile1 = EventBasePath.left(255);
    QDir::setCurrent(UserFolder());
    try {
        WriteAppConfig();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("MyApp.FormDestroy: ") + QString::fromUtf8(e.what()), 1);
    }
    QDir::setCurrent(StartFolder);
}

bool TMyMainForm::CreateNewData(const QString &, bool) { return false; }

bool TMyMainForm::InitData()
{
    if (!DataLoaded)
        DataModified = false;
    return true;
}

void TMyMainForm::DoneData(bool) {}

bool TMyMainForm::AskSaveBeforeClosing()
{
    int answer = mrNo;
    if (DataModified)
        answer = MyMessageDlg(QStringLiteral("VESK"),
                              GetLangText(QStringLiteral("Uložit data před ukončením ?"),
                                          QStringLiteral("Save data before closing?")),
                              mtConfirmation, mbYes | mbNo | mbCancel);
    SaveOnClose = answer == mrYes;
    return answer != mrCancel;
}

void TMyMainForm::RefreshAfterOpen()
{
    ShowCaption();
    AfterOpenData();
}

void TMyMainForm::OpenEvent(QString fileName, bool askSave, bool checkCanOpen, bool fromWorkFiles)
{
    if (askSave && !AskSaveBeforeClosing())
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
            OpenFromWorkFiles = true;
        } else {
            request.filter = EventFileFilter + QStringLiteral(" |*") + EventFileExt;
            request.title = openTitle;
        }
        fileName = EventFileDialog ? EventFileDialog(request) : QString();
        if (fileName.isEmpty()) {
            // A cancelled emergency open leaves the next open a normal one.
            if (fromWorkFiles)
                OpenFromWorkFiles = false;
            changeToProgramFolder();
            return;
        }
    }
    if (!QFileInfo::exists(fileName) && !OpenFromWorkFiles) {
        const bool sharedOpen = LanMode && QFileInfo::exists(RemoveExtension(fileName) + GetMainTempFileExt());
        if (!sharedOpen) {
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Soubor %s nebyl nalezen."), QStringLiteral("File %s not found. "))
                             .replace(QStringLiteral("%s"), fileName),
                         mtConfirmation, mbOK);
            NewEvent(fileName, askSave);
            changeToProgramFolder();
            return;
        }
    }
    if (checkCanOpen && !CanIInitData(fileName)) {
        changeToProgramFolder();
        return;
    }
    DoneData(SaveOnClose);
    EventBasePath = RemoveExtension(fileName);
    if (InitData())
        RefreshAfterOpen();
    else
        NewEvent(NewEventName, false);
    changeToProgramFolder();
}

bool TMyMainForm::NewEvent(const QString &name, bool askSave)
{
    if (MainFormReady && askSave && !AskSaveBeforeClosing())
        return false;
    changeToDataFolder();
    QString base = RemoveExtension(name);
    if (base == NewEventName)
        base = QDir::currentPath() + QLatin1Char('/') + NewEventName;
    bool created = false;
    if (CreateNewData(base, MainFormReady && SaveOnClose)) {
        EventBasePath = base;
        InitData();
        RefreshAfterOpen();
        created = true;
    }
    changeToProgramFolder();
    return created;
}

void TMyMainForm::BackupEventFile()
{
    const QString eventFile = EventBasePath + EventFileExt;
    if (!QFileInfo::exists(eventFile))
        return;
    // One backup generation: the previous event file replaces the old backup.
    RenameReplace(eventFile, EventBasePath + BackupFileExt);
}

void TMyMainForm::SaveEvent(const QString &name, int backupMode)
{
    if (!CheckSingleClient())
        return;
    if (backupMode == 1 || (backupMode == 2 && AppConfig.Backup))
        BackupEventFile();
    if (isNewEventName(name))
        SaveEventAs();
    else
        SaveData(name);
}

bool TMyMainForm::SaveEventAs()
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
    for (;;) {
        request.proposedName = RemoveExtension(ExtractName(name));
        name = EventFileDialog ? EventFileDialog(request) : QString();
        if (name.isEmpty() || TestDataFileName(name))
            break;
    }
    bool saved = false;
    if (!name.isEmpty()) {
        const QString base = RemoveExtension(name);
        // A failed write keeps the event under its old name.
        if (TestDataFileName(base + EventFileExt) && SaveData(base)) {
            EventBasePath = base;
            ShowCaption();
            saved = true;
        }
    }
    changeToProgramFolder();
    return saved;
}

} // namespace vesk
