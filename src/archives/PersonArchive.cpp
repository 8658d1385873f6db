/*
 * Ties the configured person archive and its format to the operations the program offers on
 * persons. Each function builds a short-lived PersonArchive, whose base class holds the provider
 * and the convertor, and runs a single pass through it. Imports and exports use the file the
 * caller names, while the lookup uses the configured one; the format comes from the configuration
 * throughout.
 */
#include "archives/PersonArchive.h"

#include "archives/PersonRecordConvertor.h"
#include "datastore/ImportTexts.h"
#include "datastore/TypedFilesUndo.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"

#include <QFileInfo>

namespace vesk {

PersonArchive::PersonArchive(const QString &fileName, const QString &formatName, bool currentStageOnly)
    : Archive(fileName, GetArchiveFormatFileName(formatName, akPersons), rkRun)
{
    // The convertor is built from the provider's definition, so the base class must have set up
    // the provider first.
    m_convertor = std::make_unique<PersonRecordConvertor>(m_provider->Definition(), currentStageOnly);
}

bool CheckPersonArchive()
{
    // The format name is checked before a path is built from it. The isFile tests below also turn
    // down a directory of the right name.
    if (VeskConfig.PersonArchiveFile.isEmpty() || !IsValidArchiveFormatName(VeskConfig.PersonArchiveFormat))
        return false;
    return QFileInfo(VeskConfig.PersonArchiveFile).isFile()
        && QFileInfo(GetArchiveFormatFileName(VeskConfig.PersonArchiveFormat, akPersons)).isFile();
}

bool FindPersonInArchive(const QString &name1, const QString &name2, const QString &value1, const QString &value2,
                         TPersonArchiveRecord &record)
{
    if (!CheckPersonArchive())
        return false;
    TArchiveWaitCursor wait;
    PersonArchive archive(VeskConfig.PersonArchiveFile, VeskConfig.PersonArchiveFormat, true);
    const bool found = name2.isEmpty() ? archive.FindByField(name1, value1)
                                       : archive.FindByFields(name1, name2, value1, value2);
    // The cast holds because the PersonArchive constructor installs exactly this convertor. The
    // record is copied out since the archive ends with this function; without a match the caller's
    // record is left untouched.
    if (found)
        record = static_cast<PersonRecordConvertor *>(archive.Convertor())->Current;
    return found;
}

bool FindPersonInArchiveByField(const QString &name, const QString &value, TPersonArchiveRecord &record)
{
    return FindPersonInArchive(name, QString(), value, QString(), record);
}

void ImportPersons(const QString &fileName)
{
    PersonArchive archive(fileName, VeskConfig.PersonArchiveFormat, false);
    // Set up before the import starts, since the closing message is made from what it saw.
    TImportTextWatch watch;
    // All or nothing: an error half-way (a full disk) leaves the event as it was.
    if (RunWholeImport({rkClass, rkClub, rkCompetitor, rkRun, rkTeam}, [&archive] { archive.ImportRecords(); },
                       [&archive] { return archive.Provider().RecordsDone(); }))
        SayImportTexts(watch, GetLangText(QStringLiteral("Import ukončen"), QStringLiteral("Import has finished")));
}

void ImportPersonRegistrations(const QString &fileName)
{
    PersonArchive archive(fileName, VeskConfig.PersonArchiveFormat, false);
    TImportTextWatch watch;
    archive.UpdateRecords();
    SayImportTexts(watch, GetLangText(QStringLiteral("Import ukončen"), QStringLiteral("Import has finished")));
}

void ExportCompetitors(const std::vector<qint64> &runKeys, const QString &fileName)
{
    // A copy, because PrepareArchiveExport may fill in the name; when it returns false nothing is
    // opened or written.
    QString target = fileName;
    if (!PrepareArchiveExport(VeskConfig.PersonArchiveFormat,
                              GetLangText(QStringLiteral("Exportovat závodníky"), QStringLiteral("Export competitors")),
                              target))
        return;
    PersonArchive archive(target, VeskConfig.PersonArchiveFormat, true);
    archive.ExportRecords(runKeys);
}

void UpdatePersonArchive(const QString &fileName, int mergeMode)
{
    PersonArchive archive(fileName, VeskConfig.PersonArchiveFormat, false);
    archive.UpdateFromEvent(mergeMode);
}

} // namespace vesk
