/*
 * Checks the start draw: start numbers and times, the draw methods, vacant places, swapping two
 * starts, start groups, and moving runs into other classes. The tests hand over competitors as
 * text rows that carry a class name, a start time column and a run key; the draw reorders, adds or
 * removes rows and writes the results to the run and class records. Order turns rows back into
 * competitor ids and ViewRun reads the stored result, so both the list and the records are
 * compared. The random seed is fixed for each test, and answers to prompts are queued in the
 * fixture before the call that asks.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/StartDraw.h"
#include "entries/ZavGridRules.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"
#include "entries/EntriesPorts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <optional>

using namespace vesk;
namespace R = RunField;
namespace P = CompetitorField;
namespace K = ClassField;

namespace {

// A copy of the drawn fields of one run. It stays valid when the next record is loaded into
// RunBuf.
struct TRunView {
    double Start;
    QString StartNo;
    int NoInClass;
    int Group;
};

TRunView ViewRun(qint32 competitorId, int stage = 1, int team = 0, int leg = 0)
{
    // A run that does not exist gives -1 in the numeric fields, so a comparison with an expected
    // draw result fails instead of reading what an earlier load left in RunBuf.
    if (!LoadRunByParts(stage, team, leg, competitorId))
        return {-1, {}, -1, -1};
    return {PackedTimeToReal(ReadPackedTime(RunBuf, R::StartTime)), GetText(RunBuf, R::StartNo, 8),
            GetU16(RunBuf, R::NoInClass), RunBuf[R::StartGroup]};
}

QString RowOf(const QString &className, qint32 competitorId, int stage = 1)
{
    return ZavRowKey(className, RunKey(stage, 0, 0, competitorId));
}

// Competitors in draw order of the output rows.
QList<qint32> Order(const QStringList &rows)
{
    QList<qint32> ids;
    // The competitor id is the last five decimal digits of the run key, so the remainder drops
    // stage, team and leg; a key ending in 00012 gives 12.
    for (const QString &row : rows)
        ids << qint32(RowRunKey(row) % 100000);
    return ids;
}

} // namespace

class TestStartDraw : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EntriesPorts.DrawSeed)>> m_drawSeed;
    // classAssignment puts a function of its own into this port that refers to a local list. The
    // holder is taken before each test and dropped in cleanup, because that function must not be
    // called once the test has returned.
    std::optional<test::TScopedPort<decltype(EntriesPorts.ShowProtocol)>> m_showProtocol;
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<test::TFixtureEvent> m_fx;
    TDrawEditor m_editor;

    void build(int stages = 1)
    {
        // The old event is released before the new one is made. Assignment alone would construct
        // the new one in the same folders while the old one still existed.
        m_fx.reset();
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), stages);
    }

    // A class drawn by method from first start 60, interval 1 (stage s).
    qint32 addClass(const QString &name, int method, int firstNo = 0, int stage = 1)
    {
        const qint32 id = m_fx->AddClass(name, 0, firstNo, stage);
        m_fx->EditClass(id, [&](quint8 *c) {
            c[K::DrawMethod(stage)] = quint8(method);
            // With first start 60 and interval 1, the nth runner who takes part starts at 59 + n,
            // which is where the expected times in the tests come from.
            SetReal(c, K::FirstStart(stage), 60);
            SetReal(c, K::StartInterval(stage), 1);
            // No vacant places unless a test asks for them, so the draw returns as many rows as it
            // was given.
            SetU16(c, K::VacantCount, 0);
        });
        return id;
    }

    // Returns the competitor id, not the run id; rows, ViewRun and editRun all find the run
    // through the competitor and the stage.
    qint32 addRunner(const QString &name, qint32 classId, qint32 club = 0, int stage = 1)
    {
        const qint32 id = m_fx->AddCompetitor(name);
        m_fx->Edit(rkCompetitor, id, [&](quint8 *p) { SetU16(p, P::ClubId, quint16(club)); });
        addRun(id, classId, stage);
        return id;
    }

    // A run that takes part, in start group 1, as the entries make them.
    void addRun(qint32 competitorId, qint32 classId, int stage)
    {
        const qint32 run = m_fx->AddRun(competitorId, classId, 0, 0, 0, stage);
        m_fx->Edit(rkRun, run, [](quint8 *r) {
            r[R::Runs] = 1;
            r[R::StartGroup] = 1;
        });
    }

    void editRun(qint32 competitorId, int stage, const std::function<void(quint8 *)> &edit)
    {
        // The load also makes this run the current record, from which the next line takes its id.
        // If it fails, QVERIFY records the failure and leaves only this helper, so the edit is
        // skipped and the calling test goes on.
        QVERIFY(LoadRunByParts(stage, 0, 0, competitorId));
        m_fx->Edit(rkRun, GetRecordId(rkRun), edit);
    }

    void writeMissingBibs(const QByteArray &text)
    {
        // The data folder set in init need not exist yet, and opening a file for writing does not
        // create its folder.
        QDir().mkpath(GetDataFolder());
        QFile file(GetDataFolder() + "/MissingBibs.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    void init()
    {
        m_showProtocol.emplace(EntriesPorts.ShowProtocol);
        m_folders = std::make_unique<test::TestFolders>();
        AppConfig.DataFolder = m_folders->root() + "/data";
        // A fixed seed makes the random draw methods give the same order in every run of the
        // tests.
        m_drawSeed.emplace(EntriesPorts.DrawSeed, [] { return 7u; });
        // Tests change the editor's settings, so each one starts from the defaults.
        m_editor = TDrawEditor{};
    }
    void cleanup()
    {
        m_fx.reset();
        m_drawSeed.reset();
        m_showProtocol.reset();
    }

    void missingBibs()
    {
        // Single numbers, ranges and a line that is no number are mixed. The end of the last range
        // is close to the 32-bit limit of 2147483647, so the number after it still fits.
        writeMissingBibs("5\n7-9\nabc\n20-2000000000\n");
        LoadMissingBibs();
        // 0 stands for no number and stays 0 instead of becoming the first free one.
        QCOMPARE(NextFreeBib(0), 0);
        // The result is the next number after the given one that is not missing: after 4 comes 5,
        // which is missing, so 6. After 6 the whole range 7 to 9 is passed over, giving 10.
        QCOMPARE(NextFreeBib(4), 6);
        QCOMPARE(NextFreeBib(6), 10);
        QCOMPARE(NextFreeBib(10), 11);
        QCOMPARE(NextFreeBib(19), 2000000001);
        FreeMissingBibs();
        QCOMPARE(NextFreeBib(4), 5);
    }

    void startNumbersAndTimes_data()
    {
        QTest::addColumn<int>("firstNo");
        QTest::addColumn<QStringList>("numbers");
        // From 4 the next number would be 5, which is missing, so the second runner gets 6. The
        // third does not take part and gets 0, and the fourth passes over 7 to 9 to 10.
        QTest::newRow("4") << 4 << QStringList{"4", "6", "0", "10", "11"};
        // The first number of a class is used as it was entered, even though 5 is on the missing
        // list; only the numbers after it are checked.
        QTest::newRow("5") << 5 << QStringList{"5", "6", "0", "10", "11"};
    }
    void startNumbersAndTimes()
    {
        QFETCH(int, firstNo);
        QFETCH(QStringList, numbers);
        build();
        writeMissingBibs("5\n7-9\n");
        const qint32 cls = addClass("H21", dmStartSeq, firstNo);
        QList<qint32> ids;
        QStringList rows;
        for (int i = 1; i <= 5; ++i) {
            ids << addRunner(QString("R%1").arg(i), cls);
            editRun(ids.last(), 1, [&](quint8 *r) {
                SetI32(r, R::StartSeq, i);
                // The third runner does not take part, which shows that such a run uses up neither
                // a number nor a start time.
                r[R::Runs] = i == 3 ? 0 : 1;
            });
            rows << RowOf("H21", ids.last());
        }
        QStringList protocol;
        DrawClass(rows, m_editor, false, true, protocol);
        QCOMPARE(Order(rows), ids);
        const QList<double> starts{60, 61, NoTimeMinutes, 62, 63};
        for (int i = 0; i < 5; ++i) {
            const TRunView v = ViewRun(ids[i]);
            QCOMPARE(v.StartNo, numbers[i]);
            QCOMPARE(v.Start, starts[i]);
            // The position in class counts only those who take part: 1, 2, 3 and 4 for the four
            // starters, while the runner left out shows 2, the count reached before it.
            QCOMPARE(v.NoInClass, i < 2 ? i + 1 : i == 2 ? 2 : i);
        }
        // Columns 10 to 19 of a row hold the start time, right-aligned with two decimals. The draw
        // has to rewrite this text along with the record.
        QCOMPARE(rows[2].mid(10, 10), QStringLiteral("  32000.00"));
        LoadRecord(rkClass, cls);
        // Four starters at interval 1 from 60 end at 63.
        QCOMPARE(GetReal(ClassBuf, K::LastStart(1)), 63.0);
        QCOMPARE(int(ClassBuf[K::StartTimesDrawn(1)]), 1);
    }

    // Drawing all classes with numbers: a class with a first number of its
    // own starts there, one without goes on after the class drawn before
    // (past the missing numbers), and a class whose runners do not take
    // part passes the number on.
    void drawAllNumbersRunOnThroughTheClasses()
    {
        build();
        writeMissingBibs("3\n");
        const qint32 a = addClass("A", dmStartSeq, 1);
        const qint32 b = addClass("B", dmStartSeq, 0);
        const qint32 none = addClass("N", dmStartSeq, 0);
        const qint32 c = addClass("C", dmStartSeq, 100);
        const qint32 d = addClass("D", dmStartSeq, 0);
        QList<std::pair<qint32, QString>> expected;
        const auto runner = [&](const QString &name, qint32 cls, const QString &number) {
            const qint32 id = addRunner(name, cls);
            editRun(id, 1, [&](quint8 *r) {
                // The sequence grows over all runners together, so within each class it follows
                // the order in which they were added.
                SetI32(r, R::StartSeq, int(expected.size()) + 1);
                r[R::Runs] = cls == none ? 0 : 1;
            });
            expected.append({id, number});
            return id;
        };
        const qint32 first = runner("A1", a, "1");
        runner("A2", a, "2");
        runner("B1", b, "4");
        runner("B2", b, "5");
        runner("N1", none, "0");
        runner("C1", c, "100");
        runner("D1", d, "101");
        // One row of one class is enough; the runners of the other classes are found by the draw
        // itself.
        QStringList rows{RowOf("A", first)};
        QStringList protocol;
        DrawAllClasses(rows, m_editor, false, true, protocol, false);
        for (const auto &[id, number] : expected)
            QCOMPARE(ViewRun(id).StartNo.trimmed(), number);
    }

    // The classes are numbered in class order, that of the class list (by
    // name), not in the order they were made: from the first class with a
    // first number, the classes before it after the last.
    void drawAllNumbersInClassOrder_data()
    {
        QTest::addColumn<QString>("numbered");
        QTest::addColumn<QStringList>("numbers"); // D10 D10 D21 D21 H10 H10 H21 H21
        QTest::newRow("first class of the list") << "D10" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        // Numbering starts at D21 with 1 and 2, goes on through H10 and H21 to 6, and comes back
        // to D10 for 7 and 8.
        QTest::newRow("a later class") << "D21" << QStringList{"7", "8", "1", "2", "3", "4", "5", "6"};
    }
    void drawAllNumbersInClassOrder()
    {
        QFETCH(QString, numbered);
        QFETCH(QStringList, numbers);
        build();
        QMap<QString, QList<qint32>> byClass;
        // The classes are made in an order that differs from the order by name, otherwise the test
        // could not tell the two apart.
        for (const QString name : {"H21", "D21", "D10", "H10"}) {
            const qint32 cls = addClass(name, dmStartSeq, name == numbered ? 1 : 0);
            for (int i = 1; i <= 2; ++i) {
                const qint32 id = addRunner(name + QString::number(i), cls);
                editRun(id, 1, [i](quint8 *r) { SetI32(r, R::StartSeq, i); });
                byClass[name] << id;
            }
        }
        QStringList rows{RowOf(numbered, byClass[numbered].first())};
        QStringList protocol;
        DrawAllClasses(rows, m_editor, false, true, protocol, false);
        QStringList given;
        // QMap iterates in key order, which gives the class order that the expected lists are
        // written in.
        for (const QList<qint32> &ids : std::as_const(byClass)) // by class name
            for (const qint32 id : ids)
                given << ViewRun(id).StartNo.trimmed();
        QCOMPARE(given, numbers);
    }

    void massStartAndNoDraw()
    {
        build();
        for (const int method : {dmMassStart, dmNoDraw}) {
            const qint32 cls = addClass(method == dmMassStart ? "M" : "N", method, 1);
            QStringList rows;
            QList<qint32> ids;
            for (int i = 0; i < 3; ++i) {
                ids << addRunner("X", cls);
                rows << RowOf(method == dmMassStart ? "M" : "N", ids.last());
            }
            QStringList protocol;
            DrawClass(rows, m_editor, false, true, protocol);
            // The order within these classes is not fixed by the test, so the numbers are compared
            // as a set: each of 1, 2 and 3 given once.
            QSet<QString> numbers;
            for (qint32 id : ids) {
                const TRunView v = ViewRun(id);
                QCOMPARE(v.Start, method == dmMassStart ? 60.0 : double(NoTimeMinutes));
                QVERIFY(v.NoInClass >= 1 && v.NoInClass <= 3);
                numbers << v.StartNo;
            }
            QCOMPARE(numbers, (QSet<QString>{"1", "2", "3"}));
            LoadRecord(rkClass, cls);
            // Without a draw the runners keep no start time, yet the last start of the class is
            // still counted on for three places: 60 + 2 = 62. In a mass start it equals the first
            // start.
            QCOMPARE(GetReal(ClassBuf, K::LastStart(1)), method == dmMassStart ? 60.0 : 62.0);
        }
    }

    void chasingStart()
    {
        build(2);
        CurrentStage = 2;
        const qint32 cls = addClass("H21", dmChasing, 0, 2);
        // The limit on the gap to the leader: whoever is further behind starts this many minutes
        // after the first start.
        m_fx->EditClass(cls, [](quint8 *c) { SetU16(c, K::ChaseEnd, 30); });
        const auto runner = [&](const QString &name, double total) {
            const qint32 id = addRunner(name, cls, 0, 2);
            // A total of 0 means no run in stage 1 at all, which is a different case from a run
            // whose total is a status value.
            if (total > 0) {
                addRun(id, cls, 1);
                editRun(id, 1, [&](quint8 *r) {
                    TPackedTime p;
                    RealToPackedTime(p, total);
                    WritePackedTime(r, R::TotalTime, p);
                });
            }
            return id;
        };
        const qint32 leader = runner("Leader", 40);
        const qint32 near = runner("Near", 52);
        const qint32 far = runner("Far", 75);
        const qint32 status = runner("Status", rsTotalIncomplete);
        const qint32 fresh = runner("Fresh", 0);
        QStringList rows;
        for (qint32 id : {leader, near, far, status, fresh})
            rows << RowOf("H21", id, 2);
        QStringList protocol;
        DrawClass(rows, m_editor, true, false, protocol);
        // 32000 without decimals comes before 40.00 as text.
        QCOMPARE(Order(rows), (QList<qint32>{fresh, leader, near, far, status}));
        QCOMPARE(ViewRun(fresh, 2).Start, 60.0);
        QCOMPARE(ViewRun(leader, 2).Start, 60.0);
        // Near is 52 - 40 = 12 behind the leader and starts at 60 + 12 = 72. Far is 35 behind,
        // more than the limit of 30, and starts at 60 + 30 = 90. Status has no valid total and
        // follows one interval later, at 91.
        QCOMPARE(ViewRun(near, 2).Start, 72.0);
        QCOMPARE(ViewRun(far, 2).Start, 90.0);
        QCOMPARE(ViewRun(status, 2).Start, 91.0);
    }

    void startRequestsAndVacantsToEnd()
    {
        build();
        const qint32 cls = addClass("H21", dmStartSeq);
        m_fx->EditClass(cls, [](quint8 *c) {
            SetU16(c, K::VacantCount, 1);
            // With placing 2 the vacant place goes to the end, even behind a runner who asked for
            // a late start.
            SetU16(c, K::VacantPlacing, 2);
        });
        const qint32 end = addRunner("End", cls);
        const qint32 a = addRunner("A", cls);
        const qint32 b = addRunner("B", cls);
        const qint32 begin = addRunner("Begin", cls);
        editRun(end, 1, [](quint8 *r) { SetI32(r, R::StartReq, 2); });
        editRun(begin, 1, [](quint8 *r) {
            // Request 1 asks for an early start and 2 for a late one. Begin has the highest
            // sequence of the three that have one, so it comes first only if requests outrank the
            // sequence.
            SetI32(r, R::StartReq, 1);
            SetI32(r, R::StartSeq, 3);
        });
        editRun(a, 1, [](quint8 *r) { SetI32(r, R::StartSeq, 2); });
        editRun(b, 1, [](quint8 *r) { SetI32(r, R::StartSeq, 1); });
        QStringList rows;
        for (qint32 id : {end, a, b, begin})
            rows << RowOf("H21", id);
        QStringList protocol;
        DrawClass(rows, m_editor, false, false, protocol);
        const QList<qint32> order = Order(rows);
        QCOMPARE(order.size(), 5); // a new vacant place in stage 1
        QCOMPARE(order.mid(0, 4), (QList<qint32>{begin, b, a, end}));
        // The fifth row belongs to a competitor that the draw itself has created, so its id is
        // known only from the row.
        QVERIFY(LoadCompetitor(order[4], false));
        QCOMPARE(GetText(CompetitorBuf, P::Name, 40), QStringLiteral("Vakant"));
        QCOMPARE(int(GetU16(CompetitorBuf, P::ClubId)), NoClubId);
    }

    void clubsSpreadOverTheClass()
    {
        build();
        const qint32 cls = addClass("H21", dmRandomSeparClubs);
        const qint32 big = m_fx->AddClub("BIG", "");
        const qint32 other = m_fx->AddClub("OTH", "");
        QStringList rows;
        QList<qint32> bigIds;
        for (int i = 0; i < 3; ++i) {
            bigIds << addRunner("Big", cls, big);
            rows << RowOf("H21", bigIds.last());
        }
        for (int i = 0; i < 6; ++i)
            rows << RowOf("H21", addRunner("Other", cls, other));
        QStringList protocol;
        DrawClass(rows, m_editor, false, false, protocol);
        const QList<qint32> order = Order(rows);
        // Keys at one, two and three thirds of the range: places 3, 6, 9 or
        // next to them where the other club's key is a tie.
        QList<int> places;
        // The exact order depends on how ties fall, so only the spread is checked: positions
        // counted from 1, sorted, each close to its third of the nine places.
        for (qint32 id : bigIds)
            places << int(order.indexOf(id)) + 1;
        std::sort(places.begin(), places.end());
        QVERIFY2(qAbs(places[0] - 3) <= 1 && qAbs(places[1] - 6) <= 1 && places[2] >= 8,
                 qPrintable(QString("%1 %2 %3").arg(places[0]).arg(places[1]).arg(places[2])));
    }

    void longClassName()
    {
        build();
        const qint32 cls = addClass("Open long 12", dmStartSeq, 1);
        QStringList rows;
        QList<qint32> ids;
        for (int i = 0; i < 2; ++i) {
            ids << addRunner("L", cls);
            // The name has twelve characters but the row keeps only ten, so the class cannot be
            // identified by the text in the row.
            rows << ZavRowKey(QStringLiteral("Open long 12"), RunKey(1, 0, 0, ids.last()));
        }
        QStringList protocol;
        DrawClass(rows, m_editor, false, true, protocol);
        QCOMPARE(rows.size(), 2);
        for (const QString &row : rows) {
            QCOMPARE(row.size(), RowKeyWidth);
            QCOMPARE(row.left(10), QStringLiteral("Open long "));
        }
        QCOMPARE(Order(rows), ids);
        QCOMPARE(ViewRun(ids[1]).Start, 61.0);

        // Drawing all classes finds it by its number as well.
        QStringList all{rows.first()};
        DrawAllClasses(all, m_editor, false, false, protocol, false);
        QCOMPARE(all.size(), 2);
    }

    void vacantCountAndProtocol()
    {
        build(2);
        const qint32 cls = addClass("H21", dmStartSeq);
        m_fx->EditClass(cls, [](quint8 *c) { SetU16(c, K::VacantCount, 2); });
        const qint32 club = m_fx->AddClub("ABC", "");
        QList<qint32> ids;
        for (int i = 0; i < 3; ++i) {
            // Everyone is in one club, so neighbours from the same club are unavoidable and have
            // to appear in the protocol.
            ids << addRunner(QString("N%1").arg(i), cls, club);
            addRun(ids.last(), cls, 2);
        }
        for (int i = 0; i < 3; ++i)
            ids << AddCompetitor(0, 0, NoClubId, "Vakant", 2, cls);
        QStringList rows;
        for (qint32 id : ids)
            rows << RowOf("H21", id);
        m_editor.SplitClubs = 0;
        QStringList protocol;
        DrawClass(rows, m_editor, true, false, protocol);
        // Three runners and three vacant places go in. The class asks for two vacant places, so
        // one is removed from the rows and its competitor record is deleted.
        QCOMPARE(rows.size(), 5); // the third vacant place is gone
        QVERIFY(!LoadCompetitor(ids[5], false));
        // Each line names a runner and the club mate who starts just before, so three in a row
        // give two lines.
        QCOMPARE(protocol, (QStringList{"H21        ABC: N1  61.00 N0  60.00 ", "H21        ABC: N2  62.00 N1  61.00 "}));

        // More vacant places: stage 1 adds them, stage 2 does not.
        m_fx->EditClass(cls, [](quint8 *c) { SetU16(c, K::VacantCount, 4); });
        CurrentStage = 2;
        QStringList second;
        // The sixth competitor was deleted by the first draw and must not be handed over again.
        for (qint32 id : ids.mid(0, 5))
            second << RowOf("H21", id, 2);
        DrawClass(second, m_editor, false, false, protocol);
        QCOMPARE(second.size(), 5);
        CurrentStage = 1;
        DrawClass(rows, m_editor, false, false, protocol);
        // Three runners and four vacant places make seven rows.
        QCOMPARE(rows.size(), 7);
    }

    void swapStarts()
    {
        build();
        const qint32 cls = addClass("H21", dmStartSeq);
        const qint32 club = m_fx->AddClub("ABC", "");
        const qint32 a = addRunner("A", cls);
        const qint32 b = addRunner("B", cls, club);
        const qint32 off = addRunner("Off", cls);
        editRun(off, 1, [](quint8 *r) { r[R::Runs] = 0; });
        editRun(a, 1, [](quint8 *r) { WritePackedTime(r, R::StartTime, TPackedTime{10, 0, 0}); });
        editRun(b, 1, [](quint8 *r) { WritePackedTime(r, R::StartTime, TPackedTime{20, 0, 0}); });
        QStringList rows{RowOf("H21", a), RowOf("H21", b), RowOf("H21", off)};
        const QStringList before = rows;
        // Positions are counted from 1. The third run does not take part, so swapping with it is
        // refused in both directions: the result is 0 and no row changes.
        QCOMPARE(SwapRunStarts(rows, 3, 1), 0);
        QCOMPARE(SwapRunStarts(rows, 1, 3), 0);
        QCOMPARE(rows, before);
        // a has no club and b has one, and the club of b is returned.
        QCOMPARE(SwapRunStarts(rows, 1, 2), club);
        QCOMPARE(ViewRun(a).Start, 20.0);
        QCOMPARE(ViewRun(b).Start, 10.0);
        QCOMPARE(Order(rows), (QList<qint32>{b, a, off}));
        // The first twenty characters, class name and start time, stay with the position; only the
        // competitor behind them changes.
        QCOMPARE(rows[0].left(20), before[0].left(20));
    }

    void startGroups()
    {
        build();
        // Set only in the event buffer, which is where the group assignment finds the number of
        // groups.
        SetU8(EventBuf, EventField::DrawGroups, 3);
        QList<qint32> clubs;
        // The counts are not in rising order, because the groups are dealt by entry count: 5, 7,
        // 12, 40 and not the order in which the clubs were made.
        for (int count : {5, 12, 40, 7}) {
            clubs << m_fx->AddClub(QString("C%1").arg(count), "");
            m_fx->Edit(rkClub, clubs.last(), [&](quint8 *c) { SetI32(c, ClubField::EntryCount, count); });
        }
        QList<qint32> ids;
        for (qint32 club : clubs)
            ids << addRunner("X", 0, club);
        ids << addRunner("NoClub", 0, 0);
        m_fx->Answers = {mrNo};
        AssignStartGroupsByClub();
        QCOMPARE(ViewRun(ids[0]).Group, 1); // untouched default
        m_fx->Answers = {mrYes};
        AssignStartGroupsByClub();
        QCOMPARE(m_fx->Messages.last(), QStringLiteral("Assign start group for all competitor accordibng to clubs?"));
        QList<int> groups;
        for (qint32 id : ids)
            groups << ViewRun(id).Group;
        QCOMPARE(groups, (QList<int>{1, 3, 1, 2, 2})); // clubs 1, 4, 2, 3 take 1, 2, 3, 1

        const auto rotate = [&](const QString &by) {
            m_fx->Inputs = {by};
            RotateStartGroups();
            QList<int> g;
            for (qint32 id : ids)
                g << ViewRun(id).Group;
            return g;
        };
        // A group g moves to (g - 1 + 4) mod 3 + 1, so 1 becomes 2, 2 becomes 3 and 3 wraps to 1.
        QCOMPARE(rotate("4"), (QList<int>{2, 1, 2, 3, 3}));
        // A negative step wraps as well: group 1 goes back to 3, not to 0.
        QCOMPARE(rotate("-1"), (QList<int>{1, 3, 1, 2, 2}));
        // 2000000000 leaves remainder 2 when divided by 3, so 1 becomes 3. The large step must
        // neither overflow nor leave the range 1 to 3.
        QCOMPARE(rotate("2000000000"), (QList<int>{3, 2, 3, 1, 1}));
        QCOMPARE(m_fx->Prompts.last(), QStringLiteral("Increment"));
        m_fx->Inputs = {QString()};
        RotateStartGroups(); // cancelled
        QCOMPARE(ViewRun(ids[0]).Group, 3);

        // No group count: everyone in group 1.
        SetU8(EventBuf, EventField::DrawGroups, 0);
        m_fx->Answers = {mrYes};
        AssignStartGroupsByClub();
        // With a group count of 0 there is nothing to divide by, so a step of 5 still leaves
        // everyone in group 1.
        QCOMPARE(rotate("5"), (QList<int>{1, 1, 1, 1, 1}));
    }

    void classAssignment()
    {
        build(2);
        // Mode 1: heats dealt by ranking in turn.
        const qint32 q = addClass("Q", dmStartSeq);
        const auto heat = [&](const QString &name, int order, int capacity) {
            const qint32 id = addClass(name, dmRandom, 0, 2);
            m_fx->EditClass(id, [&](quint8 *c) {
                // Group 5 ties the heats together; it is the number handed to AssignRunsToClasses
                // below, and GroupOrder ranks the heats within it.
                c[K::ClassGroup] = 5;
                c[K::GroupOrder] = quint8(order);
                c[K::Advancing(2)] = quint8(capacity);
                c[K::Advancing(1)] = quint8(capacity);
            });
            return id;
        };
        const qint32 heatA = heat("A", 1, 10);
        const qint32 heatB = heat("B", 2, 20);
        QStringList rows;
        QList<qint32> ids;
        for (int r = 4; r >= 1; --r) {
            // The rows go in from ranking 4 down to 1 while ids is filled from the front, so ids
            // ends up in ranking order. The alternating result can come only from the ranking, not
            // from the order of the rows.
            ids.prepend(addRunner(QString("R%1").arg(r), q));
            m_fx->Edit(rkCompetitor, ids.first(), [&](quint8 *p) { SetU16(p, P::Ranking, quint16(r)); });
            rows << RowOf("Q", ids.first());
        }
        AssignRunsToClasses(rows, 1, 5, m_editor);
        QList<qint32> classes;
        for (qint32 id : ids) {
            LoadRunByParts(1, 0, 0, id);
            classes << GetU16(RunBuf, R::ClassId);
        }
        QCOMPARE(classes, (QList<qint32>{heatA, heatB, heatA, heatB}));

        // Mode 2 in stage 2 by the places of stage 1.
        CurrentStage = 2;
        m_fx->EditClass(q, [](quint8 *c) { c[K::GroupOrder] = 1; });
        QStringList finals;
        QList<qint32> finalists;
        // The capacities act as upper limits of the stage 1 place: 3 is within 10 and goes to heat
        // A, 15 is within 20 and goes to heat B, and 25 is beyond both and is taken out of the
        // stage.
        for (int place : {3, 15, 25}) {
            const qint32 id = addRunner(QString("P%1").arg(place), q, 0, 1);
            editRun(id, 1, [&](quint8 *r) {
                SetU16(r, R::ClassId, quint16(q));
                SetI32(r, R::Place, place);
            });
            addRun(id, q, 2);
            finalists << id;
            finals << RowOf("Q", id, 2);
        }
        QStringList shownTitles;
        EntriesPorts.ShowProtocol = [&](const QStringList &, const QString &title) { shownTitles << title; };
        AssignRunsToClasses(finals, 2, 5, m_editor);
        QCOMPARE(shownTitles, QStringList{"Time drawing, competitors from the same club"});
        // Loads the stage 2 run, so the class, sequence and taking-part flag are those the
        // assignment has stored.
        const auto runOf = [&](qint32 id) {
            LoadRunByParts(2, 0, 0, id);
            return std::tuple<int, int, int>(GetU16(RunBuf, R::ClassId), GetI32(RunBuf, R::StartSeq), RunBuf[R::Runs]);
        };
        QCOMPARE(runOf(finalists[0]), std::make_tuple(int(heatA), 29, 1));
        QCOMPARE(runOf(finalists[1]), std::make_tuple(int(heatB), 21, 1));
        QCOMPARE(std::get<2>(runOf(finalists[2])), 0);
        LoadRecord(rkClass, heatB);
        // The heats were made with a random draw. The assignment has to switch them to the start
        // sequence, or the sequence it has just stored would have no effect on the start times.
        QCOMPARE(int(ClassBuf[K::DrawMethod(2)]), int(dmStartSeq));
        QVERIFY(ViewRun(finalists[0], 2).Start < NoTimeMinutes);

        // Mode 3: a wild card for an order no heat has goes to the last heat.
        const qint32 wild = addRunner("Wild", q, 0, 2);
        // The heats have the orders 1 and 2, so 9 matches neither of them.
        editRun(wild, 2, [](quint8 *r) { r[R::WildCard] = 9; });
        AssignRunsToClasses({RowOf("Q", wild, 2)}, 3, 5, m_editor);
        QCOMPARE(std::get<0>(runOf(wild)), int(heatB));
    }
};

VESK_TEST(TestStartDraw)
#include "tst_StartDraw.moc"
