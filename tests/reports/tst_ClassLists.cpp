/*
 * Tests for the class lists: stage results, start lists, the CSV form and the ranking points. Each
 * test adds runs to the fixture, sets the global options it needs and calls list(), which runs
 * ClassListReport into a text file and returns its lines. The helper body() cuts off the heading
 * so that tests can address runners by index. Since RankingInResults, ReportOptions and EventBuf
 * are shared with the report code, they must be set before list() is called.
 */
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunResultFields.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/ReportDriver.h"

#include <QFile>
#include <QTest>

using namespace vesk;

class TestClassLists : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    qint32 m_h21 = 0;

    // A results value of 1 gives a result list and 0 a start list. The CSV form is read back as
    // ISO-8859-1, the encoding it declares in its own header, so that accented letters compare
    // correctly.
    QStringList list(int total, int results, bool csv = false, QStringList classes = {QStringLiteral("H21")})
    {
        return RunReportToFile(QStringLiteral("list.txt"), [&](TReportKind k) {
            ClassListReport(k, total, results, 0, classes, csv);
        }, csv ? QStringLiteral("ISO-8859-1") : QString());
    }
    // The result lines of the list (those after the dashes).
    static QStringList body(const QStringList &out)
    {
        // The dashes must fill the whole line after the bold mark, so a runner's line containing a
        // dash is not taken for the separator. Without a separator the result is empty, and an
        // at() on it would assert in a debug build.
        const int dashes = int(out.indexOf(QRegularExpression(QStringLiteral("^<B>-+$"))));
        return dashes < 0 ? QStringList() : out.mid(dashes + 1);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        m_h21 = m_fx->Class(QStringLiteral("H21"), 100.00); // F = 120.00 - 100.00 = 20.00
        // Ranking text is added at the end of the heading line, which some tests compare in full,
        // so it is off unless a test turns it on.
        RankingInResults = false;
        // The final marks below are worked out without the dialogs' delay.
        ReportOptions = TReportOptions{};
        ReportOptions.DelayMinutes = 0;
    }
    void cleanup()
    {
        // These globals outlive the fixture, so they are set to fixed values here and do not carry
        // a test's choices onward.
        RankingInResults = true;
        ReportOptions = TReportOptions{};
        m_fx.reset();
    }

    // Place and mark fill the first four characters. Emil's 19.30 is below F = 20.00, so his place
    // is already final and marked ">". Anna and Cora share place 2 at 45.20, Dino follows at 4,
    // and Bert, who did not finish, comes last with a blank place.
    void stageResultsShareAndSkipPlaces()
    {
        m_fx->Runner(QStringLiteral("Anna"), m_h21, 45.20);
        m_fx->Runner(QStringLiteral("Bert"), m_h21, 31960); // did not finish
        m_fx->Runner(QStringLiteral("Cora"), m_h21, 45.20);
        m_fx->Runner(QStringLiteral("Dino"), m_h21, 47.05);
        m_fx->Runner(QStringLiteral("Emil"), m_h21, 19.30); // below F: final
        const QStringList out = list(0, 1);
        QCOMPARE(out.at(0), QStringLiteral(" "));
        QCOMPARE(out.at(1), QStringLiteral("<B>Preliminary class results: ") + QStringLiteral("H21").leftJustified(10) +
                                QStringLiteral("  5.2km  150m 12c  "));
        QCOMPARE(out.at(2), QStringLiteral("<B>") + QString(80, QLatin1Char('-')));
        const QStringList lines = body(out);
        QCOMPARE(lines.size(), 5);
        QStringList places;
        for (const QString &l : lines)
            places << l.left(4);
        QCOMPARE(places, QStringList({"  1>", "  2 ", "  2 ", "  4 ", "    "}));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("  2 Anna")));
        // The record is loaded again after the report, so the check sees the printed flag as
        // stored with the class.
        LoadRecord(rkClass, m_h21);
        QCOMPARE(ClassBuf[ClassField::ResultsPrinted(1)], quint8(1));
    }

    void finalResultsMarkEveryTimeAndDropTheLegend()
    {
        m_fx->Runner(QStringLiteral("Anna"), m_h21, 45.20);
        m_fx->Runner(QStringLiteral("Bert"), m_h21, 31973);
        // With the event marked final, a place gets a dot even for 45.20, which is above F and
        // would otherwise have no mark. The disqualified run still has a blank place.
        EventBuf[EventField::FinalResults] = 1;
        QStringList out = list(0, 1);
        QCOMPARE(body(out).at(0).left(4), QStringLiteral("  1."));
        QCOMPARE(body(out).at(1).left(4), QStringLiteral("    "));
        QVERIFY(out.at(1).startsWith(QStringLiteral("<B>Final class results")));
    }

    void prizesRangeWritesThreeLines()
    {
        for (const double t : {40.00, 41.00, 42.00, 43.00, 44.00})
            m_fx->Runner(QStringLiteral("R"), m_h21, t);
        // Five runners have different times, so the cut at three lines comes from the range alone
        // and not from shared places.
        ReportOptions.PeopleRange = 1; // prize places: 3 in a new class
        QCOMPARE(body(list(0, 1)).size(), 3);
    }

    void columnsWithIdsAndLoss()
    {
        m_fx->Runner(QStringLiteral("Anna"), m_h21, 45.20);
        m_fx->Runner(QStringLiteral("Bert"), m_h21, 47.05);
        ReportOptions.ShowId = true;
        const QStringList lines = body(list(0, 1));
        // The time is right-aligned in ten characters from position 72, with a dot between minutes
        // and seconds.
        QCOMPARE(lines.at(1).mid(72, 10), QStringLiteral("     47:05").replace(QLatin1Char(':'), QLatin1Char('.')));
        QCOMPARE(lines.at(1).mid(82, 3), QStringLiteral("  +"));
        // The loss is counted in minutes and seconds, not as a decimal difference: 47:05 less
        // 45:20 is 1:45, while 47.05 - 45.20 would give 1.85.
        QVERIFY(lines.at(1).mid(85).contains(QStringLiteral("1.45")));
        // With ids shown, the number stands right-aligned after the place, followed by one space.
        QCOMPARE(lines.at(1).mid(3, 8), QStringLiteral("      2 "));
    }

    void startListNumbersTheLines()
    {
        m_fx->Runner(QStringLiteral("Anna"), m_h21, 32000);
        m_fx->Runner(QStringLiteral("Bert"), m_h21, 32000);
        const QStringList out = list(0, 0);
        QVERIFY(out.at(1).startsWith(QStringLiteral("<B>Class start list: H21")));
        // Both runs hold the same time value, yet the lines are numbered 1 and 2: a start list
        // counts lines and does not share places.
        const QStringList lines = body(out);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("  1 Anna")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("  2 Bert")));
        QVERIFY(lines.at(1).contains(QStringLiteral(" 10.00")));
    }

    void csvForTheWebUpload()
    {
        // A code page that holds both letters: "è" stays, "Ž" loses its mark.
        SetCodePageName(QStringLiteral("windows-1252"));
        SetEventName(QStringLiteral("Cup"));
        const qint32 me = m_fx->Class(QStringLiteral("ME"));
        m_fx->Runner(QStringLiteral("A;B"), me, 45.20);
        // lastCompetitor refers to the runner added last, so this edit must come before the next
        // Runner call. The field takes ten characters, which is why the town is cut short here;
        // the report writes it out as Mettmenstetten.
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor, [](quint8 *c) {
            SetText(c, CompetitorField::User1, 10, QStringLiteral("Mettmenste"));
        });
        const qint32 run = m_fx->Runner(QStringLiteral("Hèlène Žák"), me, 125.07);
        m_fx->event->Edit(rkRun, run, [](quint8 *r) { SetI16(r, RunField::Mistakes, 2); });
        m_fx->Runner(QStringLiteral("Dnf"), me, 31960);
        const QStringList out = list(0, 1, true, {QStringLiteral("ME")});
        QVERIFY(out.at(0).startsWith(QStringLiteral("//Event: ")));
        QVERIFY(out.at(0).contains(QStringLiteral(" Cup;Cup;")));
        QCOMPARE(out.at(1), QStringLiteral("//") + QString::number(UnixMillisecondsNow()));
        QCOMPARE(out.at(2), QStringLiteral("//Format: Rank;Name;YearOfBirth;Town;Club;Result"));
        QCOMPARE(out.at(3), QStringLiteral("//Encoding: ISO-8859-1"));
        QCOMPARE(out.at(4), QString());
        // The length is given in metres, so the 5.2km of the text heading becomes 5200, and the
        // short class name is followed by its long form.
        QCOMPARE(out.at(5), QStringLiteral("class=ME;Mittel Einfach;5200;150;12;0;0"));
        QCOMPARE(out.at(6), QStringLiteral("1;A,B;;Mettmenstetten;OLG Zürich;00:45:20"));
        // The semicolon in the name "A;B" becomes a comma. Left as it was, it would split the name
        // and give seven fields instead of six.
        QCOMPARE(out.at(6).split(QLatin1Char(';')).size(), 6);
        // Times are written as hours, minutes and seconds: 125.07 is 125 minutes and 7 seconds, so
        // 02:05:07. The two mistakes follow the time in the same field.
        QCOMPARE(out.at(7), QStringLiteral("2;Hèlène Zák;;;OLG Zürich;02:05:07 / 2 Po.f."));
        QCOMPARE(out.at(8), QStringLiteral(";Dnf;;;OLG Zürich;Z.fehlt"));
        QFile f(ReportFilePath(QStringLiteral("list.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Checks the raw bytes, since list() has already decoded the text. In ISO-8859-1 "è" is
        // the single byte E8, and "Ž" does not exist there, so a plain Z is written.
        QVERIFY(f.readAll().contains("H\xE8l\xE8ne Z\xE1k"));
    }

    // QTest runs rankingPoints once for each row, with init and cleanup around each run, so the
    // rows do not see each other's runners.
    void rankingPoints_data()
    {
        QTest::addColumn<QList<double>>("rankPoints");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("second");
        QTest::newRow("distinct") << QList<double>{6000, 5000, 4000, 3000, 2000} << "Ranking:0.4000 * 1.00"
                                  << "  R: 4000p";
        QTest::newRow("equal values count") << QList<double>{6000, 5000, 5000, 3000, 1000} << "Ranking:0.4000 * 1.00"
                                            << "  R: 4000p";
    }
    void rankingPoints()
    {
        QFETCH(QList<double>, rankPoints);
        QFETCH(QString, heading);
        QFETCH(QString, second);
        RankingInResults = true;
        const double times[] = {60.00, 66.00, 72.00, 80.00, 90.00};
        for (int i = 0; i < 5; ++i) {
            m_fx->Runner(QStringLiteral("R%1").arg(i), m_h21, times[i]);
            const double rp = rankPoints.at(i);
            m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor, [rp](quint8 *c) {
                quint64 bits;
                // Copies the bit pattern of the double, which is then stored as two 32-bit halves,
                // the low one first. A plain cast to an integer would convert the value instead.
                std::memcpy(&bits, &rp, 8);
                SetU32(c, CompetitorField::RankPoints, quint32(bits));
                SetU32(c, CompetitorField::RankPoints + 4, quint32(bits >> 32));
            });
        }
        const QStringList out = list(0, 1);
        QVERIFY2(out.at(1).endsWith(heading), qPrintable(out.at(1)));
        // The times rise with the index, so the second body line is R1 with 66.00. On failure the
        // whole line is printed.
        QVERIFY2(body(out).at(1).contains(second), qPrintable(body(out).at(1)));
    }

    void rankingNeedsFiveEntriesAndKeepsTheLeastCoefficient()
    {
        RankingInResults = true;
        const qint32 d21 = m_fx->Class(QStringLiteral("D21"));
        // Four runners are one short of the five needed, so the heading has no ranking text
        // although ranking is on.
        for (int i = 0; i < 4; ++i)
            m_fx->Runner(QStringLiteral("D"), d21, 60.00 + i);
        const QStringList out = list(0, 1, false, {QStringLiteral("D21")});
        QVERIFY(!out.at(1).contains(QStringLiteral("Ranking")));
        EventBuf[EventField::RankingCoefficient] = 50;
        QCOMPARE(RankingCoefficientPercent(), 50);
        EventBuf[EventField::RankingCoefficient] = 49;
        QCOMPARE(RankingCoefficientPercent(), 100);
        // A coefficient of 50 is kept, but 49 is too low and is replaced by 100. The call also
        // writes the new value back to EventBuf, so reading the percentage can change the event.
        QCOMPARE(EventBuf[EventField::RankingCoefficient], quint8(100));
    }
};

VESK_TEST(TestClassLists)
#include "tst_ClassLists.moc"
