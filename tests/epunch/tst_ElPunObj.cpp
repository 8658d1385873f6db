#include "EpunchFixtures.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "datastore/EventWorkFiles.h"
#include "epunch/CardLog.h"
#include "epunch/ElPunObj.h"
#include "epunch/EpunchFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// The cable: a socat pty pair; the driver opens A as COM1, the scripted
// station sits on B and answers what it receives.
class TestElPunObj : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    QProcess m_socat;
    QSerialPort m_station;
    QByteArray m_received;
    std::function<void(const QByteArray &)> m_script;

    QString Link(const char *name) const { return m_folders->root() + "/" + name; }

    void StationSend(const QByteArray &bytes)
    {
        m_station.write(bytes);
        m_station.flush();
    }
    QStringList CardLogLines(int port = 1) const
    {
        QFile f(EventBasePath + QStringLiteral("11COM%1.EPL").arg(port));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        EventBasePath = m_folders->dataRoot() + "/Ev";
        SetEvent(13, 0, 1);
        ReadEpunchStartOptions();
        m_socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + Link("A"), "pty,raw,echo=0,link=" + Link("B")});
        if (!m_socat.waitForStarted(3000))
            QSKIP("socat is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Link("A")) && QFile::exists(Link("B")), 5000);
        IniFile(UserIniPath()).WriteString("Ports", "COM1", Link("A"));
        m_station.setPortName(Link("B"));
        QVERIFY(m_station.open(QIODevice::ReadWrite));
        m_received.clear();
        m_script = nullptr;
        connect(&m_station, &QSerialPort::readyRead, this, [this] {
            const QByteArray bytes = m_station.readAll();
            m_received += bytes;
            if (m_script)
                m_script(bytes);
        });
    }
    void cleanup()
    {
        m_station.disconnect(this);
        m_station.close();
        m_socat.terminate();
        m_socat.waitForFinished(3000);
        m_folders.reset();
    }

    void extendedSi5Readout()
    {
        EPUNCH_DATA_OR_SKIP(path, "sportident/si5-426173-readout.frames.txt");
        const QList<TFrameLine> frames = ReadFrames(path);
        const QByteArray inserted = frames[0].bytes, answer = frames[3].bytes;
        m_script = [&](const QByteArray &) {
            if (m_received.endsWith(QByteArray("\x02\xB1\x00\xB1\x00\x03", 6)))
                StationSend(answer);
        };
        TElPunObj d;
        int detected = 0, read = 0;
        d.OnCardDetected = [&](TElPunObj &) { ++detected; };
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 0, 1));
        QCOMPARE(d.GetDeviceName(), QStringLiteral("COM1"));
        StationSend(inserted);
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 8000);
        QCOMPARE(detected, 1);
        QCOMPARE(d.ProtocolState, 5);
        QCOMPARE(d.Readout.CardNo, 426173);
        QTRY_COMPARE_WITH_TIMEOUT(m_received, QByteArray("\x02\xB1\x00\xB1\x00\x03\x06", 7), 2000);
        const QStringList lines = CardLogLines();
        QCOMPARE(lines.size(), 1);
        const QString &l = lines[0];
        QCOMPARE(l.size(), 74 + 13 * 6);
        QCOMPARE(l.mid(23, 10), QStringLiteral("    426173"));
        QCOMPARE(l.mid(34, 3), QStringLiteral("12h"));
        QCOMPARE(l.mid(38, 1), QStringLiteral("C"));
        QCOMPARE(l.mid(40, 8), QStringLiteral("01:25:41"));
        QCOMPARE(l.mid(51, 8), QStringLiteral("01:28:43"));
        QCOMPARE(l.mid(62, 8), QStringLiteral("02:07:30"));
        TCardReadout back;
        QVERIFY(ParseCardLogLine(l, back, true));
        QVERIFY(qAbs(back.Start.Time - 28.43) < 1e-9);
        QVERIFY(qAbs(back.Finish.Time - 67.30) < 1e-9);
        QList<int> codes;
        for (int i = 1; i <= back.PunchCount; ++i)
            codes << back.Punches[i].Code;
        QCOMPARE(codes, QList<int>({31, 85, 40, 42, 44, 96}));
        QVERIFY(qAbs(back.Punches[1].Time - 32.40) < 1e-9);
        // The hex dump holds the frames and the read's commands and answers.
        QFile dump(UserFolder() + "/Ev11COM1.EPLB");
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(dump.readAll());
        QVERIFY(text.startsWith("v2 "));
        QVERIFY(text.contains("02 B1 00 B1 00 03"));
        QVERIFY(text.contains("02 E5 06 00 0B"));
    }

    void baseProtocolDetectionAndSi5()
    {
        EPUNCH_DATA_OR_SKIP(path, "sportident/sportident-js-storage/si5-cardWith16Punches.hex");
        const QByteArray card = ReadCardStorage(path).left(128);
        const QByteArray answer = StuffedSi5Answer(card);
        m_script = [&](const QByteArray &bytes) {
            if (bytes.contains(QByteArray("\x02\x71\x03", 3)))
                StationSend("\x02\x71\x03");
            if (m_received.endsWith(QByteArray("\xFF\x02\x02\x31\x03", 5)))
                StationSend(answer);
        };
        TElPunObj d;
        int read = 0;
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 1, 0));
        QCOMPARE(d.DetectStation(), 4);
        d.ReceiveBuffer.clear();
        StationSend(QByteArray("\x02\x46\x49\x03", 4));
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 8000);
        QCOMPARE(d.ProtocolState, 4);
        QCOMPARE(d.Readout.CardNo, 406402);
        QCOMPARE(d.Readout.PunchCount, 16);
        QCOMPARE(d.Readout.Punches[16].Code, 46);
        QTRY_VERIFY_WITH_TIMEOUT(m_received.endsWith('\x06'), 2000);

        // A silent station: 0, or 2 with OldBMS.
        m_script = nullptr;
        QCOMPARE(d.DetectStation(), 0);
        OldBMS = true;
        QCOMPARE(d.DetectStation(), 2);
        OldBMS = false;
    }

    void silentExtendedStationFailsTheRead()
    {
        TElPunObj d;
        int read = 0;
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 1, 1));
        QByteArray frame("\xE5\x06\x00\x0B\x00\x04\x66\x3D", 8);
        frame = QByteArray(1, STX) + frame + SiWordToText(SiCrc(frame, 1, 8)) + ETX;
        QElapsedTimer t;
        t.start();
        StationSend(frame);
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 12000);
        // Two attempts of 3.5 s pages: the limit of 6 s is checked before each.
        QVERIFY2(t.elapsed() > 6500 && t.elapsed() < 9500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(d.Readout.CardNo, -1);
        QVERIFY(CardLogLines().isEmpty());
        QVERIFY(!m_received.contains('\x06'));
        QCOMPARE(m_received.count(QByteArray("\x02\xB1\x00\xB1\x00\x03", 6)), 2);
    }

    void pollRules()
    {
        TElPunObj d;
        int detected = 0;
        d.OnCardDetected = [&](TElPunObj &) { ++detected; };
        QVERIFY(d.SetPortActive(true, 1, 1));
        d.PollTimer.stop();
        // Two bytes are left alone; a removed card only at the start.
        d.ReceiveBuffer = "\x02\xE7";
        d.Poll();
        QCOMPARE(d.ReceiveBuffer.size(), 2);
        d.CardKind = 5;
        d.ReceiveBuffer = QByteArray("\x02\xE7\x06", 3);
        d.Poll();
        QVERIFY(d.ReceiveBuffer.isEmpty());
        QCOMPARE(d.CardKind, 0);
        // "F" "I" counts only at the end.
        d.ReceiveBuffer = QByteArray("\x02\x46\x49\x03\x41", 5);
        d.Poll();
        QCOMPARE(detected, 0);
        // A card-inserted frame with a wrong CRC starts no read and goes as garbage.
        QByteArray frame("\xE5\x06\x00\x0B\x00\x04\x66\x3D", 8);
        frame = QByteArray(1, STX) + frame + SiWordToText(SiCrc(frame, 1, 8) ^ 1) + ETX;
        d.ReceiveBuffer = frame;
        d.Poll();
        QCOMPARE(detected, 0);
        QVERIFY(d.ReceiveBuffer.isEmpty());
        QVERIFY(m_received.isEmpty());
    }

    void emitReaderType0()
    {
        EPUNCH_DATA_OR_SKIP(path, "emit/250-single-success-reading.bin");
        const QByteArray bin = ReadBytes(path);
        SetEvent(10, 0, 2);
        SetU16(EventBuf, EventField::FinishControlCode, 100);
        TElPunObj d;
        QCOMPARE(d.System, 1);
        int read = 0;
        d.OnCardRead = [&](TElPunObj &) { ++read; };
        QVERIFY(d.SetPortActive(true, 1, 0));
        StationSend(QByteArray("\x00\x13", 2) + bin);
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 5000);
        QCOMPARE(d.Readout.CardNo, 208560);
        QCOMPARE(d.Readout.PunchCount, 17);
        QStringList lines = CardLogLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].mid(34, 3), QStringLiteral("000"));
        QCOMPARE(lines[0].mid(38, 1), QStringLiteral("R"));
        // The reader repeats the card while it lies there: no second line.
        StationSend(bin);
        QTRY_COMPARE_WITH_TIMEOUT(read, 2, 5000);
        QCOMPARE(CardLogLines().size(), 1);
        QVERIFY(d.ReceiveBuffer.isEmpty());
    }

    void lineErrorReopensThePort()
    {
        MessageRecorder messages;
        TLineErrorCounts counts;
        const TLineErrorReader old = ReadLineErrorCounts;
        ReadLineErrorCounts = [&](int, TLineErrorCounts &c) {
            c = counts;
            return true;
        };
        TElPunObj d;
        QVERIFY(d.SetPortActive(true, 1, 1));
        counts.Parity = 1;
        QTRY_COMPARE_WITH_TIMEOUT(int(messages.shown.size()), 1, 3000);
        ReadLineErrorCounts = old;
        QCOMPARE(messages.texts()[0], QStringLiteral("ComPort - Parity error Try it again"));
        QVERIFY(d.IsOpen());
        QVERIFY(d.PollTimer.isActive());
        QFile log(UserFolder() + "/ComPortErr.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("ComPort - Parity error"));
    }
};

VESK_TEST(TestElPunObj)
#include "tst_ElPunObj.moc"
