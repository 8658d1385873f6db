#pragma once
// A folder whose disk a test can fill. Where the test may mount (as root), a
// small tmpfs is mounted on the folder and Fill writes it full; elsewhere
// Fill puts a limit on the size of the files this process writes
// (RLIMIT_FSIZE, with SIGXFSZ ignored), under which every write beyond the
// first bytes of a file fails as it does on a full disk. Free gives room
// again; the object's end unmounts the tmpfs by its folder.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/resource.h>

namespace vesk::test {

class TFullDisk {
public:
    explicit TFullDisk(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=2m"), QStringLiteral("tmpfs"), folder});
    }
    ~TFullDisk()
    {
        Free();
        if (m_mounted)
            run(QStringLiteral("umount"), {m_folder});
    }
    TFullDisk(const TFullDisk &) = delete;
    TFullDisk &operator=(const TFullDisk &) = delete;

    QString Folder() const { return m_folder; }
    // A tmpfs, or the limit on file sizes in its place.
    bool Mounted() const { return m_mounted; }
    // The cause a failed write names while the disk is full.
    QString Cause() const
    {
        return m_mounted ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    }

    // From now on no file of the folder grows by a page more.
    bool Fill()
    {
        if (!m_mounted) {
            ::getrlimit(RLIMIT_FSIZE, &m_limit);
            m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = m_limit;
            small.rlim_cur = 16;
            m_limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
            return m_limited;
        }
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        // Smaller and smaller blocks, down to the last free byte.
        for (qint64 block = 64 * 1024; block >= 1; block /= 2) {
            const QByteArray bytes(block, 'x');
            while (filler.write(bytes) == block && filler.flush()) {
            }
            filler.unsetError();
        }
        return true;
    }
    void Free()
    {
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
            std::signal(SIGXFSZ, m_oldSignal);
            m_limited = false;
        }
        QFile::remove(fillerPath());
    }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/.filler"); }
    static bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_limit{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

} // namespace vesk::test
