// The login of the event's database server in network mode: the server's
// answer to a password, the password window, the keyring, and an event
// opened on the server through the main window.
#include "MainSession.h"
#include "TestMain.h"
#include "TestServer.h"
#include "datastore/CompetitionTables.h"
#include "datastore/RecordFields.h"
#include "datastore/ServerTables.h"
#include "datastore/fields/CompetitorFields.h"
#include "foundation/Identity.h"
#include "foundation/Passwords.h"
#include "shell/ServerLogin.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace vesk;
using namespace vesk::test;

namespace {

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

// Network mode on the server with the user that logs in with a password.
void useServer(const db::TServerSettings &s)
{
    LanMode = true;
    EventServer.Server = s.Server;
    EventServer.Port = s.Port;
    EventServer.DbName = s.DbName;
    EventServer.User = s.User;
}

// Answers the next modal window: the password typed into its field, OK.
void answerPasswordWindow(const QString &password, QString *shownText)
{
    QTimer::singleShot(0, [password, shownText] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"));
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        if (shownText)
            *shownText = dialog->findChild<QLabel *>(QStringLiteral("lbServer"))->text();
        edit->setText(password);
        dialog->accept();
    });
}

} // namespace

class TestServerLogin : public QObject {
    Q_OBJECT
    std::optional<db::TServerSettings> m_server; // the user with a password

private slots:
    void init()
    {
        m_server = TestServer(true);
        if (!m_server)
            QSKIP("no database server given (VESK_TEST_SERVER)");
        SetPasswordStore(std::make_unique<MemoryPasswords>());
    }
    void cleanup()
    {
        LanMode = false;
        EventServer = TEventServer();
        SetPasswordStore(nullptr);
    }

    void serverAnswers_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("login");
        QTest::newRow("right password") << "" << int(TServerLogin::Accepted);
        QTest::newRow("trusted user") << "trusted" << int(TServerLogin::Accepted);
        QTest::newRow("no password") << "none" << int(TServerLogin::NoPassword);
        QTest::newRow("wrong password") << "wrong" << int(TServerLogin::Refused);
        // The login passed; what failed after it is no password matter.
        QTest::newRow("no such database") << "database" << int(TServerLogin::Failed);
        QTest::newRow("nobody listening") << "port" << int(TServerLogin::Failed);
    }
    void serverAnswers()
    {
        QFETCH(QString, change);
        QFETCH(int, login);
        db::TServerSettings s = *m_server;
        if (change == "trusted")
            s = *TestServer();
        else if (change == "none")
            s.Password.clear();
        else if (change == "wrong")
            s.Password = "not-" + s.Password;
        else if (change == "database")
            s.DbName = "vesk_no_such_database";
        else if (change == "port")
            s = {QStringLiteral("127.0.0.1"), 1, s.DbName, s.User, s.Password};
        QCOMPARE(int(TryServerLogin(s)), login);
    }

    // Asked while the keyring holds no password or one the server refuses;
    // what the server takes is kept; a cancel gives up.
    void askedUntilTheServerTakesIt()
    {
        TestFolders folders;
        useServer(*m_server);
        EventBasePath = folders.dataRoot() + QStringLiteral("/Race");
        QList<TServerPasswordRequest> asked;
        QStringList answers{QStringLiteral("wrong"), m_server->Password};
        const auto ask = [&](const TServerPasswordRequest &request, QString &password) {
            asked << request;
            if (answers.isEmpty())
                return false;
            password = answers.takeFirst();
            return true;
        };
        QVERIFY(EnsureEventServerLogin(ask));
        QCOMPARE(asked.size(), 2);
        QVERIFY(!asked[0].Refused);
        QVERIFY(asked[1].Refused);
        QCOMPARE(asked[0].Server, QStringLiteral("%1@%2:%3/%4")
                                      .arg(m_server->User, m_server->Server)
                                      .arg(m_server->Port)
                                      .arg(m_server->DbName));
        QCOMPARE(PasswordStore().Read(EventServerPasswordKey()), m_server->Password);

        asked.clear();
        QVERIFY(EnsureEventServerLogin(ask));
        QVERIFY(asked.isEmpty());

        QString error;
        QVERIFY(PasswordStore().Write(EventServerPasswordKey(), QStringLiteral("stale"), &error));
        QVERIFY(!EnsureEventServerLogin(ask));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(PasswordStore().Read(EventServerPasswordKey()), QStringLiteral("stale"));

        // A scratch event and network mode off never reach the server.
        asked.clear();
        EventBasePath = folders.dataRoot() + QStringLiteral("/NewEvent");
        QVERIFY(EnsureEventServerLogin(ask));
        LanMode = false;
        EventBasePath = folders.dataRoot() + QStringLiteral("/Race");
        QVERIFY(EnsureEventServerLogin(ask));
        QVERIFY(asked.isEmpty());
        EventBasePath = QStringLiteral("NewEvent");
    }

    // The event opens on the server after the window took the password;
    // Save as stays refused in network mode, so the event keeps its schema;
    // the password is in no file of the program.
    void eventOpensOnTheServerAfterThePasswordWindow()
    {
        Session s;
        UseDbTables = true;
        for (int k = rkClub; k <= MaxRecordKind; ++k)
            KindInTable[k] = true;
        const QString race = GetDataFolder() + QStringLiteral("/Race") +
                             QFileInfo(s.folders.root()).fileName().replace('-', '_');
        QVERIFY(s.form->NewEvent(race, false));
        AppendNewRecord(rkCompetitor);
        SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Ann"));
        WriteRecordInPlace(rkCompetitor);
        s.form->FileSave();
        s.form->DoneData(false);

        useServer(*m_server);
        QString shown;
        answerPasswordWindow(m_server->Password, &shown);
        s.form->OpenEvent(race + EventFileExt, false, true, false);
        QVERIFY2(s.form->DataLoaded, qPrintable(s.boxes.texts.join('|')));
        QVERIFY(shown.contains(QStringLiteral("No password is stored.")));
        db::IServerTables *server = db::ServerTablesOf(EventDatabase().Backend());
        QVERIFY(server);
        const QString schema = server->schemaName();
        QCOMPARE(RecordCount(rkCompetitor), 1);
        QCOMPARE(PasswordStore().Read(EventServerPasswordKey()), m_server->Password);

        s.boxes.texts.clear();
        s.form->FileSaveAs();
        QCOMPARE(s.boxes.texts, QStringList{QStringLiteral("This action is not allowed in network")});
        QCOMPARE(EventBasePath, race);
        QCOMPARE(db::ServerTablesOf(EventDatabase().Backend())->schemaName(), schema);
        s.form->DoneData(false);

        QDirIterator files(s.folders.root(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(m_server->Password.toUtf8()), qPrintable(f.fileName()));
        }
        LanMode = false;
    }
};
VESK_TEST(TestServerLogin)
#include "tst_ServerLogin.moc"
