#pragma once
// Team archive lines and the event: a line becomes a relay team of its
// class with one competitor and run per leg (import), and a relay team
// becomes a line again (export). Team archives are never merged or used to
// update teams.
#include "archives/PersonRecordConvertor.h"
#include "archives/TeamRecord.h"

namespace vesk {

class TeamRecordConvertor : public TArchiveRecordListConvertor<TTeamArchiveRecord> {
public:
    // The mode is taken for symmetry with the other kinds and not used.
    TeamRecordConvertor(const ArchiveDefinition &definition, int mode = 1);

    void SetItems(const TItemList &items) override;
    TItemList GetItems() override;
    void ImportRecord() override;
    void LoadFromEvent() override;
    // A team line finds no event record of its own and carries no key.
    bool UpdateRecord(bool) override { return false; }
    bool MatchesRecord(int) override { return false; }
    bool HasSearchKey() override { return false; }

    // The class of that name, in ClassBuf afterwards; its record number.
    qint32 FindOrCreateClass(const QString &className);
    // The club of that short name, made when missing (see the .cpp); its ID.
    qint32 FindOrCreateClub(const QString &clubShort);
    // Leg values into CompetitorBuf and RunBuf, each only when given.
    void StoreLegCompetitor(int leg, qint32 clubId);
    void StoreLegRun(int leg);

private:
    void countTeams();

    TArchiveLookupCache m_cache;
    int m_teamCount = -1;
    qint32 m_firstTeam = 0;
};

} // namespace vesk
