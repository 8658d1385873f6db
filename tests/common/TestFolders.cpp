#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace vesk::test {

TestFolders::TestFolders()
{
    QDir().mkpath(userFolder());
    QDir().mkpath(dataRoot());
    QDir().mkpath(workFolder());
    qputenv("VESK_USER_FOLDER", userFolder().toUtf8());
    qputenv("VESK_DATA_ROOT", dataRoot().toUtf8());
    qputenv("VESK_WORK_FOLDER", workFolder().toUtf8());
    qputenv("VESK_PROGRAM_FOLDER", programFolder().toUtf8());
}

TestFolders::~TestFolders()
{
    qunsetenv("VESK_USER_FOLDER");
    qunsetenv("VESK_DATA_ROOT");
    qunsetenv("VESK_WORK_FOLDER");
    qunsetenv("VESK_PROGRAM_FOLDER");
}

QString TestFolders::programFolder()
{
#ifdef VESK_BIN_DIR
    return QStringLiteral(VESK_BIN_DIR);
#else
    return QString();
#endif
}

QString TestFolders::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = QFileInfo(name).isAbsolute() ? name : root() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

namespace {
bool g_sharedDataMissed = false;
}

// VESK_SHARED_DATA in the environment names another folder (an empty or
// missing one hides the data). An empty answer is remembered for the test
// main, which reports the class to ctest as skipped rather than passed.
QString TestFolders::sharedData()
{
    QString folder = qEnvironmentVariable("VESK_SHARED_DATA");
#ifdef VESK_SHARED_DATA
    if (!qEnvironmentVariableIsSet("VESK_SHARED_DATA"))
        folder = QStringLiteral(VESK_SHARED_DATA);
#endif
    const QString p = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    if (!p.isEmpty() && QFileInfo(p).isDir())
        return p;
    g_sharedDataMissed = true;
    return QString();
}

bool TakeSharedDataMissed()
{
    return std::exchange(g_sharedDataMissed, false);
}

} // namespace vesk::test
