/*
 * Checks three small windows: the picker for the next line's kind, the line type dialog and the
 * dialog that moves the plotter pen. They read and write the globals NewLineTemplate and
 * PlotterSteps, so tests reset the template first or put the steps back at the end. Each test gets
 * its own fixture event.
 */
#include "../maps/DeviceFixture.h"
#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/LineFields.h"
#include "maps/ui/LineType.h"
#include "maps/ui/PlotrPohyb.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace vesk;

class TestLineWindows : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void init() { ev = std::make_unique<test::TFixtureEvent>(folders.root()); }
    void cleanup() { ev.reset(); }

    void pickerSetsTheNextLine()
    {
        ResetNewLineTemplate();
        TFLineSelect picker;
        // isVisibleTo() tells whether the button would show with its parent, so the picker need
        // not be shown.
        QVERIFY(!picker.sb5->isVisibleTo(&picker));
        picker.sb3->click();
        QCOMPARE(picker.Kind, 3);
        ApplyLineKind(picker.Kind);
        QCOMPARE(GetU16(NewLineTemplate.data(), LineField::LineType), 3);
        QCOMPARE(GetU16(NewLineTemplate.data(), LineField::AreaType), 1);
        const QRect screen(0, 0, 800, 600);
        // The picker's right edge lines up with the button's and its top lies 15 below the button:
        // x = 100 + 20 - 120 = 0, y = 50 + 20 + 15 = 85. In the cases below, x = 20 + 24 - 120 =
        // -76 is raised to the screen's left edge, 0 or 1920, and y = 580 + 20 + 15 = 615 is
        // lowered to 600 - 30 = 570.
        QCOMPARE(LineSelectPosition(QRect(100, 50, 20, 20), QSize(120, 30), screen), QPoint(0, 85));
        // A button near the screen's left or bottom edge keeps the picker on the screen.
        QCOMPARE(LineSelectPosition(QRect(20, 50, 24, 24), QSize(120, 30), screen), QPoint(0, 89));
        QCOMPARE(LineSelectPosition(QRect(400, 580, 24, 20), QSize(120, 30), screen), QPoint(304, 570));
        QCOMPARE(LineSelectPosition(QRect(20, 50, 24, 24), QSize(120, 30), QRect(1920, 0, 800, 600)), QPoint(1920, 89));
    }

    void lineTypeDialogKeepsAZeroSpacingOpen()
    {
        ResetNewLineTemplate();
        TLineRecord record = NewLineTemplate;
        record[LineField::DashLength] = 25;
        TFLineType form;
        form.ShowRecord(record);
        // The record keeps the length in tenths, so 25 is shown as 2.5.
        QCOMPARE(form.seLonger->value(), 2.5);
        QVERIFY(form.seAngle->isEnabled() == false); // area None
        // The minimum is lowered so that the box accepts the 0 the test needs.
        form.seDiff->setMinimum(0);
        form.seDiff->setValue(0);
        test::MessageRecorder messages;
        form.show();
        // Accepting must be refused with a message and leave the dialog open, so that the value
        // can be corrected.
        form.done(QDialog::Accepted);
        QVERIFY(form.isVisible());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Difference is none")});
        form.hide();
    }

    void penDialogTakesCoordinatesAndKeepsSteps()
    {
        ev->AddPoint(621, 110, 60);
        test::TDeviceFixture device(odPlotter);
        {
            TMapPlotrPohybDlg dialog(false, true);
            QVERIFY(dialog.meCode->isVisibleTo(&dialog) && !dialog.btFirstPoint->isVisibleTo(&dialog));
            for (int i = 0; i < 3; ++i)
                dialog.btRight->click();
            // Three clicks to the right take x from 110 to 113 and leave y at 60.
            QCOMPARE(dialog.lbCoor->text(), QStringLiteral("[113.00,60.00]"));
            QVERIFY(dialog.btRight->isEnabled());
            dialog.se2->setValue(2.5);
        }
        // The first dialog is gone by now, so the step has to survive in PlotterSteps, where the
        // next dialog picks it up.
        QCOMPARE(PlotterSteps[1], 2.5);
        TMapPlotrPohybDlg again(true, false);
        QCOMPARE(again.se2->value(), 2.5);
        QVERIFY(!again.meCode->isVisibleTo(&again) && again.btFirstPoint->isVisibleTo(&again));
        // The steps are global, so they are set back for whatever runs next.
        PlotterSteps = {0.25, 1.0, 10};
    }
};

VESK_TEST(TestLineWindows)
#include "tst_LineWindows.moc"
