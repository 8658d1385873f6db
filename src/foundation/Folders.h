#pragma once
// The program's folders. Each can be overridden by an environment variable
// (VESK_PROGRAM_FOLDER, VESK_USER_FOLDER, VESK_DATA_ROOT, VESK_WORK_FOLDER),
// so tests never touch the real home. Paths use "/" and have no trailing "/".
#include <QString>

namespace vesk {

// Installation files (translation table, Templates, Drivers, Sounds, Flags);
// read only: nothing is ever written there.
QString ProgramFolder();
// Per-user configuration: "vesk.ini", "VESK.LOG", "VESK-lang.log", Formats, Mail.
QString UserFolder();
// Documents root of the user's data, maps, imports, exports, images, reports.
QString DataRoot();
// Writable working folder for index files, dumps and marker files.
QString WorkFolder();

// Set by the start-up sequence; the environment variables still win.
void SetProgramFolder(const QString &folder);
void SetUserFolder(const QString &folder);
void SetDataRoot(const QString &folder);
void SetWorkFolder(const QString &folder);

// A folder setting: a full path is used as it is ("\" turned into "/"); a
// plain name, or any relative path, lies under DataRoot.
QString FolderFromSetting(const QString &setting);

// From the data folder setting of the application settings.
QString GetDataFolder();
// ProgramFolder + "/Drivers", "/Sounds", "/Flags".
QString GetDriversFolder();
// The user's own plotter drivers: the [Folders] Drivers setting under
// DataRoot (a full path as it is), never inside the program folder, which
// is installed and read only.
QString GetUserDriversFolder();
QString GetSoundsFolder();
QString GetFlagsFolder();

} // namespace vesk
