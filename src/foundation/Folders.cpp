/*
 * Decides where the program looks for its files. The four root folders are resolved anew on each
 * call through pick, so an environment variable or a Set call takes effect at once, but paths
 * handed out earlier do not follow. The other folders are built from these roots, two of them from
 * AppConfig settings as well. Nothing here creates a folder or checks that it exists.
 */
#include "Folders.h"

#include "AppConfig.h"
#include "Identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace vesk {

namespace {

// Empty means not set, and pick then goes on to the default. Other values were cleaned by the Set
// functions, so pick returns them as they are.
QString g_programFolder;
QString g_userFolder;
QString g_dataRoot;
QString g_workFolder;

QString clean(const QString &path)
{
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // cleanPath keeps "/" alone; trailing "/" is dropped elsewhere already.
    return p;
}

// The environment wins over what start-up set, which wins over the default.
QString pick(const char *envName, const QString &set, const std::function<QString()> &def)
{
    const QString env = qEnvironmentVariable(envName);
    if (!env.isEmpty())
        return clean(env);
    if (!set.isEmpty())
        return set;
    return clean(def());
}

QString majorVersionName()
{
    // Rounds to the nearest whole number and does not cut off: 1204 gives 12, 1260 gives 13.
    return ProductName + QLatin1Char(' ') + QString::number(qRound(ProgramVersion / 100.0));
}

} // namespace

QString ProgramFolder()
{
    return pick("VESK_PROGRAM_FOLDER", g_programFolder, [] {
        // applicationDirPath needs an application object; before one exists the current folder
        // serves.
        return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    });
}

QString UserFolder()
{
    return pick("VESK_USER_FOLDER", g_userFolder, [] {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
               majorVersionName();
    });
}

QString DataRoot()
{
    return pick("VESK_DATA_ROOT", g_dataRoot, [] {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + ProductName;
    });
}

QString WorkFolder()
{
    return pick("VESK_WORK_FOLDER", g_workFolder, [] {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (cache.isEmpty())
            return UserFolder() + QStringLiteral("/Work");
        return cache + QLatin1Char('/') + majorVersionName();
    });
}

void SetProgramFolder(const QString &folder)
{
    g_programFolder = folder.isEmpty() ? QString() : clean(folder);
}

void SetUserFolder(const QString &folder)
{
    g_userFolder = folder.isEmpty() ? QString() : clean(folder);
}

void SetDataRoot(const QString &folder)
{
    g_dataRoot = folder.isEmpty() ? QString() : clean(folder);
}

void SetWorkFolder(const QString &folder)
{
    g_workFolder = folder.isEmpty() ? QString() : clean(folder);
}

QString FolderFromSetting(const QString &setting)
{
    // Turning backslashes first leaves the tests below a single separator to check: Races\Spring
    // becomes Races/Spring under DataRoot.
    const QString p = QString(setting).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A full path (also one written on Windows, "D:\Races") is used as it is;
    // anything else lies under DataRoot, never under the current folder.
    const bool drive = p.size() >= 3 && p.at(0).isLetter() && p.at(1) == QLatin1Char(':') && p.at(2) == QLatin1Char('/');
    if (p.startsWith(QLatin1Char('/')) || drive)
        return p;
    return DataRoot() + QLatin1Char('/') + p;
}

QString GetDataFolder()
{
    return FolderFromSetting(AppConfig.DataFolder);
}

QString GetDriversFolder()
{
    return ProgramFolder() + QStringLiteral("/Drivers");
}

QString GetUserDriversFolder()
{
    const QString folder = FolderFromSetting(AppConfig.DriversFolder);
    const QString program = QDir::cleanPath(ProgramFolder());
    const QString cleaned = QDir::cleanPath(folder);
    // A setting that leads into the program folder is redirected to DataRoot. The added slash
    // keeps a neighbour such as /opt/vesk2 from counting as inside /opt/vesk, and cleaning both
    // paths stops ".." or doubled slashes from hiding a match.
    if (cleaned == program || cleaned.startsWith(program + QLatin1Char('/')))
        return DataRoot() + QStringLiteral("/Drivers");
    return folder;
}

QString GetSoundsFolder()
{
    return ProgramFolder() + QStringLiteral("/Sounds");
}

QString GetFlagsFolder()
{
    return ProgramFolder() + QStringLiteral("/Flags");
}

} // namespace vesk
