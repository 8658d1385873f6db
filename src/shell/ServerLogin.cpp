#include "shell/ServerLogin.h"

#include "datastore/ServerTables.h"
#include "foundation/DebugLog.h"
#include "foundation/LangPair.h"
#include "foundation/Passwords.h"
#include "foundation/Prompts.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <libpq-fe.h>
#include <poll.h>

#include <vector>

namespace vesk {

namespace {

constexpr int LoginTimeoutMs = 10000;
// The user may give up at any time; the bound only keeps a keyring that
// forgets every password from asking for ever.
constexpr int MostQuestions = 10;

// Runs the connection's handshake to its end or the time-out.
bool finishConnect(PGconn *conn)
{
    const QDeadlineTimer deadline(LoginTimeoutMs);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd p{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const qint64 left = deadline.remainingTime();
        if (p.fd < 0 || left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return false;
        state = PQconnectPoll(conn);
    }
    return state == PGRES_POLLING_OK;
}

} // namespace

TServerLogin TryServerLogin(const db::TServerSettings &settings)
{
    // Not "vesklan": this session is no program working on an event.
    db::TPgConnectParams params(settings, QStringLiteral("vesklan-login"));
    PGconn *conn = PQconnectStartParams(params.keys(), params.values(), 0);
    if (!conn)
        return TServerLogin::Failed;
    // The verbose form carries the SQLSTATE of the server's refusal, which
    // does not depend on the language of the server's messages.
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    TServerLogin result = TServerLogin::Failed;
    if (PQstatus(conn) != CONNECTION_BAD && finishConnect(conn))
        result = TServerLogin::Accepted;
    else if (PQconnectionNeedsPassword(conn))
        result = TServerLogin::NoPassword;
    else if (PQconnectionUsedPassword(conn) && QByteArray(PQerrorMessage(conn)).contains("28P01"))
        result = TServerLogin::Refused;
    PQfinish(conn);
    return result;
}

bool ExecServerPasswordDialog(const TServerPasswordRequest &request, QString &password, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(L("Databázový server", "Database server"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("lbServer"));
    label->setText((request.Refused ? L("Server odmítl uložené heslo.", "The server refused the stored password.")
                                    : L("Heslo není uloženo.", "No password is stored."))
                   + QLatin1Char('\n') + L("Heslo pro ", "Password for ") + request.Server + QLatin1Char(':'));
    layout->addWidget(label);
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edPassword"));
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto *note = new QLabel(L("Heslo se uloží do klíčenky pracovní plochy.", "The password is kept in the desktop keyring."),
                            &dialog);
    layout->addWidget(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(L("Storno", "Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = edit->text();
    return true;
}

bool EnsureEventServerLogin(const TServerPasswordAsker &askPassword)
{
    if (!EventOnServer())
        return true;
    db::TServerSettings s;
    s.Server = EventServer.Server;
    s.Port = EventServer.Port;
    s.DbName = EventServer.DbName;
    s.User = EventServer.User;
    const QString key = EventServerPasswordKey();
    for (int asked = 0; asked < MostQuestions; ++asked) {
        s.Password = PasswordStore().Read(key);
        const TServerLogin login = TryServerLogin(s);
        if (login == TServerLogin::Accepted || login == TServerLogin::Failed)
            return true;
        TServerPasswordRequest request;
        request.Server = QStringLiteral("%1@%2:%3/%4").arg(s.User, s.Server, QString::number(s.Port), s.DbName);
        request.Refused = login == TServerLogin::Refused && !s.Password.isEmpty();
        WriteLog(QStringLiteral("ServerLogin: ") + (request.Refused ? QStringLiteral("the server refused the password of ")
                                                                    : QStringLiteral("no password stored for "))
                     + request.Server,
                 1);
        QString password;
        if (!askPassword || !askPassword(request, password))
            return false;
        QString error;
        if (!PasswordStore().Write(key, password, &error)) {
            MyMessageDlg(QString(),
                         L("Heslo nelze uložit do klíčenky pracovní plochy: ",
                           "The password cannot be kept in the desktop keyring: ")
                             + error,
                         mtError, mbOK);
            return false;
        }
    }
    return false;
}

} // namespace vesk
