/*
 * Routes every question, notice, progress report and file or folder choice through replaceable
 * hooks, so this code needs no widgets library. Each hook starts with a routine that shows
 * nothing; SetDefaultPrompts changes the fallbacks, and the single Set routines replace one hook.
 * The public calls add the shared rules around the hooks: automatic answers in self-test mode,
 * remembered notices, file extensions and the overwrite question. File choices pass through
 * ExecuteFileDialog to RunFileDialog, and a save ends in CheckOverwrite.
 */
#include "foundation/Prompts.h"

#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/FoundationNotifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdint>

namespace vesk {

// While true, message and confirmation boxes answer themselves and notices are skipped; input,
// file and folder hooks are still called.
bool SelfTestMode = false;

namespace {

// Without the widgets library no box can be shown: the text goes to the log
// and nothing is answered.
int LogBox(const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int)
{
    WriteLog(QStringLiteral("MyMessageDlg without a window: ") + msg, 1);
    return mrNone;
}

// Passing confirmations on to MyMessageDlg means that an answerer set for message boxes gets them
// too, unless confirmations have their own.
int BoxAsConfirmation(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                      int helpCtx)
{
    return MyMessageDlg(caption, msg, dlgType, buttons, helpCtx);
}

bool NoInput(const QString &, const QString &, QString &)
{
    return false;
}

bool LogInformation(const QString &text)
{
    WriteLog(QStringLiteral("ShowInformation without a window: ") + text, 1);
    return false;
}

void NoProgressDisplay(TProgressEvent, const QString &, int) {}

bool NoFileDialog(const TFileDialogRequest &, QString &)
{
    return false;
}

QString NoFolder(const QString &, const QString &)
{
    return QString();
}

THook<MessageDlgAnswerer> Answerer(LogBox);
THook<MessageDlgAnswerer> ConfirmationAnswerer(BoxAsConfirmation);
THook<InputQueryAnswerer> InputAnswerer(NoInput);
THook<InformationShower> Information(LogInformation);
THook<ProgressDisplay> Progress(NoProgressDisplay);
THook<FileDialogRunner> Runner(NoFileDialog);
THook<FolderChooser> Folders(NoFolder);

// Order of the automatic answer.
constexpr std::pair<TMsgDlgBtn, int> kAutoOrder[] = {
    {mbYes, mrYes},     {mbNo, mrNo},   {mbOK, mrOk},           {mbCancel, mrCancel},     {mbAbort, mrAbort},
    {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll},
};

} // namespace

// An empty argument brings back the windowless routine for that hook, so a hook is never left
// without something to call.
void SetDefaultPrompts(MessageDlgAnswerer box, MessageDlgAnswerer confirmation, InputQueryAnswerer input,
                       InformationShower information, ProgressDisplay progress, FileDialogRunner files,
                       FolderChooser folders)
{
    Answerer.SetFallback(box ? std::move(box) : MessageDlgAnswerer(LogBox));
    ConfirmationAnswerer.SetFallback(confirmation ? std::move(confirmation) : MessageDlgAnswerer(BoxAsConfirmation));
    InputAnswerer.SetFallback(input ? std::move(input) : InputQueryAnswerer(NoInput));
    Information.SetFallback(information ? std::move(information) : InformationShower(LogInformation));
    Progress.SetFallback(progress ? std::move(progress) : ProgressDisplay(NoProgressDisplay));
    Runner.SetFallback(files ? std::move(files) : FileDialogRunner(NoFileDialog));
    Folders.SetFallback(folders ? std::move(folders) : FolderChooser(NoFolder));
}

// --- message boxes

MessageDlgAnswerer SetMessageDlgAnswerer(MessageDlgAnswerer answerer)
{
    return Answerer.Replace(std::move(answerer));
}

// The table order decides, not the order in which the caller names the buttons: mbCancel with mbNo
// gives mrNo, and adding mbYes gives mrYes. An empty set gives mrNone.
int AutoMessageAnswer(TMsgDlgButtons buttons)
{
    for (const auto &[btn, result] : kAutoOrder)
        if (buttons & btn)
            return result;
    return mrNone;
}

int MyMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                 int helpCtx)
{
    if (SelfTestMode)
        return AutoMessageAnswer(buttons);
    return Answerer(caption, msg, dlgType, buttons, helpCtx);
}

int DebugMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx)
{
    if (!DebugMessages)
        return mrNone;
    return MyMessageDlg(caption, msg, dlgType, buttons, helpCtx);
}

MessageDlgAnswerer SetConfirmationAnswerer(MessageDlgAnswerer answerer)
{
    return ConfirmationAnswerer.Replace(std::move(answerer));
}

int ConfirmationDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx)
{
    // Only Yes, No and Cancel count here, so a set holding just mbOK gives mrNone, where
    // MyMessageDlg would give mrOk.
    if (SelfTestMode)
        return AutoMessageAnswer(buttons & (mbYes | mbNo | mbCancel));
    return ConfirmationAnswerer(caption, msg, dlgType, buttons, helpCtx);
}

// --- input box

InputQueryAnswerer SetInputQueryAnswerer(InputQueryAnswerer answerer)
{
    return InputAnswerer.Replace(std::move(answerer));
}

bool MyInputQuery(const QString &caption, const QString &prompt, QString &value)
{
    // The hook edits a copy, so a cancelled input leaves the caller's value as it was.
    QString answer = value;
    if (!InputAnswerer(caption, prompt, answer))
        return false;
    value = answer;
    return true;
}

// --- information box

InformationShower SetInformationShower(InformationShower shower)
{
    return Information.Replace(std::move(shower));
}

void ShowInformation(const QString &text, const QString &key)
{
    const QString section = QStringLiteral("InformationDialogs");
    // A stored 1 under this key silences the notice for good; a missing entry reads as 0 and lets
    // it through.
    if (ReadAppIniInteger(section, key, 0) == 1)
        return;
    // Self-tests run unattended: no window that waits for a click.
    if (SelfTestMode)
        return;
    // The hook's true result means the notice is not to come again. The windowless routine returns
    // false, so a text that was only logged stays due.
    if (Information(text))
        WriteAppIniBool(section, key, true);
}

// --- progress

namespace {
QString g_hint;
} // namespace

QString ApplicationHint()
{
    return g_hint;
}

void SetApplicationHint(const QString &hint)
{
    // Stored before the signal goes out, so a listener that calls ApplicationHint gets the new
    // text.
    g_hint = hint;
    emit FoundationNotifier().ApplicationHintChanged();
}

ProgressDisplay SetProgressDisplay(ProgressDisplay display)
{
    return Progress.Replace(std::move(display));
}

void ProgressStart(const QString &text, int max)
{
    Progress(TProgressEvent::Start, text, max);
}

// The position travels in the same number that carries the maximum at Start.
void ProgressStep(int position)
{
    Progress(TProgressEvent::Step, QString(), position);
}

void ProgressStop()
{
    Progress(TProgressEvent::Stop, QString(), 0);
}

// --- file and folder choosers

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner)
{
    return Runner.Replace(std::move(runner));
}

// Turns "Maps|*.map;*.gif|All|*.*" into "Maps (*.map *.gif);;All (*.*)". A filter without "|" is
// returned unchanged, and a last name without its patterns is dropped.
QString QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return filter;
    QStringList pairs;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        pairs << parts[i].trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return pairs.join(QStringLiteral(";;"));
}

QString DefaultExtension(const QString &filter)
{
    // A filter that also admits all files forces no extension, even when it names others before.
    if (filter.contains(QLatin1String("*.*")))
        return QString();
    const qsizetype at = filter.indexOf(QLatin1String("*."));
    if (at < 0)
        return QString();
    // The whole extension: ".vesk" must not become ".ves".
    static const QRegularExpression ext(QStringLiteral("^[^\\s;|,)(*?.]+"));
    // The match stops at the first character that cannot belong to the extension: "Vesklan
    // (*.vesk)" gives "vesk", without the bracket.
    return ext.match(filter.mid(at + 2)).captured(0);
}

bool RunFileDialog(const TFileDialogRequest &request, QString &fileName)
{
    const QString current = QDir::currentPath();
    QString chosen;
    const bool chose = Runner(request, chosen);
    // A dialog may change the process's working folder, which would shift the meaning of relative
    // paths elsewhere, so it is put back whether or not a file was chosen.
    QDir::setCurrent(current);
    if (chose)
        fileName = chosen;
    return chose;
}

bool ExecuteFileDialog(const QString &title, QString &fileName, const QString &filter, const QString &folder,
                       bool save)
{
    const QString ext = DefaultExtension(filter);
    if (!RunFileDialog(TFileDialogRequest{title, fileName, filter, folder, save}, fileName))
        return false;
    // The extension goes on before the overwrite check, so the check sees the final name: "stage"
    // with a "*.vesk" filter is tested as "stage.vesk".
    if (!fileName.contains(QLatin1Char('.')) && !ext.isEmpty())
        fileName += QLatin1Char('.') + ext;
    // When the user declines to overwrite, the result is false although fileName already holds the
    // chosen name.
    return save ? CheckOverwrite(fileName) : true;
}

bool FileDialogInDir(const QString &title, QString &text, const QString &folder, bool save)
{
    // text brings the filter in and takes the file name out, so the filter is copied first. After
    // a cancel text is empty and the filter is gone from it.
    const QString filter = text;
    text.clear();
    return ExecuteFileDialog(title, text, filter, folder, save);
}

bool FileDialog(const QString &title, QString &text, bool save)
{
    return FileDialogInDir(title, text, QString(), save);
}

bool OpenFileDialog(const QString &title, QString &text)
{
    return FileDialog(title, text, false);
}

// An empty name is refused and a new file passes without a question; only an existing one asks the
// user.
bool CheckOverwrite(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (!QFileInfo::exists(fileName))
        return true;
    return ConfirmOverwrite(fileName);
}

bool ConfirmOverwrite(const QString &fileName)
{
    QString text = GetLangText(QStringLiteral("Soubor %s již existuje. Přepsat ?"),
                               QStringLiteral("File %s already exists. Overwrite it ?"));
    // Only the first "%s" is replaced, by position, so a "%s" within the file name itself stays. A
    // translation without the mark is shown as it stands.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, fileName);
    // Any result but mrYes counts as a refusal, including the mrNone that comes back when no box
    // can be shown.
    return MyMessageDlg(QString(), text, mtWarning, mbYes | mbNo) == mrYes;
}

FolderChooser SetFolderChooser(FolderChooser chooser)
{
    return Folders.Replace(std::move(chooser));
}

QString ChooseFolder(const QString &caption, const QString &startFolder)
{
    return Folders(caption, startFolder);
}

// --- the rest

bool CheckFolderWritable(const QString &folder)
{
    // The message only informs; the caller gets the result of this test whatever the box returns.
    const bool writable = IsFolderWritable(folder);
    if (!writable) {
        QString text = GetLangText(QStringLiteral("Složka  \"%s\"  nedovoluje zápis."),
                                   QStringLiteral("Folder  \"%s\"  does not allow writting"));
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, folder);
        MyMessageDlg(QString(), text, mtError, mbOK);
    }
    return writable;
}

void WaitSeconds(double seconds)
{
    // The limit is applied before the conversion, because a double beyond the range of int has no
    // defined result. 2.5 becomes 2500 ms, and waits above about 2147483 seconds are cut to the
    // largest int.
    const int ms = seconds > 0 ? int(std::min(seconds * 1000.0, double(INT32_MAX))) : 0;
    if (!QCoreApplication::instance()) { // no event loop to keep running: just wait
        if (ms > 0)
            QThread::msleep(ulong(ms));
        return;
    }
    // A zero or negative wait still lets the waiting events through once.
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // Events go on being handled during the wait, so other handlers can run before this call
    // returns; callers must not rely on state staying unchanged across it.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace vesk
