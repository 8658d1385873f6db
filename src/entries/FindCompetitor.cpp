/*
 * Settles who ran with a card that no run of the stage carries. ProposeCompetitorForCard fills the
 * boxes from the person archive, FindCompetitorButtons decides from their texts which step is
 * open, and then either VerifyCompetitorId checks a typed ID or CreateCompetitorForCard adds
 * somebody new. FindCompetitorResult turns the ID box into the final number. No state is held
 * between the calls; results come back in small structs and plain numbers.
 */
#include "entries/FindCompetitor.h"

#include "archives/PersonRecord.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ZavGridRules.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "entries/EntriesPorts.h"

#include <cmath>

namespace vesk {

TCardProposal ProposeCompetitorForCard(int classId, qint32 cardNo)
{
    TCardProposal proposal;
    if (classId > 0)
        proposal.ClassName = ClassNameText(classId).trimmed();
    // Without a usable card number or an archive port the proposal still carries the class name.
    if (cardNo <= 0 || !EntriesPorts.FindPersonInArchiveByField)
        return proposal;
    TPersonArchiveRecord person;
    if (!EntriesPorts.FindPersonInArchiveByField(QStringLiteral("eCard"), QString::number(cardNo), person))
        return proposal;
    proposal.Name = person.fullName;
    QString club = person.clubShort.trimmed();
    // A club name short enough to serve as the short name stands in for it.
    if (club.isEmpty() && person.clubName.trimmed().size() <= GetU8(EventBuf, EventField::EventClubShortNameLength))
        club = person.clubName.trimmed();
    // A club that the event does not have is left out, while the person's name is still proposed.
    if (!club.isEmpty() && FindClubByShortName(club) > 0)
        proposal.ClubShort = club;
    return proposal;
}

bool VerifyCompetitorId(const QString &idText, TVerifiedCompetitor &found)
{
    bool ok = false;
    const qint32 id = idText.trimmed().toInt(&ok);
    // Competitor IDs are kept in runs as 16-bit numbers, so a larger one could not match.
    if (!ok || id <= 0 || id > 0xFFFF)
        return false;
    TKeepBuffer keepRun(rkRun);
    TKeepBuffer keepCompetitor(rkCompetitor);
    if (!ReadDataBackCasEtaZav(CurrentStage, id) || !LoadRecordInPlace(rkCompetitor, id) || IsRecordDeleted(rkCompetitor))
        return false;
    found.Id = id;
    found.Name = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
    found.ClassName = ClassNameText(GetU16(RunBuf, RunField::ClassId)).trimmed();
    return true;
}

qint32 CreateCompetitorForCard(const QString &name, const QString &className, const QString &clubShort)
{
    const qint32 classId = FindClassByName(className.trimmed());
    if (classId <= 0) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Kategorie %s nenalezena"), QStringLiteral("Class %s not found"))
                         .replace(QStringLiteral("%s"), className),
                     mtWarning, mbOK);
        return 0;
    }
    // An unknown club is not an error: qMax turns a negative lookup result into 0, which stands
    // for no club.
    const qint32 club = clubShort.trimmed().isEmpty() ? 0 : qMax<qint32>(0, FindClubByShortName(clubShort.trimmed()));
    return AddCompetitor(0, 0, club, name.trimmed(), 4, classId);
}

TFindCompetitorButtons FindCompetitorButtons(const QString &id, const QString &name, const QString &className)
{
    TFindCompetitorButtons b;
    // The texts are tested untrimmed, so a box holding only spaces counts as filled. New needs an
    // empty ID box, so it is not offered together with Verify or Ok.
    b.Verify = !id.isEmpty();
    b.Ok = !id.isEmpty() && !name.isEmpty() && !className.isEmpty();
    b.New = id.isEmpty() && !name.isEmpty() && !className.isEmpty();
    b.NameMissing = name.isEmpty();
    b.ClassMissing = className.isEmpty();
    return b;
}

qint32 FindCompetitorResult(const QString &idText)
{
    bool ok = false;
    const double value = idText.trimmed().toDouble(&ok);
    // The range test must come before the conversion, because the rounded value has to fit a
    // qint32. "12.5" gives 13 and "abc" gives 0; a negative number passes through.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 2147483647.0)
        return 0;
    return qint32(std::lround(value));
}

} // namespace vesk
