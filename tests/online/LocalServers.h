#pragma once
// Servers on 127.0.0.1 for the transfer tests: the Python scripts beside
// this file (FTPS, SMTP with STARTTLS, HTTPS) run by Debian's python3 with
// a certificate made by openssl for 127.0.0.1, and a scripted plain server
// in the process for the servers that offer no TLS. Each one is stopped by
// its own process id when the object ends.
#include "online/Transfer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace vesk::test {

// The certificate (also the CA file) and key of 127.0.0.1 in folder.
inline bool MakeTestCertificate(const QString &folder, QString &cert, QString &key)
{
    cert = folder + QStringLiteral("/cert.pem");
    key = folder + QStringLiteral("/key.pem");
    if (QFile::exists(cert) && QFile::exists(key))
        return true;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0 && QFile::exists(cert);
}

// One of the Python servers; its port is the first line it prints.
class TPythonServer {
public:
    TPythonServer() = default;
    TPythonServer(const TPythonServer &) = delete;
    TPythonServer &operator=(const TPythonServer &) = delete;
    ~TPythonServer() { Stop(); }

    bool Start(const QString &script, const QStringList &args, const QString &logFile)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setStandardErrorFile(logFile);
        // Nothing is written beside the scripts in the source tree.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
        m_process->setProcessEnvironment(env);
        m_process->start(QStringLiteral("/usr/bin/python3"),
                         QStringList{QStringLiteral(VESK_SOURCE_DIR "/tests/online/servers/") + script} + args);
        if (!m_process->waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!m_process->canReadLine() && timer.elapsed() < 15000 && m_process->state() == QProcess::Running)
            m_process->waitForReadyRead(200);
        m_port = m_process->readLine().trimmed().toInt();
        return m_port > 0;
    }
    void Stop()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }
    int Port() const { return m_port; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// A plain-text server that greets and answers each line by its first word;
// it records every line it gets.
class TScriptedServer {
public:
    TScriptedServer(const QByteArray &greeting, std::function<QByteArray(const QByteArray &line)> answer)
        : m_greeting(greeting), m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->write(m_greeting);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    while (s->canReadLine()) {
                        const QByteArray line = s->readLine().trimmed();
                        Lines << line;
                        s->write(m_answer(line));
                    }
                });
            }
        });
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    QList<QByteArray> Lines;

private:
    QTcpServer m_server;
    QByteArray m_greeting;
    std::function<QByteArray(const QByteArray &)> m_answer;
};

// Short limits, so a test that goes wrong ends soon; the old ones come back.
struct TShortTimeouts {
    TShortTimeouts()
    {
        old = TransferTimeouts;
        TransferTimeouts.Connect = 10;
        TransferTimeouts.Response = 15;
        TransferTimeouts.Stall = 15;
        TransferTimeouts.Request = 20;
    }
    ~TShortTimeouts()
    {
        TransferTimeouts = old;
        SetTransferCaFile(QString());
    }
    TTransferTimeouts old;
};

// Waits (bounded) until the folder holds count files matching the filter.
inline QStringList WaitForFiles(const QString &folder, const QString &filter, int count, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    QStringList files;
    do {
        files = QDir(folder).entryList({filter}, QDir::Files, QDir::Name);
        if (files.size() >= count)
            break;
        QTest::qWait(50);
    } while (timer.elapsed() < ms);
    return files;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vesk::test
