#include "../datastore/EventFileFixture.h"
#include "EventGenerator.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CourseRecord.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventFile.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/RunFields.h"

#include <QFileInfo>
#include <QSet>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// The generator writes an event file that opens like any other, with every
// record where the record layer looks for it, on both database settings.
class TestEventGenerator : public QObject {
    Q_OBJECT
private slots:
    void opensWithEveryRecord_data()
    {
        QTest::addColumn<bool>("dbTables");
        QTest::newRow("database tables") << true;
        QTest::newRow("typed files") << false;
    }
    void opensWithEveryRecord()
    {
        QFETCH(bool, dbTables);
        EventFixture event(dbTables);
        TEventGenOptions options;
        options.Competitors = 120;
        options.DbTables = dbTables;
        options.Classes = 6;
        options.Finished = 0.5;
        const TEventGenResult made = GenerateEvent(event.base, options);
        QCOMPARE(made.EventFile, event.base + ".VESK");
        QVERIFY(QFileInfo(made.EventFile).size() == made.FileBytes);
        QVERIFY(!QFileInfo::exists(event.File('F'))); // the working files are gone
        QVERIFY(made.Punches >= 60 * 15 / 2 && made.Punches == made.Splits);

        EventBasePath = event.base;
        AssignEventFiles();
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        IndexAll();
        QCOMPARE(LastRecordNo(rkClass), 6);
        QCOMPARE(LastRecordNo(rkCourse), 6);
        QCOMPARE(RecordCount(rkCompetitor), 120);
        QCOMPARE(RecordCount(rkRun), 120);
        QCOMPARE(RecordCount(rkPunch), qint32(made.Punches));
        QCOMPARE(RecordCount(rkSplit), qint32(made.Splits));
        QCOMPARE(RecordCount(rkClub), made.Clubs);

        // Competitor 77's run, found by its competitor, names its class and card.
        QVERIFY(LoadRunByParts(1, 0, 0, 77));
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 2100077);
        const int classId = GetU16(RunBuf, RunField::ClassId);
        QVERIFY(classId >= 1 && classId <= 6);
        QVERIFY(LoadRecord(rkCompetitor, 77));
        QVERIFY(!GetText(CompetitorBuf, CompetitorField::Name, 40).isEmpty());
        QVERIFY(LoadRecord(rkClass, classId));
        const int courseNo = GetI16(ClassBuf, ClassField::CourseId(1));
        QVERIFY(LoadRecord(rkCourse, courseNo));
        const int controls = GetI16(CourseBuf, CourseField::Positions);
        QVERIFY(controls >= 15 && controls <= 30);
    }

    // More classes than names: the names come round with a number, each once.
    void numberedClassesBeyondTheNames()
    {
        EventFixture event(false);
        TEventGenOptions options;
        options.Competitors = 90;
        options.DbTables = false;
        options.Classes = 45;
        QCOMPARE(GenerateEvent(event.base, options).Classes, 40);
        options.NumberedClasses = true;
        QCOMPARE(GenerateEvent(event.base, options).Classes, 45);
        EventBasePath = event.base;
        AssignEventFiles();
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        QSet<QString> names;
        for (qint32 n = 1; n <= LastRecordNo(rkClass); ++n) {
            QVERIFY(LoadRecord(rkClass, n));
            names.insert(GetText(ClassBuf, ClassField::Name, 30));
        }
        QCOMPARE(names.size(), 45);
        QVERIFY(names.contains(QStringLiteral("H10 2")) && names.contains(QStringLiteral("D12 2")));
    }
};

VESK_TEST(TestEventGenerator)
#include "tst_EventGenerator.moc"
