/*
 * Checks how the window that finds a competitor for a card fills its boxes and when it lets the
 * user confirm. The data can come from the archive, from a typed ID, from a pick in the class
 * lists or from a competitor made on the spot. Each test starts from a new event with two classes
 * and one known runner, while a stub stands in for the archive. Stored results are read through
 * the shared CompetitorBuf and RunBuf, so a record must be loaded before its fields are compared.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "analysis/RunSelection.h"
#include "analysis/ui/SelectRunners.h"
#include "archives/PersonRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "entries/ZavGridRules.h"
#include "entries/ui/FindCompetitor.h"
#include "foundation/ScopeGuard.h"
#include "entries/EntriesPorts.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

using namespace vesk;
using namespace vesk::test;

// "Find competitor for card": the archive's proposal, the ID check and a
// competitor made on the spot.
class TestFindCompetitor : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EntriesPorts.FindPersonInArchiveByField)>> m_findPersonInArchiveByField;
    TestFolders folders;
    std::unique_ptr<TFixtureEvent> m_ev;
    // IDs handed out by the event, set anew before each test. The known runner is entered in D21,
    // not in H21, so a test can tell the runner's own class from the one the window was opened
    // with.
    qint32 m_h21 = 0, m_d21 = 0, m_known = 0;

private slots:
    void init()
    {
        m_ev = std::make_unique<TFixtureEvent>(folders.root(), 2);
        m_h21 = m_ev->AddClass(QStringLiteral("H21"), 0);
        m_d21 = m_ev->AddClass(QStringLiteral("D21"), 0);
        m_ev->AddClub(QStringLiteral("ABC"), QStringLiteral("Klub ABC"));
        m_known = m_ev->AddCompetitor(QStringLiteral("Known Runner"));
        m_ev->AddRun(m_known, m_d21);
        m_findPersonInArchiveByField.emplace(EntriesPorts.FindPersonInArchiveByField, [](const QString &field, const QString &value, TPersonArchiveRecord &p) {
            // One card is known. Any other query returns false and leaves p untouched, which is
            // how card 999 gets empty boxes.
            if (field != QLatin1String("eCard") || value != QLatin1String("123456"))
                return false;
            p.fullName = QStringLiteral("Jan Archivní");
            p.clubShort = QStringLiteral("ABC");
            return true;
        });
    }
    void cleanup()
    {
        // The stub goes before the event, the reverse of the order in init.
        m_findPersonInArchiveByField.reset();
        m_ev.reset();
    }

    void archiveProposalWaitsForAnId()
    {
        // Name and club come from the archive stub, the class from the ID passed in. OK stays off
        // because the proposal has no competitor ID behind it yet, while a new competitor can
        // already be made from it.
        TFindCompetitorFrm w(m_h21, 123456);
        QCOMPARE(w.windowTitle(), QStringLiteral("Find competitor for card 123456"));
        QCOMPARE(w.edName->text(), QStringLiteral("Jan Archivní"));
        QCOMPARE(w.edClub->text(), QStringLiteral("ABC"));
        QCOMPARE(w.edClass->text(), QStringLiteral("H21"));
        QVERIFY(!w.btOK->isEnabled());
        QVERIFY(!w.btVerify->isEnabled());
        QVERIFY(w.btNew->isEnabled());

        // An unknown card: only the class; both labels but the class's red.
        TFindCompetitorFrm empty(m_h21, 999);
        QVERIFY(empty.edName->text().isEmpty());
        QVERIFY(empty.lbName->styleSheet().contains(QStringLiteral("red")));
        QVERIFY(!empty.lbClass->styleSheet().contains(QStringLiteral("red")));
    }

    void verifyTypedId()
    {
        TFindCompetitorFrm w(m_h21, 123456);
        w.edID->setText(QStringLiteral("4711"));
        // Typing empties the boxes the ID would fill.
        QVERIFY(w.edName->text().isEmpty());
        QVERIFY(w.edClass->text().isEmpty());
        // No competitor has the ID 4711, so the check fills nothing in and OK stays off.
        w.btVerify->click();
        QVERIFY(w.edName->text().isEmpty());
        QVERIFY(!w.btOK->isEnabled());

        w.edID->setText(QString::number(m_known));
        w.btVerify->click();
        QCOMPARE(w.edName->text(), QStringLiteral("Known Runner"));
        // The class is now the one the runner is entered in, replacing the H21 given to the
        // window.
        QCOMPARE(w.edClass->text(), QStringLiteral("D21"));
        QVERIFY(w.btOK->isEnabled());
        QCOMPARE(w.Result(), m_known);
    }

    // The runner choice opens on the first class, which can be changed; the
    // runner picked is checked as if its ID had been typed.
    void pickFromClasses()
    {
        // A second runner makes the order in the list visible: added later, it still comes first
        // by name, which puts the known runner in row 1.
        const qint32 other = m_ev->AddCompetitor(QStringLiteral("Another Runner"));
        m_ev->AddRun(other, m_d21);
        TFindCompetitorFrm w(m_h21, 123456);
        // Queued before the click on btFindFromClasses, which returns only when the choice is
        // closed. The lambda can capture by reference because this method is still on the stack
        // while it runs.
        QTimer::singleShot(0, [&] {
            auto *pick = qobject_cast<TFSelectRunners *>(QApplication::activeModalWidget());
            QVERIFY(pick);
            // A failed check must not leave the dialog waiting.
            TScopeGuard close([pick] { pick->reject(); });
            // Classes come in the order of their names: D21 first.
            QCOMPARE(pick->cbClass->currentText(), QStringLiteral("D21"));
            QCOMPARE(pick->ListBox1->count(), 2);
            pick->cbClass->setCurrentIndex(pick->cbClass->findText(QStringLiteral("H21")));
            // Nobody is entered in H21, so changing the class must empty the list rather than
            // leave the runners of D21 in it.
            QCOMPARE(pick->ListBox1->count(), 0);
            pick->cbClass->setCurrentIndex(pick->cbClass->findText(QStringLiteral("D21")));
            QVERIFY(pick->ListBox1->item(0)->text().contains(QStringLiteral("Another Runner")));
            pick->ListBox1->setCurrentRow(1);
            // The guard is disarmed just before OK, so that a run without failures ends with the
            // choice accepted and not rejected.
            close.Dismiss();
            pick->btOK->click();
        });
        w.btFindFromClasses->click();
        QCOMPARE(w.edID->text(), QString::number(m_known));
        QCOMPARE(w.edName->text(), QStringLiteral("Known Runner"));
        QCOMPARE(w.edClass->text(), QStringLiteral("D21"));
        TSelectedRun run;
        // The pick also stays behind in AnalRunList, from which GetSelectedRun reads it.
        QVERIFY(GetSelectedRun(run));
        QCOMPARE(run.CompetitorId, m_known);
        AnalRunList.Clear();
        // The first part of this entry is not a number, so no run can be read from it and
        // GetSelectedRun must return false. The list outlives the test, hence the clearing before
        // and after.
        AnalRunList.Add(QStringLiteral("x;1;2"));
        QVERIFY(!GetSelectedRun(run));
        AnalRunList.Clear();
    }

    void newCompetitorGetsRunsInEveryStage()
    {
        const qint32 before = RecordCount(rkCompetitor);
        {
            // Class 0 opens the window without a class, so the text typed into edClass decides. An
            // unknown name must stop the work before a record is written, which the unchanged
            // count proves.
            TFindCompetitorFrm w(0, 123456);
            w.edClass->setText(QStringLiteral("H99"));
            MessageRecorder shown;
            w.btNew->click();
            QCOMPARE(shown.texts(), QStringList{QStringLiteral("Class H99 not found")});
            QCOMPARE(RecordCount(rkCompetitor), before);
        }
        TFindCompetitorFrm w(0, 123456);
        w.edClass->setText(QStringLiteral("H21"));
        w.btNew->click();
        // toInt gives 0 for an empty or non-numeric text, so a positive value shows that the new
        // ID was written back into the box. The boxes are then locked, so one window can't make a
        // second competitor.
        const qint32 id = w.edID->text().toInt();
        QVERIFY(id > 0);
        QVERIFY(!w.edID->isEnabled() && !w.btNew->isEnabled() && !w.edName->isEnabled());
        QVERIFY(w.btOK->isEnabled());
        QCOMPARE(w.Result(), id);
        QVERIFY(LoadRecordInPlace(rkCompetitor, id));
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed(), QStringLiteral("Jan Archivní"));
        QCOMPARE(GetU16(CompetitorBuf, CompetitorField::FeeType), 4);
        // The archive gives the club as the short name ABC. The record must hold the ID of the
        // matching club, which is the one added in init.
        QCOMPARE(GetU16(CompetitorBuf, CompetitorField::ClubId), 1);
        for (int stage : {1, 2}) {
            // One click must have made a run in both stages. The run is looked up by stage and
            // competitor and lands in RunBuf, where its class is read.
            QVERIFY(ReadDataBackCasEtaZav(stage, id));
            QCOMPARE(GetU16(RunBuf, RunField::ClassId), m_h21);
        }
    }
};

VESK_TEST(TestFindCompetitor)

#include "tst_FindCompetitor.moc"
