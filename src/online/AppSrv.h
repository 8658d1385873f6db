#pragma once
// The application server: readout stations send one finish frame per card
// they have processed, and the server relays each valid one as a split frame
// to every other connected computer (commentators, spectators, remote ticket
// printers). Plain TCP with fixed-width text frames, on the GUI thread.
#include "foundation/AppSrvFrame.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace vesk {

// A connection's receive text never grows beyond this: a peer that sends a
// start marker and no end marker cannot take the memory or the frames of
// the others.
constexpr qsizetype MaxConnectionBuffer = 4096;
// What one connection may hold unread in the program; the rest waits in the
// system's socket buffers, which slows the peer down.
constexpr qsizetype ConnectionReadBuffer = 64 * 1024;
// Bytes taken from one connection at a time, and from all of them in one
// turn of the event loop: a flood cannot stall the window.
constexpr qsizetype ReadChunk = 4096;
constexpr qsizetype ReadPerTurn = 64 * 1024;
// A peer that sends this much without one valid frame is no readout station
// in order: its connection is dropped.
constexpr qint64 MaxBytesWithoutFrame = 64 * 1024;
// Connections kept at once unless the settings say otherwise.
constexpr int DefaultMaxConnections = 50;
// The window's list: at most this many lines, each at most this wide.
constexpr int MaxListLines = 300;
constexpr int ListLineWidth = 160;
// A line as the list shows it: control characters as dots, cut to the
// line's width.
QString ListLineText(const QString &text);

struct TSplitPayload {
    int RunId = 0;
    int Position = 0;
    int Code = 0;
};
// A payload of 12 digits and blanks whose numbers fit their fields; false
// for anything else, so a damaged frame is never taken for a split.
bool ParseSplitPayload(const QByteArray &payload, TSplitPayload &split);

// Takes every complete frame out of buffer (checksums verified; a frame with
// a wrong checksum is dropped) and leaves the rest, capped at cap bytes
// keeping the text from the last start marker.
QList<QByteArray> TakeFrames(QByteArray &buffer, const QByteArray &startMarker, const QByteArray &endMarker,
                             qsizetype cap = MaxConnectionBuffer);

// An address as the log and the settings show it: dotted IPv4 when it is
// one (also behind an IPv4-mapped IPv6 address).
QString DottedAddress(const QHostAddress &address);

// Where the server binds and whom it takes finish frames from: [AppServer]
// Interface (empty: every interface), ReadoutStations (addresses separated
// by ";" or ","; empty: any peer) and MaxConnections (1 to 1000) of the
// settings file.
struct TAppServerSettings {
    QString Interface;
    QStringList ReadoutStations;
    int MaxConnections = DefaultMaxConnections;
};
TAppServerSettings ReadAppServerSettings();

class TAppServer : public QObject {
    Q_OBJECT
public:
    explicit TAppServer(QObject *parent = nullptr);
    ~TAppServer() override;

    // Listens on the port (0 when the text is no number) at the set interface.
    bool Listen(int port);
    // Stops listening and closes every connection.
    void Stop();
    bool IsListening() const;
    int Port() const;

    // Sends one split frame to every connection whose peer is not
    // DoNotSendAddress.
    void RelaySplit(int runId, int position, int code);
    // One line of "LOG<port>.TXT" in the user folder, opened for each line.
    void WriteServerLog(const QString &text);
    QString LogFileName() const;

    TAppServerSettings Settings;
    // The readout station's address: it gets no splits back.
    QString DoNotSendAddress;
    int ConnectionCount() const;
    // Bytes waiting in the connections' receive texts.
    qsizetype BufferedBytes() const;

signals:
    // A line for the window's list.
    void ListLine(const QString &line);

private:
    struct TConnection {
        QByteArray Buffer;
        QString HostName;
        bool Refused = false; // not a readout station: its frames are dropped
        qint64 BytesWithoutFrame = 0;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void readPending();
    void take(QTcpSocket *socket, const QByteArray &text);
    void drop(QTcpSocket *socket, const QString &why);
    void forget(QTcpSocket *socket);
    void logConnection(QTcpSocket *socket, const QString &what, const QString &extra = QString());
    bool fromReadoutStation(const QTcpSocket *socket) const;

    QTcpServer *m_server;
    int m_port = 0;
    QHash<QTcpSocket *, TConnection> m_connections;
    // Connections with unread bytes, in turn.
    QList<QTcpSocket *> m_pending;
    bool m_readQueued = false;
    // Connections refused since the last one was taken.
    int m_refusedConnections = 0;
    QSet<int> m_lookups;
};

// The server of the open server window; empty while it is closed.
extern QPointer<TAppServer> AppServer;
// Relays a radio split of this computer when the server runs; nothing otherwise.
void SendSplitToClients(int runId, int position, int code);

} // namespace vesk
