#pragma once
// The online event store: organisers share one event (an ID from the online
// event service and a random access code) and keep its event file and the
// current stage's map in a common FTP file store, with version numbers that
// tell who uploaded last.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace vesk {

// Event settings fields of the shared event (record kind 1).
namespace OnlineEventField {
constexpr int Id = 3548;      // 16-bit, 0 while the event is not shared
constexpr int Code = 3550;    // text 13
constexpr int Version = 3564; // byte: the event file's version on this copy
constexpr int MapVersion = 3565; // byte: the map's version on this copy
} // namespace OnlineEventField

quint16 OnlineEventId();
QString OnlineEventCode();
int OnlineEventVersion();
int OnlineMapVersion();
void SetOnlineEvent(quint16 id, const QString &code, int version, int mapVersion);

// The store's host and user lie scrambled in [OnlineService] StoreHost and
// StoreUser of the user ini (empty as shipped); the service sends the
// password in the same form.
QString UnscrambleText(const QString &scrambled);
// The inverse; empty when a character has no printable scrambled form.
QString ScrambleText(const QString &plain);

// Ten letters "a" to "y".
QString MakeEventCode();

// Dot-separated version texts compared part by part as numbers: -1, 0, 1.
int CompareVersionTexts(const QString &a, const QString &b);

constexpr qint64 MaxMapFileSize = 60000000;
// The map the map window shows, else the current stage's template.
QString CurrentMapFile();
// Whether the map file may go to the store: the template the map window
// shows, or a file inside the event's folders (the event file's folder, the
// maps and the data folder). False with the reason otherwise, or for none.
bool MapFileMayBeShared(const QString &mapFile, QString &why);
// True when the map file is within the limit (a missing file is); else
// the size message and false.
bool CheckMapFileSize(const QString &mapFile);

// A name from the service that may be joined to a local folder: no folder
// separator, not "." or "..", no control character.
bool IsPlainFileName(const QString &name);

// The text of a step and whether work goes on.
using TProgressCallback = std::function<void(const QString &text, bool busy)>;

class TCloudFileManager {
public:
    TCloudFileManager(qint32 eventId, const QString &code, TProgressCallback progress);

    QString EventFileRemoteName() const;
    QString MapFileRemoteName() const; // of the current stage

    // One file up or down over its own connection; false after a message
    // box. A download keeps the earlier local file as "<file>.bak" and
    // replaces it only once the new one has come whole. May raise
    // EServiceError when the store's password cannot be had.
    bool TransferFile(bool upload, const QString &localFile, const QString &remoteName);

private:
    void report(const QString &text, bool busy) const;

    qint32 m_eventId;
    QString m_code;
    TProgressCallback m_progress;
};

} // namespace vesk
