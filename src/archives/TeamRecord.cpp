/*
 * Moves team data between the name and value pairs of an archive line and a TTeamArchiveRecord.
 * Both directions split a field name into base and leg with SplitTeamFieldName, then choose the
 * member by base: leg 0 means a value of the whole team, legs 1 to MaxArchiveLegs an element of a
 * leg array. Reading takes the pairs in the order given, while writing follows the field list of
 * the definition.
 */
#include "archives/TeamRecord.h"

#include "archives/ArchiveValues.h"

namespace vesk {

const QStringList &TeamFieldNames()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // callers.
    static const QStringList names = [] {
        QStringList l{QStringLiteral("teamName"), QStringLiteral("bibNumber"), QStringLiteral("variant"),
                      QStringLiteral("className"), QStringLiteral("clubShort"), QStringLiteral("clubName"),
                      QStringLiteral("countryShort"), QStringLiteral("countryName")};
        for (int leg = 1; leg <= MaxArchiveLegs; ++leg) {
            const QString n = QString::number(leg);
            l << QStringLiteral("fullName") + n << QStringLiteral("eCard") + n << QStringLiteral("clubShort") + n
              << QStringLiteral("nationalCode") + n << QStringLiteral("licence") + n;
        }
        return l;
    }();
    return names;
}

// Looks at the last two characters at most: "fullName10" gives "fullName" and 10, "eCard3" gives
// "eCard" and 3, and "teamName" stays whole with leg 0.
void SplitTeamFieldName(const QString &name, QString &base, int &leg)
{
    base = name;
    leg = 0;
    const qsizetype n = name.size();
    if (n == 0 || !name.at(n - 1).isDigit())
        return;
    const int digits = n >= 2 && name.at(n - 2).isDigit() ? 2 : 1;
    leg = name.right(digits).toInt();
    base = name.left(n - digits);
}

// Only sets members whose field occurs in the items, so the record has to be blank beforehand;
// SetItems resets it for each line. Names that match no branch, "EmptyField" among them, are
// passed over.
void TeamRecordFromItems(const TItemList &items, TTeamArchiveRecord &r)
{
    QString base;
    int leg = 0;
    for (const ItemRecord &item : items) {
        SplitTeamFieldName(item.name, base, leg);
        const QString &v = item.value;
        // The range check keeps the leg inside the arrays; a name such as "fullName11" is ignored.
        if (leg >= 1 && leg <= MaxArchiveLegs) {
            const size_t l = size_t(leg);
            if (base == u"fullName")
                r.legFullName[l] = v;
            else if (base == u"clubShort")
                r.legClubShort[l] = v;
            else if (base == u"nationalCode")
                r.legNationalCode[l] = v;
            else if (base == u"eCard")
                r.legECard[l] = ArchiveInt32(QString(v).remove(QLatin1Char(' ')));
        } else if (leg == 0) {
            if (base == u"teamName")
                r.teamName = v;
            else if (base == u"className")
                r.className = v;
            else if (base == u"clubShort")
                r.clubShort = v;
            else if (base == u"clubName")
                r.clubName = v;
            else if (base == u"countryShort")
                r.countryShort = v;
            else if (base == u"countryName")
                r.countryName = v;
            else if (base == u"bibNumber")
                r.bibNumber = v;
        }
    }
    // Done after the loop because the club may stand behind the team name in the line.
    if (r.teamName.isEmpty())
        r.teamName = r.clubShort;
}

TItemList TeamRecordToItems(const TTeamArchiveRecord &r, const ArchiveDefinition &definition)
{
    TItemList items;
    items.reserve(definition.FieldList.size());
    QString base;
    int leg = 0;
    // One item goes out per field of the layout, even when nothing matches its name, so an unknown
    // or empty field keeps its column with an empty value.
    for (const TArchiveField &f : definition.FieldList) {
        SplitTeamFieldName(f.name, base, leg);
        QString v;
        if (leg >= 1 && leg <= MaxArchiveLegs) {
            const size_t l = size_t(leg);
            if (base == u"fullName")
                v = r.legFullName[l];
            else if (base == u"clubShort")
                v = r.legClubShort[l];
            else if (base == u"eCard")
                v = r.legECard[l] == 0 ? QString() : QString::number(r.legECard[l]);
            else if (base == u"nationalCode")
                v = r.legNationalCode[l];
            else if (base == u"licence")
                v = r.legLicence[l];
        } else if (leg == 0) {
            if (base == u"teamName")
                v = r.teamName;
            else if (base == u"className")
                v = r.className;
            else if (base == u"clubShort")
                v = r.clubShort;
            else if (base == u"clubName")
                v = r.clubName;
            else if (base == u"countryShort")
                v = r.countryShort;
            else if (base == u"countryName")
                v = r.countryName;
            else if (base == u"bibNumber")
                v = r.bibNumber;
            else if (base == u"variant")
                v = QString::number(r.variant);
        }
        items.push_back({f.name, v});
    }
    return items;
}

} // namespace vesk
