/*
 * Tests the map tool bar against a real map form and a fixture event, checking three places: the
 * bar's widgets, the map's globals and the stored records. Tests call the bar's handlers or click
 * its buttons, then read the course or event buffer to see what was written. Course records pass
 * through the shared CourseBuf, so a record has to be loaded again before its stored bytes are
 * checked. Questions and messages go through the fixture, which supplies queued answers and keeps
 * the texts.
 */
#include "MapWindowFixture.h"
#include "TestMain.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "maps/MapTools.h"
#include "maps/MapsPorts.h"
#include "maps/ui/ToolMap.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

class TestToolMap : public QObject {
    Q_OBJECT

    TestFolders folders;
    std::unique_ptr<TFixtureEvent> ev;
    std::unique_ptr<TMapForm> map;
    std::unique_ptr<TToolMap> bar;

    // Not part of init, so a test can append courses before the bar exists.
    void makeBar()
    {
        bar = std::make_unique<TToolMap>(nullptr, true);
        bar->resize(154, 500);
        bar->show();
    }
    // Null when no row has exactly this name; with duplicates, the first one.
    QListWidgetItem *item(const QString &name) const
    {
        const auto found = bar->ListBox1->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Loads the record afresh, so the byte is the stored one and not a leftover. It replaces
    // whatever CourseBuf held before.
    quint8 courseByte(qint32 course, int offset) const
    {
        LoadRecordInPlace(rkCourse, course);
        return CourseBuf[offset];
    }

private slots:
    void init()
    {
        // The event has three stages, which stagesAndLayout relies on, and is set up before the
        // map form.
        ev = std::make_unique<TFixtureEvent>(folders.root(), 3);
        SetMapOptions();
        map = std::make_unique<TMapForm>();
        map->resize(300, 200);
        map->show();
        MapForm = map.get();
    }
    void cleanup()
    {
        // Taken down in the reverse order of building: the bar first, then the global pointer
        // before the form it points to, and the event last.
        bar.reset();
        MapForm = nullptr;
        map.reset();
        ev.reset();
        ClearMapWindowPorts();
    }

    void courseFigures()
    {
        const qint32 single = TCourseBuilder("A").Codes({1, 31, 21}).Append();
        ev->Edit(rkCourse, single, [](quint8 *c) {
            SetReal(c, CourseField::Length, 5.2);
            SetU16(c, CourseField::Climb, 180);
            SetU16(c, CourseField::ControlCount, 12);
            SetU16(c, CourseField::MapCount, 3);
        });
        const qint32 relay = TCourseBuilder("R", 3).Codes({1, 31, 21}).Append();
        makeBar();
        // ShowCourseInfo works from the buffer it is given, so the record is loaded first; no
        // course is selected in the bar here.
        LoadRecordInPlace(rkCourse, single);
        ShowCourseInfo(CourseBuf);
        QCOMPARE(bar->edLength->text(), QStringLiteral("5.200"));
        QCOMPARE(bar->edClimb->text(), QStringLiteral(" 180"));
        // Climb over length in percent: 180 / 5200 is 3.46 %, shown as 3.5. Below, 3 maps mean 2
        // exchanges.
        QCOMPARE(bar->edProc->text(), QStringLiteral("3.5"));
        QCOMPARE(bar->edControls->text(), QStringLiteral("12"));
        QCOMPARE(bar->edExchanges->text(), QStringLiteral("2"));
        QCOMPARE(bar->lbBranching->text(), QStringLiteral("Knots"));
        // isHidden tells whether the field itself was hidden, whatever the state of its parents.
        QVERIFY(bar->edLength1->isHidden() && bar->edControls1->isHidden());
        LoadRecordInPlace(rkCourse, relay);
        ShowCourseInfo(CourseBuf);
        QVERIFY(!bar->edLength1->isHidden() && !bar->EdProc1->isHidden());
        QCOMPARE(bar->lbBranching->text(), QStringLiteral("Branching"));
    }

    void toolButtons()
    {
        makeBar();
        // Selects control 31, so that the checks can tell a tool that clears the selection
        // (SelKind 0) from one that keeps it (SelKind 2).
        map->SetSelection(2, 31, 0, 0, 0, 0, 1);
        bar->Tool("sbFinish")->click();
        QCOMPARE(int(MapEditMode), 1);
        QCOMPARE(int(MapObjectType), 3);
        QCOMPARE(MapCursorName(map->CursorNo()), QStringLiteral("FINISH"));
        QCOMPARE(map->SelKind, 0);
        map->SetSelection(2, 31, 0, 0, 0, 0, 1);
        bar->Tool("sbEdit")->click();
        QCOMPARE(int(MapEditMode), 2);
        QCOMPARE(int(PrevMapEditMode), 1);
        QCOMPARE(map->CursorNo(), 0);
        QCOMPARE(map->SelKind, 2); // the select tool keeps the selection
        bar->Tool("sbGPS")->click();
        QCOMPARE(int(MapObjectType), 15);
        // This button sets the object type but does not stay down; the select tool remains the
        // pressed one.
        QVERIFY(!bar->Tool("sbGPS")->isChecked());
        QCOMPARE(bar->PressedTool(), QStringLiteral("sbEdit"));
        map->ResetEditMode();
        QCOMPARE(int(MapEditMode), 2);
    }

    // The tools that place a course symbol show it in the course colour,
    // with no letters; every tool has a picture of its own.
    void toolPictures()
    {
        makeBar();
        const auto picture = [this](const char *name) {
            // One fixed pixel format, so that colours can be read and the raw bytes of two
            // pictures compared.
            return bar->Tool(QString::fromLatin1(name))->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        for (const char *name : {"sbContAdd", "sbStart", "sbFinish", "sbRefresh", "sbFirstAid", "sbCrossingPoint",
                                 "sbMapExchange"}) {
            const QImage image = picture(name);
            int course = 0, black = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    course += image.pixel(x, y) == CourseColour().rgb();
                    // Counts dark dots that are not fully transparent, as letters would leave; the
                    // course colour itself is counted above.
                    black += qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 60;
                }
            QVERIFY2(course > 8 && black == 0, name);
        }
        QSet<QByteArray> pictures;
        for (const TMapToolDef &def : MapToolDefs()) {
            if (qstrcmp(def.name, "sbGPS") == 0)
                continue;
            const QImage image = picture(def.name);
            // The bytes are copied, since the image ends with this pass. Equal pictures fall
            // together in the set, so a count equal to the number of tools less the skipped one
            // means that no two are alike.
            pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(pictures.size(), qsizetype(MapToolDefs().size() - 1));

        // Escape in the bar does not hide it.
        QTest::keyClick(bar.get(), Qt::Key_Escape);
        QTest::keyClick(bar->ListBox1, Qt::Key_Escape);
        QVERIFY(bar->isVisible());
    }

    void newAndCopiedCourses()
    {
        makeBar();
        // The start is looked for before the finish, and a name is asked for after both are found.
        // Points 1 and 21 added below satisfy one check each.
        bar->CourseAddClick();
        QCOMPARE(ev->Messages.last(), QStringLiteral("Start no.1 not found"));
        ev->AddPoint(1, 10, 10);
        bar->CourseAddClick();
        QCOMPARE(ev->Messages.last(), QStringLiteral("Finish no.1 not found"));
        ev->AddPoint(21, 50, 10);
        const qint32 before = RecordCount(rkCourse);
        // A null string stands for a cancelled question, unlike the empty one after it; the three
        // calls take one answer each and none may add a course.
        ev->Inputs = {QString(), QStringLiteral(""), QStringLiteral("   ")};
        bar->CourseAddClick(); // cancelled
        bar->CourseAddClick(); // empty
        bar->CourseAddClick(); // blanks
        QCOMPARE(RecordCount(rkCourse), before);
        ev->Inputs = {QStringLiteral("Long")};
        bar->CourseAddClick();
        QCOMPARE(RecordCount(rkCourse), before + 1);
        QCOMPARE(bar->SelectedCourseName(), QStringLiteral("Long"));
        QCOMPARE(map->SelKind, 3);

        bar->SelectCourseQuietly(QString());
        bar->CourseCopyClick();
        QCOMPARE(ev->Messages.last(), QStringLiteral("No course selected"));
        // Trailing blanks do not count.
        bar->SelectCourseByName(QStringLiteral("Long   "));
        // A copy needs a name as a new course does.
        ev->Inputs = {QStringLiteral(""), QStringLiteral("  ")};
        // Both refused names leave the record count and the selected course as they were.
        bar->CourseCopyClick();
        bar->CourseCopyClick();
        QCOMPARE(RecordCount(rkCourse), before + 1);
        QCOMPARE(bar->SelectedCourseName(), QStringLiteral("Long"));
        ev->Inputs = {QStringLiteral("Copy")};
        bar->CourseCopyClick();
        QVERIFY(item(QStringLiteral("Copy")));
        QCOMPARE(bar->SelectedCourseName(), QStringLiteral("Copy"));
    }

    void listTicksLockAndMarkedRoute()
    {
        const qint32 a = TCourseBuilder("A").Codes({1, 31, 21}).Append();
        // Starts unticked and with route 5, so that a flip to 1 and a later reset to 0 both show
        // as changes.
        ev->Edit(rkCourse, a, [](quint8 *c) {
            c[CourseField::ShownInList] = 0;
            SetU16(c, CourseField::MarkedRoute, 5);
        });
        makeBar();
        // An item whose course is gone still flips its tick.
        auto *ghost = new QListWidgetItem(QStringLiteral("Ghost"), bar->ListBox1);
        ghost->setFlags(ghost->flags() | Qt::ItemIsUserCheckable);
        ghost->setCheckState(Qt::Unchecked);
        // Flips what the row shows and what the record holds: the ghost has no record, while A
        // goes from 0 to 1 in the store.
        bar->Inverseselect1Click();
        QCOMPARE(ghost->checkState(), Qt::Checked);
        QCOMPARE(int(courseByte(a, CourseField::ShownInList)), 1);
        bar->Deselectall1Click();
        QCOMPARE(int(courseByte(a, CourseField::ShownInList)), 0);

        // The lock without a selected course writes nothing.
        bar->SelectCourseQuietly(QString());
        bar->chbLock->click();
        QCOMPARE(int(courseByte(a, CourseField::ToolBarLock)), 0);
        bar->SelectCourseByName(QStringLiteral("A"));
        // The box follows the stored lock of the course now selected, not the click made without
        // one.
        QVERIFY(!bar->chbLock->isChecked());
        bar->chbLock->click();
        QCOMPARE(int(courseByte(a, CourseField::ToolBarLock)), 1);
        // With true the check also tells the user, which is where the message below comes from.
        QVERIFY(bar->IsCourseLocked(true));
        QCOMPARE(ev->Messages.last(), QStringLiteral("The course is locked."));

        // The marked route: refused with a control selected, 0 with nothing.
        map->SetSelection(2, 31, 0, 0, 0, 0, 1);
        QTest::mouseClick(bar->edMRoute, Qt::LeftButton);
        QCOMPARE(ev->Messages.last(), QStringLiteral("You have to select marked route first"));
        LoadRecordInPlace(rkCourse, a);
        QCOMPARE(int(GetU16(CourseBuf, CourseField::MarkedRoute)), 5);
        map->Deselect();
        QTest::mouseClick(bar->edMRoute, Qt::LeftButton);
        LoadRecordInPlace(rkCourse, a);
        QCOMPARE(int(GetU16(CourseBuf, CourseField::MarkedRoute)), 0);
        QCOMPARE(bar->edMRoute->text(), QStringLiteral("0"));
    }

    void stagesAndLayout()
    {
        makeBar();
        int asked = 0;
        // Answers as the program would when asked to change stage: tab index 6 asks for stage 7,
        // which is beyond 3, so the tab and CurrentStage go back to the first.
        MapsPorts.SelectStage = [&](int stage) {
            asked = stage;
            return stage <= StageCount();
        };
        bar->tcStages->setCurrentIndex(6);
        QCOMPARE(asked, 7);
        QCOMPARE(bar->tcStages->currentIndex(), 0);
        QCOMPARE(CurrentStage, 1);

        // Stage 5 of three: the button goes back up, the set stays.
        QVERIFY(!bar->StageButton(5)->isEnabled());
        // The button is disabled, so click() would do nothing; its state is set directly and the
        // handler called by hand.
        bar->StageButton(5)->setChecked(true);
        bar->ToggleBackgroundStage(5);
        QVERIFY(!bar->StageButton(5)->isChecked());
        QCOMPARE(int(GetU16(EventBuf, EventField::BackgroundStages)), 0);
        // The current stage's button changes the set without a paint.
        QApplication::processEvents();
        // Waiting paints are done before the count is taken, so a later difference could come only
        // from the click.
        const int paints = map->PaintCount;
        bar->StageButton(1)->click();
        QApplication::processEvents();
        QCOMPARE(int(GetU16(EventBuf, EventField::BackgroundStages)), 1);
        QCOMPARE(map->PaintCount, paints);
        bar->StageButton(2)->click();
        // One bit for each stage: stage 1 gives 1 and stage 2 adds 2, which makes 3.
        QCOMPARE(int(GetU16(EventBuf, EventField::BackgroundStages)), 3);

        // The bar is visible, so each resize lays it out at once: more width gives more columns,
        // the list takes the full width and the stage tabs start 47 pixels above the bottom.
        bar->resize(146, 400);
        QCOMPARE(bar->Columns, 2);
        bar->resize(290, 400);
        QCOMPARE(bar->Columns, 4);
        QCOMPARE(bar->ListBox1->width(), 290);
        QCOMPARE(bar->tcStages->y(), 400 - 47);
    }
};

VESK_TEST(TestToolMap)
#include "tst_ToolMap.moc"
