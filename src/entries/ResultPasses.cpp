#include "entries/ResultPasses.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "platform/db/DbTable.h"
#include "reportcore/ReportCore.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace vesk {

namespace {

// Equal times share a place, the next time skips the shared positions;
// no time and states take no position and get 32000.
class TTieRanker {
public:
    void Restart()
    {
        m_position = 0;
        m_hasPrevious = false;
    }
    qint32 Place(double time, bool runState)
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

private:
    int m_position = 0;
    bool m_hasPrevious = false;
    double m_previousTime = 0;
    qint32 m_previousPlace = 0;
};

struct TSplitRow {
    qint32 ClassId;
    bool RunState;
    qint32 ControlNo;
    double Time;
    qint32 RunId;
};

double TimeField(const quint8 *rec, int off) { return PackedTimeToReal(ReadPackedTime(rec, off)); }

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
    struct TRunInfo {
        qint32 ClassId;
        bool State;
    };
    QHash<qint32, TRunInfo> runs;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (GetU16(RunBuf, RunField::Stage) == CurrentStage)
            runs.insert(GetRecordId(rkRun), {GetU16(RunBuf, RunField::ClassId),
                                             TimeField(RunBuf, RunField::RunTime) >= FirstResultState});
    }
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

void PlacesPass(int pass)
{
    ProgressStart(GetLangText(QStringLiteral("Přepočet umístění mezičasů"), QStringLiteral("Calcutating split-times places")) +
                      QLatin1Char(' ') + QString::number(pass),
                  RecordCount(rkSplit));
    TProgressGuard progress;
    const std::vector<TSplitRow> rows = SplitRows(pass);
    const int timeField = pass == 1 ? SplitField::AbsTime : SplitField::SplitTime;
    const int placeField = pass == 1 ? SplitField::PlaceOnControl : SplitField::PlaceOnLeg;
    TTieRanker ranker;
    qint32 classId = -1, control = -1;
    int step = 0;
    for (const TSplitRow &row : rows) {
        ProgressStep(++step);
        if (row.ClassId != classId || row.ControlNo != control) {
            ranker.Restart();
            classId = row.ClassId;
            control = row.ControlNo;
        }
        if (!LoadSplit(CurrentStage, row.RunId, row.ControlNo))
            continue;
        const qint32 place = ranker.Place(TimeField(SplitBuf, timeField), row.RunState);
        if (GetI32(SplitBuf, placeField) != place) {
            SetI32(SplitBuf, placeField, place);
            WriteRecordInPlace(rkSplit);
        }
    }
}

// The run a key names: the competitor ID (individual) or the run key (relay)
// from character 14 on.
bool FindRunOfKey(const QString &key, bool relay)
{
    const qint64 runKey = relay ? key.mid(13, 15).trimmed().toLongLong()
                                : RunKey(CurrentStage, 0, 0, key.mid(13, 5).trimmed().toLongLong());
    if (FindRecord(rkRun, runKey) <= 0)
        return false;
    ReadRecordInPlace(rkRun);
    return true;
}

void StagesPass(int n, int pass, bool relay, bool resetsLegs)
{
    ProgressStart(QString::number(n) + QLatin1Char('.') + GetLangText(QStringLiteral("Etapa"), QStringLiteral("Stage")) +
                      QStringLiteral(" (") + QString::number(pass) + QLatin1Char(')'),
                  RecordCount(rkRun) + RecordCount(rkCompetitor));
    TProgressGuard progress;
    TSortedKeyList keys;
    int counter = 0;
    BuildRunList(0, pass, 0, relay ? n : 0, keys, CurrentStage, counter, nullptr);
    TTieRanker ranker;
    QString classNo;
    const int timeField = pass == 1 ? RunField::RunTime : RunField::TotalTime;
    const int placeField = pass == 1 ? RunField::Place : RunField::TotalPlace;
    for (const QString &key : keys.Items()) {
        ProgressStep(++counter);
        if (key.left(3) != classNo) {
            classNo = key.left(3);
            ranker.Restart();
            LoadRecord(rkClass, classNo.trimmed().toInt());
        }
        if (!FindRunOfKey(key, relay))
            continue;
        const double time = TimeField(RunBuf, timeField);
        SetI32(RunBuf, placeField, ranker.Place(time, false));
        WriteRecordInPlace(rkRun);
        if (pass != 1)
            continue;
        const qint32 competitor = GetU16(RunBuf, RunField::CompetitorId);
        const qint32 team = GetU16(RunBuf, RunField::TeamId);
        const int leg = RunBuf[RunField::Leg];
        double points = 0;
        qint32 mistakes = 0;
        const double total = relay ? TeamTotalTime(CurrentStage, team, leg)
                                   : CompetitorTotalTime(CurrentStage, competitor, ClassBuf, points, mistakes);
        // The total routines use the run buffer: find the run again.
        if (!FindRunOfKey(key, relay))
            continue;
        TPackedTime t;
        RealToPackedTime(t, StripSortOffset(total));
        WritePackedTime(RunBuf, RunField::TotalTime, t);
        SetI16(RunBuf, RunField::TotalMistakes, qint16(relay ? 0 : mistakes));
        SetFloat(RunBuf, RunField::TotalPoints, relay ? 0.0f : float(points));
        WriteRecordInPlace(rkRun);
        if (relay) {
            const bool started = ReadPackedTime(RunBuf, RunField::StartTime).Minutes != NoTimeMinutes;
            // From leg 1 on the reached leg is set anew, so a start time
            // taken away since an earlier pass takes the team back.
            if ((started || (resetsLegs && n == 1)) && LoadRecordInPlace(rkTeam, team)) {
                TeamBuf[TeamField::FinishedLegs] = quint8(started ? n : 0);
                WriteRecordInPlace(rkTeam);
            }
        }
    }
}

} // namespace

void CalculatePlaces()
{
    TRecordWriteBatch batch; // every run's places are written back
    PlacesPass(1);
    PlacesPass(2);
}

void CalculateStages(qint32 First, qint32 Last, quint8 Mode)
{
    const bool relay = Mode == 1;
    if (First == 0)
        First = 1;
    if (Last == 0) {
        if (relay) {
            QString answer = QStringLiteral("1");
            if (!MyInputQuery(GetLangText(QStringLiteral("Do úseku"), QStringLiteral("Till leg")), QString(), answer))
                return;
            try {
                Last = qint32(StrToIntRound(answer));
            } catch (const std::exception &) {
                Last = 0;
            }
            if (Last <= 0)
                return;
        } else {
            Last = CurrentStage;
        }
    }
    if (Last < First)
        return;
    // Every run's places are written back: one batch joins those writes
    // into short transactions instead of a commit per run.
    TRecordWriteBatch batch;
    if (!relay) {
        // Every number works on the current stage alike: pass 1 once, and
        // the total places when the range reaches a second number.
        StagesPass(First, 1, false, false);
        if (Last >= 2)
            StagesPass(Last, 2, false, false);
        return;
    }
    for (qint32 n = First; n <= Last; ++n) {
        StagesPass(n, 1, true, First == 1);
        if (n != 1)
            StagesPass(n, 2, true, false);
    }
}

} // namespace vesk
