#pragma once
// Base of the main window: the life cycle of the open event (choose the first
// event, open, new, save, save as, backup, the question before closing). It
// knows events only by name; the descendant owns their data.
#include <QMainWindow>
#include <QString>
#include <functional>

namespace vesk {

// Path of the event to open at start, without extension (at most 255).
extern QString StartEventName;
// False until the main window's creation has opened the first event.
extern bool MainFormReady;
// The current folder when the program started.
extern QString StartFolder;
// "Storno" / "Cancel" for the option dialogs.
extern QString CancelCaption;

// The file dialogs of the event commands. Answers the chosen path or "" when
// cancelled; tests put in their own.
struct TEventFileDialogRequest {
    bool save = false;
    QString title;
    QString filter;
    QString folder;
    QString proposedName;
};
using TEventFileDialog = std::function<QString(const TEventFileDialogRequest &request)>;
extern TEventFileDialog EventFileDialog;
// A name chosen in the save dialog gets the filter's extension ("... |*.VESK")
// unless it ends with it already, as the default extension of the Windows
// dialog did: "my.event" becomes "my.event.VESK".
QString WithDefaultExtension(const QString &path, const QString &filter);

class TMyMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMyMainForm(QWidget *parent = nullptr);

    bool DataLoaded = false;
    bool OpenFromWorkFiles = false;
    bool SaveOnClose = true;
    // Set when the last save could not write the event file: closing then
    // keeps the working files, the only up-to-date copy, for recovery.
    bool LastSaveFailed = false;

    virtual void FormCreate();
    virtual void FormDestroy();
    virtual bool CreateNewData(const QString &name, bool saveOld);
    virtual void AfterOpenData() {}
    virtual bool InitData();
    virtual bool TestDataFileName(const QString &name) = 0;
    virtual bool CanIInitData(const QString &fileName) = 0;
    virtual void DoneData(bool save);
    // False when the event could not be written (the descendant has said why).
    virtual bool SaveData(const QString &name) = 0;
    virtual void ShowCaption() = 0;
    virtual QString GetMainTempFileExt() = 0;

    // False only when the user cancelled; sets SaveOnClose from the answer.
    bool AskSaveBeforeClosing();
    void RefreshAfterOpen();
    void OpenEvent(QString fileName, bool askSave, bool checkCanOpen, bool fromWorkFiles);
    bool NewEvent(const QString &name, bool askSave);
    void BackupEventFile();
    void SaveEvent(const QString &name, int backupMode);
    bool SaveEventAs();

protected:
    void changeToDataFolder();
    void changeToProgramFolder();
};

} // namespace vesk
