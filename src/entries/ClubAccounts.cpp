/*
 * Works out what clubs owe and maintains their short names and countries. The fee functions
 * combine counts from the club in ClubBuf, or from a TClubAccount, with item names and prices read
 * from EventBuf, so the right records must be loaded before they are called. Renaming changes both
 * the club record and the index by short name, and the two must stay in step. CompetitorOfClub
 * searches the competitors for one that still refers to a club.
 */
#include "entries/ClubAccounts.h"

#include "datastore/ClubTable.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"

#include <QtMath>

namespace vesk {

using tablesupport::GetDouble;
namespace E = EventField;
namespace CF = ClubField;


// The limit of 10 matches the size of FeeCounts, so an item number within this count is a valid
// position there even if the stored byte is larger.
int FeeItemCount() { return qBound(0, int(GetU8(EventBuf, E::FeeCount)), 10); }
QString FeeItemName(int i) { return GetText(EventBuf, E::FeeNames(i), 20); }
double FeeItemPrice(int i) { return GetFloat(EventBuf, E::FeeAmounts(i)); }
int ClubNameWidth() { return qBound(1, int(GetU8(EventBuf, E::EventClubShortNameLength)), 10); }

double ClubFeeItemsAmount()
{
    // Items are numbered from 1. Counts of 2 and 1 at prices of 50 and 250 give 350.
    double sum = 0;
    for (int i = 1; i <= FeeItemCount(); ++i)
        sum += GetI32(ClubBuf, CF::FeeCount(i)) * FeeItemPrice(i);
    return sum;
}

// The width is a minimum: 400 in width 4 stays \"400.00\", while 5 in width 8 gets four blanks in
// front.
QString MoneyText(double value, int width) { return QString::number(value, 'f', 2).rightJustified(width); }

QString ClubFeesLine()
{
    // The total shown is the stored Payment field, not a sum of the amounts printed before it.
    return GetText(ClubBuf, CF::ShortName, 10) + QLatin1Char(' ') + QString::number(GetI32(ClubBuf, CF::EntryCount))
        + QLatin1Char(' ') + GetLangText("vklad", "entry") + QLatin1Char(':')
        + MoneyText(GetDouble(ClubBuf, CF::EntryFee), 4) + QLatin1Char(' ') + GetLangText("průkazy", "cards")
        + QLatin1Char(':') + QString::number(GetU16(ClubBuf, CF::CardCount)).rightJustified(2) + QLatin1Char(' ')
        + MoneyText(GetDouble(ClubBuf, CF::CardFee), 4) + QLatin1Char(' ') + GetLangText("poplatky", "fees")
        + QLatin1Char(':') + MoneyText(ClubFeeItemsAmount(), 4) + QLatin1Char(' ') + GetLangText("celkem", "total")
        + QLatin1Char(':') + MoneyText(GetDouble(ClubBuf, CF::Payment), 4);
}

double TClubAccount::ItemAmount(int i) const
{
    // The item number is checked before the array is touched, since i - 1 is the position in it.
    // Prices come from EventBuf at the time of the call and are not kept in the account.
    return i >= 1 && i <= FeeItemCount() ? FeeCounts[size_t(i - 1)] * FeeItemPrice(i) : 0;
}

double TClubAccount::ToPay() const
{
    // An entry fee of 400, a card fee of 20 and items worth 350 make 770; with 500 paid,
    // Difference gives -270.
    double sum = EntryFee + CardFee + Penalty;
    for (int i = 1; i <= 10; ++i)
        sum += ItemAmount(i);
    return sum;
}

QString ClubShortNameFromText(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

TClubRename RenameClubShortName(qint32 recordNo, const QString &typed)
{
    // Blanks go before the cut to 10, so they do not use up characters of the name.
    const QString name = ClubShortNameFromText(typed).left(10);
    if (!LoadRecordInPlace(rkClub, recordNo))
        return TClubRename::Unchanged;
    const QString old = GetText(ClubBuf, CF::ShortName, 10);
    // Names are compared by key, so a change that leaves the key the same is not written.
    if (ClubKey(name) == ClubKey(old) || name.isEmpty())
        return TClubRename::Unchanged;
    {
        TKeepBuffer keep(rkClub);
        const qint32 other = FindClubByShortName(name);
        // A hit on the club's own record is no conflict.
        if (other > 0 && other != recordNo) {
            MyMessageDlg(QString(),
                         FormatPercentS(GetLangText("Zkratka oddílu %s již existuje", "Club short name %s already exists"),
                                        {name}),
                         mtError, mbOK);
            return TClubRename::Exists;
        }
    }
    // Loaded again after the search, so that the new name goes into this club's record whatever
    // the search left in ClubBuf.
    LoadRecordInPlace(rkClub, recordNo);
    SetText(ClubBuf, CF::ShortName, 10, name);
    WriteRecordInPlace(rkClub);
    // The index needs the old name, which was read before SetText overwrote it in the buffer.
    ReplaceClubIndexKey(old, name, recordNo);
    return TClubRename::Renamed;
}

qint32 CompetitorOfClub(qint32 clubId, bool warn)
{
    // Without this, an id of 0 would match competitors whose club field is 0.
    if (clubId <= 0)
        return 0;
    TKeepBuffer keepCompetitor(rkCompetitor);
    ProgressStart(GetLangText("Kontroluji závodníky ...", "Check competriors ..."), RecordCount(rkRun));
    TProgressGuard progress;
    qint32 found = 0;
    int step = 0;
    ForEachRecord(rkCompetitor, [&](qint32 id) {
        ProgressStep(++step);
        if (GetU16(CompetitorBuf, CompetitorField::ClubId) != clubId)
            return true;
        found = id;
        // Returning false ends the walk at the first match.
        return false;
    });
    if (found > 0 && warn) {
        const QString shortName = ClubShortNameText(clubId);
        MyMessageDlg(QString(),
                     FormatPercentS(GetLangText("Závodník ID %s má oddíl %s", "Competitor ID %s has club %s"),
                                    {QString::number(found), shortName}),
                     mtWarning, mbOK);
    }
    return found;
}

void CopyShortNamesToCountries()
{
    // The ids are collected first, so no club is loaded or rewritten while the walk over the same
    // table is running.
    QList<qint32> clubs;
    ForEachRecord(rkClub, [&](qint32 id) {
        clubs << id;
        return true;
    });
    for (const qint32 id : clubs) {
        if (!LoadRecordInPlace(rkClub, id))
            continue;
        SetText(ClubBuf, CF::Country, 3, GetText(ClubBuf, CF::ShortName, 10).left(3));
        WriteRecordInPlace(rkClub);
    }
}

} // namespace vesk
