// Editing on the map window of a busy stage: 1000 point object records (918
// in the stage, every number a stage can hold, and 82 in stage 2), 60 shown
// courses of 20 controls and 300 map lines of 50 vertices, in a 1600 x 1000
// window at zoom 1.
//  - A press on empty map: the point objects, the legs of the shown courses
//    and the hit test that loads every line, beside LoadLine of the same 300
//    lines (goal 1.5x).
//  - A freehand stroke of 2000 points drawn, simplified and stored as a line
//    (goal 50 ms), beside storing its kept vertices through the line object.
//  - 100 moves of a bent leg, each painted: no layer (and so no course) drawn
//    again, each move within 2 ms, beside inverting the same two segments on
//    an image of the window.
// Rounds interleave; min and median printed with the ratios.
// Usage: bench_MapEditing [repeats], 7 by default.
#include "BenchStats.h"
#include "FixtureEvent.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "maps/MapLineEdit.h"
#include "maps/MapLines.h"
#include "maps/MapTools.h"
#include "maps/ui/MapForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace vesk;

namespace {

constexpr int Width = 1600, Height = 1000;
constexpr int Courses = 60, CourseControls = 20, Lines = 300, Vertices = 50, StrokePoints = 2000, LegMoves = 100;

void SetUpSettings()
{
    SetReal(EventBuf, EventField::CourseLineWidth, 0.35);
    SetReal(EventBuf, EventField::ControlLineGap, 1.0);
    SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
    SetReal(EventBuf, EventField::CourseFontHeight, 5.0);
    SetReal(EventBuf, EventField::ControlCircleDiameter, 4.0);
    SetReal(EventBuf, EventField::ControlFontHeight, 3.0);
    EventBuf[EventField::ShowAllControls] = 1;
    SetStageMapScale(1, 10);
}

// Every number a stage can hold: 918 objects.
std::vector<int> StageNumbers()
{
    std::vector<int> out;
    for (auto [first, last] : {std::pair{1, 30}, {31, 599}, {601, 601}, {605, 607}, {611, 612}, {620, 632},
                               {651, 850}, {901, 1000}})
        for (int n = first; n <= last; ++n)
            out.push_back(n);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? bench::SizeArgs(argc, argv).Repeats : 7;
    QTemporaryDir dir;
    test::TFixtureEvent ev(dir.path(), 2);
    ClearLinePointKeys();
    SetUpSettings();

    // The window shows about 270 x 170 mm around (140, 515). Objects, legs
    // and lines lie left of x = 232, so a press at (255, 515) hits nothing
    // after testing everything; the first leg of course 1 runs down x = 230.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(10, 200), y(440, 595);
    const std::vector<int> numbers = StageNumbers();
    std::vector<QPointF> where(1001);
    for (int n : numbers) {
        where[size_t(n)] = n == 1 ? QPointF(230, 470) : n == 31 ? QPointF(230, 560) : QPointF(x(random), y(random));
        ev.AddPoint(n, where[size_t(n)].x(), where[size_t(n)].y());
    }
    for (int i = 0; i < 1000 - int(numbers.size()); ++i)
        ev.AddPoint(31 + i, x(random), y(random), 2);
    for (int c = 0; c < Courses; ++c) {
        QList<int> codes{1};
        for (int i = 0; i < CourseControls; ++i)
            codes << (c == 0 && i == 0 ? 31 : 32 + int(random() % 568));
        codes << 21;
        test::TCourseBuilder b(QStringLiteral("C%1").arg(c + 1));
        b.Codes(codes);
        b.Byte(CourseField::ShownInList, 1);
        b.Append();
    }
    // Lines kept out of the band as well.
    for (int l = 0; l < Lines; ++l) {
        TLinie line;
        line.StoreToBuffer();
        AppendRecord(rkLine);
        const double x0 = x(random) - 25, y0 = y(random);
        for (int v = 0; v < Vertices; ++v)
            line.InsertPoint(v + 1, true, x0 + v * 0.5, y0 + 5 * std::sin(v / 5.0));
        line.ComputeLength();
        line.Save();
    }

    TMapForm map;
    map.setFrameShape(QFrame::NoFrame);
    map.resize(Width, Height);
    map.show();
    MapForm = &map;
    map.SetView(0, 0, 1, false);
    map.CenterAt(1, 140, 515);
    QApplication::processEvents();
    auto px = [&map](double mx, double my) { return QPoint(map.MapToWindowX(mx), map.MapToWindowY(my)); };
    const QPoint empty = px(255, 515);

    // A leg to bend: from the start to the first control of course 1.
    const QPointF legFrom = where[1];
    LoadRecordInPlace(rkCourse, 1);
    const QPointF legTo = where[GetU16(CourseBuf, CourseField::Code(1, 1))];
    const QPoint onLeg = px((legFrom.x() + legTo.x()) / 2, (legFrom.y() + legTo.y()) / 2);

    // The stroke: a wave across the window, a point every 0.6 pixel of x.
    std::vector<QPoint> stroke;
    for (int i = 0; i < StrokePoints; ++i)
        stroke.emplace_back(200 + i * 1200 / StrokePoints, 500 + int(150 * std::sin(i / 60.0)));

    bench::TTimings t;
    int linesHit = 0, keptPoints = 0, layerRenders = 0, shownLegMoves = 0;
    std::vector<double> moveMs;
    QImage overlay(Width, Height, QImage::Format_RGB32);
    for (int r = 0; r < repeats; ++r) {
        MapEditMode = 2;
        map.Deselect();
        t.Time("press on empty map", [&] {
            map.FormMouseDown(Qt::LeftButton, Qt::NoModifier, empty);
            map.FormMouseUp(Qt::LeftButton, Qt::NoModifier, empty);
        });
        t.Time("LoadLine of the 300 lines", [&] {
            for (qint32 l = 1; l <= Lines; ++l)
                linesHit += LoadLine(l) != nullptr;
        });

        // The stroke through the window's handlers.
        MapEditMode = 8;
        NewLinePurpose = 0;
        const qint32 before = LastRecordNo(rkLine);
        t.Time("freehand stroke of 2000 points", [&] {
            map.FormMouseDown(Qt::LeftButton, Qt::NoModifier, stroke.front());
            map.FormMouseUp(Qt::LeftButton, Qt::NoModifier, stroke.front());
            for (const QPoint &p : stroke)
                map.FormMouseMove(Qt::NoButton, Qt::NoModifier, p);
            map.FormMouseDown(Qt::LeftButton, Qt::NoModifier, stroke.back());
            map.FormMouseUp(Qt::LeftButton, Qt::NoModifier, stroke.back());
        });
        const auto drawn = LoadLine(LastRecordNo(rkLine));
        keptPoints = drawn && LastRecordNo(rkLine) > before ? drawn->PointCount() : -1;
        std::vector<QPointF> kept;
        for (int i = 1; drawn && i <= drawn->PointCount(); ++i) {
            double vx = 0, vy = 0;
            drawn->GetPoint(i, vx, vy);
            kept.emplace_back(vx, vy);
        }
        t.Time("storing its kept vertices", [&] {
            TLinie line;
            line.StoreToBuffer();
            AppendRecord(rkLine);
            for (size_t i = 0; i < kept.size(); ++i)
                line.InsertPoint(int(i) + 1, true, kept[i].x(), kept[i].y());
            line.ComputeLength();
            line.Save();
        });
        QApplication::processEvents();

        // The bent leg: selected by a press on it, then moved with each move painted.
        MapEditMode = 2;
        map.Deselect();
        map.FormMouseDown(Qt::LeftButton, Qt::NoModifier, onLeg);
        map.RefreshView();
        QApplication::processEvents();
        const int renders = map.LayerRenderCount;
        qint64 total = 0;
        for (int i = 0; i < LegMoves; ++i) {
            QElapsedTimer timer;
            timer.start();
            map.FormMouseMove(Qt::LeftButton, Qt::NoModifier, onLeg + QPoint(i % 40, 30 + i % 25));
            QApplication::processEvents();
            const qint64 ns = timer.nsecsElapsed();
            total += ns;
            moveMs.push_back(ns / 1e6);
        }
        shownLegMoves += map.LegDragged;
        layerRenders += map.LayerRenderCount - renders;
        t.Add("100 bent-leg moves, painted", total);
        map.FormMouseUp(Qt::LeftButton, Qt::NoModifier, onLeg + QPoint(-2000, -2000));
        t.Time("100 inverted leg pairs on an image", [&] {
            for (int i = 0; i < LegMoves; ++i) {
                QPainter p(&overlay);
                p.setCompositionMode(QPainter::RasterOp_NotDestination);
                p.setPen(QPen(Qt::black, 1));
                const QPoint bend = onLeg + QPoint(i % 40, 30 + i % 25);
                p.drawLine(px(legFrom.x(), legFrom.y()), bend);
                p.drawLine(bend, px(legTo.x(), legTo.y()));
            }
        });
    }
    MapForm = nullptr;

    std::printf("stage: 1000 point object records (%zu in the stage), %d shown courses of %d controls, %d lines of %d "
                "vertices; %dx%d window, %d rounds\n",
                numbers.size(), Courses, CourseControls, Lines, Vertices, Width, Height, repeats);
    std::printf("lines loaded by the reference: %d; stroke of %d points kept %d vertices\n", linesHit / repeats,
                StrokePoints, keptPoints);
    std::sort(moveMs.begin(), moveMs.end());
    const auto over = std::count_if(moveMs.begin(), moveMs.end(), [](double ms) { return ms > 2; });
    std::printf("bent-leg moves: layers drawn again %d times (no course painted: %s), leg shown in %d of %d rounds\n",
                layerRenders, layerRenders == 0 ? "yes" : "NO", shownLegMoves, repeats);
    std::printf("  each move: median %.3f ms, 99th percentile %.3f ms, slowest %.3f ms; %lld of %zu over 2 ms (goal: "
                "each within 2 ms)\n",
                moveMs[moveMs.size() / 2], moveMs[moveMs.size() * 99 / 100], moveMs.back(), qint64(over), moveMs.size());
    t.Print("press on empty map");
    t.Print("LoadLine of the 300 lines");
    t.Print("freehand stroke of 2000 points");
    t.Print("storing its kept vertices");
    t.Print("100 bent-leg moves, painted", LegMoves);
    t.Print("100 inverted leg pairs on an image", LegMoves);
    t.Ratio("press on empty map", "LoadLine of the 300 lines", 1.5);
    std::printf("  stroke median %.2f ms (goal 50 ms: %s)\n", t.Median("freehand stroke of 2000 points") / 1e6,
                t.Median("freehand stroke of 2000 points") <= 50e6 ? "met" : "MISSED");
    t.Ratio("freehand stroke of 2000 points", "storing its kept vertices");
    t.Ratio("100 bent-leg moves, painted", "100 inverted leg pairs on an image");
    return 0;
}
