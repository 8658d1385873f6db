/*
 * Keeps one copy of the program per user and lets a later copy call the first one forward. The
 * lock file alone decides who is first; the local socket only carries the request. The first copy
 * calls TryAcquire and then Listen, while a copy whose TryAcquire fails calls
 * RaiseRunningInstance. Both must build the same lock path and socket name, which come from the
 * key, the user and the environment. The exchange is one line each way: "RAISE " with the
 * program's path, then "OK" or "NO".
 */
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

namespace vesk {

namespace {
const QByteArray RaiseRequest = "RAISE ";
const QByteArray RaiseAccepted = "OK\n";
const QByteArray RaiseRefused = "NO\n";

QString ownProgramPath()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

// Twelve hex digits of a hash keep the name short and free of characters a file name cannot hold,
// whatever the user name or home path contains. They also keep users apart when the lock lies in a
// shared temp folder.
QString userTag()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QDir::homePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}
} // namespace

TSingleInstance::TSingleInstance(const QString &key, const QString &programPath, QObject *parent)
    : QObject(parent), m_programPath(programPath.isEmpty() ? ownProgramPath() : programPath)
{
    // The runtime folder exists already and is per user, so the second copy
    // creates nothing; the temp folder is the fallback.
    // QStandardPaths would create a runtime folder when none is set.
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    const QString name = key + QLatin1Char('-') + userTag();
    m_lockPath = dir + QLatin1Char('/') + name + QStringLiteral(".lock");
    m_serverName = name;
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::TryAcquire()
{
    if (m_lock && m_lock->isLocked())
        return true;
    // The zero stale time set below switches off expiry by age, so a copy that has run for days
    // keeps its lock.
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a crashed copy is stale at once (its process is gone).
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

// Call only after TryAcquire has succeeded: removeServer below would otherwise take the socket
// away from a running copy. A repeated call replaces onRaise and keeps the server.
bool TSingleInstance::Listen(std::function<void()> onRaise)
{
    m_onRaise = std::move(onRaise);
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::handleConnection);
    }
    if (m_server->isListening())
        return true;
    // We hold the lock, so a socket file of that name is a leftover of a crash.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void TSingleInstance::handleConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The request may arrive in pieces, so an incomplete line waits for the next
            // readyRead. More than 4096 bytes without a line end drop the connection, which bounds
            // what is buffered.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 4096)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(4096).trimmed();
            bool ours = false;
            if (line.startsWith(RaiseRequest.trimmed())) {
                // "RAISE /opt/vesk/vesk" loses its first 6 characters, the blank included, and
                // leaves the path. Canonical paths let a start through a symbolic link match too.
                const QString path = QString::fromUtf8(line.mid(RaiseRequest.size()));
                ours = QFileInfo(path).canonicalFilePath() == QFileInfo(m_programPath).canonicalFilePath()
                    || path == m_programPath;
            }
            // The answer goes out before onRaise runs, so the second copy does not wait for the
            // window work.
            socket->write(ours ? RaiseAccepted : RaiseRefused);
            socket->flush();
            socket->disconnectFromServer();
            if (ours && m_onRaise)
                m_onRaise();
        });
    }
}

// The timeout applies to each wait separately, so the whole call can take longer than timeoutMs.
// False covers a refusal as well as no answer.
bool TSingleInstance::RaiseRunningInstance(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(RaiseRequest + m_programPath.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(16) == RaiseAccepted;
}

void BringWindowForward(QWidget *window)
{
    if (!window)
        return;
    // Only the minimised flag is cleared, so a maximised window comes back maximised.
    if (!window->isVisible() || window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace vesk
