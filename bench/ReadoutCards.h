#pragma once
// The cards of a readout round on a generated event: the runners still out,
// punched in course order a minute apart; and the percentiles of per-card
// times.
#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/TableSupport.h"
#include "results/CardReadout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::bench {

struct TCard {
    qint32 Run = 0;
    TCardReadout Readout;
};

inline double AddSeconds(double time, int seconds)
{
    const int total = int(time) * 60 + int(std::lround((time - int(time)) * 100)) + seconds;
    return total / 60 + (total % 60) / 100.0;
}

inline std::vector<TCard> PlanCards(int count)
{
    std::vector<TCard> cards;
    for (qint32 n = FirstRecord(rkRun); n > 0 && int(cards.size()) < count; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (!IsNoTime(ReadPackedTime(RunBuf, RunField::RunTime)) || GetI32(RunBuf, RunField::CardNo) <= 0)
            continue;
        TCard card;
        card.Run = IsTableKind(rkRun) ? RecordTableBackend()->CurrentRowId(rkRun) : GetRecordId(rkRun);
        const double start = PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime));
        TCardReadout &r = card.Readout;
        r.CardNo = GetI32(RunBuf, RunField::CardNo);
        r.HourMode = 24;
        {
            TKeepBuffer keep(rkRun);
            LoadCourseOfRun();
        }
        int k = 0;
        for (int p = 1; p <= CurrentCourse.Len && k < MaxCardPunches; ++p) {
            const int code = CurrentCourse.Codes[size_t(p)];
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

inline double Percentile(std::vector<qint64> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : double(v[size_t(std::min<double>(double(v.size() - 1), q * double(v.size())))]) / 1e6;
}

} // namespace vesk::bench
