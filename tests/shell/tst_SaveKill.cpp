// A save killed at any moment leaves a whole event under its own name: a
// child process opens a generated event and saves it in a loop through
// File > Save with backups on, stamping a new generation before every save,
// and is killed with SIGKILL at random points; each next child opens what the
// kill left and reports what it found.
#include "EventGenerator.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "foundation/AppConfig.h"
#include "foundation/Identity.h"
#include "foundation/Prompts.h"
#include "shell/MainForm.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace vesk;

namespace {

const char *const LoopVariable = "VESK_SAVE_LOOP";       // the event's base path: run as the child
const char *const LoopDbVariable = "VESK_SAVE_LOOP_DB";  // "1": database tables
const char *const LoopSavesVariable = "VESK_SAVE_LOOP_SAVES"; // at most this many saves

const QString RecoveryQuestion =
    QStringLiteral("Last application closing was not correct. Open data from temporary files? Reccomended");

QString stampOf(int generation) { return QStringLiteral("gen %1").arg(generation); }

// The generation a stamp names; the generated event, never saved here, is 0.
int generationOf(const QString &stamp)
{
    return stamp.startsWith(QStringLiteral("gen ")) ? stamp.mid(4).toInt() : 0;
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool loadFirstCompetitor()
{
    if (FindRecord(rkCompetitor, CompetitorKey(1)) <= 0)
        return false;
    ReadRecordInPlace(rkCompetitor);
    return true;
}

// The child: opens the event as a restarted program would (declining the
// working files the last kill left), tells what it found, then saves.
[[noreturn]] void runSaveLoop()
{
    const QString base = qEnvironmentVariable(LoopVariable);
    const bool db = qEnvironmentVariable(LoopDbVariable) == QLatin1String("1");
    const int saves = qEnvironmentVariableIntValue(LoopSavesVariable);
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
    bool opened = false;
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESK_TEST_CLASS"), QStringLiteral("TestSaveKill"));
        env.insert(QString::fromLatin1(LoopVariable), base);
        env.insert(QString::fromLatin1(LoopDbVariable), db ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QString::fromLatin1(LoopSavesVariable), QString::number(saves));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.start();
    }
    ~SaveLoopChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Reads lines until one starts with prefix, the child ends or the time is up.
    bool waitFor(const QString &prefix, int ms)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (m_process.canReadLine())
                if (take(QString::fromUtf8(m_process.readLine()).trimmed()).startsWith(prefix))
                    return true;
            if (t.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(20);
        }
    }
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
        while (m_process.canReadLine())
            take(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    bool finish(int ms)
    {
        const bool ended = m_process.waitForFinished(ms);
        while (m_process.canReadLine())
            take(QString::fromUtf8(m_process.readLine()).trimmed());
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError().right(2000)); }
    ChildReport report;
    QList<qint64> saveMs; // how long the saves took

private:
    QString take(const QString &line)
    {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("opened") && f.size() == 5) {
            report.opened = true;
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
        } else if (!line.isEmpty() && !line.startsWith(QLatin1String("*")) && !line.startsWith(QLatin1String("Config"))
                   && !line.startsWith(QLatin1String("PASS")) && !line.startsWith(QLatin1String("Totals"))
                   && !line.contains(QLatin1String("test classes ran"))) {
            report.failures << line;
        }
        return line;
    }
    QProcess m_process;
    QElapsedTimer m_saveClock;
};

} // namespace

class TestSaveKill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(LoopVariable))
            runSaveLoop();
    }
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
        options.Competitors = 300;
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
            QVERIFY2(child.waitFor(QStringLiteral("opened"), 60000), qPrintable(child.errors()));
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
                QVERIFY2(child.finish(30000), qPrintable(child.errors()));
                break;
            }
            QVERIFY2(child.waitFor(QStringLiteral("saving"), 30000), qPrintable(child.errors()));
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
