#pragma once
// Shared pieces of the event file tests: a fresh event in temporary folders
// and small file helpers.
#include "TestFolders.h"
#include "datastore/Comments.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/TableBranch.h"

#include <QDir>
#include <QFile>
#include <QStringList>


namespace vesk::test {

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A record of n bytes whose content tells it apart from its neighbours.
inline void fillPattern(quint8 *record, int size, int seed)
{
    for (int i = 5; i < size; ++i)
        record[i] = quint8(seed * 31 + i);
}

// Temporary folders, an event base path in the data root and the record
// layer switched to typed files or database tables.
class EventFixture {
public:
    explicit EventFixture(bool dbTables)
    {
        InitTableUnits();
        SetDbTables(dbTables);
        LanMode = false;
        base = folders.dataRoot() + QStringLiteral("/Ev");
        CommentsManager().Clear();
    }
    ~EventFixture()
    {
        try {
            CloseAllIndexFiles();
            CloseFiles();
        } catch (...) {
        }
        EventFilesOpen = false;
        EventDatabase().Close();
        EventBasePath = QStringLiteral("NewEvent");
        SetDbTables(true);
        CommentsManager().Clear();
    }

    static void SetDbTables(bool on)
    {
        UseDbTables = on;
        for (int kind = 0; kind <= MaxRecordKind; ++kind)
            KindInTable[kind] = on && kind >= rkClub;
    }

    // A new event at base, open.
    void Create()
    {
        EventBasePath = base;
        AssignEventFiles();
        CreateEventData();
    }

    // Fills the kind's buffer with a pattern and appends it.
    static void Append(TRecordKind kind, int seed)
    {
        ClearRecord(kind);
        fillPattern(RecordBuffer(kind), RecordSizeOf(kind), seed);
        AppendRecord(kind);
    }

    static void WriteEventRecord(int seed)
    {
        ClearRecord(rkEvent);
        fillPattern(RecordBuffer(rkEvent), RecordSizeOf(rkEvent), seed);
        WriteRecord(rkEvent);
    }

    QString File(char letter) const { return WorkFileName(base, letter); }

    TestFolders folders;
    QString base;
};

} // namespace vesk::test
