#pragma once
// The online event service: a SOAP 1.1 web service (document style,
// literal parts, UTF-8) that keeps one record per shared event and hands
// out the lowest allowed program version and the file store's password.
// Every call makes its own caller, sends one request over HTTPS and reads
// the answer; failures and SOAP faults raise EServiceError.
#include "foundation/Errors.h"

#include <QString>
#include <QtGlobal>
#include <memory>

namespace vesk {

class EServiceError : public EVeskError {
public:
    explicit EServiceError(const QString &message) : EVeskError(message) {}
};

// Where the service is: [OnlineService] ServiceEndpoint and ServiceNamespace
// of the user ini, empty as shipped (every call then fails as an
// unreachable service would). The namespace ends in "/" and prefixes every
// SOAPAction.
QString ServiceEndpoint();
QString ServiceNamespace();

inline const QString ServiceVersionKey = QStringLiteral("wmpt38(b4");
inline const QString ServiceStorageKey = QStringLiteral("qwrst8#ov2k");

// The service's event record. Strings are optional: written only when set,
// read as empty when missing.
struct EventInfo {
    qint32 id = 0;
    QString code;
    bool readOnly_ = false;
    QString authorCode;
    QString eventFileName;
    QString eventFileVersion;
    QString eventUploadedBy;
    QString eventFileUploadedDate;
    QString mapFileName;
    QString mapFileVersion;
    QString mapUploadedBy;
    QString mapFileUploadedDate;
    QString eventDate;
    QString eventName;
    QString createdDate;
    QString author;
    QString reviewers;
};

// The service's interface.
class KPServiceSoap {
public:
    explicit KPServiceSoap(const QString &endpoint);
    QString HelloWorld();
    QString GetInfo(const QString &key);
    QString CreateEvent(const QString &code, const QString &authorCode, const QString &eventName, const QString &author,
                        const QString &reviewers);
    QString SetEventData(qint32 aiId, const QString &asType, const QString &asFileName, qint32 aiVersion,
                         const QString &asUser, const QString &asUpdatedDate, const QString &asCheck);
    EventInfo GetEventData(qint32 aiId, const QString &asCode);

private:
    QString m_endpoint;
};

// The event record as the store's windows use it.
struct TStorageEventInfo {
    qint32 id = 0;
    QString code;
    QString authorCode;
    QString eventFileName;
    qint32 eventFileVersion = 0;
    QString eventUploadedBy;
    QString eventFileUploadedDate;
    QString mapFileName;
    qint32 mapFileVersion = 0;
    QString mapUploadedBy;
    QString mapFileUploadedDate;
    QString createdDate;
    QString eventName;
    QString eventDate;
    QString author;
    QString reviewers;
};

// A caller bound to the address; empty means ServiceEndpoint.
std::unique_ptr<KPServiceSoap> GetKPServiceSoap(const QString &address = QString());
QString CallGetInfo(const QString &key);
QString GetMinimumVersion();
// The file store's password in the service's scrambled form.
QString GetStoragePassword();
// The new event's ID, -1 when the answer is no number of at least 1.
qint32 CreateOnlineEvent(const QString &code, const QString &authorCode, const QString &eventName,
                         const QString &author, const QString &reviewers);
// True exactly when the service answers "ok".
bool SetOnlineEventData(qint32 id, const QString &type, const QString &fileName, qint32 version, const QString &user,
                        const QString &updatedDate, const QString &check);
// An ID other than the one asked for means no such event or a wrong code.
TStorageEventInfo GetOnlineEventData(qint32 id, const QString &code);

} // namespace vesk
