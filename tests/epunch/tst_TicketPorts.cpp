/*
 * Drives ticket printing against a serial device made by socat and compares the bytes that arrive
 * at the far end with what each printer kind should get. init starts socat, waits for its two
 * links, maps COM2 to one end in the user ini file and opens the other end as the printer. A test
 * then picks a printer kind, activates a port and prints, while Received collects the output.
 * m_ready answers the program's question whether the printer is ready. cleanup closes the
 * program's ports before it stops socat.
 */
#include "TestMain.h"
#include "TicketFixture.h"

#include "foundation/AppConfig.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// Roll ticket printers through a socat pty pair: the program writes to A,
// the "printer" reads B. A pty has no modem lines, so the ready line is ours.
class TestTicketPorts : public QObject {
    Q_OBJECT
    std::unique_ptr<TTicketEvent> m_ev;
    QProcess m_socat;
    QSerialPort m_printer;
    bool m_ready = true;

    QString Link(const char *name) const { return m_ev->Folders->root() + "/" + name; }

    // With a terminator, reading stops once the collected bytes end with it or ms has passed. With
    // an empty one it listens for the whole ms, which is how a test shows that nothing was sent,
    // or gathers several tickets. On a timeout the bytes so far are returned, so the caller's
    // check decides.
    QByteArray Received(const QByteArray &until, int ms = 3000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && (until.isEmpty() || !got.endsWith(until))) {
            if (m_printer.waitForReadyRead(until.isEmpty() ? 100 : 200))
                got += m_printer.readAll();
        }
        return got + m_printer.readAll();
    }
    // The file name depends on the printer kind, so kind must be the one the test selects. The
    // destructor of f closes the file before the caller activates the port.
    void WriteTemplate(int kind, const QString &text)
    {
        QDir().mkpath(GetReportsFolder());
        QFile f(QDir(GetReportsFolder()).filePath(TicketTemplateFileName(kind)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

private slots:
    void init()
    {
        // Link builds its paths from the fixture's root folder, so the fixture has to exist before
        // socat is started.
        m_ev = std::make_unique<TTicketEvent>();
        m_socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + Link("A"), "pty,raw,echo=0,link=" + Link("B")});
        if (!m_socat.waitForStarted(3000))
            QSKIP("socat is not installed");
        // A started socat has not necessarily made its links yet, and both the port mapping and
        // the open below need them.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Link("A")) && QFile::exists(Link("B")), 5000);
        IniFile(UserIniPath()).WriteString("Ports", "COM2", Link("A"));
        m_printer.setPortName(Link("B"));
        QVERIFY(m_printer.open(QIODevice::ReadWrite));
        m_ready = true;
        SetTicketReadyLine([this](int, bool) { return m_ready; });
        SetTicketPortSetting(1, 1); // COM2
    }
    void cleanup()
    {
        CloseAllTicketPorts();
        // The ready line set in init captures this, so it must not stay installed after the test.
        SetTicketReadyLine({});
        m_printer.close();
        m_socat.terminate();
        m_socat.waitForFinished(3000);
        IniFile(UserIniPath()).WriteBool("Options", "OldTicketsPrint", false);
        m_ev.reset();
    }

    void portBytes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QByteArray>("nameLine");
        QTest::addColumn<QByteArray>("end");
        const QByteArray on = QByteArray::fromHex("1b57311b4830"), off = QByteArray::fromHex("1b57301b4830");
        QTest::newRow("TM-U200") << 1 << 9600 << QByteArray("Zlutoucky Kun\r\n")
                                 << QByteArray::fromHex("100a1d5642000000000d100a0d");
        // The length is given because the sequence ends in a zero byte, at which a plain C string
        // would stop: five line ends make 10 bytes, the rest 3.
        QTest::newRow("Citizen") << 2 << 9600 << QByteArray("Zlutoucky Kun\r\n")
                                 << QByteArray("\r\n\r\n\r\n\r\n\r\n\x1b\x50\x00", 13);
        // This kind switches bold with bytes around the name; the other two rows expect the bare
        // name although the template asks for bold.
        QTest::newRow("SPORTident") << 3 << 4800 << on + "Zlutoucky Kun" + off + "\r\n" << QByteArray("\r\n\r\n\r\n");
    }
    void portBytes()
    {
        QFETCH(int, kind);
        QFETCH(int, baud);
        QFETCH(QByteArray, nameLine);
        QFETCH(QByteArray, end);
        SetTicketPrinterKind(kind);
        // The init numbers are decimal byte values: 27 64 arrives as 1b 40, the first two bytes
        // checked below.
        WriteTemplate(kind, "<vesklabel charsPerColumn=\"29\"><init>27 64</init>"
                            "<field name=\"CompName\" row=\"1\" col=\"1\" bold=\"1\"/>"
                            "<text value=\"Club\" row=\"2\" col=\"3\" bold=\"1\"/></vesklabel>");
        SetTicketsPerPage(3);
        SetTicketPortActive(1, true);
        QVERIFY(TicketPortIsOpen(1));
        QCOMPARE(TicketPortBaudRate(1), baud);
        // Three tickets per page were asked for, but a port printer takes one, so the single
        // ticket below goes out at once instead of waiting for two more.
        QCOMPARE(TicketsPerPage(), 1);
        PrintTicketBuffered(1, m_ev->Run, false, false);
        const QByteArray got = Received(end);
        QVERIFY2(got.startsWith(QByteArray("\x1b\x40", 2) + nameLine), got.toHex(' ').constData());
        QVERIFY2(got.endsWith(QByteArray("Vesklan ") + VersionText.toLatin1() + "\r\n" +
                              GetHomePageUrl(true).toLatin1() + "\r\n" + end),
                 got.toHex(' ').constData());
        // Just kind 3 may send this pair of bytes, in the name line and in the other bold text
        // alike.
        QCOMPARE(got.contains("\x1b\x57"), kind == 3);
        // A ticket that was printed leaves no buffer file behind.
        QVERIFY(!QFile::exists(TicketBufferPath(1)));
    }

    void portsOfTheChannels()
    {
        SetTicketPrinterKind(1);
        // Channel 2 opens its own port.
        IniFile(UserIniPath()).WriteString("Ports", "COM3", Link("A"));
        // The setting is one less than the COM number: 1 stands for COM2 in init, and 2 for COM3
        // here.
        SetTicketPortSetting(2, 2);
        QCOMPARE(TicketPortDevicePath(2), Link("A"));
        SetTicketPortActive(2, true);
        QVERIFY(TicketPortIsOpen(2));
        QVERIFY(!TicketPortIsOpen(1));
        // Two windows opened it: it stays open until both closed.
        SetTicketPortActive(2, true);
        SetTicketPortActive(2, false);
        QVERIFY(TicketPortIsOpen(2));
        SetTicketPortActive(2, false);
        QVERIFY(!TicketPortIsOpen(2));
        // The named device of setting 5.
        IniFile(UserIniPath()).WriteString("Ports", "COM18", Link("A"));
        SetTicketPortSetting(1, 5);
        // The device prefix is dropped for the ini lookup: the name ends in COM18, and the entry
        // under that key leads to the pty.
        SetTicketPortNameSetting(1, QStringLiteral("\\\\.\\COM18"));
        SetTicketPortActive(1, true);
        QVERIFY(TicketPortIsOpen(1));
        CloseAllTicketPorts();
        // A port that does not open, and a name that is no device.
        for (const QString &name : {QStringLiteral("COM19"), QStringLiteral("../../etc/x")}) {
            IniFile(UserIniPath()).WriteString("Ports", "COM19", m_ev->Folders->root() + "/none");
            SetTicketPortNameSetting(1, name);
            m_ev->Ev->Messages.clear();
            SetTicketPortActive(1, true);
            QVERIFY(!TicketPortIsOpen(1));
            // Both names must end in the same message: COM19 maps to a path that does not exist,
            // the other is no port name at all.
            QCOMPARE(m_ev->Ev->Messages, QStringList{"Serial port has not been initialized"});
            CloseAllTicketPorts();
        }
    }

    void printerNotReadyKeepsTickets()
    {
        SetTicketPrinterKind(2);
        SetTicketPortActive(1, true);
        m_ready = false;
        // The answer No to the prompt gives up this attempt, and the ticket has to stay queued.
        m_ev->Ev->Answers = {mrNo};
        PrintTicketBuffered(1, m_ev->Run, true, false);
        QCOMPARE(m_ev->Ev->Messages, QStringList{"Printer not ready, try again?"});
        QVERIFY(Received({}, 300).isEmpty());
        // The file and the in-memory count are checked separately, since both must agree on what
        // is waiting.
        QCOMPARE(ReadTicketBuffer(1), 1);
        QCOMPARE(TicketBufferCount[1], 1);
        // Two waiting tickets print one per batch once the printer is back.
        PrintTicketBuffered(1, m_ev->Run2, true, false);
        QCOMPARE(ReadTicketBuffer(1), 2);
        m_ready = true;
        PrintTicket(1);
        const QByteArray got = Received({}, 800);
        // The end bytes close a batch, so two of them mean two batches of one ticket, in the order
        // they were queued.
        QCOMPARE(got.count(TicketEndBytes(2)), 2);
        QVERIFY(got.indexOf("Zlutoucky") < got.indexOf("Second Runner"));
        QVERIFY(!got.contains('|'));
        QCOMPARE(TicketBufferCount[1], 0);
    }

    // A printer that went away (its cable gone) takes no ticket: the write
    // fails, the ticket stays in the buffer and the user is told which port
    // and why, once while the port keeps failing.
    void portWriteFailureKeepsTickets()
    {
        SetTicketPrinterKind(1);
        SetTicketPortActive(1, true);
        QVERIFY(TicketPortIsOpen(1));
        m_printer.close();
        m_socat.terminate();
        // The port was opened while socat ran; once it has exited, the program still holds the
        // port but has no far end to write to.
        QVERIFY(m_socat.waitForFinished(3000));
        PrintTicketBuffered(1, m_ev->Run, true, false);
        QCOMPARE(m_ev->Ev->Messages.size(), 1);
        QVERIFY2(m_ev->Ev->Messages[0].startsWith("Tickets could not be printed on the printer COM2: "),
                 qPrintable(m_ev->Ev->Messages[0]));
        QVERIFY(m_ev->Ev->Messages[0].endsWith(". They stay in the print buffer."));
        QCOMPARE(ReadTicketBuffer(1), 1);
        QCOMPARE(TicketBufferCount[1], 1);
        PrintTicketBuffered(1, m_ev->Run2, true, false);
        // The second failure adds no message, yet its ticket is queued behind the first.
        QCOMPARE(m_ev->Ev->Messages.size(), 1);
        QCOMPARE(ReadTicketBuffer(1), 2);
    }

    void oldLayoutOnPort()
    {
        IniFile(UserIniPath()).WriteBool("Options", "OldTicketsPrint", true);
        SetTicketPrinterKind(1);
        SetTicketPortActive(1, true);
        PrintTicketBuffered(1, m_ev->Run, true, false);
        const QByteArray end = TicketEndBytes(1);
        const QByteArray got = Received(end);
        QVERIFY(got.endsWith(end));
        // The old layout sends no escape byte, neither a reset before the ticket nor codes for
        // bold.
        QVERIFY(!got.contains("\x1b"));
        // Splitting at the line feed leaves the carriage return on each complete line, so the
        // expected lines below end in one.
        const QList<QByteArray> lines = got.left(got.size() - end.size()).split('\n');
        // 22 lines at least, then only lines with text; the footers after a blank line.
        QCOMPARE(lines[7], QByteArray("Zlutoucky Kun                \r"));
        const int footer = int(lines.indexOf("Test Cup\r"));
        QVERIFY(footer > 22);
        QCOMPARE(lines[footer - 1], QByteArray("\r"));
        QVERIFY(!lines[footer - 2].trimmed().isEmpty());
        QCOMPARE(lines[footer + 3], QByteArray("\r"));
        QVERIFY(lines[footer + 4].startsWith("Vesklan "));
    }

    void lptWriter()
    {
        const QString lp = m_ev->Folders->root() + "/lp0";
        // A plain file plays the printer device here, so socat's pty is not involved; setting 6
        // leads to the LPT1 entry.
        QFile(lp).open(QIODevice::WriteOnly);
        IniFile(UserIniPath()).WriteString("Ports", "LPT1", lp);
        SetTicketPrinterKind(1);
        SetTicketPortSetting(1, 6);
        SetTicketPortActive(1, true);
        PrintTicketBuffered(1, m_ev->Run, true, false);
        // The port is given up before the file is read back.
        SetTicketPortActive(1, false);
        QFile f(lp);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray got = f.readAll();
        QVERIFY(got.contains("Zlutoucky Kun"));
        QVERIFY(got.endsWith(TicketEndBytes(1)));
    }
};

VESK_TEST(TestTicketPorts)
#include "tst_TicketPorts.moc"
