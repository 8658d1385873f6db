// Relaying finish frames to spectator computers: the application server on
// loopback with 20 clients and one readout station, beside writing the same
// 31-byte split frames to the same 20 connections with bare socket writes.
// Each round sends the frames a second of racing at 20 cards a second would
// bring, repeated for the given number of seconds; every frame must arrive.
//
// "bench_AppServer hostile [seconds] [silent]": the server under attack. The
// given number of silent peers (20) connect and never read (reconnecting
// when dropped), one peer sends valid finish frames as fast as it can, and a
// readout station sends one frame every 50 ms to a spectator that reads.
// Reported: the program's memory (resident, its growth over the run), the
// most the server held queued, and the spectator's delay for each station
// frame (goal: memory bounded, every frame within 100 ms).
#include "BenchStats.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/Folders.h"
#include "online/AppSrv.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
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

using Clock = std::chrono::steady_clock;

// A blocking loopback connection, with a small receive buffer when asked; -1
// when it fails.
int connectLoopback(quint16 port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

int hostile(int seconds, int silentPeers)
{
    constexpr int StationEveryMs = 50;
    constexpr int FloodRun = 500000;
    QTemporaryDir dir;
    SetUserFolder(dir.path());
    TAppServer server;
    server.Settings.Interface = QStringLiteral("127.0.0.1");
    if (!server.Listen(0))
        return 2;
    const quint16 port = quint16(server.Port());
    int drops = 0;
    QObject::connect(&server, &TAppServer::ListLine, &server, [&drops](const QString &line) {
        drops += line.startsWith(QLatin1String("dropped:")) || line.startsWith(QLatin1String("evicted:"));
    });
    const auto pump = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };

    // The spectator and the station first, as at a race.
    const int spectator = connectLoopback(port);
    const int station = connectLoopback(port);
    if (spectator < 0 || station < 0)
        return 2;
    pump(200);
    const qint64 baseline = residentBytes();

    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<Clock::time_point> sent;
    std::vector<Clock::time_point> received;
    std::atomic<qint64> floodFrames{0};
    std::atomic<int> reconnects{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        QByteArray buffer;
        char chunk[65536];
        while (!stop) {
            const ssize_t n = ::recv(spectator, chunk, sizeof chunk, 0);
            if (n == 0)
                break;
            if (n < 0)
                continue;
            buffer.append(chunk, n);
            const auto now = Clock::now();
            // Split frames are 31 bytes: taken by their start marker, so the
            // reader keeps up with the flood.
            qsizetype pos = 0;
            for (;;) {
                const qsizetype start = buffer.indexOf(FrameStartSplit, pos);
                if (start < 0 || start + 31 > buffer.size())
                    break;
                pos = start + 31;
                TSplitPayload split;
                if (!ParseSplitPayload(buffer.mid(start + 10, 12), split) || split.RunId >= FloodRun ||
                    split.RunId <= 0)
                    continue;
                const std::lock_guard lock(m);
                if (received.size() < size_t(split.RunId))
                    received.resize(size_t(split.RunId));
                received[size_t(split.RunId - 1)] = now;
            }
            buffer.remove(0, pos);
            if (buffer.size() > 4096)
                buffer = buffer.right(64);
        }
    });
    threads.emplace_back([&] {
        for (int run = 1; !stop; ++run) {
            {
                const std::lock_guard lock(m);
                sent.push_back(Clock::now());
            }
            if (!sendAll(station, FinishFrame(run, 12, 21)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(StationEveryMs));
        }
    });
    threads.emplace_back([&] {
        // Silent peers: never read, come back when dropped.
        std::vector<int> peers(size_t(silentPeers), -1);
        while (!stop) {
            for (int &fd : peers) {
                char probe;
                if (fd >= 0 && ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
                    ::close(fd);
                    fd = -1;
                    ++reconnects;
                }
                if (fd < 0)
                    fd = connectLoopback(port, 4096);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (const int fd : peers)
            if (fd >= 0)
                ::close(fd);
    });
    threads.emplace_back([&] {
        const int fd = connectLoopback(port);
        QByteArray burst;
        for (int i = 0; i < 100; ++i)
            burst += FinishFrame(FloodRun + i, 12, 21);
        while (fd >= 0 && !stop && sendAll(fd, burst))
            floodFrames += 100;
        if (fd >= 0)
            ::close(fd);
    });

    qint64 mostResident = baseline;
    qsizetype mostQueued = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds) * 1000) {
        pump(100);
        mostResident = std::max(mostResident, residentBytes());
        mostQueued = std::max(mostQueued, server.QueuedBytes());
    }
    stop = true;
    ::shutdown(spectator, SHUT_RDWR);
    ::shutdown(station, SHUT_RDWR);
    pump(200);
    for (std::thread &th : threads)
        th.join();
    ::close(spectator);
    ::close(station);

    std::vector<double> delays;
    int lost = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (i >= received.size() || received[i] == Clock::time_point()) {
            // The last ones may still be on the way when the run stops.
            lost += i + 5 < sent.size();
            continue;
        }
        delays.push_back(std::chrono::duration<double, std::milli>(received[i] - sent[i]).count());
    }
    std::sort(delays.begin(), delays.end());
    const auto at = [&delays](double q) { return delays.empty() ? 0.0 : delays[size_t(q * (delays.size() - 1))]; };
    std::printf("%d s, %d silent peers (reconnected %d times), a flood of %lld valid frames, a station frame every %d ms\n",
                seconds, silentPeers, int(reconnects), static_cast<long long>(floodFrames.load()), StationEveryMs);
    std::printf("memory: resident %.1f MB at the start, most %.1f MB (growth %.1f MB); most queued in the server %.1f KB "
                "(bound %d connections x %lld KB)\n",
                baseline / 1e6, mostResident / 1e6, (mostResident - baseline) / 1e6, mostQueued / 1e3,
                DefaultMaxConnections, static_cast<long long>(MaxConnectionBacklog / 1024));
    std::printf("connections at the end %d\n", server.ConnectionCount());
    std::printf("spectator delay over %zu station frames: median %.1f ms, 99%% %.1f ms, most %.1f ms; lost %d "
                "(goal: all within 100 ms); peers dropped %d\n",
                delays.size(), at(0.5), at(0.99), delays.empty() ? 0.0 : delays.back(), lost, drops);
    return lost > 0 || (!delays.empty() && delays.back() > 100) ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "hostile")
        return hostile(argc > 2 ? std::max(1, atoi(argv[2])) : 20, argc > 3 ? std::max(0, atoi(argv[3])) : 20);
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
