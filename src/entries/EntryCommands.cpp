/*
 * Carries out the import, update, export and archive commands of the entries by asking the user,
 * checking the configured layout and handing the chosen file or keys on. The real work mostly lies
 * behind the functions in EntriesPorts; the IOF XML list goes to ImportIofXmlEntries instead.
 * Imports run inside a TImportFolder, which switches the current folder and puts it back.
 * TakeArchiveRowIntoCompetitor and ReadStartSequence edit records themselves: they change the
 * shared CompetitorBuf and RunBuf, and a change is stored only by the WriteRecordInPlace that
 * follows it, so the right records must be loaded first.
 */
#include "entries/EntryCommands.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/EntryImport.h"
#include "entries/ZavGridRules.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "entries/EntriesPorts.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {


namespace {

// Any result other than mrYes counts as no, so a caller goes on without the optional step.
bool AskYes(const QString &czech, const QString &english)
{
    return MyMessageDlg(QString(), GetLangText(czech, english), mtConfirmation, mbYes | mbNo) == mrYes;
}

// The message of a missing layout and the import page of the options.
void MissingLayout(const QString &czech, const QString &english)
{
    MyMessageDlg(QString(), GetLangText(czech, english), mtInformation, mbOK);
    // Calling an empty std::function throws std::bad_function_call, so this port, like the others
    // used below, is tested before the call. Without it the user still gets the message.
    if (EntriesPorts.ShowEventAdminOptions)
        EntriesPorts.ShowEventAdminOptions(1);
}

void MissingPersonImportLayout()
{
    MissingLayout(QStringLiteral("Není nastaven formát importu"), QStringLiteral("Import format has not been selected"));
}

void MissingTeamLayout()
{
    MissingLayout(QStringLiteral("Není nastaven formát importu štafet"),
                  QStringLiteral("Team import format has not been selected"));
}

void MissingPersonLayout()
{
    MissingLayout(QStringLiteral("Není nastaven formát importu závodníků"),
                  QStringLiteral("Competitors Import format has not been selected"));
}

// With no filter port set, the dialogs fall back to offering all files.
QString ArchiveFilter()
{
    return EntriesPorts.ArchiveFileFilter ? EntriesPorts.ArchiveFileFilter() : QStringLiteral("*.*|*.*");
}

// The file dialog in the import folder; empty when cancelled or missing.
QString ChooseImportFile(const QString &czech, const QString &english)
{
    // Cancelling and picking a name that does not exist both give an empty string, so callers need
    // one isEmpty test. They create a TImportFolder first, which makes the import folder before
    // the dialog opens in it.
    QString file;
    if (!ExecuteFileDialog(GetLangText(czech, english), file, ArchiveFilter(), GetImportFolder(), false))
        return QString();
    return QFileInfo::exists(file) ? file : QString();
}

// The import folder is the current folder while the import runs.
class TImportFolder {
public:
    // The old folder is stored in the initialiser list, before the body changes it; taken any
    // later, the destructor would return to the import folder itself.
    TImportFolder() : m_previous(QDir::currentPath())
    {
        const QString folder = GetImportFolder();
        // QDir::setCurrent fails for a folder that does not exist, so the path is made first.
        QDir().mkpath(folder);
        QDir::setCurrent(folder);
    }
    ~TImportFolder() { QDir::setCurrent(m_previous); }
    // A copy would put the folder back a second time when destroyed, perhaps after other code had
    // changed it, so copying is ruled out.
    TImportFolder(const TImportFolder &) = delete;
    TImportFolder &operator=(const TImportFolder &) = delete;

private:
    QString m_previous;
};

// The run of that key and its competitor, both in place.
bool LoadRunAndCompetitor(qint64 runKey)
{
    // The order matters: the run must be found and read before its CompetitorId can be taken from
    // RunBuf, and that ID must be above 0 before the competitor is loaded. On false the buffers
    // may already have changed, so callers must not use or write them.
    if (runKey <= 0 || FindRecord(rkRun, runKey) <= 0)
        return false;
    ReadRecordInPlace(rkRun);
    const qint32 competitorId = GetU16(RunBuf, RunField::CompetitorId);
    return competitorId > 0 && LoadRecordInPlace(rkCompetitor, competitorId) && !IsRecordDeleted(rkCompetitor);
}

} // namespace

// Goes through its questions first and touches the entries only once a file is chosen. A missing
// layout or an empty file choice ends it with false.
bool ImportEntries(int pageMode)
{
    const bool iofXml =
        pageMode == epSingle && AskYes(QStringLiteral("Importovat IOF XML (UTF-8)?"), QStringLiteral("Import IOF XML (UTF-8)?"));
    if (!iofXml) {
        // A relay stage needs the team layout and other stages the person layout. The IOF XML
        // import needs neither, because its reader looks for fixed element names.
        const bool relay = StageRelay(CurrentStage);
        if (!relay && VeskConfig.PersonArchiveFormat.isEmpty()) {
            MissingPersonImportLayout();
            return false;
        }
        if (relay && VeskConfig.TeamArchiveFormat.isEmpty()) {
            MissingTeamLayout();
            return false;
        }
    }
    // The question comes before the import, so the saved event holds none of the new entries. The
    // && chain asks first and saves only after a yes.
    if (AskYes(QStringLiteral("Uložit data, aby je bylo možné po importu vrátit?"),
               QStringLiteral("Save data to be able to return data after import?")) &&
        EntriesPorts.SaveEvent)
        EntriesPorts.SaveEvent();
    const bool fees = AskYes(QStringLiteral("Přepočítat vklady po importu dat?"),
                             QStringLiteral("Calculate entry fees after import data?"));
    bool imported = false;
    {
        // The inner block limits the life of this object: the previous folder is current again
        // before the report below runs, and also when an empty file choice returns early.
        const TImportFolder folder;
        if (pageMode == epSingle) {
            const QString file = ChooseImportFile(QStringLiteral("Import závodníků"), QStringLiteral("Import competitors"));
            if (file.isEmpty())
                return false;
            if (iofXml)
                ImportIofXmlEntries(file);
            else if (EntriesPorts.ImportPersons)
                EntriesPorts.ImportPersons(file);
            if (EntriesPorts.DuplicatesReport)
                EntriesPorts.DuplicatesReport();
        } else {
            const QString file = ChooseImportFile(QStringLiteral("Import štafet"), QStringLiteral("Import teams"));
            if (file.isEmpty())
                return false;
            if (EntriesPorts.ImportTeams)
                EntriesPorts.ImportTeams(file);
        }
        imported = true;
    }
    if (fees && EntriesPorts.AllClubsStartListReport)
        EntriesPorts.AllClubsStartListReport();
    return imported;
}

// Only the individual page has a registration update. On the team page nothing is asked or changed
// and the result is true; false means that no file was chosen.
bool UpdateEntriesByKey(int pageMode)
{
    if (pageMode != epSingle)
        return true;
    const TImportFolder folder;
    const QString file = ChooseImportFile(QStringLiteral("Import závodníků"), QStringLiteral("Import competitors"));
    if (file.isEmpty())
        return false;
    if (EntriesPorts.ImportPersonRegistrations)
        EntriesPorts.ImportPersonRegistrations(file);
    return true;
}

void ExportEntries(int pageMode, const QList<qint64> &runKeys, const QList<qint64> &legRunKeys,
                   const QList<qint64> &teamIds)
{
    // Shared by the individual page and the relay legs, since both export runs in the person
    // layout. The layout is checked here, so neither path can reach the export without one.
    const auto exportRuns = [](const QList<qint64> &keys) {
        if (VeskConfig.PersonArchiveFormat.isEmpty()) {
            MissingPersonLayout();
            return;
        }
        if (EntriesPorts.ExportCompetitors)
            EntriesPorts.ExportCompetitors(keys);
    };
    if (pageMode == epSingle) {
        exportRuns(runKeys);
        return;
    }
    const QString legs = GetLangText(QStringLiteral("Úseky"), QStringLiteral("Legs"));
    const QString teams = GetLangText(QStringLiteral("Štafety"), QStringLiteral("Teams"));
    // The answer is compared with the same translated text that was offered, so the choice works
    // in either language. Without the list port the teams are exported.
    const QString answer = EntriesPorts.SelectTextFromList
                               ? EntriesPorts.SelectTextFromList(GetLangText(QStringLiteral("Typ exportu"),
                                                                              QStringLiteral("Export type")),
                                                                  {legs, teams})
                               : teams;
    if (answer == legs) {
        exportRuns(legRunKeys);
        return;
    }
    if (VeskConfig.TeamArchiveFormat.isEmpty()) {
        MissingTeamLayout();
        return;
    }
    if (EntriesPorts.ExportTeams)
        EntriesPorts.ExportTeams(teamIds);
}

bool ChooseCompetitorsArchive(QString &fileName)
{
    // The dialog works on a copy, so cancelling leaves the caller's file name and the
    // configuration as they were.
    QString file = fileName;
    if (!ExecuteFileDialog(GetLangText(QStringLiteral("Vyber archiv závodníků"), QStringLiteral("Select competitors archive")),
                           file, ArchiveFilter(), QFileInfo(fileName).absolutePath(), false))
        return false;
    fileName = file;
    VeskConfig.PersonArchiveFile = file;
    WriteVeskConfig();
    return true;
}

// Expects the wanted competitor and run in CompetitorBuf and RunBuf. Each field is tested by
// itself, so a value already there wins: card 0 takes the archive's 7001, while card 512 stays
// 512. A club or class the event lacks is not created; the field then stays 0.
void TakeArchiveRowIntoCompetitor(const TPersonArchiveRecord &person)
{
    if (GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed().isEmpty())
        SetText(CompetitorBuf, CompetitorField::Name, 40, person.fullName.left(40));
    if (GetU16(CompetitorBuf, CompetitorField::ClubId) == 0 && !person.clubShort.isEmpty()) {
        const TKeepBuffer club(rkClub);
        const qint32 id = FindClubByShortName(person.clubShort);
        if (id > 0)
            SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(id));
    }
    if (GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed().isEmpty())
        SetText(CompetitorBuf, CompetitorField::NatCode, 10, person.nationalCode.left(10));
    // The isEmpty test also protects at(0), which needs at least one character.
    if (GetI32(CompetitorBuf, CompetitorField::Licence) == 7 && !person.licence.isEmpty())
        SetI32(CompetitorBuf, CompetitorField::Licence, LicenceLetterToCode(person.licence.at(0)));
    WriteRecordInPlace(rkCompetitor);
    if (GetI32(RunBuf, RunField::CardNo) == 0)
        SetI32(RunBuf, RunField::CardNo, person.eCard);
    if (GetU16(RunBuf, RunField::ClassId) == 0 && !person.className.isEmpty()) {
        const TKeepBuffer cls(rkClass);
        const qint32 id = FindClassByName(person.className);
        if (id > 0)
            SetU16(RunBuf, RunField::ClassId, quint16(id));
    }
    WriteRecordInPlace(rkRun);
}

// The class name only has to exist and gives the progress its title. The runs handled are exactly
// those in runKeys, and they are not compared with the class.
bool ReadStartSequence(const QString &className, const QList<qint64> &runKeys)
{
    const bool sequence = AskYes(QStringLiteral("Načíst startovní pořadí?"), QStringLiteral("Read start sequence?"));
    const bool numbers = AskYes(QStringLiteral("Načíst startovní čísla?"), QStringLiteral("Read start numbers?"));
    const bool place = AskYes(QStringLiteral("Načíst umístění v rankingu?"), QStringLiteral("Read ranking place?"));
    const bool points = AskYes(QStringLiteral("Načíst body rankingu?"), QStringLiteral("Read ranking points?"));
    if (FindClassByName(className) <= 0)
        return false;
    ProgressStart(GetLangText(QStringLiteral("Načítám start. pořadí "), QStringLiteral("Reading start seq. ")) + className,
                  int(runKeys.size()));
    TProgressGuard progress;
    int step = 0;
    for (const qint64 runKey : runKeys) {
        // Counted before the checks, so runs that are passed over still move the progress on.
        ProgressStep(++step);
        if (!LoadRunAndCompetitor(runKey))
            continue;
        const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
        // A competitor without a club is looked up with an empty club short name.
        const QString clubShort = clubId > 0 ? ClubShortNameText(clubId) : QString();
        const QString natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed();
        // A fresh record for each run keeps values of the person found before from reaching this
        // one.
        TPersonArchiveRecord person;
        if (!EntriesPorts.FindPersonInArchive ||
            !EntriesPorts.FindPersonInArchive(QStringLiteral("clubShort"), QStringLiteral("nationalCode"), clubShort, person, natCode))
            continue;
        // The look-up may have moved the cursors: the run and its competitor again.
        if (!LoadRunAndCompetitor(runKey))
            continue;
        if (sequence)
            SetI32(RunBuf, RunField::StartSeq, person.startSequence);
        if (numbers)
            SetStartNoText(person.bibNumber);
        if (sequence || numbers)
            WriteRecordInPlace(rkRun);
        // The bounds keep the value within 16 bits: -3 becomes 0 and 70000 becomes 65535. A bare
        // cast would turn 70000 into 4464.
        if (place)
            SetU16(CompetitorBuf, CompetitorField::Ranking, quint16(qBound(0, person.rankingNumber, 65535)));
        if (points)
            tablesupport::SetDouble(CompetitorBuf, CompetitorField::RankPoints, person.rankingKoef);
        // Start numbers kept with the competitor are written with it.
        if (place || points || (numbers && StartNoPerCompetitor()))
            WriteRecordInPlace(rkCompetitor);
    }
    return true;
}

} // namespace vesk
