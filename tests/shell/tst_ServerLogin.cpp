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

// A desktop without a keyring: nothing is stored, and the reason is told.
class NoKeyring : public TPasswordStore {
public:
    static constexpr const char *Reason = "no Secret Service on the session bus";
    QString Read(const QString &) override { return QString(); }
    bool Write(const QString &, const QString &, QString *error) override
    {
        if (error)
            *error = QString::fromLatin1(Reason);
        return false;
    }
    void Remove(const QString &) override {}
};

// An environment variable set for a scope, as it was afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(const char *name) : m_name(name), m_before(qgetenv(name)) {}
    ~ScopedEnv()
    {
        if (m_before.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_before);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    void set(const QByteArray &value) { qputenv(m_name, value); }

private:
    const char *m_name;
    QByteArray m_before;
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

// Answers the next modal window: the password typed into its field, OK;
// without a password, Cancel.
void answerPasswordWindow(const QString &password, QString *shownText)
{
    QTimer::singleShot(0, [password, shownText] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        if (password.isNull()) {
            dialog->reject();
            return;
        }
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

    // An event of database tables with one competitor, saved and closed;
    // its base path, a name of its own on the shared server.
    static QString savedEvent(Session &s)
    {
        UseDbTables = true;
        for (int k = rkClub; k <= MaxRecordKind; ++k)
            KindInTable[k] = true;
        const QString race = GetDataFolder() + QStringLiteral("/Race") +
                             QFileInfo(s.folders.root()).fileName().replace('-', '_');
        if (!s.form->NewEvent(race, false))
            return QString();
        AppendNewRecord(rkCompetitor);
        SetText(CompetitorBuf, CompetitorField::Name, 40, QStringLiteral("Ann"));
        WriteRecordInPlace(rkCompetitor);
        s.form->FileSave();
        s.form->DoneData(false);
        return race;
    }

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
        KeepSessionPassword(QString());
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
        else if (change == "port") {
            s.Server = QStringLiteral("127.0.0.1");
            s.Port = 1;
        }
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
        const QString race = savedEvent(s);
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

    // Without a keyring the typed password serves until the program ends:
    // the event opens, the user is told once that the password is not kept
    // and why, and the next open asks nothing. Cancelled, the open names the
    // server's answer as the cause.
    void withoutAKeyringTheTypedPasswordServesThisSession()
    {
        SetPasswordStore(std::make_unique<NoKeyring>());
        Session s;
        const QString race = savedEvent(s);
        QVERIFY(!race.isEmpty());
        useServer(*m_server);

        answerPasswordWindow(QString(), nullptr);
        s.boxes.texts.clear();
        s.form->OpenEvent(race + EventFileExt, false, true, false);
        QVERIFY(EventBasePath != race); // a new event took its place
        QCOMPARE(s.boxes.texts.size(), 1);
        const QString refused = s.boxes.texts[0];
        QVERIFY2(refused.contains(QLatin1String("The event's database server cannot be used")), qPrintable(refused));
        QVERIFY2(refused.contains(QLatin1String("password")), qPrintable(refused));
        QVERIFY2(!refused.contains(QLatin1String("disk letter")), qPrintable(refused));

        const QString kept = QStringLiteral("The password cannot be kept in the desktop keyring; it is used until "
                                            "the program ends: ")
                             + QString::fromLatin1(NoKeyring::Reason)
                             + QStringLiteral("\rTo keep it without a keyring, put it into ~/.pgpass (see the README).");
        s.boxes.texts.clear();
        answerPasswordWindow(m_server->Password, nullptr);
        s.form->OpenEvent(race + EventFileExt, false, true, false);
        QVERIFY2(s.form->DataLoaded, qPrintable(s.boxes.texts.join('|')));
        QCOMPARE(s.boxes.texts, QStringList{kept});
        QCOMPARE(RecordCount(rkCompetitor), 1);
        s.form->DoneData(false);

        // Asked no more in this session: a window would be cancelled.
        int windows = 0;
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, [&windows] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++windows;
                dialog->reject();
            }
        });
        cancel.start(10);
        s.boxes.texts.clear();
        s.form->OpenEvent(race + EventFileExt, false, true, false);
        cancel.stop();
        QVERIFY2(s.form->DataLoaded, qPrintable(s.boxes.texts.join('|')));
        QCOMPARE(windows, 0);
        QCOMPARE(s.boxes.texts, QStringList());
        s.form->DoneData(false);
    }

    // A refused password asks again; the user hears of the keyring once,
    // about the password that served, with the keyring's reason. Also with
    // the desktop keyring layer itself on a session bus that is not there.
    void withoutAKeyringARefusedPasswordIsAskedAgain_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("keyring refuses") << false;
        QTest::newRow("no session bus") << true;
    }
    void withoutAKeyringARefusedPasswordIsAskedAgain()
    {
        QFETCH(bool, desktop);
        TestFolders folders;
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS");
        if (desktop) {
            bus.set("unix:path=" + QFile::encodeName(folders.root()) + "/no-bus");
            SetPasswordStore(nullptr);
        } else {
            SetPasswordStore(std::make_unique<NoKeyring>());
        }
        useServer(*m_server);
        EventBasePath = folders.dataRoot() + QStringLiteral("/Race");
        QStringList answers{QStringLiteral("wrong"), m_server->Password};
        int asked = 0;
        MessageBoxes boxes;
        QVERIFY(EnsureEventServerLogin([&](const TServerPasswordRequest &, QString &password) {
            ++asked;
            password = answers.takeFirst();
            return true;
        }));
        QCOMPARE(asked, 2);
        QCOMPARE(boxes.texts.size(), 1);
        // The keyring's own reason stands after the colon.
        const QString told = QStringLiteral("it is used until the program ends: ");
        const QString reason = boxes.texts[0].section(told, 1).section(QLatin1Char('\r'), 0, 0);
        QVERIFY2(desktop ? !reason.isEmpty() : reason == QLatin1String(NoKeyring::Reason), qPrintable(boxes.texts[0]));
        QVERIFY2(boxes.texts[0].contains(QLatin1String("~/.pgpass")), qPrintable(boxes.texts[0]));
        QCOMPARE(PasswordStore().Read(EventServerPasswordKey()), QString());
        QCOMPARE(EventServerPassword(), m_server->Password);
        EventBasePath = QStringLiteral("NewEvent");
    }

    // The password file of the server's client library (~/.pgpass, or the
    // one PGPASSFILE names) keeps a password without a keyring: nothing is
    // asked.
    void passwordFileServesWithoutAKeyring()
    {
        SetPasswordStore(std::make_unique<NoKeyring>());
        TestFolders folders;
        const QString passFile = folders.root() + QStringLiteral("/pgpass");
        QFile file(passFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("%1:%2:%3:%4:%5\n")
                       .arg(m_server->Server)
                       .arg(m_server->Port)
                       .arg(m_server->DbName, m_server->User, m_server->Password)
                       .toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ScopedEnv passFileName("PGPASSFILE");
        passFileName.set(QFile::encodeName(passFile));
        useServer(*m_server);
        EventBasePath = folders.dataRoot() + QStringLiteral("/Race");
        int asked = 0;
        MessageBoxes boxes;
        QVERIFY(EnsureEventServerLogin([&](const TServerPasswordRequest &, QString &) {
            ++asked;
            return false;
        }));
        QCOMPARE(asked, 0);
        QCOMPARE(boxes.texts, QStringList());
        EventBasePath = QStringLiteral("NewEvent");
    }
};
VESK_TEST(TestServerLogin)
#include "tst_ServerLogin.moc"
