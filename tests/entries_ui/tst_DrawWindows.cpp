/*
 * Drives two modal windows from the inside. Each test first queues a callback and then makes the
 * blocking call that opens the window, so the callback runs in that window's event loop and has to
 * close it. What is checked afterwards is what the window leaves behind: the mode number of the
 * class choice, or the report printed from the protocol.
 */
#include "TestMain.h"
#include "entries/StartDraw.h"
#include "entries/ui/SelectClassAssign.h"
#include "entries/ui/ShowProtokol.h"
#include "reportcore/ReportPipeline.h"
#include "entries/EntriesPorts.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace vesk;

namespace {

// Runs action on the next modal window of type W once it is shown.
template <class W>
void OnModal(const std::function<void(W *)> &action)
{
    // The timer can fire only once an event loop runs, so OnModal must come before the call that
    // opens the window. The action is captured by copy because OnModal has returned by then.
    QTimer::singleShot(0, [action] {
        W *form = nullptr;
        // On a timeout QTRY_VERIFY returns from the lambda, so action never gets a null form.
        QTRY_VERIFY((form = qobject_cast<W *>(QApplication::activeModalWidget())) != nullptr);
        action(form);
    });
}

} // namespace

class TestDrawWindows : public QObject {
    Q_OBJECT

private slots:
    void classAssignMode()
    {
        OnModal<TFSelectClassAssign>([](TFSelectClassAssign *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Class assing"));
            QCOMPARE(form->ListBox1->count(), 3);
            QCOMPARE(form->ListBox1->item(0)->text(), QStringLiteral("Short course-semifinal"));
            QCOMPARE(form->ListBox1->item(1)->text(), QStringLiteral("Short course-final"));
            QCOMPARE(form->ListBox1->item(2)->text(), QStringLiteral("Ranking"));
            QCOMPARE(form->ListBox1->currentRow(), 0);
            form->ListBox1->setCurrentRow(2);
            form->BitBtn1->click();
        });
        // Modes count from 1 and rows from 0, so row 2 comes back as 3. Leaving by BitBtn2 gives
        // -1.
        QCOMPARE(SelectClassAssignMode(), 3);
        OnModal<TFSelectClassAssign>([](TFSelectClassAssign *form) { form->BitBtn2->click(); });
        QCOMPARE(SelectClassAssignMode(), -1);
    }

    void protocolWindowPrints()
    {
        InstallProtocolWindow();
        OnModal<TFShowProtokol>([](TFShowProtokol *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Protokol - Time drawing, competitors from the same club"));
            QCOMPARE(form->ListBox1->count(), 2);
            form->btPrint->click();
            form->btClose->click();
        });
        ShowProtocol({QStringLiteral("line 1"), QStringLiteral("line 2")}, SameClubProtocolTitle());
        // The port is shared, so it is emptied here to keep the window out of later calls.
        EntriesPorts.ShowProtocol = {};
        const TReportShow &shown = LastReportShown();
        QCOMPARE(shown.Caption, QStringLiteral("Protokol - Time drawing, competitors from the same club"));
        QCOMPARE(shown.CharsPerLine, 80);
        QVERIFY(shown.Lines.contains(QStringLiteral("line 1")));
        QVERIFY(shown.Lines.contains(QStringLiteral("line 2")));
    }
};

VESK_TEST(TestDrawWindows)
#include "tst_DrawWindows.moc"
