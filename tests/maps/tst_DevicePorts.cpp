/*
 * Drives the device output layer end to end and compares the bytes that arrive at the far side: a
 * pseudo-terminal for serial, an ordinary file for parallel, and disk files for the File
 * connection and DXF. A test first sets the global driver and the ini entry, then opens the
 * output, writes, closes and checks, since the settings must be in place when the port is opened.
 * The serial tests start the far end themselves through StartPlotter, whose read handler fills the
 * shared buffer and query count. That handler runs from the event loop, so waiting code must keep
 * the loop turning.
 */
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"

#include "foundation/AppConfig.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "maps/DevicePorts.h"
#include "maps/MapOutputDevice.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// A serial plotter at the far end of a socat pty pair: the program writes to
// A, the "plotter" reads B and answers each buffer query from a script.
class TestDevicePorts : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    QProcess m_socat;
    QSerialPort m_plotter;
    QByteArray m_got;
    // Taken from the front, one per query. Once the list is empty a query is still counted but
    // stays unanswered.
    QList<QByteArray> m_answers;
    int m_queries = 0;

    QString Link(const char *name) const { return m_folders->root() + "/" + name; }
    void StartPlotter()
    {
        m_socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + Link("A"), "pty,raw,echo=0,link=" + Link("B")});
        if (!m_socat.waitForStarted(3000))
            QSKIP("socat is not installed");
        // A started process does not yet mean that the pty links exist, so both are polled for
        // before either end is opened.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Link("A")) && QFile::exists(Link("B")), 5000);
        // This entry makes COM2 open end A. It must be written before a test calls
        // OpenDeviceOutput.
        IniFile(UserIniPath()).WriteString("Ports", "COM2", Link("A"));
        m_plotter.setPortName(Link("B"));
        QVERIFY(m_plotter.open(QIODevice::ReadWrite));
        connect(&m_plotter, &QSerialPort::readyRead, this, [this] {
            const QByteArray bytes = m_plotter.readAll();
            m_got += bytes;
            // The query is the three bytes ESC, dot, B. One read may hold several, so the search
            // goes on behind each hit and answers them one by one.
            for (int i = bytes.indexOf("\x1b.B"); i >= 0; i = bytes.indexOf("\x1b.B", i + 1)) {
                ++m_queries;
                if (!m_answers.isEmpty())
                    m_plotter.write(m_answers.takeFirst());
            }
        });
    }
    // Returns whatever has arrived after at most 3 s, even if the expected ending never came, so a
    // timeout shows up as a mismatch in the caller's comparison.
    QByteArray Received(const QByteArray &until)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000 && !m_got.endsWith(until))
            WaitSeconds(0.02);
        return m_got;
    }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        // The driver and the output device are globals that the tests change, so each test starts
        // again from the built-in driver.
        CurrentPlotterDriver = BuiltInPlotterDriver();
        ConnectDevicePorts();
        MapOutputDevice = odPlotter;
        m_got.clear();
        m_answers.clear();
        m_queries = 0;
    }
    void cleanup()
    {
        // The program's end is closed while the far end still exists. The handler is then detached
        // before the plotter port closes, and the folder holding the links goes last, after socat
        // has ended.
        CloseAllDevicePorts();
        m_plotter.disconnect(this);
        m_plotter.close();
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            m_socat.waitForFinished(3000);
        }
        MapOutputDevice = odScreen;
        m_folders.reset();
    }

    // Software flow control: the text waits while the plotter reports too
    // little free buffer, asking again each time; silence holds nothing up.
    void bufferQuery_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<int>("queries");
        QTest::newRow("room at once") << QList<QByteArray>{"1024\r"} << 1;
        // 10 and 0 are too little room and 512 is enough, which makes three queries before the
        // text.
        QTest::newRow("full, then room") << QList<QByteArray>{"10\r", "0\r", "512\r"} << 3;
        QTest::newRow("no answer") << QList<QByteArray>{} << 1;
        // Twenty answers are ready but 11 queries are expected: the first and ten repeats. After
        // that the text is sent although the buffer never had room.
        QTest::newRow("never room") << QList<QByteArray>(20, "5\r") << 11;
    }
    void bufferQuery()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(int, queries);
        StartPlotter();
        m_answers = answers;
        CurrentPlotterDriver.Connection = pcCom2;
        // This value turns the buffer queries on. plainSerialAndReply keeps the built-in setting
        // and sees none.
        CurrentPlotterDriver.Serial.FlowControl = 2;
        CurrentPlotterDriver.Serial.BaudRate = 15; // 115200
        QVERIFY(OpenDeviceOutput(QString()));
        QVERIFY(DevicePortIsOpen(dpkCom2));
        // An empty write must send neither text nor a query, otherwise the exact count below would
        // be one too high.
        WriteDevicePort(dpkCom2, QByteArray());
        QVERIFY(DeviceWrite("PU;PR10,-5;")); // through the device layer
        // The comparison covers the whole stream, so it also proves that the queries all come
        // before the text and that the text is sent once, unbroken.
        QCOMPARE(Received("PR10,-5;"), QByteArray("\x1b.B").repeated(queries) + "PU;PR10,-5;");
        QCOMPARE(m_queries, queries);
        CloseDeviceOutput();
        QVERIFY(!DevicePortIsOpen(dpkCom2));
    }

    // Without flow control the text goes at once; what the plotter sends
    // back is collected for the reply.
    void plainSerialAndReply()
    {
        StartPlotter();
        CurrentPlotterDriver.Connection = pcCom2;
        QVERIFY(OpenDeviceOutput(QString()));
        WriteDevicePort(dpkCom2, "OA;");
        QCOMPARE(Received("OA;"), QByteArray("OA;"));
        QCOMPARE(m_queries, 0);
        m_plotter.write("100,200,0\r");
        QByteArray reply;
        ReadDeviceReply(dpkCom2, reply, 0.2);
        QCOMPARE(reply, QByteArray("100,200,0\r"));
        // The first read has used up the bytes, and the second replaces the contents of reply
        // instead of adding to them, so it comes back empty.
        ReadDeviceReply(dpkCom2, reply, 0);
        QVERIFY(reply.isEmpty());
    }

    // LPT1 is the device of the [Ports] LPT1 setting, opened only when it
    // exists; a missing one makes a plot that writes nothing.
    void parallelPort()
    {
        const QString device = m_folders->writeFile("lp0", QByteArray());
        IniFile(UserIniPath()).WriteString("Ports", "LPT1", device);
        CurrentPlotterDriver.Connection = pcLpt1;
        MessageRecorder boxes;
        QVERIFY(OpenDeviceOutput(QString()));
        // The length is given explicitly: IN; is three bytes, ESC . N ; four more. The escape
        // sequence must reach the device unchanged.
        WriteDevicePort(dpkLpt1, QByteArray("IN;\x1b.N;", 7));
        CloseDeviceOutput();
        QFile f(device);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("IN;\x1b.N;", 7));

        IniFile(UserIniPath()).WriteString("Ports", "LPT1", Link("missing"));
        // Opening still reports success although no port is open. The write that follows is
        // dropped without creating the file or showing a message.
        QVERIFY(OpenDeviceOutput(QString()));
        QVERIFY(!DevicePortIsOpen(dpkLpt1));
        WriteDevicePort(dpkLpt1, "IN;");
        CloseDeviceOutput();
        QVERIFY(!QFile::exists(Link("missing")));
        QVERIFY(boxes.shown.empty());
    }

    // The File connection and DXF: which name is used, the dialog when there
    // is none, and Cancel.
    void outputFile()
    {
        QDir().mkpath(GetExportFolder());
        CurrentPlotterDriver.Connection = pcFile;
        // The driver's name wins over the name passed to OpenDeviceOutput, and the plot turns up
        // in the export folder as PLOT.TXP.
        CurrentPlotterDriver.ExternalName = "..\\PLOT.TXP";
        QVERIFY(OpenDeviceOutput(Link("given.TXP")));
        QVERIFY(OpenDeviceOutput(QString())); // already open
        QVERIFY(DeviceWrite("IN;"));
        CloseDeviceOutput();
        QVERIFY(!DeviceOutputFileOpen());
        QVERIFY(!DeviceWrite("PU;"));
        QFile plot(GetExportFolder() + "/PLOT.TXP");
        QVERIFY(plot.open(QIODevice::ReadOnly));
        QCOMPARE(plot.readAll(), QByteArray("IN;"));
        QVERIFY(!QFile::exists(Link("given.TXP")));

        // DXF keeps the job's name whatever the driver names.
        MapOutputDevice = odDxf;
        QVERIFY(OpenDeviceOutput(Link("map.DXF")));
        QCOMPARE(DeviceOutputFileName(), Link("map.DXF"));
        QVERIFY(DeviceWrite("  0"));
        CloseDeviceOutput();
        QFile dxf(Link("map.DXF"));
        QVERIFY(dxf.open(QIODevice::ReadOnly));
        // In DXF mode each write is ended with CR LF, while the plotter text above arrived exactly
        // as written.
        QCOMPARE(dxf.readAll(), QByteArray("  0\r\n"));

        QString shownFilter;
        bool cancel = true;
        // The runner captures cancel by reference, so one runner serves both the refused and the
        // accepted dialog. It fills in a name even when refusing, which shows that the false
        // result alone stops the opening.
        const FileDialogRunner old = SetFileDialogRunner([&](const TFileDialogRequest &r, QString &file) {
            shownFilter = r.filter;
            file = Link("chosen");
            return !cancel;
        });
        QVERIFY(!OpenDeviceOutput(QString()));
        QCOMPARE(shownFilter, QString("DXF |*.DXF"));
        cancel = false;
        QVERIFY(OpenDeviceOutput(QString()));
        // The dialog returned a name without an extension, and .DXF has been added.
        QCOMPARE(DeviceOutputFileName(), Link("chosen.DXF"));
        CloseDeviceOutput();
        SetFileDialogRunner(old);
        QVERIFY(!WriteDeviceOutputFile("x"));
    }

    void lineErrors()
    {
        MessageRecorder boxes;
        // Several bits in one mask give one message each, in a fixed order.
        ReportDeviceLineErrors(1u | 4u | 512u | 1024u);
        QCOMPARE(boxes.texts(), (QStringList{"Break detected", "Frame error", "Parity error", "Transmitter full"}));
    }
};

VESK_TEST(TestDevicePorts)
#include "tst_DevicePorts.moc"
