/*
 * Carries relay teams between archive lines and the event records, with Current as the one line in
 * work. On import SetItems fills Current, and ImportRecord finds or makes the class and club,
 * names or creates the team and then writes each leg's competitor and run. On export LoadFromEvent
 * fills Current from the team that is loaded at that moment, and GetItems turns it into values.
 * The record buffers are shared, so the order of loading, changing and writing matters throughout.
 * The lookup cache and the team count live as long as the convertor and carry over from line to
 * line.
 */
#include "archives/TeamRecordConvertor.h"

#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Lang.h"

namespace vesk {

TeamRecordConvertor::TeamRecordConvertor(const ArchiveDefinition &definition, int mode)
    : TArchiveRecordListConvertor(definition)
{
    Q_UNUSED(mode);
}

void TeamRecordConvertor::SetItems(const TItemList &items)
{
    // A fresh record, so legs or clubs missing from this line do not keep the values of the line
    // before.
    Current = {};
    TeamRecordFromItems(items, Current);
}

TItemList TeamRecordConvertor::GetItems() { return TeamRecordToItems(Current, Definition()); }

qint32 TeamRecordConvertor::FindOrCreateClass(const QString &className)
{
    return EnsureArchiveClass(className, &m_cache);
}

// Looks in the cache first, then among the clubs of the event, and appends a club only when both
// fail. An empty short name skips both lookups and goes straight to a new club.
qint32 TeamRecordConvertor::FindOrCreateClub(const QString &lineShort)
{
    // Two short names of the file that differ never end on one club.
    const QString clubShort = lineShort.isEmpty() ? lineShort : m_cache.clubShortNames.Key(lineShort);
    if (!clubShort.isEmpty()) {
        const auto it = m_cache.clubs.find(clubShort);
        if (it != m_cache.clubs.end())
            return it->second;
        const qint32 found = FindClubByShortName(clubShort);
        if (found > 0) {
            // Remembered, so later lines with the same short name need no search of the event.
            m_cache.clubs.emplace(clubShort, found);
            return found;
        }
    }
    // A club made for a leg takes the team line's club name and country.
    const qint32 id = AppendArchiveClub(clubShort, Current.clubName.isEmpty() ? QString() : m_cache.clubNames.Key(Current.clubName),
                                        Current.countryShort, Current.countryName);
    if (clubShort.isEmpty()) {
        // The team's club is known by its number from now on.
        if (Current.clubShort.isEmpty())
            Current.clubShort = QString::number(id);
    } else {
        m_cache.clubs.emplace(clubShort, id);
    }
    return id;
}

// Changes CompetitorBuf only; the caller loads the competitor before and writes it after. An empty
// name or code and a club ID of 0 leave what the record already holds.
void TeamRecordConvertor::StoreLegCompetitor(int leg, qint32 clubId)
{
    if (leg < 1 || leg > MaxArchiveLegs)
        return;
    if (clubId > 0)
        SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
    const QString name = Current.legFullName[size_t(leg)].trimmed();
    if (!name.isEmpty())
        SetText(CompetitorBuf, CompetitorField::Name, 40, name);
    const QString &code = Current.legNationalCode[size_t(leg)];
    if (!code.isEmpty())
        SetText(CompetitorBuf, CompetitorField::NatCode, 10, code);
}

// Changes RunBuf only, for a run the caller has loaded; without a card number above 0 the run
// keeps its card.
void TeamRecordConvertor::StoreLegRun(int leg)
{
    if (leg < 1 || leg > MaxArchiveLegs)
        return;
    if (Current.legECard[size_t(leg)] > 0)
        SetI32(RunBuf, RunField::CardNo, Current.legECard[size_t(leg)]);
}

// Relay teams carry no key, so typed files keep no count of them: they are
// counted once per import and followed from there.
void TeamRecordConvertor::countTeams()
{
    m_teamCount = 0;
    m_firstTeam = 0;
    const qint32 last = LastRecordNo(rkTeam);
    for (qint32 n = 1; n <= last; ++n) {
        // Numbers of deleted records are still walked over, so the count can be lower than the
        // last number. With record 1 deleted and 2 and 3 in use, the count is 2 and the first team
        // is 2.
        if (!LoadRecord(rkTeam, n) || IsRecordDeleted(rkTeam))
            continue;
        if (++m_teamCount == 1)
            m_firstTeam = n;
    }
}

// Class and club come first because creating the team needs both numbers. A team that cannot be
// created ends the line before any leg is touched.
void TeamRecordConvertor::ImportRecord()
{
    const qint32 classId = FindOrCreateClass(Current.className);
    const qint32 clubId = FindOrCreateClub(Current.clubShort);
    const int stage = CurrentStage;

    // The one relay team of a new event has no name yet: the first line
    // fills it.
    if (m_teamCount < 0)
        countTeams();
    qint32 teamId = 0;
    // Once the first line has named that team, the test fails and the following lines create teams
    // of their own.
    if (m_teamCount == 1 && LoadRecordInPlace(rkTeam, m_firstTeam) && !IsRecordDeleted(rkTeam)
        && GetText(TeamBuf, TeamField::Name, 22).trimmed().isEmpty())
        teamId = m_firstTeam;
    // Reached only when the line has neither a team name nor a club short name, as the latter
    // already stands in for the former. With 3 teams counted the new one is "Team 4".
    if (Current.teamName.isEmpty())
        Current.teamName = GetLangText(QStringLiteral("Štafeta"), QStringLiteral("Team")) + QLatin1Char(' ')
            + QString::number(m_teamCount + 1);
    if (teamId > 0) {
        SetText(TeamBuf, TeamField::Name, 22, Current.teamName);
        WriteRecordInPlace(rkTeam);
    } else {
        teamId = CreateTeamWithMembers(clubId, classId, Current.teamName, false, 0, 0, {});
        if (teamId <= 0)
            return; // a class without legs, and the user gave none
        ++m_teamCount;
    }

    // The smaller of the two limits: legs beyond the class have no run, and legs beyond
    // MaxArchiveLegs have no place in the arrays.
    const int legs = qMin(LegCountOfClass(classId), MaxArchiveLegs);
    for (int leg = 1; leg <= legs; ++leg) {
        if (!LoadTeamLegRun(stage, teamId, leg))
            continue;
        // Both numbers are read while the leg's run is in RunBuf; the run is loaded again by
        // number before its card is stored.
        const qint32 runNo = GetRecordId(rkRun);
        const qint32 competitorId = GetU16(RunBuf, RunField::CompetitorId);
        qint32 legClub = clubId;
        const QString &legShort = Current.legClubShort[size_t(leg)];
        // Only a leg that names another club needs a lookup; an empty one or the team's own short
        // name keeps the team's club.
        if (!legShort.isEmpty() && legShort != Current.clubShort)
            legClub = FindOrCreateClub(legShort);
        if (competitorId > 0 && LoadRecordInPlace(rkCompetitor, competitorId) && !IsRecordDeleted(rkCompetitor)) {
            StoreLegCompetitor(leg, legClub);
            WriteRecordInPlace(rkCompetitor);
        }
        if (LoadRecordInPlace(rkRun, runNo)) {
            StoreLegRun(leg);
            WriteRecordInPlace(rkRun);
        }
    }
}

// Expects the wanted team to be the loaded team record, as its number and TeamBuf are read without
// loading.
void TeamRecordConvertor::LoadFromEvent()
{
    Current = {};
    TTeamArchiveRecord &r = Current;
    const int stage = CurrentStage;
    const qint32 teamId = GetRecordId(rkTeam);
    r.teamName = GetText(TeamBuf, TeamField::Name, 22);
    const qint32 teamClub = GetU16(TeamBuf, TeamField::ClubId);
    qint32 classId = GetU16(TeamBuf, TeamField::ClassId);

    int noInClass = 0;
    // The run of leg 1 decides the class when there is one; the class in the team record is the
    // fallback.
    if (LoadTeamLegRun(stage, teamId, 1)) {
        classId = GetU16(RunBuf, RunField::ClassId);
        noInClass = GetU16(RunBuf, RunField::NoInClass);
    }
    // A private copy of the class, since it is needed again for the start number after other
    // records have been loaded. It stays zeroed when the class is missing or deleted.
    std::vector<quint8> cls(size_t(ClassBufSize), 0);
    if (classId > 0 && LoadRecord(rkClass, classId) && !IsRecordDeleted(rkClass))
        std::copy(ClassBuf, ClassBuf + ClassBufSize, cls.begin());
    r.className = GetText(cls.data(), ClassField::Name, 30);
    if (teamClub > 0 && LoadRecord(rkClub, teamClub) && !IsRecordDeleted(rkClub)) {
        r.clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
        r.clubName = GetText(ClubBuf, ClubField::Name, 40);
        r.countryShort = GetText(ClubBuf, ClubField::Country, 3);
    }
    if (!r.countryShort.isEmpty())
        r.countryName = GetCountryName(r.countryShort);

    if (noInClass > 0) {
        const auto team = TTeam::CreateByKey(TeamKey(classId, noInClass));
        if (team && team->Found) {
            // Teams are numbered on from the first start number of the class in this stage: with
            // 101 as the first, team 3 gets 101 + 3 - 1 = 103.
            r.bibNumber = QString::number(GetU16(cls.data(), ClassField::FirstStartNo(stage)) + team->TeamNo() - 1);
            r.variant = team->Variant();
        }
    }

    const int legs = qMin(LegCountOfClass(classId), MaxArchiveLegs);
    for (int leg = 1; leg <= legs; ++leg) {
        if (!LoadTeamLegRun(stage, teamId, leg))
            continue;
        // Taken before the competitor is checked, so a leg without a usable competitor still
        // exports its card.
        r.legECard[size_t(leg)] = GetI32(RunBuf, RunField::CardNo);
        const qint32 competitorId = GetU16(RunBuf, RunField::CompetitorId);
        if (competitorId <= 0 || !LoadRecord(rkCompetitor, competitorId) || IsRecordDeleted(rkCompetitor))
            continue;
        r.legFullName[size_t(leg)] = GetText(CompetitorBuf, CompetitorField::Name, 40);
        r.legNationalCode[size_t(leg)] = GetText(CompetitorBuf, CompetitorField::NatCode, 10);
        r.legLicence[size_t(leg)] = LicenceCodeToLetter(GetI32(CompetitorBuf, CompetitorField::Licence));
        const qint32 club = GetU16(CompetitorBuf, CompetitorField::ClubId);
        if (club > 0)
            r.legClubShort[size_t(leg)] = ClubShortNameText(club);
    }
}

} // namespace vesk
