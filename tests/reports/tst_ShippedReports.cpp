// The report and award templates shipped beside the program, read where the
// first start copies them.
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/fields/EventReportFields.h"
#include "foundation/Folders.h"
#include "foundation/VeskConfig.h"
#include "reportcore/ReportCore.h"
#include "reports/Awards.h"
#include "reports/ClassLists.h"
#include "reports/ReportDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace vesk;

namespace {
// VESK_BIN_DIR is a string literal set by the build and is joined to the path at compile time. The
// name is relative to the Templates folder.
QString Shipped(const QString &name) { return QStringLiteral(VESK_BIN_DIR "/Templates/") + name; }
} // namespace

class TestShippedReports : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;

private slots:
    // Gives each test its own copy of the report templates in the reports folder of the fixture.
    // QFile::copy doesn't overwrite, so the folder must not yet hold files of these names.
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        QDir().mkpath(GetReportsFolder());
        const QDir shipped(Shipped(QStringLiteral("Reports")));
        for (const QString &name : shipped.entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), GetReportsFolder() + QLatin1Char('/') + name));
    }
    void cleanup() { m_fx.reset(); }

    // Each template a new class names is shipped and read without a broken element.
    void everyClassTemplateLoads()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"));
        // kind and total are the arguments of LoadReportFormat, and file is the template they
        // should lead to. team marks the relay templates, which are checked for a team name column
        // instead of a competitor's.
        const struct { int kind, total; const char *file; bool team; } cases[] = {
            {0, 0, "StartList", false},     {0, 1, "StartListTotal", false}, {1, 0, "Results", false},
            {1, 1, "ResultsTotal", false},  {2, 0, "StartListRelay", true},  {3, 0, "ResultsRelay", true},
        };
        for (const auto &c : cases) {
            QFile f(Shipped(QStringLiteral("Reports/%1.VRE").arg(QLatin1String(c.file))));
            QVERIFY2(f.open(QIODevice::ReadOnly), c.file);
            // Takes the width straight from the text of the shipped file, apart from the loader,
            // to have something to compare with. Without a match it is 0.
            const int width = QRegularExpression(QStringLiteral("<veskreport width=\"(\\d+)\""))
                                  .match(QString::fromLatin1(f.readAll())).captured(1).toInt();
            // LoadReportFormat isn't told the class, so the record that names the templates has to
            // be loaded first.
            LoadRecord(rkClass, h21);
            LoadReportFormat(c.kind, c.total);
            QCOMPARE(ReportLayout.Width, width); // this file, not the fallback
            QVERIFY2(c.team ? ReportLayout.TeamName > 0 : ReportLayout.CompName > 0, c.file);
        }
        QCOMPARE(m_fx->event->Messages, QStringList());
    }

    // The shipped results template lays out a class list.
    void resultsListUsesTheTemplate()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"));
        m_fx->Runner(QStringLiteral("Runner One"), h21, 45.00);
        m_fx->Runner(QStringLiteral("Runner Two"), h21, 47.30);
        // Set in the event buffer before the report runs, so that the list is laid out by the
        // template.
        EventBuf[EventField::UseReportTemplate] = 1;
        QStringList classes{QStringLiteral("H21")};
        const QStringList out = RunReportToFile(QStringLiteral("t.txt"), [&](TReportKind k) {
            ClassListReport(k, 0, 1, 0, classes, false);
        });
        // value(0) gives an empty string when no line matches, so a missing runner fails the
        // checks below with a message and not with an index out of range.
        const QString one = out.filter(QStringLiteral("Runner One")).value(0);
        const QString two = out.filter(QStringLiteral("Runner Two")).value(0);
        QVERIFY2(one.startsWith(QStringLiteral("  1")) && one.contains(QStringLiteral("45")), qPrintable(one));
        // The place fills the first three columns and the name starts at column 5, counted from 0.
        QVERIFY2(two.startsWith(QStringLiteral("  2")) && two.indexOf(QStringLiteral("Runner Two")) == 5, qPrintable(two));
        QCOMPARE(m_fx->event->Messages, QStringList());
    }

    // The template is read from the copy in the reports folder. Its image is looked up among the
    // shipped files, because init copies the Reports folder alone.
    void awardTemplateReads()
    {
        TAwardTemplate t;
        QString error;
        QVERIFY2(ReadAwardTemplate(AwardTemplatePath(), t, error), qPrintable(error));
        QVERIFY(AwardTemplatePath().startsWith(GetReportsFolder()));
        QVERIFY(t.Boxes[afName].Height > 0 && t.Boxes[afName].Center);
        QVERIFY(QFileInfo::exists(Shipped(QStringLiteral("Images/")) + t.ImageFile));
    }
};

VESK_TEST(TestShippedReports)
#include "tst_ShippedReports.moc"
