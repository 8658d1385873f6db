// The application server's places under squatters, on loopback, where every
// address of 127.0.0.0/8 can be bound, so each peer comes from an address of
// its own as the computers of an arena network do. The server runs with its
// default settings (no ReadoutStations), listening on 127.0.0.1, with 20
// places (MaxConnections) in the first two rounds.
//
// "bench_AppSquatters [seconds]" runs five rounds of that many seconds (15):
// - readers: a spectator (127.0.0.100) and the readout station (127.0.0.1,
//   the server's own computer) connect first; then 20 squatters from
//   127.0.0.2-21 connect, read what they get and connect again whenever they
//   are closed;
// - the same with the spectator coming after the squatters, and again with
//   its address named in ReadoutStations (as the computers of an event on a
//   database server are known without it);
// - frames: the squatters send one valid finish frame on each connection and
//   then only read; the station connects after them;
// - slow reader: the relay pace lifted (FramesPerSecond 100000), a sender on
//   the station's computer floods valid frames, and a spectator that reads
//   4 KB every 50 ms (127.0.0.100) beside one that reads at once (127.0.0.101).
// The station sends one finish frame every 50 ms and connects again when it is
// closed; a spectator that is closed connects again too. Reported per round:
// the station's splits each spectator received of those sent and how late the
// latest came, the times the station and the spectators were closed, and the
// connections the server dropped.
#include "foundation/AppSrvFrame.h"
#include "foundation/Folders.h"
#include "online/AppSrv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace vesk;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int SquatterAddresses = 20;
constexpr int ConnectionsPerSquatter = 1;
constexpr int Places = 20;
constexpr int StationEveryMs = 50;
constexpr int FloodRun = 500000;

// A blocking connection from the source address to the server; -1 when it
// fails. Reads wait at most 100 ms, so that the threads can stop.
int connectFrom(const char *source, quint16 port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const timeval limit{0, 100000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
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

// Takes what has arrived without waiting; false once the connection is closed.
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

// Closed or reset by the other side, also while unread bytes wait.
bool closedByServer(int fd)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_ESTABLISHED;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// When each station frame was sent, by run ID.
class TSent {
public:
    void Mark(int run)
    {
        const std::lock_guard lock(m_mutex);
        if (m_at.size() < size_t(run))
            m_at.resize(size_t(run));
        m_at[size_t(run - 1)] = Clock::now();
    }
    Clock::time_point At(int run)
    {
        const std::lock_guard lock(m_mutex);
        return run >= 1 && size_t(run) <= m_at.size() ? m_at[size_t(run - 1)] : Clock::time_point();
    }
    int Count()
    {
        const std::lock_guard lock(m_mutex);
        return int(m_at.size());
    }

private:
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_at;
};

struct TSpectatorFigures {
    int Received = 0;
    double MostLateMs = 0;
    int Closed = 0;
};

// A spectator that reads (bytesPerRead every pauseMs, or whatever came at
// once) and counts the station's splits; it connects again when closed.
class TSpectator {
public:
    TSpectator(const char *address, quint16 port, TSent &sent, int bytesPerRead = 65536, int pauseMs = 0)
    {
        m_thread = std::thread([=, this, &sent] {
            int fd = -1;
            QByteArray buffer;
            std::vector<char> chunk(static_cast<size_t>(bytesPerRead));
            while (!m_stop) {
                if (fd < 0) {
                    fd = connectFrom(address, port);
                    buffer.clear();
                    if (fd < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        continue;
                    }
                }
                const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    ::close(fd);
                    fd = -1;
                    ++m_figures.Closed;
                    continue;
                }
                if (n > 0) {
                    buffer.append(chunk.data(), n);
                    take(buffer, sent);
                }
                if (pauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    TSpectatorFigures Finish()
    {
        m_stop = true;
        m_thread.join();
        return m_figures;
    }

private:
    void take(QByteArray &buffer, TSent &sent)
    {
        const auto now = Clock::now();
        qsizetype pos = 0;
        for (;;) {
            const qsizetype start = buffer.indexOf(FrameStartSplit, pos);
            if (start < 0 || start + SplitFrameSize > buffer.size())
                break;
            pos = start + SplitFrameSize;
            TSplitPayload split;
            if (!ParseSplitPayload(buffer.mid(start + FrameStartSplit.size(), 12), split) || split.RunId <= 0 ||
                split.RunId >= FloodRun)
                continue;
            const Clock::time_point at = sent.At(split.RunId);
            if (at == Clock::time_point())
                continue;
            ++m_figures.Received;
            m_figures.MostLateMs =
                std::max(m_figures.MostLateMs, std::chrono::duration<double, std::milli>(now - at).count());
        }
        buffer.remove(0, pos);
        if (buffer.size() > 4096)
            buffer = buffer.right(64);
    }

    std::atomic<bool> m_stop{false};
    TSpectatorFigures m_figures;
    std::thread m_thread;
};

// The readout station on the server's computer: one finish frame every 50 ms,
// taking what comes back; closed, it connects again 100 ms later.
class TStation {
public:
    TStation(quint16 port, TSent &sent)
    {
        m_thread = std::thread([this, port, &sent] {
            int fd = -1;
            for (int run = 1; !m_stop;) {
                if (fd < 0 && (fd = connectFrom("127.0.0.1", port)) < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                sent.Mark(run);
                if (!sendAll(fd, FinishFrame(run, 12, 21)) || !drain(fd) || closedByServer(fd)) {
                    ::close(fd);
                    fd = -1;
                    ++m_closed;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                ++run;
                std::this_thread::sleep_for(std::chrono::milliseconds(StationEveryMs));
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    int Finish()
    {
        m_stop = true;
        m_thread.join();
        return m_closed;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_closed{0};
    std::thread m_thread;
};

// Twenty addresses with a connection each, read from and connected again
// when closed; with frames, each connection sends one valid finish frame first.
class TSquatters {
public:
    TSquatters(quint16 port, bool frames)
    {
        m_thread = std::thread([this, port, frames] {
            std::vector<int> peers(size_t(SquatterAddresses * ConnectionsPerSquatter), -1);
            while (!m_stop) {
                for (size_t i = 0; i < peers.size(); ++i) {
                    int &fd = peers[i];
                    if (fd >= 0 && (!drain(fd) || closedByServer(fd))) {
                        ::close(fd);
                        fd = -1;
                        ++m_reconnects;
                    }
                    if (fd >= 0)
                        continue;
                    const QByteArray address = "127.0.0." + QByteArray::number(2 + int(i) / ConnectionsPerSquatter);
                    fd = connectFrom(address.constData(), port);
                    if (fd >= 0 && frames)
                        sendAll(fd, FinishFrame(FloodRun + int(i), 12, 21));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            for (const int fd : peers)
                if (fd >= 0)
                    ::close(fd);
        });
    }
    int Finish()
    {
        m_stop = true;
        m_thread.join();
        return m_reconnects;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reconnects{0};
    std::thread m_thread;
};

// A sender on the station's computer that floods valid frames as fast as it
// can and takes what comes back.
class TFlood {
public:
    explicit TFlood(quint16 port)
    {
        m_thread = std::thread([this, port] {
            QByteArray burst;
            for (int i = 0; i < 100; ++i)
                burst += FinishFrame(FloodRun + i, 12, 21);
            while (!m_stop) {
                const int fd = connectFrom("127.0.0.1", port);
                if (fd < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                while (!m_stop && sendAll(fd, burst) && drain(fd))
                    m_frames += 100;
                ::close(fd);
            }
        });
    }
    qint64 Finish()
    {
        m_stop = true;
        m_thread.join();
        return m_frames;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_frames{0};
    std::thread m_thread;
};

void printSpectator(const char *name, const TSpectatorFigures &f, int sent)
{
    std::printf("  %-22s %4d of %4d station splits, the latest %7.1f ms late, closed %d times\n", name, f.Received, sent,
                f.MostLateMs, f.Closed);
}

struct TRound {
    const char *Name;
    bool Frames = false;         // the squatters send a valid frame each
    bool SpectatorLate = false;  // the spectator comes after the squatters
    bool SpectatorKnown = false; // its computer is named in ReadoutStations
    bool StationLate = false;    // the station comes after the squatters
    bool Slow = false;           // the slow-reader round
};

void round(const TRound &r, int seconds)
{
    QTemporaryDir dir;
    SetUserFolder(dir.path());
    TAppServer server;
    server.Settings.Interface = QStringLiteral("127.0.0.1");
    if (r.Slow)
        server.Settings.FramesPerSecond = 100000;
    else
        server.Settings.MaxConnections = Places;
    if (r.SpectatorKnown)
        server.Settings.ReadoutStations = QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.100")};
    if (!server.Listen(0))
        return;
    const quint16 port = quint16(server.Port());
    TSent sent;
    std::printf("%s, %d s:\n", r.Name, seconds);
    if (r.Slow) {
        TSpectator slow("127.0.0.100", port, sent, 4096, 50);
        TSpectator quick("127.0.0.101", port, sent);
        pump(300);
        TFlood flood(port);
        TStation station(port, sent);
        pump(seconds * 1000);
        const int closed = station.Finish();
        const qint64 frames = flood.Finish();
        const TSpectatorFigures s = slow.Finish(), q = quick.Finish();
        std::printf("  a flood of %lld frames; the station was closed %d times; the server dropped %d connections\n",
                    static_cast<long long>(frames), closed, server.DroppedConnections());
        printSpectator("slow reader", s, sent.Count());
        printSpectator("reader beside it", q, sent.Count());
        return;
    }
    std::unique_ptr<TSpectator> spectator;
    std::unique_ptr<TStation> station;
    if (!r.SpectatorLate)
        spectator = std::make_unique<TSpectator>("127.0.0.100", port, sent);
    if (!r.StationLate)
        station = std::make_unique<TStation>(port, sent);
    pump(300);
    TSquatters squatters(port, r.Frames);
    pump(1000);
    if (!spectator)
        spectator = std::make_unique<TSpectator>("127.0.0.100", port, sent);
    if (!station)
        station = std::make_unique<TStation>(port, sent);
    pump(seconds * 1000);
    const int closed = station->Finish();
    const int reconnects = squatters.Finish();
    const TSpectatorFigures s = spectator->Finish();
    std::printf("  squatters connected again %d times; the station was closed %d times; the server dropped %d "
                "connections, holds %d\n",
                reconnects, closed, server.DroppedConnections(), server.ConnectionCount());
    printSpectator("spectator", s, sent.Count());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    TRound early{"readers: 20 reading squatters from 20 addresses after the spectator"};
    TRound late{"readers: the spectator after 20 reading squatters"};
    late.SpectatorLate = true;
    TRound known = late;
    known.Name = "readers: the spectator after 20 reading squatters, its computer named in ReadoutStations";
    known.SpectatorKnown = true;
    TRound frames{"frames: 20 squatters that send one valid frame, the station after them"};
    frames.Frames = frames.StationLate = true;
    TRound slow{"slow reader, pace lifted"};
    slow.Slow = true;
    for (const TRound &r : {early, late, known, frames, slow})
        round(r, seconds);
    return 0;
}
