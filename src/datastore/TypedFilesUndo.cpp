/*
 * Guards a pass over the typed working files with byte copies that are put back unless the pass
 * succeeds. The constructor makes the copies, Keep deletes them, and Restore renames them into
 * place and rebuilds the indexes; the destructor restores when neither has run. Keep and Restore
 * set m_done first, which marks the outcome as settled. RunWholeImport wraps an import in such an
 * object and, on failure, logs the reason and shows it to the user.
 */
#include "datastore/TypedFilesUndo.h"

#include "datastore/EventWorkFiles.h"
#include "datastore/TypedFile.h"
#include "foundation/DebugLog.h"
#include "foundation/Errors.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/WholeFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vesk {

QString TypedFileUndoName(const QString &file) { return file + QStringLiteral(".undo"); }

TTypedFilesUndo::TTypedFilesUndo(std::initializer_list<TRecordKind> kinds)
{
    if (LanMode)
        return;
    try {
        for (const TRecordKind kind : kinds) {
            if (KindInTable[kind])
                continue;
            const QString file = RecordFile(kind).FileName();
            if (file.isEmpty() || !QFileInfo::exists(file))
                continue;
            const QString copy = TypedFileUndoName(file);
            QFile::remove(copy);
            QFile in(file);
            QFile out(copy);
            if (!in.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("I/O error: cannot copy %1: %2").arg(file, FileErrorCause(in)));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                throw EInOutError(QStringLiteral("I/O error: cannot create %1: %2").arg(copy, FileErrorCause(out)));
            // Listed before the first byte is written, so that Keep in the handler below also
            // removes a half-written copy.
            m_copies.append({kind, copy});
            char block[65536];
            for (;;) {
                errno = 0;
                const qint64 n = in.read(block, sizeof block);
                if (n < 0)
                    throw EInOutError(QStringLiteral("I/O error: cannot read %1: %2").arg(file, FileErrorCause(in)));
                if (n == 0)
                    break;
                QString cause;
                if (!WriteAllBytes(out, block, n, cause))
                    throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2").arg(copy, cause));
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the copies made
        // so far are removed here.
        Keep();
        throw;
    }
}

TTypedFilesUndo::~TTypedFilesUndo()
{
    if (m_done)
        return;
    // An exception leaving a destructor would end the program, so a failure is only logged.
    try {
        Restore();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("TTypedFilesUndo: ") + QString::fromLocal8Bit(e.what()), 1);
    }
}

void TTypedFilesUndo::Keep()
{
    m_done = true;
    for (const auto &copy : std::as_const(m_copies))
        QFile::remove(copy.second);
    m_copies.clear();
}

void TTypedFilesUndo::Restore()
{
    // Set before the work starts, so that the destructor does not repeat a Restore that threw
    // halfway.
    m_done = true;
    if (m_copies.isEmpty())
        return;
    // A rename takes no room on the disk, which may be full.
    QList<TRecordKind> restored;
    while (!m_copies.isEmpty()) {
        const auto [kind, copy] = m_copies.takeFirst();
        TTypedFile &file = RecordFile(kind);
        const QString name = file.FileName();
        const bool wasOpen = file.IsOpen();
        // Close also forgets the cached blocks and the record count of the changed file; Reset
        // below counts the records of the restored one.
        file.Close();
        // QFile::rename does not overwrite an existing file, so the changed one has to go first.
        QFile::remove(name);
        QFile back(copy);
        if (!back.rename(name))
            throw EInOutError(QStringLiteral("I/O error: cannot put %1 back: %2").arg(name, FileErrorCause(back)));
        if (wasOpen)
            file.Reset();
        restored << kind;
    }
    // The rebuild waits until all the files are back in place.
    for (const TRecordKind kind : std::as_const(restored))
        RebuildIndexFiles(kind);
}

bool RunWholeImport(std::initializer_list<TRecordKind> kinds, const std::function<void()> &import,
                    const std::function<int()> &done)
{
    QString cause;
    bool restored = true;
    try {
        // An exception not derived from std::exception passes the handlers here, and the
        // destructor then puts the files back.
        TTypedFilesUndo undo(kinds);
        try {
            import();
            undo.Keep();
            return true;
        } catch (const std::exception &e) {
            cause = QString::fromLocal8Bit(e.what());
        }
        // Called here and not left to the destructor, which would only log a failure; here the
        // outcome decides which message the user gets.
        try {
            undo.Restore();
        } catch (const std::exception &e) {
            restored = false;
            cause += QStringLiteral("\r") + QString::fromLocal8Bit(e.what());
        }
    } catch (const std::exception &e) {
        // No copy could be made: the import has not begun.
        cause = QString::fromLocal8Bit(e.what());
    }
    WriteLog(QStringLiteral("import ended early: ") + cause, 1);
    // Asked after the files are back, so done() needs a count of its own: one taken from the files
    // would no longer include the import's records. An empty function counts as 0.
    const int count = done ? done() : 0;
    const QString text =
        restored ? GetLangText(QStringLiteral("Import skončil předčasně po %1 záznamech; závod zůstal jako před importem."),
                               QStringLiteral("The import ended early after %1 records; the event was left as it was "
                                              "before the import."))
                 : GetLangText(QStringLiteral("Import skončil předčasně po %1 záznamech a závod nelze vrátit do stavu "
                                              "před importem; závod neukládejte a otevřete jej znovu."),
                               QStringLiteral("The import ended early after %1 records and the event cannot be put back "
                                              "as it was before the import; do not save it, open it again."));
    MyMessageDlg(QString(), text.arg(count) + QStringLiteral("\r") + cause, mtError, mbOK);
    return false;
}

} // namespace vesk
