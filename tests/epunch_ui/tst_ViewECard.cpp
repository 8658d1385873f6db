/*
 * Opens the card readout window (TFViewECard) on a fresh event and checks what its widgets, the
 * run record and the ticket buffer hold afterwards. Event settings are written into EventBuf
 * before the window opens. A card then takes one of two ways in: deliver() puts a finished readout
 * into a station and calls CardRead, or the socat test sends recorded frames over a serial line.
 * EventBuf, EventBasePath, FinishWindowOpen and the ticket buffer are globals that outlive a test,
 * so init() and the tests set them back to known values.
 */
#include "../epunch/EpunchFixtures.h"
#include "../results/ReadoutFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/ElPunObj.h"
#include "epunch/ReadoutDesks.h"
#include "epunch/Tickets.h"
#include "epunch/ui/FinishTickets.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QTest>

using namespace vesk;
using namespace vesk::test;
namespace R = RunField;

namespace {

// The row texts come in list order, so one comparison covers content, order and the number of
// rows.
QStringList Items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The colour comes from the palette, not from painted pixels, so no repaint has to happen before a
// check.
QColor Background(const QWidget *w) { return w->palette().color(QPalette::Window); }

// index counts the two buttons in the order findChildren gives them. A failed QVERIFY leaves this
// helper alone, and the calling test goes on.
void ClickTimeType(TFViewECard *w, int index)
{
    const QList<QRadioButton *> buttons = w->rgTimeType->findChildren<QRadioButton *>();
    QVERIFY(buttons.size() == 2);
    // click() emits clicked() as a user's press does, which setChecked() would not.
    buttons[index]->click();
}

// A card of two punches as a station fills it: race times and clocks.
TCardReadout TwoPunchCard(qint32 card)
{
    // Clocks and race times describe the same race in minutes: with the start at 10:00:00, the
    // punch at 10:01:00 is 1.0, the one at 10:02:00 is 2.0 and the finish at 10:30:00 is 30.0.
    // Change one side and the other has to follow, because cardShownListedAndRedrawn checks both
    // forms.
    TCardReadout r = Readout(card, {31, 32}, 30.0);
    r.StartClock = TClockTime{10, 0, 0, 0};
    r.FinishClock = TClockTime{10, 30, 0, 0};
    // PunchClocks counts from 1: entry 1 belongs to control 31, entry 2 to control 32.
    r.PunchClocks[1] = TClockTime{10, 1, 0, 0};
    r.PunchClocks[2] = TClockTime{10, 2, 0, 0};
    return r;
}

} // namespace

// Windows are deleted by the tests or by cleanup(), never by closing them. A test that needs other
// event settings deletes its window, changes EventBuf and opens a new one.
class TestViewECard : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    // Built in the root of m_folders, so it has to go before the folders do; cleanup() resets the
    // two in that order.
    std::unique_ptr<TReadoutEvent> fx;

    // Hands on the null that ShowSportIdentWindow gives when it refuses to open, so a test that
    // expects a window can check the result.
    TFViewECard *open()
    {
        TFViewECard *w = ShowSportIdentWindow();
        // Without this, a closed window would delete itself and leave the test holding a dangling
        // pointer.
        if (w)
            w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // A card delivered by station n as its read event does.
    void deliver(TFViewECard *w, int n, const TCardReadout &r)
    {
        // CardRead is told the station number and nothing else, so the card must be in place
        // before the call.
        w->Station(n).Readout = r;
        w->CardRead(n);
    }

private slots:
    void initTestCase() { InstallCardWindows(); }
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        fx = std::make_unique<TReadoutEvent>(m_folders->root());
        // Card logs are named from this path, for example "Ev11COM1.EPL", so they land in the
        // temporary folder.
        EventBasePath = m_folders->dataRoot() + "/Ev";
        QDir().mkpath(m_folders->dataRoot());
        // ReaderFlags holds one bit for each station; zero means that no station starts switched
        // on.
        SetU8(EventBuf, EventField::ReaderFlags, 0);
        SetU8(EventBuf, EventField::ReadoutQueueAction, 0);
        FinishWindowOpen = false;
        VeskConfig.SITimeSwitchOn = 2;
    }
    void cleanup()
    {
        // The windows go first, while the event they show still exists. A test may have deleted
        // its window already; this relies on the accessor then giving null, which delete ignores.
        delete SportIdentWindow();
        delete CompetitorForm();
        fx.reset();
        m_folders.reset();
    }

    void refusedWhileFinishWindowOpen()
    {
        FinishWindowOpen = true;
        MessageRecorder messages;
        QVERIFY(!ShowSportIdentWindow());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Close finish queue window first")});
        QCOMPARE(messages.shown[0].type, mtWarning);
        FinishWindowOpen = false;
        QVERIFY(open());
        QVERIFY(SportIdentWindowOpen);
        // SportIdentWindowOpen follows the life of the window: set while it exists, cleared once
        // it is deleted.
        delete SportIdentWindow();
        QVERIFY(!SportIdentWindowOpen);
    }

    void captionSwitchesAndDetails()
    {
        SetU8(EventBuf, EventField::ElPunchType, 2);
        TFViewECard *w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("EMIT"));
        // isVisibleTo(w) asks whether the label would show inside w, whatever the state of w on
        // the screen.
        QVERIFY(!w->lbCheck->isVisibleTo(w));
        delete w;

        SetU8(EventBuf, EventField::ElPunchType, 1);
        SetU8(EventBuf, EventField::ReadoutQueueAction, 2);
        w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("SPORTident"));
        QCOMPARE(w->size(), QSize(285, 120));
        QCOMPARE(w->btDetails->text(), QStringLiteral("More >>"));
        // The button works as a toggle: it enlarges the window from 285 x 120 to 487 x 410 and
        // changes its own text to offer the way back.
        w->btDetails->click();
        QCOMPARE(w->size(), QSize(487, 410));
        QCOMPARE(w->btDetails->text(), QStringLiteral("<< Less"));
        QVERIFY(w->ListBox1->isVisibleTo(w));

        // Processing only where a card only checks and recomputes its run;
        // tickets only with processing.
        QVERIFY(w->chbProcess->isEnabled());
        QVERIFY(!w->chbTickets->isEnabled());
        w->chbProcess->setChecked(true);
        QVERIFY(w->chbTickets->isEnabled());
        w->chbTickets->setChecked(true);
        // Switching processing off has to clear the ticket tick as well as disable the box, so
        // that no disabled box stays ticked.
        w->chbProcess->setChecked(false);
        QVERIFY(!w->chbTickets->isEnabled() && !w->chbTickets->isChecked());
        delete w;
        SetU8(EventBuf, EventField::ReadoutQueueAction, 0);
        w = open();
        QVERIFY(!w->chbProcess->isEnabled());
    }

    // Flags 3 are the bits of stations 1 and 2 (1 + 2). Ticking station 3 adds 4 and gives 7,
    // unticking it gives 3 again. The boxes of stations 1 and 2 are unticked here although their
    // bits are set, so flags rebuilt from the boxes would lose them.
    void stationThreeKeepsTheOtherFlags()
    {
        SetU8(EventBuf, EventField::ReaderFlags, 3);
        SetU8(EventBuf, EventField::ElPunchType, 0); // stations 1 and 2 stay off
        TFViewECard *w = open();
        QVERIFY(!w->chbPort[0]->isEnabled() && !w->chbPort[0]->isChecked());
        MessageRecorder messages; // COM3 leads nowhere
        w->chbPort[2]->click();
        QCOMPARE(int(GetU8(EventBuf, EventField::ReaderFlags)), 7);
        w->chbPort[2]->click();
        QCOMPARE(int(GetU8(EventBuf, EventField::ReaderFlags)), 3);
    }

    void racomModeTakesLogAndProcessing()
    {
        IniFile(UserIniPath()).WriteBool("Options", "RacomEPL", true);
        // Queue action 2 would by itself enable processing, so the disabled box checked below
        // comes from the Racom option.
        SetU8(EventBuf, EventField::ReadoutQueueAction, 2);
        TFViewECard *w = open();
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave the option on for later tests.
        IniFile(UserIniPath()).WriteBool("Options", "RacomEPL", false);
        QVERIFY(w->lbRacom->isVisibleTo(w));
        for (QCheckBox *c : {w->chbLog, w->chbProcess})
            QVERIFY(!c->isChecked() && !c->isEnabled());
    }

    void cardShownListedAndRedrawn()
    {
        TFViewECard *w = open();
        w->btDetails->click();
        deliver(w, 1, TwoPunchCard(4711));
        QCOMPARE(Items(w->lbSeznam), QStringList{QStringLiteral("4711")});
        QCOMPARE(w->edCardNo[0]->text(), QStringLiteral("4711"));
        QCOMPARE(Items(w->ListBox1),
                 (QStringList{QStringLiteral("  1: 31 10:01:00"), QStringLiteral("  2: 32 10:02:00")}));
        QCOMPARE(w->Edit3->text(), QStringLiteral("10:30:00"));
        QCOMPARE(Background(w->ShapeSI[0]), QColor(Qt::green));

        // The other time form: drawn again from the kept card, the station not asked.
        w->Station(1).Readout = TCardReadout();
        ClickTimeType(w, 1);
        QCOMPARE(Items(w->ListBox1),
                 (QStringList{QStringLiteral("  1: 31 ") + RealTimeOrBlankText(1.0),
                              QStringLiteral("  2: 32 ") + RealTimeOrBlankText(2.0)}));
        QCOMPARE(w->Edit3->text(), RealTimeOrBlankText(30.0));
        // Redrawing must not list the card a second time.
        QCOMPARE(Items(w->lbSeznam).size(), 1);
    }

    // Follows one card to the end: card number 800 finds the run, its time is stored, the open
    // competitor form moves to that run and a ticket line with the run's number is queued. The
    // ticket window and the form are opened before the card arrives.
    void processedCardWritesRunShowsItAndQueuesTicket()
    {
        SetU8(EventBuf, EventField::ReadoutQueueAction, 2);
        // With three tickets to a page, the single card leaves the page short, and its line is
        // still in the buffer when the test counts it.
        SetU16(EventBuf, EventField::TicketsPerPage, 3);
        EventBuf[EventField::ReadFinishFromCard] = 1;
        const qint32 cls = fx->ev->AddClass("H21", fx->Course(DefaultControls()));
        const qint32 run = fx->Runner(cls, 800);
        // A fixed list of one printer keeps the test independent of the printers installed on the
        // machine.
        SetPrinterNameSource([] { return QStringList{QStringLiteral("PDF")}; });
        DeleteTicketBuffer(1);
        TicketBufferCount[1] = 0;
        ShowFinishTickets(1);
        TFZavodnik *form = ShowCompetitorForm(QString(), false);
        TFViewECard *w = open();
        w->chbProcess->setChecked(true);
        w->chbTickets->setChecked(true);
        deliver(w, 1, Readout(800, DefaultControls(), 30.0));
        // Loads the run again, so the check sees the stored record and not what the processing
        // left in RunBuf.
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(tablesupport::GetTime(RunBuf, R::RunTime), 30.0);
        QCOMPARE(form->RunId(), run);
        QCOMPARE(TicketBufferCount[1], 1);
        QCOMPARE(ReadTicketBufferLine(1, 1), run);
        delete FinishTicketsWindow(1);
        DeleteTicketBuffer(1);
        TicketBufferCount[1] = 0;
    }

    // Through a pty pair: a silent station is OFF in red, one that answers ON
    // in green; a card read with neither log nor processing is reported.
    void socatStation()
    {
        EPUNCH_DATA_OR_SKIP(path, "sportident/si5-426173-readout.frames.txt");
        const QList<TFrameLine> frames = ReadFrames(path);
        QProcess socat;
        const QString a = m_folders->root() + "/A", b = m_folders->root() + "/B";
        // The window opens link a as COM1 and the test plays the station on link b. Raw mode
        // without echo passes the bytes unchanged and does not send them back to the writer.
        socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        if (!socat.waitForStarted(3000))
            QSKIP("socat is not installed");
        // A started process has not necessarily made its links yet, so both are waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a) && QFile::exists(b), 5000);
        IniFile(UserIniPath()).WriteString("Ports", "COM1", a);
        QSerialPort station;
        station.setPortName(b);
        QVERIFY(station.open(QIODevice::ReadWrite));
        QByteArray received;
        bool answerQuery = false;
        // Bytes can arrive in pieces, so they are gathered and the end of the whole is compared
        // with a command.
        connect(&station, &QSerialPort::readyRead, this, [&] {
            received += station.readAll();
            if (answerQuery && received.endsWith(QByteArray("\x02\x71\x03", 3))) {
                station.write(QByteArray("\x02\xF0\x01\x4D\x03", 5));
                station.flush();
            }
            // The length 6 is needed because the command contains zero bytes, at which a plain C
            // string would end.
            if (received.endsWith(QByteArray("\x02\xB1\x00\xB1\x00\x03", 6))) {
                station.write(frames[3].bytes);
                station.flush();
            }
        });
        SetEvent(13, 0, 1);
        SetU8(EventBuf, EventField::ReadoutPort1, 1);
        SetU8(EventBuf, EventField::ReadoutBaud1, 1);
        SetU8(EventBuf, EventField::ReaderFlags, 1);
        {
            TFViewECard *w = open();
            // OFF here means that the station did not answer; the port is open all the same, since
            // the card sent below is read through it.
            QCOMPARE(w->lbSI[0]->text(), QStringLiteral("OFF"));
            QCOMPARE(Background(w->lbSI[0]), QColor(Qt::red));
            w->chbLog->setChecked(false);
            MessageRecorder messages;
            // This frame starts the exchange; once the window sends the six-byte command, the
            // handler above replies with frames[3].
            station.write(frames[0].bytes);
            station.flush();
            QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("E-card 426173 was not processed")},
                                      8000);
            QCOMPARE(Items(w->lbSeznam), QStringList{QStringLiteral("426173")});
            QVERIFY(!QFile::exists(EventBasePath + "11COM1.EPL"));

            answerQuery = true;
            // The first click switches the station off, the second opens it again, this time with
            // its query answered.
            w->chbPort[0]->click();
            w->chbPort[0]->click();
            QCOMPARE(w->lbSI[0]->text(), QStringLiteral("ON"));
            QCOMPARE(Background(w->lbSI[0]), QColor(Qt::green));

            // A station stored on the port of one that is on, or on none
            // (which once meant COM1), stays closed.
            for (int port : {1, 0}) {
                // Station 1 is switched off first, so COM1 is free and port 0 taken as COM1 would
                // really open.
                if (port == 0)
                    w->chbPort[0]->click();
                SetU8(EventBuf, EventField::ReadoutPort3, quint8(port));
                w->chbPort[2]->click();
                QVERIFY(!w->Station(3).IsOpen());
                QCOMPARE(w->lbSI[2]->text(), QStringLiteral("OFF"));
                // Unticks station 3, so that the next round's click ticks it again.
                w->chbPort[2]->click();
            }
            delete w;
        }
        station.close();
        socat.terminate();
        socat.waitForFinished(3000);
    }
};

VESK_TEST(TestViewECard)
#include "tst_ViewECard.moc"
