/*
 * Runs the club start lists, their mail files, the starter's list and the e-card list on a small
 * event and compares the text and the stored club fields. Each test calls setup first, then adds
 * runners, edits records through the fixture's event and runs a report. Results come back as lines
 * of a file, as the report last shown in the viewer, as files in the mail folder or as fields of
 * the club record. The reports depend on globals such as ReportOptions, the column modes and
 * EventBuf, so setup and init give these known values beforehand.
 */
#include "FullDisk.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/ClubTable.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Errors.h"
#include "platform/IniFile.h"
#include "reportcore/RepoLayout.h"
#include "reportcore/ReportPipeline.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "reports/ClubLists.h"
#include "reports/ReportDriver.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

namespace {
// The run record holds a packed time, so the number is converted before it is stored. A start of
// 61.30 is listed under minute 61.
void SetStart(quint8 *run, double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    WritePackedTime(run, RunField::StartTime, p);
}
} // namespace

// The fixture is made by setup and not by init, because the number of stages differs between
// tests. Until setup has run, m_fx is null and m_h21 is 0, so the helpers below it must not be
// called earlier.
class TestClubLists : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    qint32 m_h21 = 0;

    void setup(int stages)
    {
        m_fx = std::make_unique<test::TResultFixture>(stages);
        // The lists start from every club-list switch off; a test turns on what it needs.
        ReportOptions.ClubPayments = ReportOptions.ClubFees = ReportOptions.LentCardsOnly = false;
        ReportOptions.ClubClassAllStages = ReportOptions.ClubStartNumbers = false;
        ReportOptions.ClubStartNumbersAllStages = ReportOptions.ClubCards = ReportOptions.ClubCardsAllStages = false;
        m_h21 = m_fx->Class(QStringLiteral("H21"));
        // The column arithmetic in the tests counts on this width: a class column of 6 characters
        // is a blank and H21 padded to 5. A test that needs another length sets it after setup.
        EventBuf[EventField::EventClassLength] = 5;
        // Entry fee 200 per competitor, card rent 10 per rented card.
        SetFloat(EventBuf, EventField::EntryFeeNormal, 100);
        SetFloat(EventBuf, EventField::CardRentFee, 10);
        // The class fee is charged instead of the event's 100: three runners come to 600 in the
        // payments test, not 300.
        m_fx->event->EditClass(m_h21, [](quint8 *c) { SetFloat(c, ClassField::Fee(2, 1), 200); });
    }
    // Adds a competitor with a run in H21 and returns the id of the run, not of the competitor.
    // The competitor is then m_fx->lastCompetitor, which tests use to move it to another club
    // before they add the next one.
    qint32 runner(const QString &name, qint32 card, bool lent, int stage = 1)
    {
        const qint32 run = m_fx->Runner(name, m_h21, 32000, stage);
        m_fx->event->Edit(rkRun, run, [&](quint8 *r) {
            SetI32(r, RunField::CardNo, card);
            r[RunField::CardLent] = lent ? 1 : 0;
        });
        return run;
    }
    // Returns the lines of the list. With total 0 it has the columns of one stage, with 1 it
    // covers all stages; the last argument, false, means no mail files.
    QStringList clubList(int total, QStringList clubs = {QStringLiteral("OLG")})
    {
        return RunReportToFile(QStringLiteral("clubs.txt"),
                               [&](TReportKind k) { ClubStartListReport(k, total, clubs, false); });
    }
    void clubFields(qint32 &count, double &entry, double &card, int &cards, double &payment)
    {
        // The getters below read the global ClubBuf, so the record is loaded again after the
        // report to see what was stored.
        LoadRecord(rkClub, m_fx->club);
        count = GetI32(ClubBuf, ClubField::EntryCount);
        entry = tablesupport::GetDouble(ClubBuf, ClubField::EntryFee);
        card = tablesupport::GetDouble(ClubBuf, ClubField::CardFee);
        cards = GetU16(ClubBuf, ClubField::CardCount);
        payment = tablesupport::GetDouble(ClubBuf, ClubField::Payment);
    }
    // Fills the account with values that the few runners of a test cannot add up to. A field that
    // still holds its number after a report was not written; 99 entries, for instance, must become
    // 2 when two runners are counted and stored.
    void presetClub()
    {
        m_fx->event->Edit(rkClub, m_fx->club, [](quint8 *c) {
            SetI32(c, ClubField::EntryCount, 99);
            SetU16(c, ClubField::CardCount, 9);
            tablesupport::SetDouble(c, ClubField::EntryFee, 123);
            tablesupport::SetDouble(c, ClubField::CardFee, 45);
            tablesupport::SetDouble(c, ClubField::Payment, 678);
        });
    }

private slots:
    // Qt Test calls this before each test function and each data row. A list over all stages
    // changes these globals, so without the reset a result would depend on the tests run before.
    void init()
    {
        ClubListClassAllStages = false;
        ClubListCardsMode = 1;
        ClubListStartNoMode = 1;
    }
    void cleanup() { m_fx.reset(); }

    // Three entries at 200 and two rented cards at 10 give 600 + 20 = 620 to pay. Nothing is paid,
    // so the difference is 0 - 620 = -620. The club record must hold the same sums as the footer.
    void paymentsFooterStoresTheAccount()
    {
        setup(1);
        runner(QStringLiteral("Anna"), 123456, true);
        runner(QStringLiteral("Bert"), 234567, true);
        runner(QStringLiteral("Cora"), 0, false);
        ReportOptions.ClubPayments = true;
        const QStringList out = clubList(0);
        QVERIFY(out.at(1).startsWith(QStringLiteral("<B>Club start list: OLG - OLG Zürich")));
        QString captions;
        for (const char *c : {"Entry fee", "Card rent", "Fees", "Penalty", "To pay", "Paid", "Difference"})
            captions += QString::fromLatin1(c).rightJustified(12);
        // The captions must match a whole line. A missing footer gives -1, which the next check
        // stops before at + 1 is used as an index.
        const int at = int(out.indexOf(captions));
        QVERIFY(at > 0);
        QCOMPARE(out.at(at + 1), QStringLiteral("      600.00       20.00        0.00        0.00      620.00"
                                                "        0.00     -620.00"));
        QVERIFY(out.contains(QStringLiteral("Lent cards:2")));
        // Each competitor line ends with its fee; the rented cards are marked.
        QVERIFY(out.at(3).contains(QStringLiteral(" 123456 L ")));
        QVERIFY(out.at(3).endsWith(QStringLiteral(" 200.00") + QLocale().currencySymbol()));
        qint32 count;
        double entry, card, payment;
        int cards;
        clubFields(count, entry, card, cards, payment);
        QCOMPARE(count, 3);
        QCOMPARE(entry, 600.0);
        QCOMPARE(card, 20.0);
        QCOMPARE(cards, 2);
        QCOMPARE(payment, 620.0);
    }

    // The list still stores what it counts, 2 entries and 1 rented card, while the three sums keep
    // their preset values. Bert has no rented card, so the card count must be 1 and not the number
    // of runners.
    void withoutPaymentsOnlyCountsChange()
    {
        setup(1);
        runner(QStringLiteral("Anna"), 123456, true);
        runner(QStringLiteral("Bert"), 0, false);
        presetClub();
        const QStringList out = clubList(0);
        QVERIFY(!out.contains(QStringLiteral("Entry fee").rightJustified(12), Qt::CaseSensitive));
        qint32 count;
        double entry, card, payment;
        int cards;
        clubFields(count, entry, card, cards, payment);
        QCOMPARE(count, 2);
        QCOMPARE(cards, 1);
        QCOMPARE(entry, 123.0);
        QCOMPARE(card, 45.0);
        QCOMPARE(payment, 678.0);
    }

    // A list of renters covers only part of the club, so its figures must not replace the account:
    // the preset counts and entry fee stay although payments are on.
    void lentCardsOnlyListsRentersWithoutFooter()
    {
        setup(1);
        runner(QStringLiteral("Anna"), 123456, true);
        runner(QStringLiteral("Bert"), 234567, false);
        presetClub();
        ReportOptions.LentCardsOnly = true;
        ReportOptions.ClubPayments = true;
        const QStringList out = clubList(0);
        QCOMPARE(out.size(), 4); // blank, heading, dashes, Anna
        QVERIFY(out.at(3).contains(QStringLiteral("Anna")));
        qint32 count;
        double entry, card, payment;
        int cards;
        clubFields(count, entry, card, cards, payment);
        QCOMPARE(count, 99);
        QCOMPARE(cards, 9);
        QCOMPARE(entry, 123.0);
    }

    // The refresh must work out whole accounts under options with which an ordinary list would
    // store none. One renter gives 1 entry and 200 + 10 = 210, and these replace the preset
    // values.
    void refreshStoresAllFieldsWhateverTheOptions()
    {
        setup(1);
        runner(QStringLiteral("Anna"), 123456, true);
        presetClub();
        ReportOptions.LentCardsOnly = true;
        ReportOptions.ClubPayments = false;
        ReportOptions.ClubCards = false;
        AllClubsStartListReport();
        qint32 count;
        double entry, card, payment;
        int cards;
        clubFields(count, entry, card, cards, payment);
        QCOMPARE(count, 1);
        QCOMPARE(entry, 200.0);
        QCOMPARE(card, 10.0);
        QCOMPARE(payment, 210.0);
        // The user's options and the column modes are as they were.
        QVERIFY(ReportOptions.LentCardsOnly);
        QVERIFY(!ReportOptions.ClubPayments);
        QCOMPARE(ClubListCardsMode, 1);
    }

    // A list of one stage takes its card and start number columns from the global modes, which the
    // last list over all stages has set. The first list prints cards although ClubCards is off,
    // because init set the mode to 1; after a list over all stages with cards off, they are gone.
    void columnModesFollowTheLastListOverAllStages()
    {
        setup(2);
        runner(QStringLiteral("Anna"), 123456, false, 1);
        // Anna's second run is added before Dora, because lastCompetitor moves on with each new
        // runner.
        m_fx->Run(m_fx->lastCompetitor, m_h21, 32000, 2);
        runner(QStringLiteral("Dora"), 555555, false, 2); // runs only in stage 2
        QStringList out = clubList(0);
        const QString anna = out.at(3);
        // The columns before those of the stage take 42 characters. The card fills the next 11, so
        // the class starts at 53; once the card column is dropped, the class moves up to 42.
        const int stageColumns = 4 + 25 + 6 + 7;
        QCOMPARE(anna.mid(stageColumns, 11), QStringLiteral("  123456   "));
        QCOMPARE(anna.mid(stageColumns + 11, 6), QStringLiteral(" H21  "));
        QVERIFY(out.at(4).startsWith(QStringLiteral("  2 Dora")));
        QVERIFY(out.at(4).mid(stageColumns).trimmed().isEmpty());

        ReportOptions.ClubCards = false;
        ReportOptions.ClubStartNumbers = true;
        clubList(1);
        QCOMPARE(ClubListCardsMode, 0);
        QCOMPARE(ClubListStartNoMode, 1);
        out = clubList(0);
        QCOMPARE(out.at(3).mid(stageColumns, 6), QStringLiteral(" H21  "));
        QVERIFY(!out.at(3).contains(QStringLiteral("123456")));
    }

    // A slash in the short name becomes an underscore, an empty short name gives -x-, and two dots
    // become two underscores instead of naming the parent folder. Anna is the only runner, so two
    // of the three files are written for clubs without runners.
    void mailWritesOneFilePerClub()
    {
        setup(1);
        const qint32 cze = m_fx->event->AddClub(QStringLiteral("CZE"), QStringLiteral("Czechia"));
        m_fx->event->AddClub(QStringLiteral("a/b"), QStringLiteral("Slash club"));
        m_fx->event->AddClub(QString(), QStringLiteral("No short name"));
        runner(QStringLiteral("Anna"), 0, false);
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                          [&](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(cze)); });
        QStringList clubs = {QStringLiteral("CZE"), QString(), QStringLiteral("a/b")};
        // The whole folder is compared below, so a file left from an earlier mailing would fail
        // the test.
        QDir(GetMailFolder()).removeRecursively();
        ClubStartListReport(rkNone, 0, clubs, true);
        const QDir mail(GetMailFolder());
        QCOMPARE(mail.entryList(QDir::Files, QDir::Name),
                 QStringList({QStringLiteral("-x-.TXT"), QStringLiteral("CZE.TXT"), QStringLiteral("a_b.TXT")}));
        QFile f(mail.filePath(QStringLiteral("CZE.TXT")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The mail file starts at the first runner, without the blank line, heading and dashes
        // that open the printed list.
        QVERIFY(f.readAll().startsWith("  1 Anna"));
        QCOMPARE(ClubMailFileName(QStringLiteral("..")), QStringLiteral("__.TXT"));
    }

    // Two clubs of one short name (an event from before short names were
    // kept apart): each has a list and a mail file of its own, with its own
    // runners only.
    void clubsOfOneShortNameStayApart()
    {
        setup(1);
        const qint32 brno = m_fx->event->AddClub(QStringLiteral("Orienteeri"), QStringLiteral("Orienteering Club Brno"));
        const qint32 praha = m_fx->event->AddClub(QStringLiteral("Orienteeri"), QStringLiteral("Orienteering Club Praha"));
        for (const auto &[name, club] : {std::pair{QStringLiteral("Anna Brno"), brno}, {QStringLiteral("Petr Praha"), praha}}) {
            runner(name, 0, false);
            // A structured binding cannot be captured by a lambda before C++20, so the id goes
            // through a plain variable.
            const qint32 id = club;
            m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                              [id](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(id)); });
        }
        // One short name is asked for and two lists come back, told apart by the full club names.
        // The position of each runner relative to the second heading shows which list the runner
        // is in.
        const QStringList list = clubList(0, {QStringLiteral("Orienteeri")});
        const QString text = list.join(QLatin1Char('\n'));
        const qsizetype first = text.indexOf(QStringLiteral("Orienteering Club Brno"));
        const qsizetype second = text.indexOf(QStringLiteral("Orienteering Club Praha"));
        QVERIFY2(first >= 0 && second > first, qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("Anna Brno")), 1);
        QVERIFY(text.indexOf(QStringLiteral("Anna Brno")) < second);
        QVERIFY(text.indexOf(QStringLiteral("Petr Praha")) > second);

        QStringList clubs = {QStringLiteral("Orienteeri")};
        QDir(GetMailFolder()).removeRecursively();
        ClubStartListReport(rkNone, 0, clubs, true);
        // A short name shared by clubs gets the club id added, so id 2 would give
        // Orienteeri-2.TXT. With the short name alone both clubs would have the same file.
        const QHash<qint32, QString> files = ClubMailFileNames();
        QCOMPARE(files.value(brno), QStringLiteral("Orienteeri-%1.TXT").arg(brno));
        QCOMPARE(files.value(praha), QStringLiteral("Orienteeri-%1.TXT").arg(praha));
        // Gives empty text when the file cannot be opened. A check that a name is absent would
        // pass on that too, so each file is also checked for the name it must hold.
        const auto mailed = [](const QString &file) {
            QFile f(GetMailFolder() + QLatin1Char('/') + file);
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        };
        QVERIFY(mailed(files.value(brno)).contains(QStringLiteral("Anna Brno")));
        QVERIFY(!mailed(files.value(brno)).contains(QStringLiteral("Petr Praha")));
        QVERIFY(mailed(files.value(praha)).contains(QStringLiteral("Petr Praha")));
        QVERIFY(!mailed(files.value(praha)).contains(QStringLiteral("Anna Brno")));
    }

    // A club's mail file that cannot be written whole on a full disk ends
    // the list with the file and the cause, and keeps the file mailed before.
    void mailOnFullDisk()
    {
        setup(1);
        const qint32 cze = m_fx->event->AddClub(QStringLiteral("CZE"), QStringLiteral("Czechia"));
        runner(QStringLiteral("Anna"), 0, false);
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                          [&](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(cze)); });
        test::TFullDisk disk(GetMailFolder());
        QStringList clubs = {QStringLiteral("CZE")};
        // This mailing has room on the disk and leaves a file to compare with. Bert is added after
        // it, so a newly written file would differ, and equal bytes at the end mean the old one
        // was kept.
        ClubStartListReport(rkNone, 0, clubs, true);
        const QString file = disk.Folder() + QStringLiteral("/CZE.TXT");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        runner(QStringLiteral("Bert"), 0, false);
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                          [&](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(cze)); });
        QVERIFY(disk.Fill());
        QString error;
        try {
            ClubStartListReport(rkNone, 0, clubs, true);
        } catch (const EInOutError &e) {
            error = e.message();
        }
        // The disk is freed before the checks, as a failing check returns from the test at once
        // and would skip a later call.
        disk.Free();
        QVERIFY2(error.contains(file) && error.contains(disk.Cause()), qPrintable(error));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Hidden files are listed as well, so a partly written file left beside the old one would
        // show up.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("CZE.TXT")});
    }

    // The starts are entered out of order and come back by minute. Minute 60 is 11:00:00, and
    // minute 62 has a heading although nobody starts in it. The start of 32000 prints neither
    // minute nor clock and comes last.
    void starterListHeadsEveryMinute()
    {
        setup(1);
        const double starts[] = {61.30, 60.00, 63.10, 32000};
        const char *names[] = {"Bert", "Anna", "Cora", "Dino"};
        for (int i = 0; i < 4; ++i) {
            const qint32 run = runner(QString::fromLatin1(names[i]), 0, false);
            m_fx->event->Edit(rkRun, run, [&](quint8 *r) { SetStart(r, starts[i]); });
        }
        const QStringList out =
            RunReportToFile(QStringLiteral("starter.txt"), [](TReportKind k) { StarterStartListReport(k, 0); });
        const QString dashes(63, QLatin1Char('-'));
        auto heading = [&](int m, const char *clock) {
            return QStringLiteral("<B>Start time: %1  %2 ").arg(m).arg(QLatin1String(clock)) + dashes;
        };
        QStringList headings;
        for (const QString &l : out)
            if (l.startsWith(QStringLiteral("<B>")))
                headings << l;
        QCOMPARE(headings, QStringList({heading(60, "11:00:00"), heading(61, "11:01:00"), heading(62, "11:02:00"),
                                        heading(63, "11:03:00"), QStringLiteral("<B>Start time: ") + Spaces(11) + dashes}));
        QVERIFY(out.at(out.indexOf(heading(61, "11:01:00")) + 1).startsWith(QStringLiteral("   1 H21   ")));
        QVERIFY(out.at(out.size() - 3).contains(QStringLiteral("Dino")));
        QCOMPARE(out.last(), QStringLiteral("Total: 4"));
    }

    // The start place is kept in the course, so a class is listed at the start of its course.
    // H21's course is moved to start 3 and D10 runs another course, so Anna is listed and Kid is
    // not.
    void starterListOfOneStart()
    {
        setup(1);
        const qint32 other = test::TCourseBuilder(QStringLiteral("B")).Codes({1, 31, 100}).Append();
        m_fx->event->Edit(rkCourse, m_fx->course, [](quint8 *c) { SetU16(c, CourseField::StartPlace, 3); });
        const qint32 d10 = m_fx->event->AddClass(QStringLiteral("D10"), other);
        runner(QStringLiteral("Anna"), 0, false);
        m_fx->Runner(QStringLiteral("Kid"), d10, 32000);
        StarterStartListReport(rkViewer, 3);
        const TReportShow &shown = LastReportShown();
        QCOMPARE(shown.Caption, QStringLiteral("Start list for start - Start 3"));
        QVERIFY(shown.Lines.join(QLatin1Char('\n')).contains(QStringLiteral("Anna")));
        QVERIFY(!shown.Lines.join(QLatin1Char('\n')).contains(QStringLiteral("Kid")));
    }

    // The starter's and the e-card start list give the page their widest
    // line (a long name, club, class and course), which the printed page
    // then holds: no line runs past the width the viewer fits.
    void startListsFitTheirLines_data()
    {
        QTest::addColumn<int>("list");
        QTest::newRow("for the start") << 0;
        QTest::newRow("by e-cards") << 1;
    }
    void startListsFitTheirLines()
    {
        QFETCH(int, list);
        setup(1);
        EventBuf[EventField::EventClassLength] = 30;
        m_fx->event->Edit(rkClub, m_fx->club, [](quint8 *c) {
            SetText(c, ClubField::ShortName, 10, QStringLiteral("OK SKALNÍK"));
        });
        m_fx->event->Edit(rkCourse, m_fx->course, [](quint8 *c) {
            SetText(c, CourseField::Name, 30, QStringLiteral("Long course of the middle race"));
        });
        m_fx->event->EditClass(m_h21, [](quint8 *c) { SetText(c, ClassField::Name, 30, QStringLiteral("Men Elite Open Long Distance 21")); });
        const qint32 run = runner(QStringLiteral("Maximilian Alexander Vandenberghe-Kowals"), 2090123, false);
        m_fx->event->Edit(rkRun, run, [](quint8 *r) {
            SetStart(r, 61.30);
            SetText(r, RunField::StartNo, 8, QStringLiteral("1234"));
        });
        // The option must be in the ini file before the report runs; it is set to have the course
        // in the starter's lines as well.
        IniFile(UserIniPath()).WriteBool(QStringLiteral("Options"), QStringLiteral("StarterListCourse"), true);
        if (list == 0)
            StarterStartListReport(rkViewer, 0);
        else
            ECardStartListReport(rkViewer);
        const TReportShow &shown = LastReportShown();
        const QString all = shown.Lines.join(QLatin1Char('\n'));
        // With an empty list the loop below would have nothing to measure and would pass.
        QVERIFY2(all.contains(QStringLiteral("Vandenberghe-Kowals")), qPrintable(all));
        for (const QString &line : shown.Lines) {
            // A styled line begins with a mark of three characters that takes no room on the page,
            // so 60 characters count as 57.
            const int width = int(line.size()) - (LineStyleOf(line) == lsPlain ? 0 : 3);
            QVERIFY2(width <= shown.CharsPerLine, qPrintable(QString::number(shown.CharsPerLine) + ": " + line));
        }
        QVERIFY(shown.CharsPerLine <= MaxCharsPerLine);
    }

    // The list is sorted by card number and a missing card is stored as 0, which gives Bert 0,
    // Cora 300, Anna 500. With rented cards only, Cora alone remains.
    void eCardListPutsNoCardFirst()
    {
        setup(1);
        runner(QStringLiteral("Anna"), 500, false);
        runner(QStringLiteral("Bert"), 0, false);
        runner(QStringLiteral("Cora"), 300, true);
        QStringList out = RunReportToFile(QStringLiteral("cards.txt"), [](TReportKind k) { ECardStartListReport(k); });
        QCOMPARE(out.size(), 5);
        QVERIFY(out.at(0).contains(QStringLiteral("Bert")));
        QCOMPARE(out.at(1).mid(5, 30).trimmed(), QStringLiteral("H21"));
        QVERIFY(out.at(1).contains(QStringLiteral("Cora")));
        QVERIFY(out.at(1).contains(QStringLiteral("     300")));
        QCOMPARE(out.last(), QStringLiteral("Total:3"));
        ReportOptions.ECardsLentOnly = true;
        out = RunReportToFile(QStringLiteral("cards.txt"), [](TReportKind k) { ECardStartListReport(k); });
        QCOMPARE(out.last(), QStringLiteral("Total:1"));
    }
};

// The class is declared in a source file, so its .moc file has to be included after it; otherwise
// the meta-object through which Qt Test finds the slots is not defined.
VESK_TEST(TestClubLists)
#include "tst_ClubLists.moc"
