#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/Folders.h"
#include "online/AppSrv.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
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

std::unique_ptr<QTcpSocket> connectTo(const TAppServer &server)
{
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server.Port()));
    if (!s->waitForConnected(5000))
        return nullptr;
    return s;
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

    // The connection limit is a setting; connections past it are closed at
    // once and the list says so once, not for each.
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
        for (int i = 0; i < limit + 3; ++i) {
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
        server.Settings.ReadoutStations = QStringList{QStringLiteral("127.0.0.1")};
        station->write(finishFrame(123, 12, 21));
        QCOMPARE(readAtLeast(*viewer, 31), splitFrame(123, 12, 21));
    }
};
VESK_TEST(TestAppSrv)
#include "tst_AppSrv.moc"
