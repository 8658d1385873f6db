// Add in the competitors window stores nothing before something is typed:
// a child process (a fork of the test) opens the event as the program does,
// presses Add and waits for typing; it is killed with SIGKILL, and the event
// opened again (from the working files the kill left, or on the server)
// holds no empty competitor.
#include "ChildPipe.h"
#include "MainSession.h"
#include "TestMain.h"
#include "TestServer.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/RecordFields.h"
#include "datastore/EntryChecks.h"
#include "datastore/ServerTables.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Identity.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// The child: the event opened, Add pressed, then the program waits for the
// user as it would.
[[noreturn]] void addAndWait(TMainForm &form, const QString &eventFile, int pipe)
{
    form.OpenEvent(eventFile, false, true, false);
    if (!form.DataLoaded) {
        SayToParent(pipe, "not opened");
        ::_exit(3);
    }
    TfEditZavodnik editor;
    editor.show();
    editor.btAdd->click();
    SayToParent(pipe, QStringLiteral("added %1 %2").arg(editor.JednGrid->Row()).arg(editor.JednGrid->RowCount()).toUtf8());
    QEventLoop waiting;
    waiting.exec();
    ::_exit(0);
}

// Starts the child; its first line (or what it said before it ended)
// comes back, and it is killed.
QString addKilled(TMainForm &form, const QString &eventFile)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        addAndWait(form, eventFile, ends[1]);
    }
    ::close(ends[1]);
    QByteArray text;
    QElapsedTimer t;
    t.start();
    // Bounded for a loaded machine; the child answers as soon as it can.
    while (child > 0 && !text.contains('\n') && t.elapsed() < 120000) {
        pollfd p{ends[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        text.append(chunk, n);
    }
    ::close(ends[0]);
    if (child > 0) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return QString::fromUtf8(text).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class TestAddKill : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        LanMode = false;
        EventServer = TEventServer();
    }

    void addKilledLeavesNoEmptyCompetitor_data()
    {
        QTest::addColumn<QString>("tables");
        QTest::newRow("typed files") << "typed files";
        QTest::newRow("database tables") << "database";
        QTest::newRow("database server") << "server";
    }
    void addKilledLeavesNoEmptyCompetitor()
    {
        QFETCH(QString, tables);
        std::optional<db::TServerSettings> server;
        if (tables == QLatin1String("server")) {
            server = TestServer();
            if (!server)
                QSKIP("no database server given (VESK_TEST_SERVER)");
        }
        Session s;
        const bool db = tables != QLatin1String("typed files");
        UseDbTables = db;
        for (int k = rkClub; k <= MaxRecordKind; ++k)
            KindInTable[k] = db;
        // A name of its own: the test server holds the events of other tests.
        const QString race = GetDataFolder() + QStringLiteral("/Race") +
                             QFileInfo(s.folders.root()).fileName().replace('-', '_');
        QVERIFY(s.form->NewEvent(race, false));
        ClearClassRecord();
        SetText(ClassBuf, ClassField::Name, 30, QStringLiteral("H21"));
        AppendRecord(rkClass);
        const qint32 ann = AddCompetitor(0, 0, 0, QStringLiteral("Ann"), 2, GetRecordId(rkClass));
        s.form->FileSave();
        s.form->DoneData(false);
        if (server) {
            LanMode = true;
            EventServer.Server = server->Server;
            EventServer.Port = server->Port;
            EventServer.DbName = server->DbName;
            EventServer.User = server->User;
        }

        // The new row is the second one, below Ann's.
        QCOMPARE(addKilled(*s.form, race + EventFileExt), QStringLiteral("added 2 3"));

        s.boxes.texts.clear();
        s.form->OpenEvent(race + EventFileExt, false, true, false);
        QVERIFY2(s.form->DataLoaded, qPrintable(s.boxes.texts.join('|')));
        if (server)
            QVERIFY(db::ServerTablesOf(EventDatabase().Backend()));
        else // what the kill left is what opens
            QVERIFY2(s.boxes.saw(QStringLiteral("Open data from temporary files?")), qPrintable(s.boxes.texts.join('|')));
        QCOMPARE(RecordCount(rkCompetitor), 1);
        QCOMPARE(RecordCount(rkRun), 1);
        QVERIFY(LoadRecord(rkCompetitor, ann));
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Ann"));
        s.form->DoneData(false);
    }
};
VESK_TEST(TestAddKill)
#include "tst_AddKill.moc"
