/*
 * Plays two copies of the program inside one process: holders with the same key compete for the
 * lock, the winner listens, and the loser asks it to come forward. The lock and request tests take
 * fresh random keys, so neither another run nor a real running program can interfere. The last
 * test covers the window side, bringing back a minimised and then a hidden window.
 */
#include "TestMain.h"
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>
#include <QUuid>
#include <QWidget>
#include <future>

using namespace vesk;

class TestSingleInstance : public QObject {
    Q_OBJECT

    static QString freshKey() { return QStringLiteral("VeskTest-") + QUuid::createUuid().toString(QUuid::Id128); }

    // Runs the second copy's request on its own thread while this thread
    // serves the first copy's socket.
    static bool raiseFrom(const TSingleInstance &second)
    {
        auto answer = std::async(std::launch::async, [&second] { return second.RaiseRunningInstance(3000); });
        // The short wait alternates with processEvents because the listening side lives on this
        // thread's event loop. Blocking in get() straight away would leave the request without an
        // answer.
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return answer.get();
    }

private slots:
    void secondCopyRaisesFirst()
    {
        const QString key = freshKey();
        const QString program = QCoreApplication::applicationFilePath();
        TSingleInstance first(key, program);
        QVERIFY(first.TryAcquire());
        int raised = 0;
        QVERIFY(first.Listen([&raised] { ++raised; }));

        TSingleInstance second(key, program);
        // Both objects belong to one process, so the lock has to conflict between objects and not
        // just between processes.
        QVERIFY(!second.TryAcquire());
        QVERIFY(raiseFrom(second));
        // A counter instead of a flag: a request delivered twice fails here too.
        QCOMPARE(raised, 1);
        // The second copy made no file of its own.
        QCOMPARE(second.LockFilePath(), first.LockFilePath());
    }

    void otherProgramIsNotRaised()
    {
        const QString key = freshKey();
        TSingleInstance first(key, QCoreApplication::applicationFilePath());
        QVERIFY(first.TryAcquire());
        int raised = 0;
        QVERIFY(first.Listen([&raised] { ++raised; }));

        // Same key but another program path: sharing the key alone must not raise the first copy.
        TSingleInstance stranger(key, QStringLiteral("/usr/bin/some-other-program"));
        QVERIFY(!raiseFrom(stranger));
        QCOMPARE(raised, 0);
    }

    void freedLockAndNoServer()
    {
        const QString key = freshKey();
        {
            TSingleInstance first(key);
            QVERIFY(first.TryAcquire());
        }
        // Released with its owner (the process end on a crash): the next copy runs.
        TSingleInstance next(key);
        QVERIFY(next.TryAcquire());
        // Nobody listens: the request fails quietly.
        TSingleInstance lonely(freshKey());
        QVERIFY(!lonely.RaiseRunningInstance(200));
    }

    void minimisedWindowIsRestored()
    {
        QWidget window;
        window.showMinimized();
        BringWindowForward(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        window.hide();
        BringWindowForward(&window);
        QVERIFY(window.isVisible());
    }
};
VESK_TEST(TestSingleInstance)
#include "tst_SingleInstance.moc"
