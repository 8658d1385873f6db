#include "results/ClassRankLists.h"

#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/MyTable.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "foundation/BitUtils.h"
#include "foundation/DebugLog.h"
#include "foundation/Prompts.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace vesk {

namespace {

constexpr int SortTextWidth = 10;

struct TRankLists {
    // Index 1..98; entries are the run's sort text (10 characters) and the
    // competitor ID, kept sorted.
    std::array<QStringList, MaxRankListClass + 1> results;
    // Entry p - 1 is the best leg time at position p, 0 when none is known.
    std::array<std::vector<double>, MaxRankListClass + 1> splits;
    // The best leg times of the stage's splits are read when first asked
    // for: reading every split of the event is most of what building the
    // lists costs, and an event opened only to enter or print needs none.
    // Leg times offered meanwhile are kept as they come; the least time
    // wins whichever comes first, so the lists end as if read at once.
    struct TSplitsToRead {
        bool pending = false;
        int stage = 0;
        QHash<qint32, int> classOfRun;
        bool stageHoldsMostRuns = false;
    } splitsToRead;
};

TRankLists g_lists;

bool HasList(int classId) { return classId >= 1 && classId <= MaxRankListClass; }

int IndexOfCompetitor(const QStringList &list, qint32 competitorId)
{
    const QString id = QString::number(competitorId);
    for (int i = 0; i < list.size(); ++i)
        if (QStringView(list.at(i)).mid(SortTextWidth) == id)
            return i;
    return -1;
}

void InsertSorted(QStringList &list, const QString &entry)
{
    list.insert(std::upper_bound(list.begin(), list.end(), entry), entry);
}

// The best leg time per class and position from the splits of the stage:
// the least time of each class and position, which is the first row of a
// walk ordered by time; the rows are read once, in no order. classOfRun
// holds the runs of the stage that keep a list. Where the stage holds most
// of the runs, the splits are read whole in the order they are stored and
// each finds its run there, instead of run by run through the split index:
// the same rows, read in half the time.
void FillBestSplits(const QHash<qint32, int> &classOfRun, bool stageHoldsMostRuns, int stage)
{
    // Only the classes and positions that keep a best split are looked at.
    constexpr int Positions = 255;
    struct TBest {
        double time = 0;
        bool seen = false;
    };
    std::vector<TBest> best(size_t(MaxRankListClass + 1) * Positions);
    const auto take = [&](qint64 cls, qint64 position, double time) {
        if (!HasList(int(cls)) || position < 1 || position > Positions)
            return;
        TBest &b = best[size_t(cls) * Positions + size_t(position - 1)];
        if (!b.seen || time < b.time)
            b = {time, true};
    };
    const auto takeOfRun = [&](qint64 run, qint64 position, double time) {
        const auto it = classOfRun.constFind(qint32(run));
        if (it != classOfRun.cend())
            take(it.value(), position, time);
    };
    if (IsTableKind(rkSplit) && IsTableKind(rkRun)) {
        WriteLog(QStringLiteral("TFFinishQueue.FormCreate 6"), 3);
        if (stageHoldsMostRuns)
            EventDatabase().Backend().query(QStringLiteral("SELECT Id_Run,ContNo,SplitTime FROM split"), {},
                                            [&](const QVariantList &row) {
                                                if (row.size() == 3 && !row.at(2).isNull())
                                                    takeOfRun(row.at(0).toLongLong(), row.at(1).toLongLong(),
                                                              row.at(2).toDouble());
                                            });
        else
            EventDatabase().Backend().query(
                QStringLiteral("SELECT split.ContNo,Split.SplitTime,run.id_categ FROM split,run "
                               "WHERE split.id_run=run.id_run AND run.StageNo=?"),
                {stage}, [&](const QVariantList &row) {
                    if (row.size() == 3 && !row.at(1).isNull())
                        take(row.at(2).toLongLong(), row.at(0).toLongLong(), row.at(1).toDouble());
                });
        WriteLog(QStringLiteral("TFFinishQueue.FormCreate 6c"), 3);
    } else {
        // Typed files: the same rows from one read of the split file.
        ForEachTypedRecord(rkSplit, [&](const quint8 *split, qint32) {
            takeOfRun(GetI32(split, SplitField::RunId), split[SplitField::ControlNo],
                      PackedTimeToReal(ReadPackedTime(split, SplitField::SplitTime)));
            return true;
        });
    }
    for (int cls = 1; cls <= MaxRankListClass; ++cls)
        for (int position = 1; position <= Positions; ++position)
            if (const TBest &b = best[size_t(cls) * Positions + size_t(position - 1)]; b.seen)
                StoreClassSplit(cls, position, b.time);
}

// The runs of the table in the order of its primary index, as a walk of the
// records on that index gives them, read in one go with only the fields a
// result text needs, each converted as a record read converts it, into a
// run record otherwise cleared. False, with nothing read, where the table
// cannot give them so: another index active (equal results keep the order
// the runs come in), an older layout, or changes of a write batch not yet
// written.
template <typename Fn>
bool ForEachRunOfPrimaryIndex(Fn fn)
{
    const db::TDbTableDef def = RunTableDef();
    if (EventDatabase().InBatch() || RunTable.IndexName() != QLatin1String("id_primary")
        || RunTable.FieldCount() != def.fields.size())
        return false;
    enum { Id, Stage, Team, Leg, Competitor, Class, Time, NotCompeting, Points, Mistakes };
    const db::TDbRowSet runs = tablesupport::ReadTableFields(
        def, std::array{"Id_Run", "StageNo", "Id_Team", "Leg", "Id_Comp", "Id_Categ", "RunTime", "NoOrder", "Points",
                        "Mistakes"});
    const auto cells = [&runs](qint32 r) { return &runs.cells[size_t(r) * size_t(runs.width) + 1]; };
    std::vector<qint32> order(size_t(runs.count()));
    for (qint32 r = 0; r < runs.count(); ++r)
        order[size_t(r)] = r;
    std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        const db::TDbCell *x = cells(a), *y = cells(b);
        return std::tie(x[Stage].i, x[Team].i, x[Leg].i, x[Competitor].i, x[Id].i)
               < std::tie(y[Stage].i, y[Team].i, y[Leg].i, y[Competitor].i, y[Id].i);
    });
    std::vector<quint8> run(RunBufSize);
    {
        const TKeepBuffer keep(rkRun);
        ClearRecord(rkRun);
        std::copy(RunBuf, RunBuf + RunBufSize, run.begin());
    }
    for (const qint32 r : order) {
        const db::TDbCell *c = cells(r);
        quint8 *rec = run.data();
        SetU16(rec, RunField::Stage, quint16(c[Stage].i));
        SetU16(rec, RunField::TeamId, quint16(c[Team].i));
        SetU8(rec, RunField::Leg, quint8(c[Leg].i));
        SetU16(rec, RunField::CompetitorId, quint16(c[Competitor].i));
        SetU16(rec, RunField::ClassId, quint16(c[Class].i));
        tablesupport::SetTime(rec, RunField::RunTime, c[Time].d);
        const QByteArray &flag = runs.texts[size_t(c[NotCompeting].i)];
        SetU8(rec, RunField::NotCompeting,
              flag == "1" ? 1 : flag.isEmpty() || flag == "0" ? 0 : TextToBool(QString::fromUtf8(flag)));
        SetFloat(rec, RunField::Points, float(c[Points].d));
        SetI16(rec, RunField::Mistakes, qint16(c[Mistakes].i));
        if (!fn(rec, qint32(c[Id].i)))
            break;
    }
    return true;
}

// Reads the best leg times of the stage's splits when they are still to be read.
void ReadBestSplitsWhenPending()
{
    TRankLists::TSplitsToRead &toRead = g_lists.splitsToRead;
    if (!toRead.pending)
        return;
    {
        const TRecordReadPass pass;
        FillBestSplits(toRead.classOfRun, toRead.stageHoldsMostRuns, toRead.stage);
    }
    toRead = {};
}

} // namespace

void BuildClassRankLists()
{
    FreeClassRankLists();
    // The runs and splits of the stage read against one state of the tables.
    const TRecordReadPass pass;
    QHash<int, std::vector<quint8>> classes;
    TProgressGuard progress;
    ProgressStart(QString(), RecordCount(rkRun));
    int done = 0, ofStage = 0;
    // The runs of the stage by their record number (in tables their ID),
    // for the splits that name them.
    QHash<qint32, int> classOfRun;
    const auto offer = [&](const quint8 *run, qint32 recordNo) {
        ProgressStep(++done);
        if (GetU16(run, RunField::Stage) != CurrentStage)
            return true;
        ++ofStage;
        const int cls = GetU16(run, RunField::ClassId);
        if (!HasList(cls))
            return true;
        classOfRun.insert(recordNo, cls);
        if (ReadPackedTime(run, RunField::RunTime).Minutes == NoTimeMinutes)
            return true;
        auto it = classes.find(cls);
        if (it == classes.end()) {
            std::vector<quint8> record(ClassBufSize);
            TKeepBuffer keepClass(rkClass);
            if (LoadRecord(rkClass, cls))
                std::copy(ClassBuf, ClassBuf + ClassBufSize, record.begin());
            it = classes.insert(cls, record);
        }
        g_lists.results[size_t(cls)].append(RunResultSortText(run, it->data(), CurrentStage, false)
                                            + QString::number(GetU16(run, RunField::CompetitorId)));
        return true;
    };
    // Typed files are read in blocks; the order of the runs does not matter.
    if (IsTableKind(rkRun)) {
        if (!ForEachRunOfPrimaryIndex(offer))
            ForEachRecord(rkRun, [&](qint32 id) { return offer(RunBuf, id); });
    } else
        ForEachTypedRecord(rkRun, [&](const quint8 *run, qint32 recordNo) { return offer(run, recordNo); });
    // Sorted once at the end: equal texts stay in the order the runs came,
    // as inserting each after its equals would leave them.
    for (QStringList &list : g_lists.results)
        std::stable_sort(list.begin(), list.end());
    g_lists.splitsToRead = {true, CurrentStage, std::move(classOfRun), 2 * ofStage >= done};
}

void FreeClassRankLists() { g_lists = TRankLists{}; }

void StoreClassSplit(int classId, int position, double legTime)
{
    if (!HasList(classId) || position < 1 || position > 255 || legTime <= 0 || legTime >= FirstResultState)
        return;
    std::vector<double> &list = g_lists.splits[size_t(classId)];
    if (int(list.size()) < position)
        list.resize(size_t(position), 0.0);
    double &known = list[size_t(position - 1)];
    if (known == 0 || known > legTime)
        known = legTime;
}

void GetPlaceInClass(int classId, qint32 competitorId, int &place, int &count)
{
    place = 0;
    count = 0;
    if (!HasList(classId))
        return;
    const QStringList &list = g_lists.results[size_t(classId)];
    const int i = IndexOfCompetitor(list, competitorId);
    if (i < 0)
        return;
    place = i + 1;
    count = int(list.size());
}

void PlaceInClass(const quint8 *run, int &place, int &count)
{
    GetPlaceInClass(GetU16(run, RunField::ClassId), GetU16(run, RunField::CompetitorId), place, count);
}

QString ClassLeadersText(int classId, int n)
{
    if (!HasList(classId))
        return {};
    const QStringList &list = g_lists.results[size_t(classId)];
    QStringList ids;
    for (int i = 0; i < qMin(n, int(list.size())); ++i)
        ids << list.at(i).mid(SortTextWidth);
    return ids.join(QLatin1Char(';'));
}

void AddRunToClassRankList(const quint8 *run, const quint8 *cls)
{
    const int classId = GetU16(run, RunField::ClassId);
    if (!HasList(classId))
        return;
    QStringList &list = g_lists.results[size_t(classId)];
    const qint32 competitorId = GetU16(run, RunField::CompetitorId);
    const int i = IndexOfCompetitor(list, competitorId);
    if (i >= 0)
        list.removeAt(i);
    if (ReadPackedTime(run, RunField::RunTime).Minutes != NoTimeMinutes)
        InsertSorted(list, RunResultSortText(run, cls, CurrentStage, false) + QString::number(competitorId));
}

double ClassBestSplit(int classId, int position)
{
    if (!HasList(classId) || position < 1)
        return 0;
    ReadBestSplitsWhenPending();
    const std::vector<double> &list = g_lists.splits[size_t(classId)];
    return position <= int(list.size()) ? list[size_t(position - 1)] : 0;
}

} // namespace vesk
