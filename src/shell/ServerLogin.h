#pragma once
// The login of the event's database server in network mode: the password
// lies in the desktop keyring; when none is stored or the server refuses the
// stored one, the user is asked for it before the event opens.
#include "platform/db/PgBackend.h"

#include <QString>
#include <functional>

class QWidget;

namespace vesk {

enum class TServerLogin {
    Accepted,
    NoPassword, // the server asks for a password and none was given
    Refused,    // the server refused the password
    Failed,     // anything else: the event's open reports it
};

// One connection to the server with these settings, closed at once; no
// event is touched.
TServerLogin TryServerLogin(const db::TServerSettings &settings);

struct TServerPasswordRequest {
    QString Server;   // "user@server:port/database", as the window names it
    bool Refused = false; // the server refused the stored password
};

// The password window; false when the user cancels.
bool ExecServerPasswordDialog(const TServerPasswordRequest &request, QString &password, QWidget *parent = nullptr);

// Before an event opens in network mode on a server: while the server wants
// a password the keyring does not hold, or refuses the one it holds, asks
// for it (askPassword) and stores it in the keyring. False when the user
// cancelled or the keyring did not take the password; the open then goes on
// and reports the server's answer.
using TServerPasswordAsker = std::function<bool(const TServerPasswordRequest &request, QString &password)>;
bool EnsureEventServerLogin(const TServerPasswordAsker &askPassword);

} // namespace vesk
