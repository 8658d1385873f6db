/*
 * Supplies the relay team grid with its titles, row keys, cell texts and edits. LoadTeamRowKeys
 * filters and sorts the teams of the current stage into keys from which RowTeamId recovers the
 * team, and TeamCellText draws a cell from that record. StoreTeamCell writes an edit to the team
 * first, then has UpdateLegs carry class, club and not-competing changes to the leg runs, and last
 * adjusts the club fees. TeamBuf and the other record buffers are shared throughout, so the team
 * is loaded again after steps that can replace it. TTeamEditContext tells the grid what to redraw.
 */
#include "entries/RelayTeamRules.h"

#include "courses/EditorCells.h"
#include "courses/RecordList.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EntryChecks.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/BitUtils.h"
#include "foundation/Lang.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "courses/CoursesPorts.h"

#include <algorithm>

namespace vesk {

namespace T = TeamField;
namespace R = RunField;

namespace {

// Highest leg number visited when a class gives no leg count, and when surplus legs are removed.
constexpr int MaxLegs = 10;

QStringList FeeTypes()
{
    QStringList items;
    FillFeeTypeList(items);
    return items;
}

// Legs of a class in the current stage: 1 when the class cannot be loaded,
// 0 when it has no course to tell.
int LegsOfClass(qint32 classId)
{
    TKeepBuffer keep(rkClass);
    if (classId <= 0 || !LoadRecord(rkClass, classId) || IsRecordDeleted(rkClass))
        return 1;
    // A negative count is treated like 0, which UpdateLegs reads as unknown.
    return qMax(0, CurrentClassLegCount());
}

// Teams are numbered from 1, and a deleted team counts as missing. On success the team is in
// TeamBuf.
bool LoadTeam(qint32 teamId)
{
    return teamId > 0 && LoadRecordInPlace(rkTeam, teamId) && !IsRecordDeleted(rkTeam);
}

// A pick from the record list; its record number or 0.
qint32 ChooseFromRecordList(const QString &title, int kind)
{
    if (!CoursesPorts.ShowRecordList)
        return 0;
    // The old selection is cleared first, so closing the list without a pick does not return the
    // previous one.
    ClearRecordListSelection(kind);
    CoursesPorts.ShowRecordList(title, kind);
    return kind == rkClass ? SelectedClassRecord : SelectedClubRecord;
}

qint32 ClassOfText(const QString &text)
{
    // The text is cut to 30 characters, the length used for class names here. A name that is not
    // found opens the list, so the result is 0 when nothing is picked there.
    const qint32 found = FindClassByName(text.trimmed().left(30));
    return found > 0 ? found : ChooseFromRecordList(GetLangText("Vyber kategorii", "Select class"), rkClass);
}

qint32 ClubOfText(const QString &text)
{
    const QString shortName = text.trimmed();
    // An empty text skips the search and goes straight to the choice below.
    const qint32 found = shortName.isEmpty() ? -1 : FindClubByShortName(shortName);
    if (found > 0)
        return found;
    // The list is offered only when there are clubs to pick from; in an empty table the typed text
    // becomes the first club.
    if (RecordCount(rkClub) > 0)
        return ChooseFromRecordList(GetLangText("Vyber oddíl", "Select club"), rkClub);
    if (!AddClub(shortName))
        return 0;
    // The new club is looked up by the short name that ended up in ClubBuf, at most 10 characters,
    // as the typed text may differ from it.
    return FindClubByShortName(GetText(ClubBuf, ClubField::ShortName, 10));
}

// The team's run of a leg in the current stage, made with a new competitor
// of the team's club when missing; false when it could not be made.
bool LegRun(qint32 teamId, int leg, qint32 clubId, qint32 classId, bool make)
{
    // Competitor 0 asks for the leg's run without knowing who runs it. A run made just below is
    // loaded by its new competitor's ID instead.
    if (LoadRunByParts(CurrentStage, teamId, leg, 0))
        return true;
    if (!make)
        return false;
    const qint32 competitorId = AddRelayLegCompetitor(clubId, teamId, leg, classId);
    return LoadRunByParts(CurrentStage, teamId, leg, competitorId);
}

// Brings the leg runs in step with a class, club or not-competing change.
void UpdateLegs(int col, qint32 teamId, qint32 oldClassId, TTeamEditContext &context)
{
    // The caller may have used the team buffer since the write, so the new class, club and flag
    // are read from the stored record.
    LoadTeam(teamId);
    const qint32 classId = GetU16(TeamBuf, T::ClassId);
    const qint32 clubId = GetU16(TeamBuf, T::ClubId);
    const bool notCompeting = GetU8(TeamBuf, T::NotCompeting) != 0;
    const int oldLegs = LegsOfClass(oldClassId);
    const int newLegs = LegsOfClass(classId);
    // A class without a course tells no leg count: its existing legs stay.
    const bool known = newLegs > 0;
    // With a known count of 3, legs 1 to 3 are visited and missing ones are made. With an unknown
    // count, legs 1 to 10 are visited and only the existing ones are changed.
    for (int leg = 1; leg <= (known ? newLegs : MaxLegs); ++leg) {
        const bool existed = LoadRunByParts(CurrentStage, teamId, leg, 0);
        if (!existed && !LegRun(teamId, leg, clubId, classId, known))
            continue;
        // A leg that was not there before but is now has been made in this pass, so the list of
        // legs has grown.
        context.LegsChanged |= !existed;
        if (col == tcClass) {
            SetU16(RunBuf, R::ClassId, quint16(classId));
            WriteRecordBack(rkRun);
        } else if (col == tcNoOrder) {
            SetU8(RunBuf, R::NotCompeting, notCompeting);
            WriteRecordBack(rkRun);
        } else if (col == tcClub) {
            // A run holds no club of its own here: the club is stored with the competitor, so that
            // record is changed instead of the run.
            const qint32 competitorId = GetU16(RunBuf, R::CompetitorId);
            if (competitorId > 0 && LoadRecordInPlace(rkCompetitor, competitorId) && !IsRecordDeleted(rkCompetitor)) {
                SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(clubId));
                WriteRecordInPlace(rkCompetitor);
            }
        }
    }
    // Going from 4 legs to 3 clears legs 4 to 10. The inner loop repeats because a leg may have
    // more than one run, and each pass deletes the one just loaded.
    if (col == tcClass && known && oldLegs != newLegs) {
        // The surplus legs' runs go; their competitors stay.
        for (int leg = newLegs + 1; leg <= MaxLegs; ++leg)
            while (LoadRunByParts(CurrentStage, teamId, leg, 0))
                DeleteRecord(rkRun);
        context.LegsChanged = true;
    }
    context.LegsRepaint = true;
    context.ClickRow = true;
}

} // namespace

QString TeamColumnTitle(int col)
{
    switch (col) {
    case tcTeamId: return GetLangText("ID št.", "ID Te.");
    case tcClass: return GetLangText("Kategorie", "Class");
    case tcClub: return GetLangText("Oddíl", "Club");
    case tcName: return GetLangText("Jméno štafety", "Team name");
    case tcNoOrder: return GetLangText("Mimo poř.", "Wi.order");
    case tcEntry: return GetLangText("Přihláška", "Entry");
    case tcNoInClass: return GetLangText("Poř. v kat.", "No. in cl.");
    case tcTeamNo: return GetLangText("St.č.", "St.No.");
    case tcVariant: return GetLangText("Varianta", "Variant");
    default: return QString();
    }
}

QString TeamRowKey(const QString &sortKey, qint32 teamId)
{
    // The sort text is padded or cut to a fixed width and the team number is right-justified
    // behind it, so RowTeamId can cut the number out by position. Among equal sort texts team 9
    // comes before team 10, because a space sorts before a digit.
    return PadRightCut(sortKey, RowSortKeyWidth) + QString::number(teamId).rightJustified(RowKeyWidth - RowSortKeyWidth);
}

qint32 RowTeamId(const QString &rowKey) { return rowKey.mid(RowSortKeyWidth).trimmed().toInt(); }

QStringList LoadTeamRowKeys(const TZavEditorState &editor)
{
    qint32 filterValue = -1;
    switch (editor.Filter) {
    case zfClass: filterValue = FindClassByName(editor.FilterClass.trimmed()); break;
    case zfGroup: {
        bool ok = false;
        filterValue = editor.FilterGroup.trimmed().toInt(&ok);
        if (!ok)
            filterValue = -1;
        break;
    }
    case zfClub: filterValue = FindClubByShortName(editor.FilterClub.trimmed()); break;
    default: break;
    }
    // Many teams share a class, so its name and group are remembered for the length of this call
    // and each class is read once.
    QHash<qint32, QString> classNames;
    QHash<qint32, int> classGroups;
    const auto classOf = [&](qint32 id) {
        if (!classNames.contains(id)) {
            TKeepBuffer keep(rkClass);
            const bool found = id > 0 && LoadRecord(rkClass, id) && !IsRecordDeleted(rkClass);
            classNames.insert(id, found ? GetText(ClassBuf, ClassField::Name, 30) : QString());
            // A class that is missing or deleted gets group -1 and an empty name.
            classGroups.insert(id, found ? int(ClassBuf[ClassField::ClassGroup]) : -1);
        }
    };
    QStringList keys;
    // Teams have no index: they are walked by number.
    const qint32 last = LastRecordNo(rkTeam);
    for (qint32 id = 1; id <= last; ++id) {
        if (!LoadTeam(id) || GetU16(TeamBuf, T::Stage) != CurrentStage)
            continue;
        const qint32 classId = GetU16(TeamBuf, T::ClassId);
        const qint32 clubId = GetU16(TeamBuf, T::ClubId);
        // This must run before the filter and the sort, which read the two maps it fills. It
        // leaves TeamBuf alone, so the team's fields can still be used below.
        classOf(classId);
        if ((editor.Filter == zfClass && classId != filterValue)
            || (editor.Filter == zfGroup && classGroups.value(classId) != filterValue)
            || (editor.Filter == zfClub && clubId != filterValue))
            continue;
        QString sortKey;
        switch (editor.Sort) {
        case 1:
        case 6:
        case 7: sortKey = classNames.value(classId); break;
        case 2: {
            TKeepBuffer keep(rkClub);
            sortKey = ClubShortNameText(clubId);
            break;
        }
        // The sort text takes 20 characters of the name, although the field holds 22.
        case 3: sortKey = GetText(TeamBuf, T::Name, 22).left(20); break;
        default: sortKey = QString::number(id); break;
        }
        keys << TeamRowKey(sortKey, id);
    }
    // The whole key is compared without regard to case, team number included, so teams with the
    // same sort text follow their numbers.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return keys;
}

QString TeamCellText(int col, qint32 teamId)
{
    // Clearing the buffer keeps a missing team from showing the fields of the team loaded before
    // it.
    if (!LoadTeam(teamId))
        ClearRecord(rkTeam);
    switch (col) {
    case tcTeamId: return teamId > 0 ? QString::number(teamId) : QString();
    case tcClass: {
        TKeepBuffer keep(rkClass);
        return ClassNameText(GetU16(TeamBuf, T::ClassId));
    }
    case tcClub: {
        const qint32 club = GetU16(TeamBuf, T::ClubId);
        TKeepBuffer keep(rkClub);
        return club == 0 ? QString() : ClubShortNameText(club);
    }
    case tcName: return GetText(TeamBuf, T::Name, 22);
    case tcNoOrder: return BoolToText(GetU8(TeamBuf, T::NotCompeting) != 0);
    case tcEntry: {
        const QStringList items = FeeTypes();
        const int type = GetI16(TeamBuf, T::FeeType);
        // Fee types count from 1 and the list from 0, so type 2 shows items[1]. A type outside the
        // list shows nothing.
        return type >= 1 && type <= items.size() ? items[type - 1].left(10) : QString();
    }
    case tcNoInClass: {
        const int n = GetI16(TeamBuf, T::NoInClass);
        // Zero means that no number has been given, so the cell stays empty; the start number
        // below follows the same rule.
        return n == 0 ? QString() : QString::number(n);
    }
    case tcTeamNo: {
        const qint32 n = GetI32(TeamBuf, T::TeamNo);
        return n == 0 ? QString() : QString::number(n);
    }
    case tcVariant: {
        if (teamId <= 0)
            return QString();
        TKeepBuffer keep(rkTeamVariant);
        const qint32 variant = TeamVariantOfTeam(TeamBuf);
        // A negative result is shown as a dash, while variant 0 is shown as a number.
        return variant < 0 ? QStringLiteral("-") : QString::number(variant);
    }
    default: return QString();
    }
}

QString NewTeamRowCellText(int col, qint32 clubId, qint32 classId)
{
    // The row has no record yet, so class and club come from the IDs passed in, not from TeamBuf.
    // The remaining columns start empty, except the not-competing mark.
    switch (col) {
    case tcClass: {
        TKeepBuffer keep(rkClass);
        return classId > 0 ? ClassNameText(classId) : QString();
    }
    case tcClub: {
        TKeepBuffer keep(rkClub);
        return clubId > 0 ? ClubShortNameText(clubId) : QString();
    }
    case tcNoOrder: return BoolToText(false);
    default: return {};
    }
}

bool NewTeamRowChoices(int col, QStringList &items, int &current)
{
    if (col != tcEntry)
        return false;
    // A new team has no fee type yet, as StoreTeamCell would find.
    items = FeeTypes();
    // Fee types count from 1, so 0 marks none of them as current.
    current = 0;
    return true;
}

void StoreTeamCell(int col, qint32 teamId, const QString &text, TTeamEditContext &context)
{
    if (!LoadTeam(teamId) || col <= tcTeamId || col >= tcColumnCount)
        return;
    double feeBefore = 0;
    if (col == tcClass || col == tcEntry) {
        // The fee depends on the old class and fee type, so it has to be taken before either
        // changes. The team is then loaded again, as the calculation may have used the buffer.
        feeBefore = TeamEntryFee(teamId);
        LoadTeam(teamId);
    }
    // The old club and class are noted before the write; the leg update and the fee transfer at
    // the end need them.
    const qint32 oldClubId = GetU16(TeamBuf, T::ClubId);
    const qint32 oldClassId = GetU16(TeamBuf, T::ClassId);
    const QString teamName = GetText(TeamBuf, T::Name, 22);
    switch (col) {
    case tcClass: {
        // The lookup may open a list. Without a class the edit ends here, with nothing written.
        const qint32 classId = ClassOfText(text);
        if (classId <= 0)
            return;
        LastClassId = classId;
        // The choice can replace TeamBuf, so the team is read again and only this one field is
        // changed.
        LoadTeam(teamId);
        SetU16(TeamBuf, T::ClassId, quint16(classId));
        break;
    }
    case tcClub: {
        // A vacant team gets NoClubId whatever was typed, and no list is opened for it.
        const qint32 clubId = IsVacantName(teamName) ? NoClubId : ClubOfText(text);
        if (clubId <= 0)
            return;
        CurrentClubId = clubId;
        LoadTeam(teamId);
        SetU16(TeamBuf, T::ClubId, quint16(clubId));
        break;
    }
    case tcName: SetText(TeamBuf, T::Name, 22, OneLineText(text)); break;
    case tcNoOrder: SetU8(TeamBuf, T::NotCompeting, TextToBool(text)); break;
    case tcEntry: {
        const int current = GetI16(TeamBuf, T::FeeType);
        // Without a chooser, or when it is closed without a choice, the result is 0 and the fee
        // type stays as it was. The typed text is not used for this column.
        const int chosen = context.ChooseFromList ? context.ChooseFromList(FeeTypes(), current) : 0;
        if (chosen <= 0)
            return;
        LoadTeam(teamId);
        SetI16(TeamBuf, T::FeeType, qint16(chosen));
        break;
    }
    default: return;
    }
    // The team must be stored before the legs and fees are handled, because both work from the
    // record and not from the text.
    WriteRecordBack(rkTeam);
    context.RedrawRow = true;

    const qint32 clubId = GetU16(TeamBuf, T::ClubId);
    if (col == tcClub && GetText(TeamBuf, T::Name, 22).trimmed().isEmpty() && clubId != NoClubId) {
        // A team without a name is named after its club when the archive knows it.
        QString clubName;
        {
            TKeepBuffer keep(rkClub);
            const QString shortName = ClubShortNameText(clubId);
            // The buffer is emptied so that the name read after the import cannot be left over
            // from another club.
            ClearClubRecord();
            if (!shortName.isEmpty() && ImportClubFromCsv(shortName, true))
                clubName = GetText(ClubBuf, ClubField::Name, 40).left(22);
        }
        // The club name was cut to 22 characters to fit the team name. The team is loaded again
        // before it is written a second time.
        if (!clubName.isEmpty() && LoadTeam(teamId)) {
            SetText(TeamBuf, T::Name, 22, clubName);
            WriteRecordBack(rkTeam);
        }
    }
    if (col == tcClass || col == tcClub || col == tcNoOrder)
        UpdateLegs(col, teamId, oldClassId, context);

    // Fees come last, when the team and its legs already have their new state. BookTeamFee is
    // given the fee from before the edit, so that the old amount is known beside the new one.
    if (col == tcClass || col == tcEntry) {
        BookTeamFee(teamId, feeBefore);
    } else if (col == tcClub && clubId != oldClubId) {
        // Choosing the same club again moves nothing. After a real change the new club is loaded,
        // so that the label is updated with that club in the buffer.
        TransferClubFees(clubId, oldClubId, 0, TeamEntryFee(teamId));
        if (clubId > 0 && clubId != NoClubId)
            LoadRecord(rkClub, clubId);
        UpdateClubFeesLabel();
    }
    if (col == tcClass)
        context.ClickRow = true;
}

void TeamRowClicked(qint32 teamId)
{
    if (!LoadTeam(teamId))
        return;
    // The clicked team's club becomes the current one. A team without a real club gets a cleared
    // club record, so the fees label is not drawn from the club of the row clicked before.
    CurrentClubId = GetU16(TeamBuf, T::ClubId);
    if (CurrentClubId > 0 && CurrentClubId != NoClubId)
        LoadRecord(rkClub, CurrentClubId);
    else
        ClearClubRecord();
    UpdateClubFeesLabel();
}

} // namespace vesk
