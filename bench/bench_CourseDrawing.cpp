// A stage drawn through the map output devices: 200 controls, 60 courses of
// 20 controls, 100 dashed lines of 50 vertices and a 100 x 100 mm area
// hatched at 1 mm. DrawAllControls, the 60 DrawCourse and DrawStageLines
// onto a 1600 x 1000 picture of the BMP device, beside a bare QPainter pass
// of the same arcs, segments and texts (recorded once from the BMP pass),
// and the same stage to the plotter into a buffer. Each is repeated in the
// same rounds; min and median printed with the ratios.
// Usage: bench_CourseDrawing [repeats], 7 by default.
#include "BenchStats.h"
#include "FixtureEvent.h"
#include "courses/CurrentCourse.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "datastore/fields/LineFields.h"
#include "maps/CourseDrawing.h"
#include "maps/LineDrawing.h"
#include "maps/MapLines.h"
#include "maps/MapOutputDevice.h"
#include "maps/PlotterDrivers.h"
#include "maps/MapsPorts.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTextItem>

#include <cstdio>
#include <random>
#include <vector>

using namespace vesk;
namespace L = LineField;

namespace {

constexpr int Width = 1600, Height = 1000;
constexpr double MmPerDot = 0.25; // the picture covers 400 x 250 mm
constexpr int Controls = 200, Courses = 60, CourseControls = 20, Lines = 100, Vertices = 50;

// What the drawing layer asked the painter for, in order.
struct TPrimitive {
    // The values 0 to 3 also index counts[4] in main, so a further kind needs a longer array
    // there. Line fills line; Arc fills box; Path fills box and path; Text fills at, text and
    // fontPixels. The pen goes with every kind. The push_back calls fill the members by position,
    // so their order here matters.
    enum Kind { Line, Arc, Path, Text } kind;
    QLineF line;
    QRectF box;
    QPainterPath path;
    QPointF at;
    QString text;
    QPen pen;
    int fontPixels = 0;
};

// Paints nothing: each callback appends a primitive to Recorded together with the pen in force at
// that moment. Claiming AllFeatures keeps QPainter from emulating features, so lines, paths and
// texts arrive much as they were asked for. Replay can then repeat them.
class TRecordingEngine : public QPaintEngine {
public:
    TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Qt reports state changes ahead of the drawing they affect, with flags for what changed. The
    // pen is copied when its flag is set and otherwise stays as it was. Brush, clip and transform
    // are not kept, so the recording consists of geometry, pens and font sizes.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Recorded.push_back({TPrimitive::Line, lines[i], {}, {}, {}, {}, m_pen, 0});
    }
    // Integer lines are widened to QLineF, so both overloads produce the same kind of primitive
    // and Replay needs one case for them.
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Recorded.push_back({TPrimitive::Line, QLineF(lines[i]), {}, {}, {}, {}, m_pen, 0});
    }
    // Arcs reach the engine as paths: a closed one is a full circle.
    void drawPath(const QPainterPath &path) override
    {
        // An empty path is excluded first, as it has no start or end to compare. QPointF compares
        // approximately, so the rounding in a computed arc does not keep its ends from matching.
        // For a circle the bounding box is enough, because drawArc rebuilds it from that box, and
        // the path itself is left empty.
        const bool circle = path.elementCount() > 0 && path.pointAtPercent(0) == path.pointAtPercent(1);
        Recorded.push_back({circle ? TPrimitive::Arc : TPrimitive::Path, {}, path.boundingRect(), circle ? QPainterPath() : path,
                            {}, {}, m_pen, 0});
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        Recorded.push_back({TPrimitive::Text, {}, {}, {}, p, item.text(), m_pen, item.font().pixelSize()});
    }
    std::vector<TPrimitive> Recorded;

private:
    QPen m_pen;
};

// Stands in for the picture during the recording pass. QPainter asks it for its engine and its
// metrics, and it reports the size of the QImage used later, so coordinates derived from the
// device size agree between the recorded and the timed passes.
class TRecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &Engine; }
    // Mutable because paintEngine() is const in QPaintDevice but has to hand out a pointer through
    // which the engine is changed.
    mutable TRecordingEngine Engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return Width;
        case PdmHeight:
            return Height;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this metric by the same scale factor to get the fractional pixel ratio, so
        // returning the bare factor means a ratio of exactly 1.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }
};

// The print window is given the area of the picture: X runs from 0 to 1600 * 0.25 = 400 mm and Y
// from 1000 * 0.25 = 250 mm down to 0. If Width, Height or MmPerDot change, the window follows.
void SetUpSettings()
{
    SetReal(EventBuf, EventField::PrintWindowX1, 0);
    SetReal(EventBuf, EventField::PrintWindowY1, Height * MmPerDot);
    SetReal(EventBuf, EventField::PrintWindowX2, Width * MmPerDot);
    SetReal(EventBuf, EventField::PrintWindowY2, 0);
    SetReal(EventBuf, EventField::CourseLineWidth, 0.4);
    SetI16(EventBuf, EventField::PlotterFontOrientation, 0);
    // Three bytes, 255, 0 and 255, the same colour that DrawStage passes to DrawCourse as
    // QColor(255, 0, 255).
    EventBuf[EventField::CourseColor] = 255;
    EventBuf[EventField::CourseColor + 1] = 0;
    EventBuf[EventField::CourseColor + 2] = 255;
    SetReal(EventBuf, EventField::ControlLineGap, 1.0);
    SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
    SetReal(EventBuf, EventField::CourseFontHeight, 5.0);
    SetReal(EventBuf, EventField::ControlCircleDiameter, 4.0);
    SetReal(EventBuf, EventField::ControlFontHeight, 3.0);
    EventBuf[EventField::ShowCodes] = 1;
    EventBuf[EventField::DotAfter689] = 1;
}

// The style callback writes straight into the line's data, so it has to run before the data go to
// the buffer and the record is appended. The points are added afterwards, each at PointCount() +
// 1, which keeps them in the order of the vector.
void StoreLine(const std::vector<QPointF> &points, const std::function<void(quint8 *)> &style)
{
    TLinie line;
    style(line.Data.data());
    line.StoreToBuffer();
    AppendRecord(rkLine);
    for (const QPointF &p : points)
        line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
}

// The stage; the course record numbers.
std::vector<qint32> BuildStage(test::TFixtureEvent &ev)
{
    // The fixed seed gives the same stage on every run of the same build, so timings can be
    // compared. Points keep 10 mm from the edges: x lies between 10 and 390, y between 10 and 240.
    // The draws share one generator, so adding or moving one changes everything drawn after it.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(10, Width * MmPerDot - 10), y(10, Height * MmPerDot - 10);
    ev.AddPoint(1, 20, 20);
    ev.AddPoint(21, 380, 230);
    // Control codes run from 31 to 230, clear of 1 and 21, which open and close each course.
    for (int n = 31; n < 31 + Controls; ++n)
        ev.AddPoint(n, x(random), y(random));
    std::vector<qint32> courses;
    for (int c = 0; c < Courses; ++c) {
        std::vector<int> pool(Controls);
        for (int i = 0; i < Controls; ++i)
            pool[size_t(i)] = 31 + i;
        // Shuffling the whole pool and taking its first 20 codes gives 20 different controls
        // without having to redraw duplicates. CourseControls must therefore not exceed Controls.
        std::shuffle(pool.begin(), pool.end(), random);
        QList<int> codes{1};
        for (int i = 0; i < CourseControls; ++i)
            codes << pool[size_t(i)];
        codes << 21;
        test::TCourseBuilder b(QStringLiteral("C%1").arg(c + 1));
        b.Codes(codes);
        // Code 1 sits at index 0 of the list, so the controls are at 1 to 20, and each gets its
        // own index as its sequence number on branch 1.
        for (int p = 1; p <= CourseControls; ++p)
            b.Byte(CourseField::Sequence(p, 1), quint8(p));
        courses.push_back(b.Append());
    }
    std::normal_distribution<double> step(0, 6);
    for (int l = 0; l < Lines; ++l) {
        std::vector<QPointF> points;
        QPointF at(x(random), y(random));
        // A random walk with steps of 6 mm standard deviation per axis. The current point is
        // stored before the next is computed, so the starting point counts as the first of the 50
        // vertices. Clamping holds the walk within 5 to 395 mm and 5 to 245 mm.
        for (int v = 0; v < Vertices; ++v) {
            points.push_back(at);
            at = QPointF(std::clamp(at.x() + step(random), 5.0, Width * MmPerDot - 5),
                         std::clamp(at.y() + step(random), 5.0, Height * MmPerDot - 5));
        }
        StoreLine(points, [](quint8 *d) {
            SetU16(d, L::LineType, 1);
            SetU16(d, L::AreaType, 3);
            d[L::DashLength] = 40;
            d[L::GapLength] = 20;
        });
    }
    // A square of 100 mm a side in the middle of the 400 x 250 mm window. Measured across strokes
    // at 45 degrees it is about 141 mm wide, so a spacing of 1 mm gives roughly 141 strokes.
    StoreLine({{150, 75}, {250, 75}, {250, 175}, {150, 175}}, [](quint8 *d) {
        SetU16(d, L::LineType, 0);
        SetU16(d, L::AreaType, 1);
        SetU16(d, L::HatchAngle, 45);
        SetReal(d, L::HatchSpacing, 1.0);
    });
    return courses;
}

void DrawStage(const std::vector<qint32> &courses)
{
    // The whole state is reset so that a pass inherits nothing from the one before. The scale has
    // to be set after this, since the assignment would wipe it.
    DeviceState = {};
    DeviceState.BitmapMmX = DeviceState.BitmapMmY = MmPerDot;
    ResetPrintWindow();
    CurrentBranch = 1;
    DrawAllControls(false, Qt::black, 1);
    for (qint32 c : courses)
        DrawCourse(c, 0, QColor(255, 0, 255), false);
    DrawStageLines(Qt::black, true);
}

// The stage on a painter of the BMP device.
void DrawOnBmp(QPaintDevice &device, const std::vector<qint32> &courses)
{
    QPainter painter(&device);
    BitmapCanvas = &painter;
    MapOutputDevice = odBmp;
    DrawStage(courses);
    // The painter is local and ends with this function, so both pointers that could still refer to
    // it are cleared and the output goes back to the screen device.
    MapOutputDevice = odScreen;
    BitmapCanvas = nullptr;
    DeviceState.CurrentCanvas = nullptr;
}

// The same primitives on a bare painter, the pen and font set where they change.
void Replay(QImage &image, const std::vector<TPrimitive> &primitives)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font = painter.font();
    // Starts equal to the painter's own default pen, so skipping setPen for a first primitive with
    // that pen is correct.
    QPen pen;
    // No size set in pixels is -1, so the first such text sets the font.
    int pixels = -1;
    for (const TPrimitive &p : primitives) {
        if (p.pen != pen) {
            pen = p.pen;
            painter.setPen(pen);
        }
        switch (p.kind) {
        case TPrimitive::Line:
            painter.drawLine(p.line);
            break;
        case TPrimitive::Arc:
            // Qt counts angles in sixteenths of a degree, so a full circle is 5760.
            painter.drawArc(p.box, 0, 360 * 16);
            break;
        case TPrimitive::Path:
            painter.strokePath(p.path, pen);
            break;
        case TPrimitive::Text:
            if (p.fontPixels != pixels) {
                pixels = p.fontPixels;
                // QFont refuses pixel sizes of 0 or less, hence the lower bound of 1.
                font.setPixelSize(std::max(1, pixels));
                painter.setFont(font);
            }
            painter.drawText(p.at, p.text);
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? bench::SizeArgs(argc, argv).Repeats : 7;
    QTemporaryDir dir;
    test::TFixtureEvent ev(dir.path());
    ClearLinePointKeys();
    ClearCourseBuffer();
    SetUpSettings();
    const std::vector<qint32> courses = BuildStage(ev);

    TRecordingDevice recorder;
    DrawOnBmp(recorder, courses);
    // A reference into the recorder, not a copy. Drawing on the recorder again would append a
    // second stage to it and double the work of Replay.
    const std::vector<TPrimitive> &primitives = recorder.Engine.Recorded;
    int counts[4] = {};
    for (const TPrimitive &p : primitives)
        ++counts[p.kind];

    CurrentPlotterDriver = BuiltInPlotterDriver();
    QByteArray hpgl;
    // The sink captures hpgl by reference, so it is removed after the rounds, before the buffer
    // goes out of scope.
    MapsPorts.DeviceOutputSink = [&hpgl](const QByteArray &bytes) {
        hpgl += bytes;
        return true;
    };

    bench::TTimings t;
    QImage image(Width, Height, QImage::Format_RGB32);
    // The three passes take turns within a round, so a slow spell of the machine tends to fall on
    // all of them. Filling the image and clearing the buffer stay outside the timed parts.
    // Clearing also means that the HPGL size printed at the end is that of one pass, the last.
    for (int r = 0; r < repeats; ++r) {
        image.fill(Qt::white);
        t.Time("stage on the BMP device", [&] { DrawOnBmp(image, courses); });
        image.fill(Qt::white);
        t.Time("bare QPainter, same primitives", [&] { Replay(image, primitives); });
        hpgl.clear();
        t.Time("stage to the plotter buffer", [&] {
            MapOutputDevice = odPlotter;
            SendPlotterInit();
            DrawStage(courses);
            MapOutputDevice = odScreen;
        });
    }
    MapsPorts.DeviceOutputSink = nullptr;

    std::printf("stage: %d controls, %d courses of %d, %d dashed lines of %d vertices, one area hatched at 1 mm; "
                "%dx%d picture, %d rounds\n",
                Controls, Courses, CourseControls, Lines, Vertices, Width, Height, repeats);
    std::printf("primitives a pass: %d segments, %d circles, %d other paths, %d texts; HPGL %lld bytes\n",
                counts[TPrimitive::Line], counts[TPrimitive::Arc], counts[TPrimitive::Path], counts[TPrimitive::Text],
                static_cast<long long>(hpgl.size()));
    t.Print("stage on the BMP device");
    t.Print("bare QPainter, same primitives");
    t.Print("stage to the plotter buffer");
    t.Ratio("stage on the BMP device", "bare QPainter, same primitives", 2);
    t.Ratio("stage to the plotter buffer", "stage on the BMP device", 1.5);
    return 0;
}
