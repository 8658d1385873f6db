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
// Interface (empty: every interface) and ReadoutStations (addresses separated
// by ";" or ","; empty: any peer) of the settings file.
struct TAppServerSettings {
    QString Interface;
    QStringList ReadoutStations;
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
    void onNewConnection();
    void onRead(QTcpSocket *socket);
    void logConnection(QTcpSocket *socket, const QString &what, const QString &extra = QString());
    bool fromReadoutStation(const QTcpSocket *socket) const;

    QTcpServer *m_server;
    int m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, QString> m_hostNames;
    QSet<QTcpSocket *> m_refused;
    QSet<int> m_lookups;
};

// The server of the open server window; empty while it is closed.
extern QPointer<TAppServer> AppServer;
// Relays a radio split of this computer when the server runs; nothing otherwise.
void SendSplitToClients(int runId, int position, int code);

} // namespace vesk
