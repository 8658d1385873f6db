/*
 * Carries club data between Current, the record of one archive line, and the event's club table.
 * All traffic with the table goes through the shared buffer ClubBuf: a record is loaded or cleared
 * there, StoreClub puts the archive values in, and only then is it written or appended.
 * LoadFromEvent takes the opposite way and relies on the caller having loaded the club.
 */
#include "archives/ClubRecordConvertor.h"

#include "datastore/ClubTable.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubAddressFields.h"
#include "datastore/fields/ClubFields.h"
#include "foundation/DebugLog.h"

namespace vesk {

namespace {

// The club values an archive line carries besides the short name, with
// their places in the club record.
struct TClubColumn {
    QString TClubArchiveRecord::*member;
    int offset;
    int width;
};

// StoreClub and LoadFromEvent both run through this table, so a row added here works in both
// directions. The short name is left out because it is stored through m_shortNames.
const TClubColumn ClubColumns[] = {
    {&TClubArchiveRecord::clubName, ClubField::Name, 40},
    {&TClubArchiveRecord::clubContact, ClubField::AddrName, 22},
    {&TClubArchiveRecord::clubStreet, ClubField::AddrStreet, 25},
    {&TClubArchiveRecord::clubZip, ClubField::AddrZip, 11},
    {&TClubArchiveRecord::clubCity, ClubField::AddrTown, 20},
    {&TClubArchiveRecord::clubEmail, ClubField::Email, 35},
    {&TClubArchiveRecord::clubCountry, ClubField::Country, 3},
};

} // namespace

ClubRecordConvertor::ClubRecordConvertor(const ArchiveDefinition &definition, int mode)
    : TArchiveRecordListConvertor(definition)
{
    Q_UNUSED(mode);
}

void ClubRecordConvertor::SetItems(const TItemList &items)
{
    // Cleared first, since ClubRecordFromItems sets only the members it finds items for and values
    // of the previous line would remain.
    Current = {};
    ClubRecordFromItems(items, Current);
}

TItemList ClubRecordConvertor::GetItems() { return ClubRecordToItems(Current, Definition()); }

// ClubBuf must already hold the target club. Without overwrite only blank fields are filled; with
// it, empty archive values replace existing ones too.
void ClubRecordConvertor::StoreClub(bool overwrite)
{
    for (const TClubColumn &c : ClubColumns) {
        if (!overwrite && !GetText(ClubBuf, c.offset, c.width).trimmed().isEmpty())
            continue;
        // Trimmed for measuring, so trailing blanks do not count: an address of 35 characters is
        // stored, while one of 36 is logged and the field keeps its content.
        const QString value = (Current.*c.member).trimmed();
        // An address cut to the field would be another one, and mail would
        // go there: a longer one is not stored.
        if (c.offset == ClubField::Email && value.size() > c.width) {
            WriteLog(QStringLiteral("Club %1: e-mail address longer than %2 characters not stored: %3")
                         .arg(Current.clubShort.trimmed())
                         .arg(c.width)
                         .arg(value),
                     1);
            if (TImportTextWatch *watch = TImportTextWatch::Active())
                watch->AddDropped(value);
            continue;
        }
        SetText(ClubBuf, c.offset, c.width, Current.*c.member);
    }
}

void ClubRecordConvertor::ImportRecord()
{
    // The namespace is needed because the convertor's own RecordCount(), the size of the merge
    // list, hides the table's function. A single club without a name is filled in place instead of
    // getting a second record beside it.
    if (vesk::RecordCount(rkClub) == 1) {
        const qint32 r = FirstRecord(rkClub);
        if (r > 0 && LoadRecordInPlace(rkClub, r) && !IsRecordDeleted(rkClub)
            && GetText(ClubBuf, ClubField::Name, 40).trimmed().isEmpty()) {
            // Without a short name in the line, the existing record keeps its own.
            if (!Current.clubShort.isEmpty())
                SetText(ClubBuf, ClubField::ShortName, 10, m_shortNames.Key(Current.clubShort));
            StoreClub(true);
            WriteRecordInPlace(rkClub);
            return;
        }
    }
    // The test above may have left a loaded club in ClubBuf, which must not leak into the new
    // record.
    ClearClubRecord();
    // A line without a short name gets the next record number as text: with 12 as the highest
    // number it becomes "13".
    const QString shortName =
        Current.clubShort.isEmpty() ? QString::number(MaxRecordNo(rkClub) + 1) : m_shortNames.Key(Current.clubShort);
    SetText(ClubBuf, ClubField::ShortName, 10, shortName);
    StoreClub(true);
    AppendRecord(rkClub);
}

bool ClubRecordConvertor::UpdateRecord(bool overwrite)
{
    if (Current.clubShort.isEmpty())
        return false;
    const qint32 id = FindClubByShortName(m_shortNames.Key(Current.clubShort));
    // The order matters: the deleted mark is looked at only after the record has been loaded.
    if (id <= 0 || !LoadRecordInPlace(rkClub, id) || IsRecordDeleted(rkClub))
        return false;
    StoreClub(overwrite);
    WriteRecordInPlace(rkClub);
    return true;
}

void ClubRecordConvertor::LoadFromEvent()
{
    Current = {};
    Current.clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
    for (const TClubColumn &c : ClubColumns)
        Current.*c.member = GetText(ClubBuf, c.offset, c.width);
}

// Short names are compared exactly as held in Current, without trimming; an index outside the list
// matches nothing.
bool ClubRecordConvertor::MatchesRecord(int index)
{
    const TClubArchiveRecord *other = ListRecord(index);
    return other && other->clubShort == Current.clubShort;
}

} // namespace vesk
