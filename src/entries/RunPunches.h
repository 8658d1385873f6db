#pragma once
// Hand corrections of one run: the punches stored from its card, its split
// times, and the punches of a paper card ticked box by box. The windows
// show these editors; everything that touches the records is here.
#include "datastore/PackedTime.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

namespace vesk {

// The punches of a run's card, one row per punch number.
class TRunPunchEditor {
public:
    // Punch numbers from 97 on hold the card's check, start and finish.
    static constexpr int MaxRows = 96;

    // Loads the run with its competitor and course; false (nothing to edit)
    // when the run, its card or its course is missing. A run whose card had
    // no punches gets one empty punch so that there is a row to type into.
    bool Open(qint32 runId);
    // Runs the check again when a punch was edited or "write" was asked.
    void Close();

    int Rows() const { return m_rows; }
    // Columns: 1 the course's code at the row's position, 2 the punched
    // code, 3 the punch time.
    QString CellText(int col, int row) const;
    void SetCellText(int col, int row, const QString &text);
    // A row beyond the course's controls is no valid row to edit in the
    // course column.
    bool CellValid(int col, int row) const;

    // A new last punch (code 0, no time); false when the card is full.
    bool AppendRow();
    // Moves the punches from row on one number up and empties row's punch
    // (after AppendRow made the room).
    void OpenGapAt(int row);
    // Both: an empty punch at row, the former row and later ones after it.
    bool InsertRow(int row);
    // Removes the punch of the row; the later ones move down one number.
    void DeleteRow(int row);

    int Stage = 0;
    qint32 CardNo = 0;
    int CardUse = 0;
    qint32 RunId = 0;
    qint32 CompetitorId = 0;
    double Start = NoTimeMinutes;
    double Finish = NoTimeMinutes;
    QString CompetitorName;
    // Set by an edit of a code or a time, or by the write command.
    bool Written = false;

private:
    void PutPunch(int punchNo, int code, const TPackedTime &time);
    void SetRunPunchCount(int rows);
    int m_rows = 0;
};

// The split times of a run, one row per course position and the finish.
class TRunSplitEditor {
public:
    // False when the run is missing or its course does not load; a class
    // without a course is warned about.
    bool Open(qint32 runId);

    int Rows() const { return m_rows; }
    // Columns: 1 code ("Finish" in the row after the controls), 2 time from
    // the start, 3 place at the control, 4 leg time, 5 place on the leg.
    QString CellText(int col, int row) const;
    // Columns 2 and 4 of an existing split; 0, empty or no time is no time.
    void SetCellText(int col, int row, const QString &text);
    // A cleared split after the run's punches; its row, 0 when the run is
    // gone.
    int AppendRow();
    void DeleteRow(int row);

    int Stage = 0;
    qint32 RunId = 0;
    qint32 CompetitorId = 0;
    QString CompetitorName;

private:
    int m_rows = 0;
    int m_len = 0;
    QVector<int> m_codes;
};

// A paper card: one box per course control, ticked where the runner punched.
class TPaperCard {
public:
    // The course of the run must be in CurrentCourse. Ticks the boxes of the
    // card's stored punches.
    void Open(qint32 cardNo, int cardUse);

    int Columns() const { return m_columns; }
    int GridRows() const { return m_gridRows; }
    // Columns and rows count from 1; the box number, or 0 outside the grid.
    int BoxAt(int col, int row) const;
    // The course's code of the box, 0 beyond the course.
    int BoxCode(int box) const;
    // A box shows a control: a code 31-599 that the stage has.
    bool BoxShown(int box) const;
    int BoxPoints(int box) const;
    QString BoxPattern(int box) const;
    bool Ticked(int box) const;

    void Toggle(int box);
    void SetAll(bool ticked);
    // The points of the ticked controls.
    int Points() const;
    // Stores the ticked controls as punches 1, 2, ... in course order and
    // removes the card's punches after them.
    void Store();

    qint32 CardNo = 0;
    int CardUse = 0;
    int Stage = 0;

private:
    struct TBox {
        int Code = 0;
        bool Shown = false;
        int Points = 0;
        QString Pattern;
        bool Ticked = false;
    };
    QVector<TBox> m_boxes; // index 0 unused
    int m_columns = 0;
    int m_gridRows = 0;
    int m_boxCount = 0;
};

} // namespace vesk
