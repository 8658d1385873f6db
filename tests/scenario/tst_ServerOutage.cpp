// The finish of an event in network mode, its tables on a database server of
// this test's own (a second process): a round of cards is read through a
// scripted SportIdent station while the server is stopped and started
// again, and another while every process of the server stands still
// (SIGSTOP, as a cut cable: connections open, no answer) for longer than the
// answer time. The station is served throughout, every card goes to the card
// log, and once the server is back every card is stored, once.
#include "ScriptedStation.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "TestServer.h"
#include "UserDriver.h"

#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/FinishTable.h"
#include "datastore/RecordFields.h"
#include "datastore/ServerTables.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/CardLog.h"
#include "epunch/ElPunObj.h"
#include "epunch/FinishQueue.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/FinishQueue.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"
#include "platform/IniFile.h"
#include "platform/db/PgBackend.h"
#include "shell/MainForm.h"
#include "shell/OptEvAdmin.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int Cards = 6;
constexpr int StallCards = 6; // the round of the stalled server, after those
constexpr qint32 FirstCard = 410001;
constexpr int AnswerSeconds = 2; // [Database] AnswerTimeout of the run

qint32 AppendedId(TRecordKind kind)
{
    return IsTableKind(kind) ? RecordTableBackend()->CurrentRowId(kind) : GetRecordId(kind);
}

TStationTime At(int secondsOfDay) { return TStationTime{secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60}; }

// The card numbers of the lane-1 card log of COM1.
QList<qint32> CardsInLog()
{
    QList<qint32> cards;
    QFile f(GetCardLogFileName(1, 1, true, true));
    if (!f.open(QIODevice::ReadOnly))
        return cards;
    const TCardLogContext ctx = CardLogContextNow();
    for (const QByteArray &line : f.readAll().split('\n')) {
        TCardReadout r;
        if (ParseCardLogLine(QString::fromLatin1(line).trimmed(), r, false, ctx) && r.CardNo > 0)
            cards << r.CardNo;
    }
    return cards;
}

// How many finish-queue rows of stage 1, lane 1 hold the run.
int QueueRowsOf(qint32 runId)
{
    int rows = 0;
    const int count = CountFinishQueueEntries(1, 1, QueueFinish);
    for (int position = 1; position <= count + 5; ++position)
        if (FindFinishQueueEntry(1, 1, QueueFinish, position)
            && GetI32(FinishQueueBuf, FinishQueueField::RunId) == runId)
            ++rows;
    return rows;
}

} // namespace

class TestServerOutage : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<PrivateServer> m_server;
    std::unique_ptr<TPrompts> m_prompts;
    std::unique_ptr<TSingleInstance> m_instance;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TScriptedStation> m_station;
    std::unique_ptr<TProgramRun> m_run;
    QStringList m_escaped; // errors that reached the program's error box
    QList<qint32> m_runs;
    QString m_failedStep;
    int m_beeps = 0; // cards the station acknowledged

    void run(const char *name)
    {
        QAction *a = m_form->Item(QString::fromLatin1(name));
        QVERIFY2(a && a->isEnabled(), name);
        a->trigger();
    }
    QString said(size_t mark) const { return m_prompts->TextsSince(mark).join(QStringLiteral(" | ")); }

    // The finish queue with its docked SPORTident window reading station 1
    // and the queue reading the card log, without tickets.
    TFFinishQueue *openDesk()
    {
        run("Finishqueue1");
        TFFinishQueue *queue = FinishQueueWindow();
        if (!queue)
            return nullptr;
        TFViewECard *si = nullptr;
        for (const QPointer<QWidget> &w : queue->DockedWindows())
            if (auto *v = qobject_cast<TFViewECard *>(w.data()))
                si = v;
        if (!si)
            return nullptr;
        if (!si->chbPort[0]->isChecked())
            QTest::mouseClick(si->chbPort[0], Qt::LeftButton);
        if (!QTest::qWaitFor([si] { return si->Station(1).IsOpen(); }, 5000))
            return nullptr;
        if (!queue->sbReadQueue->isChecked())
            QTest::mouseClick(queue->sbReadQueue, Qt::LeftButton);
        if (queue->chbPrint->isChecked())
            QTest::mouseClick(queue->chbPrint, Qt::LeftButton);
        // The runners have no start times: nobody is disqualified for that.
        m_prompts->Allow(QStringLiteral("started early"), mrNo);
        return queue;
    }

    // Card i into the station: it is acknowledged (the station beeps) and
    // its line is in the card log.
    void readCard(int i, size_t mark)
    {
        const int start = 10 * 3600 + 60 * i;
        m_station->Insert(Si5Card(FirstCard + i, At(start - 60), {}, At(start + 1800),
                                  {{31, At(start + 600)}, {32, At(start + 1200)}}));
        QTRY_VERIFY2_WITH_TIMEOUT(m_station->Acknowledged(),
                                  qPrintable(QStringLiteral("card %1 was not read; traffic %2, boxes %3")
                                                 .arg(FirstCard + i)
                                                 .arg(m_station->Traffic(), said(mark))),
                                  20000);
        ++m_beeps;
        QTRY_VERIFY2_WITH_TIMEOUT(CardsInLog().contains(FirstCard + i),
                                  qPrintable(QStringLiteral("card %1 is not in the card log").arg(FirstCard + i)),
                                  10000);
    }

    // Cards first..last - 1 stored once each: one readout, one queue row.
    void storedOnce(int first, int last)
    {
        for (int i = first; i < last; ++i) {
            int highest = 0;
            QCOMPARE(CountCardReadouts(FirstCard + i, highest), 1);
            QCOMPARE(QueueRowsOf(m_runs[i]), 1);
        }
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<PrivateServer>();
        if (!m_server->ok())
            QSKIP("no PostgreSQL server could be started (scripts/test-server.sh)");
        m_folders = std::make_unique<TestFolders>();
        m_run = std::make_unique<TProgramRun>(m_folders->root());
        m_station = std::make_unique<TScriptedStation>(m_folders->root());
        QVERIFY2(m_station->Ready(), "socat did not give a pty pair");
        const std::optional<db::TServerSettings> s = m_server->settings(false);
        QVERIFY(s);
        IniFile ini(UserIniPath());
        ini.WriteString("Ports", "COM1", m_station->ProgramEnd());
        ini.WriteInteger("Options", "FinishQueueInterval", 300);
        ini.WriteInteger("Database", "LAN", 1);
        ini.WriteString("Database", "Server", s->Server);
        ini.WriteInteger("Database", "Port", s->Port);
        ini.WriteString("Database", "DbName", s->DbName);
        ini.WriteString("Database", "User", s->User);
        ini.WriteInteger("Database", "AnswerTimeout", AnswerSeconds);
        m_prompts = std::make_unique<TPrompts>();
        // What escapes a window event goes to the program's own error box,
        // which must not stop the station's read.
        EscapedExceptions = [this](const std::exception &e) {
            m_escaped << QString::fromLocal8Bit(e.what());
            ReportEscapedError(QString::fromLocal8Bit(e.what()));
        };
    }
    void init()
    {
        if (!m_failedStep.isEmpty())
            QFAIL(qPrintable(QStringLiteral("step %1 failed before this one").arg(m_failedStep)));
    }
    void cleanup()
    {
        if (QTest::currentTestFailed() && m_failedStep.isEmpty())
            m_failedStep = QString::fromLatin1(QTest::currentTestFunction());
    }
    void cleanupTestCase()
    {
        EscapedExceptions = nullptr;
        TProgramRun::Close(m_form);
        m_station.reset();
        m_prompts.reset();
        m_instance.reset();
        m_run.reset();
        m_folders.reset();
        m_server.reset();
    }

    // The first start in network mode shows the main window with an event.
    void firstStartInNetworkMode()
    {
        m_instance = std::make_unique<TSingleInstance>();
        for (const char *q : {"template data", "template map", "image", "archives", "template report",
                              "archive formats"})
            m_prompts->Allow(QString::fromLatin1(q), mrNo);
        const size_t mark = m_prompts->Boxes.size();
        WithModal([this] { m_form = StartProgram(QString(), *m_instance); },
                  [](QWidget *w) { CloseWindow(w); });
        QVERIFY2(m_form, qPrintable(QStringLiteral("the start-up ended without a main window: ") + said(mark)));
        QVERIFY(m_form->DataLoaded);
        QVERIFY(LanMode);
        QApplication::setActiveWindow(m_form.get());
    }

    // File > Open of an event file not there yet makes that event; in
    // network mode its tables are on the server.
    void eventOnTheServer()
    {
        const QString path = GetDataFolder() + QStringLiteral("/Outage.VESK");
        m_prompts->EventFileAnswer(path);
        m_prompts->Allow(QStringLiteral("not found"), mrOk);
        m_prompts->Allow(QStringLiteral("Save data before closing?"), mrNo);
        run("FileOpenItem");
        QVERIFY(m_form->DataLoaded);
        QCOMPARE(EventBasePath, GetDataFolder() + QStringLiteral("/Outage"));
        QVERIFY2(db::ServerTablesOf(EventDatabase().Backend()), "the event's tables are not on the server");

        // SportIdent on COM1 at 38400 Bd, the finish time from the card.
        const bool shown = WithModal([this] { run("OptEventAdmin1"); }, [](QWidget *w) {
            auto *o = qobject_cast<TFOptEvAdmin *>(w);
            QVERIFY2(o, qPrintable(w->metaObject()->className()));
            o->PageControl1->setCurrentWidget(o->tsGeneral);
            ClickRadio(o->rgElPunch, 1);
            o->PageControl1->setCurrentWidget(o->tsSportIdent);
            ClickRadio(o->rgPort1, 0);
            ClickRadio(o->rgBaudrate1, 1);
            ClickRadio(o->rgReadECard, 0);
            if (!o->chbReadFinish->isChecked())
                QTest::mouseClick(o->chbReadFinish, Qt::LeftButton);
            QTest::mouseClick(o->BitBtn1, Qt::LeftButton);
        });
        QVERIFY(shown);
        QCOMPARE(int(EventBuf[EventField::ReadoutPort1]), 1);

        // The entries, as another desk would have made them.
        ClearRecord(rkClass);
        SetText(ClassBuf, ClassField::Name, 30, QStringLiteral("Open"));
        AppendRecord(rkClass);
        const qint32 classId = AppendedId(rkClass);
        for (int i = 0; i < Cards + StallCards; ++i) {
            ClearRecord(rkCompetitor);
            SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Runner %1").arg(i + 1));
            SetU16(CompetitorBuf, CompetitorField::Id, quint16(LastRecordNo(rkCompetitor) + 1));
            AppendRecord(rkCompetitor);
            const qint32 competitor = AppendedId(rkCompetitor);
            ClearRecord(rkRun);
            SetU16(RunBuf, RunField::CompetitorId, quint16(competitor));
            SetU16(RunBuf, RunField::Stage, 1);
            SetU16(RunBuf, RunField::ClassId, quint16(classId));
            SetI32(RunBuf, RunField::CardNo, FirstCard + i);
            AppendRecord(rkRun);
            m_runs << AppendedId(rkRun);
        }
    }

    // Two cards with the server up, two while it is stopped, two after it
    // is back: the station is acknowledged for every card at once.
    void cardsReadWhileTheServerIsStoppedAndStarted()
    {
        TFFinishQueue *queue = openDesk();
        QVERIFY2(queue, "Event administration > Finish queue opened no reading desk with station 1 on COM1");
        const size_t mark = m_prompts->Boxes.size();
        TCilFrontaGrid *grid = queue->Grid();
        for (int i = 0; i < 2; ++i)
            readCard(i, mark);
        QTRY_COMPARE_WITH_TIMEOUT(grid->Rows().RowCount(), 2, 20000);

        QVERIFY2(m_server->pause(), "the server did not stop");
        for (int i = 2; i < 4; ++i)
            readCard(i, mark);
        QVERIFY2(m_server->resume(), "the server did not start again");
        for (int i = 4; i < Cards; ++i)
            readCard(i, mark);

        QTRY_COMPARE_WITH_TIMEOUT(CountFinishQueueEntries(1, 1, QueueFinish), Cards, 60000);
        QCOMPARE(CardsInLog().size(), Cards);
        QCOMPARE(m_beeps, Cards);
        storedOnce(0, Cards);
        // No question stopped the desk: the outage was told in the hint line
        // and the log only.
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        queue->close();
    }

    // The server stands still longer than the answer time: the station reads
    // every card meanwhile, the queue shows its rows, the desk says that
    // cards wait, and they are stored once it answers again.
    void cardsReadWhileTheServerStalls()
    {
        TFFinishQueue *queue = openDesk();
        QVERIFY2(queue, "Event administration > Finish queue opened no reading desk with station 1 on COM1");
        const size_t mark = m_prompts->Boxes.size();
        TCilFrontaGrid *grid = queue->Grid();
        QTRY_COMPARE_WITH_TIMEOUT(grid->Rows().RowCount(), Cards, 20000);
        const QString firstName = grid->Rows().CellText(4, 1);
        QCOMPARE(firstName, QStringLiteral("Runner 1"));
        readCard(Cards, mark);
        QTRY_COMPARE_WITH_TIMEOUT(grid->Rows().RowCount(), Cards + 1, 20000);

        QVERIFY2(m_server->freeze(), "the server's processes did not stop");
        auto thaw = qScopeGuard([this] { m_server->thaw(); });
        const int beepsBefore = m_beeps;
        for (int i = Cards + 1; i < Cards + StallCards - 1; ++i)
            readCard(i, mark);
        // Standing still longer than the answer time: a read of the tables
        // gives up. The cards wait in the card log, and the queue shows its
        // rows from memory.
        QVERIFY_THROWS_EXCEPTION(db::EDbError, CountFinishQueueEntries(1, 1, QueueFinish));
        QVERIFY(ReadCardLogPointer(GetCardLogPointerFileName(1, 1, true, true))
                < CardLogFileSize(GetCardLogFileName(1, 1, true, true)));
        QCOMPARE(grid->Rows().CellText(4, 1), firstName);
        QCOMPARE(grid->Rows().RowCount(), Cards + 1);
        const int stalledBeeps = m_beeps - beepsBefore;
        thaw.dismiss();
        QVERIFY2(m_server->thaw(), "the server's processes did not go on");
        readCard(Cards + StallCards - 1, mark);

        const int all = Cards + StallCards;
        QTRY_COMPARE_WITH_TIMEOUT(CountFinishQueueEntries(1, 1, QueueFinish), all, 60000);
        QCOMPARE(CardsInLog().size(), all);
        QCOMPARE(stalledBeeps, StallCards - 2);
        QCOMPARE(m_beeps, all);
        storedOnce(Cards, all);
        QTRY_COMPARE_WITH_TIMEOUT(grid->Rows().RowCount(), all, 20000);
        QVERIFY2(m_prompts->Unplanned(mark).isEmpty(), qPrintable(m_prompts->Unplanned(mark)));
        queue->close();
    }
};

VESK_TEST(TestServerOutage)
#include "tst_ServerOutage.moc"
