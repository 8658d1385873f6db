#pragma once
// One running copy per user: a lock file says whether a copy runs, a local
// socket lets a second copy ask the first one to come forward.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace vesk {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // key names the lock and the socket; programPath is this program's file,
    // a request from another program file is not answered with a raise.
    explicit TSingleInstance(const QString &key = QStringLiteral("OneCopyMutex"),
                             const QString &programPath = QString(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True when this copy now owns the lock (kept until the process ends).
    bool TryAcquire();
    // First copy: listen for the second copies; onRaise runs for each of them.
    bool Listen(std::function<void()> onRaise);
    // Second copy: ask the running copy to come forward. Writes nothing to disk.
    // Answers whether the first copy accepted the request.
    bool RaiseRunningInstance(int timeoutMs = 2000) const;

    QString LockFilePath() const { return m_lockPath; }
    QString ServerName() const { return m_serverName; }

private:
    void handleConnection();

    QString m_programPath;
    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_onRaise;
};

// Restores a minimised or hidden window and brings it to the front.
void BringWindowForward(QWidget *window);

} // namespace vesk
