/*
 * Checks the course options dialog TFOptCourses against the event record behind it. A test opens
 * an OptSession with a new event, builds the dialog on the session's form, sets widgets directly
 * and then reads back the widgets, the example card or the stored bytes. OK is the path that
 * stores; Cancel and a refused number must leave the event bytes as they were. EventBuf,
 * CourseBuf, CurrentStage and DataModified are shared outside the dialog, so the stage has to be
 * chosen before the dialog is built.
 */
#include "FixtureEvent.h"
#include "OptFixture.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventMapFields.h"
#include "foundation/ui/MySpin.h"
#include "shell/OptCourses.h"
#include "shell/ShellPorts.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

using namespace vesk;
namespace F = EventField;

class TestOptCourses : public QObject {
    Q_OBJECT

private slots:
    void newEventShowsTheDefaults()
    {
        test::OptSession s;
        s.newEvent();
        TFOptCourses dlg(s.form.get());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Courses options"));
        QCOMPARE(dlg.PageControl1->currentWidget(), dlg.tbCourses);
        QVERIFY(dlg.lbStageNo->text().endsWith(QStringLiteral(": 1")));
        QCOMPARE(dlg.seMerMapy->text(), QStringLiteral("15000"));
        // The scale shows whole beside the box's buttons.
        dlg.show();
        QApplication::processEvents();
        // The room for the digits is the content width less the button and 4 pixels; the layout is
        // only final once the dialog is shown and its events have run.
        QVERIFY(dlg.seMerMapy->fontMetrics().horizontalAdvance(QStringLiteral("15000"))
                <= dlg.seMerMapy->contentsRect().width() - dlg.seMerMapy->Button()->width() - 4);
        QCOMPARE(dlg.seFirstCode->text(), QStringLiteral("31"));
        QCOMPARE(dlg.sedPolicek->text(), QStringLiteral("21"));
        QCOMPARE(dlg.sedRadku->text(), QStringLiteral("7"));
        QCOMPARE(dlg.sedSirka->text(), QStringLiteral("66"));
        QCOMPARE(dlg.sedVyska->text(), QStringLiteral("40"));
        QCOMPARE(dlg.seTloustka->text(), QStringLiteral("0.40"));
        QCOMPARE(dlg.sePrumTra->text(), QStringLiteral("5.5"));
        QVERIFY(dlg.chbNumbers->isChecked() && !dlg.chbCodes->isChecked());
        QCOMPARE(dlg.ShapeColor, QColor(255, 0, 255));
        // isVisibleTo asks whether the box would show along with the dialog, so the check does not
        // depend on the dialog being on screen.
        QVERIFY(!dlg.chbKontDuplKodu->isVisibleTo(&dlg));
        QCOMPARE(dlg.ExampleCard->Card.Width, 66);
    }

    // The example card takes the card settings as they are typed; Cancel
    // keeps the record as it was, whatever the card and colour showed.
    void exampleCardFollowsAndCancelKeepsTheRecord()
    {
        test::OptSession s;
        s.newEvent();
        int foldChecks = 0;
        // Stands in for the real fold check: cards narrower than 100 fold across, and the calls
        // are counted. The lambda holds foldChecks by reference, so the counter is declared first
        // and outlives it.
        test::TScopedPort keepFold(ShellPorts.CardFoldsAcross, [&](const TPunchCardSettings &card) {
            ++foldChecks;
            return card.Width < 100;
        });
        const auto before = test::OptSession::eventBytes();
        {
            TFOptCourses dlg(s.form.get());
            // Building the dialog may already ask for the fold, so the count is taken after it;
            // only a call caused by the new width raises it further.
            const int checks = foldChecks;
            dlg.sedSirka->setText(QStringLiteral("120"));
            QCOMPARE(dlg.ExampleCard->Card.Width, 120);
            QVERIFY(foldChecks > checks);
            QVERIFY(!dlg.ExampleCard->FoldAcross);
            dlg.chbCodes->setChecked(true);
            QVERIFY(dlg.ExampleCard->Card.ShowCodes);
            // Replaces the colour choice with a fixed answer, so that no modal colour window waits
            // for a user.
            dlg.ChooseColor = [](const QColor &) { return QColor(Qt::blue); };
            dlg.btColorClick();
            QCOMPARE(dlg.ShapeColor, QColor(Qt::blue));
            dlg.btCancel->click();
        }
        QCOMPARE(test::OptSession::eventBytes(), before);
    }

    void storesOnOkAndRecalculatesTheCourses()
    {
        test::OptSession s;
        s.newEvent();
        RegisterControlRecord();
        QVERIFY(CreatePointObject(1, potStart, QString(), 0, 0));
        QVERIFY(CreatePointObject(31, potControl, QString(), 100, 0));
        QVERIFY(CreatePointObject(21, potFinish, QString(), 100, 0));
        // The length 9.9 is deliberately wrong: a later 1.5 can only come from a new measurement.
        const qint32 course = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Length(9.9).Append();
        SetStageCount(2);
        // Keeps six bytes of stage 1's map settings, to show later that storing stage 2 does not
        // touch them.
        const std::vector<quint8> stageOne(EventBuf + F::StageMapCornerX(1), EventBuf + F::StageMapCornerX(1) + 6);
        CurrentStage = 2;
        {
            // OK without a change still measures the courses.
            CurrentStage = 1;
            TFOptCourses dlg(s.form.get());
            dlg.BitBtn1->click();
            LoadRecordInPlace(rkCourse, course);
            // Start and control 31 lie 100 apart and the finish lies on the control, so only the
            // first leg counts: 100 mm at 1:15000 is 1.5 km. The record is read again first, as
            // CourseBuf may hold an older state.
            QCOMPARE(GetReal(CourseBuf, CourseField::Length), 1.5);
            CurrentStage = 2;
        }
        // Cleared after the first OK, so that the flag checked below comes from the second one.
        DataModified = false;
        {
            TFOptCourses dlg(s.form.get());
            QVERIFY(dlg.lbStageNo->text().endsWith(QStringLiteral(": 2")));
            dlg.seKMapam[3]->setText(QStringLiteral("250"));
            dlg.chbAutomDelek->setChecked(false);
            dlg.seMerMapy->setText(QStringLiteral("10000"));
            dlg.seBMPx->setText(QStringLiteral("12.5"));
            dlg.sedRadku->setText(QStringLiteral("5"));
            dlg.chbNumbers->setChecked(false);
            dlg.chbCodes->setChecked(true);
            dlg.BitBtn1->click();
        }
        QVERIFY(DataModified);
        // The box takes metres and the record holds thousandths of that: 250 is stored as 0.25.
        // The map scale is divided by 1000 too, 10000 becoming 10.0.
        QCOMPARE(GetReal(EventBuf, F::StartToMapDistance(3)), 0.25);
        QCOMPARE(GetU16(EventBuf, F::AutoLength), quint16(0));
        QCOMPARE(GetReal(EventBuf, F::StageMapScale(2)), 10.0);
        QCOMPARE(GetReal(EventBuf, F::StageMapCornerX(2)), 12.5);
        // Scale and corner belong to a stage: stage 1 keeps 15.0 while stage 2 gets 10.0.
        QCOMPARE(GetReal(EventBuf, F::StageMapScale(1)), 15.0);
        QCOMPARE(std::vector<quint8>(EventBuf + F::StageMapCornerX(1), EventBuf + F::StageMapCornerX(1) + 6), stageOne);
        QCOMPARE(GetU16(EventBuf, F::CardFieldsPerRow), quint16(5));
        // Numbers off and codes on leave the value 2, so the codes box has the bit of value 2.
        QCOMPARE(GetU16(EventBuf, F::CardShowFlags), quint16(2));
        // A second dialog is filled from the record, which checks the way back from 0.25 to 250.
        TFOptCourses again(s.form.get());
        QCOMPARE(again.seKMapam[3]->text(), QStringLiteral("250"));
        QVERIFY(!again.chbAutomDelek->isChecked());
        // The stage is global and would otherwise stay at 2 for the tests that follow.
        CurrentStage = 1;
    }

    // Texts the fields cannot take are named and nothing is stored.
    void wrongNumbersAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("scale no number") << "seMerMapy" << "abc" << "Map scale";
        QTest::newRow("scale 0") << "seMerMapy" << "0" << "Map scale";
        QTest::newRow("fields per row 0") << "sedRadku" << "0" << "Fields in row";
        QTest::newRow("first code") << "seFirstCode" << "600" << "First code";
        QTest::newRow("distance") << "seKMapam2" << "1500" << "Start 2";
    }
    void wrongNumbersAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, named);
        test::OptSession s;
        s.newEvent();
        DataModified = false;
        const auto before = test::OptSession::eventBytes();
        TFOptCourses dlg(s.form.get());
        // The row gives the widget's object name, and the result is used without a null check, so
        // renaming a field in the dialog means changing the row too.
        dlg.findChild<TMySpinEdit *>(field)->setText(text);
        // A valid change goes along with the wrong one. If the dialog stored field by field before
        // checking them all, this one would show in the bytes compared at the end.
        dlg.chbBigCodes->setChecked(false);
        dlg.BitBtn1->click();
        // One message only: the first refusal ends the OK, and its text has to contain the field's
        // label.
        QCOMPARE(s.messages.size(), 1);
        QVERIFY2(s.messages[0].contains(named), qPrintable(s.messages[0]));
        QVERIFY(!DataModified);
        QCOMPARE(test::OptSession::eventBytes(), before);
    }
};

VESK_TEST(TestOptCourses)
#include "tst_OptCourses.moc"
