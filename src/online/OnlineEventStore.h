#pragma once
// What the two windows of the online event store do: share the open event
// (create it at the service and put its files into the store), and read,
// upload or download the shared event's files with their versions.
#include "online/CloudFileManager.h"
#include "online/StorageService.h"

#include <functional>

namespace vesk {

// Not empty, with "@" and ".".
bool IsValidEmail(const QString &email);

// False after a message when the service asks for a newer program.
bool CheckServiceVersion(const TProgressCallback &progress);

// Creates the shared event of the open event and uploads its files; false
// when it stopped (after its message).
bool CreateSharedEvent(const QString &email, const QString &eventName, const QString &authorPassword,
                       const TProgressCallback &progress);

// The download and update window's work on one shared event.
class TSharedEventSession {
public:
    TProgressCallback Progress;
    qint32 Id = 0;
    QString Code;
    QString Email;
    // The service's record as last read; Loaded once it was found.
    TStorageEventInfo Online;
    bool Loaded = false;

    bool RefreshEventData();
    bool UploadEvent();
    bool UploadMap();
    bool DownloadEvent();
    bool DownloadMap();

private:
    void report(const QString &text, bool busy) const;
    bool setRecord(const QString &type, const QString &fileName, int version, const QString &updated,
                   const QString &failed);
};

} // namespace vesk
