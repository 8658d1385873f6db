/*
 * Tests for the award list and the award template. Each test fills a new result fixture with
 * classes and runs, then calls BuildAwardList, whose lines read class;name;place, or reads a
 * template file that the test has just written. The prize count stored in the class record limits
 * which places get a line. The first argument of BuildAwardList picks stage or total times, and
 * the second narrows the list to named classes, with nullptr for no such limit.
 */
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/VeskConfig.h"
#include "reports/Awards.h"

#include <QDir>
#include <QFile>

#include <QTest>

using namespace vesk;

class TestAwards : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;

    qint32 prizeClass(const QString &name, int prizes)
    {
        const qint32 id = m_fx->Class(name);
        // The prize count is written straight into the class record as a 16-bit value, which is
        // where BuildAwardList's limit comes from in these tests.
        m_fx->event->Edit(rkClass, id, [prizes](quint8 *c) { SetU16(c, ClassField::AwardCertificates, quint16(prizes)); });
        return id;
    }
    QString writeTemplate(const QString &body)
    {
        // Wraps the body in the root element and returns the path to read. Each call uses the same
        // file name, which the error text test looks for.
        return m_fx->folders->writeFile(QStringLiteral("awards.VRE"),
                                        (QStringLiteral("<veskaword><body>") + body + QStringLiteral("</body></veskaword>")).toUtf8());
    }

private slots:
    // QTest calls init before and cleanup after each test function, so each one starts with a new
    // fixture.
    void init() { m_fx = std::make_unique<test::TResultFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Equal times share a place and the next place is skipped: 10.00, 10.00, 11.00 and 12.00 give
    // 1, 1, 3 and 4. With three prizes the fourth place gets no line, and D21 with no prizes gives
    // none even for its fastest runner.
    void placesOfThePrizeWinners()
    {
        const qint32 h = prizeClass(QStringLiteral("H21"), 3);
        const qint32 none = prizeClass(QStringLiteral("D21"), 0);
        m_fx->Runner(QStringLiteral("Anna"), h, 10.00);
        m_fx->Runner(QStringLiteral("Bert"), h, 10.00);
        m_fx->Runner(QStringLiteral("Cora"), h, 11.00);
        m_fx->Runner(QStringLiteral("Dino"), h, 12.00);
        m_fx->Runner(QStringLiteral("Emil"), none, 9.00);
        QCOMPARE(BuildAwardList(0, nullptr), QStringList({"H21;Anna;1", "H21;Bert;1", "H21;Cora;3"}));
    }

    void notCompetingTakesASlotAndMispunchedGetsNone()
    {
        const qint32 h = prizeClass(QStringLiteral("H21"), 3);
        m_fx->Runner(QStringLiteral("Anna"), h, 10.00);
        const qint32 nc = m_fx->Runner(QStringLiteral("Nora"), h, 10.30);
        // The flag is set after the run is created, so Nora has a valid time of 10.30 and is left
        // out only for not competing.
        m_fx->event->Edit(rkRun, nc, [](quint8 *r) { r[RunField::NotCompeting] = 1; });
        m_fx->Runner(QStringLiteral("Cora"), h, 11.00);
        m_fx->Runner(QStringLiteral("Dino"), h, 12.00);
        const QStringList list = BuildAwardList(0, nullptr);
        // The not-competing run is listed after the others and still counts.
        QVERIFY(list.first() == QStringLiteral("H21;Anna;1"));
        QVERIFY(!list.join(QLatin1Char('|')).contains(QStringLiteral("Nora")));

        const qint32 d = prizeClass(QStringLiteral("D21"), 3);
        m_fx->Runner(QStringLiteral("Eva"), d, 20.00);
        m_fx->Runner(QStringLiteral("Fay"), d, 21.00);
        m_fx->Runner(QStringLiteral("Gil"), d, 31973); // disqualified
        const QStringList only{QStringLiteral("D21")};
        // Three prizes but two lines: the disqualified run does not fill the free third place. The
        // class filter keeps the H21 lines out of the count.
        QCOMPARE(BuildAwardList(0, &only).size(), 2);
    }

    // With "Total" the order, the shared places and the times are the totals.
    void totalAwardsGoByTheTotalTime()
    {
        const qint32 h = prizeClass(QStringLiteral("H21"), 3);
        const auto total = [this](const QString &name, qint32 cls, double stage, double sum) {
            const qint32 r = m_fx->Runner(name, cls, stage);
            m_fx->event->Edit(rkRun, r, [sum](quint8 *b) {
                TPackedTime t;
                RealToPackedTime(t, sum);
                WritePackedTime(b, RunField::TotalTime, t);
            });
        };
        total(QStringLiteral("Anna"), h, 10.00, 90.00);
        total(QStringLiteral("Bert"), h, 11.00, 80.00);
        total(QStringLiteral("Cora"), h, 12.00, 80.00);
        // Dino has the best stage time, so he would lead the list if stage times were still used
        // anywhere in the order.
        total(QStringLiteral("Dino"), h, 9.00, 31973); // no total: no award
        QCOMPARE(BuildAwardList(1, nullptr), QStringList({"H21;Bert;1", "H21;Cora;1", "H21;Anna;3"}));
    }

    void templateValuesAndErrors()
    {
        TAwardTemplate t;
        QString error;
        const QString path = writeTemplate(QStringLiteral(
            "<image file=\"diploma.bmp\" /><name x=\"20\" y=\"50\" height=\"10\" center=\"yes\" />"
            "<category x=\"1\" y=\"2\" height=\"3\" /><place x=\"4\" y=\"5\" height=\"6\" />"
            "<date x=\"7\" y=\"8\" height=\"9\" center=\"0\" />"));
        QVERIFY(ReadAwardTemplate(path, t, error));
        QCOMPARE(t.ImageFile, QStringLiteral("diploma.bmp"));
        QCOMPARE(t.Boxes[afName].X, 20.0);
        QCOMPARE(t.Boxes[afName].Y, 50.0);
        QCOMPARE(t.Boxes[afName].Height, 10.0);
        // Centring is read from the attribute's value, not from its presence: "yes" turns it on
        // and "0" leaves it off.
        QVERIFY(t.Boxes[afName].Center && !t.Boxes[afDate].Center);
        QCOMPARE(t.Boxes[afDate].Height, 9.0);

        const QString bad = writeTemplate(QStringLiteral(
            "<category x=\"1\" y=\"2\" height=\"3\" /><name x=\"a\" y=\"50\" height=\"10\" />"));
        // A coordinate that is not a number makes the whole read fail, and the error names both
        // the file and the element at fault.
        QVERIFY(!ReadAwardTemplate(bad, t, error));
        QVERIFY(error.contains(QStringLiteral("awards.VRE")) && error.contains(QStringLiteral("name")));

        // The reports folder's template wins over the installed one.
        QVERIFY(AwardTemplatePath().endsWith(QStringLiteral("Templates/Reports/awards.VRE")));
        // QFile::copy neither creates folders nor overwrites a file, so the reports folder has to
        // exist first. Only the resulting path is compared, not the content.
        QDir().mkpath(GetReportsFolder());
        QVERIFY(QFile::copy(path, QDir(GetReportsFolder()).filePath(QStringLiteral("awards.VRE"))));
        QCOMPARE(AwardTemplatePath(), QDir(GetReportsFolder()).filePath(QStringLiteral("awards.VRE")));

        QVERIFY(ReadAwardTemplate(QString(), t, error)); // no template: all at 0
        QCOMPARE(t.Boxes[afName].Height, 0.0);
        // A semicolon inside quotes belongs to the field and the quotes are dropped, so the line
        // splits into three parts, not four.
        QCOMPARE(SplitAwardLine(QStringLiteral("\"H;21\";Anna;1")), QStringList({"H;21", "Anna", "1"}));
    }
};

VESK_TEST(TestAwards)
#include "tst_Awards.moc"
