// Relaying finish frames to spectator computers: the application server on
// loopback with 20 clients and one readout station, beside writing the same
// 31-byte split frames to the same 20 connections with bare socket writes.
// Each round sends the frames a second of racing at 20 cards a second would
// bring, repeated for the given number of seconds; every frame must arrive.
#include "BenchStats.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/Folders.h"
#include "online/AppSrv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vesk;

namespace {

constexpr int Clients = 20;
constexpr int FramesPerSecond = 20;

struct TReceivers {
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    qint64 received = 0;
    void connectTo(quint16 port)
    {
        for (int i = 0; i < Clients; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QStringLiteral("127.0.0.1"), port);
            s->waitForConnected(5000);
            QObject::connect(s.get(), &QTcpSocket::readyRead, s.get(),
                             [this, raw = s.get()] { received += raw->readAll().size(); });
            sockets.push_back(std::move(s));
        }
    }
    bool waitFor(qint64 bytes)
    {
        QElapsedTimer t;
        t.start();
        while (received < bytes && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return received >= bytes;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    SetUserFolder(dir.path());

    // The server with its clients and a station.
    TAppServer server;
    server.Settings.Interface = QStringLiteral("127.0.0.1");
    server.Listen(0);
    TReceivers viaServer;
    viaServer.connectTo(quint16(server.Port()));
    QTcpSocket station;
    station.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.Port()));
    station.waitForConnected(5000);
    while (server.ConnectionCount() < Clients + 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Split frames come back to the station too: it drains them.
    QObject::connect(&station, &QTcpSocket::readyRead, &station, [&station] { station.readAll(); });

    // The reference: a plain listening socket whose accepted sockets get the frames.
    QTcpServer bare;
    bare.listen(QHostAddress::LocalHost, 0);
    TReceivers viaBare;
    viaBare.connectTo(bare.serverPort());
    std::vector<QTcpSocket *> accepted;
    while (int(accepted.size()) < Clients) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (QTcpSocket *s = bare.nextPendingConnection())
            accepted.push_back(s);
    }

    const int frames = seconds * FramesPerSecond;
    const QByteArray split = BuildFrame(FormatSplitPayload(123, 12, 21), true, FrameStartSplit, FrameEndSplit);
    bench::TTimings timings;
    bool lost = false;
    for (int r = 0; r < rounds; ++r) {
        timings.Time("relay", [&] {
            const qint64 target = viaServer.received + qint64(frames) * Clients * split.size();
            for (int i = 0; i < frames; ++i) {
                station.write(BuildFrame(FormatSplitPayload(100000 + i, 12, 21), true, FrameStartFinish,
                                         FrameEndFinish));
                station.flush();
                QCoreApplication::processEvents();
            }
            lost |= !viaServer.waitFor(target);
        });
        timings.Time("bare", [&] {
            const qint64 target = viaBare.received + qint64(frames) * Clients * split.size();
            for (int i = 0; i < frames; ++i) {
                for (QTcpSocket *s : accepted)
                    s->write(split);
                QCoreApplication::processEvents();
            }
            lost |= !viaBare.waitFor(target);
        });
    }
    std::printf("%d frames (%d s at %d a second) to %d clients, %d rounds%s\n", frames, seconds, FramesPerSecond,
                Clients, rounds, lost ? ", FRAMES LOST" : ", none lost");
    for (const char *name : {"relay", "bare"})
        std::printf("%-6s min %8.2f ms  median %8.2f ms  per frame %6.1f us\n", name, timings.Min(name) / 1e6,
                    timings.Median(name) / 1e6, timings.Median(name) / 1e3 / frames);
    std::printf("relay / bare (median): %.2fx (goal 2x)\n", timings.Median("relay") / timings.Median("bare"));
    return lost ? 1 : 0;
}
