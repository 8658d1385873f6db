/*
 * Checks how points are calculated from the places in a class and how the points settings are
 * stored, against a fixture event in its own test folders. The scoring tests build classes and
 * runs whose place and points are deliberately stale, call CalculatePointsInClasses with settings
 * and class names, and read the points back from the run records through the shared RunBuf. While
 * a test runs, the progress display and the club points report are replaced by functions that only
 * record their calls, so the tests can also check whether the club list was asked for and with
 * which classes.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/EntryCommands.h"
#include "entries/PointsByPlace.h"
#include "foundation/AppConfig.h"
#include "foundation/Prompts.h"
#include "entries/EntriesPorts.h"

#include <QLocale>
#include <QTest>
#include <optional>

using namespace vesk;

namespace {
// RealToPackedTime writes its result through its first argument, so this wrapper is needed to use
// a packed time inside an expression.
TPackedTime packed(double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    return p;
}
} // namespace

// Qt Test calls init before and cleanup after each test slot, so every test starts with a new
// event and empty recording lists.
class TestPointsByPlace : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EntriesPorts.ClubPointsReport)>> m_clubPointsReport;
    // The fixture works in the root of these folders, so they are created before m_fx and released
    // after it.
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<test::TFixtureEvent> m_fx;
    QStringList m_captions;
    QList<QStringList> m_clubLists; // classes of each club points list
    ProgressDisplay m_oldProgress;

    // The course uses controls 1 and 100, which init has to add to the event before any class is
    // made.
    qint32 addClass(const QString &name)
    {
        const qint32 course = test::TCourseBuilder(name).Codes({1, 100}).Append();
        const qint32 id = m_fx->AddClass(name, course);
        // All sixteen bits are set, so the bit of whichever stage is looked at is found set.
        m_fx->Edit(rkClass, id, [](quint8 *c) { SetU16(c, ClassField::StageSet, 0xFFFF); });
        return id;
    }
    // A run with its time and a stale place; club 0 for none.
    qint32 run(qint32 classId, double runTime, qint32 club = 0, bool notCompeting = false)
    {
        const qint32 c = m_fx->AddCompetitor(QStringLiteral("R"));
        if (club)
            m_fx->Edit(rkCompetitor, c, [club](quint8 *b) { SetU16(b, CompetitorField::ClubId, quint16(club)); });
        const qint32 r = m_fx->AddRun(c, classId);
        m_fx->Edit(rkRun, r, [&](quint8 *b) {
            b[RunField::Runs] = 1;
            WritePackedTime(b, RunField::RunTime, packed(runTime));
            WritePackedTime(b, RunField::StartTime, packed(10.0));
            // 777 here and -5 below are results that no test expects from a calculation. A field
            // that still holds them was not written: the run in the class that was not chosen
            // keeps its -5.
            SetI32(b, RunField::Place, 777);
            b[RunField::NotCompeting] = notCompeting ? 1 : 0;
            SetFloat(b, RunField::Points, -5.0f);
        });
        return r;
    }
    // Leaves this run in RunBuf. A test that goes on to read other fields directly must first load
    // the run it means.
    static float points(qint32 run)
    {
        LoadRecord(rkRun, run);
        return GetFloat(RunBuf, RunField::Points);
    }
    static QList<float> points(const QList<qint32> &runs)
    {
        QList<float> out;
        for (qint32 r : runs)
            out << points(r);
        return out;
    }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_folders = std::make_unique<test::TestFolders>();
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), 1);
        m_fx->AddPoint(1);
        m_fx->AddPoint(100);
        m_captions.clear();
        m_clubLists.clear();
        m_clubPointsReport.emplace(EntriesPorts.ClubPointsReport, [this](const QStringList &classes) { m_clubLists << classes; });
        // The handler captures this, so the previous display is kept and cleanup puts it back;
        // otherwise progress could still be reported to this object after the tests.
        m_oldProgress = SetProgressDisplay([this](TProgressEvent e, const QString &text, int) {
            if (e == TProgressEvent::Start)
                m_captions << text;
        });
    }
    void cleanup()
    {
        SetProgressDisplay(m_oldProgress);
        m_clubPointsReport.reset();
        m_fx.reset();
        m_folders.reset();
    }

    void settingsKeepTheirKeysAndDefaults()
    {
        // The defaults must be read before anything is written below, because the later write
        // would hide them.
        const TPointsSettings d = ReadPointsSettings();
        QCOMPARE(QList<int>({d.WinnersPoints, d.Bonus1stPlace, d.Bonus2stPlace, d.Bonus3rdPlace, d.WhoGetsPoints,
                             d.WinerPointsHow, d.WinerPointsClubMultiplier, d.HowManyGetPoints}),
                 QList<int>({93, 7, 3, 1, 0, 0, 2, 2}));
        TPointsSettings s;
        s.WinerPointsClubMultiplier = 5;
        s.Bonus2stPlace = 4;
        s.HowManyGetPoints = 1;
        WritePointsSettings(s);
        // The keys are compared as literal text, odd spelling included, because settings already
        // stored are found only under exactly these names. The fallback 0 differs from the
        // expected 5, so a missing key fails the test.
        QCOMPARE(ReadAppIniInteger(QStringLiteral("CalculatePoints"), QStringLiteral("WinerPointsClubMultiplier"), 0), 5);
        QCOMPARE(ReadAppIniInteger(QStringLiteral("CalculatePoints"), QStringLiteral("Bonus2stPlace"), 0), 4);
        QCOMPARE(ReadPointsSettings().HowManyGetPoints, 1);
    }

    // Points follow the list position, not the shared place; stale places
    // are recomputed first; a run without a place or not competing gets 0
    // and still takes its position.
    void allRunnersScoreByPosition()
    {
        const qint32 h = addClass(QStringLiteral("H21"));
        const qint32 other = addClass(QStringLiteral("D21"));
        const qint32 a = run(h, 40.00);
        const qint32 b = run(h, 41.00);
        const qint32 c = run(h, 41.00); // same time as b
        const qint32 nc = run(h, 42.00, 0, true);
        const qint32 d = run(h, 43.00);
        const qint32 dq = run(h, 31973); // listed: below 32000, but no place
        const qint32 outside = run(other, 30.00);
        // The winner's points drop by one per position and the first three positions get a bonus.
        // With the defaults a gets 93 + 7 = 100, b 92 + 3 = 95, c 91 + 1 = 92 and d, in fourth
        // position, 90.
        CalculatePointsInClasses(TPointsSettings{}, {QStringLiteral("H21")});
        // The not-competing run is listed after the competing ones.
        QCOMPARE(points({a, b, c, d, nc, dq}), QList<float>({100, 95, 92, 90, 0, 0}));
        QCOMPARE(points(outside), -5.0f); // class not chosen
        // points() has left another run in RunBuf, so c is loaded again. It shares place 2 with b,
        // although it was scored for position 3.
        LoadRecord(rkRun, c);
        QCOMPARE(GetI32(RunBuf, RunField::Place), 2);
        QVERIFY(m_captions.contains(QStringLiteral("Calculating")));
        QVERIFY(m_clubLists.isEmpty()); // all runners score: no club list
    }

    void longClassesGiveNoNegativePoints()
    {
        const qint32 h = addClass(QStringLiteral("H21"));
        TPointsSettings s;
        s.WinnersPoints = 3;
        s.Bonus1stPlace = s.Bonus2stPlace = s.Bonus3rdPlace = 0;
        QList<qint32> runs;
        for (int i = 0; i < 5; ++i)
            runs << run(h, 40.00 + i);
        // The fourth position comes to 3 - 3 = 0 and the fifth to 3 - 4 = -1, which must be stored
        // as 0.
        CalculatePointsInClasses(s, {QStringLiteral("H21")});
        QCOMPARE(points(runs), QList<float>({3, 2, 1, 0, 0}));
    }

    void clubModeScoresTheFirstOfEachClub()
    {
        const qint32 h = addClass(QStringLiteral("H21"));
        const qint32 clubA = m_fx->AddClub(QStringLiteral("A"), QStringLiteral("Club A"));
        const qint32 clubB = m_fx->AddClub(QStringLiteral("B"), QStringLiteral("Club B"));
        const qint32 a1 = run(h, 40.00, clubA);
        const qint32 nc = run(h, 40.30, clubB, true); // uses nothing of R
        const qint32 a2 = run(h, 41.00, clubA);
        const qint32 b1 = run(h, 42.00, clubB);
        TPointsSettings s;
        s.WhoGetsPoints = 1;
        // One runner per club draws from the falling row of points. The others get only the bonus
        // of their position and leave the row where it was.
        s.HowManyGetPoints = 1;
        CalculatePointsInClasses(s, {QStringLiteral("H21")});
        // a1: 93 + 7; a2 at position 2: 0 + 3; b1: the next of R, 92, + 1.
        QCOMPARE(points({a1, a2, b1, nc}), QList<float>({100, 3, 93, 0}));
        // The club ranking of the chosen classes follows.
        QCOMPARE(m_clubLists, QList<QStringList>({{QStringLiteral("H21")}}));
    }

    void winnerPointsFromTheClubCount()
    {
        const qint32 h = addClass(QStringLiteral("H21"));
        QList<qint32> runs;
        for (int i = 0; i < 12; ++i)
            runs << run(h, 40.00 + i, m_fx->AddClub(QStringLiteral("C%1").arg(i), QStringLiteral("Club")));
        run(h, 32000, m_fx->AddClub(QStringLiteral("DNS"), QStringLiteral("Club"))); // no run time: not counted
        TPointsSettings s;
        s.WinerPointsHow = 1;
        s.WinerPointsClubMultiplier = 2;
        s.Bonus1stPlace = 0;
        CalculatePointsInClasses(s, {QStringLiteral("H21")});
        // Twelve clubs times the multiplier 2 give 24 for the winner; counting the club without a
        // run time would give 26. The fourth position gets 24 - 3 = 21, with no bonus.
        QCOMPARE(points(runs.first()), 24.0f);
        QCOMPARE(points(runs.at(3)), 21.0f);
    }
};

VESK_TEST(TestPointsByPlace)
#include "tst_PointsByPlace.moc"
