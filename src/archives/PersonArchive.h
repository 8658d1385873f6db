#pragma once
// Person archives and what the rest of the program does with them: find a
// registered person (by card, by club and registration code), import
// persons as competitors, update competitors' registrations, export
// competitors, and merge the event's competitors into the person archive.
#include "archives/Archive.h"
#include "archives/PersonRecord.h"

namespace vesk {

class PersonArchive : public Archive {
public:
    // currentStageOnly: classes and runs of CurrentStage only, else of every stage.
    PersonArchive(const QString &fileName, const QString &formatName, bool currentStageOnly);
};

// The person archive file and its format are set and both files exist.
bool CheckPersonArchive();
// The first line of the person archive with both values (the first pair
// only when name2 is empty), copied into record; false without a message
// when the archive is not usable or nothing matches.
bool FindPersonInArchive(const QString &name1, const QString &name2, const QString &value1, const QString &value2,
                         TPersonArchiveRecord &record);
bool FindPersonInArchiveByField(const QString &name, const QString &value, TPersonArchiveRecord &record);
// Every line of the file as a competitor of every stage.
void ImportPersons(const QString &fileName);
// Every line updates the competitor it names.
void ImportPersonRegistrations(const QString &fileName);
// The runs (run keys) of the current stage as lines; an empty file name
// asks for one. Shows "Export format is not selected" and writes nothing
// when no person format is chosen.
void ExportCompetitors(const std::vector<qint64> &runKeys, const QString &fileName = QString());
// Merges the event's competitors into the file (mmSearchByCard,
// mmIncludeRentedCards); the old file stays as ".bak".
void UpdatePersonArchive(const QString &fileName, int mergeMode);

} // namespace vesk
