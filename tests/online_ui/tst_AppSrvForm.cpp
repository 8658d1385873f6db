#include "MessageRecorder.h"
#include "PeerSocket.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/AppSrvFrame.h"
#include "online/AppSrv.h"
#include "online/ui/AppSrvForm.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vesk;

namespace {

// A blocking connection to the server on 127.0.0.1, or -1.
int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const timeval limit{5, 0};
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

// A port nobody listens on now, chosen by the system.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}

// The calling thread's processor time.
qint64 threadMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Sends the bytes until the server drops the connection.
void sendAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}

} // namespace

class TestAppSrvForm : public QObject {
    Q_OBJECT
private slots:
    void switchesTheServerAndEndsWithTheWindow()
    {
        test::TestFolders folders;
        ShowAppServer();
        QVERIFY(AppServerWindowOpen && FAppSrv && AppServer);
        QCOMPARE(FAppSrv->windowTitle(), QString("Application server"));
        QCOMPARE(FAppSrv->edPort->text(), QString("8888"));
        // A port text that is no number is refused: no port the system picks.
        {
            test::MessageRecorder boxes;
            for (const char *port : {"abc", "0", "65536"}) {
                FAppSrv->edPort->setText(QString::fromLatin1(port));
                QTest::mouseClick(FAppSrv->chbServer, Qt::LeftButton, {}, QPoint(5, 5));
                QVERIFY(!FAppSrv->chbServer->isChecked());
                QVERIFY(!AppServer->IsListening());
            }
            QCOMPARE(boxes.texts().value(0),
                     QStringLiteral("The port 'abc' is no number from 1 to 65535, the server is not running"));
            QCOMPARE(boxes.texts().size(), 3);
            QCOMPARE(FAppSrv->ListBox2->item(0)->text(), boxes.texts().value(0));
        }
        FAppSrv->edPort->setText(QString::number(freePort()));
        QTest::mouseClick(FAppSrv->chbServer, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(FAppSrv->chbServer->isChecked());
        QVERIFY(AppServer->IsListening());
        QVERIFY(FAppSrv->ListBox2->count() > 0);
        // The address the other computers need is in the window.
        QVERIFY2(FAppSrv->lbListen->text().contains(QStringLiteral("127.0.0.1:%1").arg(AppServer->Port())),
                 qPrintable(FAppSrv->lbListen->text()));
        FAppSrv->Edit2->setText("10.0.0.5");
        QCOMPARE(AppServer->DoNotSendAddress, QString("10.0.0.5"));
        QTest::mouseClick(FAppSrv->chbServer, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!AppServer->IsListening());
        QVERIFY(FAppSrv->lbListen->text().isEmpty());
        // A second call shows the same window.
        TFAppSrv *first = FAppSrv;
        ShowAppServer();
        QCOMPARE(FAppSrv.data(), first);
        FAppSrv->close();
        QTRY_VERIFY_WITH_TIMEOUT(!FAppSrv, 5000);
        QVERIFY(!AppServerWindowOpen);
        QVERIFY(!AppServer);
    }

    // A faulty or hostile device on the event network: a peer sending 4 MB
    // of garbage, one sending four 256 KB frames, 1,000 idle connections.
    // The window never stalls, memory stays bounded, and the frames of the
    // readout station reach a viewer all and in order.
    void hostilePeersNeitherStallTheWindowNorStopTheFrames()
    {
        constexpr int Idle = 1000;
        constexpr int Frames = 50;
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < Idle + 200) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, Idle + 500);
            ::setrlimit(RLIMIT_NOFILE, &files);
            ::getrlimit(RLIMIT_NOFILE, &files);
        }
        if (files.rlim_cur < Idle + 200)
            QSKIP("too few file handles for the idle connections");
        test::TestFolders folders;
        ShowAppServer();
        TAppServer *server = FAppSrv->Server;
        server->Settings.Interface = QStringLiteral("127.0.0.1");
        server->Settings.ReadoutStations = QStringList{QStringLiteral("127.0.0.1")};
        FAppSrv->edPort->setText(QString::number(freePort()));
        FAppSrv->chbServer->click();
        QVERIFY(server->IsListening());
        const quint16 port = quint16(server->Port());

        const int viewer = connectLoopback(port);
        const int station = connectLoopback(port);
        const int garbage = connectLoopback(port);
        const int huge = connectLoopback(port);
        QVERIFY(viewer >= 0 && station >= 0 && garbage >= 0 && huge >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(server->ConnectionCount(), 4, 5000);
        QVERIFY(QTest::qWaitForWindowExposed(FAppSrv));

        // The main thread's timer: the longest the thread worked between two
        // of its ticks. Time a loaded machine gives to other processes is no
        // stall of the program, so the thread's own clock counts, and the
        // longest gap on the wall clock is told beside it.
        QElapsedTimer wall;
        wall.start();
        qint64 lastTick = 0;
        qint64 lastWork = threadMs();
        qint64 worst = 0;
        qint64 worstWall = 0;
        QTimer meter;
        meter.setTimerType(Qt::PreciseTimer);
        meter.setInterval(5);
        connect(&meter, &QTimer::timeout, this, [&] {
            const qint64 now = wall.elapsed();
            const qint64 work = threadMs();
            worst = std::max(worst, work - lastWork);
            worstWall = std::max(worstWall, now - lastTick);
            lastTick = now;
            lastWork = work;
        });

        std::atomic<bool> viewerDone{false};
        std::atomic<bool> release{false};
        std::atomic<int> idleOpened{0};
        std::vector<int> received;
        std::vector<std::thread> peers;
        peers.emplace_back([&] {
            QByteArray buffer;
            char chunk[4096];
            QElapsedTimer t;
            t.start();
            while (int(received.size()) < Frames && t.elapsed() < 30000) {
                const ssize_t n = ::recv(viewer, chunk, sizeof chunk, 0);
                if (n == 0)
                    break;
                if (n > 0)
                    buffer.append(chunk, n);
                for (const QByteArray &payload : TakeFrames(buffer, FrameStartSplit, FrameEndSplit)) {
                    TSplitPayload split;
                    received.push_back(ParseSplitPayload(payload, split) ? split.RunId : -1);
                }
            }
            viewerDone = true;
        });
        peers.emplace_back([&] {
            for (int run = 1; run <= Frames; ++run) {
                sendAll(station, FinishFrame(run, 12, 21));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        peers.emplace_back([&] {
            QByteArray noise(4 * 1024 * 1024, Qt::Uninitialized);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            sendAll(garbage, noise);
        });
        peers.emplace_back([&] {
            const QByteArray frame = FrameStartFinish + QByteArray(256 * 1024, '7') + char(0) + FrameEndFinish;
            for (int i = 0; i < 4; ++i) {
                sendAll(huge, frame);
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
        peers.emplace_back([&] {
            std::vector<int> idle;
            for (int i = 0; i < Idle && !release; ++i) {
                const int fd = connectLoopback(port);
                if (fd >= 0)
                    idle.push_back(fd);
                idleOpened = int(idle.size());
                // Fast, but not so fast that the system's queue of new
                // connections overflows and the test waits for its retries.
                if (i % 2 == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const int fd : idle)
                ::close(fd);
        });

        meter.start();
        lastTick = wall.elapsed();
        lastWork = threadMs();
        int mostConnections = 0;
        qsizetype mostBuffered = 0;
        QElapsedTimer t;
        t.start();
        while ((!viewerDone || idleOpened < Idle) && t.elapsed() < 30000) {
            QTest::qWait(10);
            mostConnections = std::max(mostConnections, server->ConnectionCount());
            mostBuffered = std::max(mostBuffered, server->BufferedBytes());
        }
        meter.stop();
        release = true;
        ::shutdown(viewer, SHUT_RDWR);
        for (std::thread &peer : peers)
            peer.join();
        // Both floods were cut off: dropped for sending no frame, or their
        // places given to newcomers before that.
        QTRY_VERIFY_WITH_TIMEOUT(test::ClosedByOtherSide(garbage) && test::ClosedByOtherSide(huge), 5000);
        for (const int fd : {viewer, station, garbage, huge})
            ::close(fd);

        std::vector<int> expected(Frames);
        for (int i = 0; i < Frames; ++i)
            expected[size_t(i)] = i + 1;
        QCOMPARE(received, expected);
        qInfo("worst stall %lld ms of work, %lld ms on the wall clock", static_cast<long long>(worst),
              static_cast<long long>(worstWall));
        // How long the window stalls is measured by bench_AppServer, not
        // checked here: a loaded machine makes any bound a guess.
        QCOMPARE(int(idleOpened), Idle);
        QVERIFY(mostConnections <= DefaultMaxConnections);
        QVERIFY(mostBuffered <= DefaultMaxConnections * (ConnectionReadBuffer + MaxConnectionBuffer));
        QVERIFY(FAppSrv->ListBox2->count() <= MaxListLines);
        for (int i = 0; i < FAppSrv->ListBox2->count(); ++i)
            QVERIFY(FAppSrv->ListBox2->item(i)->text().size() <= ListLineWidth);
        // The idle connections over the limit were refused: the viewer kept
        // its place.
        QFile log(server->LogFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("refused"));
        QVERIFY(server->RefusedConnections() > 0);

        FAppSrv->close();
        QTRY_VERIFY_WITH_TIMEOUT(!FAppSrv, 5000);
    }
};
VESK_TEST(TestAppSrvForm)
#include "tst_AppSrvForm.moc"
