#include "TestMain.h"
#include "foundation/ProgressThrottle.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

using namespace vesk;

namespace {

// Counts the paints of a widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// A main window with the program's progress bar in its status bar, shown.
struct TShownBar {
    QMainWindow window;
    QProgressBar *bar = new QProgressBar(&window);
    TPaintCounter counter;
    TShownBar()
    {
        bar->setMaximumWidth(220);
        bar->hide();
        window.statusBar()->addPermanentWidget(bar);
        window.resize(640, 480);
        window.show();
        ProgressBar = bar;
        bar->installEventFilter(&counter);
    }
    ~TShownBar() { ProgressBar = nullptr; }
};

} // namespace

class TestProgressDisplay : public QObject {
    Q_OBJECT
private slots:
    // The figure is printed for comparison, never checked: the bound on
    // the paints holds however fast the machine is.
    void longPassPaintsSeldomAndEndsFull()
    {
        TShownBar shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        // Nothing queued runs inside the pass: a polling or refresh timer
        // would touch the event in the middle of it.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(0);
        constexpr int steps = 100000;
        QElapsedTimer clock;
        clock.start();
        ProgressStart(QStringLiteral("Places"), steps);
        QCOMPARE(shown.bar->value(), 0);
        QVERIFY(shown.bar->isVisible());
        for (int i = 1; i <= steps; ++i)
            ProgressStep(i);
        const qint64 ms = clock.elapsed();
        qInfo("%d steps with the bar shown: %lld ms, %d paints", steps, ms, shown.counter.Paints);
        QCOMPARE(ticks, 0);
        QCOMPARE(shown.bar->value(), steps);
        QVERIFY2(shown.counter.Paints <= 300, qPrintable(QString::number(shown.counter.Paints)));
        QVERIFY(shown.counter.Paints >= 2); // the start and the full bar
        ProgressStop();
        QVERIFY(shown.bar->isHidden());
        QTRY_VERIFY(ticks > 0);
    }

    void passEndingShortOfTheMaximumKeepsItsLastStep()
    {
        TShownBar shown;
        ProgressStart(QStringLiteral("Lists"), 1000);
        for (int i = 0; i < 999; ++i)
            ProgressStep(i);
        ProgressStop();
        QCOMPARE(shown.bar->value(), 998);
        // The next pass starts empty.
        ProgressStart(QStringLiteral("Lists"), 10);
        QCOMPARE(shown.bar->value(), 0);
        ProgressStop();
    }

    // A pass that offers Abort stops at the click, which its throttled
    // event processing lets through.
    void abortAnswersDuringThePass()
    {
        TShownBar shown;
        QPushButton abort(QStringLiteral("Abort"));
        abort.show();
        int abortedAt = 0, step = 0;
        connect(&abort, &QPushButton::clicked, [&] { abortedAt = step; });
        constexpr int steps = 100000;
        ProgressStart(QStringLiteral("Printing"), steps);
        // The pass runs until the click is answered, however long that
        // takes; the bound only ends a pass that never lets it through.
        while (abortedAt == 0 && step < 50000000) {
            ++step;
            ProgressStep(std::min(step, steps));
            if (step == 10)
                QMetaObject::invokeMethod(&abort, &QPushButton::click, Qt::QueuedConnection);
            ProcessProgressEvents();
        }
        ProgressStop();
        QVERIFY2(abortedAt >= 10, qPrintable(QString::number(abortedAt)));
    }
};
VESK_TEST(TestProgressDisplay)
#include "tst_ProgressDisplay.moc"
