// The main window's side of the event life cycle: open (the data through
// OpenEventData, then the stage and the menus), close, save, new event,
// caption, close of the window.
#include "shell/MainForm.h"

#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapForm.h"
#include "datastore/Comments.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventOpen.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"
#include "maps/MapLines.h"
#include "results/ClassRankLists.h"
#include "shell/ServerLogin.h"
#include "shell/ShellPorts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace vesk {

// std::exit runs static destructors and atexit handlers but does not unwind the stack, so local
// objects of the calling functions are not destroyed. The exit code is passed through unchanged.
std::function<void(int exitCode)> DefaultEndProgram()
{
    return [](int exitCode) { std::exit(exitCode); };
}

namespace {

// EInOutError carries its text as a QString, which is taken as it is. Any other exception gives
// only the bytes of what(), decoded here in the local 8-bit encoding.
QString exceptionText(const std::exception &e)
{
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return io->message();
    return QString::fromLocal8Bit(e.what());
}

void log(const QString &text, int level = 2) { WriteLog(text, level); }

} // namespace

// Swaps whatever follows the third character for F: a work extension of ".ab1" would give ".abF".
// CanIInitData appends the result directly to a name without its extension.
QString TMainForm::GetMainTempFileExt() { return WorkFileExt().left(3) + QLatin1Char('F'); }

// Three checks can refuse a name: path length, dots in the file name, and a folder that cannot be
// written. "race.x" has one dot and passes, "race.1.x" has two and is refused with a message.
bool TMainForm::TestDataFileName(const QString &name)
{
    int allowed = 0;
    // The length verdict is only kept here and returned at the end, so a name that fails it still
    // goes through the dot and folder checks.
    bool ok = CheckPathLength(name, allowed, true);
    // Only the file name may not hold a second dot: folders on Linux often do.
    if (ExtractName(name).count(QLatin1Char('.')) > 1) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Tečka \".\" není přípustný znak"), QStringLiteral("Dot \".\" is not valid character"))
                         + QLatin1Char('\n')
                         + GetLangText(QStringLiteral("ve jménu nebo cestě souboru závodu"), QStringLiteral("in name or path of event file")),
                     mtError, mbOK);
        return false;
    }
    // Both separators count as a folder. A bare file name has none, so the write check is skipped
    // for it.
    const bool hasFolder = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
    if (hasFolder && !CheckFolderWritable(ExtractFolder(name)))
        return false;
    return ok;
}

// Answers whether InitData may be tried on this name. The name check comes first in every case;
// the two early answers of true then skip CanIInitDataCourse, and an exception is shown to the
// user and counts as a refusal.
bool TMainForm::CanIInitData(const QString &fileName)
{
    try {
        log(QStringLiteral("CanIInitData: delka:%1 %2").arg(fileName.size()).arg(fileName), 3);
        if (!TestDataFileName(fileName))
            return false;
        // Another computer has this event open when its working file exists.
        if (LanMode && QFileInfo::exists(RemoveExtension(fileName) + GetMainTempFileExt()))
            return true;
        // Working files are opened as they are, without the event file.
        if (!LanMode && OpenFromWorkFiles)
            return true;
        return CanIInitDataCourse(fileName, true);
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QStringLiteral("CanIInitData()  ") + ExceptionClassName(e) + exceptionText(e), mtCustom, mbOK);
        return false;
    }
}

bool TMainForm::InitData()
{
    // A repeated call while an event is loaded changes nothing, so switching to another event
    // needs DoneData first.
    if (DataLoaded)
        return true;
    bool result = false;
    try {
        log(QStringLiteral("MainForm.Initdata BEGIN"));
        TMyMainForm::InitData();
        log(QStringLiteral("MainForm.Initdata: after inherited"));
        // A server that wants a password the keyring lacks asks for it here;
        // without one the open below reports the server's answer.
        EnsureEventServerLogin(
            [this](const TServerPasswordRequest &request, QString &password) {
                return ExecServerPasswordDialog(request, password, this);
            });
        // Set only after the password dialog, which therefore keeps the normal cursor. Qt stacks
        // override cursors, so each set needs exactly one restore; the guard does it on leaving
        // the try block, and on an exception that happens before the handler shows its message.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct CursorBack {
            ~CursorBack() { QApplication::restoreOverrideCursor(); }
        } cursorBack;
        QString workFilesFault;
        const TEventOpenFault fault = OpenEventData(EventBasePath, OpenFromWorkFiles, &workFilesFault);
        // A fault of another kind just leaves the result false; DataLoaded is already false then,
        // because of the return at the top.
        if (fault == TEventOpenFault::Tables || fault == TEventOpenFault::WorkFiles) {
            SaveOnClose = false;
            DataLoaded = false;
        }
        if (fault == TEventOpenFault::WorkFiles)
            WorkFilesFault = workFilesFault;
        if (fault == TEventOpenFault::None) {
            // The request to open from working files is used up by a successful open, so the next
            // event goes through the normal check in CanIInitData. A failed open leaves it set.
            OpenFromWorkFiles = false;
            DataLoaded = true;
            RebuildLinePointKeys();
            log(QStringLiteral("MainForm.Initdata: after Lines reading"));
            SelectStage(CurrentStage, true);
            RebuildRecentFilesMenu();
            SetReadCardsCaption(PunchingSystem());
            result = true;
        }
    } catch (const std::exception &e) {
        MyMessageDlg(QString(),
                     QStringLiteral("InitData()  ") + ExceptionClassName(e) + QStringLiteral(" | ") + QStringLiteral(" | ")
                         + exceptionText(e),
                     mtCustom, mbOK);
        log(QStringLiteral("MainForm.Initdata: ") + ExceptionClassName(e), 1);
        result = false;
        // Files left open would stop the new event that takes this one's place.
        try {
            // Closing can throw as well. That is only logged, so the caller still gets false
            // instead of a second exception.
            CloseAllIndexFiles();
            CloseFiles();
        } catch (const std::exception &closing) {
            log(QStringLiteral("MainForm.Initdata: ") + exceptionText(closing), 1);
        }
        DataLoaded = false;
    }
    log(QStringLiteral("MainForm.Initdata: END"));
    return result;
}

// Saving comes before the files are closed, and deleting them comes after. There is no return
// value: callers learn of a failed save from LastSaveFailed.
void TMainForm::DoneData(bool save)
{
    if (!DataLoaded)
        return;
    TMyMainForm::DoneData(save);
    FreeClassRankLists();
    if (LanMode)
        TFLAG::SaveEventRecord();
    LastSaveFailed = false;
    // Nothing saved (a cancelled Save as, a refusal): the working files stay.
    if (save && !SaveEvent(EventBasePath, 2))
        LastSaveFailed = true;
    CloseAllIndexFiles();
    CloseFiles();
    if (LastSaveFailed)
        log(QStringLiteral("MainForm.DoneData: save failed, working files kept"), 1);
    else if (!LanMode)
        DeleteEventFiles(EventBasePath);
    CommentsManager().Clear();
    if (TMapForm *map = MapWindowForm())
        map->RemoveCommentControls();
    RefreshCommentList();
    DataLoaded = false;
}

// Saves under the current name or a new one. An exception does not leave this method from the
// saving steps: it becomes a message, LastSaveFailed and a false result.
bool TMainForm::SaveData(const QString &name, const QString &backup)
{
    bool saved = false;
    try {
        // The map view and the settings record are written before packing, so that the packed
        // event file can include them.
        SaveMapView();
        TFLAG::SaveEventRecord();
        PackEventFiles(name, backup);
        // Only a save under another name moves the working files. They are closed before the
        // rename, and EventBasePath must keep the old name until the old files have been deleted.
        if (name != EventBasePath) {
            CloseFiles();
            RenameEventFiles(EventBasePath, name);
            // Saved, and the working files are at the new name: old ones in a
            // folder that cannot be written stay there.
            try {
                DeleteEventFiles(EventBasePath);
            } catch (const std::exception &e) {
                log(QStringLiteral("MainForm.SaveData: ") + exceptionText(e), 1);
            }
            EventBasePath = name;
            // The file assignments follow EventBasePath, so they are renewed after it changes and
            // before OpenEventData below.
            AssignEventFiles();
        }
        saved = true;
        LastSaveFailed = false;
    } catch (const std::exception &e) {
        // The old event file stays as it was; the working files stay open.
        LastSaveFailed = true;
        log(QStringLiteral("MainForm.SaveData: ") + exceptionText(e), 1);
        MyMessageDlg(QString(), exceptionText(e), mtError, mbOK);
    }
    // Reached after success and failure alike, because the branch for a new name has closed the
    // files.
    OpenEventData();
    // Writing the settings record marked the data changed; saved, they are not.
    if (saved)
        DataModified = false;
    return saved;
}

// Closes the current event, if one is loaded, then builds an empty one under the new name, packs
// it and opens it. The steps depend on this order, as DoneData still needs the old EventBasePath.
bool TMainForm::CreateNewData(const QString &name, bool saveOld)
{
    try {
        DoneData(saveOld);
        std::unique_ptr<TFLAG> flag = std::make_unique<TFLAG>();
        EventBasePath = RemoveExtension(name);
        AssignEventFiles();
        CreateEventData();
        // When Save reports false, the record is appended instead. AppendRecord receives only the
        // record kind, so the values have to be in the buffer first.
        if (!flag->Save()) {
            flag->StoreToBuffer();
            AppendRecord(rkEvent);
        }
        PackEventFiles(name);
        OpenEventData();
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Creating new file: %1").arg(exceptionText(e)) + QStringLiteral("\n--> ")
            + GetLangText(QStringLiteral("Toto nastane pokud se pokoušíte vytvořit nový soubor podruhé. VESK bude nyní "
                                         "ukončen, spustťe jej poté prosím znovu."),
                          QStringLiteral("This happens if you try creating a new file second time. VESK will be closed "
                                         "now, please start it after again."));
        log(text, 1);
        MyMessageDlg(QString(), text, mtCustom, mbOK);
        ShellPorts.EndProgram(1);
        // Matters when the EndProgram hook returns instead of ending the process.
        return false;
    }
    return true;
}

void TMainForm::ShowCaption()
{
    QString caption = LanMode ? QStringLiteral("LAN ") : QString();
    QString path = EventBasePath;
    path.replace(QStringLiteral("Program Files\\Vesklan"), QStringLiteral("P.F.\\V.Kln."));
    // The slash in the comparison keeps a sibling folder from matching: with home "/home/u",
    // "/home/u/race" becomes "~/race" but "/home/u2/race" stays whole. The size test leaves out a
    // home that is empty or just "/".
    const QString home = QDir::homePath();
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        path = QLatin1Char('~') + path.mid(home.size());
    caption += path;
    // The stage is named only when the event has at least two; stage 2 adds " 2.Stage " in
    // English.
    if (StageCount() >= 2)
        caption += QStringLiteral(" %1.").arg(CurrentStage) + GetLangText(QStringLiteral("Etapa"), QStringLiteral("Stage"))
            + QLatin1Char(' ');
    caption += QLatin1Char(' ');
    switch (ReleaseStage) {
    case 0:
        caption += QStringLiteral("| !TEST! ") + GetLangText(QStringLiteral("VERZE"), QStringLiteral("VERSION"));
        break;
    case 1:
        caption += QStringLiteral("| !PROTOTYPE!");
        break;
    case 2:
        caption += QStringLiteral("| BETA ") + GetLangText(QStringLiteral("VERZE"), QStringLiteral("VERSION"));
        break;
    // Any other value adds no version mark.
    default:
        break;
    }
    setWindowTitle(caption);
}

} // namespace vesk
