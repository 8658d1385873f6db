/*
 * Shares the open event through the online service and moves its event file and map between this
 * computer and the file store. The service keeps a record with names and versions,
 * TCloudFileManager carries the files, and the open event holds its own ID, code and versions, set
 * through SetOnlineEvent. An upload raises the local version and saves the event, then sends the
 * file, and updates the service's record last. Downloads need a record found by RefreshEventData,
 * since the local file name comes from it. Work that talks to the service runs inside guarded,
 * which turns an EServiceError into a message box and false.
 */
#include "online/OnlineEventStore.h"

#include "online/OnlinePorts.h"

#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"

#include <QFileInfo>

namespace vesk {

namespace {

void saveEvent()
{
    // Without a port nothing is saved and the caller goes on.
    if (OnlinePorts.SaveEvent)
        OnlinePorts.SaveEvent();
}

// Worked out afresh at each call, so it follows EventBasePath when another event is opened.
QString eventFile() { return EventFileName(EventBasePath); }

// Service errors end the action with their box.
template <class F>
bool guarded(const TProgressCallback &progress, F &&work)
{
    // Only EServiceError is handled here; other exceptions pass on to the caller. Calls may nest,
    // as when UploadEvent runs RefreshEventData: the inner one shows the box and the outer one
    // sees just false.
    try {
        return work();
    } catch (const EServiceError &e) {
        MyMessageDlg(QString(), e.message(), mtError, mbOK);
        if (progress)
            progress(QString(), false);
        return false;
    }
}

bool emailOrWarn(const QString &email)
{
    if (IsValidEmail(email))
        return true;
    MyMessageDlg(QString(), GetLangText(QStringLiteral("Email není platný"), QStringLiteral("Email is not valid")), mtWarning,
                 mbOK);
    return false;
}

QString mapTooLarge() { return GetLangText(QStringLiteral("Soubor mapy je příliš velký"), QStringLiteral("Map size too large")); }

} // namespace

bool IsValidEmail(const QString &email)
{
    // Blanks round the address do not count; the callers trim it again before it goes to the
    // service.
    const QString e = email.trimmed();
    return !e.isEmpty() && e.contains(QLatin1Char('@')) && e.contains(QLatin1Char('.'));
}

// Calls progress untested, so it must hold a function. On success the display is left busy for the
// next step to overwrite.
bool CheckServiceVersion(const TProgressCallback &progress)
{
    progress(QStringLiteral("Validating version..."), true);
    const QString required = GetMinimumVersion().trimmed();
    // An equal version passes. Parts compare as numbers, so a required 4.10 is newer than 4.9.
    if (CompareVersionTexts(required, VersionText) > 0) {
        const QString text = QStringLiteral("Version %1 is required. Please update your program").arg(required);
        MyMessageDlg(QString(), text, mtWarning, mbOK);
        progress(text, false);
        return false;
    }
    return true;
}

// Checks the version and the map first, then creates the event at the service, marks the open
// event as shared, and uploads the event file followed by the map, each with its record.
bool CreateSharedEvent(const QString &email, const QString &eventName, const QString &authorPassword,
                       const TProgressCallback &progress)
{
    if (OnlineEventId() != 0) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Tento soubor již existuje v Internetovém úložišti. Jdi do menu "
                                                "\"Závod\\Stáhnout nebo aktualizovat závod na Internetu\""),
                                 QStringLiteral("This file already exists in Internet storage. Go to menu \"Event\\Download "
                                                "or update event from the Internet\".")),
                     mtWarning, mbOK);
        return false;
    }
    // The open event becomes shared only once its files and their records
    // are all in the store; a step that fails takes its marks back.
    const quint16 oldId = OnlineEventId();
    const QString oldCode = OnlineEventCode();
    const int oldVersion = OnlineEventVersion();
    const int oldMapVersion = OnlineMapVersion();
    // Together these tell the guard what to do: nothing before the event is marked or after full
    // success, a rollback in between.
    bool created = false;
    bool marked = false;
    // Declared outside guarded, so it also runs after a service error has been caught and shown.
    // It saves again because the marks were already written to the event file; only the local
    // marks are taken back.
    const TScopeGuard undo([&] {
        if (created || !marked)
            return;
        SetOnlineEvent(oldId, oldCode, oldVersion, oldMapVersion);
        saveEvent();
    });
    // For a record update that returns false without a box of its own. It returns false itself so
    // that a step can end with it directly.
    const auto notCreated = [&progress](const QString &step) {
        progress(step, false);
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Sdílený závod nebyl vytvořen: "), QStringLiteral("The shared event was not created: ")) +
                         step,
                     mtError, mbOK);
        return false;
    };
    return guarded(progress, [&] {
        if (!CheckServiceVersion(progress))
            return false;
        QString map = CurrentMapFile();
        QString refused;
        // A map that may not be shared is merely dropped and the event is shared without it,
        // whereas one that is too large ends the action. Both are settled before the service
        // creates anything.
        if (!map.isEmpty() && !MapFileMayBeShared(map, refused)) {
            MyMessageDlg(QString(), refused, mtWarning, mbOK);
            map.clear();
        }
        if (!CheckMapFileSize(map)) {
            progress(mapTooLarge(), false);
            return false;
        }
        const QString code = MakeEventCode();
        const qint32 id = CreateOnlineEvent(code, authorPassword, eventName, email.trimmed(), QString());
        // The event keeps its ID in 16 bits with 0 meaning not shared, so only 1 to 65535 will do;
        // 65536 would be cut to 0 by the cast below.
        if (id < 1 || id > 0xFFFF) {
            progress(QString(), false);
            return false;
        }
        const bool withMap = !map.isEmpty() && QFileInfo(map).isFile();
        // Set before the marks are written, so that a failure while saving is rolled back too.
        marked = true;
        // The marks must be saved before the transfer: the uploaded file then carries the ID, code
        // and version 1 itself. Without a map its version stays as it was.
        SetOnlineEvent(quint16(id), code, 1, withMap ? 1 : OnlineMapVersion());
        saveEvent();

        TCloudFileManager files(id, code, progress);
        // TransferFile has shown its own message, so a plain false is enough here.
        if (!files.TransferFile(true, eventFile(), files.EventFileRemoteName()))
            return false;
        if (!SetOnlineEventData(id, QStringLiteral("event"), QFileInfo(eventFile()).completeBaseName(), 1, email.trimmed(),
                                QStringLiteral("date"), QStringLiteral("check")))
            return notCreated(QStringLiteral("Error updating event record."));
        progress(QStringLiteral("Event record updated."), false);
        if (withMap) {
            if (!files.TransferFile(true, map, files.MapFileRemoteName()))
                return false;
            if (!SetOnlineEventData(id, QStringLiteral("map"), QFileInfo(map).fileName(), 1, email.trimmed(),
                                    QStringLiteral("date"), QStringLiteral("check")))
                return notCreated(QStringLiteral("Error updating map record."));
            progress(QStringLiteral("Map record updated."), false);
        }
        // From here the guard leaves the marks in place, so this may only follow the last upload
        // and record.
        created = true;
        progress(QString(), false);
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Nový závod ID: %1 Kód: %2 byl vytvořen. Předejte tyto údajem lidem, se "
                                                "kterými chcete závod sdílet"),
                                 QStringLiteral("New event ID: %1 Code: %2 has been created. Pass this info to the people "
                                                "you want to share the event with"))
                         .arg(id)
                         .arg(code),
                     mtInformation, mbOK);
        return true;
    });
}

void TSharedEventSession::report(const QString &text, bool busy) const
{
    if (Progress)
        Progress(text, busy);
}

// Online and Loaded change only once the service has answered; a failed version check or a service
// error leaves the earlier record standing.
bool TSharedEventSession::RefreshEventData()
{
    return guarded(Progress, [&] {
        if (!CheckServiceVersion(Progress))
            return false;
        report(QStringLiteral("Reading event data..."), true);
        Online = GetOnlineEventData(Id, Code);
        // The answer must carry the ID that was asked for, and an Id of 0 never counts as found,
        // even if the answer holds 0 too.
        Loaded = Online.id == Id && Id != 0;
        if (!Loaded) {
            report(QStringLiteral("Event not found or incorrect code value."), false);
            return false;
        }
        report(QStringLiteral("Event data has been refreshed."), false);
        return true;
    });
}

bool TSharedEventSession::setRecord(const QString &type, const QString &fileName, int version, const QString &updated,
                                    const QString &failed)
{
    if (SetOnlineEventData(Id, type, fileName, version, Email.trimmed(), QStringLiteral("date"), QStringLiteral("check"))) {
        report(updated, false);
        // Reads the raised version back into Online, so that the next upload counts on from it.
        // Its result is ignored because the upload itself has succeeded.
        RefreshEventData();
        return true;
    }
    // The raised local version is kept: the file already lies in the store.
    report(failed, false);
    saveEvent();
    return false;
}

bool TSharedEventSession::UploadEvent()
{
    if (!emailOrWarn(Email))
        return false;
    return guarded(Progress, [&] {
        // The record is read again first, so that the comparison and the new version rest on what
        // the service holds now.
        if (!RefreshEventData())
            return false;
        // The question comes only when the local copy is behind: local 3 against 5 asks, 5 against
        // 5 does not. Any answer but yes stops before anything is changed.
        if (OnlineEventVersion() < Online.eventFileVersion &&
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Verze na Internetu je vyšší než lokální verze. Upload přepíše změny na "
                                                    "Internetu učiněné %1. Přepsat?"),
                                     QStringLiteral("Internet version is greater than local version. Upload will overwrite "
                                                    "changes made by %1. Přepsat?"))
                             .arg(Online.eventUploadedBy),
                         mtConfirmation, mbYes | mbNo) != mrYes)
            return false;
        // Counts on from the service's version, not the local one, so local 3 and online 5 give 6.
        // It is saved before the transfer so that the uploaded file carries its own new version.
        const int version = Online.eventFileVersion + 1;
        SetOnlineEvent(OnlineEventId(), OnlineEventCode(), version, OnlineMapVersion());
        saveEvent();
        report(QStringLiteral("Uploading event file..."), true);
        TCloudFileManager files(Id, Code, Progress);
        if (!files.TransferFile(true, eventFile(), files.EventFileRemoteName()))
            return false;
        report(QStringLiteral("Updating event record."), true);
        return setRecord(QStringLiteral("event"), QFileInfo(eventFile()).completeBaseName(), version,
                         QStringLiteral("Event record updated."), QStringLiteral("Error updating event record."));
    });
}

// Unlike UploadEvent this does not read the record first: the new version counts on from Online as
// last read, so RefreshEventData must have run before.
bool TSharedEventSession::UploadMap()
{
    if (!emailOrWarn(Email))
        return false;
    return guarded(Progress, [&] {
        const QString map = CurrentMapFile();
        QString refused;
        // Here a map that may not be shared ends the action, since there is nothing else to
        // upload.
        if (!map.isEmpty() && !MapFileMayBeShared(map, refused)) {
            MyMessageDlg(QString(), refused, mtError, mbOK);
            report(refused, false);
            return false;
        }
        if (!CheckMapFileSize(map)) {
            report(mapTooLarge(), false);
            return false;
        }
        // With no map file the upload ends quietly, before any version is raised.
        if (map.isEmpty() || !QFileInfo(map).isFile())
            return false;
        const int version = Online.mapFileVersion + 1;
        // The new map version is saved in the local event file only; this does not send the event
        // file to the store.
        SetOnlineEvent(OnlineEventId(), OnlineEventCode(), OnlineEventVersion(), version);
        saveEvent();
        report(QStringLiteral("Uploading map file..."), true);
        TCloudFileManager files(Id, Code, Progress);
        if (!files.TransferFile(true, map, files.MapFileRemoteName()))
            return false;
        report(QStringLiteral("Updating map record."), true);
        return setRecord(QStringLiteral("map"), QFileInfo(map).fileName(), version, QStringLiteral("Map record updated."),
                         QStringLiteral("Error updating map file record."));
    });
}

namespace {
// The service's name joined to a local folder only when it stays there.
bool plainOrRefuse(const QString &name)
{
    if (IsPlainFileName(name))
        return true;
    MyMessageDlg(QString(),
                 QStringLiteral("Error transfering file ") + name + QLatin1Char(' ') +
                     GetLangText(QStringLiteral("Neplatný název souboru"), QStringLiteral("Invalid file name")),
                 mtError, mbOK);
    return false;
}
} // namespace

bool TSharedEventSession::DownloadEvent()
{
    // Without a found record there is no name to work with, so the call returns false silently.
    // The name is tested with its extension, as it will be used in the path.
    if (!Loaded || !plainOrRefuse(Online.eventFileName + EventFileExt))
        return false;
    return guarded(Progress, [&] {
        const QString local = GetDataFolder() + QLatin1Char('/') + Online.eventFileName + EventFileExt;
        TCloudFileManager files(Id, Code, Progress);
        if (!files.TransferFile(false, local, files.EventFileRemoteName()))
            return false;
        // Opening makes the downloaded file the current event. It happens only after a complete
        // transfer.
        if (OnlinePorts.OpenEvent)
            OnlinePorts.OpenEvent(local);
        return true;
    });
}

// The remote name depends on the current stage, so the map fetched is that of the stage selected
// now, while the local name comes from the service's record.
bool TSharedEventSession::DownloadMap()
{
    if (!Loaded || !plainOrRefuse(Online.mapFileName))
        return false;
    return guarded(Progress, [&] {
        const QString local = GetMapsFolder() + QLatin1Char('/') + Online.mapFileName;
        TCloudFileManager files(Id, Code, Progress);
        if (!files.TransferFile(false, local, files.MapFileRemoteName()))
            return false;
        // Opening the event again loads the new map.
        if (OnlinePorts.OpenEvent)
            OnlinePorts.OpenEvent(eventFile());
        return true;
    });
}

} // namespace vesk
