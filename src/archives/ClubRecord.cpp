/*
 * Moves club values between named line items and the record, with clubMember as the one place that
 * ties a name to a member. Names must match exactly, including case. A column unknown to the
 * record is ignored on reading and written as an empty value.
 */
#include "archives/ClubRecord.h"

namespace vesk {

namespace {

// The pointer leads into r itself and is valid only as long as r; an unknown name gives nullptr,
// which callers must test.
QString *clubMember(TClubArchiveRecord &r, const QString &name)
{
    if (name == u"clubShort")
        return &r.clubShort;
    if (name == u"clubName")
        return &r.clubName;
    if (name == u"clubContact")
        return &r.clubContact;
    if (name == u"clubStreet")
        return &r.clubStreet;
    if (name == u"clubZip")
        return &r.clubZip;
    if (name == u"clubCity")
        return &r.clubCity;
    if (name == u"clubCountry")
        return &r.clubCountry;
    if (name == u"clubEmail")
        return &r.clubEmail;
    return nullptr;
}

} // namespace

const QStringList &ClubFieldNames()
{
    static const QStringList names{QStringLiteral("clubShort"),  QStringLiteral("clubName"),
                                   QStringLiteral("clubContact"), QStringLiteral("clubStreet"),
                                   QStringLiteral("clubZip"),    QStringLiteral("clubCity"),
                                   QStringLiteral("clubCountry"), QStringLiteral("clubEmail")};
    return names;
}

void ClubRecordFromItems(const TItemList &items, TClubArchiveRecord &record)
{
    // Members without an item keep their value, and of two items with the same name the later
    // wins.
    for (const ItemRecord &item : items)
        if (QString *m = clubMember(record, item.name))
            *m = item.value;
}

TItemList ClubRecordToItems(const TClubArchiveRecord &record, const ArchiveDefinition &definition)
{
    // clubMember needs a record it could change, hence the copy.
    TClubArchiveRecord copy = record;
    TItemList items;
    items.reserve(definition.FieldList.size());
    for (const TArchiveField &f : definition.FieldList) {
        const QString *m = clubMember(copy, f.name);
        // An unknown column still gets its item, so the values stay in step with the layout's
        // columns.
        items.push_back({f.name, m ? *m : QString()});
    }
    return items;
}

} // namespace vesk
