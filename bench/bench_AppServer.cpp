// Relaying finish frames to spectator computers: the application server on
// loopback with 20 clients and one readout station, beside writing the same
// 31-byte split frames to the same 20 connections with bare socket writes.
// Each round sends the frames a second of racing at 20 cards a second would
// bring, repeated for the given number of seconds; every frame must arrive.
//
// "bench_AppServer hostile [seconds] [silent] [frames a second]": the server
// under attack. The given number of silent peers (20) connect and never read
// (reconnecting when dropped), one peer sends valid finish frames as fast as
// it can (taking what comes back, reconnecting when dropped), and a readout
// station sends one frame every 50 ms to a spectator that reads. The server
// relays from one sender at its default pace, or at the one given.
// Reported: the program's memory (resident, its growth over the run), the
// most the server held queued, the connections the server dropped, and the
// spectator's delay for each station frame (goal: memory bounded, every
// frame within 100 ms) beside the floor: the same station frames through a
// bare socket pair in the same event loop, for as long.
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
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

// Takes and discards whatever has arrived, without waiting; false once the
// server has closed the connection.
bool drain(int fd)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct TDelays {
    std::vector<double> ms; // sorted
    int lost = 0;
    qint64 flood = 0; // frames of the fast sender the spectator got
    double at(double q) const { return ms.empty() ? 0.0 : ms[size_t(q * double(ms.size() - 1))]; }
    double most() const { return ms.empty() ? 0.0 : ms.back(); }
};

// A spectator that reads and a readout station that sends one finish frame
// every 50 ms (taking what comes back, as the finish window's socket does),
// both on blocking sockets of their own threads; the spectator times each
// station frame by its run ID from the frames that start with marker.
// Run IDs of the station stay below FloodRun.
constexpr int FloodRun = 500000;
constexpr int StationEveryMs = 50;

class TTimedStation {
public:
    TTimedStation(int spectator, int station, const QByteArray &marker) : m_spectator(spectator), m_station(station)
    {
        const qsizetype frameSize = marker.size() + 12 + 1 + (marker == FrameStartSplit ? FrameEndSplit : FrameEndFinish).size();
        m_threads.emplace_back([this, marker, frameSize] { readSpectator(marker, frameSize); });
        m_threads.emplace_back([this] { sendStation(); });
    }
    // Stops both and gives the delays of the frames sent.
    TDelays Finish()
    {
        m_stop = true;
        ::shutdown(m_spectator, SHUT_RDWR);
        ::shutdown(m_station, SHUT_RDWR);
        for (std::thread &th : m_threads)
            th.join();
        ::close(m_spectator);
        ::close(m_station);
        TDelays d;
        d.flood = m_floodReceived;
        for (size_t i = 0; i < m_sent.size(); ++i) {
            if (i >= m_received.size() || m_received[i] == Clock::time_point()) {
                // The last ones may still be on the way when the run stops.
                d.lost += i + 5 < m_sent.size();
                continue;
            }
            d.ms.push_back(std::chrono::duration<double, std::milli>(m_received[i] - m_sent[i]).count());
        }
        std::sort(d.ms.begin(), d.ms.end());
        return d;
    }

private:
    void readSpectator(const QByteArray &marker, qsizetype frameSize)
    {
        QByteArray buffer;
        char chunk[65536];
        while (!m_stop) {
            const ssize_t n = ::recv(m_spectator, chunk, sizeof chunk, 0);
            if (n == 0)
                break;
            if (n < 0)
                continue;
            buffer.append(chunk, n);
            const auto now = Clock::now();
            // Taken by their start marker, so the reader keeps up with a flood.
            qsizetype pos = 0;
            for (;;) {
                const qsizetype start = buffer.indexOf(marker, pos);
                if (start < 0 || start + frameSize > buffer.size())
                    break;
                pos = start + frameSize;
                TSplitPayload split;
                if (!ParseSplitPayload(buffer.mid(start + marker.size(), 12), split) || split.RunId <= 0)
                    continue;
                if (split.RunId >= FloodRun) {
                    ++m_floodReceived;
                    continue;
                }
                const std::lock_guard lock(m_mutex);
                if (m_received.size() < size_t(split.RunId))
                    m_received.resize(size_t(split.RunId));
                m_received[size_t(split.RunId - 1)] = now;
            }
            buffer.remove(0, pos);
            if (buffer.size() > 4096)
                buffer = buffer.right(64);
        }
    }
    void sendStation()
    {
        for (int run = 1; !m_stop; ++run) {
            {
                const std::lock_guard lock(m_mutex);
                m_sent.push_back(Clock::now());
            }
            if (!sendAll(m_station, FinishFrame(run, 12, 21)) || !drain(m_station)) {
                if (!m_stop)
                    std::printf("the station's connection was closed after %d frames\n", run);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(StationEveryMs));
        }
    }

    int m_spectator;
    int m_station;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    qint64 m_floodReceived = 0;
    std::vector<Clock::time_point> m_sent;
    std::vector<Clock::time_point> m_received;
    std::vector<std::thread> m_threads;
};

void printDelays(const char *what, const TDelays &d)
{
    std::printf("%-24s over %4zu station frames: median %7.1f ms, 99%% %7.1f ms, most %7.1f ms; lost %d\n", what,
                d.ms.size(), d.at(0.5), d.at(0.99), d.most(), d.lost);
}

// The floor: the station's frames through a bare listening socket whose
// event loop writes what the station's connection brings to the
// spectator's, with nothing else connected.
TDelays floorDelays(int seconds)
{
    QTcpServer bare;
    if (!bare.listen(QHostAddress::LocalHost, 0))
        return {};
    const int spectator = connectLoopback(bare.serverPort());
    const int station = connectLoopback(bare.serverPort());
    if (spectator < 0 || station < 0)
        return {};
    std::vector<QTcpSocket *> accepted;
    for (int i = 0; i < 1000 && accepted.size() < 2; ++i) {
        bare.waitForNewConnection(10);
        while (QTcpSocket *s = bare.nextPendingConnection())
            accepted.push_back(s);
    }
    if (accepted.size() < 2)
        return {};
    QTcpSocket *toSpectator = accepted[0];
    QTcpSocket *fromStation = accepted[1];
    QObject::connect(fromStation, &QTcpSocket::readyRead, fromStation,
                     [toSpectator, fromStation] { toSpectator->write(fromStation->readAll()); });
    TTimedStation timed(spectator, station, FrameStartFinish);
    pump(seconds * 1000);
    TDelays d = timed.Finish();
    pump(100);
    return d;
}

int hostile(int seconds, int silentPeers, int framesPerSecond)
{
    QTemporaryDir dir;
    SetUserFolder(dir.path());
    TAppServer server;
    server.Settings.Interface = QStringLiteral("127.0.0.1");
    server.Settings.FramesPerSecond = framesPerSecond;
    if (!server.Listen(0))
        return 2;
    const quint16 port = quint16(server.Port());

    // The spectator and the station first, as at a race.
    const int spectator = connectLoopback(port);
    const int station = connectLoopback(port);
    if (spectator < 0 || station < 0)
        return 2;
    pump(200);
    const qint64 baseline = residentBytes();

    std::atomic<bool> stop{false};
    std::atomic<qint64> floodFrames{0};
    std::atomic<int> reconnects{0};
    std::atomic<int> floodReconnects{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // Silent peers: never read, come back when dropped.
        std::vector<int> peers(size_t(silentPeers), -1);
        while (!stop) {
            for (int &fd : peers) {
                // Closed or reset by the server (unread splits still wait in
                // the socket, so a read would not tell).
                tcp_info info{};
                socklen_t size = sizeof info;
                if (fd >= 0 && (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
                                info.tcpi_state != TCP_ESTABLISHED)) {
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
        // The fast sender: valid frames as fast as it can, taking what comes
        // back so that it stays; it connects again when dropped.
        QByteArray burst;
        for (int i = 0; i < 100; ++i)
            burst += FinishFrame(FloodRun + i, 12, 21);
        while (!stop) {
            const int fd = connectLoopback(port);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            while (!stop && sendAll(fd, burst) && drain(fd))
                floodFrames += 100;
            ::close(fd);
            floodReconnects += !stop;
        }
    });
    TTimedStation timed(spectator, station, FrameStartSplit);

    qint64 mostResident = baseline;
    qsizetype mostQueued = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds) * 1000) {
        pump(100);
        mostResident = std::max(mostResident, residentBytes());
        mostQueued = std::max(mostQueued, server.QueuedBytes());
    }
    const qint64 endResident = residentBytes();
    const int connections = server.ConnectionCount();
    // The station first, while the server still runs: a join waits without
    // the event loop.
    const TDelays delays = timed.Finish();
    stop = true;
    for (std::thread &th : threads)
        th.join();
    pump(200);
    const TDelays floor = floorDelays(seconds);

    std::printf("%d s, %d silent peers (reconnected %d times), a flood of %lld valid frames (reconnected %d times; "
                "%lld relayed to the spectator at %d frames a second from one sender), a station frame every %d ms\n",
                seconds, silentPeers, int(reconnects), static_cast<long long>(floodFrames.load()),
                int(floodReconnects), static_cast<long long>(delays.flood), framesPerSecond, StationEveryMs);
    std::printf("memory: resident %.1f MB at the start, %.1f MB at the end, most %.1f MB (growth %.1f MB); most queued "
                "in the server %.1f KB (bound %d connections x %lld KB)\n",
                baseline / 1e6, endResident / 1e6, mostResident / 1e6, (mostResident - baseline) / 1e6,
                mostQueued / 1e3, DefaultMaxConnections, static_cast<long long>(MaxConnectionBacklog / 1024));
    std::printf("connections at the end %d, dropped by the server %d\n", connections, server.DroppedConnections());
    printDelays("spectator via the server", delays);
    printDelays("floor (bare sockets)", floor);
    std::printf("goal: every station frame within 100 ms\n");
    return delays.lost > 0 || delays.most() > 100 ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "hostile")
        return hostile(argc > 2 ? std::max(1, atoi(argv[2])) : 20, argc > 3 ? std::max(0, atoi(argv[3])) : 20,
                       argc > 4 ? std::max(1, atoi(argv[4])) : DefaultFramesPerSecond);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    SetUserFolder(dir.path());

    // The server with its clients and a station. The station sends as fast
    // as it can: what is measured is the cost of relaying, not its pace.
    TAppServer server;
    server.Settings.Interface = QStringLiteral("127.0.0.1");
    server.Settings.FramesPerSecond = 100000;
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
