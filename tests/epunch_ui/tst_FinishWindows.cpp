#include "../epunch/QueueFixture.h"
#include "TestMain.h"

#include "epunch/FinishDesk.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/EditCile.h"
#include "epunch/ui/FinishQueue.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

using namespace vesk;
using test::RowValues;
using test::TRowValue;
namespace R = RunField;

// The finish and start queue windows and the finish window.
class TestFinishWindows : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    qint32 cls = 0;

private slots:
    void init()
    {
        fx = test::QueueEvent(folders, cls);
        fx->ev->EditClass(cls, [](quint8 *c) { c[ClassField::StartTimesDrawn(1)] = 1; });
        EventBuf[EventField::ReadFinishFromCard] = 0;
        EventBuf[EventField::TicketPrinterCount] = 0;
        FinishLane = 1;
    }
    void cleanup()
    {
        for (TFFinishQueue *w : {FinishQueueWindow(), StartQueueWindow()})
            if (w)
                w->close();
        QTRY_VERIFY(!FinishQueueWindow() && !StartQueueWindow());
        ShowCompetitorFormHook = {};
        ShowSportIdentWindowHook = {};
        fx.reset();
    }

    void finishQueueDocksWindowsAndExcludesTheFinishWindow()
    {
        QPointer<QLabel> form = new QLabel("competitor form");
        QPointer<QLabel> si = new QLabel("SPORTident");
        ShowCompetitorFormHook = [&]() -> QWidget * { return form; };
        ShowSportIdentWindowHook = [&]() -> QWidget * { return si; };
        TFFinishQueue *w = ShowFinishQueue();
        QCOMPARE(ShowFinishQueue(), w);
        QCOMPARE(w->DockedWindows().size(), 2);
        QVERIFY(w->UpperPanel->isAncestorOf(form));
        QVERIFY(w->UpperPanel->isAncestorOf(si));

        OpenFinishWindow();
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("Finish queue window is already opened"));
        QVERIFY(!FinishWindow());

        // Closing closes the docked windows too.
        w->close();
        QTRY_VERIFY(!FinishQueueWindow());
        QTRY_VERIFY(!form || !form->isVisible());
        delete form;
        delete si;
    }

    void queueGridEditsAndStartQueue()
    {
        const qint32 run = fx->Runner(cls, 901, 1.00, 0, "Queue Runner");
        TFFinishQueue *w = ShowFinishQueue();
        TCilFrontaGrid *grid = w->Grid();
        QTest::mouseClick(w->btAdd, Qt::LeftButton);
        // A row without a time takes no row after it.
        QTest::mouseClick(w->btAdd, Qt::LeftButton);
        QCOMPARE(grid->Rows().RowCount(), 1);
        grid->SetCellText(1, 1, "20.00");
        QTest::mouseClick(w->btAdd, Qt::LeftButton);
        QCOMPARE(grid->Rows().RowCount(), 2);
        QCOMPARE(grid->RowCount(), 3);
        LoadRecordInPlace(rkRun, run);
        grid->SetCellText(2, 2, QString::number(GetU16(RunBuf, R::CompetitorId)));
        grid->SetCellText(1, 2, "25.00");
        QString name;
        grid->GetCellText(4, 2, name);
        QCOMPARE(name, QStringLiteral("Queue Runner"));
        QCOMPARE(RowValues(), (QList<TRowValue>{{1, 0, 20.0}, {2, run, 25.0}}));
        QCOMPARE(grid->Rows().FilledPosition(), 2);
        QVERIFY(w->btTools->isEnabled());

        TFFinishQueue *s = ShowStartQueue();
        QVERIFY(s != w);
        QVERIFY(s->sbReadQueue->isHidden());
        QVERIFY(s->chbPrint->isHidden());
        QVERIFY(!s->Timer1.isActive());
        QCOMPARE(s->windowTitle(), QStringLiteral("Start queue"));
        QCOMPARE(s->Grid()->Rows().RowCount(), 0);
    }

    void finishWindowStatusAndTimes()
    {
        const qint32 run = fx->Runner(cls, 902, 1.00, 0, "Finisher");
        TfEditCile w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Finish queue - Lane:1"));
        LoadRecordInPlace(rkRun, run);
        const QString id = QString::number(GetU16(RunBuf, R::CompetitorId));
        w.edZavodnik->setText(id);
        QCOMPARE(w.lbName->text(), QStringLiteral("Finisher"));
        w.edFinish->setText("31.00");
        QTest::mouseClick(w.btStatus[StatusDnf], Qt::LeftButton);
        QCOMPARE(int(ReadPackedTime((LoadRecordInPlace(rkRun, run), RunBuf), R::RunTime).Minutes), int(rsDidNotFinish));
        QVERIFY(QFile::exists(GetChangeLogFileName(1, true)));
        w.edFinish->setText("31.00");
        QTest::mouseClick(w.btStatus[StatusCalculate], Qt::LeftButton);
        QCOMPARE(test::RunField(run, R::RunTime), 30.0);

        QVERIFY(w.btTime->isEnabled());
        QTest::mouseClick(w.btTime, Qt::LeftButton);
        QCOMPARE(w.Grid()->Rows().RowCount(), 1);
        QVERIFY(QFile::exists(GetFinishTimesLogFileName(1)));
        QCOMPARE(w.lbCount->text(), QStringLiteral("1"));
    }

    void serverLinkOfTheFinishWindow()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        VeskConfig.AppServerIP = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        TfEditCile w;
        w.chbServer->setChecked(true);
        QTRY_VERIFY(w.Server().IsConnected());
        QTRY_VERIFY(fx->ev->Messages.contains(QStringLiteral("Connected")));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        peer->close();
        server.close();
        QTRY_VERIFY(!w.chbServer->isChecked());
        QCOMPARE(fx->ev->Messages.last(), QStringLiteral("Disconnected"));
        VeskConfig.AppServerIP.clear();
    }
};

VESK_TEST(TestFinishWindows)
#include "tst_FinishWindows.moc"
