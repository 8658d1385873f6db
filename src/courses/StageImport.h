#pragma once
// Copies the course setting of one stage of another event into a stage of the
// open event: point objects, classes, courses, climb, map lines with their
// points and relay team variants, each with its own "import", "erase old"
// and "overwrite old" choice. Competitors, runs and results stay behind.
//
// The other event is unpacked into a private temporary folder and read from
// there, so its own file, its folder and whatever another computer has open
// beside it are never touched.
#include "datastore/DataV.h"

#include <QString>

namespace vesk {

struct TStageImportChoice {
    bool Import = true;
    bool Erase = true;
    bool Overwrite = false;
};

struct TStageImportOptions {
    int FromStage = 1;
    int ToStage = 1;
    TStageImportChoice Controls;
    TStageImportChoice Classes{true, false, false}; // classes are never overwritten
    TStageImportChoice Courses;
    TStageImportChoice Climb;
    TStageImportChoice Lines;
    TStageImportChoice Variants;
    // A multistage point object of the target stage is replaced too, and the
    // target stage joins its set.
    bool NewMultistageControl = false;
};

// Whether the file is the open event's own (its path without extension is
// EventBasePath).
bool IsOpenEventFile(const QString &fileName);

// Imports after checking the file as an event from elsewhere; false, after a
// message, when the file is refused or an error stopped the import (what
// was imported until then is kept). CurrentStage is the same afterwards.
bool ImportStageFromEvent(const QString &eventFile, const TStageImportOptions &options);

// Removes the records of one stage from a kind: point objects leave their
// multistage set first, classes of several stages only lose the stage and
// their course there, lines take their points along.
void DeleteStageRecords(TRecordKind kind, int stage);

} // namespace vesk
