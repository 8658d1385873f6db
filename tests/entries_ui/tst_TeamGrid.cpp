/*
 * Edits teams through the team grid and checks what follows in the runs, competitors, club
 * accounts and the attached leg grid. Each test builds its event with MakeEvent, creates the
 * grids, changes cells by SetCellText or by simulated input, then rereads the tables. Checks on
 * stored data go through shared buffers such as RunBuf and ClubBuf, so the matching load has to
 * come right before the read. CurrentClubId and LastClassId are globals that supply the defaults
 * of a new team and follow later edits.
 */
#include "FixtureEvent.h"
#include "GridDriving.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/TeamFields.h"
#include "entries/ui/TeamGrid.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QDir>

using namespace vesk;
using namespace vesk::test;
namespace T = TeamField;
using tablesupport::GetDouble;

namespace {

// Scans the whole run table and counts the runs carrying this team number. The scan goes through
// RunBuf, so a caller has to load its run again before reading that buffer.
int LegRuns(qint32 team)
{
    int n = 0;
    ForEachRecord(rkRun, [&](qint32) {
        n += GetU16(RunBuf, RunField::TeamId) == team;
        return true;
    });
    return n;
}

} // namespace

class TestTeamGrid : public QObject {
    Q_OBJECT
    TestFolders folders;
    // Held by the class rather than by each test, so that cleanup can destroy it even when a test
    // returns early on a failed check.
    std::unique_ptr<TFixtureEvent> ev;
    // Record numbers filled by MakeEvent; they are meaningful only within the event it has just
    // built.
    qint32 r3 = 0, r4 = 0, r5 = 0, noCourse = 0, cze = 0, svk = 0;

    // One relay stage; classes of 3, 4 and 5 legs and one without a course.
    void MakeEvent()
    {
        // The assignment constructs the new fixture before it destroys an old one, so cleanup must
        // already have emptied ev or two events would overlap.
        ev = std::make_unique<TFixtureEvent>(folders.root());
        SetStageRelay(1, true);
        r3 = ev->AddClass("R3", TCourseBuilder("C3", 3).Codes({1, 31, 21}).Append());
        r4 = ev->AddClass("R4", TCourseBuilder("C4", 4).Codes({1, 31, 21}).Append());
        r5 = ev->AddClass("R5", TCourseBuilder("C5", 5).Codes({1, 31, 21}).Append());
        noCourse = ev->AddClass("RX", 0);
        cze = ev->AddClub("CZE", "Czech");
        svk = ev->AddClub("SVK", "Slovak");
        CurrentClubId = cze;
        LastClassId = r4;
    }

private slots:
    // Qt Test runs this after each test function, failed ones included. Clearing the two globals
    // keeps record numbers of the finished event from becoming defaults in the next.
    void cleanup()
    {
        ev.reset();
        CurrentClubId = LastClassId = 0;
    }

    void firstTeamAndLegCounts()
    {
        MakeEvent();
        TUsekyGrid legs;
        TTeamGrid g(&legs, nullptr);
        // A stage without teams gets one at once, with the current club and last class.
        QCOMPARE(LastRecordNo(rkTeam), 1);
        // Row 0 holds the headers, so the team made by the constructor is row 1.
        QCOMPARE(g.RowCount(), 2);
        QCOMPARE(Headers(&g), (QStringList{"ID Te.", "Class", "Club", "Team name", "Wi.order", "Entry",
                                            "No. in cl.", "St.No.", "Variant"}));
        QCOMPARE(Cell(&g, 2, 1), QStringLiteral("R4"));
        QCOMPARE(Cell(&g, 3, 1), QStringLiteral("CZE"));
        QCOMPARE(Cell(&g, 9, 1), QStringLiteral("-"));
        const qint32 team = g.RowTeam(1);
        QCOMPARE(LegRuns(team), 4);
        QCOMPARE(legs.RowKeys.size(), 4);

        // Fewer legs drop the runs of the surplus legs; more legs make
        // competitors and runs for them.
        g.SetCellText(2, 1, "R3");
        // Going from R4 to R3 removes the run of leg 4 and keeps legs 1 to 3; the leg grid shrinks
        // with it without an explicit reload.
        QCOMPARE(LegRuns(team), 3);
        QVERIFY(!LoadRunByParts(1, team, 4, 0));
        QCOMPARE(legs.RowKeys.size(), 3);
        // Counted after the shrink, so that going from three legs to five must add exactly two
        // competitors, for legs 4 and 5.
        const qint32 competitors = RecordCount(rkCompetitor);
        g.SetCellText(2, 1, "R5");
        QCOMPARE(LegRuns(team), 5);
        QVERIFY(LoadRunByParts(1, team, 5, 0));
        QCOMPARE(GetU16(RunBuf, RunField::ClassId), r5);
        QCOMPARE(RecordCount(rkCompetitor), competitors + 2);
        // Editing the class also makes it the default for the next new team.
        QCOMPARE(LastClassId, r5);
    }

    void clubChangesFollowTheLegs()
    {
        MakeEvent();
        ev->EditClass(r4, [](quint8 *cls) { SetFloat(cls, ClassField::Fee(2, 1), 300); });
        TUsekyGrid legs;
        TTeamGrid g(&legs, nullptr);
        const qint32 team = g.RowTeam(1);
        ev->Edit(rkTeam, team, [](quint8 *rec) { SetI16(rec, T::FeeType, 2); });
        // Booking the fee of the entry type as the Entry cell does.
        g.ChooseFromList = [](const QStringList &items, int current) {
            // Positions are counted from 1 and 0 means no choice. If the list did not have four
            // items or did not open on type 2, nothing would be chosen and the fee check below
            // would fail.
            return items.size() == 4 && current == 2 ? 2 : 0;
        };
        g.SetCellText(6, 1, QString());
        LoadRecord(rkClub, cze);
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 300.0);

        // The booked fee moves with the team: CZE goes from 300 to 0 and SVK from 0 to 300.
        g.SetCellText(3, 1, "SVK");
        LoadRecord(rkClub, cze);
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 0.0);
        LoadRecord(rkClub, svk);
        QCOMPARE(GetDouble(ClubBuf, ClubField::EntryFee), 300.0);
        QCOMPARE(CurrentClubId, svk);
        // The club is stored with each leg's competitor too, so the check goes from the run to its
        // competitor.
        for (int leg = 1; leg <= 4; ++leg) {
            QVERIFY(LoadRunByParts(1, team, leg, 0));
            LoadRecord(rkCompetitor, GetU16(RunBuf, RunField::CompetitorId));
            QCOMPARE(GetU16(CompetitorBuf, CompetitorField::ClubId), svk);
        }

        // A vacant team belongs to the vacant club whatever is typed.
        g.SetCellText(4, 1, VacantName);
        g.SetCellText(3, 1, "CZE");
        QCOMPARE(Cell(&g, 3, 1), QStringLiteral("---"));
        LoadRecord(rkTeam, team);
        QCOMPARE(GetU16(TeamBuf, T::ClubId), NoClubId);
    }

    void unnamedTeamTakesTheClubName()
    {
        MakeEvent();
        QDir().mkpath(GetImportFolder());
        QFile f(GetImportFolder() + "/CLUBS.CSV");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SVK;Slovensky klub Bratislava;;;;;;SVK\r\n");
        // Closing flushes the text to disk, which has to happen before the club edit looks the
        // name up.
        f.close();
        TUsekyGrid legs;
        TTeamGrid g(&legs, nullptr);
        g.SetCellText(3, 1, "SVK");
        // The 25 characters from the file are cut to 22, and they win over the name "Slovak" in
        // the club record.
        QCOMPARE(Cell(&g, 4, 1), QStringLiteral("Slovensky klub Bratisl"));
        // A named team keeps its name.
        g.SetCellText(4, 1, "Team A");
        g.SetCellText(3, 1, "CZE");
        QCOMPARE(Cell(&g, 4, 1), QStringLiteral("Team A"));
    }

    void addAndDelete()
    {
        MakeEvent();
        TUsekyGrid legs;
        TTeamGrid g(&legs, nullptr);
        Activate(&g, &g);
        const qint32 team = g.RowTeam(1);
        // A class without a course runs one leg.
        LastClassId = noCourse;
        // Add shows a row that holds no team until something is typed into
        // it; it shows the class the team gets.
        g.AddNewRow();
        // Three rows are shown (headers, the first team, the new row) while the table still holds
        // one team.
        QCOMPARE(LastRecordNo(rkTeam), 1);
        QCOMPARE(g.RowCount(), 3);
        QCOMPARE(g.Row(), 2);
        QCOMPARE(Cell(&g, 2, 2), QStringLiteral("RX"));
        QCOMPARE(legs.RowKeys.size(), 4);
        // Its Entry list closed without a choice makes nothing either.
        int lists = 0;
        // The comma expression counts the call and returns 0, which closes the list without a
        // choice.
        g.ChooseFromList = [&lists](const QStringList &, int) { return ++lists, 0; };
        Click(&g, tcEntry, 2);
        QCOMPARE(lists, 1);
        QCOMPARE(LastRecordNo(rkTeam), 1);
        Type(&g, tcName, 2, QStringLiteral("Team B"));
        QCOMPARE(LastRecordNo(rkTeam), 2);
        QCOMPARE(g.RowCount(), 3);
        QCOMPARE(Cell(&g, tcName, 2), QStringLiteral("Team B"));
        QCOMPARE(Cell(&g, 2, 2), QStringLiteral("RX"));
        // The first text entered stores the team with a single run, so the leg grid grows from 4
        // rows to 5.
        QCOMPARE(LegRuns(g.RowTeam(2)), 1);
        QCOMPARE(legs.RowKeys.size(), 5);

        // Ctrl+Delete is refused without the row question; team and legs stay.
        ev->Messages.clear();
        g.GotoCell(2, 1);
        QTest::keyClick(KeyTarget(&g), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(ev->Messages,
                 QStringList{"It is not possible to delete a team. Use it for other team or let it empty."});
        QCOMPARE(g.RowCount(), 3);
        QVERIFY(LoadRecord(rkTeam, team) && !IsRecordDeleted(rkTeam));
        QCOMPARE(LegRuns(team), 4);
    }

    void groupFilter()
    {
        MakeEvent();
        ev->EditClass(r3, [](quint8 *cls) { cls[ClassField::ClassGroup] = 2; });
        ev->EditClass(r5, [](quint8 *cls) { cls[ClassField::ClassGroup] = 2; });
        // Adding teams before the grid exists keeps its constructor from making a first team of
        // its own.
        const qint32 a = ev->AddTeam(r3);
        ev->AddTeam(r4);
        const qint32 c = ev->AddTeam(r5);
        // The grid keeps a pointer to this state and reads the filter again at each LoadRows, so
        // the state must outlive the grid.
        TZavEditorState state;
        state.Filter = zfGroup;
        state.FilterGroup = "2";
        TTeamGrid g(nullptr, &state);
        // Only R3 and R5 were put into group 2, so the R4 team between them is left out and the
        // order of the others stays.
        QCOMPARE(g.RowTeamIds(), (QList<qint64>{a, c}));
        state.Filter = zfClass;
        state.FilterClass = "R4";
        g.LoadRows();
        QCOMPARE(g.RowTeamIds().size(), 1);
        QCOMPARE(Cell(&g, 2, 1), QStringLiteral("R4"));
    }
};

VESK_TEST(TestTeamGrid)
#include "tst_TeamGrid.moc"
