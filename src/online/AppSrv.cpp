#include "online/AppSrv.h"

#include "foundation/AppConfig.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace vesk {

QPointer<TAppServer> AppServer;

namespace {

bool FieldNumber(const QByteArray &field, int limit, int &value)
{
    const QByteArray digits = field.trimmed();
    if (digits.isEmpty()) {
        value = 0;
        return true;
    }
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    value = digits.toInt(&ok);
    return ok && value < limit;
}

} // namespace

bool ParseSplitPayload(const QByteArray &payload, TSplitPayload &split)
{
    if (payload.size() != 12)
        return false;
    for (const char c : payload)
        if (c != ' ' && (c < '0' || c > '9'))
            return false;
    return FieldNumber(payload.mid(0, 6), 1000000, split.RunId) && FieldNumber(payload.mid(6, 3), 1000, split.Position) &&
           FieldNumber(payload.mid(9, 3), 1000, split.Code);
}

QList<QByteArray> TakeFrames(QByteArray &buffer, const QByteArray &startMarker, const QByteArray &endMarker,
                             qsizetype cap)
{
    QList<QByteArray> frames;
    // Each pass takes one frame or drops what can never become one; stop
    // when a pass leaves the buffer as it was.
    for (;;) {
        QByteArray payload;
        QByteArray rest;
        const bool found = ExtractFrame(buffer, payload, rest, true, startMarker, endMarker);
        const bool progress = rest.size() < buffer.size() || rest != buffer;
        buffer = rest;
        if (found)
            frames << payload;
        if (!progress)
            break;
    }
    if (buffer.size() > cap) {
        const qsizetype last = buffer.lastIndexOf(startMarker);
        buffer = last >= 0 ? buffer.mid(last) : QByteArray();
        if (buffer.size() > cap)
            buffer.clear();
    }
    return frames;
}

QString DottedAddress(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

TAppServerSettings ReadAppServerSettings()
{
    TAppServerSettings s;
    const QString path = UserIniPath();
    if (!QFileInfo::exists(path))
        return s;
    try {
        const IniFile ini(path);
        s.Interface = ini.ReadString(QStringLiteral("AppServer"), QStringLiteral("Interface"), QString()).trimmed();
        const QString stations = ini.ReadString(QStringLiteral("AppServer"), QStringLiteral("ReadoutStations"), QString());
        for (const QString &a : stations.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts))
            s.ReadoutStations << a.trimmed();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("AppServer settings: ") + QString::fromLocal8Bit(e.what()), 1);
    }
    return s;
}

TAppServer::TAppServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TAppServer::onNewConnection);
}

TAppServer::~TAppServer()
{
    Stop();
}

bool TAppServer::Listen(int port)
{
    Stop();
    m_port = port;
    QHostAddress at = QHostAddress::Any;
    if (!Settings.Interface.isEmpty() && !at.setAddress(Settings.Interface)) {
        emit ListLine(QStringLiteral("bad interface: ") + Settings.Interface);
        return false;
    }
    const bool ok = m_server->listen(at, quint16(qBound(0, port, 65535)));
    if (ok) {
        m_port = m_server->serverPort();
        WriteServerLog(QStringLiteral("listen: ") + DottedAddress(m_server->serverAddress()) + QStringLiteral(" : ") +
                       QString::number(m_port));
        WriteServerLog(Settings.ReadoutStations.isEmpty()
                           ? QStringLiteral("readout stations: any")
                           : QStringLiteral("readout stations: ") + Settings.ReadoutStations.join(QLatin1Char(';')));
    } else {
        WriteServerLog(QStringLiteral("listen error: ") + m_server->errorString());
    }
    return ok;
}

void TAppServer::Stop()
{
    if (m_server->isListening())
        m_server->close();
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_buffers.clear();
    m_hostNames.clear();
    m_refused.clear();
    for (const int id : std::as_const(m_lookups))
        QHostInfo::abortHostLookup(id);
    m_lookups.clear();
}

bool TAppServer::IsListening() const
{
    return m_server->isListening();
}

int TAppServer::Port() const
{
    return m_port;
}

int TAppServer::ConnectionCount() const
{
    return int(m_buffers.size());
}

qsizetype TAppServer::BufferedBytes() const
{
    qsizetype n = 0;
    for (const QByteArray &b : m_buffers)
        n += b.size();
    return n;
}

QString TAppServer::LogFileName() const
{
    return UserFolder() + QStringLiteral("/LOG") + QString::number(m_port) + QStringLiteral(".TXT");
}

void TAppServer::WriteServerLog(const QString &text)
{
    emit ListLine(text);
    QFile f(LogFileName());
    if (!f.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp =
        (locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat))
            .leftJustified(20, QLatin1Char(' '));
    f.write(ToCodePage(stamp + text) + "\r\n");
}

void TAppServer::RelaySplit(int runId, int position, int code)
{
    const QByteArray payload = FormatSplitPayload(runId, position, code);
    const QByteArray frame = BuildFrame(payload, true, FrameStartSplit, FrameEndSplit);
    for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it) {
        QTcpSocket *s = it.key();
        if (!DoNotSendAddress.trimmed().isEmpty() && DottedAddress(s->peerAddress()) == DoNotSendAddress.trimmed())
            continue;
        s->write(frame);
    }
}

bool TAppServer::fromReadoutStation(const QTcpSocket *socket) const
{
    if (Settings.ReadoutStations.isEmpty())
        return true;
    return Settings.ReadoutStations.contains(DottedAddress(socket->peerAddress()));
}

void TAppServer::logConnection(QTcpSocket *socket, const QString &what, const QString &extra)
{
    WriteServerLog(what + m_hostNames.value(socket) + QStringLiteral(" (") + DottedAddress(socket->peerAddress()) +
                   QStringLiteral(" : ") + QString::number(socket->peerPort()) + extra + QLatin1Char(')'));
}

void TAppServer::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        m_buffers.insert(s, QByteArray());
        m_hostNames.insert(s, QString());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (!m_buffers.contains(s))
                return;
            logConnection(s, QStringLiteral("disconnect:"));
            m_buffers.remove(s);
            m_hostNames.remove(s);
            m_refused.remove(s);
            s->deleteLater();
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError && m_buffers.contains(s))
                logConnection(s, QStringLiteral("socket error:"), QLatin1Char(' ') + QString::number(int(error)));
        });
        logConnection(s, QStringLiteral("connect:"));
        // The host name comes later and only names the connection's next lines.
        // A loopback peer is this computer: nothing to look up.
        if (s->peerAddress().isLoopback()) {
            m_hostNames[s] = QStringLiteral("localhost");
            continue;
        }
        QPointer<QTcpSocket> guard(s);
        const int id = QHostInfo::lookupHost(s->peerAddress().toString(), this, [this, guard](const QHostInfo &info) {
            m_lookups.remove(info.lookupId());
            if (guard && m_hostNames.contains(guard) && info.error() == QHostInfo::NoError &&
                info.hostName() != guard->peerAddress().toString())
                m_hostNames[guard] = info.hostName();
        });
        m_lookups.insert(id);
    }
}

void TAppServer::onRead(QTcpSocket *socket)
{
    const QByteArray text = socket->readAll();
    emit ListLine(QStringLiteral("receive:") + FromCodePage(text));
    if (!fromReadoutStation(socket)) {
        // Logged once per connection: a chatty stranger cannot fill the disk.
        if (!m_refused.contains(socket)) {
            m_refused.insert(socket);
            WriteServerLog(QStringLiteral("not a readout station, frames dropped: ") +
                           DottedAddress(socket->peerAddress()));
        }
        return;
    }
    QByteArray &buffer = m_buffers[socket];
    buffer += text;
    for (const QByteArray &payload : TakeFrames(buffer, FrameStartFinish, FrameEndFinish)) {
        TSplitPayload split;
        if (!ParseSplitPayload(payload, split)) {
            emit ListLine(QStringLiteral("bad payload: ") + FromCodePage(payload));
            continue;
        }
        RelaySplit(split.RunId, split.Position, split.Code);
    }
}

void SendSplitToClients(int runId, int position, int code)
{
    if (AppServer)
        AppServer->RelaySplit(runId, position, code);
}

} // namespace vesk
