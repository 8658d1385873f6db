/*
 * Drives a main form as the client of a split server and checks its remote ticket window, export
 * timers and course bar dock. An answerer function takes the place of the input dialog and a
 * MessageBoxes object gathers the message texts, so no user is needed. Connection results arrive
 * through the event loop and are therefore polled with a time limit. The answerer, VeskConfig and
 * RunOptions outlive a form, so a test that changes them resets them for the next one.
 */
#include "MessageBoxes.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "epunch/ui/FinishTickets.h"
#include "foundation/VeskConfig.h"
#include "online/AppSrv.h"
#include "online/SplitClient.h"
#include "reportcore/ReportPipeline.h"
#include "shell/MainForm.h"
#include "online/OnlinePorts.h"
#include "shell/ShellPorts.h"

#include <QAction>
#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace vesk;

class TestMainSplits : public QObject {
    Q_OBJECT
private slots:
    void connectsToTheServerAndBack()
    {
        test::TestFolders folders;
        TMainForm form;
        TAppServer server;
        server.Settings.Interface = "127.0.0.1";
        // Port 0 lets the system pick a free port; server.Port() gives the number to dial.
        QVERIFY(server.Listen(0));
        test::MessageBoxes boxes;
        const QString address = "127.0.0.1:" + QString::number(server.Port());
        // Returning true stands for OK, and the typed text goes back through value.
        const InputQueryAnswerer old = SetInputQueryAnswerer([&](const QString &, const QString &, QString &value) {
            value = address;
            return true;
        });
        form.ConnectServerClick();
        QTRY_VERIFY_WITH_TIMEOUT(form.SplitClient()->IsConnected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(boxes.texts.contains("Connected"), 5000);
        QCOMPARE(VeskConfig.AppServerIP, address);
        // The server ends the connection here, so the client has to notice it by itself.
        server.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(boxes.texts.contains("Disconnected"), 5000);
        SetInputQueryAnswerer(old);
        // A long address keeps its first 25 characters.
        const InputQueryAnswerer old2 = SetInputQueryAnswerer([](const QString &, const QString &, QString &value) {
            value = QString(30, '1');
            return true;
        });
        form.ConnectServerClick();
        SetInputQueryAnswerer(old2);
        QCOMPARE(VeskConfig.AppServerIP, QString(25, '1'));
        VeskConfig.AppServerIP.clear();
    }

    // The client says when it cannot connect, as the readout station does,
    // and its menu item stays unticked.
    void saysWhenItCannotConnect()
    {
        test::TestFolders folders;
        TMainForm form;
        quint16 closed = 0;
        {
            // The probe obtains a free port and gives it up at the end of the block, so nothing
            // listens there when the form connects.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closed = probe.serverPort();
        }
        test::MessageBoxes boxes;
        const InputQueryAnswerer old = SetInputQueryAnswerer([closed](const QString &, const QString &, QString &value) {
            value = QStringLiteral("127.0.0.1:%1").arg(closed);
            return true;
        });
        form.ConnectServerClick();
        SetInputQueryAnswerer(old);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.filter(QStringLiteral("Connection error: ")).isEmpty(), 20000);
        QVERIFY(!form.SplitClient()->IsConnected());
        QVERIFY(!form.Item(QStringLiteral("ConnectServer"))->isChecked());
        VeskConfig.AppServerIP.clear();
    }

    // Finishes go to the remote ticket window only while it is open.
    void remoteTicketWindowTakesFinishes()
    {
        test::TestFolders folders;
        TMainForm form;
        QVERIFY(!OnlinePorts.AddSplitTicket);
        form.PrintSplitsClick();
        // QPointer turns null once the window is destroyed, which happens after close() returns;
        // hence the polling below.
        QPointer<TFPrintSplits> window = PrintSplitsWindow();
        QVERIFY(window);
        QVERIFY(OnlinePorts.AddSplitTicket);
        OnlinePorts.AddSplitTicket(4711); // no such run: logged, nothing listed
        QCOMPARE(window->ListBox1->count(), 0);
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(!OnlinePorts.AddSplitTicket);
    }

    void timedExportsAndTheDock()
    {
        test::TestFolders folders;
        TMainForm form;
        form.resize(1000, 700);
        QList<int> exported;
        test::TScopedPort timedResultsExport(ShellPorts.TimedResultsExport, [&exported](int splitTime) { exported << splitTime; });
        RunOptions.Splittime[0] = 3;
        // Seconds: 120 becomes 120000 ms, while 59 leaves Timer2 stopped.
        const int intervals[3] = {120, 59, -1};
        form.SetExportTimers(intervals);
        QVERIFY(form.Timer("Timer1")->isActive());
        QCOMPARE(form.Timer("Timer1")->interval(), 120000);
        QVERIFY(!form.Timer("Timer2")->isActive());
        // Emitting the signal by hand saves waiting two minutes; {} builds its private argument.
        // The first timer takes Splittime[0], so 3 reaches the port and names report3.txt.
        emit form.Timer("Timer1")->timeout({});
        QCOMPARE(exported, QList<int>{3});
        QCOMPARE(ReportFileName, QString("report3.txt"));
        RunOptions.Splittime[0] = -1;

        // A stored width of 0 is not used as it stands: the dock opens 154 wide.
        form.SetCourseBarDockWidth(0);
        QCOMPARE(form.Panel2()->width(), 154);
        form.CollapseCourseBarDock();
        QCOMPARE(form.Panel2()->width(), 5);
    }
};
VESK_TEST(TestMainSplits)
#include "tst_MainSplits.moc"
