#include "shell/ArchiveServices.h"

#include "archives/Archive.h"
#include "archives/ArchiveDefinition.h"
#include "archives/ClubArchive.h"
#include "archives/PersonArchive.h"
#include "archives/TeamArchive.h"
#include "archives/ui/ArchiveViewer.h"
#include "entries/ClubAccounts.h"
#include "entries/EntryCommands.h"
#include "entries/ZavGridRules.h"
#include "foundation/VeskConfig.h"
#include "reports/ClubLists.h"
#include "reports/ControlLists.h"
#include "shell/OptEvAdmin.h"

#include <vector>

namespace vesk {

namespace {

template <typename T> std::vector<qint64> ToVector(const QList<T> &list) { return std::vector<qint64>(list.begin(), list.end()); }

} // namespace

void InstallArchiveServices()
{
    FindPersonInArchiveHook = [](const QString &field, const QString &field2, const QString &value,
                                 TPersonArchiveRecord &person, const QString &value2) {
        return FindPersonInArchive(field, field2, value, value2, person);
    };
    FindPersonInArchiveByFieldHook = FindPersonInArchiveByField;

    EntryServices.ImportPersons = ImportPersons;
    EntryServices.ImportTeams = ImportTeams;
    EntryServices.ImportPersonRegistrations = ImportPersonRegistrations;
    EntryServices.ExportCompetitors = [](const QList<qint64> &runKeys) { ExportCompetitors(ToVector(runKeys)); };
    EntryServices.ExportTeams = [](const QList<qint64> &teamIds) { ExportTeams(ToVector(teamIds)); };
    EntryServices.DuplicatesReport = [] { DuplicatesReport(false); };
    EntryServices.ClubPointsReport = ClubPointsReport;
    EntryServices.AllClubsStartListReport = AllClubsStartListReport;
    EntryServices.ShowEventAdminOptions = ShowEventAdminOptions;
    EntryServices.ArchiveFileFilter = GetArchiveFileFilter;

    ClubArchiveServices.CheckClubArchive = CheckClubArchive;
    ClubArchiveServices.UpdateClubsFromArchive = [] { UpdateClubsFromArchive(VeskConfig.ClubArchiveFile); };
    ClubArchiveServices.FindClubInArchive = FillClubFromArchive;
    ClubArchiveServices.ShowArchiveViewer = ShowArchiveViewer;
    ClubArchiveServices.ArchiveFormatFileName = [](const QString &format) {
        return GetArchiveFormatFileName(format, akClubs);
    };
}

} // namespace vesk
