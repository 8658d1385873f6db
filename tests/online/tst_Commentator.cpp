#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/RunFields.h"
#include "online/Commentator.h"
#include "online/SplitClient.h"

#include <QTest>

using namespace vesk;

namespace {

// A run of the class with a start and a result (minutes.seconds or a state).
qint32 addRun(test::TFixtureEvent &ev, qint32 classId, const QString &name, double start, double result)
{
    const qint32 run = ev.AddRun(ev.AddCompetitor(name), classId);
    LoadRecordInPlace(rkRun, run);
    TPackedTime p;
    RealToPackedTime(p, start);
    WritePackedTime(RunBuf, RunField::StartTime, p);
    RealToPackedTime(p, result);
    WritePackedTime(RunBuf, RunField::RunTime, p);
    WriteRecordInPlace(rkRun);
    return run;
}

} // namespace

class TestCommentator : public QObject {
    Q_OBJECT
private slots:
    void classResultsAndFinalPlaces()
    {
        test::TestFolders folders;
        test::TFixtureEvent ev(folders.root());
        const qint32 cls = ev.AddClass("H21", 0);
        addRun(ev, cls, "Dnf Runner", 1.0, rsDidNotFinish);
        addRun(ev, cls, "Second Equal", 2.0, 35.0);
        addRun(ev, cls, "First Equal", 3.0, 35.0);
        addRun(ev, cls, "Fast", 5.0, 30.0);
        TCommentatorQuery q;
        q.ClassId = cls;
        QStringList lines;
        // Race time 60: the last start was at 5, so 55 minutes have passed.
        QVERIFY(RefreshClassResults(q, 60.0, lines));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].left(4), QString("  1."));
        // Equal results get places 1 apart.
        QCOMPARE(lines[1].left(3), QString("  2"));
        QCOMPARE(lines[2].left(3), QString("  3"));
        QCOMPARE(CommentatorLineResult(lines[1]), 35.0);
        // The runner who did not finish comes last and has no place.
        QCOMPARE(lines[3].left(4), QString("    "));
        QVERIFY(lines[3].contains("Dnf Runner"));
        // A last start still to come makes no place final.
        addRun(ev, cls, "Late Starter", 200.0, NoTimeMinutes);
        QVERIFY(RefreshClassResults(q, 60.0, lines));
        QCOMPARE(lines[0].at(3), QChar(' '));
        // Where a runner at 33 minutes would stand now.
        QCOMPARE(FollowedLine(lines, 33.0), 1);
        QCOMPARE(FollowedLine(lines, 20.0), 0);
    }

    void busyAndUnknownRunners()
    {
        test::TestFolders folders;
        test::TFixtureEvent ev(folders.root());
        const qint32 cls = ev.AddClass("D21", 0);
        test::MessageRecorder boxes;
        TCommentatorQuery q;
        q.ClassId = cls;
        QStringList lines{"kept"};
        BusyFlags = 1;
        QVERIFY(!RefreshClassResults(q, 60.0, lines));
        BusyFlags = 0;
        QCOMPARE(lines, QStringList{"kept"});
        QCOMPARE(boxes.texts(), QStringList{"System is busy. Try it later."});
        const qint32 competitor = ev.AddCompetitor("No Run");
        TFollowed f;
        QVERIFY(!FindFollowed(true, QString::number(competitor), false, f));
        QCOMPARE(boxes.texts().last(), QString("Competitor not found"));
    }
};
VESK_TEST(TestCommentator)
#include "tst_Commentator.moc"
