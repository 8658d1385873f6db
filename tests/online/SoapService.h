#pragma once
// The online event service of the tests: the HTTPS server of
// LocalServers.h answering SOAP requests from its answers file, with the
// program's [OnlineService] settings pointing at it.
#include "LocalServers.h"
#include "TestFolders.h"
#include "foundation/VeskConfig.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vesk::test {

inline const QString TestServiceNs = QStringLiteral("https://service.test/kp/");

inline QString SoapAnswer(const QString &operation, const QString &result)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><%1Response "
                          "xmlns=\"%2\"><%1Result>%3</%1Result></%1Response></soap:Body></soap:Envelope>")
        .arg(operation, TestServiceNs, result);
}

class TSoapService {
public:
    explicit TSoapService(const TestFolders &folders) : m_folders(folders)
    {
        m_answers = folders.root() + QStringLiteral("/soap-answers.json");
        m_requests = folders.root() + QStringLiteral("/soap-requests");
        QDir().mkpath(m_requests);
        Answer(QStringLiteral("HelloWorld"), QStringLiteral("Hello"));
    }
    bool Start(const QString &cert, const QString &key)
    {
        if (!m_server.Start(QStringLiteral("https_server.py"),
                            {QStringLiteral("--answers"), m_answers, QStringLiteral("--folder"), m_requests,
                             QStringLiteral("--cert"), cert, QStringLiteral("--key"), key},
                            m_folders.root() + QStringLiteral("/soap.log")))
            return false;
        Configure();
        return true;
    }
    // Points the settings of the user folder in use at the service.
    void Configure() const
    {
        TMyIniFile ini;
        ini.WriteString(QStringLiteral("OnlineService"), QStringLiteral("ServiceEndpoint"), Endpoint());
        ini.WriteString(QStringLiteral("OnlineService"), QStringLiteral("ServiceNamespace"), TestServiceNs);
    }
    QString Endpoint() const { return QStringLiteral("https://127.0.0.1:%1/KPService.asmx").arg(m_server.Port()); }

    // The answer of the operation; with when, only to requests holding it.
    void Answer(const QString &operation, const QString &result, const QString &when = QString(), int status = 200,
                const QString &body = QString())
    {
        QJsonObject a{{"status", status}, {"type", "text/xml; charset=utf-8"},
                      {"body", body.isEmpty() ? SoapAnswer(operation, result) : body}};
        if (!when.isEmpty())
            a.insert("if", when);
        QJsonArray list = m_all.value(TestServiceNs + operation).toArray();
        if (when.isEmpty())
            list = QJsonArray();
        list.prepend(a);
        m_all.insert(TestServiceNs + operation, list);
        QFile f(m_answers);
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(m_all).toJson());
    }
    // The requests received so far, in order: each "POST path", the
    // SOAPAction line, the content type, an empty line, the body.
    QStringList Requests() const
    {
        QStringList out;
        for (const QString &name : QDir(m_requests).entryList({QStringLiteral("req*.txt")}, QDir::Files, QDir::Name))
            out << QString::fromUtf8(ReadAll(m_requests + QLatin1Char('/') + name));
        return out;
    }

private:
    const TestFolders &m_folders;
    TPythonServer m_server;
    QString m_answers;
    QString m_requests;
    QJsonObject m_all;
};

} // namespace vesk::test
