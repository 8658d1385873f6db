/*
 * Translates one person line between its name/value items and a TPersonArchiveRecord. Reading goes
 * item by item and lets the column name choose the member, while writing goes field by field
 * through the archive definition and makes the text for each column. Both directions send the
 * "className" columns through PersonClassStage, so a column means the same stage either way.
 * Nothing is kept between calls except the constant list of field names.
 */
#include "archives/PersonRecord.h"

#include "archives/ArchiveValues.h"
#include "foundation/BitUtils.h"
#include "foundation/TimeUtils.h"

namespace vesk {

namespace {

const QString ClassNamePrefix = QStringLiteral("className");

QString removeBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// Minutes.seconds with two decimals in at least 6 characters; blanks for no time.
QString startTimeText(double t)
{
    // Both values give six blanks, so the column keeps its width. Otherwise 5.3 becomes "  5.30"
    // and 123.45 fills the width exactly; 1234.5 gives "1234.50", since padding never cuts.
    if (t == 0 || t == 32000)
        return QString(6, QLatin1Char(' '));
    return QString::number(t, 'f', 2).rightJustified(6, QLatin1Char(' '));
}

} // namespace

const QStringList &PersonFieldNames()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The count is 9 names, then className1 to className10, then 16 more.
    static const QStringList names = [] {
        QStringList l{QStringLiteral("fullName"), QStringLiteral("firstName"), QStringLiteral("lastName"),
                      QStringLiteral("clubShort"), QStringLiteral("clubName"), QStringLiteral("nationalCode"),
                      QStringLiteral("eCard"), QStringLiteral("rentedECard"), QStringLiteral("className")};
        for (int s = 1; s <= MaxArchiveStages; ++s)
            l << ClassNamePrefix + QString::number(s);
        l << QStringLiteral("licence") << QStringLiteral("startTime") << QStringLiteral("startSequence")
          << QStringLiteral("bibNumber") << QStringLiteral("rankingNumber") << QStringLiteral("rankingKoef")
          << QStringLiteral("result") << QStringLiteral("place") << QStringLiteral("wre") << QStringLiteral("user")
          << QStringLiteral("countryShort") << QStringLiteral("countryName") << QStringLiteral("personId")
          << QStringLiteral("teamBibNumber") << QStringLiteral("legNumber") << QStringLiteral("variant");
        return l;
    }();
    return names;
}

int PersonClassStage(const QString &name)
{
    // The prefix itself is not checked here: both callers in this file test startsWith first. A
    // name no longer than the prefix has no suffix to read.
    if (name.size() <= ClassNamePrefix.size())
        return 0;
    // "className7" gives 7 and "className0" gives 0, while "className11" gives -1. The range is
    // wider than the stages so that 11 is still read as a number and can be told from text that is
    // none.
    const qint64 s = ArchiveIntValue(name.mid(ClassNamePrefix.size()), -1000, 1000);
    if (s == 0)
        return 0;
    return s >= 1 && s <= MaxArchiveStages ? int(s) : -1;
}

void PersonRecordFromItems(const TItemList &items, TPersonArchiveRecord &r)
{
    // First and last name may come in either order, so both are held here and the full name is
    // joined again after each item. "fullName" shares the slot of "firstName"; of the two, the
    // later item wins.
    QString first;
    QString last;
    for (const ItemRecord &item : items) {
        const QString &n = item.name;
        const QString &v = item.value;
        if (n == u"fullName" || n == u"firstName")
            first = v;
        else if (n == u"lastName")
            last = v;
        else if (n.startsWith(ClassNamePrefix)) {
            // The value of a stage outside 1..10 is dropped, which keeps the index inside
            // stageClass.
            const int s = PersonClassStage(n);
            if (s > 0)
                r.stageClass[size_t(s)] = v;
            else if (s == 0)
                r.className = v;
        } else if (n == u"eCard")
            r.eCard = ArchiveInt32(removeBlanks(v));
        else if (n == u"rentedECard")
            r.rentedECard = TextToBool(v);
        else if (n == u"startTime")
            r.startTime = StrToReal(v);
        else if (n == u"rankingKoef")
            r.rankingKoef = StrToReal(v);
        else if (n == u"startSequence")
            r.startSequence = ArchiveInt32(v);
        else if (n == u"rankingNumber")
            r.rankingNumber = ArchiveInt32(v);
        else if (n == u"clubShort")
            r.clubShort = v;
        else if (n == u"clubName")
            r.clubName = v;
        else if (n == u"countryShort")
            r.countryShort = v;
        else if (n == u"countryName")
            r.countryName = v;
        else if (n == u"nationalCode")
            r.nationalCode = v;
        else if (n == u"licence")
            r.licence = v;
        else if (n == u"bibNumber")
            r.bibNumber = v;
        else if (n == u"result")
            r.result = v;
        else if (n == u"place")
            r.place = v;
        else if (n == u"wre")
            r.wre = v;
        else if (n == u"user")
            r.user = v;
        // personId, teamBibNumber, legNumber and variant are written only.
        r.fullName = first + QLatin1Char(' ') + last;
    }
}

TItemList PersonRecordToItems(const TPersonArchiveRecord &r, const ArchiveDefinition &definition)
{
    // A full name splits at its last blank; a single word is the last name.
    const QString full = r.fullName.trimmed();
    // "Anna Maria Novak" gives "Anna Maria" and "Novak"; "Novak" alone gives an empty first name.
    // The "fullName" column takes the record's text as it is, not this trimmed copy.
    const qsizetype blank = full.lastIndexOf(QLatin1Char(' '));
    const QString firstName = blank < 0 ? QString() : full.left(blank).trimmed();
    const QString lastName = blank < 0 ? full : full.mid(blank + 1);

    TItemList items;
    items.reserve(definition.FieldList.size());
    for (const TArchiveField &f : definition.FieldList) {
        const QString &n = f.name;
        QString v;
        if (n == u"fullName")
            v = r.fullName;
        else if (n == u"firstName")
            v = firstName;
        else if (n == u"lastName")
            v = lastName;
        else if (n.startsWith(ClassNamePrefix)) {
            // With -1 the value stays empty, but the column is still written.
            const int s = PersonClassStage(n);
            if (s > 0)
                v = r.stageClass[size_t(s)];
            else if (s == 0)
                v = r.className;
        } else if (n == u"personId")
            v = QString::number(r.personId);
        else if (n == u"startSequence")
            v = QString::number(r.startSequence);
        else if (n == u"rankingNumber")
            v = QString::number(r.rankingNumber);
        else if (n == u"legNumber")
            v = QString::number(r.legNumber);
        else if (n == u"variant")
            v = QString::number(r.variant);
        else if (n == u"eCard")
            v = r.eCard == 0 ? QString() : QString::number(r.eCard);
        else if (n == u"rentedECard")
            v = r.rentedECard ? QStringLiteral("1") : QStringLiteral("0");
        else if (n == u"startTime")
            v = startTimeText(r.startTime);
        else if (n == u"rankingKoef")
            v = QString::number(r.rankingKoef, 'f', 4).rightJustified(6, QLatin1Char(' '));
        else if (n == u"clubShort")
            v = r.clubShort;
        else if (n == u"clubName")
            v = r.clubName;
        else if (n == u"nationalCode")
            v = r.nationalCode;
        else if (n == u"licence")
            v = r.licence;
        else if (n == u"bibNumber")
            v = r.bibNumber;
        else if (n == u"result")
            v = r.result;
        else if (n == u"place")
            v = r.place;
        else if (n == u"wre")
            v = r.wre;
        else if (n == u"user")
            v = r.user;
        else if (n == u"countryShort")
            v = r.countryShort;
        else if (n == u"countryName")
            v = r.countryName;
        else if (n == u"teamBibNumber")
            v = r.teamBibNumber;
        // Added for an unknown field name too, with an empty value, so that items and definition
        // fields keep matching by position.
        items.push_back({n, v});
    }
    return items;
}

} // namespace vesk
