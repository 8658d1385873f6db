#pragma once
// Club archives: the eight field names of a club layout, one club line in
// memory, and the moves between a line's values and that record.
#include "archives/ArchiveRecordConvertor.h"

#include <QString>
#include <QStringList>

namespace vesk {

// "clubShort" ... "clubEmail", 8 names.
const QStringList &ClubFieldNames();

struct TClubArchiveRecord {
    QString clubShort;
    QString clubName;
    QString clubContact;
    QString clubStreet;
    QString clubZip;
    QString clubCity;
    QString clubEmail;
    QString clubCountry;
};

void ClubRecordFromItems(const TItemList &items, TClubArchiveRecord &record);
TItemList ClubRecordToItems(const TClubArchiveRecord &record, const ArchiveDefinition &definition);

} // namespace vesk
