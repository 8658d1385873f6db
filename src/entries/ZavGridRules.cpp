/*
 * Turns the runs of the current stage into the rows and cells of the competitors grid and stores
 * edited cells back. A row is a text key holding a sort part and a run key; cell reads and writes
 * begin by loading that run into RunBuf and, for competitor columns, the competitor into
 * CompetitorBuf. These record buffers are shared state, so calls that may load other records are
 * wrapped in TKeepBuffer. An edit passes through the column's own rule, is written to the records,
 * and then goes on to the other stages, the fees and the editor's counters, in that order.
 */
#include "entries/ZavGridRules.h"

#include "archives/PersonRecord.h"
#include "courses/RecordList.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/TeamFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/BitUtils.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "reportcore/ReportCore.h"
#include "courses/CoursesPorts.h"
#include "entries/EntriesPorts.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <limits>

namespace vesk {

namespace R = RunField;
namespace P = CompetitorField;

// The club of the row last clicked or of the club cell last edited. A new row takes it over when
// CopyClub is set, and 0 means there is none to take.
qint32 CurrentClubId = 0;
// The class last entered in a class cell. A new row takes it over when CopyClass is set, and 0
// leaves the new row without a class.
qint32 LastClassId = 0;
// The class of the run being edited. StoreZavCell sets it from the run and again when a new class
// is accepted; CarryIntoOtherStages reads it, so it must hold the new class by then.
qint32 EditClassId = 0;
QString VacantName = QStringLiteral("Vakant");

// Both sides are trimmed because names come out of fixed-length fields, but the comparison stays
// case-sensitive: "vakant" is not a vacant place.
bool IsVacantName(const QString &name) { return name.trimmed() == VacantName.trimmed(); }

namespace {

// The starting properties of a column, found by using the column code as the index.
// BuildZavColumns copies them and then replaces those that depend on the event or the settings, so
// an entry's position in the table matters more than its text.
struct TCodeInfo {
    const char *Czech;
    const char *English;
    int Width;
    quint8 Kind;
    int MaxLen;
};

// A width from one byte of the event record. The fallback serves both when no event is loaded and
// when the byte is 0, so callers get a usable width in either case.
int EventWidth(int off, int fallback)
{
    const int w = EventBuf ? EventBuf[off] : 0;
    return w > 0 ? w : fallback;
}
int ClubNameWidth() { return EventWidth(EventField::EventClubShortNameLength, 3); }
int NatCodeWidth() { return EventWidth(EventField::EventNatCodeLength, 4); }
int NameWidth() { return EventWidth(EventField::EventNameLength, 25); }

// Widths, kinds and lengths by code; lengths of 0 come from the event.
const TCodeInfo CodeInfo[ZavLastCode + 1] = {
    {"", "", 30, zkText, 0},
    {"ID", "ID", 30, zkDigits, 0},
    {"Oddíl", "Club", 40, zkText, 0},
    {"Kategorie", "Class", 60, zkText, 0},
    {"Reg.č.", "Nat.code", 40, zkText, 0},
    {"Jméno", "Name", 150, zkText, 0},
    {"Lic.", "Lic.", 20, zkText, 1},
    {"Čip", "Card", 50, zkDigits, 10},
    {"Půjč.", "Lent", 30, zkCheckBox, 1},
    {"Start", "Start", 45, zkNumber, 8},
    {"St.č.", "St.No", 40, zkDigits, 6},
    {"St.poř.", "St.seq.", 40, zkDigits, 4},
    {"Ranking", "Ranking", 40, zkDigits, 4},
    {"R.body", "R.points", 40, zkDigits, 5},
    {"P.R.", "R.R.", 30, zkText, 1},
    {"Div.k.", "Wi.C..", 30, zkDigits, 1},
    {"Nast.", "Set", 50, zkDropDown, 4},
    {"", "", 0, zkText, 0},
    {"Skup.", "Group", 30, zkDigits, 1},
    {"Mimo p.", "No O.", 30, zkCheckBox, 1},
    {"Var.", "Var.", 30, zkDigits, 6},
    {"Přihl.", "Entry", 50, zkDropDown, 1},
    {"ID dr.", "ID Te.", 35, zkDigits, 6},
    {"St.č.", "St.No.", 35, zkDigits, 6},
    {"Úsek", "Leg", 25, zkDigits, 2},
    {"WRE", "WRE", 50, zkText, 10},
    {"Uživ.", "User", 60, zkText, 10},
    {"Použ.č.", "C.Use", 20, zkDigits, 1},
};

// The codes in a list stand in the order of the columns from left to right. The ID is in none of
// them, since it has the fixed column 1. A layout outside 0 to 3 is pulled to the nearest list
// instead of reading past the array.
const std::vector<int> &LayoutCodes(int layout)
{
    static const std::vector<int> layouts[4] = {
        {2, 3, 4, 5, 6, 7, 8, 27, 10, 12, 13, 14, 15, 16, 17, 18, 19, 21, 25, 26},
        {3, 2, 4, 5, 6, 9, 10, 11, 12, 14, 15, 16, 17, 18, 20},
        {3, 2, 4, 5, 6, 7, 8, 9, 10, 19, 25, 26},
        {22, 23, 24, 3, 2, 4, 5, 6, 7, 8, 27, 9, 25, 26},
    };
    return layouts[qBound(0, layout, 3)];
}

// Columns that identify the row or are looked up elsewhere cannot be edited in any layout, which
// agrees with StoreZavCell, where they end in the default branch. The drawing layout also locks
// what belongs to the competitor's identity, and the class can be changed in the entries and
// registration layouts alone.
bool CodeEditable(int code, int layout)
{
    switch (code) {
    case zcId:
    case zcVariant:
    case zcTeamId:
    case zcTeamNo:
    case zcLeg: return false;
    case zcClub:
    case zcNatCode:
    case zcName:
    case zcLic: return layout != zlDrawing;
    case zcClass: return layout == zlEntries || layout == zlRegistration;
    default: return true;
    }
}

// The result is exactly width characters, as the justify call also truncates. Keys built from such
// pieces depend on it, because their parts are found by position.
QString Fit(const QString &text, int width) { return text.leftJustified(width, QLatin1Char(' '), true); }
// A text that is too long loses its right end, not its left: "12345" in a width of 3 gives "123".
QString RightFit(const QString &text, int width) { return text.rightJustified(width, QLatin1Char(' '), true); }
// Zero is shown as an empty cell, the counterpart of CellWholeNumber, which reads an empty cell as
// 0.
QString NumberOrEmpty(qint64 n) { return n == 0 ? QString() : QString::number(n); }

// A whole number from a cell, kept inside the field's range.
qint64 CellInteger(const QString &text, qint64 lo, qint64 hi)
{
    // A number out of range is moved to the nearest limit without a message: 300 in 0 to 255
    // becomes 255. CellWholeNumber is the stricter way, which refuses such input.
    return qBound(lo, tablesupport::RoundedNumber(text.trimmed()), hi);
}

} // namespace

// Reads a typed whole number strictly. An empty text gives 0 and succeeds without the range being
// looked at; anything that is not a whole number in lo to hi, such as "12.5", brings up the
// message and returns false with value untouched, so the caller can simply leave.
bool CellWholeNumber(const QString &text, qint64 lo, qint64 hi, const QString &what, qint64 &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    const qint64 n = trimmed.toLongLong(&ok);
    if (ok && n >= lo && n <= hi) {
        value = n;
        return true;
    }
    MyMessageDlg(QString(),
                 FormatPercentS(GetLangText(QStringLiteral("Chybné %s: %s. Zadejte celé číslo od %s do %s; "
                                                           "původní hodnota zůstává."),
                                            QStringLiteral("Invalid %s: %s. Enter a whole number from %s to %s; "
                                                           "the old value stays.")),
                                {what, trimmed.left(40), QString::number(lo), QString::number(hi)}),
                 mtError, mbOK);
    return false;
}

namespace {

qint32 RunCompetitorId() { return GetU16(RunBuf, R::CompetitorId); }

// True when the competitor exists and is not deleted, and CompetitorBuf then holds it. A false
// result does not promise an unchanged buffer, because a deleted record has been loaded before it
// is turned down.
bool LoadCompetitorRecord(qint32 id)
{
    return id > 0 && LoadRecordInPlace(rkCompetitor, id) && !IsRecordDeleted(rkCompetitor);
}

QString CompetitorName() { return GetText(CompetitorBuf, P::Name, 40); }
// The condition for filling a competitor from the person archive: a name somebody has already
// entered is not overwritten by a card or national code typed later.
bool NameEmptyOrVacant()
{
    const QString name = CompetitorName().trimmed();
    return name.isEmpty() || IsVacantName(name);
}

// The columns whose value lives in CompetitorBuf. ZavCellText and StoreZavCell load the competitor
// on the strength of this list, so a competitor column left out of it would work on whichever
// competitor the buffer happened to hold. The start number belongs here only while numbers are
// given per competitor; otherwise it is a matter of the run.
bool ShowsCompetitorField(int code)
{
    switch (code) {
    case zcId:
    case zcClub:
    case zcName:
    case zcLic:
    case zcNatCode:
    case zcRanking:
    case zcRankPoints:
    case zcEntry:
    case zcWre:
    case zcUser: return true;
    case zcStartNo: return StartNoPerCompetitor();
    default: return false;
    }
}

QString ClassNameOf(qint32 classId)
{
    TKeepBuffer keep(rkClass);
    return ClassNameText(classId);
}

QString ClubShortOf(qint32 clubId)
{
    TKeepBuffer keep(rkClub);
    return ClubShortNameText(clubId);
}

// Reduces the class's time precision for the current stage to the two modes the start cell knows:
// 0 stays 0, and 1 or more becomes 1. A run without a class, or with one that cannot be loaded, is
// shown in mode 0.
int StartPrecisionMode(qint32 classId)
{
    if (classId <= 0)
        return 0;
    TKeepBuffer keep(rkClass);
    if (!LoadRecord(rkClass, classId))
        return 0;
    return ClassTimePrecision(ClassBuf, CurrentStage) >= 1 ? 1 : 0;
}

// The value is an index from 0. A negative one or one past the end gives an empty text, which
// ZavCellText relies on when it turns fee type 0 into index -1.
QString ListText(const QStringList &items, int value)
{
    return value >= 0 && value < items.size() ? items.at(value).left(10) : QString();
}

QStringList StartRequestItems()
{
    QStringList items;
    FillStartRequestList(items);
    return items;
}

QStringList FeeTypeItems()
{
    QStringList items;
    FillFeeTypeList(items);
    return items;
}

// Another competitor of the club with the code; its name and ID.
bool OtherCompetitorWithNatCode(qint32 clubId, qint32 self, const QString &code, QString &name, qint32 &id)
{
    // The walk below reads one competitor after the other into CompetitorBuf, while the caller has
    // the edited competitor there and not yet written; without this its changes would be lost.
    TKeepBuffer keep(rkCompetitor);
    bool found = false;
    // Returning true goes on to the next record and false stops the walk, so the first match is
    // reported. Name and id stay as the caller set them when there is none.
    ForEachRecord(rkCompetitor, [&](qint32 n) {
        if (n == self || GetU16(CompetitorBuf, P::ClubId) != clubId ||
            GetText(CompetitorBuf, P::NatCode, 10).trimmed() != code)
            return true;
        name = CompetitorName().trimmed();
        id = n;
        found = true;
        return false;
    });
    return found;
}

// The card through the stage's reuse check, the buffers of the caller kept.
bool AcceptCard(int stage, qint32 card, int &use)
{
    // The check may read other runs and competitors, and callers store the card into RunBuf right
    // after it, so both buffers have to hold the caller's records again by then.
    TKeepBuffer run(rkRun);
    TKeepBuffer competitor(rkCompetitor);
    return CheckCardReuse(stage, card, use);
}

// Puts archive data into CompetitorBuf without writing the record; that is left to the caller.
// Club and national code are not touched here, since one caller has them already and the other
// sets them itself.
void FillFromPerson(const TPersonArchiveRecord &person)
{
    SetText(CompetitorBuf, P::Name, 40, person.fullName.left(40));
    // A person without a licence in the archive leaves the competitor's licence as it is, and
    // at(0) needs at least one character.
    if (!person.licence.isEmpty())
        SetI32(CompetitorBuf, P::Licence, LicenceLetterToCode(person.licence.at(0)));
    // The field has 16 bits, so the number is limited first; a plain cast would wrap 65536 round
    // to 0.
    SetU16(CompetitorBuf, P::Ranking, quint16(qBound(0, person.rankingNumber, 65535)));
    tablesupport::SetDouble(CompetitorBuf, P::RankPoints, person.rankingKoef);
}

// What a cell holds, as the questions and the messages name it.
QString OtherStageItem(int code)
{
    // The last branch stands for the no-order mark, so a code newly passed in here needs a case of
    // its own or the questions will speak of the wrong thing.
    switch (code) {
    case zcStartNo: return GetLangText(QStringLiteral("startovní číslo"), QStringLiteral("start number"));
    case zcStartSeq: return GetLangText(QStringLiteral("startovní pořadí"), QStringLiteral("start sequence"));
    case zcRanking: return GetLangText(QStringLiteral("ranking"), QStringLiteral("ranking"));
    case zcRankPoints: return GetLangText(QStringLiteral("rankingové body"), QStringLiteral("ranking points"));
    case zcCard: return GetLangText(QStringLiteral("číslo e-karty"), QStringLiteral("e-card No"));
    case zcLent: return GetLangText(QStringLiteral("půjčení e-karty"), QStringLiteral("e-card lent"));
    case zcCardUse: return GetLangText(QStringLiteral("číslo použití e-karty"), QStringLiteral("e-card usage number"));
    case zcClass: return GetLangText(QStringLiteral("kategorii"), QStringLiteral("class"));
    case zcWildCard: return GetLangText(QStringLiteral("divokou kartu"), QStringLiteral("wild card"));
    case zcStartReq: return GetLangText(QStringLiteral("nastavení"), QStringLiteral("setting"));
    case zcGroup: return GetLangText(QStringLiteral("skupinu"), QStringLiteral("group"));
    default: return GetLangText(QStringLiteral("mimo pořadí"), QStringLiteral("no order"));
    }
}

// A number typed into a cell of a number field: lo..hi of the field, an
// empty text 0. Anything else gets the message, and the field keeps its value.
bool CellNumber(int code, const QString &text, qint64 &value)
{
    // The starting range fits the fields of one byte: card use, wild card and group. A group of
    // 256 is therefore refused with a message instead of being stored as 0. Wider fields set their
    // own upper limit below, and ranking points are the one column that accepts negative numbers.
    qint64 lo = 0, hi = 255;
    switch (code) {
    case zcCard: hi = std::numeric_limits<qint32>::max(); break;
    case zcStartNo: hi = 99999999; break; // the eight characters of the field
    case zcStartSeq: hi = std::numeric_limits<qint32>::max(); break;
    case zcRanking: hi = 65535; break;
    case zcRankPoints: lo = -99999, hi = 99999; break;
    default: break; // the 8-bit fields
    }
    return CellWholeNumber(text, lo, hi, OtherStageItem(code), value);
}

// These values are held by the run, so each stage has its own copy to bring into line. Start time,
// start number and start sequence are left out and stay with the stage they were typed in.
bool CarriesToOtherStages(int code)
{
    switch (code) {
    case zcCard:
    case zcLent:
    case zcCardUse:
    case zcClass:
    case zcWildCard:
    case zcStartReq:
    case zcGroup:
    case zcNoOrder: return true;
    default: return false;
    }
}

// The value of the edit offered to the competitor's individual runs of the
// other stages. From a relay leg no run is made there: that would enter the
// competitor as an individual runner of a stage he does not run.
void CarryIntoOtherStages(int code, const QString &text, qint32 competitorId, bool fromRelayLeg, int startReq)
{
    // For each other stage the competitor's run is brought into RunBuf, made first if there is
    // none, then asked about where needed, changed and written. Leaving out one stage, by the
    // answer No or a refused card, does not stop the rest. Afterwards RunBuf no longer holds the
    // run of the edited row.
    for (int k = 1; k <= StageCount(); ++k) {
        if (k == CurrentStage)
            continue;
        bool made = false;
        if (!ReadDataBackCasEtaZav(k, competitorId)) {
            if (fromRelayLeg)
                continue;
            StoreRunClass(k, 0, 0, competitorId, EditClassId);
            // The second read puts the new run into RunBuf and shows at the same time whether it
            // was really made; if not, the stage is passed over.
            if (!ReadDataBackCasEtaZav(k, competitorId))
                continue;
            made = true;
        }
        // Decides whether the user is asked. A card, card use or class asks when the other stage
        // already has one that would be replaced, and the lent mark asks every time. The remaining
        // codes keep this starting value: they ask for a run just made and go into an existing run
        // without a question.
        bool ask = made;
        switch (code) {
        case zcCard: ask = GetI32(RunBuf, R::CardNo) != 0; break;
        case zcLent: ask = true; break;
        case zcCardUse: ask = RunBuf[R::CardUse] != 0; break;
        case zcClass: ask = GetU16(RunBuf, R::ClassId) != 0; break;
        default: break;
        }
        if (ask) {
            // The values below go into RunBuf, which must still hold the run of stage k after the
            // dialog has been shown.
            TKeepBuffer keep(rkRun);
            const QString question = FormatPercentS(
                GetLangText(QStringLiteral("Změnit %s i pro %s. etapu?"), QStringLiteral("Change %s for %s stage too?")),
                {OtherStageItem(code), QString::number(k)});
            if (MyMessageDlg(QString(), question, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrNo)
                continue;
        }
        switch (code) {
        case zcCard: {
            const qint32 card = qint32(CellInteger(text, 0, std::numeric_limits<qint32>::max()));
            int use = 0;
            // Each stage checks the card against its own runs. A refusal leaves that stage's card
            // and use number as they were, and an accepted card is stored together with the use
            // number the check gave.
            if (!AcceptCard(k, card, use))
                continue;
            SetI32(RunBuf, R::CardNo, card);
            RunBuf[R::CardUse] = quint8(use);
            break;
        }
        case zcLent: RunBuf[R::CardLent] = TextToBool(text) ? 1 : 0; break;
        // Taken from EditClassId and not from the text, because the typed name may have been
        // unknown and the class then chosen from the list.
        case zcClass: SetU16(RunBuf, R::ClassId, quint16(EditClassId)); break;
        case zcCardUse: RunBuf[R::CardUse] = quint8(CellInteger(text, 0, 255)); break;
        case zcWildCard: RunBuf[R::WildCard] = quint8(CellInteger(text, 0, 255)); break;
        case zcGroup: RunBuf[R::StartGroup] = quint8(CellInteger(text, 0, 255)); break;
        // The cell text says nothing here: the setting is picked from a list, and startReq is the
        // stored index of that choice.
        case zcStartReq: SetI32(RunBuf, R::StartReq, startReq); break;
        default: RunBuf[R::NotCompeting] = TextToBool(text) ? 1 : 0; break;
        }
        WriteRecordInPlace(rkRun);
    }
}

} // namespace

// ---- columns ---------------------------------------------------------------------------

int TZavColumns::CodeOfCol(int col) const
{
    // Column 1 is the ID and Cols begins at column 2, so column 5 is Cols[3]. Column 0 and columns
    // past the last give 0, which is no column code.
    if (col == 1)
        return zcId;
    if (col < 2 || col - 2 >= int(Cols.size()))
        return 0;
    return Cols[size_t(col - 2)].Code;
}

QString ZavColumnTitle(int code)
{
    // A code outside the table gives an empty title and so does not read past the array.
    if (code < 1 || code > ZavLastCode)
        return {};
    return GetLangText(QString::fromUtf8(CodeInfo[code].Czech), QString::fromLatin1(CodeInfo[code].English));
}

// Builds the visible columns of a layout together with the way back from a code to its column.
// Title, width and kind come from CodeInfo, then the event and the settings have their say, and
// last the layout decides on editing.
TZavColumns BuildZavColumns(int layout, quint32 mask)
{
    TZavColumns result;
    result.Layout = layout;
    // A code that stays at -1 has no column in this layout or is hidden by the mask. The ID is
    // entered by hand because it is not among the layout's codes.
    result.ColOfCode.fill(-1);
    result.ColOfCode[zcId] = 1;
    // The first column the user works in: the club as a rule, but the start in the drawing layout,
    // where club, class and name are locked. If that column is hidden, FirstCol keeps the value
    // TZavColumns starts with.
    const int firstCode = layout == zlDrawing ? zcStart : zcClub;
    for (const int code : LayoutCodes(layout)) {
        // The mask has one bit per column code, so hiding a column does not disturb the order of
        // the others. zcStartReq2 is skipped whatever its bit says.
        if (code == zcStartReq2 || !IsBitSet(qint32(mask), code))
            continue;
        TZavColumnDef def;
        def.Code = code;
        def.Title = ZavColumnTitle(code);
        def.Width = CodeInfo[code].Width;
        def.Kind = CodeInfo[code].Kind;
        def.MaxLen = CodeInfo[code].MaxLen;
        switch (code) {
        case zcClub:
            // Eight units of width for a character, but at least 40: a short name of 3 characters
            // would need 24 and gets 40, one of 6 gets 48.
            def.Width = qMax(40, 8 * ClubNameWidth());
            def.MaxLen = ClubNameWidth();
            break;
        // A class is found by its whole name, whatever width the lists give it.
        case zcClass: def.MaxLen = ClassNameChars; break;
        case zcNatCode:
            def.MaxLen = NatCodeWidth();
            def.Kind = VeskConfig.NatCodeNumeric ? zkDigits : zkText;
            break;
        case zcName: def.MaxLen = NameWidth(); break;
        default: break;
        }
        def.Editable = CodeEditable(code, layout);
        // Has to be worked out before push_back: with Cols still empty the first column gets
        // number 2, in step with CodeOfCol.
        result.ColOfCode[size_t(code)] = int(result.Cols.size()) + 2;
        if (code == firstCode)
            result.FirstCol = int(result.Cols.size()) + 2;
        result.Cols.push_back(def);
    }
    return result;
}

// Without an event all columns count as visible; the constant has bits 0 to 30 set, which covers
// the codes up to 27 used by the layouts.
quint32 EventGridColumns() { return EventBuf ? GetU32(EventBuf, EventField::VisibleColumns) : 0x7FFFFFFFu; }

// Writes the edited buffer as record n even if the record layer has meanwhile moved to another
// record of the kind. The edited bytes are set aside, record n is loaded to get its place back,
// and the bytes are returned and written. They replace the whole record, so the buffer must hold a
// complete one and not just the changed fields. If n cannot be loaded, nothing is written.
void WriteBufferAt(TRecordKind kind, qint32 n)
{
    quint8 *buf = RecordBuffer(kind);
    const std::vector<quint8> edited(buf, buf + RecordSizeOf(kind));
    if (!LoadRecordInPlace(kind, n))
        return;
    std::copy(edited.begin(), edited.end(), buf);
    WriteRecordInPlace(kind);
}

// ---- row keys -----------------------------------------------------------------------------

QString ZavRowKey(const QString &sortKey, qint64 runKey)
{
    // The two parts always have their full widths, 20 and 15 characters, because RowRunKey finds
    // the run key by its position. Run key 123 stands at the right end behind twelve blanks.
    return Fit(sortKey, RowSortKeyWidth) + RightFit(QString::number(runKey), RowKeyWidth - RowSortKeyWidth);
}

// Takes the run key out of a row key. A text too short to have that part, or one with something
// else than a number in it, gives 0, which LoadRowRun treats as no run.
qint64 RowRunKey(const QString &rowKey)
{
    // The rows hold the key as plain digits after blanks: read straight
    // from the characters; anything else is converted as a text.
    const qsizetype end = std::min<qsizetype>(rowKey.size(), RowKeyWidth);
    const QChar *c = rowKey.constData();
    qsizetype i = RowSortKeyWidth;
    while (i < end && c[i] == QLatin1Char(' '))
        ++i;
    qsizetype last = end;
    while (last > i && c[last - 1] == QLatin1Char(' '))
        --last;
    // Eighteen digits fit a qint64 whatever they are, so the loop needs no overflow check; longer
    // texts go to toLongLong, which checks for itself.
    if (i < last && last - i <= 18) {
        qint64 n = 0;
        qsizetype d = i;
        for (; d < last && c[d].unicode() >= '0' && c[d].unicode() <= '9'; ++d)
            n = n * 10 + (c[d].unicode() - '0');
        if (d == last)
            return n;
    }
    return rowKey.mid(RowSortKeyWidth, RowKeyWidth - RowSortKeyWidth).trimmed().toLongLong();
}

// The first step of the cell functions: on success RunBuf holds the row's run and the record layer
// stands on it. A key of 0 or less is turned down before the lookup, and a run deleted since the
// rows were loaded gives false.
bool LoadRowRun(const QString &rowKey)
{
    const qint64 key = RowRunKey(rowKey);
    if (key <= 0 || FindRecord(rkRun, key) <= 0)
        return false;
    ReadRecordInPlace(rkRun);
    return true;
}

namespace {

// The character as QString::compare with Qt::CaseInsensitive sees it: each
// UTF-16 unit folded as that comparison folds it (last is the unit before),
// so that a plain compare of two folded texts orders them as the
// case-insensitive compare does.
char16_t FoldedForCompare(char16_t c, char16_t last)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    // A character beyond the 16-bit range is folded as a pair, but only its second unit is
    // returned here; the first unit has already passed through the next branch unchanged. That is
    // why the unit before has to be handed in.
    if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(last))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(last, c)));
    if (QChar::isSurrogate(c))
        return c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// A row key written in place: the pieces of the sort key left to right, the
// whole cut or padded with blanks to 20 characters, then the run key
// right-aligned in 15, as ZavRowKey makes it.
class TRowKeyWriter {
public:
    // The text as it stands.
    void Text(QStringView text)
    {
        // What does not fit into the 20 characters of the sort key is dropped, so m_at cannot run
        // past the buffer, however many pieces are written.
        const qsizetype n = std::min<qsizetype>(text.size(), RowSortKeyWidth - m_at);
        std::copy_n(text.utf16(), n, m_key + m_at);
        m_at += int(n);
    }
    // The text cut or padded with blanks to width.
    void Left(QStringView text, int width)
    {
        // The end is fixed before anything is written, so a short text is followed by blanks and
        // the next piece starts at its proper column.
        const int end = m_at + width;
        Text(text.left(width));
        Blanks(end);
    }
    // The number right-aligned in width; a longer one cut to width from
    // its left end, as QString::rightJustified cuts it.
    void Right(qint64 n, int width)
    {
        // Blanks in front make text order agree with number order, a blank sorting before a digit:
        // 57 in a width of 10 becomes eight blanks and "57" and comes before 123. For a number
        // longer than width no blanks are written and its leading digits stay.
        char16_t digits[24];
        const int size = Digits(n, digits);
        const int end = m_at + width;
        Blanks(end - size);
        Text(QStringView(digits, std::min(size, width)));
    }
    // The key of the run after the sort key; the key's characters at key.
    void Finish(qint64 runKey, char16_t *key)
    {
        // Whatever the pieces left open is filled before copying, since m_key starts uninitialised
        // and only its first m_at characters have a value. The place at key must have room for the
        // full 35 characters; no terminator is written.
        Blanks(RowSortKeyWidth);
        char16_t digits[24];
        const int size = std::min(Digits(runKey, digits), RowKeyWidth - RowSortKeyWidth);
        std::copy_n(m_key, RowSortKeyWidth, key);
        std::fill(key + RowSortKeyWidth, key + RowKeyWidth - size, u' ');
        std::copy_n(digits, size, key + RowKeyWidth - size);
    }

private:
    char16_t m_key[RowSortKeyWidth];
    int m_at = 0;

    void Blanks(int end)
    {
        // An end beyond the sort key is cut to its width, and an end already passed writes
        // nothing, which Right makes use of for long numbers.
        end = std::min(end, RowSortKeyWidth);
        for (; m_at < end; ++m_at)
            m_key[m_at] = u' ';
    }
    static int Digits(qint64 n, char16_t *to)
    {
        // Room for any qint64: 19 digits and a sign take 20 characters. to_chars uses no locale,
        // so no group separators can get into a key.
        char digits[24];
        const int size = int(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
        std::copy_n(digits, size, to);
        return size;
    }
};

// What a row's key and the count of competitors take of its run and of the
// run's competitor (the fields of a cleared record when there is none).
struct TRowFields {
    // Both loaders fill this one structure, so keys are built the same way from records and from
    // tables. The table loader fills Start and CardNo only for the sorts that use them, and
    // competitor fields only when the query needs them.
    qint32 ClassId = 0;
    qint32 TeamId = 0;
    int Leg = 0;
    qint32 CompetitorId = 0;
    qint32 CardNo = 0;
    double Start = 0;
    qint32 ClubId = 0;
    qint32 Licence = 0;
    qint32 Ranking = 0;
    QString Name;
    QString NatCode;
};

void RunFieldsOf(const quint8 *run, TRowFields &row)
{
    row.ClassId = GetU16(run, R::ClassId);
    row.TeamId = GetU16(run, R::TeamId);
    row.Leg = run[R::Leg];
    row.CompetitorId = GetU16(run, R::CompetitorId);
    row.CardNo = GetI32(run, R::CardNo);
    row.Start = PackedTimeToReal(ReadPackedTime(run, R::StartTime));
}

void CompetitorFieldsOf(const quint8 *competitor, TRowFields &row)
{
    row.ClubId = GetU16(competitor, P::ClubId);
    row.Licence = GetI32(competitor, P::Licence);
    row.Ranking = GetU16(competitor, P::Ranking);
    row.Name = GetText(competitor, P::Name, 40);
    row.NatCode = GetText(competitor, P::NatCode, 10);
}

// What the grid's sort and filter ask of the rows.
struct TRowQuery {
    // Filter and FilterValue belong together: the value is a class ID, a class group or a club ID.
    // Takes does not test the club, because it belongs to the competitor, who has not been read at
    // that point; LoadZavRowKeys drops those rows later.
    bool Relay = false;
    int Sort = 0;
    int Filter = zfAll;
    qint32 FilterValue = -1;
    bool NeedCompetitor = false;
    std::function<int(qint32 classId)> ClassGroup;
    // Whether a run of the stage is a row before its competitor is read.
    bool Takes(qint32 stage, qint32 teamId, qint32 classId) const
    {
        // A run with a team is a relay leg and one without is an individual run, so a grid shows
        // one kind or the other and not a mixture.
        if (stage != CurrentStage || (teamId != 0) != Relay)
            return false;
        if (Filter == zfClass && classId != FilterValue)
            return false;
        // ClassGroup is called for the group filter alone, as it may have to load the class.
        return Filter != zfGroup || ClassGroup(classId) == FilterValue;
    }
};

// The rows through the record layer: the runs first, so that their
// competitors are read in one go (one walk over the competitors for most of
// the event) instead of a lookup each.
std::vector<TRowFields> RowsFromRecords(const TRowQuery &query)
{
    std::vector<TRowFields> rows;
    QList<qint32> competitorIds;
    ForEachRecord(rkRun, [&](qint32) {
        if (!query.Takes(GetU16(RunBuf, R::Stage), GetU16(RunBuf, R::TeamId), GetU16(RunBuf, R::ClassId)))
            return true;
        RunFieldsOf(RunBuf, rows.emplace_back());
        // Collected in the order of the rows, repeats included; a competitor running several relay
        // legs appears more than once.
        if (query.NeedCompetitor)
            competitorIds.append(rows.back().CompetitorId);
        return true;
    });
    if (!query.NeedCompetitor)
        return rows;
    const TKeepBuffer keepRun(rkRun);
    const TKeepBuffer keepCompetitor(rkCompetitor);
    TPassRecords records;
    records.KeepCompetitors(competitorIds);
    const auto loadCompetitor = [&records](qint32 id) {
        if (id <= 0 || !records.Load(rkCompetitor, id))
            return false;
        SetRecordId(rkCompetitor, id);
        return !IsRecordDeleted(rkCompetitor);
    };
    for (TRowFields &row : rows) {
        // A run whose competitor is missing or deleted still gets its row, with an empty name and
        // club 0, so the user can see it. Without the clearing it would take over the data of the
        // competitor before it.
        if (!loadCompetitor(row.CompetitorId))
            ClearRecord(rkCompetitor);
        CompetitorFieldsOf(CompetitorBuf, row);
    }
    return rows;
}

// The same from the event's tables: only the fields of the runs and of their
// competitors that the sort and the filter need, each read in one go and
// converted as a record read converts it. False when the tables cannot give
// them so (not all in tables, or changes of a write batch not yet written).
bool RowsFromTables(const TRowQuery &query, std::vector<TRowFields> &rows)
{
    // Returning false leaves the work to RowsFromRecords. During a write batch the tables do not
    // yet hold the latest changes, so rows read from them would be out of date.
    if (!IsTableKind(rkRun) || (query.NeedCompetitor && !IsTableKind(rkCompetitor)) || EventDatabase().InBatch())
        return false;
    // The order of the names fixes the cell numbers used below. Cell 0 is the row ID and the
    // fields follow from 1, so StageNo is cell 2 and Id_Categ cell 6; the one extra field of a
    // sort then lands in cell 7. A name put in between shifts all of them.
    QList<const char *> runFields{"Id_Run", "StageNo", "Id_Team", "Leg", "Id_Comp", "Id_Categ"};
    const int extra = int(runFields.size()) + 1;
    if (query.Sort == 1)
        runFields << "StartTime";
    else if (query.Sort == 5)
        runFields << "ChipNo";
    const db::TDbRowSet runs = tablesupport::ReadTableFields(RunTableDef(), runFields);
    QList<qint64> competitorIds;
    for (qint32 r = 0, n = runs.count(); r < n; ++r) {
        const db::TDbCell *run = &runs.cells[size_t(r) * size_t(runs.width)];
        // The casts cut the table values to the size of the record fields, so the filter sees the
        // same numbers as in RowsFromRecords.
        if (!query.Takes(quint16(run[2].i), quint16(run[3].i), quint16(run[6].i)))
            continue;
        TRowFields &row = rows.emplace_back();
        row.ClassId = quint16(run[6].i);
        row.TeamId = quint16(run[3].i);
        row.Leg = quint8(run[4].i);
        row.CompetitorId = quint16(run[5].i);
        if (query.Sort == 1)
            row.Start = tablesupport::RecordTime(run[extra].d);
        else if (query.Sort == 5)
            row.CardNo = qint32(run[extra].i);
        if (query.NeedCompetitor && row.CompetitorId > 0)
            competitorIds.append(row.CompetitorId);
    }
    if (!query.NeedCompetitor)
        return true;
    // Sorted and without repeats, so that the size compared next is the number of different
    // competitors wanted.
    std::sort(competitorIds.begin(), competitorIds.end());
    competitorIds.erase(std::unique(competitorIds.begin(), competitorIds.end()), competitorIds.end());
    // Most of the event in one walk over the table, a few by their IDs.
    const bool whole = competitorIds.size() * 2 > RecordCount(rkCompetitor);
    // A null list reads the whole table. With 1000 competitors that happens from 501 wanted ones
    // on, while 500 are still read by their IDs.
    const db::TDbRowSet people = tablesupport::ReadTableFields(
        PersonTableDef(), std::array{"Id_Comp", "Id_Club", "Name", "NatCode", "Lic", "Ranking"},
        whole ? nullptr : &competitorIds);
    // The starting contents merely give the vector its size. The block then clears the real
    // buffer, copies it and lets TKeepBuffer put the caller's record back; rows without a
    // competitor take their fields from this copy.
    std::vector<quint8> cleared(CompetitorBuf, CompetitorBuf + RecordSizeOf(rkCompetitor));
    {
        const TKeepBuffer keep(rkCompetitor);
        ClearRecord(rkCompetitor);
        std::copy_n(CompetitorBuf, cleared.size(), cleared.begin());
    }
    const qint32 count = people.count();
    for (TRowFields &row : rows) {
        // The rows come in row ID order, the ID being the competitor's.
        qint32 lo = 0, hi = count;
        // Finds the first person whose ID is not below the wanted one. This may be a different
        // person or the end of the table, hence the check for an exact match afterwards.
        while (lo < hi) {
            const qint32 mid = lo + (hi - lo) / 2;
            if (people.cells[size_t(mid) * size_t(people.width)].i < row.CompetitorId)
                lo = mid + 1;
            else
                hi = mid;
        }
        const db::TDbCell *person = lo < count ? &people.cells[size_t(lo) * size_t(people.width)] : nullptr;
        if (row.CompetitorId <= 0 || !person || person[0].i != row.CompetitorId) {
            CompetitorFieldsOf(cleared.data(), row);
            continue;
        }
        // Cells are numbered as in the field list above, with the row ID in 0. Text cells hold an
        // index into texts and not the text itself.
        row.ClubId = quint16(person[2].i);
        row.Name = tablesupport::RecordText(people.texts[size_t(person[3].i)], 40);
        row.NatCode = tablesupport::RecordText(people.texts[size_t(person[4].i)], 10);
        row.Licence = qint32(person[5].i);
        row.Ranking = quint16(person[6].i);
    }
    return true;
}

} // namespace

// Gives the row keys of the grid, filtered and sorted, and sets the editor's count of competitors.
// The tables are tried first because they are faster to read; the record layer takes over when
// they cannot be used or when equal keys make the reading order matter.
QStringList LoadZavRowKeys(bool relay, TZavEditorState &editor)
{
    const TRecordReadPass pass;
    TRowQuery query;
    query.Relay = relay;
    query.Sort = editor.Sort;
    query.Filter = editor.Filter;
    switch (editor.Filter) {
    case zfClass: query.FilterValue = FindClassByName(editor.FilterClass.trimmed()); break;
    case zfGroup: query.FilterValue = qint32(CellInteger(editor.FilterGroup, -1, 255)); break;
    case zfClub: query.FilterValue = FindClubByShortName(editor.FilterClub.trimmed()); break;
    default: break;
    }
    editor.CompetitorCount = 0;
    const int sort = editor.Sort;
    // Sorts 2, 3, 4, 6 and 7 put a competitor field into the key, the registration tab needs names
    // for its count, and the club filter needs the club. In the remaining cases the competitors
    // are not read at all.
    query.NeedCompetitor = sort == 2 || sort == 3 || sort == 4 || sort == 6 || sort == 7 || editor.RegistrationTab ||
                           editor.Filter == zfClub;
    // Under the club filter the count stays 0, as it does for sorts that read no competitors
    // outside the registration tab, so a 0 does not mean that there are none.
    const bool counting = editor.Filter != zfClub &&
                          (sort == 2 || sort == 3 || sort == 4 || sort == 6 || sort == 7 || editor.RegistrationTab);
    // Names of classes and clubs and class groups, read once per load.
    QHash<qint32, QString> classNames;
    QHash<qint32, int> classGroups;
    QHash<qint32, QString> clubShorts;
    const auto className = [&](qint32 id) {
        auto it = classNames.constFind(id);
        if (it == classNames.constEnd())
            it = classNames.insert(id, Fit(ClassNameOf(id), 10));
        return *it;
    };
    query.ClassGroup = [&](qint32 id) {
        auto it = classGroups.constFind(id);
        if (it == classGroups.constEnd()) {
            // A class that cannot be loaded gets group -1, so its runs do not pass a filter for a
            // group from 0 up.
            TKeepBuffer keep(rkClass);
            it = classGroups.insert(id, id > 0 && LoadRecord(rkClass, id) ? int(ClassBuf[ClassField::ClassGroup]) : -1);
        }
        return *it;
    };
    const auto clubShort = [&](qint32 id) {
        auto it = clubShorts.constFind(id);
        if (it == clubShorts.constEnd())
            it = clubShorts.insert(id, Fit(ClubShortOf(id), 10));
        return *it;
    };
    // The keys, sorted; ties tells whether two of them are equal.
    const auto sortedKeys = [&](const std::vector<TRowFields> &rows, bool &ties) {
        // The keys one after the other, and beside them the same folded for
        // the case-insensitive order.
        std::vector<char16_t> keys;
        // All keys lie in one block, row i starting at i times 35, which spares a string per row
        // while sorting.
        keys.reserve(rows.size() * RowKeyWidth);
        // Reset here as well, because this function can run twice for one load and the rows would
        // otherwise be counted double.
        editor.CompetitorCount = 0;
        for (const TRowFields &row : rows) {
            if (editor.Filter == zfClub && row.ClubId != query.FilterValue)
                continue;
            // Ends every key, so rows whose sort parts agree are still ordered by their runs.
            const qint64 runKey = RunKey(CurrentStage, row.TeamId, row.Leg, row.CompetitorId);
            TRowKeyWriter key;
            switch (sort) {
            case 1:
                key.Text(className(row.ClassId));
                key.Text(RealToStrF(10, 2, row.Start));
                break;
            case 2:
                key.Text(clubShort(row.ClubId));
                key.Left(row.NatCode, 10);
                break;
            // The name field has 40 characters but the sort part keeps 20; names that differ only
            // after that are ordered by the run key.
            case 3: key.Text(row.Name); break;
            case 4: key.Text(row.NatCode); break;
            case 5: key.Right(row.CardNo, 20); break;
            case 6:
                key.Text(className(row.ClassId));
                key.Right(row.Ranking, 10);
                break;
            case 7:
                key.Text(className(row.ClassId));
                // Turned round so that higher licence codes come first: code 7 gives 0 and code 2
                // gives 5.
                key.Right(7 - qint64(row.Licence), 10);
                break;
            default: key.Right(runKey, 15); break;
            }
            // The block grows by one row, and Finish writes into exactly these new 35 characters.
            keys.resize(keys.size() + RowKeyWidth);
            key.Finish(runKey, keys.data() + keys.size() - RowKeyWidth);
            if (counting && !IsVacantName(row.Name)) // counting reads the competitors
                ++editor.CompetitorCount;
        }
        const size_t count = keys.size() / RowKeyWidth;
        // Compared in place of the keys, whose own spelling goes into the result. The first
        // character of a row gets 0 as its predecessor, so it is not paired with the end of the
        // row before.
        std::vector<char16_t> folded(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            folded[i] = FoldedForCompare(keys[i], i % RowKeyWidth ? keys[i - 1] : char16_t(0));
        const auto foldedKey = [&folded](quint32 i) {
            return std::u16string_view(folded.data() + size_t(i) * RowKeyWidth, RowKeyWidth);
        };
        // In the case-insensitive order, equal keys as read.
        std::vector<quint32> order(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = quint32(i);
        // Only the row numbers are moved, not the keys. A stable sort is needed to leave equal
        // keys in the order they were read.
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return foldedKey(a) < foldedKey(b); });
        ties = false;
        // After sorting, equal keys stand side by side, so comparing neighbours is enough to find
        // any.
        for (size_t i = 1; i < count && !ties; ++i)
            ties = foldedKey(order[i - 1]) == foldedKey(order[i]);
        QStringList result;
        result.reserve(qsizetype(count));
        for (const quint32 i : order)
            result.append(QString(reinterpret_cast<const QChar *>(keys.data() + size_t(i) * RowKeyWidth), RowKeyWidth));
        return result;
    };
    bool ties = false;
    std::vector<TRowFields> rows;
    if (RowsFromTables(query, rows)) {
        QStringList keys = sortedKeys(rows, ties);
        // Equal keys stand in the order the record layer reads their runs,
        // that of the table's index, which a read by row ID does not give.
        if (!ties)
            return keys;
    }
    return sortedKeys(RowsFromRecords(query), ties);
}

// ---- cells ----------------------------------------------------------------------------------

QString ZavCellText(int code, const QString &rowKey, bool *competitorMissing)
{
    // Gives the text of one cell. RunBuf holds the row's run afterwards, and CompetitorBuf the
    // competitor for columns that show one. competitorMissing is set when the run exists but its
    // competitor does not; a run that is gone gives an empty text without that mark.
    if (competitorMissing)
        *competitorMissing = false;
    if (!LoadRowRun(rowKey))
        return {};
    const qint32 competitorId = RunCompetitorId();
    if (code == zcId)
        return QString::number(competitorId);
    if (ShowsCompetitorField(code)) {
        TKeepBuffer keep(rkRun);
        if (!LoadCompetitorRecord(competitorId)) {
            if (competitorMissing)
                *competitorMissing = true;
            return {};
        }
    }
    switch (code) {
    case zcClub: return ClubShortOf(GetU16(CompetitorBuf, P::ClubId));
    case zcClass: return ClassNameOf(GetU16(RunBuf, R::ClassId));
    case zcNatCode: return GetText(CompetitorBuf, P::NatCode, 10);
    case zcName: return CompetitorName();
    case zcLic: return LicenceCodeToLetter(GetI32(CompetitorBuf, P::Licence));
    case zcCard: return NumberOrEmpty(GetI32(RunBuf, R::CardNo));
    case zcLent: return RunBuf[R::CardLent] ? QStringLiteral("1") : QStringLiteral("0");
    case zcStart:
        return PackedTimeToTextTenths(ReadPackedTime(RunBuf, R::StartTime), StartPrecisionMode(GetU16(RunBuf, R::ClassId)))
            .trimmed();
    case zcStartNo: return CompetitorStartNoText().trimmed();
    case zcStartSeq: return NumberOrEmpty(GetI32(RunBuf, R::StartSeq));
    case zcRanking: return NumberOrEmpty(GetU16(CompetitorBuf, P::Ranking));
    case zcRankPoints: return NumberOrEmpty(qRound64(tablesupport::GetDouble(CompetitorBuf, P::RankPoints)));
    case zcRankReq: return NumberOrEmpty(RunBuf[R::RankReq]);
    case zcWildCard: return NumberOrEmpty(RunBuf[R::WildCard]);
    case zcStartReq: return ListText(StartRequestItems(), GetI32(RunBuf, R::StartReq));
    case zcGroup: return NumberOrEmpty(RunBuf[R::StartGroup]);
    case zcNoOrder: return RunBuf[R::NotCompeting] ? QStringLiteral("1") : QStringLiteral("0");
    case zcVariant: {
        TKeepBuffer keep(rkTeamVariant);
        // The variant is stored by stage, class and number in the class, not by run. A dash means
        // no record was found, as distinct from the empty cell of a stored variant 0.
        const qint32 key = TeamVariantKey(CurrentStage, GetU16(RunBuf, R::ClassId), GetU16(RunBuf, R::NoInClass));
        if (FindRecord(rkTeamVariant, key) <= 0)
            return QStringLiteral("-");
        ReadRecordInPlace(rkTeamVariant);
        return NumberOrEmpty(GetI32(TeamVariantBuf, TeamVariantField::Variant));
    }
    // Fee types count from 1 and the list from 0: type 1 shows the first item, and type 0 shows
    // nothing.
    case zcEntry: return ListText(FeeTypeItems(), GetU16(CompetitorBuf, P::FeeType) - 1);
    case zcTeamId: return NumberOrEmpty(GetU16(RunBuf, R::TeamId));
    case zcTeamNo: {
        const qint32 teamId = GetU16(RunBuf, R::TeamId);
        TKeepBuffer keep(rkTeam);
        return teamId > 0 && LoadRecord(rkTeam, teamId) ? NumberOrEmpty(GetI32(TeamBuf, TeamField::TeamNo)) : QString();
    }
    case zcLeg: return NumberOrEmpty(RunBuf[R::Leg]);
    case zcWre: return GetText(CompetitorBuf, P::Iof, 10);
    case zcUser: return GetText(CompetitorBuf, P::User1, 10);
    // Unlike the other number columns this one shows 0, so the first use of a card can be told
    // from an empty cell.
    case zcCardUse: return QString::number(RunBuf[R::CardUse]);
    default: return {};
    }
}

bool IsZavCellValid(int code, const QString &rowKey)
{
    // Only the class is checked: a row is marked when its class has no name, as with a run that
    // has no class yet. A row whose run is gone counts as invalid too.
    if (code != zcClass)
        return true;
    TKeepBuffer keep(rkRun);
    return !ZavCellText(zcClass, rowKey).trimmed().isEmpty();
}

// Stores one edited cell. The numbered steps depend on each other: fees are measured before the
// change, the column's rule then alters the buffers alone, and the records are written before
// other stages are loaded over them. A rule that rejects its input returns from the function, so
// nothing is written and no fee is booked. What the grid has to do afterwards is handed back in
// context.
void StoreZavCell(int code, const QString &rowKey, const QString &text, TZavEditContext &context)
{
    if (code < zcClub || code > ZavLastCode || !LoadRowRun(rowKey))
        return;
    // 1. the run and the class it had
    EditClassId = GetU16(RunBuf, R::ClassId);
    // These numbers are kept because RunBuf will hold other runs before the end; writing and fee
    // booking use them instead of the buffer.
    const qint32 runNo = GetRecordId(rkRun);
    const qint32 competitorId = RunCompetitorId();
    const qint32 teamId = GetU16(RunBuf, R::TeamId);
    const int leg = RunBuf[R::Leg];
    // 2. fees before the change
    double rentalFee = 0;
    double entryFee = 0;
    // The later booking is given the old amount to work out the difference, and after the write it
    // could no longer be found.
    if (code == zcClub || code == zcLent)
        rentalFee = CardRentalFee(competitorId, teamId, leg);
    if (code == zcClass || code == zcEntry)
        entryFee = ZjistiVklad(competitorId);
    // The fee functions may leave another run in RunBuf. The row's run is loaded again before any
    // field is changed, or the edit could land in a different run.
    if ((code == zcLent || code == zcClass || code == zcEntry || code == zcClub) && !LoadRowRun(rowKey))
        return;
    // 3. the competitor, its club and name as they were
    bool haveCompetitor = false;
    qint32 oldClub = 0;
    QString oldName;
    if (ShowsCompetitorField(code) || code == zcLent || code == zcCard) {
        TKeepBuffer keep(rkRun);
        haveCompetitor = LoadCompetitorRecord(competitorId);
        if (haveCompetitor) {
            oldClub = GetU16(CompetitorBuf, P::ClubId);
            oldName = CompetitorName();
        }
    }
    if (ShowsCompetitorField(code) && !haveCompetitor)
        return; // nothing is made for a row whose competitor is gone
    // 4. the column's rule
    bool writeRun = false;
    bool writeCompetitor = false;
    qint32 archiveCard = 0;
    int startReq = GetI32(RunBuf, R::StartReq);
    QString carriedText = text;
    switch (code) {
    case zcClub: {
        // -1 stands for no club found. An empty text at a vacant place is accepted and gives
        // NoClubId; for a named competitor it is looked up like any other text.
        qint32 clubId = -1;
        if (IsVacantName(CompetitorName()) && text.trimmed().isEmpty()) {
            clubId = NoClubId;
        } else {
            const QString shortName = text.left(10);
            {
                TKeepBuffer keep(rkClub);
                clubId = FindClubByShortName(shortName);
            }
            if (clubId <= 0) {
                clubId = -1;
                TKeepBuffer run(rkRun);
                TKeepBuffer competitor(rkCompetitor);
                // With no clubs at all the typed text becomes the first one, since a list would
                // have nothing to offer. Otherwise an unknown name leads to the list and not to a
                // new club, so a typing error does not create one.
                if (RecordCount(rkClub) == 0) {
                    if (AddClub(shortName)) {
                        clubId = GetRecordId(rkClub);
                        if (context.Editor && context.Editor->RefillClubList)
                            context.Editor->RefillClubList();
                    }
                } else if (CoursesPorts.ShowRecordList) {
                    // An earlier selection is cleared first, so that a number above 0 afterwards
                    // is what the user has picked now.
                    ClearRecordListSelection(rkClub);
                    CoursesPorts.ShowRecordList(GetLangText(QStringLiteral("Vyber oddíl"), QStringLiteral("Select club")), rkClub);
                    if (SelectedClubRecord > 0)
                        clubId = SelectedClubRecord;
                }
            }
        }
        if (clubId > 0)
            SetU16(CompetitorBuf, P::ClubId, quint16(clubId));
        // Set even when no club was chosen, and then to the one the competitor already had.
        CurrentClubId = GetU16(CompetitorBuf, P::ClubId);
        if (clubId <= 0)
            return; // nothing chosen: the field stays as it was
        writeCompetitor = true;
        break;
    }
    case zcClass: {
        qint32 classId;
        {
            TKeepBuffer keep(rkClass);
            classId = FindClassByName(text.trimmed());
        }
        if (classId <= 0) {
            // The list is offered only in an event of one stage. With several, an unknown name is
            // reported and the run keeps its class.
            if (StageCount() != 1) {
                MyMessageDlg(QString(),
                             FormatPercentS(GetLangText(QStringLiteral("Kategorie %s nenalezena. Seznam kategorií nelze "
                                                                       "zobrazit. Zadejte platnou kategorii nebo "
                                                                       "použijte tlačítko Etapy."),
                                                        QStringLiteral("Class %s not found. Class list can not be "
                                                                       "displayed. Enter valid class or use Stage "
                                                                       "button.")),
                                            {text.trimmed()}),
                             mtWarning, mbOK);
                return;
            }
            TKeepBuffer run(rkRun);
            ClearRecordListSelection(rkClass);
            if (CoursesPorts.ShowRecordList)
                CoursesPorts.ShowRecordList(GetLangText(QStringLiteral("Vyber kategorii"), QStringLiteral("Select class")),
                                   rkClass);
            classId = SelectedClassRecord;
            if (classId <= 0)
                return;
        }
        SetU16(RunBuf, R::ClassId, quint16(classId));
        // Remembered for the next new row, while EditClassId tells CarryIntoOtherStages which
        // class to store there.
        LastClassId = classId;
        EditClassId = classId;
        writeRun = true;
        break;
    }
    case zcNatCode: {
        const QString code10 = text.trimmed().left(10);
        const qint32 clubId = GetU16(CompetitorBuf, P::ClubId);
        QString otherName;
        qint32 otherId = 0;
        // The code has to be unique within the club and not across the event, and an empty code is
        // not checked. The user may still keep a duplicate, but only by answering Yes.
        if (!code10.isEmpty() && OtherCompetitorWithNatCode(clubId, competitorId, code10, otherName, otherId)) {
            const QString question = FormatPercentS(
                GetLangText(QStringLiteral("Závodník %s ID %s již používá registrační číslo %s. Zapsat?"),
                            QStringLiteral("Competitor %s ID %s already use national code %s. Write it?")),
                {otherName, QString::number(otherId), code10});
            if (MyMessageDlg(QString(), question, mtWarning, TMsgDlgButtons(mbYes | mbNo)) != mrYes)
                return;
        }
        SetText(CompetitorBuf, P::NatCode, 10, code10);
        // Decided after the code is in the buffer and only for a competitor without a real name,
        // so correcting the code of a known runner does not replace his data.
        if (NameEmptyOrVacant() && EntriesPorts.FindPersonInArchive) {
            TPersonArchiveRecord person;
            bool found;
            {
                // The search goes through foreign code that may load records, while CompetitorBuf
                // holds the new national code that has not been written yet.
                TKeepBuffer run(rkRun);
                TKeepBuffer competitor(rkCompetitor);
                found = EntriesPorts.FindPersonInArchive(QStringLiteral("clubShort"), QStringLiteral("nationalCode"),
                                                ClubShortOf(clubId), person, code10);
            }
            if (found) {
                FillFromPerson(person);
                int use = 0;
                if (person.eCard != 0 && AcceptCard(CurrentStage, person.eCard, use)) {
                    SetI32(RunBuf, R::CardNo, person.eCard);
                    RunBuf[R::CardUse] = quint8(use);
                    // Tells step 7 that a card came along with the person. If the card is refused,
                    // the person's data is still taken and the run keeps its card.
                    archiveCard = person.eCard;
                }
            }
        }
        writeRun = writeCompetitor = true;
        break;
    }
    case zcName:
        // A pasted line break or tab is no part of a name.
        SetText(CompetitorBuf, P::Name, 40, OneLineText(text).left(40));
        // In the registration tab, entering a name also gives the competitor the event's default
        // fee type, replacing the one he had.
        if (context.Editor && context.Editor->RegistrationTab)
            SetU16(CompetitorBuf, P::FeeType, quint16(GetU8(EventBuf, EventField::DefaultFeeType)));
        writeCompetitor = true;
        break;
    case zcLic:
        // An empty cell is stored as code 7; the check also keeps at(0) from being called on an
        // empty text.
        SetI32(CompetitorBuf, P::Licence, text.trimmed().isEmpty() ? 7 : LicenceLetterToCode(text.trimmed().at(0)));
        writeCompetitor = true;
        break;
    case zcCard: {
        qint64 number = 0;
        if (!CellNumber(code, text, number))
            return;
        const qint32 card = qint32(number);
        int use = 0;
        if (!AcceptCard(CurrentStage, card, use))
            return;
        SetI32(RunBuf, R::CardNo, card);
        RunBuf[R::CardUse] = quint8(use);
        // A rental card sets the lent mark by itself, but the mark is not taken away here:
        // changing to a private card leaves it for the user to clear.
        if (!RunBuf[R::CardLent])
            RunBuf[R::CardLent] = IsRentalCard(card) ? 1 : 0;
        writeRun = true;
        if (haveCompetitor && card != 0 && NameEmptyOrVacant() && VeskConfig.DBSearchType == 1) {
            // The archive search may touch the run buffer, where the new card is waiting to be
            // written. writeCompetitor becomes true only if a person was found.
            TKeepBuffer run(rkRun);
            writeCompetitor = FillCompetitorFromArchive(card);
        }
        // The checked number goes to the other stages and not the typed text, so an emptied cell
        // is carried on as "0".
        carriedText = QString::number(card);
        break;
    }
    case zcLent:
    case zcNoOrder:
        RunBuf[code == zcLent ? R::CardLent : R::NotCompeting] = TextToBool(text) ? 1 : 0;
        writeRun = true;
        break;
    case zcCardUse:
    case zcStartSeq:
    case zcWildCard:
    case zcGroup:
    case zcRanking:
    case zcRankPoints: {
        qint64 value = 0;
        if (!CellNumber(code, text, value))
            return;
        switch (code) {
        case zcStartSeq: SetI32(RunBuf, R::StartSeq, qint32(value)); break;
        case zcCardUse: RunBuf[R::CardUse] = quint8(value); break;
        case zcWildCard: RunBuf[R::WildCard] = quint8(value); break;
        case zcGroup: RunBuf[R::StartGroup] = quint8(value); break;
        case zcRanking: SetU16(CompetitorBuf, P::Ranking, quint16(value)); break;
        default: tablesupport::SetDouble(CompetitorBuf, P::RankPoints, double(value)); break;
        }
        // Ranking and ranking points belong to the competitor and the other four to the run; the
        // line below marks the record that has to be written accordingly.
        carriedText = QString::number(value);
        (ShowsCompetitorField(code) ? writeCompetitor : writeRun) = true;
        break;
    }
    case zcRankReq: RunBuf[R::RankReq] = quint8(CellInteger(text, 0, 255)); writeRun = true; break;
    case zcStart: {
        TPackedTime start;
        // A text that is no time keeps the start the run had.
        if (!TextToPackedTime(text.trimmed(), start) && !text.trimmed().isEmpty())
            return;
        WritePackedTime(RunBuf, R::StartTime, start);
        writeRun = true;
        break;
    }
    case zcStartNo: {
        qint64 number = 0;
        if (!CellNumber(code, text, number))
            return;
        // Written from the number and not from the text, so "007" is stored as "7". An empty cell
        // removes the start number, which a 0 would not do in the same way.
        SetStartNoText(text.trimmed().isEmpty() ? QString() : QString::number(number));
        writeRun = true;
        writeCompetitor = StartNoPerCompetitor();
        break;
    }
    case zcStartReq: {
        // The chooser counts from 1 and gives 0 for no choice, while the field counts from 0: a
        // stored 2 is offered as item 3, and picking item 1 stores 0. Without a choice the old
        // setting is written again.
        const int chosen = context.ChooseFromList ? context.ChooseFromList(StartRequestItems(), startReq + 1) : 0;
        if (chosen > 0)
            startReq = chosen - 1;
        SetI32(RunBuf, R::StartReq, startReq);
        writeRun = true;
        break;
    }
    case zcEntry: {
        // The fee type already counts from 1 as the chooser does, so it goes in and out without a
        // shift.
        const int current = GetU16(CompetitorBuf, P::FeeType);
        const int chosen = context.ChooseFromList ? context.ChooseFromList(FeeTypeItems(), current) : 0;
        SetU16(CompetitorBuf, P::FeeType, quint16(chosen > 0 ? chosen : current));
        writeCompetitor = true;
        break;
    }
    case zcWre:
        SetText(CompetitorBuf, P::Iof, 10, text.left(10));
        writeCompetitor = true;
        break;
    case zcUser:
        SetText(CompetitorBuf, P::User1, 10, text.left(10));
        writeCompetitor = true;
        break;
    default: return; // ID, Var., ID Te., St.No., Leg are never stored
    }
    // Read now, while CompetitorBuf still holds the edited competitor; the steps below load other
    // records.
    const QString newName = CompetitorName();
    const qint32 newClub = GetU16(CompetitorBuf, P::ClubId);
    // 5. write what changed
    if (writeRun)
        WriteBufferAt(rkRun, runNo);
    // Both records have to be written before step 8, which loads the runs of other stages into
    // RunBuf.
    if (writeCompetitor && haveCompetitor)
        WriteBufferAt(rkCompetitor, competitorId);
    // 6. rows that show more than the cell
    if (code == zcNatCode || code == zcStartReq || code == zcEntry || code == zcCard)
        context.RedrawRow = true;
    // 7. a card taken from the archive goes on as a card edit
    int carriedCode = code;
    // The edit was a national code, which is not carried to other stages. Changing the code to
    // that of the card makes step 8 offer the card there.
    if (archiveCard != 0) {
        carriedCode = zcCard;
        carriedText = QString::number(archiveCard);
    }
    // 8. other stages
    if (CarriesToOtherStages(carriedCode))
        CarryIntoOtherStages(carriedCode, carriedText, competitorId, teamId != 0, startReq);
    // 9. fees after the change
    if (code == zcLent)
        BookCardRentalFee(competitorId, teamId, leg, rentalFee);
    // The fee found in step 2 is handed over as the old amount, so this has to come after the
    // write, when the new class or fee type is in the record.
    if (code == zcClass || code == zcEntry)
        ZapsatVkladJedn(competitorId, entryFee);
    // A changed club takes the competitor's fees along: the rental fee measured before the change,
    // and the entry fee asked for here, because step 2 does not fetch it for a club edit. Choosing
    // the same club again moves nothing.
    if (code == zcClub && newClub != oldClub) {
        TransferClubFees(newClub, oldClub, rentalFee, ZjistiVklad(competitorId));
        if (newClub > 0 && newClub != NoClubId)
            LoadRecord(rkClub, newClub);
        UpdateClubFeesLabel();
    }
    // 10. a vacant place that got a name
    if (haveCompetitor && IsVacantName(oldName) && !IsVacantName(newName) && context.Editor) {
        // Vacant places are not counted as competitors, so a place that gets a real name adds one
        // without the rows being loaded anew.
        ++context.Editor->CompetitorCount;
        if (context.Editor->RefreshClassLabels)
            context.Editor->RefreshClassLabels();
    }
    // 11.
    if (code == zcEntry) {
        context.ClickRow = true;
        ZavRowClicked(rowKey);
    }
}

// Makes the row's competitor and club current, so that the fees label shows this club and the next
// new row can copy it. If the run or the competitor is gone, the former club stays current.
void ZavRowClicked(const QString &rowKey)
{
    if (!LoadRowRun(rowKey))
        return;
    if (!LoadCompetitor(RunCompetitorId(), false))
        return;
    CurrentClubId = GetU16(CompetitorBuf, P::ClubId);
    if (CurrentClubId > 0 && CurrentClubId != NoClubId)
        LoadRecord(rkClub, CurrentClubId);
    UpdateClubFeesLabel();
}

namespace {
// Without an event the type is 2. AppendZavCompetitor and NewZavRowChoices share this, so the
// choice offered for a new row agrees with what it is given.
int newRowFeeType() { return EventBuf ? GetU8(EventBuf, EventField::DefaultFeeType) : 2; }
} // namespace

QString AppendZavCompetitor()
{
    // The club and class to copy are the ones NewZavRowCellText shows in the still empty row; both
    // must follow the same settings, or the row would change its contents on being made.
    const qint32 club = VeskConfig.CopyClub ? CurrentClubId : 0;
    const qint32 cls = VeskConfig.CopyClass ? LastClassId : 0;
    const qint32 id = AddCompetitor(0, 0, club, QString(), newRowFeeType(), cls);
    // Twenty letters z serve as the sort part until the rows are loaded again. The cell functions
    // read only the run key behind it, so the row can be used at once.
    return ZavRowKey(QString(RowSortKeyWidth, QLatin1Char('z')), RunKey(CurrentStage, 0, 0, id));
}

void DeleteZavRow(const QString &rowKey)
{
    // Deletes the competitor behind the row and not just this stage's run. A row whose run is
    // already gone is left alone.
    if (LoadRowRun(rowKey))
        DeleteCompetitor(RunCompetitorId());
}

QString NewZavRowCellText(int code)
{
    if (code == zcClub && VeskConfig.CopyClub && CurrentClubId > 0)
        return ClubShortOf(CurrentClubId);
    if (code == zcClass && VeskConfig.CopyClass && LastClassId > 0)
        return ClassNameOf(LastClassId);
    return {};
}

bool NewZavRowChoices(int code, QStringList &items, int &current)
{
    // The same lists and starting points as StoreZavCell for a new run.
    if (code == zcStartReq) {
        items = StartRequestItems();
        // Item 1 is the stored value 0, the same shift by one as in StoreZavCell.
        current = 1;
        return true;
    }
    if (code == zcEntry) {
        items = FeeTypeItems();
        current = newRowFeeType();
        return true;
    }
    return false;
}

// Fills CompetitorBuf with the person who holds the card in the archive. It changes the buffer
// alone, and true tells the caller to write the record. Without an archive search, or when nobody
// has the card, it returns false and the competitor stays as it was.
bool FillCompetitorFromArchive(qint32 cardNo)
{
    if (!EntriesPorts.FindPersonInArchiveByField)
        return false;
    TPersonArchiveRecord person;
    {
        // This block ends before the filling below. If the saved buffers came back later, they
        // would wipe out the data just taken from the archive.
        TKeepBuffer competitor(rkCompetitor);
        TKeepBuffer run(rkRun);
        if (!EntriesPorts.FindPersonInArchiveByField(QStringLiteral("eCard"), QString::number(cardNo), person))
            return false;
    }
    FillFromPerson(person);
    SetText(CompetitorBuf, P::NatCode, 10, person.nationalCode.left(10));
    TKeepBuffer club(rkClub);
    // A club that is missing from the archive entry or unknown in this event leaves the
    // competitor's club unchanged; no new club is made here.
    const qint32 clubId = person.clubShort.isEmpty() ? -1 : FindClubByShortName(person.clubShort);
    if (clubId > 0)
        SetU16(CompetitorBuf, P::ClubId, quint16(clubId));
    return true;
}

} // namespace vesk
