/*
 * Carries person lines into the event's tables and back through the member Current. On import the
 * classes and the club are found or made first, because the competitor and its runs store their
 * IDs; an update looks for the competitor first and makes a class or club only once it has one.
 * The other direction starts from the run or competitor already in its buffer and fills Current
 * from there. The table buffers are global and hold one record each, so a load replaces what was
 * there, and much of the order of steps below follows from that. The lookup cache belongs to the
 * convertor and spans the lines of one operation.
 */
#include "archives/PersonRecordConvertor.h"

#include "archives/Archive.h"
#include "archives/ArchiveValues.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "archives/ArchivesPorts.h"

#include <QLocale>

namespace vesk {

std::function<QString(const QString &countryName)> DefaultGetCountryShort()
{
    // The outcome of the lookup is not tested: the text starts empty and is returned as the call
    // left it.
    return [](const QString &countryName) {
    QString code;
    FindInCountryArchive(QStringLiteral("countryName"), countryName, QStringLiteral("countryShort"), code);
    return code;
};
}
std::function<QString(const QString &countryShort)> DefaultGetCountryName()
{
    return [](const QString &countryShort) {
    QString name;
    FindInCountryArchive(QStringLiteral("countryShort"), countryShort, QStringLiteral("countryName"), name);
    return name;
};
}

QString GetCountryShort(const QString &countryName)
{
    // Without a hook installed the answer is empty text, which AppendArchiveClub takes as "go on
    // to the default country".
    return ArchivesPorts.GetCountryShort ? ArchivesPorts.GetCountryShort(countryName) : QString();
}

QString GetCountryName(const QString &countryShort)
{
    return ArchivesPorts.GetCountryName ? ArchivesPorts.GetCountryName(countryShort) : QString();
}

namespace {

// Entry fee type of competitors taken from an archive.
constexpr int ArchiveEntryFeeType = 2;

// Gives an inclusive range that is never empty. Both ends are held to 1..MaxArchiveStages, so they
// can index the per-stage arrays directly: an event of 12 stages gives 1..10, and a stage count of
// 0 still gives 1..1.
void stageRange(bool currentStageOnly, int &first, int &last)
{
    if (currentStageOnly) {
        first = last = qBound(1, CurrentStage, MaxArchiveStages);
        return;
    }
    first = 1;
    last = qBound(1, StageCount(), MaxArchiveStages);
}

// The short name and the name of the record's club as the operation keeps
// them apart (cut to their fields, numbered when another name has them).
std::pair<QString, QString> clubKeys(const TPersonArchiveRecord &r, TArchiveLookupCache &cache)
{
    // An empty text is not passed to Key and stays empty, which findClub reads as nothing to
    // search by.
    return {r.clubShort.isEmpty() ? QString() : cache.clubShortNames.Key(r.clubShort),
            r.clubName.isEmpty() ? QString() : cache.clubNames.Key(r.clubName)};
}

// The club of the record by short name, then by name; 0 when neither is
// given, -1 when the event has no such club.
qint32 findClub(const TPersonArchiveRecord &r, TArchiveLookupCache &cache)
{
    // The two failures must stay apart: 0 means the line names no club and none may be made, -1
    // means it names one that is still to be made.
    if (r.clubShort.isEmpty() && r.clubName.isEmpty())
        return 0;
    const auto [shortName, name] = clubKeys(r, cache);
    // A hit by short name decides, even if the long name would lead to another club.
    if (!shortName.isEmpty()) {
        const qint32 id = FindClubByShortName(shortName);
        if (id >= 1)
            return id;
    }
    if (!name.isEmpty()) {
        const qint32 id = FindClubByName(name);
        if (id >= 1)
            return id;
    }
    return -1;
}

qint32 ensureClubUncached(const TPersonArchiveRecord &r, TArchiveLookupCache &cache)
{
    // Zero counts as settled here, so a line without a club does not append one.
    const qint32 found = findClub(r, cache);
    if (found >= 0)
        return found;
    const auto [shortName, name] = clubKeys(r, cache);
    return AppendArchiveClub(shortName, name, r.countryShort, r.countryName);
}

qint32 ensureClub(const TPersonArchiveRecord &r, TArchiveLookupCache &cache)
{
    // The zero character keeps the two parts apart: without it "AB" with "C" and "A" with "BC"
    // would share one key. The key holds the texts as the line gave them, not the cut names.
    const QString key = r.clubShort + QChar(0) + r.clubName;
    const auto it = cache.clubs.find(key);
    if (it != cache.clubs.end())
        return it->second;
    const qint32 id = ensureClubUncached(r, cache);
    // A club made without a short name is made again for the next such line.
    if (!r.clubShort.isEmpty())
        cache.clubs.emplace(key, id);
    return id;
}

// A time of an archive line that a run can hold: above 0 and below the
// result states.
bool isRunTime(double t)
{
    return t > 0 && t < FirstResultState;
}

// Packs a result text; false for text that is no time (a status word).
bool resultTime(const QString &text, TPackedTime &p)
{
    bool ok = false;
    // The C locale expects a decimal point whatever the user's settings are. Empty text fails the
    // conversion too.
    const double t = QLocale::c().toDouble(text, &ok);
    // The negated range also turns away a NaN, for which every comparison is false. Zero passes
    // here, unlike in isRunTime. The packed time is left untouched on failure.
    if (!ok || !(t >= 0 && t < FirstResultState))
        return false;
    RealToPackedTime(p, t);
    return true;
}

bool hasField(const ArchiveDefinition &d, const QString &name)
{
    for (const TArchiveField &f : d.FieldList)
        if (f.name == name)
            return true;
    return false;
}

// The class into ClassBuf as the entry fee reads it (cleared when there is
// none), kept for the operation.
bool loadClass(TArchiveLookupCache &cache, qint32 classId)
{
    // A class that was not found is remembered as an empty vector, so asking for it again costs no
    // table read either.
    const auto it = cache.classRecords.find(classId);
    if (it == cache.classRecords.end()) {
        // The load must come before the deleted test, which looks at the record just loaded.
        const bool found = classId > 0 && LoadRecord(rkClass, classId) && !IsRecordDeleted(rkClass);
        if (!found)
            ClearRecord(rkClass);
        cache.classRecords.emplace(classId, found ? std::vector<quint8>(ClassBuf, ClassBuf + ClassBufSize)
                                                    : std::vector<quint8>());
        return found;
    }
    if (it->second.empty()) {
        ClearRecord(rkClass);
        return false;
    }
    // On a hit the stored bytes go back into ClassBuf, so the fee calculation finds them where a
    // load would have put them.
    std::copy(it->second.begin(), it->second.end(), ClassBuf);
    return true;
}

// The entry fee of a new competitor booked to its club, from its runs of
// stage 1.. as they were made instead of read back.
void bookEntryFee(TArchiveLookupCache &cache, qint32 id, qint32 clubId, qint32 classId,
                  const std::vector<std::array<quint8, RunBufSize>> &runs)
{
    // Without a club there is no account to book to.
    if (clubId == 0)
        return;
    // No class means no fee to work out; the club is still booked, with an amount of 0.
    if (classId == 0) {
        TransferClubFees(clubId, 0, 0, 0);
        return;
    }
    const int stages = int(runs.size());
    // The run lookup below overwrites RunBuf, so its content is saved here and put back once the
    // fee is known. ClassBuf is not saved and may hold another class afterwards.
    std::array<quint8, RunBufSize> run{};
    std::copy(RunBuf, RunBuf + RunBufSize, run.begin());
    TFeeLookups lookups;
    lookups.Competitor = [id](qint32 c) {
        // The table is read only if CompetitorBuf does not already hold the competitor asked for.
        return (c == id && GetU16(CompetitorBuf, CompetitorField::Id) == id) || LoadCompetitor(c, false);
    };
    lookups.Run = [&](int s, int teamId, int leg, qint32 c) {
        // Only the new competitor's own runs, without team and leg, come from memory. With three
        // runs given, stage 2 is served from runs[1], while stage 4 or another competitor goes to
        // the table. The tables already hold the line's classes by now, so reading the own runs
        // back could give a different fee.
        if (teamId != 0 || leg != 0 || c != id || s < 1 || s > stages)
            return LoadRunByParts(s, teamId, leg, c);
        std::copy(runs[size_t(s - 1)].begin(), runs[size_t(s - 1)].end(), RunBuf);
        return true;
    };
    lookups.Class = [&cache](int c) { return loadClass(cache, c); };
    const double fee = ZjistiVklad(id, lookups);
    std::copy(run.begin(), run.end(), RunBuf);
    TransferClubFees(clubId, 0, 0, fee);
}

} // namespace

qint32 EnsureArchiveClass(const QString &className, TArchiveLookupCache *cache)
{
    // With a cache the name goes through Key first, so the search, the new record and the cache
    // entry all use the same text.
    const QString name = cache ? cache->classNames.Key(className) : className;
    if (cache) {
        // A hit returns the ID alone and leaves ClassBuf as it was, so a caller that needs the
        // class data must load it.
        const auto it = cache->classes.find(name);
        if (it != cache->classes.end())
            return it->second;
    }
    qint32 id = FindClassByName(name);
    if (id > 0) {
        LoadRecord(rkClass, id);
    } else {
        // Clearing sets the defaults and has to come before the name is written, or it would wipe
        // it.
        ClearClassRecord();
        SetText(ClassBuf, ClassField::Name, ClassNameChars, name);
        AppendRecord(rkClass);
        id = GetRecordId(rkClass);
        // An ID remembered as having no class may be the one just given out, so the stored class
        // records are dropped. The name to ID entries stay valid.
        if (cache)
            cache->classRecords.clear();
    }
    if (cache)
        cache->classes.emplace(name, id);
    return id;
}

qint32 AppendArchiveClub(const QString &shortName, const QString &name, const QString &countryShort,
                         const QString &countryName)
{
    // The ID is predicted before the record exists, because the short name may have to contain it.
    const qint32 newId = MaxRecordNo(rkClub) + 1;
    // A club without a short name takes its new ID, or one of its own when
    // another club has that already.
    QString shortText = shortName;
    // With 41 as the highest record number the club is called "42". If another club already has
    // that short name, a unique one is derived from the club's name, or from "42" if there is no
    // name.
    if (shortText.isEmpty())
        shortText = FindClubByShortName(QString::number(newId)) > 0 ? UniqueClubShortName(name.isEmpty() ? QString::number(newId) : name)
                                                                    : QString::number(newId);
    ClearClubRecord();
    SetText(ClubBuf, ClubField::ShortName, 10, shortText);
    SetText(ClubBuf, ClubField::Name, 40, name.isEmpty() ? shortText : name);
    // The first source that gives text wins: the code on the line, the country archive by name,
    // then the configured default. Trimming makes a code of blanks count as missing.
    QString country = countryShort.trimmed();
    if (country.isEmpty() && !countryName.isEmpty())
        country = GetCountryShort(countryName).trimmed();
    if (country.isEmpty())
        country = VeskConfig.DefaultCountry;
    SetText(ClubBuf, ClubField::Country, 3, country);
    AppendRecord(rkClub);
    const qint32 id = GetRecordId(rkClub);
    // If the append leaves no usable ID in the buffer, the highest record number is taken as the
    // new club's.
    return id > 0 ? id : MaxRecordNo(rkClub);
}

void EnsureClassesAndClub(const TPersonArchiveRecord &record, TStageClassIds &classIds, qint32 &clubId,
                          const QString &noEntry, bool hasStageClasses, bool currentStageOnly,
                          TArchiveLookupCache *cache)
{
    // Stages outside the range keep 0, which means no start.
    classIds.fill(0);
    int first = 1;
    int last = 1;
    stageRange(currentStageOnly, first, last);
    for (int s = first; s <= last; ++s) {
        // A layout without stage columns gives its one class to every stage of the range.
        const QString &name = hasStageClasses ? record.stageClass[size_t(s)] : record.className;
        // The no-entry text counts only for stage columns when all stages are imported. Such a
        // stage keeps ID 0 and no class of that name is made.
        if (hasStageClasses && !currentStageOnly && name == noEntry)
            continue;
        classIds[size_t(s)] = EnsureArchiveClass(name, cache);
    }
    // The club lookup needs a cache for its name keys, so a caller without one gets a cache that
    // lasts for this call. The classes above are then looked up without any.
    TArchiveLookupCache own;
    clubId = ensureClub(record, cache ? *cache : own);
}

PersonRecordConvertor::PersonRecordConvertor(const ArchiveDefinition &definition, bool currentStageOnly)
    : TArchiveRecordListConvertor(definition), CurrentStageOnly(currentStageOnly)
{
    // "className1" alone decides: a layout that has only higher stage columns is treated as having
    // one class for all stages.
    HasStageClasses = hasField(definition, QStringLiteral("className1"));
    m_hasRentedColumn = hasField(definition, QStringLiteral("rentedECard"));
}

int PersonRecordConvertor::firstStage() const
{
    int first = 1;
    int last = 1;
    stageRange(CurrentStageOnly, first, last);
    return first;
}

int PersonRecordConvertor::lastStage() const
{
    int first = 1;
    int last = 1;
    stageRange(CurrentStageOnly, first, last);
    return last;
}

void PersonRecordConvertor::SetItems(const TItemList &items)
{
    // PersonRecordFromItems sets only what the line carries, so without this reset a missing
    // column would keep the value of the person before.
    Current = {};
    PersonRecordFromItems(items, Current);
}

TItemList PersonRecordConvertor::GetItems()
{
    return PersonRecordToItems(Current, Definition());
}

// Changes CompetitorBuf only; the caller loads the record before and writes it after. An empty or
// zero value on the line leaves the stored one alone, so an update cannot blank a field by
// accident of the layout.
void PersonRecordConvertor::StoreCompetitor(qint32 clubId)
{
    const TPersonArchiveRecord &r = Current;
    // A name read from a "fullName" column ends in a blank, and a line
    // without name columns holds a blank alone.
    const QString name = OneLineText(r.fullName).trimmed();
    if (!name.isEmpty())
        SetText(CompetitorBuf, CompetitorField::Name, 40, name);
    if (clubId != 0)
        SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
    if (!r.nationalCode.isEmpty())
        SetText(CompetitorBuf, CompetitorField::NatCode, 10, r.nationalCode);
    if (!r.user.isEmpty())
        SetText(CompetitorBuf, CompetitorField::User1, 10, r.user);
    if (!r.wre.isEmpty())
        SetText(CompetitorBuf, CompetitorField::Iof, 10, r.wre);
    // The field has 16 bits, so the value is held to its range instead of wrapping: 70000 is
    // stored as 65535 and a negative number as 0.
    if (r.rankingNumber != 0)
        SetU16(CompetitorBuf, CompetitorField::Ranking, quint16(qBound(0, r.rankingNumber, 65535)));
    if (r.rankingKoef != 0)
        tablesupport::SetDouble(CompetitorBuf, CompetitorField::RankPoints, r.rankingKoef);
    // Only the first letter is coded; the test for empty text is what makes at(0) valid.
    if (!r.licence.isEmpty())
        SetI32(CompetitorBuf, CompetitorField::Licence, LicenceLetterToCode(r.licence.at(0)));
    // The start number belongs either to the competitor or to the run. StoreRun makes the opposite
    // test, so just one of the two stores it.
    if (!r.bibNumber.isEmpty() && StartNoPerCompetitor())
        SetStartNoText(r.bibNumber);
}

// Changes RunBuf only, which must already hold the run of the given stage. Class, card and the
// lent mark are set for whichever stage is passed; what follows the stage test is set for the
// current stage alone.
void PersonRecordConvertor::StoreRun(const TStageClassIds &classIds, int stage)
{
    const TPersonArchiveRecord &r = Current;
    if (stage >= 1 && stage <= MaxArchiveStages)
        SetU16(RunBuf, RunField::ClassId, quint16(classIds[size_t(stage)]));
    if (r.eCard != 0)
        SetI32(RunBuf, RunField::CardNo, r.eCard);
    // Written without a condition, so a line without this column clears the mark. storeUpdatedRun
    // relies on its own saved value to undo that.
    SetU8(RunBuf, RunField::CardLent, r.rentedECard ? 1 : 0);
    // A line has one start time, result, place and start number. Past this point they would
    // otherwise be copied into the runs of the other stages.
    if (stage != CurrentStage)
        return;
    if (r.startSequence > 0)
        SetI32(RunBuf, RunField::StartSeq, r.startSequence);
    // The start time of a line without one is 0, which fails this test and keeps the time already
    // in the run.
    if (isRunTime(r.startTime)) {
        TPackedTime p;
        RealToPackedTime(p, r.startTime);
        WritePackedTime(RunBuf, RunField::StartTime, p);
    }
    TPackedTime result;
    // A status word fails the conversion and leaves the stored run time as it is.
    if (!r.result.isEmpty() && resultTime(r.result, result))
        WritePackedTime(RunBuf, RunField::RunTime, result);
    if (!r.place.isEmpty())
        SetI32(RunBuf, RunField::Place, ArchiveInt32(r.place));
    if (!r.bibNumber.isEmpty() && !StartNoPerCompetitor())
        SetStartNoText(r.bibNumber);
}

void PersonRecordConvertor::storeStageRun(int stage, qint32 competitorId, const TStageClassIds &classIds)
{
    if (!ReadDataBackCasEtaZav(stage, competitorId)) {
        // A reused competitor may lack the run of a stage.
        StoreRunClass(stage, 0, 0, competitorId, classIds[size_t(stage)]);
        // The new run has to be read into RunBuf before the fields are set. If that fails too, the
        // stage is skipped and nothing is written.
        if (!ReadDataBackCasEtaZav(stage, competitorId))
            return;
    }
    StoreRun(classIds, stage);
    // Without a class the run stays in the table but is marked as not running. An import of the
    // current stage alone leaves the mark unchanged.
    if (classIds[size_t(stage)] == 0 && !CurrentStageOnly)
        SetU8(RunBuf, RunField::Runs, 0);
    WriteRecordInPlace(rkRun);
}

void PersonRecordConvertor::appendCompetitor(const TStageClassIds &classIds, qint32 clubId)
{
    // What AddCompetitor writes, with the line's fields at once: the runs of
    // every stage start in the class of the current stage, and the entry fee
    // booked to the club is the one of those runs, before the line sets the
    // class and the start of each stage.
    const qint32 classId = classIds[size_t(qBound(1, CurrentStage, MaxArchiveStages))];
    AppendNewRecord(rkCompetitor);
    // The ID is known only after the append; the record is then loaded so that the fields below go
    // into the row just made.
    const qint32 id = GetRecordId(rkCompetitor);
    LoadRecordInPlace(rkCompetitor, id);
    SetU16(CompetitorBuf, CompetitorField::Id, quint16(id));
    SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
    SetU16(CompetitorBuf, CompetitorField::FeeType, quint16(ArchiveEntryFeeType));
    // The name with the rest of the line's fields (a new record has none).
    StoreCompetitor(clubId);
    // The competitor is written before its runs, which refer to its ID.
    WriteRecordInPlace(rkCompetitor);

    const int stages = StageCount();
    const int first = firstStage();
    const int last = lastStage();
    // One copy per stage, with stage s at index s - 1. The lower bound keeps a negative stage
    // count from becoming a huge size.
    std::vector<std::array<quint8, RunBufSize>> feeRuns(size_t(qMax(stages, 0)));
    for (int s = 1; s <= stages; ++s) {
        const bool found = PrepareRunClass(s, 0, 0, id, classId);
        // The copy must be taken before StoreRun changes the class, because the fee is worked out
        // from the run as first prepared.
        std::copy(RunBuf, RunBuf + RunBufSize, feeRuns[size_t(s - 1)].begin());
        if (s >= first && s <= last) {
            StoreRun(classIds, s);
            if (classIds[size_t(s)] == 0 && !CurrentStageOnly)
                SetU8(RunBuf, RunField::Runs, 0);
        }
        // A run that already exists is rewritten in its place, any other is appended, so a stage
        // does not get a second row.
        found ? void(WriteRecordInPlace(rkRun)) : AppendRecord(rkRun);
    }
    bookEntryFee(m_cache, id, clubId, classId, feeRuns);
    // Covers stages of the range beyond the event's stage count, which the loop above did not
    // reach. With three stages and stage 4 as the only one imported, this handles stage 4; in the
    // usual case it does nothing.
    for (int s = qMax(first, stages + 1); s <= last; ++s)
        storeStageRun(s, id, classIds);
}

void PersonRecordConvertor::ImportRecord()
{
    TStageClassIds classIds{};
    qint32 clubId = 0;
    EnsureClassesAndClub(Current, classIds, clubId, Definition().NoEntry, HasStageClasses, CurrentStageOnly, &m_cache);

    // The one competitor of a new event has no name yet: the first person
    // fills it.
    qint32 competitorId = 0;
    // Only an event with exactly one competitor is checked. The record must load, must not be
    // deleted and must have a blank name; if any of this fails, a new competitor is appended.
    if (vesk::RecordCount(rkCompetitor) == 1) {
        const qint32 r = FirstRecord(rkCompetitor);
        if (r > 0 && LoadRecordInPlace(rkCompetitor, r) && !IsRecordDeleted(rkCompetitor)
            && GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed().isEmpty())
            competitorId = r;
    }
    if (competitorId <= 0) {
        appendCompetitor(classIds, clubId);
        return;
    }

    if (!LoadRecordInPlace(rkCompetitor, competitorId))
        return;
    StoreCompetitor(clubId);
    WriteRecordInPlace(rkCompetitor);
    // The reused competitor may already have runs, so each stage is read first and made only if it
    // is missing.
    for (int s = firstStage(); s <= lastStage(); ++s)
        storeStageRun(s, competitorId, classIds);
}

void PersonRecordConvertor::storeUpdatedRun(qint32 classId)
{
    TStageClassIds classIds{};
    const int stage = qBound(1, CurrentStage, MaxArchiveStages);
    // StoreRun writes the class in any case, so for a line without one the run's own class is
    // handed in and comes out unchanged.
    classIds[size_t(stage)] = classId > 0 ? classId : qint32(GetU16(RunBuf, RunField::ClassId));
    // Saved before StoreRun, which would clear the mark when the layout has no such column.
    const bool rented = GetU8(RunBuf, RunField::CardLent) != 0;
    StoreRun(classIds, stage);
    if (!m_hasRentedColumn)
        SetU8(RunBuf, RunField::CardLent, rented ? 1 : 0);
}

bool PersonRecordConvertor::UpdateRecord(bool overwrite)
{
    Q_UNUSED(overwrite);
    const int stage = qBound(1, CurrentStage, MaxArchiveStages);
    // This only searches. Making the club here would leave a new club behind for a person who is
    // not in the event.
    qint32 clubId = findClub(Current, m_cache);
    qint32 competitorId = 0;
    qint32 runNo = 0;
    // Type 1 searches by card number in the current stage; any other type needs both an existing
    // club and a national code. If the second way finds a competitor without a run in the stage,
    // runNo stays 0 and only the competitor is updated.
    if (VeskConfig.DBSearchType == 1) {
        if (Current.eCard > 0 && LoadRunByCard(stage, Current.eCard)) {
            runNo = GetRecordId(rkRun);
            competitorId = GetU16(RunBuf, RunField::CompetitorId);
        }
    } else if (clubId > 0 && !TrimRightSpaces(Current.nationalCode).isEmpty()
               && FindCompetitorByNatCode(clubId, Current.nationalCode)) {
        competitorId = GetU16(CompetitorBuf, CompetitorField::Id);
        if (ReadDataBackCasEtaZav(stage, competitorId))
            runNo = GetRecordId(rkRun);
    }
    if (competitorId <= 0)
        return false;

    // Only a competitor found gets the classes and the club it names; a
    // class column left empty keeps the run's class.
    const QString className = HasStageClasses ? Current.stageClass[size_t(stage)] : Current.className;
    // Stays 0 for an empty class or the no-entry text, and storeUpdatedRun takes 0 as "keep the
    // class".
    qint32 classId = 0;
    if (!className.isEmpty() && !(HasStageClasses && !CurrentStageOnly && className == Definition().NoEntry))
        classId = EnsureArchiveClass(className, &m_cache);
    // Reached only after a search by card, since the other search needs a club that exists. ID 0
    // is left alone and keeps the competitor's club.
    if (clubId < 0)
        clubId = ensureClub(Current, m_cache);

    if (runNo > 0 && LoadRecordInPlace(rkRun, runNo)) {
        storeUpdatedRun(classId);
        WriteRecordInPlace(rkRun);
    }
    if (!LoadRecordInPlace(rkCompetitor, competitorId))
        return false;
    StoreCompetitor(clubId);
    WriteRecordInPlace(rkCompetitor);
    return true;
}

void PersonRecordConvertor::LoadFromEvent()
{
    Current = {};
    TPersonArchiveRecord &r = Current;
    const int stage = qBound(1, CurrentStage, MaxArchiveStages);

    // The run to convert is in RunBuf; a competitor without a run of the
    // stage is in CompetitorBuf alone.
    const qint32 runNo = GetRecordId(rkRun);
    // All three conditions are needed: a record number, a competitor and a row that is not
    // deleted. Otherwise the content of RunBuf is not used for the line.
    const bool hasRun = runNo > 0 && GetU16(RunBuf, RunField::CompetitorId) > 0 && !IsRecordDeleted(rkRun);
    if (hasRun) {
        // The run was just read: its competitor needs reading, the run not again.
        const qint32 competitor = GetU16(RunBuf, RunField::CompetitorId);
        if (!LoadRecordInPlace(rkCompetitor, competitor))
            ClearCompetitorRecord();
    }
    // The stage loop below reads other runs into RunBuf, so the run and its class are copied first
    // and the fields at the end come from the copies. The class copy stays all zero when the run
    // has no class that can be loaded.
    std::array<quint8, RunBufSize> run{};
    std::vector<quint8> cls(size_t(ClassBufSize), 0);
    if (hasRun) {
        std::copy(RunBuf, RunBuf + RunBufSize, run.begin());
        // The class alone: its course plays no part in a line.
        const qint32 classId = GetU16(RunBuf, RunField::ClassId);
        if (classId > 0 && LoadRecord(rkClass, classId) && !IsRecordDeleted(rkClass))
            std::copy(ClassBuf, ClassBuf + ClassBufSize, cls.begin());
    }

    const qint32 competitorId = GetU16(CompetitorBuf, CompetitorField::Id);
    r.personId = competitorId;
    r.fullName = GetText(CompetitorBuf, CompetitorField::Name, 40);
    r.nationalCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10);
    r.user = GetText(CompetitorBuf, CompetitorField::User1, 10);
    r.wre = GetText(CompetitorBuf, CompetitorField::Iof, 10);
    r.rankingNumber = GetU16(CompetitorBuf, CompetitorField::Ranking);
    r.rankingKoef = tablesupport::GetDouble(CompetitorBuf, CompetitorField::RankPoints);
    r.licence = LicenceCodeToLetter(GetI32(CompetitorBuf, CompetitorField::Licence));
    // Has to be read before the stage loop replaces RunBuf. If start numbers belong to runs and
    // there is no run, the number stays empty.
    r.bibNumber = StartNoPerCompetitor() || hasRun ? CompetitorStartNoText().trimmed() : QString();

    const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
    if (clubId > 0) {
        if (LoadRecord(rkClub, clubId) && !IsRecordDeleted(rkClub)) {
            r.clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
            r.clubName = GetText(ClubBuf, ClubField::Name, 40);
            r.countryShort = GetText(ClubBuf, ClubField::Country, 3);
        }
    }
    if (!r.countryShort.isEmpty())
        r.countryName = GetCountryName(r.countryShort);

    const int first = firstStage();
    const int last = lastStage();
    for (int s = first; s <= last; ++s) {
        QString name;
        // Over several stages each run is read and a missing one gives an empty name; for a single
        // stage the copy already taken is enough. className is set on each pass and so ends as the
        // class of the last stage.
        if (first != last) {
            if (ReadDataBackCasEtaZav(s, competitorId))
                name = ClassNameText(GetU16(RunBuf, RunField::ClassId));
        } else if (hasRun) {
            name = GetText(cls.data(), ClassField::Name, 30);
        }
        r.stageClass[size_t(s)] = name;
        r.className = name;
    }

    // Everything from here on is taken from the run, so a competitor without one keeps the
    // defaults.
    if (!hasRun)
        return;
    r.eCard = GetI32(run.data(), RunField::CardNo);
    r.rentedECard = GetU8(run.data(), RunField::CardLent) != 0;
    r.startSequence = GetI32(run.data(), RunField::StartSeq);
    r.startTime = PackedTimeToReal(ReadPackedTime(run.data(), RunField::StartTime));
    r.result = RunResultText(run.data(), cls.data(), stage, false);
    r.place = PlaceText(GetI32(run.data(), RunField::Place));
    r.legNumber = GetU8(run.data(), RunField::Leg);
    const qint32 classId = GetU16(run.data(), RunField::ClassId);
    const auto team = TTeam::CreateByKey(TeamKey(classId, GetU16(run.data(), RunField::NoInClass)));
    if (team && team->Found) {
        r.variant = team->Variant();
        // Only a run with a leg number gets a team number. It counts up from the first start
        // number of the class: with 101 as the first, team 4 gets 101 + 4 - 1 = 104.
        if (r.legNumber > 0)
            r.teamBibNumber = QString::number(GetU16(cls.data(), ClassField::FirstStartNo(stage)) + team->TeamNo() - 1);
    }
}

void PersonRecordConvertor::BeginUpdate(int mode)
{
    TArchiveRecordListConvertor::BeginUpdate(mode);
    // The mode is a set of bits, so searching by card and including rented cards are switched
    // separately.
    SearchByCard = (mode & mmSearchByCard) != 0;
    IncludeRentedCards = (mode & mmIncludeRentedCards) != 0;
}

bool PersonRecordConvertor::HasSearchKey()
{
    // A rented card serves as a key only if the mode includes rented cards. Without card search
    // both club short name and national code are needed.
    if (SearchByCard)
        return Current.eCard > 0 && (IncludeRentedCards || !Current.rentedECard);
    return !Current.clubShort.isEmpty() && !Current.nationalCode.isEmpty();
}

bool PersonRecordConvertor::MatchesRecord(int index)
{
    const TPersonArchiveRecord *other = ListRecord(index);
    if (!other)
        return false;
    // Nothing is tested for being empty here, so two records with card 0 would match. HasSearchKey
    // returns false for such a record and has to be asked first.
    if (SearchByCard)
        return other->eCard == Current.eCard;
    // Both texts must be equal exactly, including upper and lower case.
    return other->clubShort == Current.clubShort && other->nationalCode == Current.nationalCode;
}

} // namespace vesk
