// The map window of a course setter's stage: a 3543 x 3543 template (the
// whole 600 mm frame at 150 dpi), 200 controls, 60 courses of 20 controls all
// shown, and 40 comment labels, in a 1600 x 1000 window at zoom 1. A full
// paint of the window beside a bare QPainter pass on a QImage of the same
// size: the same template part, then the circles, legs and numbers of the
// courses and controls at pixels worked out beforehand. Then the repaint
// that collapsing one comment label asks for, against the full paint.
// Rounds interleave; min and median printed with the ratios.
// Usage: bench_MapWindow [repeats], 7 by default.
#include "BenchStats.h"
#include "FixtureEvent.h"
#include "courses/Kontroly.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "maps/MapComments.h"
#include "maps/MapLines.h"
#include "maps/MapTools.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapForm.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

using namespace vesk;

namespace {

constexpr int Width = 1600, Height = 1000, Template = 3543;
// CourseControls must not exceed Controls, because each course takes its controls from a shuffled
// pool without repeats. The codes run from 31 to 30 + Controls, here 31 to 230.
constexpr int Controls = 200, Courses = 60, CourseControls = 20, Labels = 40;

// The bare pass does not read these settings. Its circle radius and font size are worked out in
// main from 2.75, half the circle diameter of 5.5, and from the course font height of 5.0. A
// change to either value here has to be made there too, or the two paints draw different sizes.
void SetUpSettings()
{
    SetReal(EventBuf, EventField::CourseLineWidth, 0.35);
    SetReal(EventBuf, EventField::ControlLineGap, 1.0);
    SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
    SetReal(EventBuf, EventField::CourseFontHeight, 5.0);
    SetReal(EventBuf, EventField::ControlCircleDiameter, 4.0);
    SetReal(EventBuf, EventField::ControlFontHeight, 3.0);
    EventBuf[EventField::ShowAllControls] = 1;
    EventBuf[EventField::ShowCodes] = 1;
    SetStageMapScale(1, 10);
}

// Keeps the positions in map millimetres beside the stored records, so that the bare pass can be
// prepared without reading any record back.
struct TStage {
    std::vector<QPointF> controls;             // map mm of control 31 + i
    std::vector<std::vector<QPointF>> courses; // start, controls, finish
};

// Controls in the part of the map the window shows (about 270 x 170 mm).
TStage BuildStage(test::TFixtureEvent &ev)
{
    TStage stage;
    // The fixed seed gives the same stage in each run with the same standard library, which keeps
    // timings of separate runs comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(20, 260), y(440, 590);
    const QPointF start(30, 450), finish(250, 580);
    ev.AddPoint(1, start.x(), start.y());
    ev.AddPoint(21, finish.x(), finish.y());
    for (int n = 31; n < 31 + Controls; ++n) {
        stage.controls.emplace_back(x(random), y(random));
        ev.AddPoint(n, stage.controls.back().x(), stage.controls.back().y());
    }
    for (int c = 0; c < Courses; ++c) {
        // Shuffling the whole pool and taking its first 20 entries gives a course 20 different
        // controls. An entry of 4 means the fifth control, with code 35.
        std::vector<int> pool(Controls);
        for (int i = 0; i < Controls; ++i)
            pool[size_t(i)] = i;
        std::shuffle(pool.begin(), pool.end(), random);
        QList<int> codes{1};
        std::vector<QPointF> points{start};
        for (int i = 0; i < CourseControls; ++i) {
            codes << 31 + pool[size_t(i)];
            points.push_back(stage.controls[size_t(pool[size_t(i)])]);
        }
        codes << 21;
        points.push_back(finish);
        test::TCourseBuilder b(QStringLiteral("C%1").arg(c + 1));
        b.Codes(codes);
        // Numbers the controls 1 to 20 in course order, the same numbers the bare pass writes
        // beside its circles.
        for (int p = 1; p <= CourseControls; ++p)
            b.Byte(CourseField::Sequence(p, 1), quint8(p));
        b.Byte(CourseField::ShownInList, 1);
        b.Append();
        stage.courses.push_back(points);
    }
    return stage;
}

QString WriteTemplate(const QString &path)
{
    QImage image(Template, Template, QImage::Format_RGB888);
    image.fill(qRgb(250, 245, 230));
    QPainter p(&image);
    p.setPen(QPen(QColor(120, 80, 40), 2));
    // Lines start at the left edge every 37 pixels and wrap at the right edge: i = 37 ends at 259,
    // while i = 518 gives 3626 and ends at 83. The slopes therefore differ.
    for (int i = 0; i < Template; i += 37)
        p.drawLine(0, i, Template, (i * 7) % Template);
    p.end();
    image.save(path, "BMP");
    return path;
}

// The bare pass: the template part, then for every course its legs, circles
// and numbers, then every control's circle and code.
void BarePass(QImage &out, const QImage &picture, const QRect &source, const QRect &target,
              const std::vector<std::vector<QPoint>> &courses, const std::vector<QPoint> &controls, int radius,
              int fontPixels)
{
    // All positions arrive as window pixels, so the timing holds drawing alone and no map
    // arithmetic.
    QPainter p(&out);
    p.drawImage(target, picture, source);
    QFont font = p.font();
    font.setPixelSize(fontPixels);
    p.setFont(font);
    p.setPen(QPen(QColor(255, 0, 255), 2));
    for (const auto &course : courses) {
        for (size_t i = 1; i < course.size(); ++i)
            p.drawLine(course[i - 1], course[i]);
        // The first and last points are the start and finish. They get legs but no circle or
        // number, so of 22 points those at 1 to 20 are marked.
        for (size_t i = 1; i + 1 < course.size(); ++i) {
            p.drawEllipse(course[i], radius, radius);
            p.drawText(course[i] + QPoint(radius, -radius), QString::number(i));
        }
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        p.drawEllipse(controls[i], radius, radius);
        p.drawText(controls[i] + QPoint(radius, -radius), QString::number(31 + int(i)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? bench::SizeArgs(argc, argv).Repeats : 7;
    QTemporaryDir dir;
    test::TFixtureEvent ev(dir.path());
    ClearLinePointKeys();
    SetUpSettings();
    const TStage stage = BuildStage(ev);
    const QString templatePath = WriteTemplate(dir.filePath("map.bmp"));

    TMapForm map;
    map.setFrameShape(QFrame::NoFrame);
    map.resize(Width, Height);
    map.show();
    MapForm = &map;
    if (!map.LoadBitmap(templatePath, false, 0, 600, 1.0)) {
        std::printf("the template did not load: %s\n", qPrintable(map.LoadError()));
        return 1;
    }
    map.SetView(0, 0, 1, false);
    // (140, 515) is the middle of the ranges the controls are drawn from, 20 to 260 and 440 to
    // 590. The view has to be final here, because the pixels computed below hold only for this
    // position and zoom.
    map.CenterAt(1, 140, 515);
    QApplication::processEvents();

    TMapCommentsManager &comments = InstallMapCommentsManager();
    // A generator of its own, so changing the number of labels leaves the controls and courses as
    // they are.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(30, 240), y(450, 570);
    for (int i = 0; i < Labels; ++i) {
        auto c = std::make_unique<TComment>();
        c->ObjectType = cotPosition;
        c->Status = csNew;
        c->Subject = QStringLiteral("Comment %1").arg(i + 1);
        c->CommentedLocation = {x(random), y(random)};
        comments.AddComment(std::move(c), false);
    }
    map.ShowComments();
    QApplication::processEvents();

    // The bare pass at the window's own pixels.
    auto px = [&map](const QPointF &p) { return QPoint(map.MapToWindowX(p.x()), map.MapToWindowY(p.y())); };
    std::vector<std::vector<QPoint>> coursePixels;
    for (const auto &course : stage.courses) {
        coursePixels.emplace_back();
        for (const QPointF &p : course)
            coursePixels.back().push_back(px(p));
    }
    std::vector<QPoint> controlPixels;
    for (const QPointF &p : stage.controls)
        controlPixels.push_back(px(p));
    // At 600 mm over 3543 pixels and zoom 1, a pixel is about 0.169 mm: the radius is 16.2, cut to
    // 16, and the font 29.5, cut to 29.
    const int radius = int(2.75 / map.MmPerPixel() * map.Zoom());
    const int fontPixels = int(5.0 / map.MmPerPixel() * map.Zoom());
    QRect source, target;
    map.PaintRects(source, target);
    QImage bare(Width, Height, QImage::Format_RGB32);

    TCommentViewControl *label = map.CommentLabels().value(Labels / 2);
    bench::TTimings t;
    for (int r = 0; r < repeats; ++r) {
        t.Time("map window, full paint", [&] { map.RefreshView(); });
        // Clearing stays outside the timing, so the bare figure covers only the drawing.
        bare.fill(Qt::white);
        t.Time("bare QPainter pass on a QImage", [&] {
            BarePass(bare, map.Picture(), source, target, coursePixels, controlPixels, radius, fontPixels);
        });
        // Expanding and the painting it causes are finished before the clock starts, otherwise
        // they would be counted with the collapse.
        label->Expand();
        QApplication::processEvents();
        t.Time("collapsing one comment label", [&] {
            label->Collapse();
            // Handling the events inside the timed part counts the repaint itself and not just the
            // request for it.
            QApplication::processEvents();
        });
    }
    // Each round ends with the collapse, so the last painted rectangle belongs to it. A full paint
    // added after it would change what is printed below.
    const QRect collapsed = map.LastPaintRect;
    // Cleared while the window still exists, so the global does not outlive the local object it
    // points to.
    MapForm = nullptr;

    std::printf("stage: %dx%d template, %d controls, %d courses of %d shown, %d comment labels; %dx%d window at zoom "
                "%.0f, %d rounds\n",
                Template, Template, Controls, Courses, CourseControls, Labels, Width, Height, map.Zoom(), repeats);
    std::printf("the collapse painted %dx%d pixels of the window\n", collapsed.width(), collapsed.height());
    t.Print("map window, full paint");
    t.Print("bare QPainter pass on a QImage");
    t.Print("collapsing one comment label");
    // The last argument is the goal: the full paint within 3 times the bare pass, and the collapse
    // within a tenth of the full paint, so 20 ms for the one allows 2 ms for the other.
    t.Ratio("map window, full paint", "bare QPainter pass on a QImage", 3);
    t.Ratio("collapsing one comment label", "map window, full paint", 0.1);
    return 0;
}
