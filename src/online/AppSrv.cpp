#include "online/AppSrv.h"

#include "datastore/ServerTables.h"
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
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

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
    for (;;) {
        // Frames that follow each other are taken by position, without
        // copying the rest of the buffer for each: a read of many frames
        // costs its length.
        qsizetype at = 0;
        for (;;) {
            const qsizetype s = buffer.indexOf(startMarker, at);
            const qsizetype e = s < 0 ? -1 : buffer.indexOf(endMarker, at);
            if (s < 0 || e < s)
                break;
            const qsizetype from = s + startMarker.size();
            QByteArray payload = buffer.mid(from, qMax<qsizetype>(0, e - from));
            if (VerifyChecksum8(payload)) {
                payload.chop(1);
                frames << payload;
            }
            at = e + endMarker.size();
        }
        buffer.remove(0, at);
        // Anything else (a stray end marker, garbage, an open frame) as the
        // frame extraction treats it: one frame taken or what can never
        // become one dropped; done when the buffer stays as it was.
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

QString ListLineText(const QString &text)
{
    QString line = text.left(ListLineWidth);
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('.');
    return line;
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
        s.MaxConnections = qBound(1, ini.ReadInteger(QStringLiteral("AppServer"), QStringLiteral("MaxConnections"),
                                                     DefaultMaxConnections),
                                  1000);
        const auto seconds = [&ini](const char *key, int fallbackMs) {
            return qBound(1, ini.ReadInteger(QStringLiteral("AppServer"), QString::fromLatin1(key), fallbackMs / 1000),
                          3600) * 1000;
        };
        s.HandshakeTimeoutMs = seconds("HandshakeTimeout", DefaultHandshakeTimeout);
        s.IdleTimeoutMs = seconds("IdleTimeout", DefaultIdleTimeout);
        s.FramesPerSecond = qBound(1, ini.ReadInteger(QStringLiteral("AppServer"), QStringLiteral("FramesPerSecond"),
                                                      DefaultFramesPerSecond),
                                   100000);
        s.MaxSplitDelayMs = qBound(1, ini.ReadInteger(QStringLiteral("AppServer"), QStringLiteral("MaxSplitDelay"),
                                                      DefaultMaxSplitDelay / 1000),
                                   60) * 1000;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("AppServer settings: ") + QString::fromLocal8Bit(e.what()), 1);
    }
    return s;
}

TAppServer::TAppServer(QObject *parent)
    : QObject(parent), EventComputers(EventComputerAddresses), m_server(new QTcpServer(this)), m_watch(new QTimer(this)),
      m_resume(new QTimer(this))
{
    m_resume->setSingleShot(true);
    connect(m_resume, &QTimer::timeout, this, &TAppServer::resumePaced);
    // Connections are taken a few at a time, between other work.
    m_server->setMaxPendingConnections(8);
    connect(m_server, &QTcpServer::newConnection, this, &TAppServer::onNewConnection);
    m_clock.start();
    connect(m_watch, &QTimer::timeout, this, &TAppServer::watch);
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
        // Often enough that a timeout is kept to within a quarter of it.
        m_watch->start(qBound(10, std::min({Settings.HandshakeTimeoutMs, Settings.IdleTimeoutMs, Settings.MaxSplitDelayMs}) / 4,
                              1000));
        m_port = m_server->serverPort();
        WriteServerLog(QStringLiteral("listen: ") + DottedAddress(m_server->serverAddress()) + QStringLiteral(" : ") +
                       QString::number(m_port));
        refreshKnown();
        WriteServerLog((Settings.ReadoutStations.isEmpty() ? QStringLiteral("readout stations (this computer and the "
                                                                            "event's computers): ")
                                                           : QStringLiteral("readout stations: ")) +
                       KnownAddresses().join(QLatin1Char(';')));
    } else {
        WriteServerLog(QStringLiteral("listen error: ") + m_server->errorString());
    }
    return ok;
}

void TAppServer::Stop()
{
    if (m_server->isListening())
        m_server->close();
    m_watch->stop();
    const auto sockets = m_connections.keys();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_connections.clear();
    m_pending.clear();
    m_batch.clear();
    m_paced.clear();
    m_resume->stop();
    m_refusedConnections = 0;
    m_evictedConnections = 0;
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
    return int(m_connections.size());
}

int TAppServer::DroppedConnections() const
{
    return m_droppedConnections;
}

int TAppServer::RefusedConnections() const
{
    return m_refusedTotal;
}

QStringList TAppServer::KnownAddresses() const
{
    QStringList list(m_known.cbegin(), m_known.cend());
    list.sort();
    return list;
}

void TAppServer::refreshKnown()
{
    m_known.clear();
    if (!Settings.ReadoutStations.isEmpty()) {
        for (const QString &a : std::as_const(Settings.ReadoutStations))
            m_known.insert(a);
    } else {
        // The readout stations an event has on its own: the finish windows
        // of this computer and of the computers that share the event. Others
        // are strangers until the settings name them.
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            m_known.insert(DottedAddress(a));
        if (EventComputers)
            for (const QString &text : EventComputers())
                if (const QHostAddress a(text.trimmed()); !a.isNull())
                    m_known.insert(DottedAddress(a));
    }
    m_knownAt = m_clock.elapsed();
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
        it->Known = m_known.contains(it->Address);
}

int TAppServer::placesTaken(bool known) const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [known](const TConnection &c) { return c.Known == known; }));
}

int TAppServer::StationCount() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(), [](const TConnection &c) { return c.Station; }));
}

qsizetype TAppServer::BufferedBytes() const
{
    qsizetype n = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        n += it->Buffer.size() + it.key()->bytesAvailable();
    return n;
}

QStringList TAppServer::ListenAddresses() const
{
    QStringList list;
    if (!m_server->isListening())
        return list;
    const QString port = QLatin1Char(':') + QString::number(m_port);
    const QHostAddress bound = m_server->serverAddress();
    if (bound != QHostAddress::Any && bound != QHostAddress::AnyIPv4 && bound != QHostAddress::AnyIPv6)
        return {DottedAddress(bound) + port};
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            // The addresses another computer uses: IPv4, not loopback.
            if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback())
                continue;
            list << DottedAddress(a) + port;
        }
    }
    // This computer itself last.
    list << QStringLiteral("127.0.0.1") + port;
    return list;
}

qsizetype TAppServer::QueuedBytes() const
{
    qsizetype n = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        n += it.key()->bytesToWrite();
    return n;
}

qsizetype TAppServer::MostQueuedBytes() const
{
    qsizetype n = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        n = std::max(n, qsizetype(it.key()->bytesToWrite()));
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
    const QByteArray frame = BuildFrame(FormatSplitPayload(runId, position, code), true, FrameStartSplit, FrameEndSplit);
    relay(frame, frame.size());
}

void TAppServer::relay(const QByteArray &frames, qsizetype frameSize)
{
    const qint64 now = m_clock.elapsed();
    const QString skip = DoNotSendAddress.trimmed();
    QList<QTcpSocket *> written;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        QTcpSocket *s = it.key();
        if (!skip.isEmpty() && it->Address == skip)
            continue;
        // A peer that does not read gets no more than its share: its splits
        // are lost rather than kept without bound.
        const qsizetype room = MaxConnectionBacklog - s->bytesToWrite();
        const qsizetype fit = frames.size() <= room ? frames.size() : std::max<qsizetype>(0, room) / frameSize * frameSize;
        if (fit < frames.size() && it->FullSince < 0)
            it->FullSince = now;
        if (fit == 0)
            continue;
        s->write(frames.constData(), fit);
        written << s;
        // Marks a twentieth of a second apart: a few per peer that reads,
        // and few more before a slow one is late.
        it->Written += fit;
        if (!it->Marks.isEmpty() && now - it->Marks.last().At < 50)
            it->Marks.last().End = it->Written;
        else
            it->Marks.append({it->Written, now});
        if (it->FullSince >= 0 && drained(s))
            it->FullSince = -1;
    }
    // Handed to the system at once: a peer that reads gets its splits now,
    // not a piece per turn of the event loop behind what came since. A
    // failing write closes the connection, which takes it out of the list.
    for (QTcpSocket *s : std::as_const(written))
        if (m_connections.contains(s))
            s->flush();
}

bool TAppServer::full(const QTcpSocket *socket) const
{
    return socket->bytesToWrite() + SplitFrameSize > MaxConnectionBacklog;
}

// A peer that lost splits counts as stalled until it has read half of its
// place back: the kernel taking a few more bytes now and then is no reading.
bool TAppServer::drained(const QTcpSocket *socket) const
{
    return socket->bytesToWrite() <= MaxConnectionBacklog / 2;
}

qint64 TAppServer::lateness(QTcpSocket *socket, TConnection &c, qint64 now) const
{
    if (c.Marks.isEmpty())
        return 0;
    // What the peer's system has not acknowledged yet waits in ours.
    int unacknowledged = 0;
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0 || ::ioctl(int(fd), SIOCOUTQ, &unacknowledged) != 0)
        unacknowledged = 0;
    const qint64 taken = c.Written - socket->bytesToWrite() - unacknowledged;
    while (!c.Marks.isEmpty() && c.Marks.first().End <= taken)
        c.Marks.removeFirst();
    return c.Marks.isEmpty() ? 0 : now - c.Marks.first().At;
}

void TAppServer::watch()
{
    const qint64 now = m_clock.elapsed();
    const auto sockets = m_connections.keys();
    for (QTcpSocket *s : sockets) {
        auto it = m_connections.find(s);
        if (it == m_connections.end())
            continue;
        if (it->FullSince >= 0 && drained(s))
            it->FullSince = -1;
        else if (it->FullSince < 0 && full(s))
            it->FullSince = now;
        // Bytes that wait for the server's pace are not the peer's delay.
        const bool waiting = s->bytesAvailable() > 0;
        if (const qint64 late = lateness(s, *it, now); late > Settings.MaxSplitDelayMs)
            drop(s, QStringLiteral("takes its splits %1 ms late").arg(late));
        else if (it->FullSince >= 0 && now - it->FullSince > Settings.IdleTimeoutMs)
            drop(s, QStringLiteral("takes no splits"));
        else if (waiting)
            continue;
        else if (it->FrameSince >= 0 && now - it->FrameSince > Settings.HandshakeTimeoutMs)
            drop(s, QStringLiteral("no frame in %1 ms").arg(Settings.HandshakeTimeoutMs));
        else if (it->FrameSince >= 0 && now - it->LastByte > Settings.IdleTimeoutMs)
            drop(s, QStringLiteral("idle in a frame for %1 ms").arg(Settings.IdleTimeoutMs));
    }
}

QTcpSocket *TAppServer::roomFor(const QTcpSocket *newcomer, bool known, qint64 now)
{
    // Only a peer that stalls gives its place: one that takes no splits or
    // takes them late, or one that began a frame and sent no valid one. A
    // spectator that reads and a readout station keep theirs: a newcomer
    // cannot be told from a squatter, and squatters must not take turns in
    // their places.
    QTcpSocket *victim = nullptr;
    qint64 since = std::numeric_limits<qint64>::max();
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it.key() == newcomer || it->Known != known)
            continue;
        qint64 stalled = it->FullSince;
        if (stalled < 0 && lateness(it.key(), *it, now) > Settings.MaxSplitDelayMs / 2)
            stalled = it->Marks.first().At;
        if (stalled < 0 && !it->Station)
            stalled = it->FrameSince;
        if (stalled >= 0 && stalled < since) {
            since = stalled;
            victim = it.key();
        }
    }
    return victim;
}

void TAppServer::logConnection(QTcpSocket *socket, const QString &what, const QString &extra)
{
    WriteServerLog(what + m_connections.value(socket).HostName + QStringLiteral(" (") +
                   DottedAddress(socket->peerAddress()) + QStringLiteral(" : ") + QString::number(socket->peerPort()) +
                   extra + QLatin1Char(')'));
}

void TAppServer::forget(QTcpSocket *socket)
{
    m_connections.remove(socket);
    m_pending.removeAll(socket);
    m_paced.removeAll(socket);
}

void TAppServer::drop(QTcpSocket *socket, const QString &why, bool log)
{
    if (log)
        logConnection(socket, QStringLiteral("dropped:"), QLatin1Char(' ') + why);
    ++m_droppedConnections;
    forget(socket);
    socket->disconnect(this);
    // Closed with a reset: the system frees what still waits for the peer at
    // once, and the peer learns it is off even when it reads nothing (a
    // close would queue its end behind splits the peer never takes).
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0) {
        const linger reset{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    socket->abort();
    socket->deleteLater();
}

void TAppServer::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        bool evicted = false;
        const QString address = DottedAddress(s->peerAddress());
        const bool known = m_known.contains(address);
        const qint64 now = m_clock.elapsed();
        if (placesTaken(known) >= Settings.MaxConnections) {
            if (QTcpSocket *victim = roomFor(s, known, now)) {
                evicted = true;
                // One line for a run of these as well.
                if (m_evictedConnections++ == 0)
                    logConnection(victim, QStringLiteral("evicted:"), QStringLiteral(" for a new connection"));
                drop(victim, QString(), false);
            }
        }
        if (placesTaken(known) >= Settings.MaxConnections) {
            ++m_refusedTotal;
            // One line for a run of refusals, not one for each.
            if (m_refusedConnections++ == 0)
                WriteServerLog(QStringLiteral("refused, %1 connections open: ").arg(m_connections.size()) + address);
            s->abort();
            s->deleteLater();
            continue;
        }
        if (m_refusedConnections > 1)
            WriteServerLog(QStringLiteral("connections refused: %1").arg(m_refusedConnections));
        m_refusedConnections = 0;
        if (!evicted) {
            if (m_evictedConnections > 1)
                WriteServerLog(QStringLiteral("connections evicted: %1").arg(m_evictedConnections));
            m_evictedConnections = 0;
        }
        s->setReadBufferSize(ConnectionReadBuffer);
        TConnection c;
        c.Address = address;
        c.Known = known;
        m_connections.insert(s, c);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (!m_connections.contains(s))
                return;
            logConnection(s, QStringLiteral("disconnect:"));
            forget(s);
            s->deleteLater();
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError && m_connections.contains(s))
                logConnection(s, QStringLiteral("socket error:"), QLatin1Char(' ') + QString::number(int(error)));
        });
        // A run of connections that take each other's places is counted, not
        // logged one by one.
        if (!evicted || m_evictedConnections <= 1)
            logConnection(s, QStringLiteral("connect:"));
        // The host name comes later and only names the connection's next lines.
        // A loopback peer is this computer: nothing to look up.
        if (s->peerAddress().isLoopback()) {
            m_connections[s].HostName = QStringLiteral("localhost");
            continue;
        }
        QPointer<QTcpSocket> guard(s);
        const int id = QHostInfo::lookupHost(s->peerAddress().toString(), this, [this, guard](const QHostInfo &info) {
            m_lookups.remove(info.lookupId());
            if (guard && m_connections.contains(guard) && info.error() == QHostInfo::NoError &&
                info.hostName() != guard->peerAddress().toString())
                m_connections[guard].HostName = info.hostName();
        });
        m_lookups.insert(id);
    }
}

void TAppServer::onReadyRead(QTcpSocket *socket)
{
    if (!m_pending.contains(socket))
        m_pending.append(socket);
    if (!m_readQueued) {
        m_readQueued = true;
        QTimer::singleShot(0, this, &TAppServer::readPending);
    }
}

qsizetype TAppServer::allowedRead(QTcpSocket *socket, TConnection &c, qint64 now)
{
    // Frames of others are dropped, so only a readout station is paced.
    if (!c.Known)
        return ReadChunk;
    const double rate = std::max(1, Settings.FramesPerSecond);
    c.Allowance = c.AllowanceAt < 0 ? rate : std::min(rate, c.Allowance + double(now - c.AllowanceAt) * rate / 1000);
    c.AllowanceAt = now;
    // Whole frames only: with a part of one kept from the last read, these
    // bytes complete no more frames than are allowed.
    const qsizetype frames = qsizetype(c.Allowance);
    if (frames >= 1)
        return std::min(ReadChunk, frames * FinishFrameSize);
    if (!m_paced.contains(socket))
        m_paced.append(socket);
    const int wait = std::max(1, int(std::ceil((1 - c.Allowance) * 1000 / rate)));
    if (!m_resume->isActive() || m_resume->remainingTime() > wait)
        m_resume->start(wait);
    return 0;
}

void TAppServer::resumePaced()
{
    for (QTcpSocket *s : std::exchange(m_paced, {}))
        onReadyRead(s);
}

void TAppServer::readPending()
{
    m_readQueued = false;
    // A piece of each connection in turn, and the rest in a later turn, so
    // the window and the timers run in between.
    qsizetype budget = ReadPerTurn;
    const qint64 now = m_clock.elapsed();
    while (budget > 0 && !m_pending.isEmpty()) {
        QTcpSocket *socket = m_pending.takeFirst();
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            continue;
        const qsizetype allowed = allowedRead(socket, *it, now);
        if (allowed == 0)
            continue;
        const QByteArray text = socket->read(allowed);
        budget -= text.size();
        if (!text.isEmpty())
            take(socket, text);
        if (m_connections.contains(socket) && socket->bytesAvailable() > 0)
            m_pending.append(socket);
    }
    if (!m_batch.isEmpty())
        relay(std::exchange(m_batch, QByteArray()), SplitFrameSize);
    if (!m_pending.isEmpty() && !m_readQueued) {
        m_readQueued = true;
        QTimer::singleShot(0, this, &TAppServer::readPending);
    }
}

void TAppServer::take(QTcpSocket *socket, const QByteArray &text)
{
    emit ListLine(QStringLiteral("receive:") + ListLineText(FromCodePage(text.left(ListLineWidth))));
    TConnection &c = m_connections[socket];
    c.BytesWithoutFrame += text.size();
    const qint64 now = m_clock.elapsed();
    c.LastByte = now;
    if (c.FrameSince < 0)
        c.FrameSince = now;
    c.Buffer += text;
    const QList<QByteArray> payloads = TakeFrames(c.Buffer, FrameStartFinish, FrameEndFinish);
    // A computer that opened the event since the list was taken: asked
    // again, but not more than once a minute whatever strangers send.
    if (!c.Known && !payloads.isEmpty() && Settings.ReadoutStations.isEmpty() && EventComputers &&
        now - m_knownAt > 60000)
        refreshKnown();
    if (!c.Known) {
        // Logged once per connection: a chatty stranger cannot fill the disk.
        if (!c.Refused && !payloads.isEmpty()) {
            c.Refused = true;
            WriteServerLog(QStringLiteral("not a readout station, frames dropped: ") + c.Address +
                           QStringLiteral(" (not named in [AppServer] ReadoutStations)"));
        }
    } else {
        for (const QByteArray &payload : payloads) {
            TSplitPayload split;
            if (!ParseSplitPayload(payload, split)) {
                emit ListLine(QStringLiteral("bad payload: ") + ListLineText(FromCodePage(payload.left(ListLineWidth))));
                continue;
            }
            c.BytesWithoutFrame = 0;
            c.Station = true;
            c.Allowance -= 1;
            // What follows the frame is the start of the next one.
            c.FrameSince = c.Buffer.isEmpty() ? -1 : now;
            // Relayed together with the other frames of this turn.
            m_batch += BuildFrame(FormatSplitPayload(split.RunId, split.Position, split.Code), true, FrameStartSplit,
                                  FrameEndSplit);
        }
    }
    // c may be gone once the connection is dropped.
    if (m_connections.value(socket).BytesWithoutFrame > MaxBytesWithoutFrame)
        drop(socket, QStringLiteral("%1 bytes without a frame").arg(MaxBytesWithoutFrame));
}

void SendSplitToClients(int runId, int position, int code)
{
    if (AppServer)
        AppServer->RelaySplit(runId, position, code);
}

} // namespace vesk
