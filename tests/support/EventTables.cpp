#include "EventTables.h"

#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/TableBranch.h"
#include "platform/db/DbTable.h"

namespace vesk::test {

namespace {
constexpr TRecordKind TableKinds[] = {rkClub, rkCompetitor, rkRun, rkSplit, rkPunch, rkFinishQueue, rkTeam};
}

TEventTables::TEventTables(const QString &folder)
{
    InitTableUnits();
    UseDbTables = true;
    db::TDbDatabase &database = EventDatabase();
    database.SetFileName(folder + QStringLiteral("/event.abs"));
    database.CreateDatabase();
    for (TRecordKind kind : TableKinds) {
        KindInTable[size_t(kind)] = true;
        DefineKindTable(kind);
        KindTable(kind)->Open();
        BuildIndexFile(kind, 1);
    }
}

TEventTables::~TEventTables()
{
    CloseAllIndexFiles();
    for (TRecordKind kind : TableKinds) {
        KindTable(kind)->Close();
        KindInTable[size_t(kind)] = false;
    }
    EventDatabase().Close();
    UseDbTables = false;
    // The record routines of the tables go too: a club cleared by a later
    // test class of the binary must not take their default country.
    for (TRecordKind kind : TableKinds)
        SetClearRecordHook(kind, nullptr);
}

} // namespace vesk::test
