#pragma once
// Identity of the program: names, version numbers, file names and extensions.
#include <QString>
#include <QtGlobal>

namespace vesk {

inline const QString ProductName = QStringLiteral("Vesklan");
inline const QString ProductShortName = QStringLiteral("VESK");
inline const QString UserIniName = QStringLiteral("vesk.ini");
// Relative to ProgramFolder.
inline const QString IniTemplatePath = QStringLiteral("Templates/VESK-start.ini");
inline const QString ProductTitle = QStringLiteral("Vesklan 2026");
inline const QString ProductYear = QStringLiteral("2026");
// 0 test, 1 alpha, 2 beta, 3 release.
constexpr int ReleaseStage = 3;
// Version times 100.
constexpr quint16 ProgramVersion = 1400;
// ProgramVersion / 100 with two decimals, then the build.
inline const QString VersionText = QStringLiteral("14.00.17");
inline const QString ReleaseTag = QStringLiteral("RELE ") + VersionText;
constexpr int DataFormatLevel = 4;
constexpr quint16 MinDataVersion = 1400;
constexpr quint16 CurrentDataVersion = 1400;
inline const QString EventFileExt = QStringLiteral(".VESK");
inline const QString BackupFileExt = QStringLiteral(".~VSK");
inline const QString WorkFileExtPrefix = QStringLiteral(".$V");
inline const QString EventFileFilter = QStringLiteral("Vesklan (*.vesk)");
inline const QString HomePageKey = QStringLiteral("_VESKHomePage");
inline const QString UpdatePageKey = QStringLiteral("_VESKUpdatePage");
// Without a scheme: callers cut it at the first "/" for the host.
inline const QString DefaultHomePage = QStringLiteral("www.vesklan.cz/");
constexpr bool TranslationTableInUse = true;
constexpr bool HelpAvailable = true;
constexpr bool DebugMessages = true;

} // namespace vesk
