/*
 * Checks the parts that the reports share: sorted key lists, class lists, text routines, the
 * search for closed classes and the loading of column templates. The tests fill a fresh fixture
 * with classes and runners and then call the routines directly, or run a whole class list where
 * the template has to show in the output. Much passes through globals: LoadRecord fills ClassBuf,
 * LoadReportFormat fills ReportLayout, and EventBuf turns templates on. The class record is
 * therefore loaded before the format.
 */
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/EventReportFields.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/ReportDriver.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;

namespace {
// Creates missing parent folders first, because QFile::open does not. If the open fails, QVERIFY
// records it and returns before the write.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestReportCore : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;

private slots:
    void init() { m_fx = std::make_unique<test::TResultFixture>(); }
    void cleanup() { m_fx.reset(); }

    void sortedListsFollowTheLocaleWithoutDuplicates()
    {
        TSortedKeyList list;
        QVERIFY(list.Add(QStringLiteral("b")));
        QVERIFY(list.Add(QStringLiteral("A")));
        // The first spelling stays: the list keeps "A" and refuses "a".
        QVERIFY(!list.Add(QStringLiteral("a"))); // equal regardless of case: kept once
        QVERIFY(list.Add(QStringLiteral(" 9")));
        QVERIFY(list.Add(QStringLiteral("10")));
        QVERIFY(list.Add(QStringLiteral("9")));
        // Keys compare as text, so "10" comes before "9", and the leading blank makes " 9" a key
        // of its own, sorted first.
        QCOMPARE(list.Items(), QStringList({" 9", "10", "9", "A", "b"}));
    }

    // H21 is also the beginning of H21A, so a plain prefix search would return four entries for it
    // instead of three.
    void keysOfAClassStopBeforeTheNextClass()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"));
        const qint32 h21a = m_fx->Class(QStringLiteral("H21A"));
        m_fx->Runner(QStringLiteral("A"), h21a, 40.00);
        m_fx->Runner(QStringLiteral("B"), h21, 45.00);
        // Id of runner B, the first of the two with 45.00, kept because the next Runner() call
        // replaces it.
        const qint32 c = m_fx->lastCompetitor;
        m_fx->Runner(QStringLiteral("C"), h21, 45.00);
        m_fx->Runner(QStringLiteral("D"), h21, 44.00);
        TSortedKeyList keys;
        int counter = 0;
        BuildCompetitorList(0, 1, 0, nullptr, counter, false, 1, 1, keys);
        QCOMPARE(keys.Count(), 4);
        // In a key the class name fills the first 30 characters, the result the next 10 and the
        // competitor id the 5 after that.
        const QStringList entries = GetClassEntries(keys, QStringLiteral("H21"), 30);
        QCOMPARE(entries.size(), 3);
        // Equal results keep the order of the identifiers in 41-45.
        QCOMPARE(entries.at(1).mid(40, 5).trimmed().toInt(), c);
        // D was added last but has the best time in H21, 44.00, and so leads the entries.
        QCOMPARE(entries.at(0).mid(30, 10), QStringLiteral("     44.00"));
        QCOMPARE(GetClassEntries(keys, QStringLiteral("H21A"), 30).size(), 1);

        TSortedKeyList runs;
        BuildRunList(2, 1, 0, 0, runs, 1, counter, nullptr);
        QCOMPARE(runs.Count(), 4);
        QCOMPARE(runs.At(0).left(3), QStringLiteral("  1"));
        // The counter is expected at 4, the number of runs, and not at 8, although the competitor
        // list used the same variable before.
        QCOMPARE(counter, 4);
    }

    void printGroupsListAsText()
    {
        for (const int g : {1, 2, 10}) {
            const qint32 id = m_fx->Class(QStringLiteral("K%1").arg(g));
            m_fx->event->Edit(rkClass, id, [g](quint8 *c) { SetU16(c, ClassField::PrintGroup, quint16(g)); });
        }
        // The group numbers sort as text, which puts 10 between 1 and 2, the same order as the
        // class names K1, K10, K2 below.
        QCOMPARE(GetClassList(1, 1, 5), QStringList({"1", "10", "2"}));
        QCOMPARE(GetClassList(1, 0, 0), QStringList({"K1", "K10", "K2"}));
        QCOMPARE(GetClassList(2, 0, 0), QStringList({"OLG"}));
    }

    void textRoutines()
    {
        // The character at a break is written twice, as the last of one line and the first of the
        // next. The 200 characters become lines of 80, 81 and 41: positions 1-80, 80-160 and
        // 160-200.
        ReportLayout.LineBreaks = {80, 160};
        const QString text = [] {
            QString s;
            for (int i = 1; i <= 200; ++i)
                s += QChar(u'0' + i % 10);
            return s;
        }();
        int count = 0;
        std::unique_ptr<QStringList> lines;
        // Has to run before WriteTemplateLine, which adds to the list held in lines.
        BeginReport(rkViewer, count, lines);
        WriteTemplateLine(lines, text, count, rkViewer);
        QCOMPARE(*lines, QStringList({text.mid(0, 80), text.mid(79, 81), text.mid(159)}));
        lines.reset();

        // Ten characters of the name are enough for the full town name. A complete name stays as
        // it is, and the comparison minds upper and lower case.
        QCOMPARE(ExpandTownName(QStringLiteral("Mettmenste")), QStringLiteral("Mettmenstetten"));
        QCOMPARE(ExpandTownName(QStringLiteral("Mettmenstetten")), QStringLiteral("Mettmenstetten"));
        QCOMPARE(ExpandTownName(QStringLiteral("mettmenste")), QStringLiteral("mettmenste"));
        TPackedTime t;
        RealToPackedTime(t, 125.07);
        // 125.07 is 125 minutes and 7 seconds, hence two hours, five minutes and seven seconds.
        // NoTime gives blanks of the same width, so columns stay aligned.
        QCOMPARE(ClockTimeText(t), QStringLiteral("02:05:07"));
        QCOMPARE(ClockTimeText(NoTime), QString(8, QLatin1Char(' ')));
        // The expected value is a fixed moment, so this passes only while the program's clock is
        // held at it.
        QCOMPARE(UnixMillisecondsNow(), QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    }

    void closedClassesAreFoundOnce()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"), 60.00);
        const qint32 d21 = m_fx->Class(QStringLiteral("D21"), 110.00);
        for (const double t : {40.00, 42.00, 45.00, 50.00})
            m_fx->Runner(QStringLiteral("H"), h21, t);
        for (const double t : {40.00, 42.00, 45.00})
            m_fx->Runner(QStringLiteral("D"), d21, t); // last start 110.00: not closed yet
        // The first call reports H21 and sets its closed flag, so the same call then finds
        // nothing. With true as the second argument a class already flagged is returned again.
        QCOMPARE(FindClosedClasses(false, false), QStringList({"H21"}));
        // ClassBuf may hold another class after the search, so H21 is loaded before its flag is
        // read.
        LoadRecord(rkClass, h21);
        QCOMPARE(ClassBuf[ClassField::ResultsClosed(1)], quint8(1));
        QCOMPARE(FindClosedClasses(false, false), QStringList());
        QCOMPARE(FindClosedClasses(false, true), QStringList({"H21"}));
    }

    void templatesSetTheirColumns()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"));
        writeFile(GetReportsFolder() + QStringLiteral("/Results.VRE"),
                  "<veskreport width=\"120\"><header><text>My header</text></header>"
                  "<body><lineBreaks><lineBreak>80</lineBreak><lineBreak>160</lineBreak></lineBreaks>"
                  "<template>|</template></body>"
                  "<order col=\"2\"></order><CompName col=\"8\"></CompName>"
                  "<RunResult stage=\"2\" col=\"50\"></RunResult><RunPlace col=\"70\"></RunPlace></veskreport>");
        // The format depends on the class in ClassBuf, which can name its own template.
        LoadRecord(rkClass, h21);
        LoadReportFormat(1, 0);
        QCOMPARE(ReportLayout.Width, 120);
        QCOMPARE(ReportLayout.HeaderText, QStringLiteral("My header"));
        QCOMPARE(ReportLayout.LineBreaks, std::vector<int>({80, 160}));
        QCOMPARE(ReportLayout.BodyTemplate, QStringLiteral("|"));
        QCOMPARE(ReportLayout.order, qint16(2));
        QCOMPARE(ReportLayout.RunResult[2], qint16(50));
        // An element with a stage sets that stage alone: RunResult has 50 for stage 2 and stays 0
        // for stage 1. RunPlace carries no stage and gets column 70 for stage 1 as well as stage
        // 10.
        QCOMPARE(ReportLayout.RunResult[1], qint16(0));
        QCOMPARE(ReportLayout.RunPlace[1], qint16(70));
        QCOMPARE(ReportLayout.RunPlace[10], qint16(70));

        // The list writes the header above the class.
        m_fx->Runner(QStringLiteral("Runner One"), h21, 45.00);
        EventBuf[EventField::UseReportTemplate] = 1;
        QStringList classes{QStringLiteral("H21")};
        const QStringList out = RunReportToFile(QStringLiteral("t.txt"), [&](TReportKind k) {
            ClassListReport(k, 0, 1, 0, classes, false);
        });
        const int h = int(out.indexOf(QStringLiteral("<I>My header")));
        QVERIFY(h > 0);
        QCOMPARE(out.at(h + 1), QString());
        // Columns count from 1: the body template puts "|" in column 1, the order takes columns 2
        // to 4 and the name begins in column 8. The header is followed by one empty line.
        QCOMPARE(out.at(h + 2).left(16), QStringLiteral("|  1>  Runner On"));
    }

    void templateFallsBackAndMendsWidth()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"));
        LoadRecord(rkClass, h21);
        QTemporaryDir program;
        // The program folder comes from the environment of the whole process, so the old value is
        // kept and put back at the end.
        const QByteArray oldProgram = qgetenv("VESK_PROGRAM_FOLDER");
        qputenv("VESK_PROGRAM_FOLDER", program.path().toLocal8Bit());
        const QString formats = program.path() + QStringLiteral("/Templates/Formats");
        // Nothing anywhere: the defaults.
        LoadReportFormat(1, 0);
        QCOMPARE(ReportLayout.Width, 100);
        // Column 0 means that the template places no such column.
        QCOMPARE(ReportLayout.CompName, qint16(0));
        writeFile(formats + QStringLiteral("/DEFAULT.VRE"), "<veskreport width=\"90\"><body></body><CompName col=\"3\"></CompName></veskreport>");
        LoadReportFormat(1, 0);
        QCOMPARE(ReportLayout.Width, 90);
        // No width: lines keep the default 100 characters.
        writeFile(formats + QStringLiteral("/Results.VRE"), "<veskreport><body></body><CompName col=\"4\"></CompName></veskreport>");
        // Results.VRE now wins over DEFAULT.VRE and replaces it completely: the width goes back to
        // 100 and does not stay at 90.
        LoadReportFormat(1, 0);
        QCOMPARE(ReportLayout.Width, 100);
        QCOMPARE(ReportLayout.CompName, qint16(4));
        QString line;
        TemplateCompetitorColumns(line, true);
        QCOMPARE(line.size(), 100);
        // A name from the class record reaches no other folder.
        m_fx->event->Edit(rkClass, h21, [](quint8 *c) { SetText(c, ClassField::ResultsTemplate, 20, QStringLiteral("../Results")); });
        LoadReportFormat(1, 0);
        // Column 3 can only come from DEFAULT.VRE, as Results.VRE has 4; a name with a folder part
        // thus leads to the default.
        QCOMPARE(ReportLayout.CompName, qint16(3)); // DEFAULT.VRE
        qputenv("VESK_PROGRAM_FOLDER", oldProgram);
    }

    // CompName lacks its column and RunResult has a stage that is no number. Both are named in a
    // single message together with the file, and the list is still written with the intact order
    // column.
    void brokenElementIsNamedAndTheListCloses()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"));
        m_fx->Runner(QStringLiteral("Runner One"), h21, 45.00);
        writeFile(GetReportsFolder() + QStringLiteral("/Results.VRE"),
                  "<veskreport width=\"60\"><body></body><order col=\"1\"></order><CompName/>"
                  "<RunResult stage=\"x\" col=\"30\"></RunResult></veskreport>");
        EventBuf[EventField::UseReportTemplate] = 1;
        QStringList classes{QStringLiteral("H21")};
        int progressStops = 0;
        // Counts the stop events, since the comparison adds 1 when true and 0 otherwise.
        const ProgressDisplay old = SetProgressDisplay([&](TProgressEvent e, const QString &, int) {
            progressStops += e == TProgressEvent::Stop;
        });
        // Through the viewer: the error box is not answered by the self-test road.
        ClassListReport(rkViewer, 0, 1, 0, classes, false);
        const QStringList out = LastReportShown().Lines;
        // The callback refers to the local counter, so the old display is put back before any
        // check can leave the function.
        SetProgressDisplay(old);
        QCOMPARE(m_fx->event->Messages.size(), 1);
        QVERIFY(m_fx->event->Messages.first().contains(QStringLiteral("Results.VRE")));
        QVERIFY(m_fx->event->Messages.first().contains(QStringLiteral("CompName")));
        QVERIFY(m_fx->event->Messages.first().contains(QStringLiteral("RunResult")));
        QVERIFY(progressStops >= 1);
        QVERIFY(!ReportFileOpen());
        // The order number in column 1 shows that the runner was printed despite the two bad
        // elements.
        QVERIFY(out.last().startsWith(QStringLiteral("  1")));
    }
};

VESK_TEST(TestReportCore)
#include "tst_ReportCore.moc"
