// The competitors editor on a generated event of 20,000 competitors with a
// run in each of three stages (500 in each of 40 classes), each step beside
// its plain reference in the same round: the Entries tab's rows sorted by
// Name beside reading the same RUN and PERSON records through the record
// layer and sorting their 35-character keys with std::sort (the change of
// tab itself from Drawing, with sort "Id comp.", is printed beside it); the Drawing tab
// on a class of 500 beside the same walk kept to the class; Set numbers on
// that class beside reading and writing its 500 runs. Min and median printed.
// Usage: bench_CompetitorsEditor [--rounds n] [competitors], 5 and 20000 by default.
#include "BenchEvent.h"
#include "BenchStats.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk;
using bench::Stats;
using bench::Summary;
using bench::Timed;

namespace {

namespace R = RunField;

// Runs of stages 2 and 3 like those of stage 1.
void AddLaterStages()
{
    std::vector<std::pair<qint32, qint32>> firstStage; // competitor, class
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (GetU16(RunBuf, R::Stage) == 1 && GetU16(RunBuf, R::TeamId) == 0)
            firstStage.emplace_back(GetU16(RunBuf, R::CompetitorId), GetU16(RunBuf, R::ClassId));
    }
    SetStageCount(3);
    for (int s = 2; s <= 3; ++s)
        for (const auto &[competitor, cls] : firstStage)
            StoreRunClass(s, 0, 0, competitor, cls);
    for (qint32 n = FirstRecord(rkClass); n > 0; n = NextRecord(rkClass)) {
        ReadRecordInPlace(rkClass);
        SetU16(ClassBuf, ClassField::StageSet, 7);
        WriteRecordInPlace(rkClass);
    }
}

// The plain walk: the runs of the stage (of one class, or all), each with
// its competitor read, a 35-character key made and the keys sorted.
qint64 PlainKeys(qint32 classId, bool byName)
{
    std::vector<QString> keys;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (GetU16(RunBuf, R::Stage) != CurrentStage || GetU16(RunBuf, R::TeamId) != 0)
            continue;
        if (classId > 0 && GetU16(RunBuf, R::ClassId) != classId)
            continue;
        const qint32 competitor = GetU16(RunBuf, R::CompetitorId);
        const qint64 runKey = RunKey(CurrentStage, 0, 0, competitor);
        QString sortKey;
        if (byName) {
            TKeepBuffer keep(rkRun);
            LoadRecordInPlace(rkCompetitor, competitor);
            sortKey = GetText(CompetitorBuf, CompetitorField::Name, 40).left(20);
        } else {
            sortKey = QString::number(PackedTimeToReal(ReadPackedTime(RunBuf, R::StartTime)), 'f', 2);
        }
        keys.push_back(sortKey.leftJustified(20) + QString::number(runKey).rightJustified(15));
    }
    std::sort(keys.begin(), keys.end());
    return qint64(keys.size());
}

// The plain numbering: each run of the rows read and written once.
void PlainNumbers(const QList<qint64> &runKeys)
{
    int i = 0;
    for (const qint64 key : runKeys) {
        if (FindRecord(rkRun, key) <= 0)
            continue;
        ReadRecordInPlace(rkRun);
        SetU16(RunBuf, R::NoInClass, quint16(++i));
        SetText(RunBuf, R::StartNo, 8, QString::number(100 + i));
        WriteRecordInPlace(rkRun);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = bench::Rounds(argc, argv, 5);
    int competitors = 20000;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && (i == 1 || std::string(argv[i - 1]) != "--rounds"))
            competitors = qMax(1, atoi(argv[i]));
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Ev");
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    qputenv("VESK_DATA_ROOT", dir.path().toUtf8());
    TEventGenOptions options;
    options.Competitors = competitors;
    options.Classes = 40;
    options.Finished = 0;
    const TEventGenResult made = GenerateEvent(base, options);
    EventBasePath = base;
    AssignEventFiles();
    if (!UnpackFiles(base, false) || !OpenEventData())
        qFatal("cannot open the generated event");
    CurrentStage = 1;
    AddLaterStages();
    CurrentStage = 2;
    SetMessageDlgAnswerer([](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons, int) { return mrYes; });
    std::printf("event: %d competitors in %d classes, 3 stages, current stage 2\n", made.Competitors, made.Classes);

    TfEditZavodnik form;
    const QString className = form.cbClass->itemText(0);
    const qint32 classId = FindClassByName(className);
    std::vector<qint64> entriesTab, entries, plainEntries, drawing, plainDrawing, numbers, plainNumbers;
    qint64 check = 0;
    // Each round starts from the Drawing tab, as the last one ends.
    form.PageControl1->setCurrentIndex(1);
    for (int r = 0; r < rounds; ++r) {
        entriesTab.push_back(Timed([&] { form.PageControl1->setCurrentIndex(0); }));
        entries.push_back(Timed([&] { form.cbSort->setCurrentIndex(3); }));
        check += form.JednGrid->RowKeys.size();
        plainEntries.push_back(Timed([&] { check += PlainKeys(0, true); }));
        form.cbSort->setCurrentIndex(0);

        form.cbClass->setCurrentIndex(0);
        drawing.push_back(Timed([&] { form.PageControl1->setCurrentIndex(1); }));
        check += form.JednGrid->RowKeys.size();
        plainDrawing.push_back(Timed([&] { check += PlainKeys(classId, false); }));

        numbers.push_back(Timed([&] { form.btNumbersClick(); }));
        const QList<qint64> keys = form.JednGrid->RowRunKeys();
        plainNumbers.push_back(Timed([&] { PlainNumbers(keys); }));
    }
    const Stats et = Summary(entriesTab), e = Summary(entries), pe = Summary(plainEntries), d = Summary(drawing), pd = Summary(plainDrawing),
                n = Summary(numbers), pn = Summary(plainNumbers);
    std::printf("Entries tab from Drawing (sort Id comp.): min %9.2f ms  median %9.2f ms\n", et.min, et.median);
    std::printf("Entries tab, sort Name (%d rows):      min %9.2f ms  median %9.2f ms\n", competitors, e.min, e.median);
    std::printf("  plain RUN+PERSON walk, std::sort:      min %9.2f ms  median %9.2f ms\n", pe.min, pe.median);
    std::printf("Drawing tab, class %s:              min %9.2f ms  median %9.2f ms\n", qPrintable(className), d.min,
                d.median);
    std::printf("  plain RUN walk of the class, std::sort: min %9.2f ms  median %9.2f ms\n", pd.min, pd.median);
    std::printf("Set numbers on that class:              min %9.2f ms  median %9.2f ms\n", n.min, n.median);
    std::printf("  plain read and write of its runs:      min %9.2f ms  median %9.2f ms\n", pn.min, pn.median);
    std::printf("ratios (median): Entries %.2fx, Drawing %.2fx (goal 2.5x each), Set numbers %.2fx (goal 3x)"
                "  [check %lld]\n",
                e.median / pe.median, d.median / pd.median, n.median / pn.median, check);
    SetMessageDlgAnswerer({});
    CloseFiles();
    return 0;
}
