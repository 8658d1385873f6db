/*
 * Turns unfinished runs into made-up card readouts and can write the rows of such a readout
 * straight into the database. PlanCards comes first: it walks the run records through the shared
 * RunBuf and CurrentCourse, so an event must already be open, and it returns cards that hold their
 * own values. TBareCards then writes them one at a time through its own connection, without those
 * buffers. Times are in minutes with the seconds as hundredths, so 61.30 is 61 minutes 30 seconds.
 */
#pragma once
// The cards of a readout round on a generated event: the runners still out,
// punched in course order a minute apart; the percentiles of per-card
// times; and the floor of a readout, the rows of a card written with bare SQLite.
#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/TableSupport.h"
#include "platform/db/DbCollation.h"
#include "results/CardReadout.h"

#include <QFile>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace vesk::bench {

struct TCard {
    qint32 Run = 0;
    TCardReadout Readout;
};

// Goes through whole seconds so that the carry is right: 61.30 plus 60 gives 3750 seconds, which
// is 62.30. The rounding matters because a fraction such as .30 may be stored slightly low, and
// truncating it would lose a second.
inline double AddSeconds(double time, int seconds)
{
    const int total = int(time) * 60 + int(std::lround((time - int(time)) * 100)) + seconds;
    return total / 60 + (total % 60) / 100.0;
}

// Returns fewer than count cards when the runs with a card number and no run time run out.
inline std::vector<TCard> PlanCards(int count)
{
    std::vector<TCard> cards;
    for (qint32 n = FirstRecord(rkRun); n > 0 && int(cards.size()) < count; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (!IsNoTime(ReadPackedTime(RunBuf, RunField::RunTime)) || GetI32(RunBuf, RunField::CardNo) <= 0)
            continue;
        TCard card;
        // TBareCards binds this value both as Id_Run and as the rowid of RUN, so for tables it has
        // to be the database row ID.
        card.Run = IsTableKind(rkRun) ? RecordTableBackend()->CurrentRowId(rkRun) : GetRecordId(rkRun);
        const double start = PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime));
        TCardReadout &r = card.Readout;
        r.CardNo = GetI32(RunBuf, RunField::CardNo);
        r.HourMode = 24;
        {
            // The inner block ends the guard right after the course is loaded, before the walk
            // goes on to the next run.
            TKeepBuffer keep(rkRun);
            LoadCourseOfRun();
        }
        int k = 0;
        for (int p = 1; p <= CurrentCourse.Len && k < MaxCardPunches; ++p) {
            const int code = CurrentCourse.Codes[size_t(p)];
            // A skipped code uses up neither a punch nor a minute. With a start at 60.00 and codes
            // 31, 700, 45 the punches fall at 61.00 and 62.00 and the finish at 63.00.
            if (code < 31 || code > 599)
                continue;
            ++k;
            r.Punches[size_t(k)] = TCardPunch{code, AddSeconds(start, 60 * k)};
        }
        r.PunchCount = k;
        r.Finish.Time = AddSeconds(start, 60 * (k + 1));
        cards.push_back(card);
    }
    return cards;
}

// Nanoseconds in, milliseconds out, and 0 for no samples. With four samples q = 0.5 picks index 2,
// the third smallest; the cap keeps q = 1 on the last one.
inline double Percentile(std::vector<qint64> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : double(v[size_t(std::min<double>(double(v.size() - 1), q * double(v.size())))]) / 1e6;
}

// The same rows with bare SQLite, prepared statements and one transaction a
// card; with finishQueue each card's run also gets the next row of lane 1's
// finish queue, as the finish window's readout adds it.
class TBareCards {
public:
    explicit TBareCards(const QString &file, bool finishQueue = false)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &m_con);
        // A collation belongs to its connection, so it is registered before any statement that may
        // need it is prepared.
        sqlite3_create_collation(m_con, db::CzechNoCaseCollation, SQLITE_UTF8, nullptr,
                                 [](void *, int la, const void *a, int lb, const void *b) {
                                     return db::CompareCzechNoCase(static_cast<const char *>(a), la,
                                                                   static_cast<const char *>(b), lb);
                                 });
        sqlite3_exec(m_con, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        prepare(m_run, "SELECT * FROM RUN WHERE StageNo = 1 AND ChipNo = ? AND ChipUse = 0");
        prepare(m_punch, "INSERT INTO PUNCH (StageNo, ChipNo, ChipUse, PunchNo, PunchTime, ContCode) "
                         "VALUES (1, ?, 0, ?, ?, ?)");
        prepare(m_split, "INSERT INTO SPLIT (Id_Run, ContNo, AbsTime, SplitTime, PlaceInPart, PlaceOnCont) "
                         "VALUES (?, ?, ?, ?, 32000, 32000)");
        prepare(m_update, "UPDATE RUN SET FinishTime = ?, RunTime = ?, PunchesNo = ? WHERE rowid = ?");
        if (finishQueue) {
            sqlite3_stmt *last = nullptr;
            prepare(last, "SELECT max(NoInQueue) FROM FINISH WHERE StageNo = 1 AND FinishNo = 1 AND Status = 0");
            // max() gives one row even for an empty queue; its NULL reads as 0, so the first card
            // gets position 1.
            if (sqlite3_step(last) == SQLITE_ROW)
                m_position = sqlite3_column_int(last, 0);
            sqlite3_finalize(last);
            prepare(m_queue, "INSERT INTO FINISH (StageNo, FinishNo, NoInQueue, FinishTime, Id_Comp, Id_Run, Status) "
                             "VALUES (1, 1, ?, ?, 0, ?, 0)");
        }
    }
    ~TBareCards()
    {
        // Statements go before the connection, which sqlite3_close would otherwise refuse to
        // close. m_queue may be null, which sqlite3_finalize ignores.
        for (sqlite3_stmt *s : {m_run, m_punch, m_split, m_update, m_queue})
            sqlite3_finalize(s);
        sqlite3_close(m_con);
    }
    void Write(const TCard &card)
    {
        const TCardReadout &r = card.Readout;
        sqlite3_exec(m_con, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(m_run, 1, r.CardNo);
        if (sqlite3_step(m_run) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(m_run); ++c)
                (void)sqlite3_column_double(m_run, c);
        // Only one step was made, so the query is still active; without the reset the next card's
        // bind would fail.
        sqlite3_reset(m_run);
        const double start = r.Punches[1].Time;
        double previous = start;
        // One pass more than there are punches: the last writes the finish as punch number 97 with
        // code 0 and adds no split.
        for (int k = 1; k <= r.PunchCount + 1; ++k) {
            const bool finish = k > r.PunchCount;
            const double time = finish ? r.Finish.Time : r.Punches[size_t(k)].Time;
            run(m_punch, {r.CardNo, finish ? 97 : k}, {time}, finish ? 0 : r.Punches[size_t(k)].Code);
            if (!finish) {
                run(m_split, {card.Run, k}, {SubtractTimes(time, start), SubtractTimes(time, previous)}, -1);
                previous = time;
            }
        }
        sqlite3_bind_double(m_update, 1, r.Finish.Time);
        sqlite3_bind_double(m_update, 2, SubtractTimes(r.Finish.Time, start));
        sqlite3_bind_int(m_update, 3, r.PunchCount);
        sqlite3_bind_int64(m_update, 4, card.Run);
        sqlite3_step(m_update);
        sqlite3_reset(m_update);
        if (m_queue)
            run(m_queue, {++m_position}, {r.Finish.Time}, int(card.Run));
        sqlite3_exec(m_con, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    void prepare(sqlite3_stmt *&s, const char *sql)
    {
        if (sqlite3_prepare_v2(m_con, sql, -1, &s, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_con));
    }
    // Binds integers, then reals, then last, so the placeholders in the SQL must stand in that
    // order. A negative last is left unbound, while 0 is bound, as the finish punch needs.
    static void run(sqlite3_stmt *s, std::initializer_list<qint64> ints, std::initializer_list<double> reals, int last)
    {
        int p = 1;
        for (qint64 i : ints)
            sqlite3_bind_int64(s, p++, i);
        for (double d : reals)
            sqlite3_bind_double(s, p++, d);
        if (last >= 0)
            sqlite3_bind_int(s, p, last);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3 *m_con = nullptr;
    sqlite3_stmt *m_run = nullptr, *m_punch = nullptr, *m_split = nullptr, *m_update = nullptr, *m_queue = nullptr;
    int m_position = 0;
};

} // namespace vesk::bench
