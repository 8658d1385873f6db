#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QString TestFolders::sharedData()
{
#ifdef VESK_SHARED_DATA
    const QString p = QFileInfo(QStringLiteral(VESK_SHARED_DATA)).canonicalFilePath();
    return QFileInfo(p).isDir() ? p : QString();
#else
    return QString();
#endif
}

} // namespace vesk::test
