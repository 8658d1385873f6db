/*
 * Calls the online event service with SOAP messages and turns its answers into plain values and
 * records. The free functions at the end make a KPServiceSoap, whose methods name the operation
 * and its parameters; call() builds the request with envelope(), posts it, and readAnswer() yields
 * either a text or a set of named members. Failures on that path are raised as EServiceError, so a
 * returned value means that the service did answer. Nothing is kept between calls except the
 * endpoint in the caller object, and the settings are read when they are needed.
 */
#include "online/StorageService.h"

#include "foundation/Lang.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "online/Transfer.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <variant>

namespace vesk {

namespace {

const QString SoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Opens the settings for each lookup, so nothing is held from an earlier one. A missing key gives
// an empty text, which call() turns into an error.
QString onlineServiceSetting(const QString &key)
{
    return TMyIniFile().ReadString(QStringLiteral("OnlineService"), key, QString()).trimmed();
}

using TParam = std::pair<const char *, std::variant<QString, qint32>>;

// Builds the request with the parameters in the order given. The writer escapes the texts, so
// names with "&" or "<" need no preparation by the caller.
QByteArray envelope(const QString &ns, const QString &operation, const std::vector<TParam> &params)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before the first element, so the prefix is bound on Envelope and shared by Body.
    w.writeNamespace(SoapEnvelopeNs, QStringLiteral("soap"));
    w.writeStartElement(SoapEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(SoapEnvelopeNs, QStringLiteral("Body"));
    // Makes the service's namespace the default inside Body, so the operation and its parameters
    // are written without a prefix.
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, operation);
    for (const auto &[name, value] : params) {
        if (const auto *text = std::get_if<QString>(&value)) {
            // An optional string goes only when it is set.
            if (!text->isEmpty())
                w.writeTextElement(ns, QLatin1String(name), *text);
        } else {
            // A number is written even when it is 0; only empty strings are left out.
            w.writeTextElement(ns, QLatin1String(name), QString::number(std::get<qint32>(value)));
        }
    }
    // Closes the operation, Body and Envelope, which are all still open here.
    w.writeEndDocument();
    return out;
}

// A simple operation fills Result, a structured one Members. White space between member elements
// also lands in Result, so it means nothing for a structured answer.
struct TSoapAnswer {
    QString Result;
    QHash<QString, QString> Members; // the child elements of a structured result
};

// Reads the answer of the operation; a fault, a damaged answer or one that
// declares a document type (and so could define entities) raises.
TSoapAnswer readAnswer(const QByteArray &reply, const QString &operation, long status)
{
    // The order of the checks decides which error the user sees. A SOAP fault comes first, because
    // SOAP 1.1 sends it with HTTP status 500 and its text says more than the number. Damaged XML
    // comes next, and the bare status is reported only for a well-formed reply without a fault.
    QXmlStreamReader r(reply);
    TSoapAnswer answer;
    bool found = false;
    const QString response = operation + QStringLiteral("Response");
    const QString result = operation + QStringLiteral("Result");
    const auto invalid = [&](const QString &why) {
        return EServiceError(GetLangText(QStringLiteral("Neplatná odpověď služby: "), QStringLiteral("Invalid answer of the service: ")) +
                             why);
    };
    while (!r.atEnd()) {
        const auto token = r.readNext();
        // Stops at the declaration itself, before any entity defined in it could be used.
        // Predefined ones such as &amp; arrive as ordinary characters and pass.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            throw invalid(QStringLiteral("DTD"));
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("Fault") && r.namespaceUri() == SoapEnvelopeNs) {
            QString fault;
            // Walks the direct children of Fault. Each one must be read or skipped to its end, or
            // the loop would step into its children.
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("faultstring"))
                    fault = r.readElementText(QXmlStreamReader::SkipChildElements);
                else
                    r.skipCurrentElement();
            }
            throw EServiceError(fault.isEmpty() ? QStringLiteral("SOAP fault") : fault);
        }
        // Matched by local name alone, whatever the namespace. In the loop below readElementText
        // consumes a member up to its end tag, so the end tag that stops the loop is the result's
        // own. A member that comes twice keeps its last value.
        if (r.name() == result) {
            found = true;
            // Either plain text or one element per member.
            while (!r.atEnd()) {
                const auto t = r.readNext();
                if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
                    throw invalid(QStringLiteral("DTD"));
                if (t == QXmlStreamReader::Characters)
                    answer.Result += r.text();
                else if (t == QXmlStreamReader::StartElement)
                    answer.Members.insert(r.name().toString(), r.readElementText(QXmlStreamReader::SkipChildElements));
                else if (t == QXmlStreamReader::EndElement && r.name() == result)
                    break;
            }
        } else if (r.name() == response) {
            found = true; // an empty result is read as empty
        }
    }
    // Checked even when the result was already found, so a reply cut off after it is refused and
    // not taken as complete.
    if (r.hasError())
        throw invalid(r.errorString());
    // Statuses from 200 to 399 pass.
    if (status >= 400 || status < 200)
        throw EServiceError(QStringLiteral("HTTP %1").arg(status));
    if (!found)
        throw invalid(response);
    return answer;
}

// The one way to the service for all operations. Missing settings are refused before anything is
// sent.
TSoapAnswer call(const QString &endpoint, const QString &operation, const std::vector<TParam> &params)
{
    const QString ns = ServiceNamespace();
    if (endpoint.isEmpty() || ns.isEmpty())
        throw EServiceError(GetLangText(QStringLiteral("Online služba není nastavena ([OnlineService] v nastavení)."),
                                        QStringLiteral("The online service is not set up ([OnlineService] of the settings).")));
    const QByteArray body = envelope(ns, operation, params);
    // The inner quotes belong to the SOAPAction value, as SOAP 1.1 wants it. The name must match
    // the element in the body, so both are made from the same ns and operation.
    const QList<QByteArray> headers{QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"),
                                    "SOAPAction: \"" + (ns + operation).toUtf8() + "\""};
    long status = 0;
    QByteArray reply;
    QString error;
    // False means that the exchange itself failed; the HTTP status of an answer that did arrive is
    // judged by readAnswer.
    if (!HttpsPost(endpoint, body, headers, status, reply, &error))
        throw EServiceError(error);
    return readAnswer(reply, operation, status);
}

} // namespace

QString ServiceEndpoint() { return onlineServiceSetting(QStringLiteral("ServiceEndpoint")); }
QString ServiceNamespace() { return onlineServiceSetting(QStringLiteral("ServiceNamespace")); }

// An empty endpoint is accepted here and refused at the first call; GetKPServiceSoap is what puts
// the configured one in its place.
KPServiceSoap::KPServiceSoap(const QString &endpoint) : m_endpoint(endpoint) {}

QString KPServiceSoap::HelloWorld() { return call(m_endpoint, QStringLiteral("HelloWorld"), {}).Result; }

// The names in the parameter lists of these methods become element names in the request, so they
// must stay as the service knows them even if the C++ arguments are renamed.
QString KPServiceSoap::GetInfo(const QString &key)
{
    return call(m_endpoint, QStringLiteral("GetInfo"), {{"key", key}}).Result;
}

QString KPServiceSoap::CreateEvent(const QString &code, const QString &authorCode, const QString &eventName,
                                   const QString &author, const QString &reviewers)
{
    return call(m_endpoint, QStringLiteral("CreateEvent"),
                {{"code", code}, {"authorCode", authorCode}, {"eventName", eventName}, {"author", author},
                 {"reviewers", reviewers}})
        .Result;
}

// Both numbers are sent each time, while an empty text leaves its element out; the service then
// sees it as missing, not as empty.
QString KPServiceSoap::SetEventData(qint32 aiId, const QString &asType, const QString &asFileName, qint32 aiVersion,
                                    const QString &asUser, const QString &asUpdatedDate, const QString &asCheck)
{
    return call(m_endpoint, QStringLiteral("SetEventData"),
                {{"aiId", aiId}, {"asType", asType}, {"asFileName", asFileName}, {"aiVersion", aiVersion},
                 {"asUser", asUser}, {"asUpdatedDate", asUpdatedDate}, {"asCheck", asCheck}})
        .Result;
}

EventInfo KPServiceSoap::GetEventData(qint32 aiId, const QString &asCode)
{
    const TSoapAnswer a = call(m_endpoint, QStringLiteral("GetEventData"), {{"aiId", aiId}, {"asCode", asCode}});
    // A member that is not in the answer reads as an empty text, which gives ID 0 and readOnly_
    // false without an error.
    const auto m = [&a](const char *name) { return a.Members.value(QLatin1String(name)); };
    EventInfo e;
    e.id = m("id").trimmed().toInt();
    e.code = m("code");
    // Only the lower-case word "true" sets the flag; any other content leaves it false.
    e.readOnly_ = m("readOnly").trimmed() == QLatin1String("true");
    e.authorCode = m("authorCode");
    e.eventFileName = m("eventFileName");
    e.eventFileVersion = m("eventFileVersion");
    e.eventUploadedBy = m("eventUploadedBy");
    e.eventFileUploadedDate = m("eventFileUploadedDate");
    e.mapFileName = m("mapFileName");
    e.mapFileVersion = m("mapFileVersion");
    e.mapUploadedBy = m("mapUploadedBy");
    e.mapFileUploadedDate = m("mapFileUploadedDate");
    e.eventDate = m("eventDate");
    e.eventName = m("eventName");
    e.createdDate = m("createdDate");
    e.author = m("author");
    e.reviewers = m("reviewers");
    return e;
}

std::unique_ptr<KPServiceSoap> GetKPServiceSoap(const QString &address)
{
    return std::make_unique<KPServiceSoap>(address.isEmpty() ? ServiceEndpoint() : address);
}

QString CallGetInfo(const QString &key) { return GetKPServiceSoap()->GetInfo(key); }
QString GetMinimumVersion() { return CallGetInfo(ServiceVersionKey); }
QString GetStoragePassword() { return CallGetInfo(ServiceStorageKey); }

qint32 CreateOnlineEvent(const QString &code, const QString &authorCode, const QString &eventName,
                         const QString &author, const QString &reviewers)
{
    // Kept in 64 bits until the range is checked, so that a number too large for an ID cannot wrap
    // into a valid one: "42" gives 42, while 0 and 2147483648 give -1. Faults and connection
    // failures are raised, not returned as -1.
    const qint64 id = StrToIntRound(GetKPServiceSoap()->CreateEvent(code, authorCode, eventName, author, reviewers));
    return id >= 1 && id <= 0x7FFFFFFF ? qint32(id) : -1;
}

bool SetOnlineEventData(qint32 id, const QString &type, const QString &fileName, qint32 version, const QString &user,
                        const QString &updatedDate, const QString &check)
{
    // The comparison is exact, so "OK" or "ok" with a space around it counts as refusal. A failed
    // call raises instead of giving false.
    return GetKPServiceSoap()->SetEventData(id, type, fileName, version, user, updatedDate, check) == QLatin1String("ok");
}

// Copies the service's record into the windows' form, leaving out readOnly_. The ID is set before
// the check so the caller can compare it: asking for 7 and getting 0 returns a record with ID 0
// and nothing else filled.
TStorageEventInfo GetOnlineEventData(qint32 id, const QString &code)
{
    const EventInfo e = GetKPServiceSoap()->GetEventData(id, code);
    TStorageEventInfo info;
    info.id = e.id;
    // A record of another event (or none) carries nothing for the caller.
    if (e.id != id)
        return info;
    info.code = e.code;
    info.authorCode = e.authorCode;
    info.eventFileName = e.eventFileName;
    // The service gives both file versions as text, and the windows' record holds them as numbers.
    info.eventFileVersion = qint32(StrToIntRound(e.eventFileVersion));
    info.eventUploadedBy = e.eventUploadedBy;
    info.eventFileUploadedDate = e.eventFileUploadedDate;
    info.mapFileName = e.mapFileName;
    info.mapFileVersion = qint32(StrToIntRound(e.mapFileVersion));
    info.mapUploadedBy = e.mapUploadedBy;
    info.mapFileUploadedDate = e.mapFileUploadedDate;
    info.createdDate = e.createdDate;
    info.eventName = e.eventName;
    info.eventDate = e.eventDate;
    info.author = e.author;
    info.reviewers = e.reviewers;
    return info;
}

} // namespace vesk
