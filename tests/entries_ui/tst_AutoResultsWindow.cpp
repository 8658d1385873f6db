#include "MessageRecorder.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "ViewFixture.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/EventFields.h"
#include "entries/ui/AutoResultsWindow.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ReportDialogs.h"
#include "reports/ui/RepoView.h"
#include "foundation/FoundationPorts.h"
#include "reports/ReportsPorts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace vesk;

// The window on the last stage of a two-stage event: H21 and D21 run alone,
// R is a relay class.
class TestAutoResultsWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    qint32 m_h21 = 0, m_d21 = 0, m_relay = 0;
    std::vector<TReportShow> m_printed;
    QList<QStringList> m_relayPrinted;
    ReportViewerHook m_oldViewer;

    void setFinished(qint32 cls, int count)
    {
        m_fx->event->Edit(rkClass, cls, [count](quint8 *c) { c[ClassField::ReadoutCount(2)] = quint8(count); });
    }
    // The fixture's day, 2026-06-01.
    static void setClock(int h, int m, int day = 1)
    {
        FoundationPorts.ClockNow = [h, m, day] { return QDateTime(QDate(2026, 6, day), QTime(h, m), QTimeZone::utc()); };
    }
    static QString stateFile() { return AutoResultsStateFile(2, QDate(2026, 6, 1)); }
    static QStringList stateLines()
    {
        QStringList lines;
        LoadAutoResultsState(stateFile(), lines);
        return lines;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>(2);
        SetU16(EventBuf, EventField::StageCount, 2);
        CurrentStage = 2;
        m_h21 = m_fx->Class(QStringLiteral("H21"));
        m_d21 = m_fx->Class(QStringLiteral("D21"));
        const qint32 relayCourse = test::TCourseBuilder(QStringLiteral("R"), 2).Start(1).Common(31).Finish(100).Append();
        m_relay = m_fx->event->AddClass(QStringLiteral("R"), relayCourse);
        m_fx->event->Edit(rkClass, m_relay, [](quint8 *c) { SetU16(c, ClassField::StageSet, 0xFFFF); });
        for (const char *name : {"Anna", "Bert", "Cora"})
            m_fx->Runner(QLatin1String(name), m_h21, 40.00, 2);
        m_fx->Runner(QStringLiteral("Dana"), m_d21, 50.00, 2);
        // One prize place: a list of the prize winners would hold Anna only.
        m_fx->event->Edit(rkClass, m_h21, [](quint8 *c) { SetU16(c, ClassField::AwardCertificates, 1); });
        setFinished(m_h21, 5);
        setFinished(m_d21, 1);
        setFinished(m_relay, 3);
        m_printed.clear();
        m_relayPrinted.clear();
        m_oldViewer = SetReportViewer([this](const TReportShow &r) { m_printed.push_back(r); });
        ReportsPorts.RelayResultsPrint = [this](const QStringList &classes) { m_relayPrinted << classes; };
    }
    void cleanup()
    {
        SetReportViewer(m_oldViewer);
        ReportsPorts = TReportsPorts{};
        m_fx.reset();
    }

    // The first opening takes today's counts as printed; due classes print
    // on one printout, each on its own page with all runners, total
    // results on the last stage, relay classes as relay results, and the
    // user's report options stay as they were.
    void firstOpeningThenDueClassesPrint()
    {
        ReportOptions.PeopleRange = 1;
        ReportOptions.NewPages = false;
        setClock(10, 0);
        auto *w = new TFCilVysl;
        QVERIFY(w->StateFile().endsWith(QStringLiteral("/res2-2026-06-01.dat")));
        QCOMPARE(w->cbResults->currentText(), QStringLiteral("Total"));
        QVERIFY(!w->cbResults->isHidden());
        QVERIFY(m_printed.empty());
        QCOMPARE(w->Table.Rows.at(0).Finished, 5);

        setFinished(m_h21, 15);
        setFinished(m_d21, 12);
        setFinished(m_relay, 12); // 9 new: not yet
        setClock(10, 1);
        w->Timer1Timer();
        QCOMPARE(m_printed.size(), size_t(1));
        const TReportShow &print = m_printed.front();
        QCOMPARE(print.Kind, rkPrint);
        QVERIFY(print.Caption.contains(QStringLiteral("total class results")));
        const QString text = print.Lines.join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("Bert")) && text.contains(QStringLiteral("Cora")));
        QVERIFY(text.indexOf(QStringLiteral("<FF>")) > text.indexOf(QStringLiteral("Anna")));
        QVERIFY(m_relayPrinted.isEmpty());
        QCOMPARE(ReportOptions.PeopleRange, 1);
        QVERIFY(!ReportOptions.NewPages);
        // Written at once, not only at closing.
        QCOMPARE(stateLines(), QStringList({"H21;15;10:01:00;1;", "D21;12;10:01:00;1;", "R;3;10:00:00;0;"}));
        QCOMPARE(w->lbPages->text(), QStringLiteral("Pages: 2"));

        // On the printer: one page for each class.
        if (test::havePdfTools()) {
            const QString pdf = m_fx->folders->root() + QStringLiteral("/auto.pdf");
            test::printToPdf(pdf);
            ShowReport(print);
            QCOMPARE(test::pdfPages(pdf), 2);
        }

        setFinished(m_relay, 13);
        setClock(10, 2);
        w->Timer1Timer();
        QCOMPARE(m_relayPrinted, QList<QStringList>({{QStringLiteral("R")}}));
        QCOMPARE(m_printed.size(), size_t(1));
        w->close();
        QCOMPARE(stateLines().last(), QStringLiteral("R;13;10:02:00;1;"));
    }

    // Reopening on the same stage and day restores the table by class name;
    // a class added since gets its own row.
    void reopeningRestoresTheTable()
    {
        QVERIFY(QDir().mkpath(QFileInfo(stateFile()).path()));
        QFile f(stateFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("D21;4;09:30:00;3;\nGone;7;09:00:00;1;\n");
        f.close();
        auto *w = new TFCilVysl;
        QCOMPARE(w->Table.Rows.size(), size_t(3));
        QCOMPARE(w->Table.Rows.at(1).ClassName, QStringLiteral("D21"));
        QCOMPARE(w->Table.Rows.at(1).Pages, 3);
        QCOMPARE(w->Table.Rows.at(0).Finished, 5);
        QCOMPARE(w->lbPages->text(), QStringLiteral("Pages: 3"));
        w->close();
        QCOMPARE(stateLines(), QStringList({"H21;5;;0;", "D21;4;09:30:00;3;", "R;3;;0;"}));
        // The next day starts anew from the counts of now.
        setClock(8, 0, 2);
        w = new TFCilVysl;
        QCOMPARE(w->Table.StateLines(), QStringList({"H21;5;08:00:00;0;", "D21;1;08:00:00;0;", "R;3;08:00:00;0;"}));
        w->close();
    }

    // A printer that cannot start: the check says so in the window's status
    // and log, without a box, and the class stays due; the next check
    // prints it once the printer works.
    void aPrinterThatCannotStart()
    {
        setClock(10, 0);
        auto *w = new TFCilVysl;
        SetReportViewer([](const TReportShow &r) { ShowReport(r); });
        test::printToPdf(m_fx->folders->root() + QStringLiteral("/no/such/folder/auto.pdf"));
        test::MessageRecorder boxes;
        setFinished(m_h21, 15);
        setClock(10, 1);
        w->Timer1Timer();
        QVERIFY2(boxes.shown.empty(), qPrintable(boxes.texts().join('|')));
        QVERIFY2(w->lbInfo->text().startsWith(QStringLiteral("Printing the results of H21 failed: Printing cannot start")),
                 qPrintable(w->lbInfo->text()));
        QCOMPARE(w->ListLog->count(), 1);
        QVERIFY(w->ListLog->item(0)->text().contains(QStringLiteral("failed")));
        QCOMPARE(w->Table.StateLines().first(), QStringLiteral("H21;5;10:00:00;0;"));

        const QString pdf = m_fx->folders->root() + QStringLiteral("/auto.pdf");
        test::printToPdf(pdf);
        setClock(10, 2);
        w->Timer1Timer();
        QCOMPARE(w->lbInfo->text(), QStringLiteral("Printed: H21"));
        QCOMPARE(w->Table.StateLines().first(), QStringLiteral("H21;15;10:02:00;1;"));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(stateLines().first(), QStringLiteral("H21;15;10:02:00;1;"));
        QVERIFY(boxes.shown.empty());
        w->close();
    }

    // The checks write the table without a box: a failure goes into the
    // status and the log, and the next check writes it again. Closing the
    // window, which the user does, says it in a box.
    void aFailingWriteIsReported()
    {
        QVERIFY(QDir().mkpath(stateFile())); // a folder where the file should be
        test::MessageRecorder messages;
        setClock(10, 0);
        auto *w = new TFCilVysl;
        setFinished(m_h21, 15);
        setClock(10, 1);
        w->Timer1Timer();
        QCOMPARE(m_printed.size(), size_t(1));
        QVERIFY(messages.shown.empty());
        QVERIFY2(w->lbInfo->text().contains(stateFile()) && w->lbInfo->text().endsWith(QStringLiteral("It is tried again at the next check.")),
                 qPrintable(w->lbInfo->text()));
        setClock(10, 2);
        w->Timer1Timer();
        QCOMPARE(w->ListLog->count(), 3); // printed, not saved, not saved again
        QVERIFY(messages.shown.empty());
        QVERIFY(QDir().rmdir(stateFile()));
        setClock(10, 3);
        w->Timer1Timer();
        QCOMPARE(stateLines().first(), QStringLiteral("H21;15;10:01:00;1;"));

        QVERIFY(QFile::remove(stateFile()) && QDir().mkpath(stateFile()));
        w->close();
        QCOMPARE(messages.shown.size(), size_t(1));
        QVERIFY(messages.texts().first().contains(stateFile()));
        QCOMPARE(messages.shown.front().type, mtError);
    }
};

VESK_TEST(TestAutoResultsWindow)
#include "tst_AutoResultsWindow.moc"
