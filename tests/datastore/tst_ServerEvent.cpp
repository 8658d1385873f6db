// An event in network mode with its tables on a database server: copied
// there by the first computer, shared, saved back into the event file.
#include "EventFileFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "TestServer.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventOpen.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/ServerTables.h"
#include "datastore/fields/CompetitorFields.h"
#include "foundation/Errors.h"
#include "foundation/Passwords.h"
#include "platform/db/DbFileKey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

const QStringList Names = {"Žák", "adam", "Čech", "Chudý", "Cyril", "Hora", "Ábel", "Abel", "Řehoř", "Rys"};
const QString Secret = QStringLiteral("s3cret-Pw!");

class MemoryPasswords : public TPasswordStore {
public:
    QString Read(const QString &key) override { return m_secrets.value(key); }
    bool Write(const QString &key, const QString &secret, QString *) override
    {
        m_secrets.insert(key, secret);
        return true;
    }
    void Remove(const QString &key) override { m_secrets.remove(key); }

private:
    QHash<QString, QString> m_secrets;
};

void addCompetitor(const QString &name)
{
    AppendNewRecord(rkCompetitor);
    SetText(CompetitorBuf, CompetitorField::Name, 40, name);
    WriteRecordInPlace(rkCompetitor);
}

// The competitors' names in the order of the name index.
QStringList namesInOrder()
{
    db::TDbTable &t = *KindTable(rkCompetitor);
    t.SetIndexName(QStringLiteral("Name"));
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.AsString("Name");
    t.SetIndexName(QStringLiteral("id_primary"));
    return names;
}

void pack(const QString &base)
{
    try {
        PackEventFiles(base);
    } catch (const EVeskError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

} // namespace

class TestServerEvent : public QObject {
    Q_OBJECT
    std::optional<db::TServerSettings> m_server;

    // An event name of its own: the server keeps its events by name.
    static void uniqueName(EventFixture &event)
    {
        event.base += QFileInfo(event.folders.root()).fileName().replace('-', '_');
    }
    // Network mode on the test server.
    void useServer()
    {
        LanMode = true;
        EventServer.Server = m_server->Server;
        EventServer.Port = m_server->Port;
        EventServer.DbName = m_server->DbName;
        EventServer.User = m_server->User;
    }

private slots:
    void init()
    {
        m_server = TestServer();
        if (!m_server)
            QSKIP("no database server given (VESK_TEST_SERVER)");
        auto store = std::make_unique<MemoryPasswords>();
        SetPasswordStore(std::move(store));
    }
    void cleanup()
    {
        LanMode = false;
        EventServer = TEventServer();
        SetPasswordStore(nullptr);
    }

    // Save is refused while two programs are connected; the saved event
    // opens on one computer with the same rows in the same order.
    void savedEventOpensOnOneComputer()
    {
        EventFixture event(true);
        uniqueName(event);
        useServer();
        MessageRecorder log;
        event.Create();
        QVERIFY(db::ServerTablesOf(EventDatabase().Backend()));
        for (const QString &name : Names)
            addCompetitor(name);
        const QStringList onServer = namesInOrder();
        QCOMPARE(onServer, (QStringList{"Abel", "Ábel", "adam", "Cyril", "Čech", "Hora", "Chudý", "Rys", "Řehoř", "Žák"}));

        QVERIFY(CheckSingleClient());
        {
            db::TDbDatabase second(QStringLiteral("second"), [s = *m_server] { return db::MakePgBackend(s); });
            second.SetFileName(DatabaseFileName(event.base));
            second.SetMultiUser(true);
            second.Open();
            QVERIFY(!CheckSingleClient());
        }
        QCOMPARE(log.texts(), QStringList{"More than one client is connected to the DB. Disconnect other client first."});
        // The server lets a closed session go a moment after it was closed.
        QElapsedTimer clock;
        clock.start();
        while (EventDatabase().ClientCount() > 1 && clock.elapsed() < 5000)
            QTest::qSleep(20);
        QVERIFY(CheckSingleClient());
        pack(event.base);
        QVERIFY(OpenEventData());
        CloseFiles();
        DeleteEventFiles(event.base);

        LanMode = false; // one computer, its own file
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        QVERIFY(!db::ServerTablesOf(EventDatabase().Backend()));
        QCOMPARE(namesInOrder(), onServer);
        QCOMPARE(LastRecordNo(rkCompetitor), Names.size());
    }

    // The first computer copies the event file's tables to the server; one
    // that opens the working files joins them; an event file unpacked anew
    // replaces them when no other computer uses them.
    void firstComputerCopiesTheTables()
    {
        EventFixture event(true);
        uniqueName(event);
        MessageRecorder log;
        event.Create(); // made on one computer
        addCompetitor("Saved");
        pack(event.base);
        CloseFiles();
        DeleteEventFiles(event.base);

        useServer();
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY2(OpenEventData(), qPrintable(log.texts().join('|')));
        QVERIFY(db::ServerTablesOf(EventDatabase().Backend()));
        QCOMPARE(namesInOrder(), QStringList{"Saved"});
        addCompetitor("Unsaved");
        CloseFiles(); // network mode: the working files stay

        QVERIFY(OpenEventData()); // another computer, or this one again
        QCOMPARE(namesInOrder(), (QStringList{"Saved", "Unsaved"}));
        CloseFiles();

        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        QCOMPARE(namesInOrder(), QStringList{"Saved"});
        QCOMPARE(log.texts(), QStringList());
    }

    // An event saved under another name (Save as works on one computer
    // only) has a schema of its own on the server: what is written to the
    // copy never reaches the event it was copied from, nor back.
    void aCopyUnderAnotherNameHasItsOwnSchema()
    {
        EventFixture event(true);
        uniqueName(event);
        useServer();
        MessageRecorder log;
        event.Create();
        addCompetitor("Ann");
        const QString original = db::ServerTablesOf(EventDatabase().Backend())->schemaName();
        pack(event.base);
        CloseFiles();
        DeleteEventFiles(event.base);

        const QString copy = event.base + QStringLiteral("Copy");
        QVERIFY(QFile::copy(EventFileName(event.base), EventFileName(copy)));
        const auto openEvent = [](const QString &base) {
            EventBasePath = base;
            AssignEventFiles();
            QVERIFY(UnpackFiles(base, false));
            QVERIFY(OpenEventData());
        };
        openEvent(copy);
        QVERIFY(db::ServerTablesOf(EventDatabase().Backend())->schemaName() != original);
        QCOMPARE(namesInOrder(), QStringList{"Ann"});
        addCompetitor("Bob");
        CloseFiles();

        openEvent(event.base);
        QCOMPARE(db::ServerTablesOf(EventDatabase().Backend())->schemaName(), original);
        QCOMPARE(namesInOrder(), QStringList{"Ann"});
        addCompetitor("Cyd");
        CloseFiles();

        QVERIFY(OpenEventData()); // the working files of the original, joined again
        QCOMPARE(namesInOrder(), (QStringList{"Ann", "Cyd"}));
        CloseFiles();
        DeleteEventFiles(event.base);
        EventBasePath = copy;
        AssignEventFiles();
        QVERIFY(OpenEventData());
        QCOMPARE(namesInOrder(), (QStringList{"Ann", "Bob"}));
        CloseFiles();
        DeleteEventFiles(copy);
        QCOMPARE(log.texts(), QStringList());
    }

    // Computers that mount the shared folder under other paths share one
    // event: its database file keeps the identity the server knows it by.
    // Another event of the same name is refused, whether its file keeps an
    // identity of its own or none.
    void anotherPathToTheSameEventJoins()
    {
        EventFixture event(true);
        uniqueName(event);
        MessageRecorder log;
        event.Create(); // made on one computer
        addCompetitor("Ann");
        pack(event.base);
        CloseFiles();
        DeleteEventFiles(event.base);
        const auto openAt = [](const QString &base) {
            EventBasePath = base;
            AssignEventFiles();
            return OpenEventData();
        };

        useServer();
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(openAt(event.base));
        const QString schema = db::ServerTablesOf(EventDatabase().Backend())->schemaName();
        CloseFiles();
        const QFileInfo info(event.base);
        const QString mount = event.folders.root() + QStringLiteral("/mount");
        QVERIFY(QFile::link(info.absolutePath(), mount));
        QVERIFY(openAt(mount + QLatin1Char('/') + info.fileName()));
        QCOMPARE(db::ServerTablesOf(EventDatabase().Backend())->schemaName(), schema);
        QCOMPARE(namesInOrder(), QStringList{"Ann"});
        addCompetitor("Bob");
        CloseFiles();
        QVERIFY(openAt(event.base));
        QCOMPARE(namesInOrder(), (QStringList{"Ann", "Bob"}));
        CloseFiles();
        QCOMPARE(log.texts(), QStringList());

        // Another event of that name, made on one computer in another folder.
        const QString other = event.folders.root() + QStringLiteral("/other/") + info.fileName();
        QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
        LanMode = false;
        EventBasePath = other;
        AssignEventFiles();
        CreateEventData();
        addCompetitor("Eve");
        pack(other);
        CloseFiles();
        useServer();
        for (const QString &key : {QString(), QStringLiteral("an identity of its own")}) {
            QVERIFY(UnpackFiles(other, false));
            if (!key.isEmpty())
                db::WriteDatabaseKey(DatabaseFileName(other), key);
            QVERIFY(!openAt(other));
            QCOMPARE(log.texts().size(), 1);
            QVERIFY2(log.texts().at(0).contains(QLatin1String("The server holds another event named")),
                     qPrintable(log.texts().at(0)));
            log.shown.clear();
        }
        QVERIFY(openAt(event.base));
        QCOMPARE(namesInOrder(), (QStringList{"Ann", "Bob"}));
    }

    // An unreachable server: the event does not open, the message names the
    // server's answer and never the password.
    void unreachableServerKeepsThePasswordOut()
    {
        EventFixture event(true);
        uniqueName(event);
        event.Create();
        pack(event.base);
        CloseFiles();
        useServer();
        EventServer.Port = 1; // nobody listens there
        EventServer.Server = QStringLiteral("127.0.0.1");
        QString error;
        QVERIFY(PasswordStore().Write(EventServerPasswordKey(), Secret, &error));
        MessageRecorder log;
        QVERIFY(!OpenEventData());
        QCOMPARE(log.texts().size(), 1);
        QVERIFY2(log.texts().at(0).contains(QLatin1String(db::ServerUnreachableText)), qPrintable(log.texts().at(0)));
        QVERIFY(!log.texts().at(0).contains(Secret));
        // The cause is the server, not the paths of the computers.
        QVERIFY2(log.texts().at(0).contains(QStringLiteral("database server cannot be used")), qPrintable(log.texts().at(0)));
        QVERIFY(!log.texts().at(0).contains(QStringLiteral("disk letter")));
    }

    // An open that fails on the server leaves no working files: the next
    // open (of this computer or another) does not take them for an event
    // another computer has open, unpacks the event file and opens it.
    void failedOpenLeavesNoWorkingFiles()
    {
        InitRecordLayouts();
        EventFixture event(true);
        uniqueName(event);
        event.Create();
        ClearEventRecord();
        WriteRecord(rkEvent);
        addCompetitor("Saved");
        pack(event.base);
        CloseFiles();
        DeleteEventFiles(event.base);
        useServer();
        EventServer.Server = QStringLiteral("127.0.0.1");
        EventServer.Port = 1; // nobody listens there
        MessageRecorder log;
        QCOMPARE(int(OpenEventData(event.base, false)), int(TEventOpenFault::Tables));
        QVERIFY(!EventFilesOpen);
        QVERIFY(!QFileInfo::exists(WorkFileName(event.base, 'F')));

        useServer();
        QCOMPARE(int(OpenEventData(event.base, false)), int(TEventOpenFault::None));
        QVERIFY(db::ServerTablesOf(EventDatabase().Backend()));
        QCOMPARE(namesInOrder(), QStringList{"Saved"});
        CloseFiles();
    }
};
VESK_TEST(TestServerEvent)
#include "tst_ServerEvent.moc"
