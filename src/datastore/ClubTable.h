#pragma once
// Clubs (kind 11): the table CLUB, the club record, its key, the lookups,
// adding a club, moving fees between club accounts and filling a club from
// the club archive file.
#include "datastore/DataV.h"
#include "platform/db/DbTable.h"

#include <functional>

namespace vesk {

// Byte offsets of the club record (kind 11, 319 bytes).
namespace ClubField {
constexpr int ShortName = 7;   // text 10
constexpr int Name = 18;       // text 40
constexpr int Country = 59;    // text 3
constexpr int Payment = 63;    // double
constexpr int Paid = 71;       // double
constexpr int EntryFee = 79;   // double
constexpr int CardFee = 87;    // double
constexpr int CardCount = 95;  // 16-bit
constexpr int Penalty = 97;    // double
constexpr int EntryCount = 105; // 32-bit
constexpr int AddrName = 119;  // text 22
constexpr int AddrStreet = 142; // text 25
constexpr int AddrTown = 168;  // text 20
constexpr int AddrZip = 189;   // text 11
constexpr int AddrCountry = 201; // text 20
constexpr int FeeCount(int i) { return 222 + 4 * (i - 1); } // 32-bit, i = 1..10
constexpr int Email = 262;     // text 35
} // namespace ClubField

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
void TransferClubFees(qint32 newClubId, qint32 oldClubId, double cardFee, double entryFee);
bool ImportClubFromCsv(const QString &shortName, bool overwrite);

// The club form of the entries subsystem: edits ClubBuf with the short name
// given (locked when not empty); true on OK. Until that form is installed
// the club is taken as it is with the short name filled in.
extern std::function<bool(const QString &shortName, int mode)> EditClubHook;
// Refreshes the fee summary of the clubs editor for the club in ClubBuf.
extern std::function<void()> UpdateClubFeesLabelHook;
bool EditClub(const QString &shortName, int mode);
void UpdateClubFeesLabel();

} // namespace vesk
