#include "datastore/SplitPlaces.h"

#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "platform/db/DbTable.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vesk {

qint32 TTieRanker::Place(double time, bool runState)
{
    if (runState || time >= FirstResultState)
        return NoTimeMinutes;
    ++m_position;
    const qint32 place = m_hasPrevious && time == m_previousTime ? m_previousPlace : m_position;
    m_previousTime = time;
    m_previousPlace = place;
    m_hasPrevious = true;
    return place;
}

namespace {

struct TSplitRow {
    qint32 ClassId;
    bool RunState;
    qint32 ControlNo;
    double Time;
    qint32 RunId;
};

double TimeField(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

// The runs of the current stage by ID, with their class and whether their
// result is a state.
struct TRunInfo {
    qint32 ClassId;
    bool State;
};
QHash<qint32, TRunInfo> StageRuns()
{
    QHash<qint32, TRunInfo> runs;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (!IsRecordDeleted(rkRun) && GetU16(RunBuf, RunField::Stage) == CurrentStage)
            runs.insert(GetRecordId(rkRun), {GetU16(RunBuf, RunField::ClassId),
                                             TimeField(RunBuf, RunField::RunTime) >= FirstResultState});
    }
    return runs;
}

// The splits of the current stage with their run's class and state, by
// class, control and the pass's time.
std::vector<TSplitRow> SplitRows(int pass)
{
    std::vector<TSplitRow> rows;
    const bool abs = pass == 1;
    if (IsTableKind(rkSplit) && IsTableKind(rkRun)) {
        const QString column = abs ? QStringLiteral("AbsTime") : QStringLiteral("SplitTime");
        const QString sql = QStringLiteral("SELECT r.Id_Categ, r.RunTime, s.ContNo, s.%1, s.Id_Run FROM SPLIT s "
                                           "JOIN RUN r ON r.Id_Run = s.Id_Run WHERE r.StageNo = ? "
                                           "ORDER BY r.Id_Categ, s.ContNo, s.%1")
                                .arg(column);
        EventDatabase().Backend().query(sql, {CurrentStage}, [&rows](const QVariantList &v) {
            rows.push_back({qint32(v.at(0).toInt()), v.at(1).toDouble() >= FirstResultState, qint32(v.at(2).toInt()),
                            v.at(3).toDouble(), qint32(v.at(4).toInt())});
        });
        return rows;
    }
    // Typed files: the runs of the stage, then their splits, sorted here.
    const QHash<qint32, TRunInfo> runs = StageRuns();
    for (qint32 n = FirstRecord(rkSplit); n > 0; n = NextRecord(rkSplit)) {
        ReadRecordInPlace(rkSplit);
        const qint32 runId = GetI32(SplitBuf, SplitField::RunId);
        const auto it = runs.constFind(runId);
        if (it == runs.constEnd())
            continue;
        rows.push_back({it->ClassId, it->State, SplitBuf[SplitField::ControlNo],
                        TimeField(SplitBuf, abs ? SplitField::AbsTime : SplitField::SplitTime), runId});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TSplitRow &a, const TSplitRow &b) {
        if (a.ClassId != b.ClassId)
            return a.ClassId < b.ClassId;
        if (a.ControlNo != b.ControlNo)
            return a.ControlNo < b.ControlNo;
        return a.Time < b.Time;
    });
    return rows;
}

// A split of the stage as the record layer reads it, with its run's class
// and state and the places ranked for it.
struct TStageSplit {
    qint32 No;
    qint32 ClassId;
    qint32 ControlNo;
    bool RunState;
    double Time[2]; // at the control, on the leg
    qint32 Place[2];
    std::array<quint8, SplitBufSize> AsRead;
};

// Places by the time of one pass, within the groups of class and control.
// Equal times share a place whichever comes first, so the splits are sorted
// by a compact key (the split's position breaks ties, for one order on
// every run).
void RankStageSplits(std::vector<TStageSplit> &splits, int pass, const std::function<void(int, int)> &Step)
{
    const int t = pass - 1;
    struct TKey {
        quint32 Group; // class, then control
        quint32 At;    // in splits
        double Time;
    };
    std::vector<TKey> order;
    order.reserve(splits.size());
    for (size_t i = 0; i < splits.size(); ++i) {
        const TStageSplit &s = splits[i];
        order.push_back({quint32(s.ClassId) << 8 | quint32(s.ControlNo & 0xFF), quint32(i), s.Time[t]});
    }
    std::sort(order.begin(), order.end(), [](const TKey &a, const TKey &b) {
        if (a.Group != b.Group)
            return a.Group < b.Group;
        if (a.Time != b.Time)
            return a.Time < b.Time;
        return a.At < b.At;
    });
    TTieRanker ranker;
    quint32 group = 0;
    int row = 0;
    for (const TKey &k : order) {
        Step(pass, ++row);
        if (row == 1 || k.Group != group) {
            ranker.Restart();
            group = k.Group;
        }
        TStageSplit &s = splits[k.At];
        s.Place[t] = ranker.Place(s.Time[t], s.RunState);
    }
}

} // namespace

void StoreSplitPlaces(const std::function<void(int, int)> &Step)
{
    const QHash<qint32, TRunInfo> runs = StageRuns();
    // Every split is walked and then gone to again by its ID: in the event's
    // tables the pass reads them whole at once.
    if (IsTableKind(rkSplit))
        SplitTable.LoadWhole();
    std::vector<TStageSplit> splits;
    splits.reserve(size_t(std::max(0, RecordCount(rkSplit))));
    for (qint32 n = FirstRecord(rkSplit); n > 0; n = NextRecord(rkSplit)) {
        ReadRecordInPlace(rkSplit);
        if (IsRecordDeleted(rkSplit))
            continue;
        const auto it = runs.constFind(GetI32(SplitBuf, SplitField::RunId));
        if (it == runs.constEnd())
            continue;
        TStageSplit &s = splits.emplace_back();
        s.No = GetRecordId(rkSplit);
        s.ClassId = it->ClassId;
        s.ControlNo = SplitBuf[SplitField::ControlNo];
        s.RunState = it->State;
        s.Time[0] = TimeField(SplitBuf, SplitField::AbsTime);
        s.Time[1] = TimeField(SplitBuf, SplitField::SplitTime);
        std::memcpy(s.AsRead.data(), SplitBuf, s.AsRead.size());
    }
    RankStageSplits(splits, 1, Step);
    RankStageSplits(splits, 2, Step);
    // Written in record order, only where a place changes; in the event's
    // tables the places go to the rows read whole by their IDs.
    const bool inTable = IsTableKind(rkSplit);
    const int placeFields[2] = {inTable ? SplitTable.FieldIndex(QLatin1StringView("PlaceOnCont")) : -1,
                                inTable ? SplitTable.FieldIndex(QLatin1StringView("PlaceInPart")) : -1};
    for (const TStageSplit &s : splits) {
        std::memcpy(SplitBuf, s.AsRead.data(), s.AsRead.size());
        if (GetI32(SplitBuf, SplitField::PlaceOnControl) == s.Place[0]
            && GetI32(SplitBuf, SplitField::PlaceOnLeg) == s.Place[1])
            continue;
        const qint64 places[2] = {s.Place[0], s.Place[1]};
        if (inTable && SplitTable.SetIntsOfId(s.No, placeFields, places))
            continue;
        SetI32(SplitBuf, SplitField::PlaceOnControl, s.Place[0]);
        SetI32(SplitBuf, SplitField::PlaceOnLeg, s.Place[1]);
        WriteRecordOver(rkSplit, s.No, s.AsRead.data());
    }
}

void RankSplits(int pass, const std::function<bool(qint32, int)> &Load,
                const std::function<void(int, qint32)> &Store)
{
    const std::vector<TSplitRow> rows = SplitRows(pass);
    const int timeField = pass == 1 ? SplitField::AbsTime : SplitField::SplitTime;
    const int placeField = pass == 1 ? SplitField::PlaceOnControl : SplitField::PlaceOnLeg;
    TTieRanker ranker;
    qint32 classId = -1, control = -1;
    for (const TSplitRow &row : rows) {
        if (row.ClassId != classId || row.ControlNo != control) {
            ranker.Restart();
            classId = row.ClassId;
            control = row.ControlNo;
        }
        if (!Load(row.RunId, row.ControlNo))
            continue;
        Store(placeField, ranker.Place(TimeField(SplitBuf, timeField), row.RunState));
    }
}

} // namespace vesk
