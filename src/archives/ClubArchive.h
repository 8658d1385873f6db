#pragma once
// The club archive: finding a club by its short name, completing the
// event's clubs from it, and merging the event's clubs into it.
#include "archives/Archive.h"
#include "archives/ClubRecord.h"

namespace vesk {

class clubArchive : public Archive {
public:
    clubArchive(const QString &fileName, const QString &formatName, int mode = 1);
};

// True when the club archive file and its format file exist. A setting left
// empty gets its default ("<import folder>/CLUBS.CSV", "clubs_csv") in
// memory; with ask, a missing archive or format is offered for choosing
// (which counts from the next call on).
bool CheckClubArchive(bool ask);
bool FindClubInArchive(const QString &name, const QString &value, TClubArchiveRecord &record);
// The club form's look-up of a new short name: the archive line whose
// "clubShort" is shortName fills ClubBuf's name, contact, address, e-mail and
// country; false when the archive has no such club (ClubBuf unchanged).
bool FillClubFromArchive(const QString &shortName);
// Fills the empty fields of the event's clubs of the same short names.
void UpdateClubsFromArchive(const QString &fileName);
// Merges the event's clubs into the file by short name; the old file stays
// as ".bak".
void UpdateClubArchive(const QString &fileName, int mergeMode);

} // namespace vesk
