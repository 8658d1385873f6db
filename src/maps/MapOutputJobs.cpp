/*
 * Runs a map print or export job: a list of items, such as all controls, a course or a class, goes
 * to a plotter, a DXF or BMP file, a printer or the preview. PrintMapItems sets up MapJob and the
 * device, outputItem turns an item's text into loaded course data, and RunMapOutputJob starts the
 * device, draws through DrawJobItem and ends the device. Items combined on one sheet keep the
 * output open between calls until finishCombined closes it. MapJob, CourseSelection,
 * CurrentItemCourse and the print window in EventBuf carry state between these steps, so an item
 * must be loaded before it is drawn.
 */
#include "maps/MapOutputJobs.h"
#include "maps/MapsPorts.h"

#include "courses/CourseSelection.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "foundation/LangPair.h"
#include "foundation/AppConfig.h"
#include "foundation/Desktop.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/MapWindow.h"
#include "foundation/ProgressThrottle.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "maps/CourseDrawing.h"
#include "maps/DevicePorts.h"
#include "maps/DeviceStart.h"
#include "maps/DxfOutput.h"
#include "maps/MapSymbols.h"
#include "maps/MapUnits.h"
#include "maps/PlotterDrivers.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vesk {

// PrintMapItems fills this before the first item, and its endJob drops the printer, an open
// document and the picture. WrittenFiles and Failed stay readable after the job.
TMapJobState MapJob;

namespace {

TMapDeviceState &S = DeviceState;
// The device of the running job: every call ends with the screen, and an
// item of several legs makes several calls.
qint16 JobDevice = odScreen;

// Red, green and blue lie in three consecutive bytes from CourseColor on.
QColor courseColour()
{
    return QColor(EventBuf[EventField::CourseColor], EventBuf[EventField::CourseColor + 1],
                  EventBuf[EventField::CourseColor + 2]);
}
double lineWidth() { return GetReal(EventBuf, EventField::CourseLineWidth); }
double textSize() { return GetReal(EventBuf, EventField::CourseFontHeight); }

QString bitmapError()
{
    return L("Windows nemůže vytvořit bitmapu. Zavři všechny programy a zkus to znovu.", "Windows can not create bitmap. Close all applications and try it again.");
}
QString bitmapExportError()
{
    return L("Windows nemůže exportovat bitmapu. Zavři všechny programy a zkus to znovu.", "Windows can not export bitmap. Close all applications and try it again.");
}
// Failed stays set for the rest of the job and holds back the closing message of a DXF or BMP
// export, so a job with one bad file does not report success.
void error(const QString &text)
{
    MapJob.Failed = true;
    MyMessageDlg(QString(), text, mtError, mbOK);
}

// The flag is turned round for the window: false suspends painting. Without a map window the call
// does nothing.
void setPainting(bool on)
{
    if (MapForm)
        MapForm->SetPaintingSuspended(!on);
}

bool hasTemplate() { return MapTemplateImage() != nullptr; }

// Lets the abort window's button through between items and sheets, about 30
// times a second; the preview paints inside a paint event and takes none.
void processEvents()
{
    if (JobDevice != odPreview)
        ProcessProgressEvents();
}

// Creates the folder when it is absent; the slash lets callers append a file name directly.
QString folderWithSlash(const QString &folder)
{
    QDir().mkpath(folder);
    return QDir(folder).absolutePath() + QLatin1Char('/');
}

QString outputFolder(int device) { return folderWithSlash(device == odDxf ? GetExportFolder() : GetDataFolder()); }
QString outputExtension(int device) { return device == odDxf ? QStringLiteral(".DXF") : QStringLiteral(".BMP"); }

// The file dialog of a job that writes one file; false when the job ends.
bool askOutputFile(int device)
{
    const bool dxf = device == odDxf;
    TFileDialogRequest request;
    request.title = dxf ? QStringLiteral("Export DXF") : QStringLiteral("Export BMP");
    request.filter = dxf ? QStringLiteral("DXF files|*.DXF") : QStringLiteral("Bitmap files|*.BMP");
    request.folder = folderWithSlash(GetExportFolder());
    request.save = true;
    QString chosen;
    if (!RunFileDialog(request, chosen) || chosen.trimmed().isEmpty())
        return false;
    const QFileInfo info(chosen);
    // A suffix the user typed gives way to the device's: plan.txt in a BMP job loses 3 + 1
    // characters and becomes plan.BMP. The overwrite question is therefore asked for the rebuilt
    // name, not the chosen one.
    const QString base = info.suffix().isEmpty() ? chosen : chosen.left(chosen.size() - info.suffix().size() - 1);
    MapJob.OutputFileName = base + outputExtension(device);
    // Kept apart from OutputFileName, which deviceStart rewrites for separate items;
    // itemOutputFile builds its numbered names from this one.
    MapJob.ChosenFileName = MapJob.OutputFileName;
    return CheckOverwrite(MapJob.OutputFileName);
}

// The order is left, top, right, bottom, the same as the arguments of storePrintWindow.
void savePrintWindow(double w[4])
{
    w[0] = GetReal(EventBuf, EventField::PrintWindowX1);
    w[1] = GetReal(EventBuf, EventField::PrintWindowY1);
    w[2] = GetReal(EventBuf, EventField::PrintWindowX2);
    w[3] = GetReal(EventBuf, EventField::PrintWindowY2);
}

void storePrintWindow(double left, double top, double right, double bottom)
{
    SetReal(EventBuf, EventField::PrintWindowX1, left);
    SetReal(EventBuf, EventField::PrintWindowY1, top);
    SetReal(EventBuf, EventField::PrintWindowX2, right);
    SetReal(EventBuf, EventField::PrintWindowY2, bottom);
}

// The painter must end before the image it paints on is freed or replaced, and both global
// pointers to it are cleared before it is deleted, or later drawing would reach a dead canvas.
void endPictureCanvas()
{
    if (MapJob.PictureCanvas && MapJob.PictureCanvas->isActive())
        MapJob.PictureCanvas->end();
    if (BitmapCanvas == MapJob.PictureCanvas.get())
        BitmapCanvas = nullptr;
    if (S.CurrentCanvas == MapJob.PictureCanvas.get())
        S.CurrentCanvas = nullptr;
    MapJob.PictureCanvas.reset();
}

void freePicture()
{
    endPictureCanvas();
    MapJob.Picture = QImage();
}

// DocumentOpen is cleared here, so a second call, such as the one in endJob after a normal end,
// returns at once.
void endDocument(bool abandon)
{
    if (!MapJob.DocumentOpen || !MapJob.Printer)
        return;
    if (abandon)
        MapJob.Printer->Abort();
    else
        MapJob.Printer->EndDocument();
    MapJob.DocumentOpen = false;
    // Compared while PrinterCanvas still holds the pointer; clearing that first would leave
    // CurrentCanvas on the ended document's canvas.
    if (S.CurrentCanvas == PrinterCanvas)
        S.CurrentCanvas = nullptr;
    PrinterCanvas = nullptr;
}

// Copies the template under the window of the current device.
void copyTemplate(QPainter *canvas, double mmX, double mmY, bool printer, const QString &name)
{
    const QImage *image = MapTemplateImage();
    if (!image || !canvas)
        return;
    const TClipWindow &w = S.PrintWindow;
    // A window that misses the template gives a width or height of zero or less, and nothing is
    // copied.
    const TTemplateBlit blit = ComputeTemplateBlit(w.left, w.top, w.right, w.bottom, mmX, mmY);
    canvas->setBackgroundMode(Qt::OpaqueMode);
    if (!PrintAborted && blit.Source.width() > 0 && blit.Source.height() > 0 && blit.Destination.width() > 0
        && blit.Destination.height() > 0) {
        if (!canvas->isActive())
            error((printer ? bitmapError() : bitmapExportError()) + QStringLiteral(" [") + name + QLatin1Char(']'));
        else
            canvas->drawImage(blit.Destination, *image, blit.Source);
    }
    // In opaque mode Qt fills the background of text and the gaps of dashed lines, which would
    // cover the template under the course, so the mode goes back to transparent before drawing.
    if (QPainter *current = DeviceCanvas())
        current->setBackgroundMode(Qt::TransparentMode);
}

// The course record the item names and the classes of the current stage
// that run it, each trimmed, joined by ",".
QString courseClassNames(qint32 courseId)
{
    // Classes are scanned by record number, so the names come out in record order.
    QStringList names;
    TKeepBuffer keep(rkClass);
    const qint32 last = LastRecordNo(rkClass);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecord(rkClass, n) || IsRecordDeleted(rkClass))
            continue;
        if (ClassCourseId(ClassBuf, CurrentStage) == courseId)
            names << GetText(ClassBuf, ClassField::Name, ClassNameChars).trimmed();
    }
    return names.join(QLatin1Char(','));
}

// The course item being output, for its title.
qint32 CurrentItemCourse = 0;

// Prints one item on a grid of sheets. Each sheet's window is stored in EventBuf before
// ResetPrintWindow, and the full window is put back after the loops; a sheet is therefore left
// with continue, since a return would keep its window as the event's. With first and last both
// set, each sheet is a document of its own.
void printerSheets(int sheetsX, int sheetsY, double zoom, int kind, int number, bool printTemplate, bool first,
                   bool last, const QString &name)
{
    TMapPrinter *printer = MapJob.Printer;
    if (!printer)
        return;
    double saved[4];
    savePrintWindow(saved);
    const double winL = saved[0], winT = saved[1], winR = saved[2], winB = saved[3];
    double pw = 0, ph = 0;
    printer->PageSizeMm(pw, ph);
    // Page size and overlap are paper millimetres; divided by the zoom they become map
    // millimetres. At zoom 2 a 190 mm page covers 95 mm of map and a 10 mm overlap covers 5 mm.
    const double f = zoom > 0 ? zoom : 1;
    const double tw = pw / f, th = ph / f;
    const double ox = ClampOverlap(GetU16(EventBuf, EventField::PrintOverlapX), pw) / f;
    const double oy = ClampOverlap(GetU16(EventBuf, EventField::PrintOverlapY), ph) / f;
    // The grid is centred on the window. Two 190 mm sheets with a 10 mm overlap cover 370 mm, so a
    // 300 mm window leaves 70 mm spare and mx is 35.
    const double mx = std::abs(((winR - winL) - (sheetsX * tw - (sheetsX - 1) * ox)) / 2);
    const double my = std::abs(((winT - winB) - (sheetsY * th - (sheetsY - 1) * oy)) / 2);
    for (int j = MapJob.FirstRow; j <= MapJob.LastRow; ++j) {
        for (int i = MapJob.FirstColumn; i <= MapJob.LastColumn; ++i) {
            // Sheets are numbered row by row from 1: with three columns the first sheet of row 2
            // is (2 - 1) * 3 + 1 = 4.
            const int p = (j - 1) * sheetsX + i;
            if (p < MapJob.FirstPage || p > MapJob.LastPage)
                continue;
            // The margin is an offset on the first column and row; further sheets have it worked
            // into their window edges instead.
            S.OffsetX = i == 1 ? mx : 0;
            S.OffsetY = j == 1 ? my : 0;
            if (sheetsX > 1 || sheetsY > 1) {
                // In the example above with winL = 0, sheet 1 runs from 0 to -35 + 190 = 155 and
                // sheet 2 from -35 + 190 - 10 = 145 to 300, so both show the strip from 145 to
                // 155.
                const double left = i == 1 ? winL : winL - mx + (i - 1) * tw - (i - 1) * ox;
                const double right = i == sheetsX ? winR : winL - mx + i * tw - (i - 1) * ox;
                const double top = j == 1 ? winT : winT + my - (j - 1) * th + (j - 1) * oy;
                const double bottom = j == sheetsY ? winB : winT + my - j * th + (j - 1) * oy;
                storePrintWindow(left, top, right, bottom);
            }
            ResetPrintWindow();
            // For combined items the first call on a sheet begins the document and later calls
            // draw into the one still open.
            if (first) {
                if (printer->IsPlotter()) {
                    if (!MapsPorts.ShowPlotterMoveDialog)
                        continue;
                    const TPlotterMoveResult offset = MapsPorts.ShowPlotterMoveDialog(true, false);
                    if (!offset.ok)
                        continue;
                    // Added to the centring margin; both are set afresh for the next sheet.
                    S.OffsetX += offset.offsetX;
                    S.OffsetY += offset.offsetY;
                }
                if (PrintAborted)
                    continue;
                QPainter *canvas = printer->BeginDocument(name);
                if (!canvas) {
                    error(L("Tisk nelze zahájit", "Printing cannot start")
                          + QStringLiteral(" [") + name + QLatin1Char(']'));
                    continue;
                }
                MapJob.DocumentOpen = true;
                PrinterCanvas = canvas;
                ReadPrinterResolution();
                if (printTemplate && hasTemplate())
                    copyTemplate(canvas, S.PrinterMmX, S.PrinterMmY, true, name);
            }
            // True for later items of a sheet whose document could not start, and after
            // AbortMapJob has ended the document.
            if (!MapJob.DocumentOpen)
                continue;
            SetDevicePen(courseColour(), lineWidth(), textSize());
            DrawJobItem(kind, number, CurrentItemCourse > 0);
            if (last) {
                // When PrintAborted is set but the document is still open, it is abandoned here
                // instead of being finished.
                endDocument(PrintAborted);
                EndDeviceJob();
            }
            processEvents();
        }
    }
    storePrintWindow(saved[0], saved[1], saved[2], saved[3]);
    S.OffsetX = 0;
    S.OffsetY = 0;
}

// Reads the number from a position up to the next backslash or the end: in H21\3\2, position 4
// gives 3 and position 6 gives 2.
int classItemNumber(const QString &item, int from, int end)
{
    int to = item.indexOf(QLatin1Char('\\'), from);
    if (to < 0 || to > end)
        to = end;
    return int(StrToIntRound(item.mid(from, to - from)));
}

// One call per course, team and leg of a class item.
void outputClassItem(const QString &item, int sheetsX, int sheetsY, int dpi, double zoom, bool printTemplate,
                     bool oneSheet, int k, int count, const QString &name)
{
    // An item reads class\team\leg, where team and leg may be missing, and a part follows as
    // \/part. H21\3\2 has two levels, team 3 and leg 2. H21\/2 has one backslash, which the slash
    // takes off again, so it means the whole class H21 with part 2. Levels that are missing are
    // looped over below.
    QString trimmed = item;
    while (trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);
    const int end = int(trimmed.size());
    int levels = int(item.count(QLatin1Char('\\')));
    int part = 0;
    const int slash = int(item.indexOf(QLatin1Char('/')));
    if (slash >= 0) {
        --levels;
        part = int(StrToIntRound(trimmed.mid(slash + 1)));
    }
    CourseSelection.Part = part;
    const int s1 = int(item.indexOf(QLatin1Char('\\')));
    const int s2 = s1 >= 0 ? int(item.indexOf(QLatin1Char('\\'), s1 + 1)) : -1;
    // With a part the name still ends at the first backslash although levels is 0; a bare class
    // item is taken whole.
    const QString className = levels == 0 && part == 0 ? item : item.left(std::max(0, s1));
    int team = 0, leg = 0;
    if (levels >= 1) {
        team = classItemNumber(trimmed, s1 + 1, end);
        CourseSelection.TeamNumber = team;
    }
    if (levels == 2) {
        leg = classItemNumber(trimmed, s2 + 1, end);
        CourseSelection.Leg = leg;
    }
    int teams = 0, legs = 0;
    // A class that is not found gives 0 legs, and then no branch below outputs anything.
    GetClassItemCounts(className, teams, legs);
    auto run = [&] {
        MapOutputDevice = JobDevice;
        RunMapOutputJob(sheetsX, sheetsY, dpi, zoom, 3, 0, printTemplate, oneSheet, k, count, name);
    };
    if (levels <= 0) {
        for (int v = 1; v <= std::max(1, teams); ++v)
            for (int L = 1; L <= legs; ++L) {
                LoadCourseByName(legs > 1 ? 1 : 0, false, className, v, L, part, 0, false);
                // The course is loaded for team 1 even when the class has at most one team, while
                // the selection then holds 0.
                CourseSelection.TeamNumber = teams <= 1 ? 0 : v;
                CourseSelection.Leg = L;
                run();
            }
    } else if (levels == 1) {
        for (int L = 1; L <= legs; ++L) {
            LoadCourseByName(legs > 1 ? 1 : 0, false, className, team, L, part, 0, false);
            CourseSelection.TeamNumber = teams == 0 ? 0 : team;
            CourseSelection.Leg = L;
            run();
        }
    } else if (legs > 0) {
        LoadCourseByName(1, false, className, team, leg, part, 0, false);
        run();
    }
}

void outputItem(const QString &item, int sheetsX, int sheetsY, int dpi, double zoom, bool printTemplate,
                bool oneSheet, int k, int count, const QString &name)
{
    auto run = [&](int kind, int number) {
        MapOutputDevice = JobDevice;
        RunMapOutputJob(sheetsX, sheetsY, dpi, zoom, kind, number, printTemplate, oneSheet, k, count, name);
    };
    // An id left from an earlier course would make DrawJobItem title a class item with the names
    // of that course's classes.
    CurrentItemCourse = 0;
    // The forms are tested in this order and a class item is what remains, so a class name must
    // not contain the markers of the other forms.
    if (item == QLatin1String("All-controls")) {
        run(1, 0);
    } else if (item.contains(QLatin1String("Group "))) {
        run(2, int(StrToIntRound(item.mid(6))));
    } else if (item.contains(QLatin1String("Control "))) {
        // The number follows the 8 characters of the word and its space: Control 31 gives 31. A
        // number without a control outputs nothing.
        const int number = int(StrToIntRound(item.mid(8)));
        if (TKontrola::FindByNumber(number))
            run(4, number);
    } else if (item.contains(QLatin1Char('@'))) {
        const QString courseName = item.left(item.indexOf(QLatin1Char('@')));
        const qint32 id = FindCourseByName(CurrentStage, courseName);
        if (id <= 0)
            return;
        LoadRecord(rkCourse, id);
        // Copied before the loop, so the count holds whatever the calls inside load into
        // CourseBuf. A course with 0 legs outputs nothing.
        const int legs = CourseBuf[CourseField::Legs];
        for (int L = 1; L <= legs; ++L) {
            LoadCourseByName(legs > 1 ? 1 : 0, true, courseName, 1, L, 0, 1, true);
            CourseSelection.Leg = L;
            // A value above 0 makes DrawJobItem use the names of the classes running this course
            // instead of CurrentCourse.Title.
            CurrentItemCourse = id;
            run(3, 0);
        }
        CurrentItemCourse = 0;
    } else {
        outputClassItem(item, sheetsX, sheetsY, dpi, zoom, printTemplate, oneSheet, k, count, name);
    }
}

bool Running = false;

} // namespace

// May be called while a job runs. With abortPrinter the document is abandoned at once, and
// printerSheets then draws nothing more into it. Without it the flag alone is set, and the
// document is abandoned when its sheet ends. The flag also stops further documents and plot
// repeats.
void AbortMapJob(bool abortPrinter)
{
    if (abortPrinter)
        endDocument(true);
    PrintAborted = true;
}

// Null unless the map window has a bitmap path, a usable image and a positive scale, so callers
// need to test one pointer.
const QImage *MapTemplateImage()
{
    if (!MapForm || MapForm->BitmapPath().isEmpty())
        return nullptr;
    const QImage *image = MapForm->TemplateImage();
    return image && !image->isNull() && MapForm->TemplateMmPerPixel() > 0 ? image : nullptr;
}

double MapTemplateMmPerPixel() { return MapForm ? MapForm->TemplateMmPerPixel() : 0; }

// Gives the largest whole millimetre below half the page side. 190.02 is rounded to 190 and gives
// ceil(95) - 1 = 94, where the raw value would give 95, a full half; 195 gives ceil(97.5) - 1 =
// 97. A size that is zero, negative, not finite or above 1e6 gives 0.
int MaxOverlap(double pageSideMm)
{
    if (!(pageSideMm > 0) || !std::isfinite(pageSideMm) || pageSideMm > 1e6)
        return 0;
    // A printer gives its page in dots: 190 mm may come as 190.02.
    const double side = double(nearest(pageSideMm * 10)) / 10;
    return std::max(0, int(std::ceil(side / 2)) - 1);
}

// MaxOverlap is at least 0, so the bounds are in the order std::clamp requires.
int ClampOverlap(int overlap, double pageSideMm) { return std::clamp(overlap, 0, MaxOverlap(pageSideMm)); }

// Long names keep four characters and take the item's place in the list, which tells them apart:
// Relay-long as item 12 becomes Rela_12, while M 21\3 becomes M-21-3. PrintMapItems has to use the
// same arguments for the overwrite question and for the output, or it would ask about a different
// file.
QString MapJobName(const QString &item, int k, bool shortened)
{
    QString name = shortened && item.size() > 8 ? item.left(4) + QLatin1Char('_') + QString::number(k) : item;
    static const QString unsafe = QStringLiteral(" \\/:*?\"<>|");
    for (QChar &c : name)
        if (unsafe.contains(c) || c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('-');
    // A leading dot marks a hidden file on Unix-like systems.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('-');
    return name;
}

// Both counts are 0 when the class is not found. Otherwise legs is at least 1: the combined count
// goes before the course's own legs, and a class with neither gets 1. ClassBuf and CourseBuf are
// loaded on the way, so callers must not count on their earlier contents.
void GetClassItemCounts(const QString &className, int &teams, int &legs)
{
    teams = 0;
    legs = 0;
    const qint32 id = FindClassByName(ClassKey(className));
    if (id <= 0 || !LoadRecord(rkClass, id))
        return;
    teams = GetI16(ClassBuf, ClassField::CompetitorCount);
    const int course = ClassCourseOfLeg(CurrentStage, 1);
    const int combined = ClassCombinedCount(ClassBuf, CurrentStage);
    int courseLegs = 0;
    if (course > 0 && LoadRecord(rkCourse, course) && !IsRecordDeleted(rkCourse)) {
        // With no more than one variant the teams share a course, so one output serves them.
        if (GetI32(CourseBuf, CourseField::VariantCount) <= 1)
            teams = 1;
        courseLegs = CourseBuf[CourseField::Legs];
    } else {
        teams = 1;
    }
    legs = combined > 0 ? combined : courseLegs;
    if (legs == 0)
        legs = 1;
}

// Cuts the window down to the template and returns the matching rectangles in template and device
// pixels. Map y runs upwards and image rows downwards, so the source row is counted back from the
// image height.
TTemplateBlit ComputeTemplateBlit(double L, double T, double R, double B, double mmX, double mmY)
{
    TTemplateBlit out;
    const QImage *image = MapTemplateImage();
    const double P = MapTemplateMmPerPixel();
    if (!image || !(P > 0))
        return out;
    // The stage picks the corner fields in EventBuf and is held to 1 to 10 for that.
    const int stage = std::clamp(CurrentStage, 1, 10);
    const double X0 = GetReal(EventBuf, EventField::StageMapCornerX(stage));
    const double Y0 = GetReal(EventBuf, EventField::StageMapCornerY(stage));
    const int W = image->width(), H = image->height();
    const double f = S.ScaleFactor > 0 ? S.ScaleFactor : 1;
    double dx = 0, dy = 0;
    // Take a template of 1000 by 800 pixels at 0.1 mm with its corner at 0, 0, and a window from
    // -10 to 50 across and 40 to 90 up. L becomes 0 with dx = 10 and T becomes 80 with dy = 10.
    // The source is then 500 by 400 pixels from 0, 0.
    if (X0 > L) {
        dx = X0 - L;
        L = X0;
    }
    if (R > X0 + W * P)
        R = X0 + W * P;
    if (B < Y0)
        B = Y0;
    const double top = Y0 + H * P;
    if (T > top) {
        dy = T - top;
        T = top;
    }
    out.Source = QRect(nearestInt((L - X0) / P), H - nearestInt((T - Y0) / P), nearestInt((R - L) / P),
                       nearestInt((T - B) / P));
    // dx and dy move the picture in by the strip of window outside the template, which keeps it in
    // register with the course. At 0.1 mm per device pixel, no offset and zoom 1, the example
    // lands at 100, 100.
    out.Destination = QRect(nearestInt((S.OffsetX + dx) / (mmX / f)), nearestInt((S.OffsetY + dy) / (mmY / f)),
                            nearestInt((R - L) / (mmX / f)), nearestInt((T - B) / (mmY / f)));
    return out;
}

// Makes a white picture the size of the print window. BitmapMmX, BitmapMmY and ScaleFactor must be
// set before: 100 mm at 0.1 mm per pixel and zoom 2 gives 100 / 0.05 = 2000 pixels. After a
// failure neither picture nor painter is left.
bool CreateJobBitmap()
{
    ReadPrinterResolution();
    freePicture();
    ResetPrintWindow();
    const TClipWindow &w = S.PrintWindow;
    const double f = S.ScaleFactor > 0 ? S.ScaleFactor : 1;
    // Kept in a wide integer until the limits below are checked, so a huge window cannot overflow
    // int.
    const long long width = nearest((w.right - w.left) / (S.BitmapMmX / f));
    const long long height = nearest((w.top - w.bottom) / (S.BitmapMmY / f));
    // A picture Qt cannot hold is refused like one the system could not make.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return false;
    MapJob.Picture = QImage(int(width), int(height), QImage::Format_RGB32);
    if (MapJob.Picture.isNull())
        return false;
    MapJob.Picture.fill(Qt::white);
    MapJob.PictureCanvas = std::make_unique<QPainter>();
    if (!MapJob.PictureCanvas->begin(&MapJob.Picture)) {
        freePicture();
        return false;
    }
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(std::max(1, nearestInt(textSize())));
    MapJob.PictureCanvas->setFont(font);
    BitmapCanvas = MapJob.PictureCanvas.get();
    return true;
}

// Kind 1 draws all controls, 2 a group, 3 the loaded course and 4 a single control; number matters
// for 2 and 4. For kind 3 the caller must have loaded the course and set CourseSelection, as
// outputItem does. Other kinds draw nothing.
void DrawJobItem(int kind, int number, bool courseItem)
{
    if (IsOutputSuppressed())
        return;
    const QColor c = courseColour();
    switch (kind) {
    case 1:
        DrawAllControls(false, c, CurrentStage);
        break;
    case 2:
        DrawGroupControls(number, false);
        break;
    case 3: {
        DrawCourseVariant(CourseSelection.Part, c);
        QString title = CurrentCourse.Title;
        if (courseItem)
            title = courseClassNames(CurrentItemCourse);
        DrawTitle(title);
        DrawSpecialObjects(c, false);
        break;
    }
    case 4:
        DrawMapObject(number, true, c, false);
        break;
    default:
        break;
    }
}

namespace {

bool withPen() { return EventBuf[EventField::PlotterAdjustWithPen] != 0; }

// The file of an item's output; the second and later outputs of one item
// (the legs of a class) get their number, so none overwrites the one before.
QString itemOutputFile(int device, int count, const QString &name)
{
    // A single item uses the name from the dialog, several get names in the output folder. For the
    // second leg of H21 the 4 characters of .BMP are cut off, and _2 and the extension are added:
    // H21_2.BMP. RunMapOutputJob raises ItemOutput beforehand, so the first output counts as 1 and
    // stays unnumbered.
    const QString ext = outputExtension(device);
    QString file = count != 1 ? outputFolder(device) + name + ext : MapJob.ChosenFileName;
    if (MapJob.ItemOutput > 1)
        file = file.left(file.size() - ext.size()) + QLatin1Char('_') + QString::number(MapJob.ItemOutput) + ext;
    return file;
}

// The device start of a call; false, with the device reset, when the call
// ends without output.
bool deviceStart(int device, bool first, int dpi, bool combined, int count, const QString &name)
{
    switch (device) {
    case odPlotter:
        if (!CheckPlotterDriverName())
            return false;
        setPainting(false);
        LoadPlotterDriver(AppConfig.DriverName);
        if (first && !BeginDeviceJob(0)) {
            ResetOutputDevice();
            setPainting(true);
            return false;
        }
        return true;
    case odDxf:
        if (!combined)
            MapJob.OutputFileName = itemOutputFile(odDxf, count, name);
        if (first) {
            // The job begins before the file is opened, so a refused job does not open one.
            if (!BeginDeviceJob(0) || !OpenDeviceOutput(MapJob.OutputFileName)) {
                CloseDeviceOutput();
                ResetOutputDevice();
                return false;
            }
            SetCurrentPoint(0, 0);
            DxfFileStart();
        }
        return true;
    case odPrinter:
        S.CurrentCanvas = PrinterCanvas;
        ReadPrinterResolution();
        setPainting(false);
        return true;
    case odBmp:
        if (!combined)
            MapJob.OutputFileName = itemOutputFile(odBmp, count, name);
        if (first) {
            // An inch is 25.4 mm, so 254 dpi gives 0.1 mm per pixel; a dpi below 1 counts as 1 to
            // keep the division valid. CreateJobBitmap depends on these values and must follow.
            S.BitmapMmX = S.BitmapMmY = 25.4 / std::max(1, dpi);
            if (!CreateJobBitmap() || !BeginDeviceJob(0)) {
                error(bitmapError() + QStringLiteral(" [") + name + QLatin1Char(']'));
                freePicture();
                ResetOutputDevice();
                return false;
            }
        }
        // A later combined item draws on the picture the first one made and cannot go on without
        // it.
        if (!MapJob.PictureCanvas) {
            ResetOutputDevice();
            return false;
        }
        BitmapCanvas = MapJob.PictureCanvas.get();
        S.CurrentCanvas = BitmapCanvas;
        SetDevicePen(courseColour(), lineWidth(), textSize());
        return true;
    default:
        return true;
    }
}

// The end of a plot; true when it is to be plotted again.
bool finishPlot()
{
    EndDeviceJob();
    CloseDeviceOutput();
    // Asked for after the close, so that an error met while closing counts as well.
    const QString failed = TakeDeviceOutputError();
    ResetOutputDevice();
    setPainting(true);
    if (!failed.isEmpty()) {
        error(GetLangText(QStringLiteral("Výstupní soubor plotru nebyl zapsán celý a byl odstraněn: "),
                          QStringLiteral("The plotter output file was not written whole and has been removed: ")) +
              failed);
        return false;
    }
    if (PrintAborted)
        return false;
    if (withPen()
        && MyMessageDlg(QString(), L("Opakovat kresbu", "Repeat plotting"),
                        mtConfirmation, mbYes | mbNo)
               != mrYes)
        return false;
    // The reset above ended the plotter's turn as current device, and the drawing routines follow
    // MapOutputDevice, so it is chosen again for the next round.
    MapOutputDevice = odPlotter;
    return true;
}

// The device end of the last call of an output (not the plotter's).
void deviceEnd(int device, int dpi)
{
    switch (device) {
    case odDxf: {
        DxfFileEnd();
        EndDeviceJob();
        // Read before the output is closed, but listed in WrittenFiles after the close has brought
        // no error.
        const QString written = DeviceOutputFileName();
        CloseDeviceOutput();
        const QString failed = TakeDeviceOutputError();
        if (!failed.isEmpty())
            error(failed);
        else if (!written.isEmpty())
            MapJob.WrittenFiles << written;
        break;
    }
    case odPrinter:
        endDocument(PrintAborted);
        EndDeviceJob();
        break;
    case odBmp: {
        // The painter has to finish with the image before it is encoded.
        endPictureCanvas();
        // Encoded in memory and written whole: the picture writer does not
        // tell when the file's last bytes fail to reach the disk.
        QByteArray bytes;
        QString why;
        if (!MapJob.Picture.isNull()) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // A half-encoded picture must not reach the disk; empty bytes lead to the error
            // message below.
            if (!MapJob.Picture.save(&buffer, "BMP"))
                bytes.clear();
        }
        MapJob.Picture = QImage();
        if (!bytes.isEmpty() && WriteFileWhole(MapJob.OutputFileName, bytes, &why)) {
            SetBitmapDpi(MapJob.OutputFileName, dpi);
            MapJob.WrittenFiles << MapJob.OutputFileName;
        } else
            error(bitmapExportError() + QStringLiteral(" [") + MapJob.OutputFileName + QLatin1Char(']') +
                  (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        EndDeviceJob();
        break;
    }
    default:
        break;
    }
}

// Ends the output of all items on one sheet; true when a plot is to be repeated.
bool finishCombined(int device, int dpi)
{
    // Closed also for items that are not combined, and when no combined item got as far as output,
    // so there is nothing to end.
    if (!MapJob.SheetOpen)
        return false;
    MapJob.SheetOpen = false;
    // Each item's call ended with a device reset, and the closing commands must go to the job's
    // device.
    MapOutputDevice = qint16(device);
    if (device == odPlotter)
        return finishPlot();
    deviceEnd(device, dpi);
    ResetOutputDevice();
    return false;
}

} // namespace

// Outputs one loaded item on MapOutputDevice, which the caller sets before each call because a
// finished call leaves it reset. The loop goes round again for a separate plot when finishPlot
// asks for a repeat.
void RunMapOutputJob(int sheetsX, int sheetsY, int dpi, double zoom, int kind, int number, bool printTemplate,
                     bool oneSheet, int index, int count, const QString &name)
{
    (void)index;
    // Items on one sheet share one output from the first call that outputs
    // to the end of the list, which PrintMapItems closes; an item that
    // outputs nothing neither opens nor closes it.
    const bool combined = oneSheet && count > 1;
    // Fixed before the loop: a separate plot keeps it true and so starts the device afresh on each
    // repeat.
    const bool first = !combined || !MapJob.SheetOpen;
    const int device = MapOutputDevice;
    ++MapJob.ItemOutput;
    for (;;) {
        if (IsOutputSuppressed()) {
            ResetOutputDevice();
            return;
        }
        if (!deviceStart(device, first, dpi, combined, count, name))
            return;
        if (combined)
            MapJob.SheetOpen = true;

        if (device == odPrinter) {
            // The last flag is !combined: printerSheets ends the documents of a separate item
            // itself, while finishCombined ends a shared one.
            printerSheets(sheetsX, sheetsY, zoom, kind, number, printTemplate, first, !combined, name);
        } else {
            // The template goes under the course, so it is copied before drawing, and once per
            // picture, or it would cover the items already there.
            if (device == odBmp && first && printTemplate && hasTemplate())
                copyTemplate(BitmapCanvas, S.BitmapMmX, S.BitmapMmY, false, name);
            DrawJobItem(kind, number, CurrentItemCourse > 0);
        }

        if (combined) {
            if (device == odPlotter) {
                // The pen waits on the reference mark for the next item.
                double x = S.LastPoint.x, y = S.LastPoint.y;
                if (GetMarkPosition(withPen() ? 1 : 0, x, y))
                    MoveDrawTo(x, y);
            } else if (device == odPrinter) {
                setPainting(true);
            }
            ResetOutputDevice();
            return;
        }
        if (device == odPlotter) {
            if (!finishPlot())
                return;
            processEvents();
            continue;
        }
        if (device == odPrinter)
            setPainting(true);
        else
            deviceEnd(device, dpi);
        ResetOutputDevice();
        return;
    }
}

// Runs the whole job and returns when it is done or given up. A preview overrides outputKind and
// draws on canvas, which must stay valid until the call returns.
void PrintMapItems(const QStringList &items, int sheetsX, int sheetsY, double zoom, int dpi, int outputKind,
                   bool printTemplate, bool oneSheet, bool preview, QPainter *canvas)
{
    // The abort window lets events through; a second job meanwhile waits.
    if (Running || items.isEmpty())
        return;
    Running = true;
    // Its destructor clears the flag on the early returns as well.
    struct TRunning {
        ~TRunning() { Running = false; }
    } running;
    sheetsX = std::max(1, sheetsX);
    sheetsY = std::max(1, sheetsY);
    S.ScaleFactor = zoom > 0 && std::isfinite(zoom) ? zoom : 1;
    StoreMapOutputKind(outputKind);
    if (!preview && (outputKind < mokPlotter || outputKind > mokBmp)) {
        ResetOutputDevice();
        return;
    }
    // Output kinds must follow TMapOutputDeviceKind one lower: kind 1 gives device 2, odPlotter.
    const int device = preview ? odPreview : outputKind + 1;
    JobDevice = qint16(device);
    MapOutputDevice = qint16(device);
    setPainting(false);
    int X = 1, Y = 1;
    MapJob.FirstColumn = 1;
    MapJob.LastColumn = sheetsX;
    MapJob.FirstRow = 1;
    MapJob.LastRow = sheetsY;
    MapJob.FirstPage = MapJob.LastPage = 1;
    MapJob.SheetOpen = false;
    MapJob.Printer = nullptr;
    MapJob.DocumentOpen = false;
    MapJob.Failed = false;
    MapJob.WrittenFiles.clear();
    // endJob puts this back, so the canvas passed in is not kept beyond the call.
    QPainter *const previewBefore = PreviewCanvas;
    const int count = int(items.size());
    auto endJob = [&] {
        // Drops a document still open after an early end; after a normal end there is none and
        // this does nothing.
        endDocument(true);
        freePicture();
        MapJob.Printer = nullptr;
        PreviewCanvas = previewBefore;
        ResetOutputDevice();
        setPainting(true);
    };

    switch (device) {
    case odDxf:
        ResetDxfStartFinishSymbols();
        [[fallthrough]];
    case odBmp:
        if (oneSheet || count == 1) {
            if (!askOutputFile(device)) {
                endJob();
                return;
            }
        } else {
            // Every item gets a file of its own: one question for the files there.
            const QString folder = outputFolder(device);
            for (int k = 1; k <= count; ++k) {
                const QString file = folder + MapJobName(items[k - 1], k, true) + outputExtension(device);
                if (QFileInfo::exists(file)) {
                    if (!CheckOverwrite(file)) {
                        endJob();
                        return;
                    }
                    break;
                }
            }
        }
        // deviceStart makes the picture again for the first item; making it here finds out that it
        // is impossible before any item starts.
        if (device == odBmp && (oneSheet || count == 1)) {
            S.BitmapMmX = S.BitmapMmY = 25.4 / std::max(1, dpi);
            if (!CreateJobBitmap()) {
                error(bitmapError());
                endJob();
                return;
            }
        }
        break;
    case odPrinter: {
        MapJob.Printer = MapsPorts.MapPrinter ? MapsPorts.MapPrinter() : nullptr;
        if (!MapJob.Printer) {
            endJob();
            return;
        }
        if (!MapJob.Printer->IsPlotter()) {
            // The choice starts as the whole grid, 1 to 6 for 3 by 2 sheets, and printerSheets
            // skips the numbers outside the range chosen.
            int first = 1, last = sheetsX * sheetsY;
            if (!MapJob.Printer->ChoosePages(sheetsX * sheetsY, first, last)) {
                endJob();
                return;
            }
            MapJob.FirstPage = first;
            MapJob.LastPage = last;
        }
        // Combined items must all be drawn on one sheet before the next begins, so the grid is
        // walked here. Otherwise X and Y stay 1 and printerSheets walks it for each item.
        if (oneSheet && count > 1) {
            X = sheetsX;
            Y = sheetsY;
        }
        break;
    }
    case odPreview:
        PreviewCanvas = canvas;
        S.CurrentCanvas = canvas;
        SetDevicePen(courseColour(), lineWidth(), textSize());
        break;
    default:
        break;
    }

    CourseSelection.Part = 0;
    CourseSelection.Variant = 0;
    // The preview draws inside its paint event: no progress bar repaints meanwhile.
    const bool progress = device != odPreview;
    if (progress)
        ProgressStart(L("Provádím tisk..", "Printing.."), count * X * Y);
    const bool abortWindow = device == odPlotter || device == odPrinter;
    if (abortWindow) {
        // Clears an abort left from an earlier job before the window can set a new one.
        PrintAborted = false;
        if (MapsPorts.ShowPrintAbort)
            MapsPorts.ShowPrintAbort(device == odPrinter);
    }
    const bool combined = oneSheet && count > 1;
    // Where it is updated below, finishCombined stands first in the condition, so a sheet is
    // closed even when an earlier one has already asked for a repeat.
    bool repeat = false;
    do {
        repeat = false;
        for (int ty = 1; ty <= Y; ++ty)
            for (int tx = 1; tx <= X; ++tx) {
                for (int k = 1; k <= count; ++k) {
                    if (combined) {
                        // Narrows the loops of printerSheets to the one sheet of this pass.
                        MapJob.FirstColumn = MapJob.LastColumn = tx;
                        MapJob.FirstRow = MapJob.LastRow = ty;
                    }
                    MapOutputDevice = qint16(device);
                    // Starts the numbering of output files again for each item.
                    MapJob.ItemOutput = 0;
                    const QString &item = items[k - 1];
                    const bool file = device == odDxf || device == odBmp;
                    outputItem(item, sheetsX, sheetsY, dpi, zoom, printTemplate, oneSheet, k, count,
                               file ? MapJobName(item, k, true) : item);
                    // outputClassItem may have set a part, and DrawJobItem would apply it to a
                    // following course.
                    CourseSelection.Part = 0;
                    // Counts items across sheets: with 3 items on 2 by 2 sheets the first item of
                    // row 2 is step 3 * 2 * 1 + 0 + 1 = 7 of 12.
                    if (progress)
                        ProgressStep(count * X * (ty - 1) + count * (tx - 1) + k);
                    processEvents();
                }
                // A plot of all items is repeated whole, with a fresh start.
                repeat = finishCombined(device, dpi) || repeat;
            }
    } while (repeat && !PrintAborted);

    if (abortWindow && MapsPorts.ClosePrintAbort)
        MapsPorts.ClosePrintAbort();
    if (progress)
        ProgressStop();
    // The message names the files written, so the user finds them.
    if ((device == odDxf || device == odBmp) && !MapJob.Failed) {
        QString text = L("Export ukončen", "Export has finished");
        for (const QString &file : std::as_const(MapJob.WrittenFiles))
            text += QLatin1Char('\n') + QDir::toNativeSeparators(file);
        MyMessageDlg(QString(), text, mtInformation, mbOK);
    }
    endJob();
    // Comes after endJob, whose reset makes the screen the current device again, so the pen is not
    // set on a canvas of the job.
    SetDevicePen(QColor(255, 0, 255), lineWidth(), textSize());
}

} // namespace vesk
