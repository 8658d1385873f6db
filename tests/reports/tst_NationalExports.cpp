/*
 * Checks the Czech, Slovak and Swiss text exports line by line, down to column widths. runner()
 * adds a competitor with club and national number, a test edits the run or its splits, and
 * RunReportToFile() hands back the lines of the export. The Czech export writes run times, totals
 * or times at one control, depending on its number argument and on a marker file in the work
 * folder. Two tests run it with the event's tables open, to see that names, clubs and classes
 * still reach the right line.
 */
#include "EventTables.h"
#include "IofTestSupport.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/Folders.h"
#include "foundation/StrUtils.h"
#include "reports/IofXmlExport.h"
#include "reports/NationalExports.h"
#include "reports/ReportDriver.h"

#include <QDir>
#include <QTest>

using namespace vesk;

class TestNationalExports : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    qint32 m_h21 = 0;
    qint32 m_abc = 0;

    qint32 runner(const QString &name, double runTime, const QString &code = QStringLiteral("1234"))
    {
        // The competitor is edited through lastCompetitor, which the next Runner() call changes.
        // Class and club are taken from m_h21 and m_abc, so a test switches these members to put
        // later runners elsewhere.
        const qint32 run = m_fx->Runner(name, m_h21, runTime);
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor, [&](quint8 *c) {
            SetU16(c, CompetitorField::ClubId, quint16(m_abc));
            SetText(c, CompetitorField::NatCode, 10, code);
            SetI32(c, CompetitorField::Licence, 2);
        });
        return run;
    }
    // Zero asks for results, a positive number for the times at that control. The empty list names
    // no class, and the export then covers the runners of each class.
    QStringList czech(int n = 0)
    {
        return RunReportToFile(QStringLiteral("cz.txt"), [&](TReportKind k) { ExportResultsCzech(k, n, {}); });
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        SetStageDate(1, QDate(2024, 6, 5));
        EventBuf[EventField::FirstNameFirst] = 0;
        SetText(EventBuf, EventField::OrganizerClub, 30, QStringLiteral("OK Sokol"));
        m_h21 = m_fx->Class(QStringLiteral("H21"));
        // The semicolon in the club name is the field separator of the Swiss file, where it has to
        // be replaced.
        m_abc = m_fx->event->AddClub(QStringLiteral("abc"), QStringLiteral("A;B"));
    }
    void cleanup()
    {
        // The marker changes what the Czech export writes, so one left behind would turn the run
        // times of a later test into totals.
        QFile::remove(WorkFolder() + QLatin1Char('/') + TotalsExportMarker);
        m_fx.reset();
    }

    void czechLines()
    {
        runner(QString::fromUtf8("Novák Jan"), 55.23);
        const qint32 nc = runner(QStringLiteral("Petr Nc"), 56.00);
        m_fx->event->Edit(rkRun, nc, [](quint8 *r) { r[RunField::NotCompeting] = 1; });
        runner(QStringLiteral("Mis Punch"), rsMispunch);
        runner(QStringLiteral("Avg Run"), rsAverage);
        QStringList out = czech();
        out.sort();
        // The class fills 10 columns and the name 25: H21 with 7 blanks, Novák Jan with 16. Then
        // come the club's short name in capitals, the national number, M for not competing or else
        // A, and the time in 6 columns. An average run gives 999.99 and a mispunch 888.88. Both
        // lists are sorted, as the order of the lines is not tested.
        QStringList expected = {QStringLiteral("H21") + Spaces(7) + QString::fromUtf8("Novák Jan") + Spaces(16) +
                                    QStringLiteral("ABC1234A 55.23"),
                                QStringLiteral("H21") + Spaces(7) + QStringLiteral("Petr Nc") + Spaces(18) +
                                    QStringLiteral("ABC1234M 56.00"),
                                QStringLiteral("H21") + Spaces(7) + QStringLiteral("Avg Run") + Spaces(18) +
                                    QStringLiteral("ABC1234A999.99"),
                                QStringLiteral("H21") + Spaces(7) + QStringLiteral("Mis Punch") + Spaces(16) +
                                    QStringLiteral("ABC1234A888.88")};
        expected.sort();
        QCOMPARE(out, expected);

        // A long class name shifts the rest of the line: fields are not cut.
        m_h21 = m_fx->Class(QStringLiteral("H21 Elite Long"));
        runner(QStringLiteral("Olga Long"), 60.00);
        // The class name has 14 letters where the column has 10, so the name follows without a
        // blank and is itself still padded to 25.
        QVERIFY(czech().contains(QStringLiteral("H21 Elite LongOlga Long") + Spaces(16) + QStringLiteral("ABC1234A 60.00")));
    }

    // The people kept in the event's tables: each line still gets its own
    // run, club and class, though the pass reads each only once.
    void czechFromTables()
    {
        test::TEventTables tables(m_fx->folders->workFolder());
        m_abc = m_fx->event->AddClub(QStringLiteral("abc"), QStringLiteral("A;B"));
        const qint32 xyz = m_fx->event->AddClub(QStringLiteral("xyz"), QStringLiteral("X"));
        const qint32 h21 = m_h21;
        runner(QString::fromUtf8("Novák Jan"), 55.23);
        // Later runners go into D21 until m_h21 is put back. Classes and clubs change between one
        // runner and the next, so a club or class kept from the line before would show up in the
        // wrong place.
        m_h21 = m_fx->Class(QStringLiteral("D21"));
        runner(QStringLiteral("Eva Xyz"), 61.00, QStringLiteral("5678"));
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                          [&](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(xyz)); });
        runner(QStringLiteral("Dana Abc"), 58.00, QStringLiteral("4321"));
        m_h21 = h21;
        runner(QStringLiteral("Petr Abc"), 56.00);
        QStringList out = czech();
        out.sort();
        QStringList expected = {QStringLiteral("D21") + Spaces(7) + QStringLiteral("Dana Abc") + Spaces(17) +
                                    QStringLiteral("ABC4321A 58.00"),
                                QStringLiteral("D21") + Spaces(7) + QStringLiteral("Eva Xyz") + Spaces(18) +
                                    QStringLiteral("XYZ5678A 61.00"),
                                QStringLiteral("H21") + Spaces(7) + QString::fromUtf8("Novák Jan") + Spaces(16) +
                                    QStringLiteral("ABC1234A 55.23"),
                                QStringLiteral("H21") + Spaces(7) + QStringLiteral("Petr Abc") + Spaces(17) +
                                    QStringLiteral("ABC1234A 56.00")};
        QCOMPARE(out, expected);
    }

    // One class of a larger event: its competitors are read by ID, not in a
    // walk over all of them, and each line still gets its own name and club.
    void czechOneClassFromTables()
    {
        test::TEventTables tables(m_fx->folders->workFolder());
        m_abc = m_fx->event->AddClub(QStringLiteral("abc"), QStringLiteral("A;B"));
        const qint32 xyz = m_fx->event->AddClub(QStringLiteral("xyz"), QStringLiteral("X"));
        // These three run in H21 and must not appear, as the export below asks for D21 alone.
        for (const char *name : {"Ann One", "Bob Two", "Cid Three"})
            runner(QLatin1String(name), 50.00);
        m_h21 = m_fx->Class(QStringLiteral("D21"));
        runner(QStringLiteral("Eva Xyz"), 61.00, QStringLiteral("5678"));
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                          [&](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(xyz)); });
        const QStringList out = RunReportToFile(QStringLiteral("cz.txt"), [](TReportKind k) {
            ExportResultsCzech(k, 0, {QStringLiteral("D21")});
        });
        QCOMPARE(out, QStringList(QStringLiteral("D21") + Spaces(7) + QStringLiteral("Eva Xyz") + Spaces(18) +
                                  QStringLiteral("XYZ5678A 61.00")));
    }

    void czechTotalsAndControls()
    {
        const qint32 a = runner(QStringLiteral("Anna A"), 50.00);
        const qint32 b = runner(QStringLiteral("Bert B"), 51.00);
        const qint32 c = runner(QStringLiteral("Cora C"), 52.00);
        // Anna's total of 101.00 is a time. Bert's is incomplete and Cora has none, so with the
        // marker in place neither of them gets a line.
        m_fx->event->Edit(rkRun, a, [](quint8 *r) { WritePackedTime(r, RunField::TotalTime, TPackedTime{101, 0, 0}); });
        m_fx->event->Edit(rkRun, b, [](quint8 *r) { WritePackedTime(r, RunField::TotalTime, TPackedTime{rsTotalIncomplete, 0, 0}); });
        m_fx->event->Edit(rkRun, c, [](quint8 *r) { WritePackedTime(r, RunField::TotalTime, TPackedTime{rsTotalNone, 0, 0}); });
        // At control 3 Anna has a time, Bert has 32000, which is no time, and Cora has no split
        // because hers is at control 2.
        StoreSplitTime(1, a, 3, 12.30, 4.0);
        StoreSplitTime(1, b, 3, 32000, 4.0);
        StoreSplitTime(1, c, 2, 8.00, 4.0);

        QDir().mkpath(WorkFolder());
        // The file stays empty; that it exists is enough to switch the export from run times to
        // totals.
        QFile marker(WorkFolder() + QLatin1Char('/') + TotalsExportMarker);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QStringList out = czech();
        QCOMPARE(out.size(), 1);
        QVERIFY(out.at(0).endsWith(QStringLiteral("101.00")));

        // A control number goes before the marker, which is still there: Anna's line ends in her
        // split of 12.30 and not in 101.00.
        out = czech(3);
        QCOMPARE(out.size(), 1);
        QVERIFY(out.at(0).contains(QStringLiteral("Anna A")));
        QVERIFY(out.at(0).endsWith(QStringLiteral(" 12.30")));

        // The timers' unset control writes the file without competitor lines.
        QVERIFY(czech(-1).isEmpty());
    }

    void slovak()
    {
        // The group shows up as the 2 behind the class name in the result line.
        m_fx->event->Edit(rkClass, m_h21, [](quint8 *c) { c[ClassField::ClassGroup] = 2; });
        const qint32 a = runner(QString::fromUtf8("Novák Jan"), 55.23);
        StoreSplitTime(1, a, 2, 8.05, 4.0);
        QStringList out =
            RunReportToFile(QStringLiteral("sk.txt"), [](TReportKind k) { ExportResultsSlovak(k, 0, {}); });
        QCOMPARE(out, QStringList({QString::fromUtf8("# Identifikačné číslo: 20240605xx"), QString::fromUtf8("# Dátum: 5.6.2024"),
                                   QString::fromUtf8("# Usporiadateľ: OK Sokol"), QString::fromUtf8("# Oblasť: "),
                                   QStringLiteral("# Hodnotenie pretekov: "), QStringLiteral("#"),
                                   QStringLiteral("H21     2 ABC 1234  55.23  ")}));
        // For control 2 the split of 8.05 takes the place of the run time 55.23.
        out = RunReportToFile(QStringLiteral("sk.txt"), [](TReportKind k) { ExportResultsSlovak(k, 2, {}); });
        QCOMPARE(out.last(), QStringLiteral("H21     2 ABC 1234  8.05"));
    }

    void swiss()
    {
        ReportOptions.IofSplitTimes = true;
        m_fx->event->Edit(rkCourse, m_fx->course, [](quint8 *c) {
            // The length is given in kilometres and written in metres rounded to tens: 5.234
            // becomes 5230.
            SetReal(c, CourseField::Length, 5.234);
            SetU16(c, CourseField::Climb, 120);
        });
        const qint32 run = runner(QString::fromUtf8("Müller Hans"), 65.09);
        // The field takes ten letters, so the place name is stored without its last one. The
        // export is expected to complete it to Richterswil.
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                          [](quint8 *c) { SetText(c, CompetitorField::User1, 10, QStringLiteral("Richterswi")); });
        StoreSplitTime(1, run, 1, 5.10, 5.10);
        const QStringList out = RunReportToFile(QStringLiteral("ch.txt"), [](TReportKind k) {
            ExportResultsIof(iofSwissCsv, k, {QStringLiteral("H21")}, false);
        });
        QVERIFY(out.at(0).startsWith(QStringLiteral("//Format: Rank;Name;Firstname;")));
        QCOMPARE(out.at(2), QStringLiteral("H21;5230;120;12"));
        // In this file the class line is the third and its first runner the fourth. The separator
        // behind the last pair leaves one empty field at the end.
        const QStringList fields = out.at(3).split(QLatin1Char(';'));
        // 15 person fields, 12 code and time pairs, and the empty rest.
        QCOMPARE(fields.size(), 15 + 24 + 1);
        QCOMPARE(fields.mid(0, 4), QStringList({"1", QString::fromUtf8("Müller"), "Hans", "1234"}));
        QCOMPARE(fields.at(7), QStringLiteral("Richterswil"));
        QCOMPARE(fields.at(8), QStringLiteral("A,B"));
        // Unlike the Czech file, this one rolls over into hours: 65.09 becomes 1:05:09.
        QCOMPARE(fields.at(12), QStringLiteral("1:05:09"));
        // Control 31 has the stored split of 5.10, while 32 has none and is filled with a dash, so
        // the pairs keep their columns.
        QCOMPARE(fields.mid(15, 4), QStringList({"31", "5:10", "32", "-"}));
    }
};

VESK_TEST(TestNationalExports)
#include "tst_NationalExports.moc"
