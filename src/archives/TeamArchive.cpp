/*
 * Binds the generic archive to relay teams: the constructor finds the team layout by format name
 * and gives its definition to a TeamRecordConvertor, and the two free functions run a whole import
 * or export through it.
 */
#include "archives/TeamArchive.h"

#include "archives/TeamRecordConvertor.h"
#include "datastore/ImportTexts.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"

namespace vesk {

TeamArchive::TeamArchive(const QString &fileName, const QString &formatName, int mode)
    : Archive(fileName, GetArchiveFormatFileName(formatName, akTeams), rkTeam)
{
    m_convertor = std::make_unique<TeamRecordConvertor>(m_provider->Definition(), mode);
}

void ImportTeams(const QString &fileName)
{
    TeamArchive archive(fileName, VeskConfig.TeamArchiveFormat);
    TImportTextWatch watch;
    archive.ImportRecords();
    SayImportTexts(watch, GetLangText(QStringLiteral("Import ukončen"), QStringLiteral("Import has finished")));
}

void ExportTeams(const std::vector<qint64> &teamIds, const QString &fileName)
{
    // A copy, because PrepareArchiveExport takes the name by reference; when it returns false, no
    // archive is opened.
    QString target = fileName;
    if (!PrepareArchiveExport(VeskConfig.TeamArchiveFormat, GetLangText(QStringLiteral("Exportovat štafety"), QStringLiteral("Export teams")), target))
        return;
    TeamArchive archive(target, VeskConfig.TeamArchiveFormat);
    archive.ExportRecords(teamIds);
}

} // namespace vesk
