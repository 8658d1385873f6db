#include "../epunch/QueueFixture.h"
#include "TestMain.h"

#include "datastore/fields/EventTicketFields.h"
#include "epunch/TimeMeasure.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/FinishQueue.h"
#include "epunch/ui/FinishTimes.h"
#include "epunch/ui/FinishTimesComet.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "platform/IniFile.h"
#include "epunch/EpunchPorts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QTest>

using namespace vesk;
using test::RowValues;
using test::TRowValue;

namespace {

// The clock sends "A 01:02:03.45" ended by LF CR.
const char *const DevicesText = "[Other]\r\nEndLineCR=1\r\n"
                                "[Clock]\r\nChannelBegin=1\r\nChannelLength=1\r\nHoursBegin=3\r\nHoursLength=2\r\n"
                                "MinutesBegin=6\r\nMinutesLength=2\r\nSecondsBegin=9\r\nSecondsLength=2\r\n"
                                "SecondsPartBegin=12\r\n";

// The queue rows as position, run and time in hundredths.
QList<QList<qint32>> Rows()
{
    QList<QList<qint32>> rows;
    for (const TRowValue &r : RowValues())
        rows.append({r.Position, r.Run, TimeToHundredths(r.Time)});
    return rows;
}
QList<qint32> Row(int position, double time) { return {position, 0, TimeToHundredths(time)}; }

QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The finish-times capture windows and the timer reader window with the
// finish queue they feed.
class TestFinishTimesWindows : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;
    QList<QPointer<TFFinishTimes>> opened;

    TFFinishTimes *Capture()
    {
        TFFinishTimes *w = ShowFinishTimesWindow();
        opened << w;
        return w;
    }
    QString DevicesFile() const { return UserFolder() + "/TimeMeasureDevices.cfg"; }

    // A socat pty pair: the program reads A, the timer writes B.
    struct TPty {
        QProcess socat;
        QSerialPort timer;
        QString a, b;
    };
    bool StartPty(TPty &pty, int port)
    {
        pty.a = folders.root() + "/A";
        pty.b = folders.root() + "/B";
        pty.socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + pty.a, "pty,raw,echo=0,link=" + pty.b});
        if (!pty.socat.waitForStarted(3000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && !(QFile::exists(pty.a) && QFile::exists(pty.b)))
            QTest::qWait(20);
        IniFile(UserIniPath()).WriteString("Ports", "COM" + QString::number(port), pty.a);
        pty.timer.setPortName(pty.b);
        return pty.timer.open(QIODevice::ReadWrite);
    }
    static void StopPty(TPty &pty)
    {
        pty.timer.close();
        pty.socat.terminate();
        pty.socat.waitForFinished(3000);
    }

private slots:
    void init()
    {
        fx = test::QueueEvent(folders, cls);
        EventBuf[EventField::TicketPrinterCount] = 0;
        EpunchPorts.ShowCompetitorForm = {};
        EpunchPorts.ShowSportIdentWindow = {};
        folders.writeFile(DevicesFile(), DevicesText);
        IniFile(UserIniPath()).WriteInteger("MeasureTimes", "DeviceIndex", 1);
        IniFile(UserIniPath()).WriteInteger("MeasureTimes", "TimeType", 0);
    }
    void cleanup()
    {
        for (const QPointer<TFFinishTimes> &w : opened)
            if (w)
                w->close();
        if (FinishQueueWindow())
            FinishQueueWindow()->close();
        QTRY_VERIFY(!FinishQueueWindow() && TimingWindowList().isEmpty());
        opened.clear();
        FreeTimingDeviceWindow();
        fx.reset();
    }

    void bindingDockingAndRefusedTimes()
    {
        // A capture window waits for a queue window, which binds and docks it.
        TFFinishTimes *first = Capture();
        QCOMPARE(first->QueueId(), 0);
        QCOMPARE(first->lbID->text(), QStringLiteral("ID:0"));
        QCOMPARE(first->cbDevices->currentText(), QStringLiteral("Clock"));
        QVERIFY(!first->chbCOMET->isEnabled());
        QCOMPARE(first->btTime->text(), QStringLiteral("Write time"));
        TFFinishQueue *queue = ShowFinishQueue();
        QVERIFY(first->QueueId() > 0);
        QCOMPARE(queue->QueueId(), first->QueueId());
        QVERIFY(queue->UpperPanel->isAncestorOf(first));
        QCOMPARE(FindFinishTimesWindow(queue->QueueId()), first);

        // A second one finds no queue left to bind: its times are refused.
        TFFinishTimes *second = Capture();
        QCOMPARE(second->QueueId(), 0);
        fx->ev->Messages.clear();
        QVERIFY(!second->CaptureTime(10.0));
        QCOMPARE(fx->ev->Messages,
                 QStringList{"The time has not been proceeded. Queue window is not opened.)"});
        QCOMPARE(second->lbLastTime->text(), QStringLiteral("10.00,0"));
        QCOMPARE(queue->Grid()->Rows().RowCount(), 0);

        // The bound one adds rows, rounded as chosen, and log lines.
        first->cbRound->setCurrentIndex(trRoundTenths);
        QVERIFY(first->CaptureTime(12.3450));
        first->cbRound->setCurrentIndex(trRoundHundredths);
        QVERIFY(first->CaptureTime(12.3425));
        QTest::mouseClick(first->btTime, Qt::LeftButton);
        QCOMPARE(queue->Grid()->Rows().RowCount(), 3);
        QCOMPARE(Rows().mid(0, 2), (QList<QList<qint32>>{Row(1, 12.35), Row(2, 12.3420)}));
        QCOMPARE(first->lbxTimes->count(), 1);
        QCOMPARE(FileBytes(GetFinishTimesLogFileName(1)).left(34), QByteArray("   0    12.35,0\r\n   0    12.34,2\r\n"));

        // The settings of the window are kept when it closes; closing the
        // queue closes the docked window and unbinds nothing left behind.
        first->close();
        QTRY_VERIFY(!TimingWindowList().contains(first));
        QCOMPARE(queue->QueueId(), 0);
        QCOMPARE(ReadAppIniInteger("MeasureTimes", "TimeType", 0), trRoundHundredths);
        QCOMPARE(ReadAppIniInteger("MeasureTimes", "DeviceIndex", 0), 1);
        // The queue is unbound now: the next capture window binds to it.
        TFFinishTimes *third = Capture();
        QVERIFY(third->QueueId() > 0);
        QCOMPARE(queue->QueueId(), third->QueueId());
        QVERIFY(!queue->UpperPanel->isAncestorOf(third));
        queue->close();
        QTRY_VERIFY(!FinishQueueWindow());
        QCOMPARE(third->QueueId(), 0);
    }

    void missingDescriptionFile()
    {
        QFile::remove(DevicesFile());
        QVERIFY(!ShowTimingDeviceWindow());
        QCOMPARE(fx->ev->Messages.last(), "Definition file " + DevicesFile() + " was not found.");
        TFFinishTimes *w = Capture();
        QCOMPARE(w->cbDevices->count(), 0);
        // The serial timer needs a description: back to the button.
        emit w->rgDevice->ItemClicked(tsSerialTimer);
        QCOMPARE(w->Source(), tsButton);
        QCOMPARE(w->rgDevice->ItemIndex(), tsButton);
        // The times file does not.
        emit w->rgDevice->ItemClicked(tsTimesFile);
        QCOMPARE(w->Source(), tsTimesFile);
        QCOMPARE(w->btTime->text(), QStringLiteral("Duplicate time"));
    }

    void timerOnSerialPortGivesQueueRows()
    {
        TPty pty;
        if (!StartPty(pty, 3))
            QSKIP("socat is not installed");
        TFFinishQueue *queue = ShowFinishQueue();
        TFFinishTimes *w = Capture();
        QCOMPARE(w->QueueId(), queue->QueueId());
        w->chbCOMET->setChecked(false);
        w->seCOM->setValue(3);
        emit w->rgDevice->ItemClicked(tsSerialTimer);
        QVERIFY(w->chbCOMET->isEnabled());
        QVERIFY(!w->Port().IsActive());
        w->chbCOMET->setChecked(true);
        QVERIFY(w->Port().IsActive());
        QVERIFY(!w->seCOM->isEnabled() && !w->cbDevices->isEnabled());

        // Two lines in one piece, a line too short and a line split in two.
        pty.timer.write("A 00:31:02.57\n\rA 00:32:10.04\n\rA 00:33\n\rA 00:3");
        pty.timer.flush();
        QTRY_COMPARE(queue->Grid()->Rows().RowCount(), 2);
        pty.timer.write("4:00.96\n\r");
        pty.timer.flush();
        QTRY_COMPARE(queue->Grid()->Rows().RowCount(), 3);
        QCOMPARE(Rows(), (QList<QList<qint32>>{Row(1, 31.0250), Row(2, 32.10), Row(3, 34.0090)}));
        QCOMPARE(w->lbxTimes->count(), 4);
        QVERIFY(w->lbxTimes->item(2)->text().startsWith("A 00:33"));

        // "Duplicate time" repeats the last time the timer gave.
        QCOMPARE(w->btTime->text(), QStringLiteral("Duplicate time"));
        QTest::mouseClick(w->btTime, Qt::LeftButton);
        QCOMPARE(Rows().last(), Row(4, 34.0090));

        w->chbCOMET->setChecked(false);
        QVERIFY(!w->Port().IsActive());
        StopPty(pty);
    }

    // A timer sends each time once: one the queue cannot store is held, the
    // list says why once, and the next ticks store it in its order.
    void timerTimeNotStoredIsHeld()
    {
        TPty pty;
        if (!StartPty(pty, 3))
            QSKIP("socat is not installed");
        TFFinishQueue *queue = ShowFinishQueue();
        TFFinishTimes *w = Capture();
        w->Timer1.stop();
        w->seCOM->setValue(3);
        emit w->rgDevice->ItemClicked(tsSerialTimer);
        QVERIFY(w->Port().IsActive());
        RecordFile(rkFinishQueue).Close();
        pty.timer.write("A 00:31:02.57\n\rA 00:32:10.04\n\r");
        pty.timer.flush();
        QTRY_COMPARE(w->HeldTimes(), 2);
        RecordFile(rkFinishQueue).Reset();
        // One list line per change: the second time held behind the first.
        const QString told = w->lbxTimes->item(w->lbxTimes->count() - 1)->text();
        QVERIFY2(told.startsWith("The time 31.02,5 was not stored: ") && told.endsWith(" (2)"), qPrintable(told));
        QCOMPARE(queue->Grid()->Rows().RowCount(), 0);
        w->Timer1Timer();
        w->Timer1.stop();
        QCOMPARE(w->HeldTimes(), 0);
        QCOMPARE(Rows(), (QList<QList<qint32>>{Row(1, 31.0250), Row(2, 32.10)}));
        w->chbCOMET->setChecked(false);
        StopPty(pty);
    }

    void timerReaderFeedsTimesFileFollowedByCaptureWindow()
    {
        TPty pty;
        if (!StartPty(pty, 1))
            QSKIP("socat is not installed");
        TFFinishTimesComet *comet = ShowTimingDeviceWindow();
        QVERIFY(comet);
        QCOMPARE(ShowTimingDeviceWindow(), comet);
        QCOMPARE(comet->windowTitle(), QStringLiteral("COMET"));
        QVERIFY(comet->Port().IsActive());
        // Its port reads the first device; choose the clock while it is off.
        comet->chbCOMET->setChecked(false);
        QVERIFY(!comet->Port().IsActive());
        comet->cbDevices->setCurrentIndex(1);
        comet->chbCOMET->setChecked(true);
        QVERIFY(comet->Port().IsActive());

        // At debug level 3 the raw text is kept too.
        const qint32 level = LogLevel;
        LogLevel = 3;
        pty.timer.write("A 00:40:00.12\n\rB 00:40:01.00\n\rA 00:41:30.99\n\r");
        pty.timer.flush();
        QTRY_COMPARE(comet->lbxTimes->count(), 3);
        LogLevel = level;
        const QByteArray raw = FileBytes(TimingRawLogFileName());
        QVERIFY2(raw.startsWith("A 00:40:00.12\n\r") && raw.endsWith("A 00:41:30.99\n\r\x02\r\n"), raw.constData());
        QCOMPARE(FileBytes(TimesFileName("A")), QByteArray("  40.00,12\r\n  41.30,99\r\n"));
        QCOMPARE(FileBytes(TimesFileName("B")), QByteArray("  40.01,00\r\n"));
        QCOMPARE(comet->lbTime->text(), QStringLiteral("A   41.30,99"));
        QCOMPARE(comet->lbPreviousTime->text(), QStringLiteral("B   40.01,00"));
        // Closing only hides it; the port keeps reading.
        comet->close();
        QCOMPARE(TimingDeviceWindow(), comet);
        QVERIFY(comet->Port().IsActive());

        // A capture window on the channel's file takes one line a tick, as
        // far as its pointer says.
        WriteCardLogPointer(TimesPointerFileName("A"), 12);
        TFFinishQueue *queue = ShowFinishQueue();
        TFFinishTimes *w = Capture();
        QCOMPARE(w->ReadOffset(), 12);
        w->Timer1.stop();
        emit w->rgDevice->ItemClicked(tsTimesFile);
        w->Timer1Timer();
        w->Timer1Timer();
        QCOMPARE(Rows(), (QList<QList<qint32>>{Row(1, 41.3090)}));
        QCOMPARE(FileBytes(TimesPointerFileName("A")).trimmed(), QByteArray("24"));
        // Another channel starts at its beginning; a new line is picked up.
        w->chbCOMET->setChecked(false);
        w->edChanel->setText("B");
        QCOMPARE(w->ReadOffset(), 0);
        w->chbCOMET->setChecked(true);
        pty.timer.write("B 00:42:00.00\n\r");
        pty.timer.flush();
        QTRY_COMPARE(FileBytes(TimesFileName("B")).size(), 24);
        w->Timer1Timer();
        w->Timer1Timer();
        w->Timer1Timer();
        QCOMPARE(queue->Grid()->Rows().RowCount(), 3);
        QCOMPARE(Rows().last(), Row(3, 42.0));
        // A channel that would name another folder cannot be typed.
        w->chbCOMET->setChecked(false);
        w->edChanel->setText("B");
        QTest::keyClicks(w->edChanel, "/..");
        QCOMPARE(w->edChanel->text(), QStringLiteral("B"));

        FreeTimingDeviceWindow();
        QVERIFY(!TimingDeviceWindow());
        StopPty(pty);
    }
};

VESK_TEST(TestFinishTimesWindows)
#include "tst_FinishTimesWindows.moc"
