/*
 * Enters climbs in the editor's grid and checks what is stored and what other courses then show. A
 * climb belongs to a pair of controls, so courses that run the same leg, even in the opposite
 * direction, share the value. The event's contour interval converts between typed contours and
 * stored metres, and closing the window saves the interval and the way of entering.
 */
#include "FixtureEvent.h"
#include "GridText.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/ClimbEntry.h"
#include "courses/Kontroly.h"
#include "courses/ui/EStoupan.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/MySpin.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace vesk;
using test::TCourseBuilder;

using test::Cell;

class TestClimbEditor : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        for (int n : {1, 31, 32, 33, 34, 21})
            ev->AddPoint(n);
        TCourseBuilder("A").Codes({1, 31, 32, 33, 21}).Append();
        TCourseBuilder("B").Codes({1, 33, 32, 21}).Append();
        // Its two variants run 1, 31, 32, 33, 21 and 1, 31, 34, 33, 21.
        TCourseBuilder("F", 2).Start(1).Common(31).Fork({{32}, {34}}).Common(33).Finish(21).Variants(2).Append();
        EventBuf[EventField::ContourInterval] = 5;
        VeskConfig.UseContourEnter = true;
    }
    void cleanup()
    {
        ev.reset();
        // The configuration is global and closing an editor changes it, so defaults are put back
        // for the next test.
        VeskConfig = TVeskConfig();
    }

    void typedInContoursStoredInMetres()
    {
        TfEditStoupani form;
        QCOMPARE(form.cbCourse->count(), 3);
        QCOMPARE(form.CourseName(), QStringLiteral("A"));
        QVERIFY(form.Contours());
        QCOMPARE(form.seEkv->text(), QStringLiteral("5"));
        QVERIFY(form.cbBranches->isHidden());
        // Four legs; the last one runs into the finish.
        QCOMPARE(form.Grid->RowCount(), 5);
        QCOMPARE(Cell(form.Grid, 2, 4), QStringLiteral("21"));
        QCOMPARE(Cell(form.Grid, 1, 1), QStringLiteral("1"));
        QCOMPARE(Cell(form.Grid, 3, 1), QString());

        // Three contours at an interval of 5 are stored as 15 metres. The cell keeps showing 3
        // until the switch to metres below.
        form.Grid->SetCellText(3, 1, QStringLiteral("3"));
        int climb = 0;
        QVERIFY(GetClimb(1, 1, 31, climb));
        QCOMPARE(climb, 15);
        QCOMPARE(Cell(form.Grid, 3, 1), QStringLiteral("3"));
        form.rg1->SetItemIndex(0);
        QCOMPARE(Cell(form.Grid, 3, 1), QStringLiteral("15"));

        // The descent of leg 3 of A (33 to 32) is the climb of leg 2 of B.
        form.Grid->SetCellText(4, 3, QStringLiteral("8"));
        // The grid is in metres by now, so the 8 typed above is shown unchanged, though it is no
        // multiple of 5.
        form.cbCourse->setCurrentIndex(1);
        QCOMPARE(Cell(form.Grid, 3, 2), QStringLiteral("8"));

        form.Grid->GridClick(2);
        QCOMPARE(form.lbInfo->text(), QStringLiteral("33 -> 32"));
    }

    void forkedCourseOffersItsBranches()
    {
        TfEditStoupani form;
        form.cbCourse->setCurrentIndex(2);
        QVERIFY(!form.cbBranches->isHidden());
        QCOMPARE(form.cbBranches->count(), 2);
        // Leg 2 runs from 31 into the fork, so its target changes with the chosen branch while the
        // row stays the same.
        QCOMPARE(Cell(form.Grid, 2, 2), QStringLiteral("32"));
        form.cbBranches->setCurrentIndex(1);
        QCOMPARE(Cell(form.Grid, 2, 2), QStringLiteral("34"));
    }

    void closingKeepsTheWayOfEntering()
    {
        EventBuf[EventField::ContourInterval] = 0;
        {
            TfEditStoupani form;
            // A stored 0 is shown and used as 1.
            QCOMPARE(form.seEkv->text(), QStringLiteral("1"));
            // Written past the form, yet the open grid has to show it: 7 metres at an interval of
            // 1 are 7 contours.
            SetClimb(1, 1, 31, 7);
            form.Grid->viewport()->update();
            QCOMPARE(Cell(form.Grid, 3, 1), QStringLiteral("7"));
            form.rg1->SetItemIndex(0);
            form.seEkv->setText(QStringLiteral("2"));
            form.close();
        }
        // Checked after the form is gone: the switch to metres has cleared the flag that init()
        // set, and the typed interval has replaced the stored 0.
        QVERIFY(!VeskConfig.UseContourEnter);
        QCOMPARE(int(EventBuf[EventField::ContourInterval]), 2);
    }
};

VESK_TEST(TestClimbEditor)
#include "tst_ClimbEditor.moc"
