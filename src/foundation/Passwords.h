#pragma once
// Secrets of the user settings (mail and FTP passwords) live in the desktop
// keyring, never in a file. Without a keyring they are not remembered.
#include <QString>
#include <memory>

namespace vesk {

class TPasswordStore {
public:
    virtual ~TPasswordStore() = default;
    // The stored secret, or "" when there is none or no keyring.
    virtual QString Read(const QString &key) = 0;
    // False (with the reason in error) when the secret could not be stored.
    virtual bool Write(const QString &key, const QString &secret, QString *error) = 0;
    virtual void Remove(const QString &key) = 0;
};

// The store in use: the desktop keyring unless one was set (tests set theirs).
TPasswordStore &PasswordStore();
// nullptr goes back to the desktop keyring.
void SetPasswordStore(std::unique_ptr<TPasswordStore> store);

} // namespace vesk
