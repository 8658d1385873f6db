#include "../analysis/AnalysisFixture.h"
#include "../maps_ui/MapWindowFixture.h"
#include "MessageRecorder.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "analysis/LegSplits.h"
#include "analysis/ui/AnalAnim.h"
#include "analysis/ui/AnalSpli.h"
#include "analysis/ui/InstallAnalysisPorts.h"
#include "analysis/ui/SeleRout.h"
#include "courses/CoursesPorts.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/Desktop.h"
#include "foundation/LangPair.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"
#include "maps/LineDrawing.h"
#include "maps/MapLines.h"
#include "maps/MapTools.h"
#include "maps/MapsPorts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vesk;

class TestAnimationWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;
    std::unique_ptr<TMapForm> m_map;
    qint32 m_anna = 0, m_bert = 0;
    std::unique_ptr<test::TScopedPort<decltype(MapsPorts.DrawAnimationTrails)>> m_trails;
    std::unique_ptr<test::TScopedPort<decltype(MapsPorts.ShowSelectRoutes)>> m_routes;
    std::unique_ptr<test::TScopedPort<decltype(CoursesPorts.ShowLegOnMap)>> m_leg;

    TFSimulation *animation()
    {
        ShowAnimation();
        return FSimulation.data();
    }
    // Closes and frees the animation window.
    static void closeAnimation()
    {
        if (!FSimulation)
            return;
        FSimulation->sbStopClick();
        FSimulation->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QPoint at(double x, double y) const { return {m_map->MapToWindowX(x), m_map->MapToWindowY(y)}; }
    QImage shown() const { return m_map->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TAnalysisFixture>(true);
        test::SetMapOptions();
        ReadVeskConfig1();
        m_anna = m_fx->PunchedRun(QStringLiteral("Anna"), 701, {{51, 2.00}, {52, 3.00}, {53, 5.00}}, 10.00);
        m_bert = m_fx->PunchedRun(QStringLiteral("Bert"), 702, {{51, 2.30}, {52, 0}, {53, 5.30}}, 11.00);
        m_map = std::make_unique<TMapForm>();
        m_map->resize(400, 300);
        m_map->show();
        MapForm = m_map.get();
        m_map->CenterAt(0.25, 50, 100);
        m_trails = std::make_unique<test::TScopedPort<decltype(MapsPorts.DrawAnimationTrails)>>(MapsPorts.DrawAnimationTrails);
        m_routes = std::make_unique<test::TScopedPort<decltype(MapsPorts.ShowSelectRoutes)>>(MapsPorts.ShowSelectRoutes);
        m_leg = std::make_unique<test::TScopedPort<decltype(CoursesPorts.ShowLegOnMap)>>(CoursesPorts.ShowLegOnMap);
        InstallAnalysisPorts();
    }
    void cleanup()
    {
        closeAnimation();
        if (FAnalSplittimes)
            delete FAnalSplittimes.data();
        m_trails.reset();
        m_routes.reset();
        m_leg.reset();
        MapForm = nullptr;
        m_map.reset();
        ClearMapWindowPorts();
        RouteLegendList.clear();
        m_fx.reset();
    }

    // The class's finished runs are listed; ">>" takes as many as there are
    // up to the spin box; Play with nothing chosen does nothing.
    void choosingRuns()
    {
        TFSimulation *f = animation();
        QCOMPARE(f->ListBox1->count(), 2);
        QCOMPARE(f->ListBox2->count(), 2);
        f->SpeedButton2->click();
        QCOMPARE(f->ListBox2->count(), 0);
        test::MessageRecorder messages;
        f->sbPlay->click();
        QVERIFY(f->Runners.empty());
        QVERIFY(f->sbPlay->isEnabled());
        QVERIFY(messages.shown.empty());
        f->SpinEdit1->setValue(3);
        f->SpeedButton3->click();
        QCOMPARE(f->ListBox2->count(), 2);
        f->SpeedButton1->click(); // the same run may come twice
        QCOMPARE(f->ListBox2->count(), 3);
        f->ListBox2->setCurrentRow(2);
        f->SpeedButton4->click();
        QCOMPARE(f->ListBox2->count(), 2);
        QCOMPARE(f->cbLeg->count(), 4);
        QCOMPARE(f->cbLegTo->itemText(f->cbLegTo->currentIndex()), QStringLiteral("4"));
        QVERIFY(!f->cbLegTo->isEnabled());
        f->chbRepeatLeg->setChecked(true);
        QVERIFY(f->cbLegTo->isEnabled());
    }

    // Play runs the clock to the last finish, each step drawing only the new
    // piece of every trail onto the map; the repaint keeps the trails only
    // while the animation is not stopped.
    void playDrawsTrails()
    {
        // The slower runner's trail covers the other's on the common path.
        VeskConfig.AnimRouteColor2 = 0x00A0B0C0;
        EventBuf[EventField::ShowAllControls] = 0;
        m_fx->event->Edit(rkCourse, m_fx->analysisCourse, [](quint8 *c) { c[CourseField::ShownInList] = 0; });
        TFSimulation *f = animation();
        f->TrackBar1->setValue(12);
        QImage before = test::Grab(*m_map);
        const QRgb slot2 = test::Bgr(GetAnimRouteColor(2));
        QCOMPARE(test::CountColour(before, at(100, 25), 2, slot2), 0);
        const int paints = m_map->PaintCount;
        f->sbPlay->click();
        QVERIFY(f->Stopped);
        QVERIFY(f->sbPlay->isEnabled());
        QVERIFY(!f->sbStop->isEnabled());
        QCOMPARE(f->Runners.size(), size_t(2));
        QCOMPARE(QPointF(f->Runners[0].X, f->Runners[0].Y), QPointF(0, 250));
        QCOMPARE(f->ClockStep, 0.4);
        QVERIFY(f->lbTime->text() != QStringLiteral("0.00"));
        QCoreApplication::processEvents();
        QVERIFY(m_map->PaintCount > paints);
        QVERIFY(m_map->LastPaintRect != m_map->viewport()->rect());
        QVERIFY(test::CountColour(shown(), at(100, 25), 2, slot2) > 0);
        // The class's course went onto the map with the animation.
        const QRgb course = CourseColour().rgb();
        QCOMPARE(test::CountColour(before, at(102.75, 50), 2, course), 0);
        QVERIFY(test::CountColour(shown(), at(102.75, 50), 2, course) > 0);
        // Stopped: a repaint draws no trails.
        QVERIFY(test::CountColour(test::Grab(*m_map), at(100, 25), 2, slot2) == 0);
        // Not stopped (all classes around): the repaint draws them.
        f->Stopped = false;
        QVERIFY(test::CountColour(test::Grab(*m_map), at(100, 25), 2, slot2) > 0);
        f->Stopped = true;
    }

    // Pause keeps the clock and the window refuses to close; Continue goes
    // on; a close after Stop frees the window only once the loop is out.
    void pauseStopAndClose()
    {
        TFSimulation *f = animation();
        f->TrackBar1->setValue(4);
        test::MessageRecorder messages;
        QString pausedAt, afterWait;
        bool refused = false, aliveAfterClose = false, went = false;
        // After Continue, the clock is watched until it moves (or the
        // animation ends by itself, which the checks then tell).
        QTimer moved;
        moved.setInterval(10);
        connect(&moved, &QTimer::timeout, f, [&, f] {
            if (f->lbTime->text() == afterWait)
                return;
            moved.stop();
            went = true;
            f->sbStop->click();
            f->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveAfterClose = !FSimulation.isNull();
        });
        QTimer::singleShot(300, f, [&, f] {
            // The pass under way ends; the clock then stands.
            f->sbPause->click();
            refused = !f->close() && f->isVisible();
            QTimer::singleShot(150, f, [&, f] { pausedAt = f->lbTime->text(); });
            QTimer::singleShot(700, f, [&, f] {
                afterWait = f->lbTime->text();
                f->sbPause->click();
                moved.start();
            });
        });
        f->sbPlay->click();
        moved.stop();
        QVERIFY(refused);
        QCOMPARE(messages.texts(), QStringList{L("Animace běží. Nejprve ji zastavte.", "Animation is running. Stop it first.")});
        QCOMPARE(afterWait, pausedAt);
        QVERIFY(went);
        QVERIFY(aliveAfterClose);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FSimulation.isNull());
    }

    // "Repeat leg" repeats until Stop, a second's wait between; "All classes
    // around" with nothing to animate waits a second and ends after a cycle.
    void repeatModes()
    {
        int beeps = 0;
        const BeepRoutine beep = SetBeepRoutine([&beeps] { ++beeps; });
        TScopeGuard restore([beep] { SetBeepRoutine(beep); });
        TFSimulation *f = animation();
        f->TrackBar1->setValue(12);
        f->chbRepeatLeg->setChecked(true);
        f->cbLeg->setCurrentIndex(1);
        f->cbLegTo->setCurrentIndex(0); // from position 1 to position 2
        // Whether in a pass or in the wait between: Play cannot start a
        // second loop, Stop ends this one.
        // Stopped once it has repeated twice (or has run a minute, which the
        // checks then tell).
        bool playDisabled = false;
        QElapsedTimer running;
        running.start();
        QTimer repeated;
        repeated.setInterval(10);
        connect(&repeated, &QTimer::timeout, f, [&, f] {
            if (beeps < 2 && running.elapsed() < 60000)
                return;
            repeated.stop();
            playDisabled = !f->sbPlay->isEnabled();
            f->sbStop->click();
        });
        repeated.start();
        f->sbPlay->click();
        repeated.stop();
        QVERIFY(playDisabled);
        QVERIFY(f->Stopped);
        QVERIFY(f->sbPlay->isEnabled());
        QVERIFY(beeps >= 2);

        f->chbRepeatLeg->setChecked(false);
        f->chbPlay->setChecked(true);
        f->SpeedButton2->click();
        for (qint32 run : {m_anna, m_bert})
            m_fx->event->Edit(rkRun, run, [](quint8 *r) { WritePackedTime(r, RunField::FinishTime, NoTime); });
        QElapsedTimer clock;
        clock.start();
        f->sbPlay->click();
        QVERIFY(f->Stopped);
        QCOMPARE(f->ListBox2->count(), 0);
        QVERIFY(clock.elapsed() >= 900);
    }

    // From position 2 the runners start at the third position, and the leg
    // window follows the first runner; the first runner's black trail
    // shows grey there.
    void fromLegWithLegWindow()
    {
        ShowLegSplitTimes();
        TFAnalSplittimes *legs = FAnalSplittimes;
        QVERIFY(legs);
        TFSimulation *f = animation();
        f->TrackBar1->setValue(12);
        f->cbLeg->setCurrentIndex(2);
        // The leg shown, polled while the clock runs.
        QList<int> seen;
        // Looked at on every turn of the animation's event loop (the
        // window is set with its signals blocked).
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, this, [&] {
            const int i = legs->cbNumber->currentIndex();
            if (seen.isEmpty() || seen.last() != i)
                seen << i;
        });
        poll.start();
        f->sbPlay->click();
        poll.stop();
        QCOMPARE(seen, (QList<int>{2, 0, 1, 2, 3}));
        QCOMPARE(QPointF(f->Runners[0].X, f->Runners[0].Y), QPointF(0, 250));
        QCOMPARE(legs->RunIds, (QStringList{QString::number(m_anna), QString::number(m_bert)}));
        int annaRow = -1;
        for (int r = 0; r < legs->LegRows.size(); ++r)
            if (legs->LegRows[r].mid(6).startsWith(QStringLiteral("Anna")))
                annaRow = r;
        QVERIFY(annaRow >= 0);
        VeskConfig.AnimRouteColor1 = 0;
        QCOMPARE(legs->RowColour(annaRow), 8421504u);
    }

    void legWindowRoutesAndFont()
    {
        ShowLegSplitTimes();
        TFAnalSplittimes *legs = FAnalSplittimes;
        QCOMPARE(legs->cbNumber->count(), 4);
        QCOMPARE(legs->sgComp->rowCount(), 2);
        legs->chbRoutes->setChecked(true);
        QCOMPARE(legs->sgComp->rowCount(), 1);
        QVERIFY(legs->sgComp->item(0, 3) == nullptr || legs->sgComp->item(0, 3)->text().isEmpty());
        legs->TrackBar1->setValue(36);
        QCOMPARE(legs->sgComp->font().pointSize(), 36);
        QCOMPARE(legs->sgComp->rowHeight(0), 55);
        QCOMPARE(QList<int>({legs->sgComp->columnWidth(0), legs->sgComp->columnWidth(1), legs->sgComp->columnWidth(2),
                             legs->sgComp->columnWidth(3)}),
                 (QList<int>{64, 122, 112, 622}));
        QCOMPARE(legs->width(), 928);
        // Choosing a leg zooms the map onto it.
        legs->cbNumber->setCurrentIndex(1);
        legs->cbNumber->setCurrentIndex(0);
        TLegBox box;
        QVERIFY(LegBoxOfObjects(1, 51, m_map->ClientWidth(), m_map->ClientHeight(), m_map->MmPerPixel(), box));
        QCOMPARE(m_map->Zoom(), box.Zoom);
    }

    // The climb editor's leg goes through the same zoom.
    void climbEditorLegZoom()
    {
        m_fx->event->AddPoint(61, 300, 300);
        m_fx->event->AddPoint(62, 400, 320);
        CoursesPorts.ShowLegOnMap(61, 62);
        TLegBox box;
        QVERIFY(LegBoxOfObjects(61, 62, m_map->ClientWidth(), m_map->ClientHeight(), m_map->MmPerPixel(), box));
        QCOMPARE(box.CentreX(), 350.0);
        QCOMPARE(m_map->Zoom(), box.Zoom);
        QVERIFY(qAbs(m_map->ScreenToMapX(m_map->ClientWidth() / 2) - 350) < 1);
        QVERIFY(qAbs(m_map->ScreenToMapY(m_map->ClientHeight() / 2) - 310) < 1);
    }

    // OK without changes writes nothing; a deselected route is hidden on
    // the map.
    void selectRoutes()
    {
        EventBuf[EventField::ShowAllControls] = 0;
        TLinie line;
        SetU16(line.Data.data(), LineField::RunnerId, quint16(m_fx->lastCompetitor));
        SetU16(line.Data.data(), LineField::DrawLine, 1);
        line.StoreToBuffer();
        AppendRecord(rkLine);
        line.InsertPoint(1, true, 0, 0);
        line.InsertPoint(2, true, 100, 100);
        test::Grab(*m_map);
        QCOMPARE(RouteLegendList.size(), 1);
        for (bool deselect : {false, true}) {
            DataModified = false;
            QTimer::singleShot(0, [deselect] {
                auto *dialog = qobject_cast<TFSelectRoutes *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->ListBox1->count(), 1);
                QVERIFY(dialog->ListBox1->item(0)->isSelected());
                if (deselect)
                    dialog->btNothing->click();
                dialog->btOK->click();
            });
            MapsPorts.ShowSelectRoutes();
            QCOMPARE(DataModified, deselect);
        }
        test::Grab(*m_map);
        QVERIFY(RouteLegendList.isEmpty());
    }

    void prepareRunnersRoute()
    {
        test::MessageRecorder messages;
        PrepareRunnersWayCommand();
        const qint32 relay = test::TCourseBuilder(QStringLiteral("R"), 2).Codes({1, 51, 21}).Append();
        m_map->SetSelection(3, 0, 0, 0, 0, 0, relay);
        PrepareRunnersWayCommand();
        m_map->SetSelection(3, 0, 0, 0, 0, 0, m_fx->analysisCourse);
        const qint32 lines = LastRecordNo(rkLine);
        PrepareRunnersWayCommand();
        QCOMPARE(messages.texts(),
                 (QStringList{L("Není vybrána žádná trať", "No course is selected"),
                              L("Trať štafet není možno předkreslit", "It is no possible to predraw relay course"),
                              L("Trať závodníka pro trať %s byla předkrelena", "Runners way for course %s has been drawn")
                                  .replace(QStringLiteral("%s"), QStringLiteral("B"))}));
        QCOMPARE(LastRecordNo(rkLine), lines + 1);
        QCOMPARE(LoadLine(lines + 1)->PointCount(), 5);
        QCOMPARE(m_map->SelKind, 0);
    }
};

VESK_TEST(TestAnimationWindows)
#include "tst_AnimationWindows.moc"
