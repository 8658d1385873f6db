#pragma once
// Paths and files. Paths are split and joined with "/"; a "\" in a stored
// value is accepted as a separator too. Routines raise EInOutError for a file
// that cannot be opened, read or written unless said otherwise.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk {

QString ExtractName(const QString &path);
QString ExtractFolder(const QString &path);
QString GetExtension(const QString &fileName);
QString RemoveExtension(const QString &path);
bool IsAbsolutePath(const QString &path);

bool MyFileExists(const QString &path);
// The file of that name in the folder whatever the case of its letters, or ""
// when there is none.
QString FindFileAnyCase(const QString &folder, const QString &name);
bool FolderExists(const QString &path);
// The path followed by "/" when it exists, else "".
QString ExistingFolderPath(const QString &path);
// Probes with a fresh uniquely named file; never touches existing files.
bool IsFolderWritable(const QString &folder);
bool ChDirOk(const QString &path);
// False when the file exists and cannot be deleted.
bool DeleteFileIfExists(const QString &path);
// False when the target cannot be replaced or the rename fails.
bool RenameReplace(const QString &source, const QString &target);

// Text files are in the system's 8-bit code page.
void ReadFirstLine(const QString &path, QString &text);
void ReadFileText(const QString &path, QString &text);
void WriteTextFile(const QString &text, const QString &path);

qint64 FileByteCount(const QString &path, bool shared);
qint64 GetFileSize64(const QString &path);
// One line from the byte offset, one character per byte (codes 0-255).
void ReadLineAtOffset(const QString &path, qint64 offset, QString &text);
int EstimateLineCount(const QString &path);
void MyCopyFile(const QString &source, const QString &target);

void DeleteFolderFiles(const QString &folder);
void CopyFolderFiles(const QString &sourceFolder, const QString &targetFolder);
void ListFolderFiles(const QString &folder, QStringList *list);
bool IsFolderEmpty(const QString &folder);
void SaveFileAsUtf8(const QString &sourcePath, const QString &targetPath);

} // namespace vesk
