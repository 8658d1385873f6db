/*
 * Connects the entries code to the archives, reports and option windows by assigning functions to
 * the shared EntriesPorts object, so that the callers need only the hooks. Functions with a
 * matching signature are assigned directly; lambdas reorder arguments, fix a parameter or convert
 * a list. A hook can be used only after the installation has run.
 */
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
#include "entries/EntriesPorts.h"

#include <vector>

namespace vesk {

namespace {

// Copies the elements in order; an empty list gives an empty vector.
template <typename T> std::vector<qint64> ToVector(const QList<T> &list) { return std::vector<qint64>(list.begin(), list.end()); }

} // namespace

void InstallArchiveServices()
{
    // The hook passes the second value last, while the archive function takes it before the record
    // to fill.
    EntriesPorts.FindPersonInArchive = [](const QString &field, const QString &field2, const QString &value,
                                 TPersonArchiveRecord &person, const QString &value2) {
        return FindPersonInArchive(field, field2, value, value2, person);
    };
    EntriesPorts.FindPersonInArchiveByField = FindPersonInArchiveByField;

    EntriesPorts.ImportPersons = ImportPersons;
    EntriesPorts.ImportTeams = ImportTeams;
    EntriesPorts.ImportPersonRegistrations = ImportPersonRegistrations;
    EntriesPorts.ExportCompetitors = [](const QList<qint64> &runKeys) { ExportCompetitors(ToVector(runKeys)); };
    EntriesPorts.ExportTeams = [](const QList<qint64> &teamIds) { ExportTeams(ToVector(teamIds)); };
    EntriesPorts.DuplicatesReport = [] { DuplicatesReport(false); };
    EntriesPorts.ClubPointsReport = ClubPointsReport;
    EntriesPorts.AllClubsStartListReport = AllClubsStartListReport;
    EntriesPorts.ShowEventAdminOptions = ShowEventAdminOptions;
    EntriesPorts.ArchiveFileFilter = GetArchiveFileFilter;

    EntriesPorts.CheckClubArchive = CheckClubArchive;
    // The file name is read at each call, so a changed setting works without installing the hooks
    // again.
    EntriesPorts.UpdateClubsFromArchive = [] { UpdateClubsFromArchive(VeskConfig.ClubArchiveFile); };
    EntriesPorts.FindClubInArchive = FillClubFromArchive;
    EntriesPorts.ShowArchiveViewer = ShowArchiveViewer;
    // The hook has no archive kind of its own; this binding always asks for clubs.
    EntriesPorts.ArchiveFormatFileName = [](const QString &format) {
        return GetArchiveFormatFileName(format, akClubs);
    };
}

} // namespace vesk
