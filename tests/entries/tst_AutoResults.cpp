/*
 * Checks when a class's results become due for automatic printing and how that state survives in a
 * file. A table starts with Build, or with Restore from saved lines; Check compares it with the
 * current finisher counts and the time, and MarkPrinted then settles the classes that were really
 * printed. Times are passed in, so the tests step the clock without waiting. The last two tests
 * save and load the table, including for a missing folder and a full disk.
 */
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "entries/AutoResults.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

class TestAutoResults : public QObject {
    Q_OBJECT

    static std::vector<TAutoClassCount> counts(int h21, int d21, bool relay = false)
    {
        return {{QStringLiteral("H21"), h21, false}, {QStringLiteral("D21"), d21, relay}};
    }
    // A check whose due classes all print well.
    static TAutoDue checkAndPrint(TAutoResultsTable &t, const std::vector<TAutoClassCount> &classes, const QTime &now)
    {
        const TAutoDue due = t.Check(classes, now);
        // Gets the same counts and time as the check, so the finishers that made a class due are
        // the ones counted as printed.
        t.MarkPrinted(due.Individual + due.Relay, classes, now);
        return due;
    }

private slots:
    void dueByCountOrByTime()
    {
        TAutoResultsTable t;
        // Build counts the finishers already there as printed at the given time: 14 - 5 makes 9
        // new ones, 15 - 5 makes 10. A class without finishers gets no time.
        t.Build(counts(5, 0), QTime(10, 0));
        QCOMPARE(t.Rows.at(0).LastPrint, QStringLiteral("10:00:00"));
        QVERIFY(t.Rows.at(1).LastPrint.isEmpty());
        // 9 new: not yet; the 10th: due.
        QVERIFY(checkAndPrint(t, counts(14, 0), QTime(10, 1)).Empty());
        QCOMPARE(t.Rows.at(0).New, 9);
        // A print that did not end well leaves it due.
        QCOMPARE(t.Check(counts(15, 0), QTime(10, 2)).Individual, QStringList({"H21"}));
        QCOMPARE(t.Rows.at(0).Pages, 0);
        QCOMPARE(t.Rows.at(0).New, 10);
        QCOMPARE(t.Rows.at(0).LastPrint, QStringLiteral("10:00:00"));
        QCOMPARE(checkAndPrint(t, counts(15, 0), QTime(10, 3)).Individual, QStringList({"H21"}));
        QCOMPARE(t.Rows.at(0).Pages, 1);
        QCOMPARE(t.Rows.at(0).New, 0);
        QCOMPARE(t.Rows.at(0).LastPrint, QStringLiteral("10:03:00"));
        // One new after the minutes have passed.
        QVERIFY(checkAndPrint(t, counts(16, 0), QTime(10, 32)).Empty());
        // The last print was at 10:03, so 10:32 is 29 minutes later and 10:33 is 30, which is
        // enough for the single new finisher (16 - 15).
        QCOMPARE(checkAndPrint(t, counts(16, 0), QTime(10, 33)).Individual, QStringList({"H21"}));
        // No finishers: never due by time.
        QVERIFY(checkAndPrint(t, counts(16, 0), QTime(15, 0)).Empty());
        QVERIFY(t.Rows.at(1).LastPrint.isEmpty());
        QCOMPARE(t.PageTotal(), 2);
    }

    void seventyMinutesAndTheWrappingCounter()
    {
        TAutoResultsTable t;
        // A line holds the class name, its count, the time of the last print and the pages
        // printed, in that order.
        t.Restore({QStringLiteral("H21;250;09:00:00;3;"), QStringLiteral("D21;1;09:50:00;0;")}, counts(4, 3, true));
        // The minutes must be counted across the hour: from 09:00 to 10:10 is 70, from 09:50 only
        // 20. H21 is due by its count as well.
        const TAutoDue due = checkAndPrint(t, counts(4, 3, true), QTime(10, 10));
        // 250 -> 4 is ten readouts of a byte counter.
        QCOMPARE(t.Rows.at(0).Pages, 4);
        QCOMPARE(due.Individual, QStringList({"H21"}));
        QVERIFY(due.Relay.isEmpty()); // 20 minutes only
        // D21 was not printed at 10:10, so its time still runs from 09:50 and reaches 31 minutes.
        QCOMPARE(t.Check(counts(4, 3, true), QTime(10, 21)).Relay, QStringList({"D21"}));
    }

    void stateFileByNameAndDay()
    {
        test::TestFolders folders;
        const QString path = AutoResultsStateFile(2, QDate(2024, 6, 5));
        QVERIFY(path.endsWith(QStringLiteral("/res2-2024-06-05.dat")));
        TAutoResultsTable t;
        // With no classes given, both lines are dropped. The empty table is still saved and loads
        // successfully as an empty list, unlike a file that does not exist.
        t.Restore({QStringLiteral("Gone;3;08:00:00;1;"), QStringLiteral("D21;7;09:00:00;2;")}, {});
        QString error;
        QVERIFY(SaveAutoResultsState(path, t, error));
        QStringList lines;
        QVERIFY(LoadAutoResultsState(path, lines));
        QCOMPARE(lines, QStringList());
        // The rows are set directly because Restore would keep just the classes it is given.
        t.Rows = {{QStringLiteral("D21"), 7, 0, QStringLiteral("09:00:00"), QString(), 2},
                  {QStringLiteral("Gone"), 3, 0, QStringLiteral("08:00:00"), QString(), 1}};
        QVERIFY(SaveAutoResultsState(path, t, error));
        QVERIFY(LoadAutoResultsState(path, lines));
        QCOMPARE(lines, QStringList({"D21;7;09:00:00;2;", "Gone;3;08:00:00;1;"}));
        // A class added since gets its own row; the one gone is dropped.
        TAutoResultsTable back;
        back.Restore(lines, counts(12, 9));
        // The order follows the current classes, not the file. D21 keeps its saved count of 7
        // although 9 have finished, so two remain to be printed; H21 starts from its current 12,
        // with no print time.
        QCOMPARE(back.StateLines(), QStringList({"H21;12;;0;", "D21;7;09:00:00;2;"}));
        QVERIFY(!LoadAutoResultsState(AutoResultsStateFile(2, QDate(2024, 6, 6)), lines));
        QVERIFY(!SaveAutoResultsState(folders.root() + QStringLiteral("/no/such/folder/x.dat"), t, error));
        QVERIFY(!error.isEmpty());
    }

    // A state that cannot be written whole leaves the last one as it was
    // and gives the cause.
    void stateOnFullDisk()
    {
        test::TestFolders folders;
        // Declared after folders, so it is destroyed first, while the folder that contains it
        // still exists.
        test::TFullDisk disk(folders.root() + QStringLiteral("/full"));
        const QString path = disk.Folder() + QStringLiteral("/res1.dat");
        TAutoResultsTable t;
        t.Build(counts(5, 2), QTime(10, 0));
        QString error;
        QVERIFY(SaveAutoResultsState(path, t, error));
        QStringList before;
        QVERIFY(LoadAutoResultsState(path, before));
        // Changes the table by a print, so a partly written new state could not be mistaken for
        // the old one.
        checkAndPrint(t, counts(25, 2), QTime(10, 5));
        QVERIFY(disk.Fill());
        // The result is kept and the disk freed before it is checked, because a failing QVERIFY
        // returns from the function at once.
        const bool saved = SaveAutoResultsState(path, t, error);
        disk.Free();
        QVERIFY(!saved);
        QCOMPARE(error, disk.Cause());
        QStringList after;
        QVERIFY(LoadAutoResultsState(path, after));
        QCOMPARE(after, before);
        // Hidden files are listed too, so a temporary file left over from the failed save would be
        // found.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("res1.dat")});
    }
};

VESK_TEST(TestAutoResults)
#include "tst_AutoResults.moc"
