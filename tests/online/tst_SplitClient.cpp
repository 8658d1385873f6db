#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "foundation/AppSrvFrame.h"
#include "online/AppSrv.h"
#include "online/SplitClient.h"
#include "online/OnlinePorts.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <optional>

using namespace vesk;

namespace {

QByteArray splitFrame(int run, int pos, int code)
{
    return BuildFrame(FormatSplitPayload(run, pos, code), true, FrameStartSplit, FrameEndSplit);
}

// A class with a course, a club and three runners with splits at position 1
// (control 31) and position 2 (control 32).
struct TSplitEvent {
    explicit TSplitEvent(const QString &folder) : ev(folder)
    {
        ClearRecord(rkClub);
        SetText(ClubBuf, ClubField::ShortName, 10, "ABC");
        SetText(ClubBuf, ClubField::Name, 40, "Alpha Beta Club");
        SetText(ClubBuf, ClubField::Country, 3, "CZE");
        AppendRecord(rkClub);
        club = GetRecordId(rkClub);
        classId = ev.AddClass("H21", 0);
        for (const auto &[name, t1, t2] : {std::tuple{"Novák Jan", 10.0, 15.0}, {"Dvořák Petr", 11.0, 15.30},
                                            {"Svoboda Ota", 10.0, 0.0}}) {
            const qint32 c = ev.AddCompetitor(name);
            LoadRecordInPlace(rkCompetitor, c);
            SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(club));
            WriteRecordInPlace(rkCompetitor);
            const qint32 r = ev.AddRun(c, classId);
            runs << r;
            StoreSplitTime(CurrentStage, r, 1, t1, t1);
            if (t2 > 0)
                StoreSplitTime(CurrentStage, r, 2, t2, t2 - t1);
        }
    }
    test::TFixtureEvent ev;
    qint32 club = 0;
    qint32 classId = 0;
    QList<qint32> runs;
};

} // namespace

class TestSplitClient : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(OnlinePorts.AddSplitTicket)>> m_addSplitTicket;

private slots:
    void init() { m_addSplitTicket.emplace(OnlinePorts.AddSplitTicket); }
    void cleanup()
    {
        SplitQueue.clear();
        LiveResultsList.clear();
        SpectatorControlList.clear();
        m_addSplitTicket.reset();
        BusyFlags = 0;
    }

    void receivedFramesGoToTheQueueOrTheTickets()
    {
        TSplitClient client;
        // Three frames in one read all reach the queue.
        client.Receive(splitFrame(1, 2, 31) + splitFrame(2, 3, 32) + splitFrame(3, 4, 21));
        QCOMPARE(SplitQueue.size(), 3);
        QCOMPARE(SplitQueue[2], FormatSplitPayload(3, 4, 21));
        // A frame cut by the read is taken with its rest; a long leftover goes.
        const QByteArray f = splitFrame(4, 1, 31);
        client.Receive(f.left(15));
        client.Receive(f.mid(15));
        QCOMPARE(SplitQueue.size(), 4);
        client.Receive(FrameStartSplit + QByteArray(60, '1'));
        client.Receive(f.mid(10));
        QCOMPARE(SplitQueue.size(), 4);
        // With the remote ticket window open only finishes count, as tickets.
        QList<int> tickets;
        OnlinePorts.AddSplitTicket = [&tickets](int run) { tickets << run; };
        client.Receive(splitFrame(7, 9, 25) + splitFrame(8, 9, 100));
        QCOMPARE(tickets, QList<int>{7});
        QCOMPARE(SplitQueue.size(), 4);
    }

    void liveResultsTakeEachRunnerOnce()
    {
        test::TestFolders folders;
        TSplitEvent e(folders.root());
        TLiveResults w;
        w.ClassId = e.classId;
        w.Position = w.PrevPosition = 1;
        w.Code = 31;
        LiveResultsList << &w;
        w.LoadSplitList();
        QCOMPARE(w.Lines.size(), 3);
        QCOMPARE(w.Lines[0].left(10), QString("  1  10.00"));
        QCOMPARE(w.Lines[2].mid(15, 11), QString("Dvořák Petr"));
        QCOMPARE(w.Lines[2].mid(57).trimmed().toInt(), e.runs[1]);
        // An equal time goes after the listed ones.
        QCOMPARE(w.FindTimePosition(10.0), 3);
        w.Lines.removeAt(1); // the third runner is not listed yet
        QVERIFY(!w.IsCompetitorListed(e.runs[2]));
        int shown = 0;
        w.Shown = [&shown](bool, const QString &club, const QString &, const QString &country) {
            ++shown;
            QCOMPARE(club, QString("ABC"));
            QCOMPARE(country, QString("CZE"));
        };
        // With ShowMap the map shows the window's control and class.
        QList<QPair<int, qint32>> onMap;
        OnlinePorts.ShowSplitOnMap = [&onMap](int code, qint32 classId) { onMap << qMakePair(code, classId); };
        TSplitOptions options;
        options.ShowMap = true;
        QVERIFY(ProcessSplitMessage(FormatSplitPayload(e.runs[2], 1, 31), options));
        QCOMPARE(onMap, (QList<QPair<int, qint32>>{{31, e.classId}}));
        OnlinePorts.ShowSplitOnMap = nullptr;
        QCOMPARE(w.Lines.size(), 3);
        QCOMPARE(w.Selected, 2);
        QCOMPARE(w.Lines[1].mid(15, 11), QString("Svoboda Ota"));
        // The same split again, or a split of another control, adds nothing.
        QVERIFY(!ProcessSplitMessage(FormatSplitPayload(e.runs[2], 1, 31), options));
        QVERIFY(!ProcessSplitMessage(FormatSplitPayload(e.runs[2], 2, 32), options));
        QCOMPARE(shown, 1);
        QCOMPARE(w.Lines.size(), 3);
    }

    void legTimesAndTheLimit()
    {
        test::TestFolders folders;
        TSplitEvent e(folders.root());
        TLiveResults w;
        w.ClassId = e.classId;
        w.Position = 2;
        w.PrevPosition = 1;
        w.Code = 32;
        w.Limit = 1;
        LiveResultsList << &w;
        w.LoadSplitList();
        // Leg times from position 1; the runner without a split at 2 is left out.
        QCOMPARE(w.Lines.size(), 2);
        QCOMPARE(TLiveResults::LineTime(w.Lines[0]), 4.30);
        w.Lines.removeAt(1);
        bool forward = true;
        w.Shown = [&forward](bool f, const QString &, const QString &, const QString &) { forward = f; };
        // Placed 2nd with a limit of 1: listed, but the window stays where it is.
        QVERIFY(!ProcessSplitMessage(FormatSplitPayload(e.runs[0], 2, 32), TSplitOptions()));
        QVERIFY(!forward);
        QCOMPARE(w.Lines.size(), 2);
    }

    void spectatorControlAndTheTimer()
    {
        test::TestFolders folders;
        TSplitEvent e(folders.root());
        EventBuf[EventField::EventClassLength] = 5;
        EventBuf[EventField::SplitDisplaySeconds] = 4;
        TSpectatorControl all;
        all.AllControls = true;
        TSpectatorControl other;
        other.Code = 45;
        SpectatorControlList << &all << &other;
        QueueSplitMessage(FormatSplitPayload(e.runs[0], 1, 31));
        // A spectator-control line alone does not hold the queue.
        QCOMPARE(SplitTimerTick(TSplitOptions()), 1000);
        QCOMPARE(all.Lines, QStringList{" 31H21    10.00 " + QString("Novák Jan").leftJustified(40) + " Alpha Beta Club"});
        QVERIFY(other.Lines.isEmpty());
        // A shown live result holds the next split for the display time.
        TLiveResults w;
        w.ClassId = e.classId;
        w.Position = w.PrevPosition = 1;
        w.Code = 31;
        LiveResultsList << &w;
        QueueSplitMessage(FormatSplitPayload(e.runs[1], 1, 31));
        QCOMPARE(SplitTimerTick(TSplitOptions()), 4000);
        QCOMPARE(SplitTimerTick(TSplitOptions()), 1000); // empty queue
        // While the commentator works the queue waits.
        QueueSplitMessage(FormatSplitPayload(e.runs[2], 1, 31));
        BusyFlags = 2;
        SplitTimerTick(TSplitOptions());
        QCOMPARE(SplitQueue.size(), 1);
        QCOMPARE(TimedExportFileName(3), QString("report3.txt"));
    }

    void splitsTravelFromStationToViewer()
    {
        test::TestFolders folders;
        TAppServer server;
        server.Settings.Interface = "127.0.0.1";
        QVERIFY(server.Listen(0));
        TSplitClient client;
        bool connected = false;
        connect(&client, &TSplitClient::Connected, this, [&connected] { connected = true; });
        client.Connect("127.0.0.1:" + QString::number(server.Port()));
        QTRY_VERIFY_WITH_TIMEOUT(connected, 5000);
        QTcpSocket station;
        station.connectToHost("127.0.0.1", quint16(server.Port()));
        QVERIFY(station.waitForConnected(5000));
        station.write(BuildFrame(FormatSplitPayload(123, 12, 21), true, FrameStartFinish, FrameEndFinish));
        QTRY_COMPARE_WITH_TIMEOUT(SplitQueue.size(), 1, 5000);
        QCOMPARE(SplitQueue[0], QByteArray("   123 12 21"));
    }

    // A client that cannot connect says so, with the reason, and is not
    // connected: a closed port, a host that is not found, a port that is no
    // number, no port at all.
    void connectionFailures_data()
    {
        QTest::addColumn<QString>("address");
        quint16 closed = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closed = probe.serverPort();
        }
        QTest::newRow("closed port") << QStringLiteral("127.0.0.1:%1").arg(closed);
        QTest::newRow("unknown host") << QStringLiteral("no-such-host.invalid:8888");
        QTest::newRow("port no number") << QStringLiteral("127.0.0.1:88a8");
        QTest::newRow("no port") << QStringLiteral("127.0.0.1");
    }
    void connectionFailures()
    {
        QFETCH(QString, address);
        TSplitClient client;
        QStringList failures;
        bool connected = false;
        connect(&client, &TSplitClient::ConnectionFailed, this, [&failures](const QString &why) { failures << why; });
        connect(&client, &TSplitClient::Connected, this, [&connected] { connected = true; });
        client.Connect(address);
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 30000);
        QVERIFY(!failures[0].isEmpty());
        QVERIFY(!connected);
        QVERIFY(!client.IsConnected());
    }
};
VESK_TEST(TestSplitClient)
#include "tst_SplitClient.moc"
