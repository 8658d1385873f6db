/*
 * Writes events with GenerateEvent and reads them back through the ordinary record layer, checking
 * record counts, links between records, splits, places and class names. A test that reads an event
 * back sets EventBasePath, then calls AssignEventFiles, UnpackFiles and OpenEventData in that
 * order. From then on a loaded record lies in the global buffer of its kind (RunBuf, ClassBuf,
 * SplitBuf and so on) until the next load of that kind. Sizes out of range are checked through the
 * refusal text and the exception that carries it.
 */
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
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "entries/ResultPasses.h"
#include "foundation/Errors.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTest>

#include <array>
#include <cmath>

using namespace vesk;
using namespace vesk::test;

// The generator writes an event file that opens like any other, with every
// record where the record layer looks for it, on both database settings.
class TestEventGenerator : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs opensWithEveryRecord once for each row added here.
    void opensWithEveryRecord_data()
    {
        QTest::addColumn<bool>("dbTables");
        QTest::newRow("database tables") << true;
        QTest::newRow("typed files") << false;
    }
    void opensWithEveryRecord()
    {
        QFETCH(bool, dbTables);
        // The fixture and the options must carry the same setting, as the event is written with
        // the one and opened under the other.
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
        // Half of 120 competitors finish, about 60 runs with at least 15 controls each, which
        // makes 900 punches; the check asks for half of that, 450, to leave room for chance.
        // Punches and splits are equal here because Complete is not set; a complete event has a
        // finish split on top for each finished run.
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
        // The card number is 2100000 plus the competitor's number, so competitor 77 has 2100077.
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 2100077);
        const int classId = GetU16(RunBuf, RunField::ClassId);
        QVERIFY(classId >= 1 && classId <= 6);
        QVERIFY(LoadRecord(rkCompetitor, 77));
        QVERIFY(!GetText(CompetitorBuf, CompetitorField::Name, 40).isEmpty());
        QVERIFY(LoadRecord(rkClass, classId));
        // Going on from run to class to course shows that the stored numbers lead to records that
        // exist. The course must then have 15 to 30 controls, the range that applies when the
        // options leave MinControls and MaxControls alone.
        const int courseNo = GetI16(ClassBuf, ClassField::CourseId(1));
        QVERIFY(LoadRecord(rkCourse, courseNo));
        const int controls = GetI16(CourseBuf, CourseField::Positions);
        QVERIFY(controls >= 15 && controls <= 30);
    }

    // A complete event on a map, as the demonstration event is made: the
    // points lie on the template placed at the stage's corner, and every
    // finished run has its finish split and the places the result pass gives.
    void completeEventOnItsMap_data()
    {
        QTest::addColumn<bool>("dbTables");
        QTest::newRow("database tables") << true;
        QTest::newRow("typed files") << false;
    }
    // Keeps the generator's splits, checks each finished run against its own, then runs the result
    // pass and expects the splits unchanged.
    void completeEventOnItsMap()
    {
        QFETCH(bool, dbTables);
        EventFixture event(dbTables);
        TEventGenOptions options;
        options.Competitors = 60;
        options.DbTables = dbTables;
        options.Classes = 3;
        options.MinControls = 6;
        options.MaxControls = 10;
        options.Controls = 18;
        options.Finished = 0.75;
        options.Complete = true;
        options.MapWidthMm = 250;
        options.MapHeightMm = 180;
        options.MapTemplate = QStringLiteral("Map.bmp");
        options.MapScale = 10;
        const TEventGenResult made = GenerateEvent(event.base, options);
        EventBasePath = event.base;
        AssignEventFiles();
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        CurrentStage = 1;

        // The map corner is part of the event record, so that record has to be in EventBuf before
        // the two reads below.
        QVERIFY(LoadRecord(rkEvent, 1));
        const double left = GetReal(EventBuf, EventField::StageMapCornerX(1));
        const double bottom = GetReal(EventBuf, EventField::StageMapCornerY(1));
        // The 18 controls asked for and two further points.
        QCOMPARE(made.Positions.size(), size_t(20));
        for (const auto &[code, at] : made.Positions)
            QVERIFY2(at.x() > left && at.x() < left + 250 && at.y() > bottom && at.y() < bottom + 180,
                     qPrintable(QStringLiteral("%1 at %2/%3").arg(code).arg(at.x()).arg(at.y())));

        // Splits by run: control number to (time from the start, leg, places).
        using TSplit = std::array<double, 4>;
        // Reads all the splits into memory, so that later loads into SplitBuf do not matter and
        // two states can be compared whole. The inner map is sorted by control number, which makes
        // its last entry the finish split.
        const auto splits = [] {
            QMap<qint32, QMap<int, TSplit>> out;
            for (qint32 n = FirstRecord(rkSplit); n > 0; n = NextRecord(rkSplit)) {
                ReadRecordInPlace(rkSplit);
                out[GetI32(SplitBuf, SplitField::RunId)][SplitBuf[SplitField::ControlNo]] = {
                    PackedTimeToReal(ReadPackedTime(SplitBuf, SplitField::AbsTime)),
                    PackedTimeToReal(ReadPackedTime(SplitBuf, SplitField::SplitTime)),
                    double(GetI32(SplitBuf, SplitField::PlaceOnControl)), double(GetI32(SplitBuf, SplitField::PlaceOnLeg))};
            }
            return out;
        };
        // Taken before CalculatePlaces, so it holds the places as the generator wrote them.
        const QMap<qint32, QMap<int, TSplit>> before = splits();
        QCOMPARE(qint64(RecordCount(rkSplit)), made.Splits);
        int finished = 0;
        for (qint32 n = 1; n <= LastRecordNo(rkRun); ++n) {
            QVERIFY(LoadRecord(rkRun, n));
            const double runTime = PackedTimeToReal(ReadPackedTime(RunBuf, RunField::RunTime));
            // A time of 0 means no result, and values from FirstResultState up stand for a state
            // instead of a time; neither kind of run has splits to check here.
            if (runTime == 0 || runTime >= FirstResultState)
                continue;
            ++finished;
            // The map is keyed by the splits' RunId but asked for the competitor's number, so the
            // test needs the two to be equal in a generated event. Where they differ, value()
            // gives an empty map and the size check below fails.
            const QMap<int, TSplit> own = before.value(GetU16(RunBuf, RunField::CompetitorId));
            const int punches = RunBuf[RunField::PunchCount];
            // One split for each punch and one for the finish: a run with 8 punches has 9 splits,
            // and the finish is control number 9.
            QCOMPARE(own.size(), punches + 1);
            QCOMPARE(own.lastKey(), punches + 1);
            QCOMPARE(own.last()[0], runTime);
            int seconds = 0;
            for (const TSplit &s : own) {
                QVERIFY(s[1] > 0);
                // With 60 competitors no place can lie beyond 60.
                QVERIFY(s[2] >= 1 && s[2] <= 60 && s[3] >= 1 && s[3] <= 60);
                // Times are written as minutes.seconds, so legs cannot be added as they stand:
                // 1.40 + 1.40 would give 2.80 instead of 3.20. Each leg is turned into seconds
                // first, for example 3.45 into 3 * 60 + 45 = 225. lround is needed because 3.45 *
                // 100 may come out just below 345, and cutting it off would lose a second.
                seconds += int(s[1]) * 60 + int(std::lround(s[1] * 100)) % 100;
            }
            // The legs, the one to the finish included, must add up to the run time to the second.
            QCOMPARE(seconds, int(runTime) * 60 + int(std::lround(runTime * 100)) % 100);
        }
        // About 45 of the 60 runs finish; asking for more than 30 makes sure the loop did not skip
        // nearly all of them.
        QVERIFY(finished > 30);
        CalculatePlaces();
        // Working out the places anew must change nothing, so the generator and the result pass
        // agree on times, legs and both kinds of place.
        QCOMPARE(splits(), before);
    }

    // More classes than names: the names come round with a number, each once.
    void numberedClassesBeyondTheNames()
    {
        EventFixture event(false);
        TEventGenOptions options;
        options.Competitors = 90;
        options.DbTables = false;
        options.Classes = 45;
        // There are 40 class names, so without numbering 45 classes come down to 40.
        QCOMPARE(GenerateEvent(event.base, options).Classes, 40);
        options.NumberedClasses = true;
        // Writes to the same base as the call before, and this second event is the one opened
        // below.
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
        // A set drops equal names, so a size of 45 proves that no name came twice.
        QCOMPARE(names.size(), 45);
        QVERIFY(names.contains(QStringLiteral("H10 2")) && names.contains(QStringLiteral("D12 2")));
    }

    // A size out of the generator's range is refused with the largest it
    // makes, before any file is written; the largest competitor count is made.
    void refusesSizesItCannotMake_data()
    {
        // Each row breaks one limit and leaves the other sizes acceptable; "named" is the range
        // that the refusal must mention. Zero clubs is no broken limit: the last row has it too,
        // and its refusal names the range for controls.
        QTest::addColumn<int>("competitors");
        QTest::addColumn<int>("clubs");
        QTest::addColumn<int>("maxControls");
        QTest::addColumn<QString>("named");
        QTest::newRow("80,000 competitors") << 80000 << 0 << 30 << QStringLiteral("1 to 65000");
        QTest::newRow("one past the largest") << MaxGeneratedCompetitors + 1 << 0 << 30 << QStringLiteral("1 to 65000");
        QTest::newRow("no competitors") << 0 << 0 << 30 << QStringLiteral("1 to 65000");
        QTest::newRow("70,000 clubs") << 100 << 70000 << 30 << QStringLiteral("1 to 65000");
        QTest::newRow("courses of 80 controls") << 100 << 0 << 80 << QStringLiteral("1 to 70");
    }
    void refusesSizesItCannotMake()
    {
        QFETCH(int, competitors);
        QFETCH(int, clubs);
        QFETCH(int, maxControls);
        QFETCH(QString, named);
        EventFixture event(false);
        TEventGenOptions options;
        options.Competitors = competitors;
        options.Clubs = clubs;
        options.MaxControls = maxControls;
        options.DbTables = false;
        // EventGenRefusal gives the reason as text, and an empty text for sizes that can be made,
        // as makesTheLargestSize expects.
        QVERIFY(EventGenRefusal(options).contains(named));
        try {
            GenerateEvent(event.base, options);
            QFAIL("the generator made a size it cannot make");
        } catch (const EVeskError &e) {
            // The exception must carry the very text EventGenRefusal gives, so a caller can ask
            // beforehand and show the same message.
            QCOMPARE(e.message(), EventGenRefusal(options));
        }
        // The refusal has to come before anything is written, so no event file may exist.
        QVERIFY(!QFileInfo::exists(event.base + ".VESK"));
    }
    void makesTheLargestSize()
    {
        EventFixture event(false);
        TEventGenOptions options;
        options.Competitors = MaxGeneratedCompetitors;
        options.Classes = 2;
        // One control to a course, two classes and no finished runs keep the other records few, so
        // the competitor count is what this event stretches.
        options.MinControls = options.MaxControls = 1;
        options.Finished = 0;
        options.DbTables = false;
        QVERIFY(EventGenRefusal(options).isEmpty());
        QCOMPARE(GenerateEvent(event.base, options).Competitors, MaxGeneratedCompetitors);
    }
};

VESK_TEST(TestEventGenerator)
#include "tst_EventGenerator.moc"
