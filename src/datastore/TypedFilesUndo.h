#pragma once
// All or nothing for a pass that writes many records: the database tables
// roll back their own write batch, and this puts the typed working files
// back as they were before the pass.
#include "datastore/DataV.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <initializer_list>

namespace vesk {

// Copies the typed working files of the kinds (those not kept in tables)
// beside them; without Keep, the end of the object puts them back. Nothing
// is kept in network mode, where other computers write the same files.
class TTypedFilesUndo {
public:
    // Raises EInOutError when a copy cannot be made (a full disk): nothing
    // has been written then.
    explicit TTypedFilesUndo(std::initializer_list<TRecordKind> kinds);
    ~TTypedFilesUndo();
    TTypedFilesUndo(const TTypedFilesUndo &) = delete;
    TTypedFilesUndo &operator=(const TTypedFilesUndo &) = delete;

    // The pass is done: the copies go.
    void Keep();
    // Puts the copies in place of the files now and rebuilds their open
    // index files.
    // Raises EInOutError.
    void Restore();

private:
    QList<QPair<TRecordKind, QString>> m_copies;
    bool m_done = false;
};

// The name of the copy of a typed working file.
QString TypedFileUndoName(const QString &file);

// Runs an import that writes into the event's kinds as one whole: when it
// ends by an exception, the event is put back as it was and the user is told
// how many records had been done (done()) and why. False then.
bool RunWholeImport(std::initializer_list<TRecordKind> kinds, const std::function<void()> &import,
                    const std::function<int()> &done);

} // namespace vesk
