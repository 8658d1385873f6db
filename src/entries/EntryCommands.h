#pragma once
// The commands of the competitors editor's Entries tab without its window:
// imports (IOF XML entry list, person and team archives), the registration
// update, exports in the archive layouts, the archive choice, taking an
// archive row into a competitor and reading start order and ranking from
// the person archive. The editor reloads its grids after each.
#include "archives/PersonRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

// Page modes of the competitors editor.
constexpr int epSingle = 0;
constexpr int epTeams = 1;


// btImport. True when something was imported (the editor reloads then).
bool ImportEntries(int pageMode);
// btImportReg.
bool UpdateEntriesByKey(int pageMode);
// btExport: the individual grid's run keys, the relay legs grid's run keys
// and the relay team grid's team IDs, each in row order.
void ExportEntries(int pageMode, const QList<qint64> &runKeys, const QList<qint64> &legRunKeys,
                   const QList<qint64> &teamIds);
// btChooseDB: the chosen archive file becomes PersonArchiveFile (written to
// the configuration); false when cancelled.
bool ChooseCompetitorsArchive(QString &fileName);

// The archive viewer's copy command: the run and competitor of the grid's
// current row are in their buffers; only their empty fields are filled from
// the person, then both are written.
void TakeArchiveRowIntoCompetitor(const TPersonArchiveRecord &person);

// btReadStartSeq: the four questions, then for each run (by its run key, in
// the individual grid's row order) the person found by club short name and
// registration code gives start sequence, start number, ranking place and
// ranking points as asked. False when the class does not exist.
bool ReadStartSequence(const QString &className, const QList<qint64> &runKeys);

} // namespace vesk
