/*
 * Connects the club archive to the event's clubs, with a clubArchive made for each operation.
 * Look-ups of one club go through CheckClubArchive, which completes the shared VeskConfig settings
 * and may ask the user, and then hand the found line's convertor to a callback. The two whole-file
 * updates skip that check: they take the file from the caller and only the format from VeskConfig.
 */
#include "archives/ClubArchive.h"

#include "archives/ClubRecordConvertor.h"
#include "datastore/ImportTexts.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QFileInfo>

namespace vesk {

clubArchive::clubArchive(const QString &fileName, const QString &formatName, int mode)
    : Archive(fileName, GetArchiveFormatFileName(formatName, akClubs), rkClub)
{
    // The convertor keeps a reference to the provider's definition, so the provider must exist
    // first and must not be exchanged while the convertor is in use.
    m_convertor = std::make_unique<ClubRecordConvertor>(m_provider->Definition(), mode);
}

namespace {

// The name is tested first because GetArchiveFormatFileName raises on an invalid one; a bad
// setting thus reads as a missing format.
bool clubFormatExists()
{
    return IsValidArchiveFormatName(VeskConfig.ClubArchiveFormat)
        && QFileInfo(GetArchiveFormatFileName(VeskConfig.ClubArchiveFormat, akClubs)).isFile();
}

bool clubArchiveUsable()
{
    return !VeskConfig.ClubArchiveFile.isEmpty() && !VeskConfig.ClubArchiveFormat.isEmpty()
        && QFileInfo(VeskConfig.ClubArchiveFile).isFile() && clubFormatExists();
}

} // namespace

bool CheckClubArchive(bool ask)
{
    // Only what is missing gets its default: a chosen archive file stays
    // when just the format is empty.
    if (VeskConfig.ClubArchiveFile.isEmpty())
        VeskConfig.ClubArchiveFile = GetImportFolder() + QStringLiteral("/CLUBS.CSV");
    if (VeskConfig.ClubArchiveFormat.isEmpty())
        VeskConfig.ClubArchiveFormat = QStringLiteral("clubs_csv");
    // Taken before any question is asked, and returned unchanged on every path below. Even after a
    // successful choice the caller still gets false.
    const bool usable = clubArchiveUsable();
    if (usable || !ask)
        return usable;
    if (MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Není vybrán archive oddílu a/nebo jeho formát. Chcete je vybrat nyní?"),
                                 QStringLiteral("Club archive and/or its format has not been selected. Do you want to "
                                                "select them now?")),
                     mtWarning, mbYes | mbNo)
        != mrYes)
        return usable;
    // A file that exists is kept, so a user who lacks only the format is not asked for the file
    // again.
    if (VeskConfig.ClubArchiveFile.isEmpty() || !QFileInfo(VeskConfig.ClubArchiveFile).isFile()) {
        QString chosen;
        if (!ExecuteFileDialog(GetLangText(QStringLiteral("Vybrat archiv oddílů"), QStringLiteral("Select clubs archive")),
                               chosen, GetArchiveFileFilter(), GetImportFolder(), false)
            || chosen.isEmpty())
            return usable;
        VeskConfig.ClubArchiveFile = chosen;
        // Saved only after a file was chosen; cancelling the dialog leaves before this point.
        WriteVeskConfig();
    }
    if (!clubFormatExists())
        ShowEventAdminOptionsFromArchives(1);
    return usable;
}

namespace {
// Runs use on the convertor positioned on the club archive's line whose field
// name holds value; false when the archive is not usable or has no such line.
template <class Use> bool OnClubInArchive(const QString &name, const QString &value, Use use)
{
    if (!CheckClubArchive(true))
        return false;
    // Set after the check, so its questions do not appear under a wait cursor.
    TArchiveWaitCursor wait;
    clubArchive archive(VeskConfig.ClubArchiveFile, VeskConfig.ClubArchiveFormat);
    if (!archive.FindByField(name, value))
        return false;
    // The cast holds because the clubArchive constructor installs a ClubRecordConvertor. The
    // convertor dies with the archive on return, so the callback must copy what it wants to keep.
    use(*static_cast<ClubRecordConvertor *>(archive.Convertor()));
    return true;
}
} // namespace

bool FindClubInArchive(const QString &name, const QString &value, TClubArchiveRecord &record)
{
    // The record is assigned only when a line was found; otherwise the caller's values stay.
    return OnClubInArchive(name, value, [&](ClubRecordConvertor &c) { record = c.Current; });
}

bool FillClubFromArchive(const QString &shortName)
{
    // Created before the look-up so that it is there when StoreClub reports an e-mail address too
    // long for its field.
    TImportTextWatch watch;
    // Overwriting is on, so an empty archive value also replaces what the form held. Only ClubBuf
    // changes; no record is written here.
    const bool found =
        OnClubInArchive(QStringLiteral("clubShort"), shortName, [](ClubRecordConvertor &c) { c.StoreClub(true); });
    SayImportTexts(watch, GetLangText(QStringLiteral("Oddíl %1 z archivu oddílů"), QStringLiteral("Club %1 from the club archive"))
                              .arg(shortName));
    return found;
}

void UpdateClubsFromArchive(const QString &fileName)
{
    // An empty or invalid format setting raises EArchiveError here, before any club is touched.
    clubArchive archive(fileName, VeskConfig.ClubArchiveFormat);
    TImportTextWatch watch;
    archive.UpdateRecords();
    SayImportTexts(watch, GetLangText(QStringLiteral("Import ukončen"), QStringLiteral("Import has finished")));
}

void UpdateClubArchive(const QString &fileName, int mergeMode)
{
    clubArchive archive(fileName, VeskConfig.ClubArchiveFormat);
    archive.UpdateFromEvent(mergeMode);
}

} // namespace vesk
