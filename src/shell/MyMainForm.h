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
    // Why the working files a crash left could not be opened, set by a failed
    // InitData: the open then offers the saved event in their place.
    QString WorkFilesFault;

    virtual void FormCreate();
    virtual void FormDestroy();
    virtual bool CreateNewData(const QString &name, bool saveOld);
    virtual void AfterOpenData() {}
    virtual bool InitData();
    virtual bool TestDataFileName(const QString &name) = 0;
    virtual bool CanIInitData(const QString &fileName) = 0;
    virtual void DoneData(bool save);
    // False when the event could not be written (the descendant has said why).
    // A backup name makes the old event file that backup as it is replaced.
    virtual bool SaveData(const QString &name, const QString &backup) = 0;
    virtual void ShowCaption() = 0;
    virtual QString GetMainTempFileExt() = 0;

    // False only when the user cancelled; sets SaveOnClose from the answer.
    bool AskSaveBeforeClosing();
    // The question before the open event is closed and, for a never-saved
    // event the user wants saved, the Save as dialog: false when either was
    // cancelled, and the event then stays open as it is.
    bool CanCloseEvent();
    // Asks whether to open the working files an unclean close left for the
    // event base (path without extension); false without asking when there
    // are none, in network mode and for the event open now.
    bool OfferRecovery(const QString &base);
    // The event file of base is missing but its backup is there: asks
    // whether to open the last saved copy and on Yes puts a copy of the
    // backup in its place. True when the event file is there now.
    bool OfferBackup(const QString &base);
    void RefreshAfterOpen();
    void OpenEvent(QString fileName, bool askSave, bool checkCanOpen, bool fromWorkFiles);
    bool NewEvent(const QString &name, bool askSave);
    // folder + "/NewEvent", or "NewEvent1", "NewEvent2"... when an event file,
    // a backup or working files of another event have that name.
    QString FreeNewEventBase(const QString &folder);
    // False when nothing was saved (refused, cancelled or failed).
    bool SaveEvent(const QString &name, int backupMode);
    // backupMode as for SaveEvent; the backup is made once a name is chosen.
    bool SaveEventAs(int backupMode = 0);

protected:
    void changeToDataFolder();
    void changeToProgramFolder();

private:
    // The name of the backup the next save of base may make, or "" when
    // there is none to make or the user keeps the old one.
    QString backupForSave(const QString &base, int backupMode);
    // The working files a crash left for base did not open (WorkFilesFault):
    // offers to discard them and open the saved event file, else puts them
    // aside, so that no later open asks for them again. True when an event
    // was opened in their place.
    bool offerSavedEventForDamagedWorkFiles(const QString &base);

    // FormCreate has asked the recovery question for the event it opens.
    bool m_recoveryAsked = false;
};

// "NewEvent", "NewEvent1"...: the names of events never saved under a name
// of their own.
bool IsNewEventName(const QString &path);

} // namespace vesk
