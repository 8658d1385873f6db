#pragma once
// Everything the logic may ask of the user: message boxes (with an unattended
// mode for the self-tests), the input box, progress, the file and folder
// choosers, the information box the user can silence and waits that keep
// events flowing. Each is a replaceable hook with a default that needs no
// window: the logic links and runs without widgets, the widgets library puts
// in the real windows at start-up (InstallUiPrompts) and tests put in their own.
#include <QString>
#include <functional>

namespace vesk {

// On only while a self-test runs; message boxes then answer by themselves.
extern bool SelfTestMode;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set flags; combine with |.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// A replaceable routine with its default (the real box, the real player...).
template <class F>
class THook {
public:
    explicit THook(F fallback) : m_fallback(fallback), m_current(std::move(fallback)) {}
    // Puts fresh in place, the default when fresh is empty; returns the one replaced.
    F Replace(F fresh)
    {
        F old = std::move(m_current);
        m_replaced = bool(fresh);
        m_current = fresh ? std::move(fresh) : m_fallback;
        return old;
    }
    // A new default; it takes effect at once unless a replacement is in place.
    void SetFallback(F fallback)
    {
        m_fallback = std::move(fallback);
        if (!m_replaced)
            m_current = m_fallback;
    }
    template <class... A>
    auto operator()(A &&...args) const
    {
        return m_current(std::forward<A>(args)...);
    }

private:
    F m_fallback;
    F m_current;
    bool m_replaced = false;
};

// --- message boxes

// Shows a message (or answers it) and returns the modal result.
using MessageDlgAnswerer = std::function<int(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                                             TMsgDlgButtons buttons, int helpCtx)>;

// Replaces the answerer used outside SelfTestMode (tests put in their own).
// An empty function restores the installed box: the real one once the
// widgets library has started, else the log. Returns the previous answerer.
MessageDlgAnswerer SetMessageDlgAnswerer(MessageDlgAnswerer answerer);

// The answer SelfTestMode gives: the first button present of Yes, No, OK,
// Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll; 0 for none.
int AutoMessageAnswer(TMsgDlgButtons buttons);

// caption is not shown; the box carries the application's title.
int MyMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                 int helpCtx = 0);
// MyMessageDlg while the debug-messages switch is on, else 0.
int DebugMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx = 0);

// The Yes/No/Cancel box in the program's languages. Result 6 Yes, 7 No,
// 2 Cancel or closing.
int ConfirmationDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx);
MessageDlgAnswerer SetConfirmationAnswerer(MessageDlgAnswerer answerer);

// --- input box

// The input box; true when accepted, value is changed only then.
bool MyInputQuery(const QString &caption, const QString &prompt, QString &value);
// Answers the input box in place of the installed one (tests); an empty
// function restores it. Returns the previous answerer.
using InputQueryAnswerer = std::function<bool(const QString &caption, const QString &prompt, QString &value)>;
InputQueryAnswerer SetInputQueryAnswerer(InputQueryAnswerer answerer);

// --- information box

// Shows text unless [InformationDialogs] key is 1; ticking "do not show
// again" writes 1 there.
void ShowInformation(const QString &text, const QString &key);
// Shows the text and tells whether the user asked not to see it again.
using InformationShower = std::function<bool(const QString &text)>;
InformationShower SetInformationShower(InformationShower shower);

// --- progress

// The application's hint (the main window's status line shows it).
QString ApplicationHint();
void SetApplicationHint(const QString &hint);

enum class TProgressEvent { Start, Step, Stop };
// Shows the progress: Start with the text and the maximum, Step with the
// position, Stop. The main window's status bar shows it; headless, nothing.
using ProgressDisplay = std::function<void(TProgressEvent event, const QString &text, int value)>;
ProgressDisplay SetProgressDisplay(ProgressDisplay display);

void ProgressStart(const QString &text, int max);
void ProgressStep(int position);
void ProgressStop();

// Hides the progress however the work that showed it ends.
struct TProgressGuard {
    TProgressGuard() = default;
    TProgressGuard(const TProgressGuard &) = delete;
    TProgressGuard &operator=(const TProgressGuard &) = delete;
    ~TProgressGuard() { ProgressStop(); }
};

// --- file and folder choosers

struct TFileDialogRequest {
    QString title;
    QString fileName;
    // The filter as the callers write it: "Text|*.txt|All files|*.*".
    QString filter;
    QString folder;
    bool save = false;
};
// Shows the dialog and gives the chosen file in fileName; false on cancel.
using FileDialogRunner = std::function<bool(const TFileDialogRequest &request, QString &fileName)>;
// Replaces the installed dialog (tests); empty restores it. Returns the old one.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)", pairs joined by ";;".
QString QtFileFilter(const QString &filter);
// The extension of the first "*." pattern unless the filter holds "*.*".
QString DefaultExtension(const QString &filter);

// The dialog alone: the name comes back as chosen, with no extension added
// and no overwrite question.
bool RunFileDialog(const TFileDialogRequest &request, QString &fileName);
// Adds the filter's extension to a chosen name without one and asks before
// overwriting when saving.
bool ExecuteFileDialog(const QString &title, QString &fileName, const QString &filter, const QString &folder,
                       bool save);
// text: in the filter, out the chosen file or "".
bool FileDialogInDir(const QString &title, QString &text, const QString &folder, bool save);
bool FileDialog(const QString &title, QString &text, bool save);
bool OpenFileDialog(const QString &title, QString &text);
bool CheckOverwrite(const QString &fileName);
bool ConfirmOverwrite(const QString &fileName);

// Chooses a folder, starting in startFolder; "" when cancelled.
using FolderChooser = std::function<QString(const QString &caption, const QString &startFolder)>;
FolderChooser SetFolderChooser(FolderChooser chooser);
QString ChooseFolder(const QString &caption, const QString &startFolder);

// --- the rest

// Tests the folder for writing and shows the error box when it fails.
bool CheckFolderWritable(const QString &folder);

// Returns after the time has passed, processing events meanwhile.
void WaitSeconds(double seconds);

// The defaults the widgets library installs: the hooks above restore these
// when given an empty function. Called by InstallUiPrompts.
void SetDefaultPrompts(MessageDlgAnswerer box, MessageDlgAnswerer confirmation, InputQueryAnswerer input,
                       InformationShower information, ProgressDisplay progress, FileDialogRunner files,
                       FolderChooser folders);

} // namespace vesk
