/*
 * Tests the radio punch window and the station simulator window from the user's side, by typing,
 * clicking and reading the labels. The first stores punches as splits of a runner made in the
 * test, so results are checked in SplitBuf after LoadSplit(). The second writes to a serial port,
 * and the test listens at the other end of a socat cable. Message boxes are caught by a recorder,
 * which has to exist before the action that raises them.
 */
#include "../results/ReadoutFixture.h"
#include "../epunch/SocatPair.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/SplitFields.h"
#include "epunch/RadioReader.h"
#include "epunch/StationSimulator.h"
#include "epunch/ui/RadioReaderWindow.h"
#include "epunch/ui/StationSimulatorWindow.h"
#include "foundation/AppConfig.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSerialPort>
#include <QTest>

using namespace vesk;
using tablesupport::GetTime;

class TestRadioWindows : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;

private slots:
    void init()
    {
        fx = std::make_unique<test::TReadoutEvent>(folders.root());
        EventBasePath = folders.root() + "/Ev";
        // No reading position left by an earlier test may carry over into the next one.
        QFile::remove(RadioOffsetFileName());
        cls = fx->ev->AddClass("H21", fx->Course({31, 32, 33}));
    }
    void cleanup() { fx.reset(); }

    void radioWindowTakesTypedPunches()
    {
        const qint32 run = fx->Runner(cls, 4101, 2.00);
        // A QPointer, so that the end of the test can see the window being deleted after close().
        QPointer<TFReadRadio> w = ShowRadioReaderWindow();
        QCOMPARE(ShowRadioReaderWindow(), w.data()); // one window
        QCOMPARE(w->lbSI->text(), QStringLiteral("OFF"));
        w->edCode->setText("32");
        w->edCard->setText("4101");
        w->edTime->setText("14.25");
        QTest::mouseClick(w->btWrite, Qt::LeftButton);
        QVERIFY(LoadSplit(1, run, 2));
        // Code 32 is the second control of the course 31, 32, 33, hence split 2. The typed 14.25
        // less the start of 2.00 gives 12.25.
        QCOMPARE(GetTime(SplitBuf, SplitField::AbsTime), 12.25);

        // Text that is no number is refused with a box, nothing stored.
        test::MessageRecorder boxes;
        w->edTime->setText("abc");
        w->edCode->setText("33");
        QTest::mouseClick(w->btWrite, Qt::LeftButton);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(!LoadSplit(1, run, 3));

        // The radio file source: a missing file is said once per choice.
        w->Reader().SetFileName(folders.root() + "/none.txt");
        w->ChooseSource(1);
        QVERIFY(w->Reader().FileActive());
        QVERIFY(!w->rgSpeed->isEnabled());
        w->Reader().PollFile();
        w->Reader().PollFile();
        // One box came from the refused text and one from the missing file, although the file was
        // polled twice.
        QCOMPARE(boxes.shown.size(), size_t(2));
        w->ChooseSource(0);
        QVERIFY(!w->Reader().FileActive());
        w->close();
        QTRY_VERIFY(w.isNull());
        QVERIFY(RadioReaderWindow() == nullptr);
    }

    void simulatorWindowSendsOnItsPort()
    {
        const test::TSocatPair cable(folders.root());
        if (!cable.Ready())
            QSKIP("socat is not installed");
        IniFile(UserIniPath()).WriteString("Ports", "COM2", cable.B);
        {
            // The recorder comes before the window because the constructor already reports the
            // missing file.
            test::MessageRecorder boxes;
            TFormComPort w;
            QCOMPARE(boxes.texts(), QStringList({"File data.epl not found"}));
            QVERIFY(w.windowTitle().startsWith("Simulator of SPORTident® equipment 1.05 - "));
            QVERIFY(!w.btCard5->isEnabled());
            // Index 1 is COM2, the entry that leads to the cable.
            w.cbPort->setCurrentIndex(1);
            w.TogglePort();
            QVERIFY(w.btCard5->isEnabled());
            QVERIFY(!w.cbSpeed->isEnabled());
            QSerialPort other;
            other.setPortName(cable.A);
            QVERIFY(other.open(QIODevice::ReadWrite));
            QByteArray got;
            connect(&other, &QSerialPort::readyRead, this, [&] { got += other.readAll(); });
            QTest::mouseClick(w.btCard5, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("\x02\x46\x49\x03", 4), 3000);
            QVERIFY(w.lbWrite->text() == QStringLiteral("Write bytes: 4"));
            // The log shows the bytes in decimal: 0x46 is 70 and 0x49 is 73.
            QVERIFY(w.mmSent->toPlainText().contains("2.70.73.3."));
            // Closing the port frees the speed choice, which is locked while it is open.
            w.TogglePort();
            QVERIFY(w.cbSpeed->isEnabled());
        }
    }
};

VESK_TEST(TestRadioWindows)
#include "tst_RadioWindows.moc"
