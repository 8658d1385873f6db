#pragma once
// Clubs (kind 11): the table CLUB, the club record, its key, the lookups,
// adding a club, moving fees between club accounts and filling a club from
// the club archive file.
#include "datastore/DataV.h"
#include "platform/db/DbTable.h"

#include <functional>

namespace vesk {

// The club ID that stands for no club.
constexpr int NoClubId = 10000;

// A plain table: a record lock on it reaches the caller as the engine's error.
extern db::TDbTable ClubTable;

db::TDbTableDef ClubTableDef();
void DefineClubTable();
void ReindexClubTable(bool onlyMissing = false);
void ReadClubRecord();
void PostClubRecord();
void ClearClubRecord();

QString ClubKey(const QString &shortName);
class TOddil : public TAbsObject {
public:
    static QString ClubKey(const QString &shortName) { return vesk::ClubKey(shortName); }
};

qint32 FindClubByShortName(const QString &shortName);
qint32 FindClubByName(const QString &name);
QString ClubNameText(qint32 clubId);
QString ClubShortNameText(qint32 clubId);
void ReplaceClubIndexKey(const QString &oldShortName, const QString &newShortName, qint32 recordNo);
bool AddClub(const QString &shortName);
// The short name of a new club that an import makes from its full name: the
// name's first characters as the field holds them, numbered when another club
// of the event has them ("Orienteer2", said to the running import's watch);
// empty for an empty name.
QString UniqueClubShortName(const QString &name);
void TransferClubFees(qint32 newClubId, qint32 oldClubId, double cardFee, double entryFee);
bool ImportClubFromCsv(const QString &shortName, bool overwrite);

bool EditClub(const QString &shortName, int mode);
void UpdateClubFeesLabel();

} // namespace vesk
