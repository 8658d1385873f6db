// A save killed at any moment leaves a whole event under its own name: a
// child process (a fork of the test) opens a generated event and saves it in
// a loop through File > Save with backups on, stamping a new generation
// before every save, and is killed with SIGKILL at random points; each next
// child opens what the kill left and reports what it found.
#include "ChildPipe.h"
#include "EventGenerator.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/CompetitorFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Identity.h"
#include "foundation/Prompts.h"
#include "shell/MainForm.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;

namespace {

const QString RecoveryQuestion =
    QStringLiteral("Last application closing was not correct. Open data from temporary files? Reccomended");

QString stampOf(int generation) { return QStringLiteral("gen %1").arg(generation); }

// The generation a stamp names; the generated event, never saved here, is 0.
int generationOf(const QString &stamp)
{
    return stamp.startsWith(QStringLiteral("gen ")) ? stamp.mid(4).toInt() : 0;
}

// The child's end of the pipe to the test.
int reportTo = -1;

void say(const QString &line) { test::SayToParent(reportTo, line.toUtf8()); }

bool loadFirstCompetitor()
{
    if (FindRecord(rkCompetitor, CompetitorKey(1)) <= 0)
        return false;
    ReadRecordInPlace(rkCompetitor);
    return true;
}

// The child: opens the event as a restarted program would (declining the
// working files the last kill left), tells what it found, then saves.
[[noreturn]] void runSaveLoop(const QString &base, bool db, int saves, int pipe)
{
    reportTo = pipe;
    InitTableUnits();
    InitRecordLayouts();
    UseDbTables = db;
    for (int k = 0; k <= MaxRecordKind; ++k)
        KindInTable[k] = db && k >= rkClub;
    LanMode = false;
    AppConfig = TAppConfig();
    AppConfig.Backup = true;
    SetMessageDlgAnswerer([](const QString &, const QString &text, TMsgDlgType, TMsgDlgButtons, int) {
        if (text == RecoveryQuestion)
            return int(mrNo);
        // Anything else (a missing event file, a damaged one) is a failure.
        say(QStringLiteral("box ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return int(mrNo);
    });
    auto form = std::make_unique<TMainForm>();
    form->OpenEvent(base + EventFileExt, false, true, false);
    if (!form->DataLoaded || EventBasePath != base || !loadFirstCompetitor()) {
        say(QStringLiteral("not opened"));
        ::_exit(3);
    }
    const int opened = generationOf(EventName());
    say(QStringLiteral("opened %1 %2 %3 %4")
            .arg(opened)
            .arg(RecordCount(rkCompetitor))
            .arg(RecordCount(rkRun))
            .arg(generationOf(GetText(CompetitorBuf, CompetitorField::Name, 40))));
    QElapsedTimer running;
    running.start();
    for (int g = opened + 1; g <= opened + saves && running.elapsed() < 60000; ++g) {
        // The settings record (a typed file in both settings) and a
        // competitor (a table or a typed file) carry the same stamp.
        SetEventName(stampOf(g));
        SaveEventRecord();
        if (!loadFirstCompetitor()) {
            say(QStringLiteral("competitor lost"));
            ::_exit(4);
        }
        SetText(CompetitorBuf, CompetitorField::Name, 40, stampOf(g));
        WriteRecordInPlace(rkCompetitor);
        say(QStringLiteral("saving %1").arg(g));
        form->FileSave();
        if (form->LastSaveFailed) {
            say(QStringLiteral("save failed"));
            ::_exit(5);
        }
        say(QStringLiteral("saved %1").arg(g));
    }
    ::_exit(0);
}

struct ChildReport {
    int generation = -1;
    int competitors = 0;
    int runs = 0;
    int stamp = -1;
    int lastSaving = -1;
    QStringList failures; // "box ...", "not opened", ...
};

class SaveLoopChild {
public:
    SaveLoopChild(const QString &base, bool db, int saves)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ends[0]);
            runSaveLoop(base, db, saves, ends[1]);
        }
        ::close(ends[1]);
        m_pipe = ends[0];
    }
    ~SaveLoopChild()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
        if (m_pipe >= 0)
            ::close(m_pipe);
    }
    bool started() const { return m_pid > 0 && m_pipe >= 0; }
    // Reads lines until one starts with prefix, the child ends or the time is up.
    bool waitFor(const QString &prefix, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (qsizetype end = m_text.indexOf('\n'); end >= 0; end = m_text.indexOf('\n')) {
                const QString line = take(QString::fromUtf8(m_text.left(end)));
                m_text.remove(0, end + 1);
                if (line.startsWith(prefix))
                    return true;
            }
            if (!readSome(int(std::max<qint64>(1, ms - t.elapsed()))))
                return false;
        }
        return false;
    }
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        end();
    }
    // Waits for the child to end by itself; true when it ended well.
    bool finish(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!m_eof && t.elapsed() < ms)
            readSome(int(std::max<qint64>(1, ms - t.elapsed())));
        if (!m_eof)
            ::kill(m_pid, SIGKILL);
        end();
        return m_eof && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    }
    ChildReport report;
    QList<qint64> saveMs; // how long the saves took

private:
    // False at the end of the child's output or when nothing came in time.
    bool readSome(int ms)
    {
        pollfd p{m_pipe, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(m_pipe, chunk, sizeof chunk);
        if (n <= 0) {
            m_eof = true;
            return false;
        }
        m_text.append(chunk, n);
        return true;
    }
    void end()
    {
        if (!m_ended)
            ::waitpid(m_pid, &m_status, 0);
        m_ended = true;
        while (readSome(0)) {
        }
        for (const QByteArray &line : m_text.split('\n'))
            take(QString::fromUtf8(line));
        m_text.clear();
    }
    QString take(const QString &line)
    {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("opened") && f.size() == 5) {
            report.generation = f[1].toInt();
            report.competitors = f[2].toInt();
            report.runs = f[3].toInt();
            report.stamp = f[4].toInt();
        } else if (f.value(0) == QLatin1String("saving")) {
            report.lastSaving = f.value(1).toInt();
            m_saveClock.start();
        } else if (f.value(0) == QLatin1String("saved")) {
            if (m_saveClock.isValid())
                saveMs << m_saveClock.elapsed();
        } else if (!line.isEmpty()) {
            report.failures << line;
        }
        return line;
    }
    pid_t m_pid = -1;
    int m_pipe = -1;
    int m_status = 0;
    bool m_ended = false;
    bool m_eof = false;
    QByteArray m_text;
    QElapsedTimer m_saveClock;
};

} // namespace

class TestSaveKill : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        UseDbTables = true;
        for (int k = rkClub; k <= MaxRecordKind; ++k)
            KindInTable[k] = true;
        EventBasePath = QStringLiteral("NewEvent");
    }

    void killedSavesLeaveAWholeEvent_data()
    {
        QTest::addColumn<bool>("db");
        QTest::newRow("typed files") << false;
        QTest::newRow("database tables") << true;
    }
    void killedSavesLeaveAWholeEvent()
    {
        QFETCH(bool, db);
        constexpr int Kills = 15;
        test::TestFolders folders;
        const QString base = folders.dataRoot() + QStringLiteral("/Race");
        TEventGenOptions options;
        // Small enough that 30 children open it quickly under the sanitizers,
        // large enough that a save takes a while.
        options.Competitors = 200;
        options.MinControls = 6;
        options.MaxControls = 12;
        options.DbTables = db;
        const TEventGenResult generated = GenerateEvent(base, options);
        const QString eventFile = base + EventFileExt;

        QRandomGenerator random(db ? 4242 : 2424);
        int expectedLow = 0; // the generation saved last for certain
        int expectedHigh = 0; // the one a kill may have caught in its save
        qint64 typicalSave = 300;
        int insideSaves = 0;
        bool everSaved = false;
        for (int kill = 0; kill <= Kills; ++kill) {
            const bool last = kill == Kills; // only opens and tells
            SaveLoopChild child(base, db, last ? 0 : 1000);
            QVERIFY(child.started());
            QVERIFY2(child.waitFor(QStringLiteral("opened"), 60000), qPrintable(child.report.failures.join(' ')));
            const ChildReport &r = child.report;
            const QString where = QStringLiteral("after kill %1: ").arg(kill);
            QVERIFY2(r.failures.isEmpty(), qPrintable(where + r.failures.join(QLatin1String(" | "))));
            QVERIFY2(r.generation == expectedLow || r.generation == expectedHigh,
                     qPrintable(where + QStringLiteral("generation %1, expected %2 or %3")
                                            .arg(r.generation)
                                            .arg(expectedLow)
                                            .arg(expectedHigh)));
            QCOMPARE(r.stamp, r.generation);
            QCOMPARE(r.competitors, generated.Competitors);
            QCOMPARE(r.runs, generated.Runs);
            if (last) {
                QVERIFY2(child.finish(30000), qPrintable(child.report.failures.join(' ')));
                break;
            }
            QVERIFY2(child.waitFor(QStringLiteral("saving"), 30000), qPrintable(child.report.failures.join(' ')));
            // Anywhere in the first two or three saves: writing, syncing,
            // linking the backup, renaming, reopening.
            QThread::msleep(random.bounded(int(typicalSave * 5 / 2) + 1));
            child.kill();
            QVERIFY2(child.report.failures.isEmpty(), qPrintable(child.report.failures.join(QLatin1String(" | "))));
            if (!child.saveMs.isEmpty())
                typicalSave = std::max<qint64>(20, child.saveMs.last());
            insideSaves += child.saveMs.size() < child.report.lastSaving - r.generation;
            expectedHigh = child.report.lastSaving;
            expectedLow = expectedHigh - 1;
            // Never missing, whatever moment the kill hit.
            QVERIFY2(QFileInfo(eventFile).isFile(), qPrintable(where + QStringLiteral("no event file")));
            everSaved = everSaved || !child.saveMs.isEmpty();
            QVERIFY(!everSaved || QFileInfo(base + BackupFileExt).isFile());
        }
        qInfo("%d of %d kills hit a save under way, a save took about %lld ms", insideSaves, Kills,
              static_cast<long long>(typicalSave));
    }
};
VESK_TEST(TestSaveKill)
#include "tst_SaveKill.moc"
