#pragma once
// Person archive lines and the event: a line becomes a competitor with its
// club, its classes in the stages and its runs (import), updates the
// competitor it names (registration update), and a competitor with its run
// becomes a line again (export and merge).
#include "archives/PersonRecord.h"
#include "datastore/ClassRecord.h"
#include "datastore/ImportTexts.h"

#include <QString>
#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vesk {

QString GetCountryShort(const QString &countryName);
QString GetCountryName(const QString &countryShort);

// Class IDs by stage 1..10 ([0] unused); 0: no start in that stage.
using TStageClassIds = std::array<qint32, MaxArchiveStages + 1>;

// Classes and clubs found or made during one operation, by the names a line
// gave; a convertor lives for one operation only.
struct TArchiveLookupCache {
    std::unordered_map<QString, qint32> classes;
    std::unordered_map<QString, qint32> clubs;
    // The keys of the names of one operation: two names that differ never
    // end on one class or club.
    TImportNames classNames{ClassNameChars, Qt::CaseInsensitive};
    TImportNames clubShortNames{10};
    TImportNames clubNames{40};
    // Class records by ID as the entry fees read them (empty: no such
    // class); dropped when a class is made.
    std::unordered_map<qint32, std::vector<quint8>> classRecords;
};

// The class of that name, loaded into ClassBuf, or a new class with the
// defaults and the name (cut to 30 characters, kept apart from the other
// names of the cache's operation); its record number.
qint32 EnsureArchiveClass(const QString &name, TArchiveLookupCache *cache = nullptr);
// Appends a club for an archive line: the short name (the new ID when
// empty), the name (the short name when empty) and the country from the
// code, else from the country name through the country archive, else the
// default country. Its ID.
qint32 AppendArchiveClub(const QString &shortName, const QString &name, const QString &countryShort,
                         const QString &countryName);

// Finds or makes the classes of the stage range and the club of the record.
// A club with neither short name nor name gives club ID 0.
void EnsureClassesAndClub(const TPersonArchiveRecord &record, TStageClassIds &classIds, qint32 &clubId,
                          const QString &noEntry, bool hasStageClasses, bool currentStageOnly,
                          TArchiveLookupCache *cache = nullptr);

class PersonRecordConvertor : public TArchiveRecordListConvertor<TPersonArchiveRecord> {
public:
    PersonRecordConvertor(const ArchiveDefinition &definition, bool currentStageOnly);

    void SetItems(const TItemList &items) override;
    TItemList GetItems() override;
    void ImportRecord() override;
    bool UpdateRecord(bool overwrite) override;
    void LoadFromEvent() override;
    void BeginUpdate(int mode) override;
    bool MatchesRecord(int index) override;
    bool HasSearchKey() override;

    // The current record into CompetitorBuf and into RunBuf for the stage.
    void StoreCompetitor(qint32 clubId);
    void StoreRun(const TStageClassIds &classIds, int stage);

    bool HasStageClasses = false;
    bool CurrentStageOnly = false;
    bool SearchByCard = false;
    bool IncludeRentedCards = false;

private:
    int firstStage() const;
    int lastStage() const;
    // Update: the run in RunBuf for CurrentStage, without touching what the
    // layout does not carry.
    void storeUpdatedRun(qint32 classId);
    // The run of a stage with the line's fields; a missing run is made.
    void storeStageRun(int stage, qint32 competitorId, const TStageClassIds &classIds);
    // A new competitor of the line and its runs, each row written once.
    void appendCompetitor(const TStageClassIds &classIds, qint32 clubId);

    bool m_hasRentedColumn = false;
    TArchiveLookupCache m_cache;
};

} // namespace vesk
