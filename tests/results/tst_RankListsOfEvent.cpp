// The class rank lists built from an event's stored runs and splits, in
// typed files and in database tables, whether the stage holds most of the
// event's runs or few of them.
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/MyTable.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "results/ClassRankLists.h"

#include <QDir>
#include <QTest>

using namespace vesk;

class TestRankListsOfEvent : public QObject {
    Q_OBJECT

    static void setDbTables(bool on)
    {
        UseDbTables = on;
        for (int kind = 0; kind <= MaxRecordKind; ++kind)
            KindInTable[kind] = on && kind >= rkClub;
    }

    // A run of the stage and class with its leg times at positions 1, 2, ...
    static qint32 addRun(int stage, int cls, int competitor, double runTime, const QList<double> &legs,
                         bool notCompeting = false)
    {
        ClearRunRecord();
        SetU16(RunBuf, RunField::Stage, quint16(stage));
        SetU16(RunBuf, RunField::ClassId, quint16(cls));
        SetU16(RunBuf, RunField::CompetitorId, quint16(competitor));
        if (runTime > 0)
            tablesupport::SetTime(RunBuf, RunField::RunTime, runTime);
        RunBuf[RunField::NotCompeting] = notCompeting ? 1 : 0;
        AppendRecord(rkRun);
        // A table row takes the ID the engine gave it.
        const qint32 run = IsTableKind(rkRun) ? RecordTableBackend()->CurrentRowId(rkRun) : GetRecordId(rkRun);
        for (int p = 0; p < legs.size(); ++p) {
            ClearSplitRecord();
            SetI32(SplitBuf, SplitField::RunId, run);
            SplitBuf[SplitField::ControlNo] = quint8(p + 1);
            tablesupport::SetTime(SplitBuf, SplitField::SplitTime, legs.at(p));
            AppendRecord(rkSplit);
        }
        return run;
    }

    void createEvent()
    {
        EventBasePath = folders.dataRoot() + QStringLiteral("/Ev");
        QDir().mkpath(folders.dataRoot());
        AssignEventFiles();
        CreateEventData();
        IndexAll();
    }

private slots:
    void init()
    {
        InitTableUnits();
        CurrentStage = 1;
    }
    void cleanup()
    {
        FreeClassRankLists();
        CloseAllIndexFiles();
        CloseFiles();
        EventDatabase().Close();
        EventBasePath = QStringLiteral("NewEvent");
        setDbTables(true);
    }

    void builtFromStoredRuns_data()
    {
        QTest::addColumn<bool>("tables");
        QTest::addColumn<int>("otherStageRuns");
        QTest::newRow("tables, the stage holds most runs") << true << 2;
        QTest::newRow("tables, the stage holds few runs") << true << 12;
        QTest::newRow("typed files") << false << 12;
    }
    void builtFromStoredRuns()
    {
        QFETCH(bool, tables);
        QFETCH(int, otherStageRuns);
        setDbTables(tables);
        createEvent();

        // Class 3: two finished, one without a time; class 4 one finished;
        // class 99 keeps no list.
        addRun(1, 3, 11, 30.00, {2.00, 5.00, 4.00});
        addRun(1, 3, 12, 25.00, {3.00, 4.30});
        addRun(1, 3, 13, 0, {1.50});
        addRun(1, 4, 14, 40.00, {7.00});
        addRun(1, 99, 15, 20.00, {1.00});
        // Faster legs in another stage count for nothing here.
        for (int i = 0; i < otherStageRuns; ++i)
            addRun(2, 3, 20 + i, 10.00, {0.30, 0.30, 0.30});

        BuildClassRankLists();
        QCOMPARE(ClassLeadersText(3, 5), QStringLiteral("12;11"));
        QCOMPARE(ClassLeadersText(4, 5), QStringLiteral("14"));
        int place = 0, count = 0;
        GetPlaceInClass(3, 11, place, count);
        QCOMPARE(place, 2);
        QCOMPARE(count, 2);
        GetPlaceInClass(99, 15, place, count);
        QCOMPARE(count, 0);
        QCOMPARE(ClassBestSplit(3, 1), 1.50); // the run without a time has legs too
        QCOMPARE(ClassBestSplit(3, 2), 4.30);
        QCOMPARE(ClassBestSplit(3, 3), 4.00);
        QCOMPARE(ClassBestSplit(3, 4), 0.0);
        QCOMPARE(ClassBestSplit(4, 1), 7.00);
        QCOMPARE(ClassBestSplit(99, 1), 0.0);
    }

    // The runs read whole or walked one by one on another index give the
    // same lists: equal results in the order of their texts, the competitor
    // IDs as text, and the runs not competing after every result.
    void sameListsWhateverTheIndex_data()
    {
        QTest::addColumn<QString>("index");
        QTest::newRow("primary index, read whole") << QStringLiteral("id_primary");
        QTest::newRow("run IDs, walked") << QStringLiteral("Id_Run");
    }
    void sameListsWhateverTheIndex()
    {
        QFETCH(QString, index);
        createEvent();
        addRun(1, 3, 21, 25.00, {});
        addRun(1, 3, 100, 25.00, {});
        addRun(1, 3, 40, 20.00, {}, true);
        addRun(1, 3, 7, 26.00, {});
        tablesupport::UseIndex(RunTable, index);
        BuildClassRankLists();
        QCOMPARE(ClassLeadersText(3, 5), QStringLiteral("100;21;7;40"));
        int place = 0, count = 0;
        GetPlaceInClass(3, 40, place, count);
        QCOMPARE(place, 4);
        QCOMPARE(count, 4);
    }

    // The best splits are read when first asked for; leg times offered
    // before that count as if they had come after the read.
    void offeredSplitsMeetTheStoredOnes()
    {
        createEvent();
        addRun(1, 3, 11, 30.00, {2.00, 5.00});
        BuildClassRankLists();
        StoreClassSplit(3, 1, 1.00);
        StoreClassSplit(3, 2, 9.00);
        StoreClassSplit(3, 3, 6.00);
        QCOMPARE(ClassBestSplit(3, 1), 1.00);
        QCOMPARE(ClassBestSplit(3, 2), 5.00);
        QCOMPARE(ClassBestSplit(3, 3), 6.00);
        // Freed with the event: nothing is read any more.
        FreeClassRankLists();
        QCOMPARE(ClassBestSplit(3, 2), 0.0);
    }

private:
    test::TestFolders folders;
};

VESK_TEST(TestRankListsOfEvent)
#include "tst_RankListsOfEvent.moc"
