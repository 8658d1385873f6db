#pragma once
// The busy tables of an event (competitors, runs, splits, punches, teams)
// answer a record lock of another program themselves: each collision is
// written to the journal "COLISION.LOG", the first two since the table's last
// successful post are retried after 0.3 s without a question, from the third
// on the user is asked.
#include "platform/db/DbTable.h"

#include <QString>

namespace vesk {

class TMyTable : public db::TDbTable {
public:
    explicit TMyTable(const db::TDbTableDef &def);
    // The edit-error handler bound to every TMyTable.
    db::TDataAction MyEditError(db::TDbTable &dataSet, const db::EDbError &error);
};

extern TMyTable PersonTable;
extern TMyTable RunTable;
extern TMyTable SplitTable;
extern TMyTable PunchTable;
extern TMyTable TeamTable;

// Collisions of each table since its last successful post.
extern qint32 PersonCollisions;
extern qint32 RunCollisions;
extern qint32 SplitCollisions;
extern qint32 PunchCollisions;
extern qint32 TeamCollisions;

// Appends one line to "COLISION.LOG" in UserFolder; a journal that cannot be
// opened is skipped silently.
void LogCollision(const QString &text);

} // namespace vesk
