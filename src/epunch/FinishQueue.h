#pragma once
// The finish and start queue without its windows: the rows of one stage,
// lane and status as a grid shows them, the edits typed into them, the
// shifting of row items, and the readout desk that polls the card logs of
// its readers one line per tick and binds each processed card to a row.
#include "datastore/PackedTime.h"
#include "epunch/ReadoutProcessing.h"
#include "results/CardReadout.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QSet>
#include <array>
#include <functional>
#include <initializer_list>

namespace vesk {

// Row statuses of the FINISH table.
constexpr int QueueFinish = 0;
constexpr int QueueStart = 1;
// What a card does to the finish queue (event setting ReadECardMode).
constexpr int ReadModeAppend = 0;    // append a row with the card's finish time
constexpr int ReadModeNextRow = 1;   // take the time of the next row
constexpr int ReadModeCheckOnly = 2; // only check the punches and recompute

// Appends a FINISH row of the current stage.
void AppendFinishQueueRow(int lane, int status, int position, double time, qint32 runId);
// The highest position of the rows of stage, lane and status; 0 when none.
int HighestQueuePosition(int stage, int lane, int status);

// The rows of one lane and status of the current stage, in position order.
// Row r (from 1) is key r - 1; a key is the row's Id_FinishQ. What a row
// shows is kept in memory, read when the rows load and after the queue
// changed the row: drawing asks the tables nothing, so a server that does
// not answer stops no window.
class TFinishQueueRows : public TReadoutQueueGrid {
public:
    TFinishQueueRows(int lane, int status) : m_lane(lane), m_status(status) {}

    int Lane() const override { return m_lane; }
    int Status() const { return m_status; }
    bool IsStartQueue() const { return m_status == QueueStart; }

    void LoadRows();
    int RowCount() const { return int(m_keys.size()); }
    qint32 KeyOfRow(int row) const;
    // Reads the row's record into the FINISH buffer; false (buffer cleared)
    // when the row has none.
    bool LoadRow(int row) const;
    int RowOfPosition(int position) const;

    // Appends a row at the highest position + 1, so that a position freed by
    // a delete is never given twice; run > 0 becomes the last assigned.
    void AddQueueRow(qint32 runId, double finish) override;
    // A row with no run and no time; its row number.
    int AppendEmptyRow();
    void DeleteRow(int row);

    int FilledPosition() const override { return m_lastAssigned; }
    void SetFilledPosition(int position) override { m_lastAssigned = position; }
    void SelectPosition(int position) override;

    // Texts of the columns 1-11 (row 0 gives the headers), from memory.
    QString CellText(int col, int row) const;
    // Reads again what the rows changed since show, and the rows bound to
    // the run (0: none). Called where no record is held for writing (the
    // end of a card or an edit). While the server cannot be reached the
    // rows show what they showed; they are read at a later call.
    void RefreshViews(qint32 runId = 0);
    void RefreshRow(int row, qint32 runId = 0);
    static QString HeaderText(int col);
    // The rows whose texts changed since the last call, by row number;
    // true (rows then empty) when the rows were loaded again or one was
    // deleted, so that every row is to be drawn again.
    bool TakeChangedRows(QList<int> &rows);
    // Stores a typed Time (1) or Number (2); false when the text is refused
    // (a time that is no time), the row then unchanged.
    bool SetCellText(int col, int row, const QString &text);

    // The Number column shows and takes start numbers.
    bool StartNoMode = false;
    // Tickets printed after an edit recomputed a result.
    bool PrintTickets = false;
    // Time texts with tenths.
    bool Tenths = false;

    // The window's side: select (and redraw) a row, print a run's ticket on
    // a channel, show the competitor of a run in the detail form.
    std::function<void(int row)> OnSelectRow;
    std::function<void(int channel, qint32 runId)> OnPrintTicket;
    std::function<void(qint32 runId)> OnShowRun;
    // The rows were loaded again.
    std::function<void()> OnReloaded;

private:
    // What a row shows: its queue fields and the texts of columns 2-10.
    struct TRowView {
        int Position = 0;
        qint32 RunId = 0;
        TPackedTime Time;
        std::array<QString, 11> Texts;
    };
    // The view of the queue row in the FINISH buffer.
    void TakeRowView(qint32 key);
    void ReadRunTexts(TRowView &view) const;
    void RecalcEditedRow(int row);

    int m_lane;
    int m_status;
    int m_lastAssigned = 0;
    QList<qint32> m_keys;
    QHash<qint32, TRowView> m_views; // by key
    QSet<qint32> m_stale;            // keys whose run texts are to be read again
    QSet<qint32> m_changed;          // keys whose view changed since TakeChangedRows
    bool m_allChanged = true;        // rows loaded or deleted since then
};

// Moves the time (kind 1) or the run (kind 2) of the rows first..last of the
// status and lane one position on (direction +1) or back (-1); the row left
// behind is emptied (no time, run -1) and the row moved onto loses its item.
// Only rows that exist take part; runs are not rewritten.
constexpr int ShiftTime = 1;
constexpr int ShiftRun = 2;
void ShiftQueueRows(int status, int lane, int first, int kind, int direction, int last);

// One reader of a readout desk: its card log, pointer file and offset.
struct TDeskReader {
    int Port = 0;
    qint64 Offset = 0;
};

// What one tick did.
struct TDeskTick {
    int Reader = 0;      // the reader whose line was taken, 0 none
    qint32 CardNo = 0;   // the card of that line, 0 none
    qint32 RunId = 0;    // the processed run, 0 when the card was not processed
    bool Processed = false;
    bool Waiting = false; // the card could not be stored and waits in its log
};

// Cards read at the stations and not stored yet, and why: the lines after
// the readers' pointers while a card could not be stored, and the lines the
// stations could not write into their logs.
struct TDeskWaiting {
    int Cards = 0;
    QString Cause; // empty when nothing waits
    bool operator==(const TDeskWaiting &) const = default;
    bool Any() const { return !Cause.isEmpty(); }
    // The notice the desks show: the count, the cause and what happens next.
    QString Text() const;
};

// The polling common to both readout desks: the readers' pointers, the
// check of a pointer against its log, and taking the next complete line.
class TReadoutDesk {
public:
    explicit TReadoutDesk(int lane) : m_lane(lane) {}
    virtual ~TReadoutDesk() = default;

    int Lane() const { return m_lane; }
    TDeskReader &Reader(int n) { return m_readers[size_t(n)]; }
    const TDeskReader &Reader(int n) const { return m_readers[size_t(n)]; }
    int CurrentReader = 1;

    // Takes the readers' ports from 1 on. A reader without a port, or whose
    // card log an earlier reader reads already, is not used (port 0), and the
    // latter is logged: two readers of one log take every card twice.
    void SetReaderPorts(std::initializer_list<int> ports);
    bool ReaderUsed(int reader) const { return m_readers[size_t(reader)].Port > 0; }

    QString LogName(int reader) const;
    QString PointerName(int reader) const;
    // Reads the pointer file; with ask a log holding unread lines asks
    // whether to read them (No skips them); a pointer beyond the log asks to
    // be corrected. The offset kept is stored back only when the user chose.
    void InitReaderPointer(bool ask, int reader);
    bool ReaderHasNewCards(int reader) const;
    // Reads the next complete line of the reader's log; false when no
    // complete line waits. The line stays in the log until it is consumed.
    bool TakeLine(int reader, QString &line);
    // Moves the reader's offset past the line taken last and stores it.
    void ConsumeLine(int reader);
    // Serves the line TakeLine took last and consumes it. When the card
    // cannot be stored (any failure: a server gone or stalled, a full disk,
    // a lock declined, a damaged file), the line stays before the pointer
    // and is served again at the next tick: the card is kept, the cause is
    // in Waiting() and the hint line, and no box stops the desk.
    TDeskTick ServeTakenLine(int reader, qint32 cardNo, const std::function<TDeskTick()> &serve);
    // Whether the line served now was served before and got past the
    // question whether to read its card again: a retry does not ask again.
    bool ReadAgainDecided() const;
    void NoteReadAgainDecided();

    // What waits; brought up to date by Tick (and UpdateWaiting), which logs
    // a change once and tells OnWaitingChanged.
    const TDeskWaiting &Waiting() const { return m_waiting; }
    void UpdateWaiting();
    std::function<void(const TDeskWaiting &)> OnWaitingChanged;

protected:
    int m_lane;
    std::array<TDeskReader, 4> m_readers{};

private:
    // Complete lines after the offsets of the readers in use.
    int UnreadLines() const;

    std::array<bool, 4> m_sharedLogged{};
    qint64 m_lineStart = 0; // where the line TakeLine took last begins
    qint64 m_lineSize = 0;  // and its bytes with the line end
    int m_servingReader = 0;
    // The line that failed last, and the line whose card got past the
    // read-again question (reader, offset; 0 none).
    QPair<int, qint64> m_failed{0, -1};
    QPair<int, qint64> m_decided{0, -1};
    QString m_storeCause;   // why the card served last was not stored
    QString m_pointerCause; // why a pointer was not stored
    TDeskWaiting m_waiting;
    QString m_waitingHint;  // the hint this desk showed while cards waited
};

// The finish (or start) queue window's desk: up to three readers served in
// turn, one card line per tick.
class TFinishQueueDesk : public TReadoutDesk {
public:
    explicit TFinishQueueDesk(TFinishQueueRows &rows);
    // Ports of the readers from the event settings.
    void TakePorts();
    TDeskTick Tick();
    // Processes a card read from a reader's log line.
    TDeskTick ServeCard(const TCardReadout &readout, int reader);

    bool PrintTickets = false;
    // Played and lit when a processed run's card is rented.
    std::function<void(bool rented)> OnReturnCard;

private:
    TFinishQueueRows &m_rows;
};

// Pieces of a card-log tick shared by the desks.
bool RacomFileMode();
qint32 DeskCardNumber(const QString &line, TCardReadout &readout);

} // namespace vesk
