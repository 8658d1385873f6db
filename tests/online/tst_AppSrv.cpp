#include "PeerSocket.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/Folders.h"
#include "online/AppSrv.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <vector>

using namespace vesk;

namespace {

QByteArray finishFrame(int run, int pos, int code)
{
    return BuildFrame(FormatSplitPayload(run, pos, code), true, FrameStartFinish, FrameEndFinish);
}

QByteArray splitFrame(int run, int pos, int code)
{
    return BuildFrame(FormatSplitPayload(run, pos, code), true, FrameStartSplit, FrameEndSplit);
}

// A peer from an address of its own, as a computer of the arena network:
// loopback offers all of 127.0.0.0/8. This computer is 127.0.0.1.
std::unique_ptr<QTcpSocket> connectFrom(const TAppServer &server, const QString &address)
{
    auto s = std::make_unique<QTcpSocket>();
    if (!s->bind(QHostAddress(address), 0))
        return nullptr;
    s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server.Port()));
    if (!s->waitForConnected(5000))
        return nullptr;
    return s;
}

std::unique_ptr<QTcpSocket> connectTo(const TAppServer &server)
{
    return connectFrom(server, QStringLiteral("127.0.0.1"));
}

bool closedByServer(QTcpSocket &s)
{
    s.waitForReadyRead(1);
    return s.state() == QAbstractSocket::UnconnectedState;
}

// A bare connection with a small receive buffer, for a peer that reads
// nothing; -1 when it fails.
int connectNotReading(const TAppServer &server)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(quint16(server.Port()));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString squatterAddress(int i)
{
    return QStringLiteral("127.0.0.%1").arg(2 + i);
}

QByteArray logText(const TAppServer &server)
{
    QFile log(server.LogFileName());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// Reads until n bytes came or the time is up.
QByteArray readAtLeast(QTcpSocket &s, qsizetype n, int ms = 5000)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < n && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (s.bytesAvailable() || s.waitForReadyRead(20))
            got += s.readAll();
    }
    return got;
}

// Frames taken the plain way, one extraction after another, each copying
// the rest of the buffer.
QList<QByteArray> takeOneByOne(QByteArray &buffer, const QByteArray &start, const QByteArray &end)
{
    QList<QByteArray> frames;
    for (;;) {
        QByteArray payload;
        QByteArray rest;
        const bool found = ExtractFrame(buffer, payload, rest, true, start, end);
        const bool progress = rest != buffer;
        buffer = rest;
        if (found)
            frames << payload;
        if (!progress)
            return frames;
    }
}

} // namespace

class TestAppSrv : public QObject {
    Q_OBJECT
private slots:
    void payloads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("run");
        QTest::newRow("finish") << QByteArray("   123 12 21") << true << 123;
        QTest::newRow("blank fields are 0") << QByteArray("            ") << true << 0;
        QTest::newRow("too short") << QByteArray("  123 12 21") << false << 0;
        QTest::newRow("letters") << QByteArray("   1a3 12 21") << false << 0;
        QTest::newRow("minus") << QByteArray("  -123 12 21") << false << 0;
        QTest::newRow("run of 7 digits") << QByteArray("1234567 1 21").left(12) << false << 0;
    }
    void payloads()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, valid);
        QFETCH(int, run);
        TSplitPayload split;
        QCOMPARE(ParseSplitPayload(payload, split), valid);
        if (valid)
            QCOMPARE(split.RunId, run);
        QCOMPARE(FormatSplitPayload(123, 12, 21), QByteArray("   123 12 21"));
        // A number too wide for its field is written whole.
        QCOMPARE(FormatSplitPayload(1234567, 1, 21).size(), 13);
    }

    void framesAreTakenAllAtOnce()
    {
        const QByteArray one = finishFrame(1, 2, 31);
        const QByteArray two = finishFrame(3, 4, 21);
        QByteArray bad = finishFrame(5, 6, 21);
        bad[23] = char(bad[23] + 1); // checksum byte
        QByteArray buffer = "noise" + one + bad + two + "STARTFIN";
        const QList<QByteArray> frames = TakeFrames(buffer, FrameStartFinish, FrameEndFinish);
        QCOMPARE(frames, QList<QByteArray>({FormatSplitPayload(1, 2, 31), FormatSplitPayload(3, 4, 21)}));
        // A start marker cut by the read stays for the rest of the frame.
        buffer += QByteArray(finishFrame(7, 8, 21)).mid(8);
        QCOMPARE(TakeFrames(buffer, FrameStartFinish, FrameEndFinish), QList<QByteArray>{FormatSplitPayload(7, 8, 21)});
        // An open frame never grows past the cap.
        buffer = FrameStartFinish + QByteArray(100000, 'x');
        QVERIFY(TakeFrames(buffer, FrameStartFinish, FrameEndFinish).isEmpty());
        QVERIFY(buffer.size() <= MaxConnectionBuffer);
    }

    // Reads of many frames are taken in one pass; whatever the mix of good
    // and bad frames, stray markers, noise and cuts, the result is that of
    // taking them one by one.
    void framesAreTakenAsOneByOne()
    {
        QByteArray bad = finishFrame(5, 6, 21);
        bad[23] = char(bad[23] + 1);
        const QList<QByteArray> pieces = {finishFrame(1, 2, 31), finishFrame(999999, 999, 999), bad,
                                          FrameStartFinish, FrameEndFinish, QByteArray("STARTFIN"),
                                          QByteArray("noise"), QByteArray(1, '\0'), FrameStartFinish + "short",
                                          finishFrame(7, 8, 21).left(20), finishFrame(7, 8, 21).mid(20)};
        QRandomGenerator random(65);
        for (int round = 0; round < 2000; ++round) {
            QByteArray text;
            for (int n = random.bounded(1, 12); n > 0; --n)
                text += pieces.at(random.bounded(int(pieces.size())));
            QByteArray expectedRest = text;
            const QList<QByteArray> expected = takeOneByOne(expectedRest, FrameStartFinish, FrameEndFinish);
            QByteArray rest = text;
            QCOMPARE(TakeFrames(rest, FrameStartFinish, FrameEndFinish, 1 << 20), expected);
            QCOMPARE(rest, expectedRest);
        }
    }

    void relaysFinishFramesToTheOthers()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        QVERIFY(server.Listen(0));
        auto station = connectTo(server);
        auto viewer = connectTo(server);
        QVERIFY(station && viewer);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 2, 5000);
        // Two frames in one write both go on at once, to every connection.
        station->write(finishFrame(123, 12, 21) + finishFrame(124, 12, 21));
        const QByteArray expected = splitFrame(123, 12, 21) + splitFrame(124, 12, 21);
        QCOMPARE(expected.size(), 62);
        QCOMPARE(readAtLeast(*viewer, 62), expected);
        QCOMPARE(readAtLeast(*station, 62), expected);
        // The readout station's own address gets nothing back: here both
        // peers share it, so nobody does.
        server.DoNotSendAddress = QStringLiteral("127.0.0.1");
        station->write(finishFrame(125, 1, 31));
        QCOMPARE(readAtLeast(*viewer, 1, 300), QByteArray());
        server.DoNotSendAddress.clear();
        SendSplitToClients(9, 9, 9); // no server window: nothing
        QCOMPARE(readAtLeast(*viewer, 1, 200), QByteArray());
        AppServer = &server;
        SendSplitToClients(9, 9, 9);
        QCOMPARE(readAtLeast(*viewer, 31), splitFrame(9, 9, 9));
        AppServer = nullptr;

        // A stranger that never ends its frame: memory stays bounded, the
        // station's frames still go through, and the stranger is dropped
        // once it has sent too much without a frame.
        auto stranger = connectTo(server);
        QVERIFY(stranger);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 3, 5000);
        stranger->write(FrameStartFinish + QByteArray(1024 * 1024, '7'));
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(20);
            QVERIFY(server.BufferedBytes() <= ConnectionReadBuffer + MaxConnectionBuffer);
        }
        station->write(finishFrame(126, 2, 40));
        QCOMPARE(readAtLeast(*viewer, 31), splitFrame(126, 2, 40));
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 2, 5000);

        station->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 1, 5000);
        const int port = server.Port();
        server.Stop();
        QFile log(UserFolder() + QStringLiteral("/LOG") + QString::number(port) + QStringLiteral(".TXT"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        int connects = 0;
        int disconnects = 0;
        for (const QByteArray &line : lines) {
            // The time stamp is padded to at least 20 characters.
            const qsizetype at = line.indexOf("connect:");
            if (at < 0)
                continue;
            QVERIFY(at >= 20);
            const bool dis = line.mid(at - 3, 3) == "dis";
            connects += !dis;
            disconnects += dis;
            QVERIFY(!line.contains("receive:"));
        }
        QCOMPARE(connects, 3);
        QCOMPARE(disconnects, 1);
        QCOMPARE(std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray &l) { return l.contains("dropped:"); }),
                 1);
    }

    // The connection limit is a setting. With every place held by a readout
    // station, connections past it are closed at once and the list says so
    // once, not for each.
    void connectionsPastTheLimitAreRefused_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("limit");
        QTest::newRow("none") << QString() << DefaultMaxConnections;
        QTest::newRow("3") << QStringLiteral("3") << 3;
        QTest::newRow("0 keeps one") << QStringLiteral("0") << 1;
        QTest::newRow("no number") << QStringLiteral("many") << DefaultMaxConnections;
    }
    void connectionsPastTheLimitAreRefused()
    {
        QFETCH(QString, setting);
        QFETCH(int, limit);
        test::TestFolders folders;
        if (!setting.isNull())
            folders.writeFile(UserIniPath(), "[AppServer]\r\nMaxConnections=" + setting.toLatin1() + "\r\n");
        TAppServer server;
        server.Settings = ReadAppServerSettings();
        QCOMPARE(server.Settings.MaxConnections, limit);
        if (limit > 3)
            return;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        QVERIFY(server.Listen(0));
        QStringList lines;
        connect(&server, &TAppServer::ListLine, this, [&lines](const QString &l) { lines << l; });
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < limit; ++i) {
            peers.push_back(connectTo(server));
            QVERIFY(peers.back());
            peers.back()->write(finishFrame(i + 1, 1, 21));
            QTRY_COMPARE_WITH_TIMEOUT(server.StationCount(), i + 1, 5000);
        }
        for (int i = 0; i < 3; ++i) {
            peers.push_back(connectTo(server));
            QVERIFY(peers.back());
        }
        // The ones past the limit are closed by the server.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(peers.cbegin(), peers.cend(),
                                               [](const auto &p) {
                                                   p->waitForReadyRead(1);
                                                   return p->state() == QAbstractSocket::UnconnectedState;
                                               }) == 3,
                                 5000);
        QCOMPARE(server.ConnectionCount(), limit);
        QCOMPARE(lines.filter(QStringLiteral("refused")).size(), 1);
        // A freed place is taken again, and the refusals are counted.
        peers.front()->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), limit - 1, 5000);
        auto late = connectTo(server);
        QVERIFY(late);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), limit, 5000);
        QVERIFY(lines.contains(QStringLiteral("connections refused: 3")));
    }

    // When every place is taken, a newcomer takes the place of a peer that
    // stalls (here one that began a frame and stopped) and is refused while
    // the others are served. The computers whose frames are taken (here this
    // one) have places of their own.
    void stalledPeersMakeRoomForNewOnes()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.MaxConnections = 3;
        // The stalling peer waits for the newcomer, however slow the machine.
        server.Settings.HandshakeTimeoutMs = server.Settings.IdleTimeoutMs = 3600 * 1000;
        QVERIFY(server.Listen(0));
        auto spectator = connectFrom(server, QStringLiteral("127.0.0.20"));
        auto stalling = connectFrom(server, QStringLiteral("127.0.0.21"));
        auto silent = connectFrom(server, QStringLiteral("127.0.0.22"));
        QVERIFY(spectator && stalling && silent);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 3, 5000);
        stalling->write(finishFrame(2, 1, 21).left(15));
        QTRY_VERIFY_WITH_TIMEOUT(server.BufferedBytes() == 15, 5000);
        auto newcomer = connectFrom(server, QStringLiteral("127.0.0.23"));
        QVERIFY(newcomer);
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(*stalling), 5000);
        auto late = connectFrom(server, QStringLiteral("127.0.0.24"));
        QVERIFY(late);
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(*late), 5000);
        QCOMPARE(server.RefusedConnections(), 1);
        // The station and a second connection of this computer are taken
        // beside the three.
        auto station = connectTo(server);
        auto second = connectTo(server);
        QVERIFY(station && second);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 5, 5000);
        station->write(finishFrame(3, 1, 21));
        for (QTcpSocket *peer : {spectator.get(), silent.get(), newcomer.get(), second.get()})
            QCOMPARE(readAtLeast(*peer, 31), splitFrame(3, 1, 21));
        QCOMPARE(server.StationCount(), 1);
        const QByteArray log = logText(server);
        QCOMPARE(log.count("evicted:"), 1);
        QCOMPARE(log.count("refused"), 1);
        QCOMPARE(server.DroppedConnections(), 1);
    }

    // Twenty squatters from twenty addresses that connect and read take the
    // free places and no more: the spectator served before them and the
    // readout station keep theirs, and squatters that come again are refused
    // without taking turns in the places of the others.
    void readingSquattersEvictNobody()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.MaxConnections = 20;
        QVERIFY(server.Listen(0));
        auto spectator = connectFrom(server, QStringLiteral("127.0.0.100"));
        auto station = connectTo(server);
        QVERIFY(spectator && station);
        station->write(finishFrame(1, 12, 21));
        QCOMPARE(readAtLeast(*spectator, 31), splitFrame(1, 12, 21));
        std::vector<std::unique_ptr<QTcpSocket>> squatters(20);
        int refused = 0;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 20; ++i) {
                if (squatters[size_t(i)] && !closedByServer(*squatters[size_t(i)]))
                    continue;
                squatters[size_t(i)] = connectFrom(server, squatterAddress(i));
                QVERIFY(squatters[size_t(i)]);
            }
            // 19 free places for the 20 of them.
            QTRY_VERIFY_WITH_TIMEOUT(server.ConnectionCount() == 21 && server.RefusedConnections() == refused + 1, 5000);
            ++refused;
        }
        station->write(finishFrame(2, 12, 21));
        QCOMPARE(readAtLeast(*spectator, 31), splitFrame(2, 12, 21));
        QVERIFY(!closedByServer(*spectator) && !closedByServer(*station));
        QCOMPARE(server.DroppedConnections(), 0);
        QCOMPARE(logText(server).count("evicted:"), 0);
    }

    // Without ReadoutStations the frames of this computer and of the event's
    // computers are taken, and nobody else's: twenty peers from twenty
    // addresses that send a valid frame each relay nothing and hold no
    // station's place; the station that comes after them is taken at once.
    // Named ReadoutStations are taken instead.
    void validFrameSquattersAreNoStations()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.MaxConnections = 21;
        server.EventComputers = [] { return QStringList{QStringLiteral("127.0.0.50")}; };
        QVERIFY(server.Listen(0));
        QVERIFY(server.KnownAddresses().contains(QStringLiteral("127.0.0.1")));
        QVERIFY(server.KnownAddresses().contains(QStringLiteral("127.0.0.50")));
        auto spectator = connectFrom(server, QStringLiteral("127.0.0.100"));
        QVERIFY(spectator);
        std::vector<std::unique_ptr<QTcpSocket>> squatters;
        for (int i = 0; i < 20; ++i) {
            squatters.push_back(connectFrom(server, squatterAddress(i)));
            QVERIFY(squatters.back());
            squatters.back()->write(finishFrame(1000 + i, 12, 21));
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(logText(server).count("not a readout station")), 20, 10000);
        QCOMPARE(server.StationCount(), 0);
        auto station = connectTo(server);
        auto computer = connectFrom(server, QStringLiteral("127.0.0.50"));
        QVERIFY(station && computer);
        station->write(finishFrame(1, 12, 21));
        QCOMPARE(readAtLeast(*spectator, 31), splitFrame(1, 12, 21));
        computer->write(finishFrame(2, 12, 21));
        QCOMPARE(readAtLeast(*spectator, 31), splitFrame(2, 12, 21));
        QCOMPARE(server.StationCount(), 2);
        QCOMPARE(server.RefusedConnections(), 0);
        QVERIFY(!closedByServer(*station));

        server.Settings.ReadoutStations = QStringList{QStringLiteral("127.0.0.7")};
        QVERIFY(server.Listen(0));
        QCOMPARE(server.KnownAddresses(), QStringList{QStringLiteral("127.0.0.7")});
    }

    // A reader too slow for the splits is dropped once one has waited for it
    // longer than MaxSplitDelay, long before its queue is full or its idle
    // time over; a reader beside it gets every split and stays.
    void aSlowReaderIsDroppedBeforeItIsLate()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.MaxSplitDelayMs = 200;
        server.Settings.IdleTimeoutMs = 3600 * 1000;
        QVERIFY(server.Listen(0));
        const int slow = connectNotReading(server);
        QVERIFY(slow >= 0);
        auto reader = connectTo(server);
        QVERIFY(reader);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 2, 5000);
        QByteArray got;
        constexpr int Splits = 2000;
        for (int run = 1; run <= Splits; ++run) {
            server.RelaySplit(run, 1, 21);
            if (run % 100 == 0) {
                QCoreApplication::processEvents();
                got += reader->readAll();
            }
        }
        QVERIFY(server.MostQueuedBytes() < MaxConnectionBacklog / 2);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 1, 10000);
        QVERIFY(logText(server).contains("late"));
        got += readAtLeast(*reader, qsizetype(Splits) * 31 - got.size());
        QCOMPARE(got.size(), qsizetype(Splits) * 31);
        QTRY_VERIFY_WITH_TIMEOUT(test::ClosedByOtherSide(slow), 5000);
        ::close(slow);
        QCOMPARE(server.ConnectionCount(), 1);
    }

    // A peer that trickles bytes or stops inside a frame loses its place; a
    // silent one (a spectator) and the readout station keep theirs.
    void peersStalledInAFrameAreDropped()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.HandshakeTimeoutMs = 400;
        server.Settings.IdleTimeoutMs = 200;
        QVERIFY(server.Listen(0));
        auto station = connectTo(server);
        auto silent = connectTo(server);
        auto trickle = connectTo(server);
        auto half = connectTo(server);
        QVERIFY(station && silent && trickle && half);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 4, 5000);
        station->write(finishFrame(1, 1, 21));
        half->write(finishFrame(2, 1, 21).left(20));
        QTimer drip;
        connect(&drip, &QTimer::timeout, trickle.get(), [&trickle] { trickle->write("7"); });
        drip.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 2, 10000);
        drip.stop();
        QCOMPARE(server.StationCount(), 1);
        readAtLeast(*silent, 31);
        station->write(finishFrame(3, 1, 21));
        QCOMPARE(readAtLeast(*silent, 31), splitFrame(3, 1, 21));
        QCOMPARE(server.ConnectionCount(), 2);
        QFile log(server.LogFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count("dropped:"), 2);
    }

    // A peer that never reads: what waits for it in the program stays
    // bounded, it is dropped, and a reader beside it gets every split.
    void aPeerThatDoesNotReadIsDropped()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.IdleTimeoutMs = 300;
        QVERIFY(server.Listen(0));
        const int deaf = connectNotReading(server);
        QVERIFY(deaf >= 0);
        auto reader = connectTo(server);
        QVERIFY(reader);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 2, 5000);
        QByteArray got;
        int sent = 0;
        qsizetype most = 0;
        // Batches as a busy station's reads bring them, until the deaf
        // peer's place is full; bounded in count.
        for (int batch = 0; batch < 2000 && server.MostQueuedBytes() + 31 <= MaxConnectionBacklog; ++batch) {
            for (int i = 0; i < 200; ++i)
                server.RelaySplit(++sent, 1, 21);
            most = std::max(most, server.MostQueuedBytes());
            QCoreApplication::processEvents();
            got += reader->readAll();
        }
        QVERIFY(most <= MaxConnectionBacklog);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 1, 10000);
        QVERIFY(server.QueuedBytes() <= MaxConnectionBacklog);
        got += readAtLeast(*reader, qsizetype(sent) * 31 - got.size());
        QCOMPARE(got.size(), qsizetype(sent) * 31);
        QCOMPARE(got.right(31), splitFrame(sent, 1, 21));
        QCOMPARE(server.DroppedConnections(), 1);
        // It is told so, though it reads nothing.
        QTRY_VERIFY_WITH_TIMEOUT(test::ClosedByOtherSide(deaf), 5000);
        ::close(deaf);
    }

    void paceSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("pace");
        QTest::newRow("none") << QString() << DefaultFramesPerSecond;
        QTest::newRow("5") << QStringLiteral("5") << 5;
        QTest::newRow("0 keeps one") << QStringLiteral("0") << 1;
        QTest::newRow("above the most") << QStringLiteral("9999999") << 100000;
        QTest::newRow("no number") << QStringLiteral("fast") << DefaultFramesPerSecond;
    }
    void paceSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, pace);
        test::TestFolders folders;
        if (!setting.isNull())
            folders.writeFile(UserIniPath(), "[AppServer]\r\nFramesPerSecond=" + setting.toLatin1() + "\r\n");
        QCOMPARE(ReadAppServerSettings().FramesPerSecond, pace);
    }

    void splitDelaySetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("ms");
        QTest::newRow("none") << QString() << DefaultMaxSplitDelay;
        QTest::newRow("3") << QStringLiteral("3") << 3000;
        QTest::newRow("0 keeps one") << QStringLiteral("0") << 1000;
        QTest::newRow("above the most") << QStringLiteral("3600") << 60000;
    }
    void splitDelaySetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, ms);
        test::TestFolders folders;
        if (!setting.isNull())
            folders.writeFile(UserIniPath(), "[AppServer]\r\nMaxSplitDelay=" + setting.toLatin1() + "\r\n");
        QCOMPARE(ReadAppServerSettings().MaxSplitDelayMs, ms);
    }

    // A sender faster than the pace is read no faster: its frames wait in its
    // own connection, none is lost and their order holds, and a station
    // beside it gets its frame through at once, not behind the flood.
    void aFastSenderIsPacedAndHoldsUpNobody()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.FramesPerSecond = 40;
        QVERIFY(server.Listen(0));
        auto fast = connectTo(server);
        auto station = connectTo(server);
        auto viewer = connectTo(server);
        QVERIFY(fast && station && viewer);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 3, 5000);
        constexpr int Flood = 200;
        QByteArray flood;
        for (int run = 1; run <= Flood; ++run)
            flood += finishFrame(run, 1, 21);
        fast->write(flood);
        QList<int> runs;
        QByteArray buffer;
        const auto read = [&] {
            QCoreApplication::processEvents();
            fast->readAll();
            station->readAll();
            buffer += viewer->readAll();
            for (const QByteArray &payload : TakeFrames(buffer, FrameStartSplit, FrameEndSplit)) {
                TSplitPayload split;
                runs << (ParseSplitPayload(payload, split) ? split.RunId : -1);
            }
            return runs;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!read().isEmpty(), 5000);
        station->write(finishFrame(9999, 1, 21));
        QTRY_VERIFY_WITH_TIMEOUT(read().contains(9999), 10000);
        QVERIFY(runs.indexOf(9999) < Flood);
        // What waits is held by the system, not gathered in the program.
        QVERIFY(server.BufferedBytes() <= ConnectionReadBuffer + MaxConnectionBuffer);
        QTRY_COMPARE_WITH_TIMEOUT(read().size(), Flood + 1, 30000);
        runs.removeOne(9999);
        for (int i = 0; i < Flood; ++i)
            QCOMPARE(runs.at(i), i + 1);
        QCOMPARE(server.ConnectionCount(), 3);
    }

    void strangersFramesAreDropped()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = QStringLiteral("127.0.0.1");
        server.Settings.ReadoutStations = QStringList{QStringLiteral("192.0.2.7")};
        QVERIFY(server.Listen(0));
        auto station = connectTo(server);
        auto viewer = connectTo(server);
        QVERIFY(station && viewer);
        QTRY_COMPARE_WITH_TIMEOUT(server.ConnectionCount(), 2, 5000);
        QStringList lines;
        connect(&server, &TAppServer::ListLine, this, [&lines](const QString &l) { lines << l; });
        station->write(finishFrame(123, 12, 21));
        QCOMPARE(readAtLeast(*viewer, 1, 300), QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(lines.join('\n').contains("not a readout station"), 5000);
        // Named, this computer is a readout station again.
        server.Settings.ReadoutStations = QStringList{QStringLiteral("127.0.0.1")};
        QVERIFY(server.Listen(0));
        station = connectTo(server);
        viewer = connectTo(server);
        QVERIFY(station && viewer);
        station->write(finishFrame(123, 12, 21));
        QCOMPARE(readAtLeast(*viewer, 31), splitFrame(123, 12, 21));
    }
};
VESK_TEST(TestAppSrv)
#include "tst_AppSrv.moc"
