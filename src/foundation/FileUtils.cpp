/*
 * Splits paths and reads, writes, copies and deletes files, with text taken in the 8-bit code
 * page. Private helpers turn file errors into EInOutError, and the public functions add their own
 * policy for a missing file: some return quietly, some give a marker value, some throw. Whole-file
 * writes go through writeAllOrThrow. The copy and rename functions compare canonical paths first,
 * so that a target that is the source itself is not destroyed.
 */
#include "FileUtils.h"

#include "Errors.h"
#include "WholeFiles.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {
// Gives -1 when the path has neither separator; ExtractName turns that into 0 and so returns the
// whole text.
qsizetype lastSeparator(const QString &path)
{
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

[[noreturn]] void ioError(const QString &what, const QFile &file)
{
    throw EInOutError(QStringLiteral("%1 %2: %3").arg(what, file.fileName(), file.errorString()));
}

void openOrThrow(QFile &file, QIODevice::OpenMode mode)
{
    if (!file.open(mode))
        ioError(QStringLiteral("Cannot open"), file);
}

QByteArray readAllOrThrow(const QString &path)
{
    QFile file(path);
    openOrThrow(file, QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    // The result of readAll cannot signal a failure: a broken read looks like a short file, so the
    // error state has to be asked.
    if (file.error() != QFileDevice::NoError)
        ioError(QStringLiteral("Cannot read"), file);
    return bytes;
}

// Lines of a text file in the code page; CR LF, LF and CR end a line.
QStringList readLines(const QString &path)
{
    QString text = FromCodePage(readAllOrThrow(path));
    // CR LF must be replaced first; turning each CR into LF beforehand would make two breaks of
    // one pair.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The size test keeps an empty text as one empty line, since split returns a single empty item
    // for it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // the break after the last line
    return lines;
}

// Whole or not at all: a failed write keeps the old file.
void writeAllOrThrow(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!WriteFileWhole(path, bytes, &error))
        throw EInOutError(error);
}

// Reads the whole file in blocks of 4096 bytes, handing each to the sink.
template <class Sink>
void readBlocks(QFile &file, Sink sink)
{
    char block[4096];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n < 0)
            ioError(QStringLiteral("Cannot read"), file);
        if (n == 0)
            return;
        sink(block, n);
    }
}

// Files without the read-only, hidden or system attributes: owner-writable,
// not dot-files, regular files only.
bool isPlainFile(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink() && !info.isHidden() && info.permission(QFileDevice::WriteOwner);
}
} // namespace

QString ExtractName(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString ExtractFolder(const QString &path)
{
    const qsizetype p = lastSeparator(path);
    return p < 0 ? path : path.left(p);
}

QString GetExtension(const QString &fileName)
{
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1);
}

QString RemoveExtension(const QString &path)
{
    const qsizetype p = path.lastIndexOf(QLatin1Char('.'));
    return p < 0 ? path : path.left(p);
}

bool IsAbsolutePath(const QString &path)
{
    return QDir::isAbsolutePath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

bool MyFileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString FindFileAnyCase(const QString &folder, const QString &name)
{
    const QString exact = folder + QLatin1Char('/') + name;
    // An exact match wins and saves the folder scan; otherwise the first listed entry that differs
    // only in case is taken, hidden files included.
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    return QString();
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString ExistingFolderPath(const QString &path)
{
    if (!FolderExists(path))
        return QString();
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool IsFolderWritable(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/WriteTest-XXXXXX.dat"));
    return probe.open(); // removed again when the probe goes
}

bool ChDirOk(const QString &path)
{
    return !path.isEmpty() && QDir::setCurrent(path);
}

bool DeleteFileIfExists(const QString &path)
{
    QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts as missing; the isSymLink test
    // lets it be removed all the same.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

bool RenameReplace(const QString &source, const QString &target)
{
    // Deleting the target would delete the source when both are one file.
    if (QFileInfo::exists(source) && QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    if (!DeleteFileIfExists(target))
        return false;
    // Without a source the call amounts to deleting the target and still reports success. With
    // one, the target had to go first because QFile::rename does not overwrite.
    if (!QFileInfo::exists(source))
        return true;
    return QFile::rename(source, target);
}

void ReadFirstLine(const QString &path, QString &text)
{
    // A missing file leaves text unchanged, whereas an existing empty one sets it to an empty
    // string.
    if (!MyFileExists(path))
        return;
    text = readLines(path).value(0);
}

void ReadFileText(const QString &path, QString &text)
{
    if (!MyFileExists(path))
        return;
    const QStringList lines = readLines(path);
    // The lines are added to what text already holds, joined without a separator: a file with the
    // lines AB and CD appends ABCD.
    for (const QString &line : lines)
        text += line;
}

void WriteTextFile(const QString &text, const QString &path)
{
    writeAllOrThrow(path, ToCodePage(text + QStringLiteral("\r\n")));
}

qint64 FileByteCount(const QString &path, bool shared)
{
    Q_UNUSED(shared); // files are never locked against readers here
    // A missing file counts as 0 here but as -1 in GetFileSize64. This function really reads the
    // bytes, so an unreadable file raises an error.
    if (!MyFileExists(path))
        return 0;
    QFile file(path);
    openOrThrow(file, QIODevice::ReadOnly);
    qint64 count = 0;
    readBlocks(file, [&count](const char *, qint64 n) { count += n; });
    return count;
}

qint64 GetFileSize64(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

void ReadLineAtOffset(const QString &path, qint64 offset, QString &text)
{
    QFile file(path);
    openOrThrow(file, QIODevice::ReadOnly);
    text.clear();
    if (offset < 0 || !file.seek(offset))
        ioError(QStringLiteral("Cannot seek in"), file);
    char c = 0;
    char previous = 0;
    while (file.getChar(&c)) {
        // Each byte becomes the character of the same code, with no code page conversion; the
        // uchar cast keeps bytes above 127 from turning negative.
        text += QChar(uchar(c));
        if (c == '\n' || previous == '\r')
            break;
        previous = c;
    }
    if (file.error() != QFileDevice::NoError)
        ioError(QStringLiteral("Cannot read"), file);
    // LF is cut before CR so that both characters of a CR LF pair go.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
}

// Divides the file size by the length of the first line, as if all lines were about that long.
// With 1000 bytes and the first CR at index 18, firstLine is 19; 1 more for the LF makes 20, and
// the result is 50. The added 1 also keeps the divisor above zero for an empty file, which gives
// 0.
int EstimateLineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    qint64 firstLine = 0;
    char block[4096];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n <= 0)
            break;
        const void *cr = std::memchr(block, '\r', size_t(n));
        if (cr) {
            firstLine += static_cast<const char *>(cr) - block + 1;
            break;
        }
        firstLine += n;
    }
    return int(std::nearbyint(double(size) / double(firstLine + 1)));
}

void MyCopyFile(const QString &source, const QString &target)
{
    QFile in(source);
    openOrThrow(in, QIODevice::ReadOnly);
    // Truncating the target would empty the source when both are one file.
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        throw EInOutError(QStringLiteral("error in CopyFile: %1 is the source itself").arg(target));
    QFile out(target);
    openOrThrow(out, QIODevice::WriteOnly | QIODevice::Truncate);
    // A short write ends the copy with a clear error (never a write to the
    // standard output, which a GUI program does not have).
    const auto fail = [&] {
        throw EInOutError(QStringLiteral("error in CopyFile: %1: %2").arg(target, FileErrorCause(out)));
    };
    readBlocks(in, [&](const char *block, qint64 n) {
        if (out.write(block, n) != n)
            fail();
    });
    // QFile buffers its writes, so a full disk may show only at this point; left to the
    // destructor, the error would go unnoticed.
    if (!out.flush())
        fail();
}

void DeleteFolderFiles(const QString &folder)
{
    // The filter names neither hidden files nor folders, so both stay. A file that cannot be
    // removed is passed over without an error.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files)
        QFile::remove(info.absoluteFilePath());
}

void CopyFolderFiles(const QString &sourceFolder, const QString &targetFolder)
{
    if (!QFileInfo(sourceFolder).isDir())
        return;
    // Emptying the target first would delete the very files to be copied.
    if (QFileInfo(sourceFolder).canonicalFilePath() == QFileInfo(targetFolder).canonicalFilePath())
        return;
    if (QFileInfo(targetFolder).isDir())
        DeleteFolderFiles(targetFolder);
    else if (!QDir().mkpath(targetFolder))
        throw EInOutError(QStringLiteral("Cannot create the folder %1").arg(targetFolder));
    QStringList files;
    // The list leaves out links, hidden files and files their owner may not write, so these are
    // not copied.
    ListFolderFiles(sourceFolder, &files);
    for (const QString &file : files)
        MyCopyFile(file, targetFolder + QLatin1Char('/') + ExtractName(file));
}

void ListFolderFiles(const QString &folder, QStringList *list)
{
    if (!list || !QFileInfo(folder).isDir())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : files)
        if (isPlainFile(info))
            list->append(info.absoluteFilePath());
}

// Empty means that ListFolderFiles finds nothing: a folder holding just subfolders, hidden or
// read-only files counts as empty, and so does a missing one.
bool IsFolderEmpty(const QString &folder)
{
    QStringList files;
    ListFolderFiles(folder, &files);
    return files.isEmpty();
}

void SaveFileAsUtf8(const QString &sourcePath, const QString &targetPath)
{
    // The source is read completely before the target is written, so both paths may name the same
    // file.
    const QByteArray bytes = readAllOrThrow(sourcePath);
    QString text;
    // encodingForData goes by a byte order mark; bytes without one are taken as code page text. A
    // mark left after decoding is dropped, so that the output starts with a single one.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        text = FromCodePage(bytes);
    }
    writeAllOrThrow(targetPath, QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8());
}

} // namespace vesk
