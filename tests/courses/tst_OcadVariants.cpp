/*
 * Checks how team variants pass between OCAD text lines and the stored records. A leg is written
 * as a line and parsed back, the legs of a team are merged into one relay course with branches,
 * and an import file is matched against the courses to find the variant number of each team. The
 * import reports through LastProtocol, whose lines are compared in full, and its results are read
 * back from the team records.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseAccess.h"
#include "courses/CourseFiles.h"
#include "courses/Kontroly.h"
#include "courses/OcadVariants.h"
#include "courses/TeamLabels.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"

#include <QFile>
#include <QTest>

using namespace vesk;
using test::TCourseBuilder;

namespace {

// Builds a leg with start 1 and finish 1. The codes keep the order of the list, on which both the
// written line and the merging of legs depend.
std::unique_ptr<CLeg> Leg(int legNo, std::initializer_list<int> codes)
{
    auto leg = std::make_unique<CLeg>();
    leg->LegNo = legNo;
    leg->StartNo = 1;
    leg->FinishNo = 1;
    for (const int c : codes)
        leg->AddCode(c);
    return leg;
}

// The key takes the team's index within the class, counted from 1, not its start number. The
// record must exist, since the result is dereferenced at once.
qint32 StoredVariant(qint32 classId, int team)
{
    return TTeam::CreateByKey(TeamKey(classId, team))->Variant();
}

} // namespace

class TestOcadVariants : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    // Declared after folders, so it is destroyed before them.
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init() { ev = std::make_unique<test::TFixtureEvent>(folders.root()); }
    // Ends the event before init makes the next one; the assignment alone would construct the new
    // event while the old one still exists.
    void cleanup() { ev.reset(); }

    void lineRoundTrip()
    {
        const auto leg = Leg(2, {31, 45});
        // In 101.2 the team number stands before the point and the leg number after it.
        const QString line = leg->OcadLine(QStringLiteral("A"), 101);
        QCOMPARE(line, QStringLiteral(";A;101.2;;;S1;;31;;45;;F1"));
        QString name;
        int number = 0;
        const auto back = ParseOcadVariantLine(line, name, number);
        QVERIFY(back);
        QCOMPARE(name, QStringLiteral("A"));
        QCOMPARE(number, 101);
        QCOMPARE(back->LegNo, 2);
        QCOMPARE(back->StartNo, 1);
        QCOMPARE(back->FinishNo, 1);
        QCOMPARE(back->CodeCount(), 2);
        QCOMPARE(back->Code(2), 45);
        // A blank line gives a null pointer, not a leg without codes.
        QVERIFY(!ParseOcadVariantLine(QStringLiteral("  "), name, number));
        // Fewer than 10 fields carry no code; text where a number belongs is 0.
        QCOMPARE(ParseOcadVariantLine(QStringLiteral(";A;x.1;;;S1;;31;F1"), name, number)->CodeCount(), 0);
        // The variable held 101 before, so the 0 shows that the x in front of the point was read
        // and stored.
        QCOMPARE(number, 0);
    }

    void relayCourseOfLegs()
    {
        CTeam team(QStringLiteral("Family"), 1);
        team.AddLeg(Leg(1, {31, 40, 32, 50, 33}));
        team.AddLeg(Leg(2, {34, 40, 50}));
        team.AddLeg(Leg(3, {40, 35, 36, 50}));
        // 40 and 50 occur on all three legs in the same order and become the common positions 2
        // and 5. The stretch between them is as wide as its longest branch, 35 and 36 on leg 3, so
        // there are 1 + 1 + 2 + 1 = 5 positions, with start 1 at position 0 and finish 21 at
        // position 6.
        QVERIFY(team.BuildRelayCourse());
        const quint8 *c = CourseBuf;
        QCOMPARE(course::Name(c), QStringLiteral("Family"));
        QCOMPARE(course::Legs(c), 3);
        QCOMPARE(course::Branches(c), 3);
        QCOMPARE(course::Positions(c), 5);
        const auto branch = [c](int b) {
            std::vector<int> out;
            for (int p = 0; p <= 6; ++p)
                out.push_back(course::Code(c, p, b));
            return out;
        };
        // Common codes, start and finish stand on branch 1 only. 0 fills the other branches there,
        // and also the places where a branch is shorter than its stretch.
        QCOMPARE(branch(1), (std::vector<int>{1, 31, 40, 32, 0, 50, 21}));
        QCOMPARE(branch(2), (std::vector<int>{0, 34, 0, 0, 0, 0, 0}));
        QCOMPARE(branch(3), (std::vector<int>{0, 0, 0, 35, 36, 0, 0}));
        for (int p = 1; p <= 6; ++p)
            QCOMPARE(course::Common(c, p), p == 2 || p == 5 || p == 6);

        // Beyond a course record's five branches nothing is built.
        CTeam six(QStringLiteral("Six"), 1);
        for (int j = 1; j <= 6; ++j)
            six.AddLeg(Leg(j, {40}));
        QVERIFY(!six.BuildRelayCourse());
        QCOMPARE(ev->Messages.last(), QStringLiteral("Relay course Six cannot be built"));
        // Shared codes in another order than on the first leg.
        CTeam crossed(QStringLiteral("X"), 1);
        crossed.AddLeg(Leg(1, {40, 50}));
        crossed.AddLeg(Leg(2, {50, 40}));
        QVERIFY(!crossed.BuildRelayCourse());
    }

    void importVariants()
    {
        // Variant 1: leg 1 runs 31, leg 2 runs 32; variant 2 the other way.
        const qint32 relay = TCourseBuilder("R", 2).Start(1).Fork({{31}, {32}}).Common(45).Finish(21).Variants(2).Append();
        // Both forks hold 31, so the two variants of this course have equal codes and both match;
        // the import is expected to store 2.
        const qint32 same = TCourseBuilder("S", 2).Start(1).Fork({{31}, {31}}).Common(45).Finish(21).Variants(2).Append();
        // The last argument is the first start number, so team 102 has index 2 and team 1101 has
        // index 1001.
        const qint32 d = ev->AddClass(QStringLiteral("D"), relay, 101);
        const qint32 e = ev->AddClass(QStringLiteral("E"), relay, 1);
        const qint32 s = ev->AddClass(QStringLiteral("S"), same, 1);
        for (const int team : {1, 2, 3})
            ev->AddTeamVariant(d, team, 0);
        // The 7 is a marker: it must survive the import line for team 1101 of class D.
        ev->AddTeamVariant(e, 1, 7);
        ev->AddTeamVariant(s, 1, 0);
        // Leg 1 opens a team and leg 2 completes it. Team 102 runs 32 and then 31, which is
        // variant 2; team 103 runs 33, which is in neither variant.
        const QString path = folders.writeFile(QStringLiteral("variants.txt"),
                                       ";D;102.2;;;S1;;31;;45;;F1\r\n" // no leg 1 before it: dropped
                                       ";D;101.1;;;S1;;31;;45;;F1\r\n"
                                       ";D;101.2;;;S1;;32;;45;;F1\r\n"
                                       ";D;102.1;;;S1;;32;;45;;F1\r\n"
                                       ";D;102.2;;;S1;;31;;45;;99;;F1\r\n" // more codes still match
                                       "\r\n"
                                       ";D;103.1;;;S1;;33;;45;;F1\r\n"
                                       ";X;101.1;;;S1;;31;;45;;F1\r\n"
                                       ";D;105.1;;;S1;;31;;45;;F1\r\n"
                                       ";D;1101.1;;;S1;;31;;45;;F1\r\n" // index 1001 would be team 1 of E
                                       ";S;1.1;;;S1;;31;;45;;F1\r\n"
                                       ";S;1.2;;;S1;;31;;45;;F1\r\n");
        ImportTeamVariantsFromOcad(path);
        QCOMPARE(LastProtocol().Title, QStringLiteral("Import of team variants from OCAD"));
        QCOMPARE(LastProtocol().Lines, (QStringList{
                                           "OK: D 101 variant 1",
                                           "OK: D 102 variant 2",
                                           "ERROR: D 103  Variant not found",
                                           "ERROR: Category X for team 101 not found",
                                           "ERROR: Category D does not contain team 105",
                                           "ERROR: Category D does not contain team 1101",
                                           "OK: S 1 variant 2",
                                       }));
        QCOMPARE(StoredVariant(d, 1), 1);
        QCOMPARE(StoredVariant(d, 2), 2);
        QCOMPARE(StoredVariant(d, 3), 0);
        QCOMPARE(StoredVariant(e, 1), 7);
        QCOMPARE(StoredVariant(s, 1), 2);

        // An empty file and a file of another layout store nothing.
        ev->AddTeamVariant(d, 4, 0);
        ImportTeamVariantsFromOcad(folders.writeFile(QStringLiteral("empty.txt"), ""));
        QVERIFY(LastProtocol().Lines.isEmpty());
        const QString other = test::TestFolders::sharedData();
        // The file of another layout is tried only where a shared data folder is available.
        if (!other.isEmpty()) {
            ImportTeamVariantsFromOcad(other + QStringLiteral("/courses/sportorg-ocad-CoursesV8.txt"));
            QVERIFY(LastProtocol().Lines.isEmpty());
        }
        QCOMPARE(StoredVariant(d, 3), 0);
        QCOMPARE(StoredVariant(d, 4), 0);
    }
};

VESK_TEST(TestOcadVariants)
#include "tst_OcadVariants.moc"
