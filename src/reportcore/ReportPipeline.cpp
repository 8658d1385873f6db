#include "reportcore/ReportPipeline.h"
#include "foundation/WholeFiles.h"

#include "foundation/Lang.h"
#include "foundation/Errors.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "reportcore/RepoLayout.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QList>
#include <QStringEncoder>

#include <memory>

namespace vesk {

QString ReportFileName = QStringLiteral("report.txt");
qint32 CharsPerLine = 80;

namespace {

// The one report file of kind 3 with its converter.
// Written beside its name and renamed only when whole: a full disk keeps the
// older file of that name. A device or a pipe is written to as it is.
struct TReportFile {
    std::unique_ptr<QFileDevice> file;
    QStringEncoder encoder;
    bool oneByte = true;
    bool open = false;
};

TReportFile &reportFile()
{
    static TReportFile f;
    return f;
}

void failFile(const QString &fileName, const QString &reason)
{
    throw EInOutError(GetLangText(QStringLiteral("Chyba souboru %1: %2"), QStringLiteral("File error %1: %2"))
                          .arg(fileName, reason));
}

// Drops the report file left open: a save file goes with what was written,
// and the file of that name stays as it was.
void cancelReportFile()
{
    TReportFile &f = reportFile();
    if (!f.open)
        return;
    f.open = false;
    const std::unique_ptr<QFileDevice> file = std::move(f.file);
    // A save file ended without commit removes what it wrote.
    if (auto *save = qobject_cast<QSaveFile *>(file.get()))
        save->cancelWriting();
    else
        file->close();
}

void closeReportFile()
{
    TReportFile &f = reportFile();
    if (!f.open)
        return;
    f.open = false;
    // Flushed here with its result: the save file's own last flush goes
    // unchecked and would put a short file in place.
    const std::unique_ptr<QFileDevice> file = std::move(f.file);
    const bool flushed = file->flush();
    QString reason = FileErrorCause(*file);
    auto *save = qobject_cast<QSaveFile *>(file.get());
    if (!save) {
        file->close();
        if (!flushed)
            failFile(file->fileName(), reason);
        return;
    }
    if (!flushed)
        save->cancelWriting();
    // Closes it; after a failed write it drops what was written.
    if (save->commit())
        return;
    if (flushed)
        reason = save->errorString();
    failFile(save->fileName(), reason);
}

// Marks of characters the one-byte code page lacks (SUB) become '?', as the
// program's other code-page writers do.
void fixUnmappable(const QString &text, QByteArray &bytes)
{
    if (!bytes.contains('\x1A'))
        return;
    const QList<uint> points = text.toUcs4();
    if (bytes.size() != points.size())
        return;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\x1A' && points.at(i) != 0x1A)
            bytes[i] = '?';
}

void writeReportFileLine(const QString &line)
{
    TReportFile &f = reportFile();
    if (!f.open)
        failFile(ReportFileName, GetLangText(QStringLiteral("soubor není otevřen"), QStringLiteral("file not open")));
    QByteArray bytes = f.encoder.encode(line);
    if (f.oneByte)
        fixUnmappable(line, bytes);
    bytes.append("\r\n", 2);
    if (f.file->write(bytes) != bytes.size())
        failFile(f.file->fileName(), FileErrorCause(*f.file));
}

void rememberReport(const TReportShow &report);

ReportViewerHook &viewerHook()
{
    static ReportViewerHook hook = rememberReport;
    return hook;
}

TReportShow &lastShown()
{
    static TReportShow last;
    return last;
}

void rememberReport(const TReportShow &report)
{
    lastShown() = report;
}

} // namespace

QString ReportFilePath(const QString &fileName)
{
    const QString name = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isAbsolute())
        return name;
    const QString folder = GetReportsFolder();
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

bool ReportFileOpen()
{
    return reportFile().open;
}

bool BeginReport(TReportKind Kind, int &Count, std::unique_ptr<QStringList> &Lines, const QString &Encoding)
{
    if (!SelfTestMode && Kind != rkTextFile)
        Kind = rkViewer;
    Lines.reset();
    Count = 0;
    if (Kind == rkViewer)
        Lines = std::make_unique<QStringList>();
    if (Kind == rkTextFile) {
        // A generator that failed half-way left its file open: what it wrote
        // is dropped, never put in place of the last good file.
        cancelReportFile();
        TReportFile &f = reportFile();
        const QString encoding = Encoding.isEmpty() ? CodePageName() : Encoding;
        f.encoder = QStringEncoder(encoding.toLatin1().constData(), QStringEncoder::Flag::Stateless);
        if (!f.encoder.isValid())
            failFile(ReportFileName, GetLangText(QStringLiteral("neznámé kódování %1"), QStringLiteral("unknown encoding %1"))
                                         .arg(encoding));
        const QString enc = encoding.toLower().remove(QLatin1Char('-'));
        f.oneByte = !enc.startsWith(QLatin1String("utf"));
        const QString path = ReportFilePath(ReportFileName);
        const QFileInfo existing(path);
        if (existing.exists() && !existing.isFile() && !existing.isDir())
            f.file = std::make_unique<QFile>(path);
        else
            f.file = std::make_unique<QSaveFile>(path);
        if (!f.file->open(QIODevice::WriteOnly)) {
            const QString reason = f.file->errorString();
            f.file.reset();
            failFile(path, reason);
        }
        f.open = true;
    }
    return true;
}

void CancelReport() { cancelReportFile(); }

void ReportLine(std::unique_ptr<QStringList> &Lines, const QString &Line, int &Count, TReportKind Kind)
{
    if (SelfTestMode)
        Kind = rkTextFile;
    else if (Kind == rkPrint)
        Kind = rkViewer;
    if (Kind == rkViewer) {
        if (!Lines)
            Lines = std::make_unique<QStringList>();
        Lines->append(Line.isEmpty() ? QStringLiteral(" ") : Line);
        ++Count;
    } else if (Kind == rkTextFile) {
        writeReportFileLine(Line);
    }
}

void ReportLines(std::unique_ptr<QStringList> &Lines, const QStringList &Source, int &Count, TReportKind Kind)
{
    for (const QString &line : Source)
        ReportLine(Lines, line, Count, Kind);
}

void ReportTitle(std::unique_ptr<QStringList> &, int &, const QString &, int, TReportKind)
{
}

void EndReport(TReportKind Kind, std::unique_ptr<QStringList> &Lines, const QString &Caption, const QString &Title,
               int CharsPerLine, bool Header)
{
    if (Lines)
        WidenSeparators(*Lines, CharsPerLine);
    if (Kind == rkViewer || Kind == rkPrint) {
        vesk::CharsPerLine = CharsPerLine;
        TReportShow show;
        show.Kind = Kind;
        if (Lines)
            show.Lines = std::move(*Lines);
        show.Caption = Caption;
        show.Title = Title;
        show.CharsPerLine = CharsPerLine;
        show.Header = Kind == rkPrint ? true : Header;
        Lines.reset();
        viewerHook()(show);
    } else if (Kind == rkTextFile) {
        Lines.reset();
        closeReportFile();
    }
    Lines.reset();
}

void ViewTextFile(const QString &FileName, const QString &Caption, int CharsPerLine, TReportKind Kind)
{
    const QString path = ReportFilePath(FileName);
    QFile file(path);
    if (!file.exists()) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Soubor %s nenalezen"), QStringLiteral("File %s not found"))
                         .replace(QLatin1String("%s"), FileName),
                     mtError, mbOK);
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        failFile(path, file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    QString text = FromCodePage(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList fileLines = text.split(QLatin1Char('\n'));
    if (!fileLines.isEmpty() && fileLines.back().isEmpty())
        fileLines.removeLast();
    // The file's lines go to the viewer whatever mode the program runs in.
    auto lines = std::make_unique<QStringList>();
    lines->reserve(fileLines.size());
    for (const QString &line : std::as_const(fileLines))
        lines->append(line.isEmpty() ? QStringLiteral(" ") : line);
    EndReport(Kind == rkPrint ? rkPrint : rkViewer, lines, Caption, Caption, CharsPerLine, true);
}

ReportViewerHook SetReportViewer(ReportViewerHook hook)
{
    ReportViewerHook old = std::move(viewerHook());
    viewerHook() = hook ? std::move(hook) : ReportViewerHook(rememberReport);
    return old;
}

const TReportShow &LastReportShown()
{
    return lastShown();
}

} // namespace vesk
