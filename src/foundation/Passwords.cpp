/*
 * Reads, writes and removes secrets through keyring jobs, and turns each asynchronous job into a
 * blocking call. Every operation builds its job and hands it to run, which waits in a local event
 * loop until the job finishes or the time-out passes. One owner pointer holds the store in use, so
 * it can be exchanged at run time. In a build without keyring support reads give an empty string
 * and writes fail with a reason.
 */
#include "Passwords.h"

#include "Identity.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#ifdef VESK_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace vesk {

namespace {

// A keyring that does not answer must not hang the program.
constexpr int KeyringTimeoutMs = 10000;

class KeyringStore : public TPasswordStore {
public:
    QString Read(const QString &key) override
    {
#ifdef VESK_HAVE_KEYCHAIN
        if (!QCoreApplication::instance())
            return QString();
        auto *job = new QKeychain::ReadPasswordJob(ProductName);
        job->setKey(key);
        QString secret;
        if (run(job, [&] { secret = job->textData(); }))
            return secret;
#else
        Q_UNUSED(key);
#endif
        return QString();
    }

    bool Write(const QString &key, const QString &secret, QString *error) override
    {
#ifdef VESK_HAVE_KEYCHAIN
        // The wait in run needs an event loop, so without an application object the write fails
        // before a job is made.
        if (!QCoreApplication::instance()) {
            if (error)
                *error = QStringLiteral("no application");
            return false;
        }
        auto *job = new QKeychain::WritePasswordJob(ProductName);
        job->setKey(key);
        job->setTextData(secret);
        return run(job, {}, error);
#else
        Q_UNUSED(key);
        Q_UNUSED(secret);
        if (error)
            *error = QStringLiteral("built without keyring support");
        return false;
#endif
    }

    void Remove(const QString &key) override
    {
#ifdef VESK_HAVE_KEYCHAIN
        if (!QCoreApplication::instance())
            return;
        auto *job = new QKeychain::DeletePasswordJob(ProductName);
        job->setKey(key);
        run(job, {});
#else
        Q_UNUSED(key);
#endif
    }

#ifdef VESK_HAVE_KEYCHAIN
private:
    // Runs the job to its end (or the time-out); onSuccess runs while the job
    // is still alive. The job deletes itself when it finishes.
    static bool run(QKeychain::Job *job, const std::function<void()> &onSuccess, QString *error = nullptr)
    {
        job->setAutoDelete(true);
        // With the fallback off, a missing keyring makes the job fail instead of keeping the
        // secret in plain text.
        job->setInsecureFallback(false);
        QEventLoop loop;
        QPointer<QEventLoop> guard(&loop);
        bool ok = false;
        bool done = false;
        QString reason = QStringLiteral("the keyring did not answer");
        // The lambda holds references to locals of run, so it may touch them only while guard
        // shows that the loop still exists.
        QObject::connect(job, &QKeychain::Job::finished, job, [&, guard](QKeychain::Job *j) {
            if (!guard)
                return; // timed out: the locals are gone
            done = true;
            ok = j->error() == QKeychain::NoError;
            if (ok && onSuccess)
                onSuccess();
            if (!ok)
                reason = j->errorString();
            guard->quit();
        });
        QTimer::singleShot(KeyringTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        // A job may finish inside start; quit would then come before exec and be lost, and the
        // loop would run until the time-out.
        if (!done)
            loop.exec();
        // After a time-out the late finished signal must not reach the lambda, and reason still
        // holds its starting text.
        if (!done)
            QObject::disconnect(job, nullptr, nullptr, nullptr);
        if (!ok && error)
            *error = reason;
        return ok;
    }
#endif
};

std::unique_ptr<TPasswordStore> &store()
{
    static std::unique_ptr<TPasswordStore> s = std::make_unique<KeyringStore>();
    return s;
}

} // namespace

TPasswordStore &PasswordStore()
{
    return *store();
}

// The replaced store is destroyed here, so a reference taken earlier from PasswordStore must not
// be used afterwards.
void SetPasswordStore(std::unique_ptr<TPasswordStore> s)
{
    store() = s ? std::move(s) : std::make_unique<KeyringStore>();
}

} // namespace vesk
