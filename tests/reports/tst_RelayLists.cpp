/*
 * Builds small relay events in a fixture, runs the relay and team reports on them and compares the
 * printed lines with expected columns. Each test first calls relayClass() and then team(), which
 * reads the class id and leg count left in m_relay and m_legs, so that order has to hold. list()
 * runs a generator into a text file and returns its lines, and body() drops the first three. The
 * generators also depend on global state that the tests set: ReportOptions, EventBuf and
 * EventBasePath.
 */
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Folders.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "reports/RelayLists.h"
#include "reports/ReportDriver.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

namespace {
// t is written as minutes.seconds, so 17.30 is seventeen minutes and thirty seconds. It is packed
// first because the run record holds times in that form; off is the byte offset of the field
// within r.
void PutTime(quint8 *r, int off, double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    WritePackedTime(r, off, p);
}
} // namespace

class TestRelayLists : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    // Id of the class last made by relayClass(); team() puts its teams and runs into it, so it
    // must be set before.
    qint32 m_relay = 0;
    int m_legs = 3;
    QString m_basePath;

    // The 101 is the first start number of the class: the team with NoInClass 1 prints as 101 + 1
    // - 1 = 101. A second call would send all later teams to the new class.
    void relayClass(int legs)
    {
        m_legs = legs;
        const qint32 course = test::TCourseBuilder(QStringLiteral("RC"), legs)
                                  .Codes({1, 31, 32, 100})
                                  .Byte(CourseField::ControlCountMin, 2)
                                  .Byte(CourseField::ControlCountMax, 2)
                                  .Append();
        m_relay = m_fx->event->AddClass(QStringLiteral("R"), course, 101);
        m_fx->event->EditClass(m_relay, [](quint8 *c) { SetU16(c, ClassField::StageSet, 0xFFFF); });
    }
    // A team whose legs each take legTime; its total after the last leg is
    // total (a time or a state).
    qint32 team(const QString &name, double total, double legTime = 30.00)
    {
        // The team record comes first because its id goes into its own numbers, into each run and
        // into the card numbers.
        const qint32 id = m_fx->event->AddTeam(m_relay);
        m_fx->event->Edit(rkTeam, id, [&](quint8 *t) {
            SetText(t, TeamField::Name, 22, name);
            SetU16(t, TeamField::ClubId, quint16(m_fx->club));
            SetI16(t, TeamField::NoInClass, qint16(id));
            SetI32(t, TeamField::TeamNo, id);
            // Set to the full leg count whatever the total is, so a state such as 32000 enters the
            // data only through TotalTime of the last run.
            t[TeamField::FinishedLegs] = quint8(m_legs);
        });
        for (int leg = 1; leg <= m_legs; ++leg) {
            const qint32 c = m_fx->event->AddCompetitor(name + QString::number(leg));
            m_fx->event->Edit(rkCompetitor, c, [&](quint8 *r) { SetU16(r, CompetitorField::ClubId, quint16(m_fx->club)); });
            const qint32 run = m_fx->event->AddRun(c, m_relay, id, leg);
            m_fx->event->Edit(rkRun, run, [&](quint8 *r) {
                r[RunField::Runs] = 1;
                // Legs follow each other without a gap: at 30.00 per leg they start at 10.00,
                // 40.00 and 70.00.
                PutTime(r, RunField::StartTime, 10.00 + (leg - 1) * legTime);
                PutTime(r, RunField::RunTime, legTime);
                // Only the last leg carries the given total, and it need not match the leg times.
                // With three legs of 30.00 and a total of 100.00 the runs hold 30.00, 60.00 and
                // 100.00.
                PutTime(r, RunField::TotalTime, leg == m_legs ? total : leg * legTime);
                // Every run gets the same stored place, so the 1, 1, 3 expected below is nothing
                // that this helper wrote.
                SetI32(r, RunField::Place, 32000);
                SetI32(r, RunField::TotalPlace, 32000);
                // Unique per team and leg, for example 1002 for leg 2 of team 1; the punch test
                // finds its card through this number.
                SetI32(r, RunField::CardNo, 1000 * id + leg);
            });
        }
        return id;
    }
    // Takes any generator with this signature and always asks for class "R", the name relayClass()
    // gives.
    QStringList list(void (*generator)(TReportKind, const QStringList &))
    {
        return RunReportToFile(QStringLiteral("relay.txt"), [&](TReportKind k) { generator(k, {QStringLiteral("R")}); });
    }
    // The lines after the class heading and its dashes.
    static QStringList body(const QStringList &out) { return out.mid(3); }
    // Width of the team part: place, start number, club, name, total.
    static int partWidth() { return 3 + 1 + 4 + 1 + 6 + 1 + 22 + 10 + 1; }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        // The base path is a global, so it is kept here and put back in cleanup(). Below the work
        // folder of the fixture, the team log of a test stays apart from other data.
        m_basePath = EventBasePath;
        EventBasePath = m_fx->folders->workFolder() + QStringLiteral("/ev");
    }
    void cleanup()
    {
        // Both steps come before the reset, because the path of the log is still taken from the
        // fixture.
        EventBasePath = m_basePath;
        QFile::remove(m_fx->folders->workFolder() + QStringLiteral("/ev.teamlog"));
        m_fx.reset();
    }

    // Equal totals share a place and the next one is left out: 100.00, 100.00 and 101.00 give 1,
    // 1, 3. Delta with 31960 and Eps, marked as not competing, are listed behind them without a
    // place, although Eps has a time.
    void relayResultsPlacesAndSkippedTeams()
    {
        relayClass(3);
        team(QStringLiteral("Alpha"), 100.00);
        team(QStringLiteral("Beta"), 100.00);
        team(QStringLiteral("Gamma"), 101.00);
        team(QStringLiteral("Delta"), 31960);
        const qint32 out = team(QStringLiteral("Eps"), 102.00);
        m_fx->event->Edit(rkTeam, out, [](quint8 *t) { t[TeamField::NotCompeting] = 1; });
        team(QStringLiteral("Zero"), 32000);
        const QStringList lines = list(RelayResultsReport);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("<B>Preliminary class results: R          ")));
        const QStringList b = body(lines);
        QCOMPARE(b.size(), 10); // five teams of two lines, "Zero" none
        QStringList places;
        for (int i = 0; i < b.size(); i += 2) {
            // The first three characters are the "<B>" mark; the place takes the three after it.
            places << b.at(i).mid(3, 3);
            // Three legs end the team with a bold line of blanks.
            QCOMPARE(b.at(i + 1), QStringLiteral("<B>") + Spaces(partWidth()));
        }
        QCOMPARE(places, QStringList({"  1", "  1", "  3", "   ", "   "}));
        QVERIFY(b.at(0).contains(QStringLiteral("Alpha1")));
        QCOMPARE(b.at(0).mid(3 + 4, 4), QStringLiteral(" 101")); // first start number + NoInClass - 1
        // Loads the class into ClassBuf again, so the check reads the flag that the report left in
        // the record.
        LoadRecord(rkClass, m_relay);
        QCOMPARE(ClassBuf[ClassField::ResultsPrinted(1)], quint8(1));

        EventBuf[EventField::FinalResults] = 1;
        QVERIFY(list(RelayResultsReport).at(1).startsWith(QStringLiteral("<B>Final class results: ")));
    }

    void legTotalsAndTheFourthLeg()
    {
        relayClass(3);
        team(QStringLiteral("Alpha"), 90.00);
        ReportOptions.RelayTotal = true;
        const int leg = 18 + 10 + 1; // name, result, place column
        // The first leg takes 29 + 1 = 30 characters and the other two 29 + 11 = 40 each, so the
        // line has 3 + 49 + 30 + 80 = 162 with its mark.
        QCOMPARE(body(list(RelayResultsReport)).at(0).size(), 3 + partWidth() + (leg + 1) + 2 * (leg + 11));
    }

    void fourLegsGiveASecondMemberLine()
    {
        relayClass(4);
        team(QStringLiteral("Alpha"), 120.00);
        ReportOptions.RelayTotal = true;
        const QStringList b = body(list(RelayResultsReport));
        QCOMPARE(b.size(), 2);
        // With four legs the first leg is as wide as the others, 40 characters. Three fit on the
        // first line, 3 + 49 + 120 = 172, and the fourth stands on the next below the first, after
        // 49 blanks: 3 + 49 + 40 = 92.
        const int leg = 18 + 10 + 1 + 11;
        QCOMPARE(b.at(0).size(), 3 + partWidth() + 3 * leg);
        QCOMPARE(b.at(1).size(), 3 + partWidth() + leg);
        QVERIFY(b.at(1).mid(3 + partWidth()).startsWith(QStringLiteral("Alpha4")));
    }

    void peopleRangeLimitsTeamsAndSplitLines()
    {
        relayClass(3);
        for (int i = 0; i < 4; ++i)
            team(QStringLiteral("T%1").arg(i), 100.00 + i);
        // Range 3 together with OtherCount 2 limits the list to the first two of the four teams.
        ReportOptions.PeopleRange = 3;
        ReportOptions.OtherCount = 2;
        ReportOptions.RelaySplitTimes = true;
        const QStringList out = list(RelayResultsReport);
        // The split times add an italic line to the heading, so the teams start at index 4 here
        // and body() would not fit.
        QVERIFY(out.at(3).startsWith(QStringLiteral("<I>     ")));
        const QStringList b = out.mid(4);
        QCOMPARE(b.size(), 2 * (2 + 3)); // two teams, each two lines and a split line per leg
        // No punches were stored, so the split line of leg 1 has its label and three empty fields
        // of six characters.
        QCOMPARE(b.at(2), QStringLiteral("   1:") + Spaces(6 * 3));
    }

    void teamListNotesTheMissingControls()
    {
        relayClass(2);
        const qint32 bad = team(QStringLiteral("Mispunch"), 31950);
        team(QStringLiteral("Zero"), 32000);
        // No log has been written yet at this point, and the list has to come out without a note.
        QStringList b = body(list(TeamClassResultsReport));
        QVERIFY(!b.at(0).contains(QStringLiteral("Missing")));
        QFile log(EventBasePath + QStringLiteral(".teamlog"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // A line without any semicolon must be passed over without hiding the entry after it.
        log.write("no separator here\r\n");
        // The fields are padded to fixed widths: class 30, id 6 with leading blanks, name 22. The
        // id is that of the mispunched team, so the note belongs to its line.
        log.write(QStringLiteral("Class:%1;Team ID:%2;Name:%3;Missing: 31 45\r\n")
                      .arg(QStringLiteral("R").leftJustified(30))
                      .arg(bad, 6)
                      .arg(QStringLiteral("Mispunch").leftJustified(22))
                      .toLatin1());
        // Closing flushes the text to disk before the report reads the file.
        log.close();
        b = body(list(TeamClassResultsReport));
        QVERIFY(b.at(0).startsWith(QStringLiteral("<B>    ")));
        QVERIFY(b.at(0).endsWith(QStringLiteral("Missing: 31 45")));
        // Per member a label line, the member line and the leg times; then a
        // blank line; the team at 32000 leaves one blank line.
        QCOMPARE(b.size(), 1 + 2 * 3 + 1 + 1);
        QVERIFY(b.at(2).startsWith(QStringLiteral("<B>Mispunch1")));
        QVERIFY(b.last().isEmpty());
    }

    void teamListLabelsThePunches()
    {
        relayClass(2);
        const qint32 id = team(QStringLiteral("Alpha"), 60.00);
        // Brings the run of leg 1 into RunBuf; both the card number and the record id below are
        // taken from there.
        LoadTeamLegRun(1, id, 1);
        const qint32 card = GetI32(RunBuf, RunField::CardNo);
        m_fx->event->Edit(rkRun, GetRecordId(rkRun), [](quint8 *r) { r[RunField::PunchCount] = 2; });
        // Times print from the start at 10.00: 15.00 gives 5.00 and 17.30 gives 7.30, with 2.30
        // between the two punches. Code 31 is the first control of the course and gets the letter
        // A, while 99 is not on the course and shows its bare code.
        AddPunchRecord(1, card, 0, 1, 31, 15.00); // start 10.00
        AddPunchRecord(1, card, 0, 2, 99, 17.30);
        const QStringList b = body(list(TeamClassResultsReport));
        const int member = 25 + 10 + 1;
        QCOMPARE(b.at(1).mid(member), QStringLiteral(" A(31)  99    "));
        // Only this line begins with a three-character mark, hence the extra 3.
        QCOMPARE(b.at(2).mid(3 + member), QStringLiteral("  5.00   7.30 "));
        QCOMPARE(b.at(3).mid(member), QStringLiteral("  5.00   2.30 "));
    }

    void teamListTemplateHoldsTheMembers()
    {
        relayClass(2);
        team(QStringLiteral("Alpha"), 60.00);
        QDir().mkpath(GetReportsFolder());
        QFile vre(GetReportsFolder() + QStringLiteral("/T.VRE"));
        QVERIFY(vre.open(QIODevice::WriteOnly));
        vre.write("<veskreport width=\"60\"><body><template></template></body><TeamName col=\"5\"></TeamName>"
                  "<TeamMemberName leg=\"1\" col=\"30\"></TeamMemberName>"
                  "<TeamMemberName leg=\"2\" col=\"45\"></TeamMemberName></veskreport>");
        vre.close();
        // The class names the template without folder or extension; the report finds T.VRE in the
        // reports folder.
        m_fx->event->EditClass(m_relay, [](quint8 *c) { SetText(c, ClassField::RelayResultsTemplate, 20, QStringLiteral("T")); });
        EventBuf[EventField::UseReportTemplate] = 1;
        const QStringList b = body(list(TeamClassResultsReport));
        QCOMPARE(b.size(), 1);
        // Template columns count from 1 and the mark adds three characters, so col 5 is index 3 +
        // 4. The members at col 30 and 45 land on the same line as the team, which leaves one line
        // in all.
        QCOMPARE(b.at(0).mid(3 + 4, 5), QStringLiteral("Alpha"));
        QCOMPARE(b.at(0).mid(3 + 29, 6), QStringLiteral("Alpha1"));
        QCOMPARE(b.at(0).mid(3 + 44, 6), QStringLiteral("Alpha2"));
    }

    void startListOfRelayAndTeamEvent()
    {
        relayClass(3);
        team(QStringLiteral("Alpha"), 32000);
        ReportOptions.RelayCards = true;
        ReportOptions.RelayNames = false;
        const QStringList b = body(list(RelayStartListReport));
        QVERIFY(b.at(0).startsWith(QStringLiteral("<B>  1    1    (1) OLG    Alpha")));
        // Each leg shows its start time and card number, as RelayCards is on and RelayNames is
        // off.
        QVERIFY(b.at(0).contains(QStringLiteral(" 10.00    1001  40.00    1002  70.00    1003 ")));
        RelayStartListReport(rkViewer, {QStringLiteral("R")});
        QCOMPARE(LastReportShown().Caption, QStringLiteral("Start list for classes - relay"));
        // Mode 3 changes the caption from relay to teams for the same class and data.
        ReportOptions.RelayEventMode = 3;
        RelayStartListReport(rkViewer, {QStringLiteral("R")});
        QCOMPARE(LastReportShown().Caption, QStringLiteral("Start list for classes - teams"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after it, which is why
// that include closes the file.
VESK_TEST(TestRelayLists)
#include "tst_RelayLists.moc"
