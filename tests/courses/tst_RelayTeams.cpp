/*
 * Checks how teams of a relay class get their course variants and their numbers. Most tests build
 * a class with a course of a given variant count, queue the replies and inputs, run a draw, and
 * read the variants back by team key. The dialogs and the random seed are replaced through the
 * global CoursesPorts, so they are set up again before each test. Records pass through shared
 * buffers such as ClassBuf, where a later load replaces what an earlier one left.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "courses/RelayTeams.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QTest>
#include <optional>

using namespace vesk;
using test::TCourseBuilder;
namespace K = ClassField;

namespace {

// Reads the variants back by key for teams 1 to n. A team without a record gives -1, so it cannot
// be mistaken for one that drew variant 1.
QList<int> Variants(qint32 classId, int n)
{
    QList<int> out;
    for (int t = 1; t <= n; ++t) {
        std::unique_ptr<TTeam> team = TTeam::CreateByKey(TeamKey(classId, t));
        out << (team->Found ? team->Variant() : -1);
    }
    return out;
}

// Leaves the class in ClassBuf, so a caller may go on to read other fields of it directly, as
// drawWholeClass does.
int ClassField16(qint32 classId, int offset)
{
    LoadRecordInPlace(rkClass, classId);
    return GetU16(ClassBuf, offset);
}

} // namespace

class TestRelayTeams : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(CoursesPorts.ShowRecordList)>> m_showRecordList;
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

    // The teams are only declared here, through CompetitorCount. Their variant records do not
    // exist until a test draws or adds them.
    qint32 ClassWithVariants(const QString &name, int variants, int teams)
    {
        const qint32 c = TCourseBuilder(name).Codes({1, 31, 32, 21}).Variants(variants).Append();
        const qint32 cls = ev->AddClass(name, c, 101);
        ev->EditClass(cls, [teams](quint8 *d) { SetU16(d, K::CompetitorCount, quint16(teams)); });
        return cls;
    }

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        m_showRecordList.emplace(CoursesPorts.ShowRecordList);
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        for (int n : {1, 31, 32, 21})
            ev->AddPoint(n);
        // A fixed seed makes the random part of a draw repeat from run to run.
        CoursesPorts.VariantDrawSeed = [] { return 7u; };
    }
    void cleanup()
    {
        ev.reset();
        // commandsAskFirst installs a lambda that refers to its own local variable, so the port
        // must not keep it once that test has ended.
        m_showRecordList.reset();
    }

    void drawWholeClass_data()
    {
        QTest::addColumn<int>("teams");
        QTest::addColumn<int>("variants");
        QTest::addColumn<QList<int>>("expected");
        // Eight teams fill two full rounds of 1 to 4. The two left over are spread across the
        // range and get its ends, 1 and 4.
        QTest::newRow("10 over 4") << 10 << 4 << QList<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 4};
        // Three teams spread over 1 to 6 fall at 1, 3.5 and 6, and the half goes to the even 4.
        QTest::newRow("3 over 6, halves to even") << 3 << 6 << QList<int>{1, 4, 6};
        // A single team leaves no distance to divide, and it gets variant 1.
        QTest::newRow("one team") << 1 << 5 << QList<int>{1};
        QTest::newRow("no variants") << 3 << 0 << QList<int>{1, 1, 1};
    }
    void drawWholeClass()
    {
        QFETCH(int, teams);
        QFETCH(int, variants);
        QFETCH(QList<int>, expected);
        const qint32 cls = ClassWithVariants("A", variants, teams);
        DrawVariants(1, 1, false);
        QCOMPARE(Variants(cls, teams), expected);
        QCOMPARE(ClassField16(cls, K::TeamVariantCount), teams);
        // ClassBuf still holds the class that the ClassField16 call above loaded.
        QCOMPARE(int(ClassBuf[K::VariantsDrawn(1)]), 1);
    }

    void addTeamsTakesFreeVariantsFirst()
    {
        const qint32 cls = ClassWithVariants("A", 4, 2);
        // The stored count has to agree with the two variant records written next.
        ev->EditClass(cls, [](quint8 *d) { SetU16(d, K::TeamVariantCount, 2); });
        ev->AddTeamVariant(cls, 1, 1);
        ev->AddTeamVariant(cls, 2, 2);
        // The draw with 2 as its second argument asks how many teams to add. Variants 3 and 4 are
        // free here, and the new team gets 3.
        ev->Inputs = {QStringLiteral("1")};
        DrawVariants(1, 2, false);
        QCOMPARE(ev->Prompts.last(), QStringLiteral("A 2"));
        QCOMPARE(Variants(cls, 3), QList<int>({1, 2, 3}));
        // With as many teams as variants the draw is random within them.
        ev->Inputs = {QStringLiteral("3")};
        DrawVariants(1, 2, false);
        const QList<int> drawn = Variants(cls, 6);
        // The teams that were there before keep their variants; only teams 4 to 6 are drawn.
        QCOMPARE(drawn.mid(0, 3), QList<int>({1, 2, 3}));
        for (int v : drawn.mid(3))
            QVERIFY(v >= 1 && v <= 4);
        // Nothing typed adds nothing.
        ev->Inputs = {QStringLiteral("0")};
        DrawVariants(1, 2, false);
        QCOMPARE(ClassField16(cls, K::CompetitorCount), 6);
    }

    void countAboveTheKeyRangeIsRefused()
    {
        const qint32 cls = ClassWithVariants("A", 4, 2);
        // 2 + 998 = 1000 is one above the limit. The team has three digits in the key, so team
        // 1000 of class 1 would get 2000, which falls to class 2.
        ev->Inputs = {QStringLiteral("998")};
        DrawVariants(1, 2, false);
        QCOMPARE(ev->Messages.last(), QStringLiteral("Class A: at most 999 teams/competitors"));
        QCOMPARE(ClassField16(cls, K::CompetitorCount), 2);
        QCOMPARE(RecordCount(rkTeamVariant), 0);
        std::unique_ptr<TKategorie> k = TKategorie::CreateByRecordNo(cls);
        QVERIFY(!CreateTeams(*k, 1000));
        QVERIFY(CreateTeams(*k, 999));
        QCOMPARE(RecordCount(rkTeamVariant), 999);
    }

    void oldVariantMethodsAreGuarded()
    {
        TCourseBuilder("Old").Codes({1, 31, 21}).Byte(CourseField::VariantVersion, 1).Append();
        QVERIFY(CheckVariantsVersion(true)); // no teams: nothing to guard
        QVERIFY(ev->Messages.isEmpty());
        // One team record is enough to turn the guard on.
        ev->AddTeam(1);
        QVERIFY(!CheckVariantsVersion(true));
        QCOMPARE(ev->Messages.last(),
                 QStringLiteral("Course Old was created by old version of variant drawing. Use version 8.08-8.12"));
        LoadRecordInPlace(rkCourse, 1);
        // Version 0 is refused like version 1, but the message names the earlier range of program
        // versions.
        CourseBuf[CourseField::VariantVersion] = 0;
        WriteRecordInPlace(rkCourse);
        QVERIFY(!CheckVariantsVersion(true));
        QVERIFY(ev->Messages.last().endsWith(QStringLiteral("Use version 8.00-8.07")));
    }

    void commandsAskFirst()
    {
        const qint32 plain = ClassWithVariants("Plain", 1, 2);
        const qint32 drawn = ClassWithVariants("Drawn", 3, 3);
        qint32 chosen = 2; // classes are listed by name: Drawn, Plain
        // Takes the place of the list window and picks the class at the ordinal in chosen. The
        // capture is by reference, so changing chosen redirects the next call.
        CoursesPorts.ShowRecordList = [&](const QString &, int) { SelectedClassOrdinal = chosen; };
        // One variant leaves nothing to choose, so the single-class command refuses Plain. Drawing
        // all classes, at the end, still gives its teams variant 1.
        DrawVariantsForClass(1);
        QCOMPARE(ev->Messages.last(), QStringLiteral("Class Plain (Plain) has no variants."));
        QCOMPARE(RecordCount(rkTeamVariant), 0);

        chosen = 1;
        ev->EditClass(drawn, [](quint8 *d) { d[K::VariantsDrawn(1)] = 1; });
        ev->Answers = {mrNo};
        DrawVariantsForClass(1);
        QCOMPARE(ev->Messages.last(), QStringLiteral("Drawn has already been drawn. Draw again?!"));
        QCOMPARE(RecordCount(rkTeamVariant), 0);
        // Yes lets the redraw go ahead, and three teams over three variants get one each.
        ev->Answers = {mrYes, mrNo};
        DrawVariantsForClass(1);
        QCOMPARE(Variants(drawn, 3), QList<int>({1, 2, 3}));

        ev->Answers = {mrYes, mrNo};
        DrawVariantsAllClasses();
        // One more message follows this question, so it is second from the end.
        QCOMPARE(ev->Messages.at(ev->Messages.size() - 2), QStringLiteral("Draw variants for all classes ?"));
        QCOMPARE(Variants(plain, 2), QList<int>({1, 1}));
    }

    void teamsNumberedByFirstLegStart()
    {
        const qint32 cls = ev->AddClass("R", 0, 101);
        const qint32 other = ev->AddClass("S", 0, 1);
        struct Run {
            double start;
            bool timed;
        };
        const std::vector<Run> runs = {{10.00, true}, {9.30, true}, {0, false}, {-0.30, true}};
        std::vector<qint32> teams;
        for (const Run &r : runs) {
            const qint32 team = ev->AddTeam(cls);
            teams.push_back(team);
            const qint32 run = ev->AddRun(ev->AddCompetitor("x"), cls, team, 1);
            LoadRecordInPlace(rkRun, run);
            TPackedTime t = NoTime;
            // A run without a time keeps NoTime, and its team is placed after the timed ones.
            if (r.timed)
                RealToPackedTime(t, r.start);
            WritePackedTime(RunBuf, RunField::StartTime, t);
            WriteRecordInPlace(rkRun);
            ev->AddRun(ev->AddCompetitor("y"), cls, team, 2); // later legs do not count
        }
        // A team of another class must stay unnumbered.
        const qint32 foreign = ev->AddTeam(other);
        QCOMPARE(NumberRelayTeams(cls), 4);
        // Numeric order: a start before the zero time comes first.
        const std::vector<std::pair<int, int>> expected = {{3, 103}, {2, 102}, {4, 104}, {1, 101}};
        for (size_t i = 0; i < teams.size(); ++i) {
            LoadRecordInPlace(rkTeam, teams[i]);
            QCOMPARE(int(GetI16(TeamBuf, TeamField::NoInClass)), expected[i].first);
            QCOMPARE(GetI32(TeamBuf, TeamField::TeamNo), expected[i].second);
        }
        LoadRecordInPlace(rkTeam, foreign);
        QCOMPARE(int(GetI16(TeamBuf, TeamField::NoInClass)), 0);
    }
};

VESK_TEST(TestRelayTeams)
#include "tst_RelayTeams.moc"
