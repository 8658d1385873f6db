/*
 * Checks the dialog that collects the settings for points by place, first by itself and then as
 * the first step of CalculatePointsByPlace. The dialog test reads the start values, switches both
 * radio groups and looks at which spin boxes follow and what Settings returns. The other test runs
 * the whole command against an event with one finished run and cancels it at each of its two modal
 * windows. Folders and event are built anew for each test.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/PointsByPlace.h"
#include "entries/ui/CalculatePoints.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "foundation/AppConfig.h"
#include "reports/ui/SelectReports.h"

#include <QApplication>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace vesk;

class TestCalculatePointsForm : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<test::TFixtureEvent> m_fx;

private slots:
    void init()
    {
        // The event is built on the root of these folders, so they come first here and go last in
        // cleanup.
        m_folders = std::make_unique<test::TestFolders>();
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), 1);
    }
    void cleanup()
    {
        m_fx.reset();
        m_folders.reset();
    }

    void defaultsAndEnabling()
    {
        TCalculatePointsF form;
        QCOMPARE(QList<int>({form.seWinner->value(), form.se1stBonus->value(), form.se2ndBonus->value(),
                             form.se3rdBonus->value(), form.seWinnerClubCountMultiply->value(),
                             form.seCompetitorsWithPoints->value()}),
                 QList<int>({93, 7, 3, 1, 2, 2}));
        QVERIFY(form.rbAll->isChecked() && form.rbWinnerGiven->isChecked());
        QVERIFY(form.seWinner->isEnabled() && !form.seWinnerClubCountMultiply->isEnabled());
        QVERIFY(!form.seCompetitorsWithPoints->isEnabled());
        // Each click moves its group to the other choice. The spin box belonging to the choice
        // left behind is disabled, and both groups then come back from Settings as 1.
        form.rbWinnerClubs->click();
        form.rbFirstOfClub->click();
        QVERIFY(!form.seWinner->isEnabled() && form.seWinnerClubCountMultiply->isEnabled());
        QVERIFY(form.seCompetitorsWithPoints->isEnabled());
        const TPointsSettings s = form.Settings();
        QCOMPARE(s.WinerPointsHow, 1);
        QCOMPARE(s.WhoGetsPoints, 1);
    }

    void okWritesTheSettingsAndACancelledPickerComputesNothing()
    {
        // A finished run with stale points that a calculation would change.
        m_fx->AddPoint(1);
        const qint32 cls = m_fx->AddClass(QStringLiteral("H21"), test::TCourseBuilder(QStringLiteral("H21")).Codes({1}).Append());
        m_fx->Edit(rkClass, cls, [](quint8 *c) { SetU16(c, ClassField::StageSet, 0xFFFF); });
        const qint32 run = m_fx->AddRun(m_fx->AddCompetitor(QStringLiteral("R")), cls);
        m_fx->Edit(rkRun, run, [](quint8 *r) {
            TPackedTime t;
            RealToPackedTime(t, 40.0);
            WritePackedTime(r, RunField::RunTime, t);
            SetFloat(r, RunField::Points, -5.0f);
        });
        // Loads the run again at every call, so the comparison sees the stored record and not what
        // an earlier step left in RunBuf.
        auto points = [run] {
            LoadRecord(rkRun, run);
            return GetFloat(RunBuf, RunField::Points);
        };

        // Cancel in the form: no settings, no points.
        QTimer::singleShot(0, this, [] {
            // CalculatePointsByPlace blocks in its modal form. The click is therefore queued
            // before the call and runs inside the form's own event loop.
            if (auto *form = qobject_cast<TCalculatePointsF *>(QApplication::activeModalWidget()))
                form->BitBtn2->click();
        });
        CalculatePointsByPlace();
        // The fallback -1 coming back shows that the cancelled form wrote no such key.
        QCOMPARE(ReadAppIniInteger(QStringLiteral("CalculatePoints"), QStringLiteral("Bonus1stPlace"), -1), -1);
        QCOMPARE(points(), -5.0f);

        bool pickerSeen = false;
        // OK in the form, then Cancel in the class picker.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TCalculatePointsF *>(QApplication::activeModalWidget());
            // A failed check leaves just this lambda. pickerSeen then stays false, and the check
            // after the call fails the test.
            QVERIFY(form);
            form->se1stBonus->setValue(9);
            // Queued before OK is clicked, because the picker opens during that click or after it
            // and blocks in turn.
            QTimer::singleShot(0, this, [&] {
                auto *picker = qobject_cast<TFSelectReports *>(QApplication::activeModalWidget());
                pickerSeen = picker != nullptr;
                if (picker)
                    picker->BitBtn2->click();
            });
            form->BitBtn1->click();
        });
        CalculatePointsByPlace();
        QVERIFY(pickerSeen);
        QCOMPARE(points(), -5.0f);
        // 9 differs from the start value 7, so it can only come from the form. The multiplier was
        // not touched and is stored as well, with its start value 2.
        QCOMPARE(ReadAppIniInteger(QStringLiteral("CalculatePoints"), QStringLiteral("Bonus1stPlace"), 0), 9);
        QCOMPARE(ReadAppIniInteger(QStringLiteral("CalculatePoints"), QStringLiteral("WinerPointsClubMultiplier"), 0), 2);
    }
};

VESK_TEST(TestCalculatePointsForm)
#include "tst_CalculatePointsForm.moc"
