#pragma once
// The generated event the result benchmarks run on: every program folder in
// the temporary folder, the event's files assigned.
#include "EventGenerator.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"

#include <QTemporaryDir>

namespace vesk::bench {

// Every program folder in the temporary folder.
inline void UseBenchFolders(const QTemporaryDir &dir)
{
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    qputenv("VESK_DATA_ROOT", dir.path().toUtf8());
}

// competitors in up to 200 classes (40 unless numberedClasses lets the names come round with a number) of 25
// controls each, written as dir/<name>; finished is the share of runs that already have a result.
inline TEventGenResult GenerateResultsEvent(const QTemporaryDir &dir, int competitors, bool dbTables = true,
                                            double finished = TEventGenOptions().Finished,
                                            const QString &name = QStringLiteral("Ev"), bool numberedClasses = false)
{
    UseBenchFolders(dir);
    const QString base = dir.path() + QLatin1Char('/') + name;
    TEventGenOptions options;
    options.Competitors = competitors;
    options.Classes = 200;
    options.MinControls = 25;
    options.MaxControls = 25;
    options.DbTables = dbTables;
    options.Finished = finished;
    options.NumberedClasses = numberedClasses;
    const TEventGenResult made = GenerateEvent(base, options);
    EventBasePath = base;
    AssignEventFiles();
    return made;
}

// The event at base unpacked and opened with its index files built, as
// opening it in the program does; typed files look records up through them.
inline void OpenGeneratedEvent(const QString &base)
{
    if (!UnpackFiles(base, false) || !OpenEventData())
        qFatal("cannot open the generated event");
    IndexAll();
}

} // namespace vesk::bench
