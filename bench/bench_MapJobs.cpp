// Map output jobs against bare passes in the same rounds.
// 1. A BMP job of one course item of 20 controls with the template, at
//    300 dpi over a 300 x 200 mm print window (3543 x 2362 pixels), beside a
//    bare pass that fills a picture of that size, copies the same template
//    rectangle with QPainter::drawImage, replays the primitives the job drew
//    (recorded once into a QPicture) and saves the picture as BMP.
// 2. 60 course items written to DXF files without one sheet (goal: 1 s).
// Usage: bench_MapJobs [repeats], 5 by default.
#include "../tests/maps/MapJobFixture.h"
#include "BenchStats.h"
#include "FixtureEvent.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/Prompts.h"
#include "courses/CurrentCourse.h"
#include "foundation/VeskConfig.h"
#include "maps/MapOutputDevice.h"
#include "maps/MapOutputJobs.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    qputenv("VESK_USER_FOLDER", (dir.path() + "/user").toUtf8());
    qputenv("VESK_DATA_ROOT", (dir.path() + "/documents").toUtf8());
    test::TFixtureEvent ev(dir.path());
    SetMessageDlgAnswerer([](const QString &, const QString &, TMsgDlgType, TMsgDlgButtons, int) { return int(mrYes); });
    const QString bmpFile = dir.path() + QStringLiteral("/job.BMP");
    SetFileDialogRunner([&](const TFileDialogRequest &, QString &name) {
        name = bmpFile;
        return true;
    });

    // A stage: a template of 2000 x 1400 pixels at 0.15 mm, 20 controls and 60 courses.
    test::TTemplateWindow window;
    window.SetTemplate(2000, 1400, qRgb(200, 230, 200), 0.15);
    MapForm = &window;
    SetReal(EventBuf, EventField::StageMapCornerX(1), 0);
    SetReal(EventBuf, EventField::StageMapCornerY(1), 0);
    SetReal(EventBuf, EventField::PrintWindowX1, 0);
    SetReal(EventBuf, EventField::PrintWindowY1, 200);
    SetReal(EventBuf, EventField::PrintWindowX2, 300);
    SetReal(EventBuf, EventField::PrintWindowY2, 0);
    ev.AddPoint(1, 20, 20);
    ev.AddPoint(21, 280, 20);
    QList<int> codes{1};
    for (int i = 0; i < 20; ++i) {
        ev.AddPoint(31 + i, 25 + 12.5 * i, 40 + (i % 5) * 30);
        codes << 31 + i;
    }
    codes << 21;
    QStringList courseItems;
    for (int c = 0; c < 60; ++c) {
        const QString name = QStringLiteral("C%1").arg(c);
        test::TCourseBuilder(name).Codes(codes).Append();
        courseItems << name + QLatin1Char('@');
    }

    // The primitives the job draws, once, into a picture.
    QPicture primitives;
    {
        MapForm = nullptr; // no template in the recording
        PrintMapItems({courseItems[0]}, 1, 1, 1.0, 300, mokBmp, false, false, false, nullptr);
        MapForm = &window;
    }
    {
        // The same drawing replayed: the job's device onto a recording painter.
        QPainter recorder(&primitives);
        DeviceState.ScaleFactor = 1;
        DeviceState.BitmapMmX = DeviceState.BitmapMmY = 25.4 / 300;
        MapOutputDevice = odBmp;
        BitmapCanvas = &recorder;
        ResetPrintWindow();
        SetDevicePen(QColor(255, 0, 255), 0.4, 5);
        LoadCourseByName(0, true, QStringLiteral("C0"), 1, 1, 0, 1, true);
        DrawJobItem(3, 0, true);
        BitmapCanvas = nullptr;
        ResetOutputDevice();
    }
    const TTemplateBlit blit = [] {
        DeviceState.ScaleFactor = 1;
        DeviceState.OffsetX = DeviceState.OffsetY = 0;
        return ComputeTemplateBlit(0, 200, 300, 0, 25.4 / 300, 25.4 / 300);
    }();
    const QString bareFile = dir.path() + QStringLiteral("/bare.BMP");

    bench::TTimings t;
    for (int r = 0; r < repeats; ++r) {
        t.Time("BMP job, template, 300 dpi", [&] {
            PrintMapItems({courseItems[0]}, 1, 1, 1.0, 300, mokBmp, true, false, false, nullptr);
        });
        t.Time("bare: fill, drawImage, replay, save", [&] {
            QImage picture(3543, 2362, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter p(&picture);
            p.drawImage(blit.Destination, window.picture, blit.Source);
            primitives.play(&p);
            p.end();
            picture.save(bareFile, "BMP");
        });
        t.Time("60 course items to DXF files", [&] {
            PrintMapItems(courseItems, 1, 1, 1.0, 150, mokDxf, false, false, false, nullptr);
        });
    }
    const QImage check(bmpFile);
    std::printf("Map output jobs (%d rounds); BMP %d x %d, %d DXF files\n", repeats, check.width(), check.height(),
                int(QDir(GetExportFolder()).entryList({QStringLiteral("*.DXF")}).size()));
    t.Print("BMP job, template, 300 dpi");
    t.Print("bare: fill, drawImage, replay, save");
    t.Ratio("BMP job, template, 300 dpi", "bare: fill, drawImage, replay, save", 1.5);
    t.Print("60 course items to DXF files");
    std::printf("  60 DXF files: median %.0f ms (goal 1000 ms: %s)\n", t.Median("60 course items to DXF files") / 1e6,
                t.Median("60 course items to DXF files") <= 1e9 ? "met" : "MISSED");
    MapForm = nullptr;
    return 0;
}
