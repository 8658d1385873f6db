/*
 * Settles, before an event opens, whether its database server accepts the login, and asks for a
 * password while one is missing or refused. EnsureEventServerLogin works in rounds: it reads the
 * password now held, tries it with TryServerLogin and, if need be, gets another through the
 * caller's askPassword. The answer reaches the next round through the keyring or the session's
 * store, not through a variable, so it must be stored before the next login.
 * ExecServerPasswordDialog is a window that can serve behind that callback.
 */
#include "shell/ServerLogin.h"

#include "datastore/ServerTables.h"
#include "foundation/DebugLog.h"
#include "foundation/LangPair.h"
#include "foundation/Passwords.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <libpq-fe.h>

#include <vector>

namespace vesk {

namespace {

// Limit in milliseconds for one login attempt. A timeout counts as Failed, which ends the rounds
// of EnsureEventServerLogin, so an unresponsive server is not tried again there.
constexpr int LoginTimeoutMs = 10000;
// The user may give up at any time; the bound only keeps a keyring that
// forgets every password from asking for ever.
constexpr int MostQuestions = 10;

} // namespace

TServerLogin TryServerLogin(const db::TServerSettings &settings)
{
    // Not "vesklan": this session is no program working on an event.
    db::TCheckedConnection c = db::ConnectChecked(settings, QStringLiteral("vesklan-login"), LoginTimeoutMs);
    // Failed is the default, so a refusal matching no branch below, such as an unknown database,
    // does not lead to a password question. The order matters too: a missing connection is ruled
    // out before the libpq calls read it.
    TServerLogin result = TServerLogin::Failed;
    // The verbose form carries the SQLSTATE of the server's refusal, which
    // does not depend on the language of the server's messages.
    if (c.ok())
        result = TServerLogin::Accepted;
    else if (!c.Refused.isEmpty() || c.TimedOut || !c.Conn)
        result = TServerLogin::Failed;
    else if (PQconnectionNeedsPassword(c.Conn))
        result = TServerLogin::NoPassword;
    else if (PQconnectionUsedPassword(c.Conn) && QByteArray(PQerrorMessage(c.Conn)).contains("28P01"))
        result = TServerLogin::Refused;
    // The message is read before PQfinish frees the connection it may come from. NoPassword and
    // Refused are left to the caller, which logs them with the server's name.
    if (result == TServerLogin::Failed)
        WriteLog(QStringLiteral("ServerLogin: ") + c.error(), 1);
    PQfinish(c.Conn);
    return result;
}

// Modal. The password is written only on OK, exactly as typed and possibly empty; on cancel the
// caller's string stays untouched.
bool ExecServerPasswordDialog(const TServerPasswordRequest &request, QString &password, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(L("Databázový server", "Database server"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("lbServer"));
    label->setText((request.Refused ? L("Server odmítl uložené heslo.", "The server refused the stored password.")
                                    : L("Heslo není uloženo.", "No password is stored."))
                   + QLatin1Char('\n')
                   + FormatPercentS(L("Heslo pro %s:", "Password for %s:"), {request.Server}));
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

// True means the open may go on, not that the login succeeded: Failed also gives true, because
// another password would not help and the open reports the error itself.
bool EnsureEventServerLogin(const TServerPasswordAsker &askPassword)
{
    if (!EventOnServer())
        return true;
    db::TServerSettings s = EventServerSettings();
    const QString key = EventServerPasswordKey();
    QString notKept; // why the keyring did not take the typed password
    for (int asked = 0; asked < MostQuestions; ++asked) {
        // Read anew in each round, since the answer to the previous question went into the store
        // and not into s.
        s.Password = EventServerPassword();
        const TServerLogin login = TryServerLogin(s);
        if (login == TServerLogin::Accepted || login == TServerLogin::Failed) {
            // Told once, about the password that serves.
            if (!notKept.isEmpty())
                MyMessageDlg(QString(),
                             L("Heslo nelze uložit do klíčenky pracovní plochy, platí jen do ukončení programu: ",
                               "The password cannot be kept in the desktop keyring; it is used until the program "
                               "ends: ")
                                 + notKept + QLatin1Char('\r')
                                 + L("Bez klíčenky lze heslo uložit do souboru ~/.pgpass (viz README).",
                                     "To keep it without a keyring, put it into ~/.pgpass (see the README)."),
                             mtWarning, mbOK);
            return true;
        }
        TServerPasswordRequest request;
        // For user anna, server db1, port 5432 and database race this gives "anna@db1:5432/race".
        // The four values go in with one call, so a percent sign in a name is not taken for a
        // placeholder.
        request.Server = QStringLiteral("%1@%2:%3/%4").arg(s.User, s.Server, QString::number(s.Port), s.DbName);
        // With an empty password there was nothing of ours to refuse, so the window then says that
        // none is stored.
        request.Refused = login == TServerLogin::Refused && !s.Password.isEmpty();
        WriteLog(QStringLiteral("ServerLogin: ") + (request.Refused ? QStringLiteral("the server refused the password of ")
                                                                    : QStringLiteral("no password stored for "))
                     + request.Server,
                 1);
        QString password;
        // A missing callback counts as a cancel.
        if (!askPassword || !askPassword(request, password))
            return false;
        QString error;
        // A successful write also clears the reason left by an earlier failed one, so the warning
        // above appears only if the last password was not kept.
        if (PasswordStore().Write(key, password, &error)) {
            notKept.clear();
            continue;
        }
        // Without a keyring the password serves this session; ~/.pgpass
        // keeps one for good (see the README).
        KeepSessionPassword(password);
        WriteLog(QStringLiteral("ServerLogin: no keyring: ") + error, 1);
        // An empty notKept means the password was kept, so a failure without a text still needs a
        // mark.
        notKept = error.isEmpty() ? QStringLiteral("?") : error;
    }
    return false;
}

} // namespace vesk
