#pragma once
// What the competitor grids do without a window: their column codes and
// layouts, the 35-character row keys (sort key, run key), the cell texts
// read from the run and competitor records, the rules that store an edited
// cell (with the questions that carry a value into the other stages, the
// completion from the person archive and the fee bookings) and the loading
// of the rows by the editor's sort and filter.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

namespace vesk {

struct TPersonArchiveRecord;

// Column codes. 17, the second start request, is never shown.
enum TZavColumnCode : int {
    zcId = 1,
    zcClub = 2,
    zcClass = 3,
    zcNatCode = 4,
    zcName = 5,
    zcLic = 6,
    zcCard = 7,
    zcLent = 8,
    zcStart = 9,
    zcStartNo = 10,
    zcStartSeq = 11,
    zcRanking = 12,
    zcRankPoints = 13,
    zcRankReq = 14,
    zcWildCard = 15,
    zcStartReq = 16,
    zcStartReq2 = 17,
    zcGroup = 18,
    zcNoOrder = 19,
    zcVariant = 20,
    zcEntry = 21,
    zcTeamId = 22,
    zcTeamNo = 23,
    zcLeg = 24,
    zcWre = 25,
    zcUser = 26,
    zcCardUse = 27,
};
constexpr int ZavLastCode = 27;

// The layouts, numbered as the editor's pages (the relay legs grid is 3).
enum TZavLayout : int { zlEntries = 0, zlDrawing = 1, zlRegistration = 2, zlRelay = 3 };

// Cell kinds, numbered as the base editing grid numbers them.
enum TZavCellKind : quint8 { zkText = 0, zkCheckBox = 1, zkDigits = 2, zkNumber = 3, zkDropDown = 4 };

struct TZavColumnDef {
    int Code = 0;
    QString Title;
    int Width = 0;
    quint8 Kind = zkText;
    int MaxLen = 0;
    bool Editable = true;
};

// The columns of one layout under a column mask: grid column c >= 2 shows
// Cols[c - 2]; column 0 is the row number, column 1 the competitor ID.
struct TZavColumns {
    std::array<int, ZavLastCode + 1> ColOfCode{}; // -1 when hidden
    std::vector<TZavColumnDef> Cols;
    int Layout = zlEntries;
    // The column selected first (Club, or Start in the Drawing layout);
    // -1 when hidden.
    int FirstCol = -1;
    int ColCount() const { return int(Cols.size()) + 2; }
    // Code of grid column col: 1 for the ID column, 0 for none.
    int CodeOfCol(int col) const;
};

TZavColumns BuildZavColumns(int layout, quint32 mask);
// The event's column mask (VisibleColumns of the event settings).
quint32 EventGridColumns();

// ---- the editor around the grids -------------------------------------------------

enum TZavFilter : int { zfAll = 0, zfClass = 1, zfGroup = 2, zfClub = 3 };

// What the competitors editor shows and how it wants to be told of changes;
// the grids read it and count competitors into it.
struct TZavEditorState {
    int Sort = 0;              // 0 "Id comp." .. 7 "Class+licence"
    int Filter = zfAll;
    QString FilterClass;       // the class box
    QString FilterGroup;       // the group box
    QString FilterClub;        // the club box
    int CompetitorCount = 0;
    bool RegistrationTab = false;
    std::function<void()> RefreshClassLabels;
    std::function<void()> RefillClubList;
};

// Shared working values of the editors: the club last entered or clicked,
// the class last entered in a Class cell, and the class of the run being
// edited (runs made in other stages during an edit get it).
extern qint32 CurrentClubId;
extern qint32 LastClassId;
extern qint32 EditClassId;

// The name of a vacant place (setting Vacant of [Options]).
extern QString VacantName;
bool IsVacantName(const QString &name);

// ---- row keys -----------------------------------------------------------------------

constexpr int RowSortKeyWidth = 20;
constexpr int RowKeyWidth = 35;

// The sort key cut or padded to 20 characters, then the run key in 15.
QString ZavRowKey(const QString &sortKey, qint64 runKey);
// Characters 21-35 as a number; 0 when there is none.
qint64 RowRunKey(const QString &rowKey);
// The run of the row into the run buffer; false when it is not there.
bool LoadRowRun(const QString &rowKey);

// Writes the kind's buffer as record n, wherever lookups since its reading
// have left the typed file or the table cursor.
void WriteBufferAt(qint16 kind, qint32 n);

// The rows of the current stage for the individual grid (relay false) or
// the relay legs grid, by the editor's sort and filter, sorted as the grid
// sorts them; counts competitors into the editor.
QStringList LoadZavRowKeys(bool relay, TZavEditorState &editor);

// ---- cells ------------------------------------------------------------------------------

// Title of a code (row 0), "ID" for code 1.
QString ZavColumnTitle(int code);
// The text of a code's cell in the row; competitorMissing tells a row whose
// competitor record is gone (its competitor cells stay empty).
QString ZavCellText(int code, const QString &rowKey, bool *competitorMissing = nullptr);

// What a cell edit needs beside the text and what it asks the window for.
struct TZavEditContext {
    TZavEditorState *Editor = nullptr;
    // The pop-up list at the cell: items and the preselected position from
    // 1; gives the chosen position from 1, 0 when closed without a choice.
    std::function<int(const QStringList &items, int current)> ChooseFromList;
    // Set by the edit: the whole row wants redrawing; the row counts as
    // clicked afterwards.
    bool RedrawRow = false;
    bool ClickRow = false;
};

// Stores an edited cell of the row (typed text, "1"/"0" of a check box, or
// an empty text when a drop-down cell was clicked).
void StoreZavCell(int code, const QString &rowKey, const QString &text, TZavEditContext &context);
// A whole number typed into a cell for a field of lo..hi, an empty text 0.
// Anything else (letters, a number outside the field) is refused with a
// message naming what (the field keeps its value): false.
bool CellWholeNumber(const QString &text, qint64 lo, qint64 hi, const QString &what, qint64 &value);
// False only for the Class cell of a row whose class is empty.
bool IsZavCellValid(int code, const QString &rowKey);

// The row's competitor and club into their buffers, its club the current
// club, and the clubs editor's fee line refreshed.
void ZavRowClicked(const QString &rowKey);
// A new competitor with a run in every stage (club and class by CopyClub
// and CopyClass); the row key of its run in the current stage.
QString AppendZavCompetitor();
// Deletes the row's competitor with its runs in every stage.
void DeleteZavRow(const QString &rowKey);
// The row that Add shows holds no record until something is entered into it
// (a program that dies before leaves no empty competitor). Its cells show
// what AppendZavCompetitor would give now: the club and the class it copies.
QString NewZavRowCellText(int code);
// The pop-up list of a drop-down cell of that row: its items and the
// preselected position from 1; false for a cell without a list.
bool NewZavRowChoices(int code, QStringList &items, int &current);

// Fills the competitor buffer from the person archive by "eCard"; writes
// nothing. True when the person was found.
bool FillCompetitorFromArchive(qint32 cardNo);

} // namespace vesk
