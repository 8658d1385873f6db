/*
 * Plays the station's side of a serial conversation while the real editor form runs on the other
 * side. The ini maps COM1 to one end of the pair, the event names port 1 for its readout, and
 * ticking the form's box opens it. A readyRead handler on the other end answers the switch-on
 * query and later the request for the card, and the test follows the card's number into the
 * competitor's runs. Both sides share this thread's event loop, so the waits have to keep it
 * turning.
 */
#include "../epunch/CardStorage.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/VeskConfig.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/AppConfig.h"
#include "platform/IniFile.h"
#include "shell/MainForm.h"
#include "entries/EntriesPorts.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// The competitors editor reading e-cards from a SportIdent station at the
// other end of a socat pty pair (the event's first station on COM1).
class TestStationCardReader : public QObject {
    Q_OBJECT

private slots:
    void cardsAreRegisteredFromTheStation()
    {
        const QString root = TestFolders::sharedData();
        const QString path = root + "/epunch/sportident/sportident-js-storage/si5-cardWith16Punches.hex";
        if (root.isEmpty() || !QFile::exists(path))
            QSKIP("../shared/data/epunch is not present");
        TestFolders folders;
        QProcess socat;
        const QString a = folders.root() + "/A", b = folders.root() + "/B";
        socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        if (!socat.waitForStarted(3000))
            QSKIP("socat is not installed");
        // socat makes the two links some time after it has started, and neither end can be opened
        // before they exist.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a) && QFile::exists(b), 30000);
        IniFile(UserIniPath()).WriteString("Ports", "COM1", a);
        QSerialPort station;
        station.setPortName(b);
        QVERIFY(station.open(QIODevice::ReadWrite));
        const QByteArray answer = StuffedSi5Answer(ReadCardStorage(path).left(128));
        QByteArray received;
        connect(&station, &QSerialPort::readyRead, this, [&] {
            const QByteArray bytes = station.readAll();
            received += bytes;
            if (bytes.contains(QByteArray("\x02\x71\x03", 3)))
                station.write("\x02\x71\x03");
            // The serial port may hand over one message in several pieces, so the request is
            // looked for at the end of all the bytes gathered so far.
            if (received.endsWith(QByteArray("\xFF\x02\x02\x31\x03", 5)))
                station.write(answer);
        });

        {
            // The inner block destroys the form first and the event after it, both before the
            // station is closed and socat ends.
            TFixtureEvent ev(folders.root(), 2);
            EventBasePath = folders.dataRoot() + "/Ev";
            SetU8(EventBuf, EventField::ElPunchType, 1);
            SetU8(EventBuf, EventField::ReadoutPort1, 1);
            SetU8(EventBuf, EventField::ReadoutBaud1, 0);
            const qint32 h21 = ev.AddClass("H21", 0);
            const qint32 comp = ev.AddCompetitor("Novak");
            // One run in each of the two stages, because the card's number is expected in both.
            ev.AddRun(comp, h21, 0, 0, 0, 1);
            ev.AddRun(comp, h21, 0, 0, 0, 2);
            InstallStationCardReader();
            TfEditZavodnik form;
            form.show();
            // The station's answer to the switch-on query comes through
            // this test's own event loop: room for a loaded machine.
            const qint32 switchOn = VeskConfig.SITimeSwitchOn;
            // Changed just around setChecked, which has finished switching the reader on when it
            // returns. The old value is back before a failed check can leave the test.
            VeskConfig.SITimeSwitchOn = 40;
            form.chbSI->setChecked(true);
            VeskConfig.SITimeSwitchOn = switchOn;
            QVERIFY(form.ReaderOn());
            QCOMPARE(form.lbSIVersion->text(), QStringLiteral("ON"));
            form.JednGrid->GotoCell(2, 1);
            // Forgets the switch-on traffic, so the gathered bytes begin with what follows the
            // card message.
            received.clear();
            station.write(QByteArray("\x02\x46\x49\x03", 4));
            // The order in the condition matters: LoadRunByParts fills RunBuf, and GetI32 reads
            // the number from it only when the run was found.
            QTRY_VERIFY_WITH_TIMEOUT(LoadRunByParts(2, 0, 0, comp) && GetI32(RunBuf, RunField::CardNo) == 406402, 60000);
            QVERIFY(LoadRunByParts(1, 0, 0, comp));
            QCOMPARE(GetI32(RunBuf, RunField::CardNo), 406402);
            // Unticking closes the station.
            form.chbSI->setChecked(false);
            QVERIFY(!form.ReaderOn());
            QCOMPARE(form.lbSIVersion->text(), QStringLiteral("OFF"));
        }
        // EntriesPorts is global and outlives this test, so the reader hook is taken out for the
        // tests that follow.
        EntriesPorts.CreateEntryCardReader = nullptr;
        station.close();
        socat.terminate();
        socat.waitForFinished(3000);
    }
};

VESK_TEST(TestStationCardReader)
#include "tst_StationCardReader.moc"
