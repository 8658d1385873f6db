/*
 * Runs whole map jobs through PrintMapItems and checks what comes out: printed pages, a BMP
 * picture, DXF files or plotter commands. Item names such as "Control 31", "A@" or "H21\2\3" pick
 * what is drawn. Printers, dialogs, the abort window and the plotter's bytes are replaced through
 * MapsPorts and the file dialog runner, while MessageRecorder collects messages and supplies
 * answers. init fills the settings in EventBuf and resets the global device state before a test,
 * and several tests check that a job leaves the screen as the current device.
 */
#include "DeviceFixture.h"
#include "FixtureEvent.h"
#include "FullDisk.h"
#include "MapJobFixture.h"
#include "ScopedPort.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CourseSelection.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventMapFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Desktop.h"
#include "foundation/Folders.h"
#include "foundation/VeskConfig.h"
#include "maps/DeviceStart.h"
#include "maps/DxfOutput.h"
#include "maps/MapOutputJobs.h"
#include "maps/MapsPorts.h"
#include "maps/PlotterDrivers.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTest>

using namespace vesk;
using test::DxfEntities;

namespace {

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as empty, so a missing output shows up as a failed check
    // on its content.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList dxfTexts(const QByteArray &dxf)
{
    QStringList out;
    // In DXF, group code 1 holds the text of a TEXT entity.
    for (const auto &e : DxfEntities(dxf, QStringLiteral("TEXT")))
        out << e.value(QStringLiteral("1"));
    return out;
}

int inserts(const QByteArray &dxf) { return int(DxfEntities(dxf, QStringLiteral("INSERT")).size()); }

// A strict reading of the file's structure: group code/value pairs, a BLOCKS
// section whose blocks each hold geometry, then the ENTITIES section, then
// EOF. The blocks by name with their entity counts and the names the block
// references use; the first fault found in `error`.
struct TDxfReading {
    QMap<QString, int> Blocks;
    QStringList Inserts;
    QString Error;
};

TDxfReading ReadDxfStrictly(const QByteArray &dxf)
{
    TDxfReading r;
    QStringList lines = QString::fromLatin1(dxf).split(QStringLiteral("\r\n"));
    // Text ending in CR LF splits into its lines plus one empty piece, so whole pairs give an odd
    // count: two pairs are four lines and five pieces.
    if (lines.isEmpty() || !lines.last().isEmpty() || lines.size() % 2 != 1) {
        r.Error = QStringLiteral("not whole pairs of lines ending in CR LF");
        return r;
    }
    lines.removeLast();
    QList<std::pair<int, QString>> pairs;
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        bool ok = false;
        const int code = lines[i].trimmed().toInt(&ok);
        if (!ok) {
            r.Error = QStringLiteral("group code %1 at line %2").arg(lines[i]).arg(i + 1);
            return r;
        }
        pairs.append({code, lines[i + 1]});
    }
    qsizetype k = 0;
    // Keeps the first fault only and steps on to the next pair in any case; the length check stops
    // a short file from being read past its end.
    const auto expect = [&](int code, const QString &value) {
        if (r.Error.isEmpty() && (k >= pairs.size() || pairs[k].first != code || pairs[k].second != value))
            r.Error = QStringLiteral("%1 %2 expected at pair %3").arg(code).arg(value).arg(k);
        ++k;
    };
    expect(0, QStringLiteral("SECTION"));
    expect(2, QStringLiteral("BLOCKS"));
    QString block;
    // Group code 0 starts a new entity. The variable block holds the name of the open block and is
    // empty between ENDBLK and the next BLOCK, so an entity met while it is empty lies outside a
    // block. Other entities add one to the count of their block.
    for (; r.Error.isEmpty() && k < pairs.size() && !(pairs[k].first == 0 && pairs[k].second == QLatin1String("ENDSEC")); ++k) {
        if (pairs[k].first != 0)
            continue;
        if (pairs[k].second == QLatin1String("BLOCK")) {
            // The name is group 2 of the BLOCK entity itself, so the search ends at the next code
            // 0.
            for (qsizetype j = k + 1; j < pairs.size() && pairs[j].first != 0; ++j)
                if (pairs[j].first == 2)
                    block = pairs[j].second;
            if (block.isEmpty() || r.Blocks.contains(block))
                r.Error = QStringLiteral("block without a name or defined twice: %1").arg(block);
            r.Blocks.insert(block, 0);
        } else if (pairs[k].second == QLatin1String("ENDBLK")) {
            block.clear();
        } else if (block.isEmpty()) {
            r.Error = QStringLiteral("%1 outside a block").arg(pairs[k].second);
        } else {
            ++r.Blocks[block];
        }
    }
    expect(0, QStringLiteral("ENDSEC"));
    expect(0, QStringLiteral("SECTION"));
    expect(2, QStringLiteral("ENTITIES"));
    for (; r.Error.isEmpty() && k < pairs.size() && !(pairs[k].first == 0 && pairs[k].second == QLatin1String("ENDSEC")); ++k)
        if (pairs[k].first == 0 && pairs[k].second == QLatin1String("INSERT"))
            for (qsizetype j = k + 1; j < pairs.size() && pairs[j].first != 0; ++j)
                if (pairs[j].first == 2)
                    r.Inserts << pairs[j].second;
    expect(0, QStringLiteral("ENDSEC"));
    expect(0, QStringLiteral("EOF"));
    // By now k stands just past the EOF pair, so it equals the number of pairs when nothing
    // follows.
    if (r.Error.isEmpty() && k != pairs.size())
        r.Error = QStringLiteral("pairs after EOF");
    return r;
}

} // namespace

class TestMapOutputJobs : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    // Declared after folders, so the event is destroyed before the folder it was built on.
    std::unique_ptr<test::TFixtureEvent> ev;
    test::TTemplateWindow window;
    // The file dialog runner set in init counts its calls here and answers with chosenFile; an
    // empty chosenFile stands for a cancelled dialog. init resets the count but not the name, so a
    // test that uses the dialog sets the name itself.
    int fileDialogs = 0;
    QString chosenFile;

    void printWindow(double l, double t, double r, double b) { test::TDeviceFixture::SetPrintWindow(l, t, r, b); }
    QString exportFile(const QString &name) { return QDir(GetExportFolder()).filePath(name); }

private slots:
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        MapOutputDevice = odScreen;
        DeviceState = {};
        ScreenCanvas = PrinterCanvas = BitmapCanvas = PreviewCanvas = nullptr;
        PrintAborted = false;
        CourseSelection.TeamNumber = CourseSelection.Leg = CourseSelection.Part = CourseSelection.Variant = 0;
        // Left, top, right and bottom in map millimetres; y grows upwards, so the top is the
        // larger value. Tests that need another window set it after this.
        printWindow(0, 300, 300, 0);
        SetReal(EventBuf, EventField::CourseLineWidth, 0.4);
        SetReal(EventBuf, EventField::CourseFontHeight, 5.0);
        SetReal(EventBuf, EventField::ControlCircleDiameter, 4.0);
        SetReal(EventBuf, EventField::CourseCircleDiameter, 5.5);
        SetReal(EventBuf, EventField::ControlLineGap, 1.0);
        SetReal(EventBuf, EventField::StageMapCornerX(1), 0);
        SetReal(EventBuf, EventField::StageMapCornerY(1), 0);
        SetU16(EventBuf, EventField::PrintOverlapX, 10);
        SetU16(EventBuf, EventField::PrintOverlapY, 10);
        EventBuf[EventField::CourseColor] = 255;
        EventBuf[EventField::CourseColor + 1] = 0;
        EventBuf[EventField::CourseColor + 2] = 255;
        window = test::TTemplateWindow();
        MapForm = &window;
        fileDialogs = 0;
        SetFileDialogRunner([this](const TFileDialogRequest &, QString &name) {
            ++fileDialogs;
            name = chosenFile;
            return !chosenFile.isEmpty();
        });
        ev->AddPoint(601, 150, 290); // the title
    }
    void cleanup()
    {
        // The runner holds a pointer to this object and MapForm points into it, so both are taken
        // back, as is the driver name that the plotter tests set.
        SetFileDialogRunner(nullptr);
        AppConfig.DriverName.clear();
        MapForm = nullptr;
        ev.reset();
    }

    void overlapLimits_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("used");
        // The overlap is held to the largest whole number below half the page side, so the strips
        // at both edges leave part of the sheet free: 94 + 94 is 188 on 190 mm, and 95 + 95 is 190
        // on 191 mm.
        QTest::newRow("190 mm: 94 at most") << 190.0 << 200 << 94;
        QTest::newRow("the page side itself") << 190.0 << 190 << 94;
        QTest::newRow("odd side") << 191.0 << 120 << 95;
        QTest::newRow("within") << 277.0 << 10 << 10;
        QTest::newRow("no page") << 0.0 << 10 << 0;
    }
    void overlapLimits()
    {
        QFETCH(double, side);
        QFETCH(int, stored);
        QFETCH(int, used);
        QCOMPARE(ClampOverlap(stored, side), used);
    }

    void jobNames_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("name");
        // A character that does not suit a file name becomes one dash, as does a leading dot. An
        // item of eight characters stays whole, while the eleven of "Veterani 45" are cut to four,
        // with an underscore and k added to keep such names apart.
        QTest::newRow("short item") << "D21\\/1" << 2 << "D21--1";
        QTest::newRow("long item") << "Veterani 45" << 1 << "Vete_1";
        QTest::newRow("path parts") << "../x" << 3 << "-.-x";
        QTest::newRow("reserved") << "a:b*?\"<|" << 1 << "a-b-----";
        QTest::newRow("control character") << QStringLiteral("A\tB") << 1 << "A-B";
        QTest::newRow("course") << "Long@&" << 1 << "Long@&";
    }
    void jobNames()
    {
        QFETCH(QString, item);
        QFETCH(int, k);
        QFETCH(QString, name);
        QCOMPARE(MapJobName(item, k, true), name);
    }

    // Sheets of a 400 x 250 mm window at zoom 1 on 190 x 277 mm pages with
    // 10 mm overlaps, 3 x 1: the first starts 75 mm in, the second at L - 75 + 180.
    void printerSheets()
    {
        // Three sheets of 190 mm with two overlaps of 10 span 550 mm, 150 more than the window, so
        // 75 mm stay blank on either side. Each next sheet starts 180 mm farther on.
        const double L = 100;
        printWindow(L, 500, L + 400, 250);
        ev->AddPoint(31, L + 10, 400);
        test::TPicturePrinter printer;
        printer.dpi = 50;
        test::TScopedPort printerPort(MapsPorts.MapPrinter, [&] { return &printer; });
        PrintMapItems({QStringLiteral("All-controls")}, 3, 1, 1.0, 150, mokPrinter, false, false, false, nullptr);
        QCOMPARE(printer.pagesOffered, 3);
        QCOMPARE(int(printer.pages.size()), 3);
        // One dot is 0.508 mm at 50 dpi, so the tolerance of 1.2 mm is a little over two dots.
        const double dot = 25.4 / 50;
        const QRect first = test::InkBox(printer.pages[0]);
        QVERIFY(!first.isNull());
        // the circle of 4 mm around L + 10, 75 mm in
        QVERIFY2(std::abs(first.left() * dot - (75 + 10 - 2)) < 1.2, qPrintable(QString::number(first.left() * dot)));
        QVERIFY(test::InkBox(printer.pages[1]).isNull());
        // the window is back, and no offset is left
        QCOMPARE(GetReal(EventBuf, EventField::PrintWindowX1), L);
        QCOMPARE(DeviceState.OffsetX, 0.0);

        // a control on the second sheet only, 20 mm from its left edge
        ev->AddPoint(32, L - 75 + 180 + 20, 400);
        printer.pages.clear();
        // Control 32 lies 200 mm into the layout, beyond the 190 mm of the first sheet; the second
        // sheet starts at 180, which leaves 20. The page range counts within each item, so two
        // items give two pages, and control 31 leaves its second page blank.
        printer.firstPage = printer.lastPage = 2;
        PrintMapItems({QStringLiteral("Control 32"), QStringLiteral("Control 31")}, 3, 1, 1.0, 150, mokPrinter, false,
                      false, false, nullptr);
        QCOMPARE(int(printer.pages.size()), 2); // page 2 of each item
        const QRect second = test::InkBox(printer.pages[0]);
        QVERIFY2(std::abs(second.left() * dot - (20 - 2)) < 1.2, qPrintable(QString::number(second.left() * dot)));
        QVERIFY(test::InkBox(printer.pages[1]).isNull());
    }

    void printerToPdfAndAbort()
    {
        ev->AddPoint(31, 50, 50);
        test::TPdfPrinter pdf(folders.root());
        test::TScopedPort printerPort(MapsPorts.MapPrinter, [&] { return &pdf; });
        int aborts = 0, closes = 0;
        // Adds 1 only when the argument is true, so the count of 1 also checks what was passed.
        test::TScopedPort abortShown(MapsPorts.ShowPrintAbort, [&](bool printerToo) { aborts += printerToo; });
        test::TScopedPort abortClosed(MapsPorts.ClosePrintAbort, [&] { ++closes; });
        PrintMapItems({QStringLiteral("Control 31")}, 1, 1, 1.0, 150, mokPrinter, false, false, false, nullptr);
        QCOMPARE(pdf.files.size(), 1);
        QVERIFY(readFile(pdf.files[0]).startsWith("%PDF"));
        QCOMPARE(aborts, 1);
        QCOMPARE(closes, 1);

        // Abort after the first of three items: nothing more is printed
        test::TPicturePrinter printer;
        MapsPorts.MapPrinter = [&] { return &printer; };
        // Aborts from inside the running job as soon as the first output ends, with two items
        // still to come. The device must be back at the screen after an aborted job too.
        printer.onEnd = [] { AbortMapJob(true); };
        PrintMapItems({QStringLiteral("Control 31"), QStringLiteral("Control 31"), QStringLiteral("All-controls")}, 1, 1,
                      1.0, 150, mokPrinter, false, false, false, nullptr);
        QCOMPARE(int(printer.pages.size()), 1);
        QCOMPARE(MapOutputDevice, qint16(odScreen));

        // a cancelled print dialog prints nothing
        printer.pages.clear();
        printer.onEnd = nullptr;
        printer.cancelDialog = true;
        PrintMapItems({QStringLiteral("Control 31")}, 1, 1, 1.0, 150, mokPrinter, false, false, false, nullptr);
        QVERIFY(printer.pages.empty());
    }

    void templateBlit()
    {
        window.SetTemplate(100, 100, qRgb(255, 0, 0), 1.0);
        DeviceState.ScaleFactor = 1;
        DeviceState.OffsetX = 5;
        // the window reaches 20 mm left of and above the template
        const TTemplateBlit b = ComputeTemplateBlit(-20, 120, 50, 30, 0.5, 0.5);
        // The template covers 0 to 100 mm both ways, so the window shares x from 0 to 50 and y
        // from 100 down to 30 with it: 50 x 70 template dots. At 0.5 mm per dot that becomes 100 x
        // 140, placed at (20 + 5) / 0.5 = 50 and 20 / 0.5 = 40.
        QCOMPARE(b.Source, QRect(0, 0, 50, 70));
        QCOMPARE(b.Destination, QRect(50, 40, 100, 140));
        // inside: no shift
        DeviceState.OffsetX = 0;
        const TTemplateBlit c = ComputeTemplateBlit(10, 90, 60, 40, 1, 1);
        QCOMPARE(c.Source, QRect(10, 10, 50, 50));
        QCOMPARE(c.Destination, QRect(0, 0, 50, 50));
        window.path.clear();
        // With the template's path empty the source is an empty rectangle, so there is nothing to
        // copy.
        QCOMPARE(ComputeTemplateBlit(10, 90, 60, 40, 1, 1).Source, QRect());
    }

    void bmpWithTemplate()
    {
        window.SetTemplate(100, 100, qRgb(0, 128, 0), 1.0);
        printWindow(0, 100, 100, 0);
        ev->AddPoint(1, 20, 20);
        ev->AddPoint(31, 60, 60);
        ev->AddPoint(21, 80, 20);
        test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append();
        chosenFile = QDir(folders.root()).filePath(QStringLiteral("map.png"));
        test::MessageRecorder messages;
        PrintMapItems({QStringLiteral("A@")}, 1, 1, 1.0, 127, mokBmp, true, false, false, nullptr);
        QCOMPARE(fileDialogs, 1);
        // The suffix follows the kind of output and not the name chosen: map.png is written as
        // map.BMP.
        const QString file = QDir(folders.root()).filePath(QStringLiteral("map.BMP"));
        QImage picture(file);
        // 100 mm at 127 dpi are 500 dots, 5 to the mm. The control at (60, 60) therefore lies at
        // dot (300, 200), and its 5.5 mm circle crosses that row near 286 and 314, inside the
        // range searched.
        QCOMPARE(picture.size(), QSize(500, 500));
        QCOMPARE(picture.pixel(5, 5), qRgb(0, 128, 0));
        // the control circle in the course colour over the template, 60 mm in
        bool course = false;
        for (int x = 280; x < 320 && !course; ++x)
            course = picture.pixel(x, 200) == qRgb(255, 0, 255);
        QVERIFY(course);
        int hor = 0, ver = 0;
        GetBitmapDpi(file, hor, ver);
        QCOMPARE(hor, 127);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Export has finished\n") + QDir::toNativeSeparators(file)});
    }

    void dxfFilesPerItem()
    {
        ev->AddPoint(1, 20, 20);
        ev->AddPoint(31, 60, 60);
        ev->AddPoint(21, 80, 20);
        const qint32 a = test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append();
        ev->AddClass(QStringLiteral("Veterani 45"), a);
        ev->AddClass(QStringLiteral("D21"), a);
        // Several items without the one-sheet flag give one file each in the export folder, with
        // no dialog. The number in a shortened name is the item's place in the list: Control 31
        // comes third and becomes Cont_3.
        const QStringList items = {QStringLiteral("Veterani 45"), QStringLiteral("A@"), QStringLiteral("Control 31"),
                                   QStringLiteral("D21\\/1")};
        test::MessageRecorder messages(mrNo);
        PrintMapItems(items, 1, 1, 1.0, 150, mokDxf, false, false, false, nullptr);
        QCOMPARE(fileDialogs, 0);
        QString finished = QStringLiteral("Export has finished");
        for (const char *name : {"Vete_1.DXF", "A@.DXF", "Cont_3.DXF", "D21--1.DXF"}) {
            const QByteArray dxf = readFile(exportFile(QString::fromLatin1(name)));
            QVERIFY2(dxf.startsWith("  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n"), name);
            QVERIFY2(dxf.endsWith("  0\r\nENDSEC\r\n  0\r\nEOF\r\n"), name);
            finished += QLatin1Char('\n') + QDir::toNativeSeparators(exportFile(QString::fromLatin1(name)));
        }
        QVERIFY(dxfTexts(readFile(exportFile(QStringLiteral("Vete_1.DXF")))).contains(QStringLiteral("Veterani 45")));
        // the course item is titled with its classes
        QVERIFY(dxfTexts(readFile(exportFile(QStringLiteral("A@.DXF")))).contains(QStringLiteral("Veterani 45,D21")));
        QCOMPARE(messages.texts(), QStringList{finished});

        // a second run asks once, and No keeps the files
        QFile::resize(exportFile(QStringLiteral("D21--1.DXF")), 3);
        messages.shown.clear();
        PrintMapItems(items, 1, 1, 1.0, 150, mokDxf, false, false, false, nullptr);
        QCOMPARE(int(messages.shown.size()), 1);
        QVERIFY(messages.shown[0].buttons & mbNo);
        // The file was cut to 3 bytes before the second run, so writing it again would show in its
        // size.
        QCOMPARE(QFileInfo(exportFile(QStringLiteral("D21--1.DXF"))).size(), 3);
    }

    // Every symbol on a course map as a block reference, each naming a
    // block that the file defines with its geometry.
    QString symbolsDxf()
    {
        // Returning a value keeps this helper from being run as a test, since Qt Test calls only
        // private slots that return void. Its callers set up a MessageRecorder first, to catch the
        // message that ends the export.
        ev->AddPoint(1, 20, 20);
        ev->AddPoint(31, 60, 60);
        ev->AddPoint(21, 80, 20);
        ev->AddPoint(651, 100, 100); // crossing point
        ev->AddPoint(701, 120, 100); // refreshment
        ev->AddPoint(751, 140, 100); // first aid
        ev->AddPoint(621, 160, 100); // registration cross
        test::TCourseBuilder(QStringLiteral("A")).Codes({1, 31, 21}).Append();
        chosenFile = QDir(folders.root()).filePath(QStringLiteral("symbols"));
        PrintMapItems({QStringLiteral("A@")}, 1, 1, 1.0, 150, mokDxf, false, false, false, nullptr);
        return chosenFile + QStringLiteral(".DXF");
    }

    void dxfDefinesTheBlocksItReferences()
    {
        test::MessageRecorder messages;
        const QString file = symbolsDxf();
        // The message names the file written.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Export has finished\n") + QDir::toNativeSeparators(file)});
        const TDxfReading dxf = ReadDxfStrictly(readFile(file));
        QVERIFY2(dxf.Error.isEmpty(), qPrintable(dxf.Error));
        // A symbol may be referenced more than once, so the names are first reduced to a sorted
        // set. Blocks.value gives 0 for an unknown name, so one check covers both a missing and an
        // empty block.
        QStringList names = dxf.Inserts;
        names.removeDuplicates();
        names.sort();
        QCOMPARE(names, (QStringList{"601.0", "602.0", "604.0", "606.0", "610.0", "611.0", "900.0"}));
        for (const QString &name : names)
            QVERIFY2(dxf.Blocks.value(name) > 0, qPrintable(name));
    }

    // A general DXF reader keeps the symbols: every reference finds its
    // block, and its audit finds nothing to mend.
    void dxfSymbolsSurviveAGeneralReader()
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        QProcess probe;
        // Importing the module is tried first; a Python that does not start, a crash and a failed
        // import all lead to a skip and not to a failure.
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
        if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("python3-ezdxf is not installed (scripts/install-deps.sh)");
        test::MessageRecorder messages;
        const QString file = symbolsDxf();
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral(R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for e in doc.modelspace().query('INSERT'):
    block = doc.blocks.get(e.dxf.name)
    print(e.dxf.name, -1 if block is None else len(block))
print('mended', len(auditor.errors) + len(auditor.fixes))
)"), file});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // The script prints one line per block reference, with its name and the size of its block
        // or -1 when there is none, and then the count of things mended. So the number of lines
        // less one must equal the references in the file.
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(out.last(), QStringLiteral("mended 0"));
        QCOMPARE(out.size() - 1, inserts(readFile(file)));
        QStringList names;
        for (const QString &line : out.mid(0, out.size() - 1)) {
            QVERIFY2(line.section(QLatin1Char(' '), 1).toInt() > 0, qPrintable(line));
            names << line.section(QLatin1Char(' '), 0, 0);
        }
        names.removeDuplicates();
        QCOMPARE(names.size(), 7);
    }

    void dxfOneSheet()
    {
        ev->AddPoint(31, 60, 60);
        ev->AddPoint(32, 70, 60);
        ev->AddPoint(33, 80, 60);
        chosenFile = QDir(folders.root()).filePath(QStringLiteral("both.txt"));
        test::MessageRecorder messages;
        // The first item names a control that does not exist, which must not stop the two after
        // it. The second flag after the kind asks for one sheet, so the items share the one file
        // chosen in the dialog.
        PrintMapItems({QStringLiteral("Control 999"), QStringLiteral("Control 31"), QStringLiteral("Control 32")}, 1, 1,
                      1.0, 150, mokDxf, false, true, false, nullptr);
        QCOMPARE(fileDialogs, 1);
        const QByteArray dxf = readFile(QDir(folders.root()).filePath(QStringLiteral("both.DXF")));
        // One file: the blocks and the entities once each.
        QCOMPARE(dxf.count("BLOCKS"), 1);
        QCOMPARE(dxf.count("ENTITIES"), 1);
        QCOMPARE(dxf.count("ENDSEC"), 2);
        QCOMPARE(dxf.count("EOF"), 1);
        QCOMPARE(inserts(dxf), 2); // the missing control draws nothing
        QCOMPARE(GetU16(EventBuf, EventField::MapOutputKind), quint16(0));

        // a cancelled file dialog ends the job
        chosenFile.clear();
        messages.shown.clear();
        PrintMapItems({QStringLiteral("Control 31"), QStringLiteral("Control 32")}, 1, 1, 1.0, 150, mokDxf, false, true,
                      false, nullptr);
        QVERIFY(messages.shown.empty());
        QCOMPARE(MapOutputDevice, qint16(odScreen));
    }

    // On a full disk neither a BMP nor a DXF export is "finished": an error
    // box, and no short file is left where the output was to go.
    void fullDisk_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp") << int(mokBmp) << QStringLiteral("map.bmp");
        QTest::newRow("dxf") << int(mokDxf) << QStringLiteral("map.txt");
    }
    void fullDisk()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        window.SetTemplate(100, 100, qRgb(0, 128, 0), 1.0);
        printWindow(0, 100, 100, 0);
        ev->AddPoint(31, 60, 60);
        ev->AddPoint(32, 70, 60);
        test::TFullDisk disk(folders.root() + QStringLiteral("/full"));
        chosenFile = QDir(disk.Folder()).filePath(name);
        test::MessageRecorder messages;
        // The disk is filled only once the event and the dialog answer are ready, and freed before
        // the checks, so that the export is what meets the lack of space.
        QVERIFY(disk.Fill());
        PrintMapItems({QStringLiteral("Control 31"), QStringLiteral("Control 32")}, 1, 1, 1.0, 127, kind, true, true,
                      false, nullptr);
        disk.Free();
        QCOMPARE(fileDialogs, 1);
        QVERIFY2(!messages.texts().contains(QStringLiteral("Export has finished")), qPrintable(messages.texts().join('|')));
        QCOMPARE(int(messages.shown.size()), 1);
        QCOMPARE(messages.shown[0].type, mtError);
        // Hidden files are listed as well, so a temporary file left behind would be found too.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void relayItems()
    {
        ev->AddPoint(1, 20, 20);
        ev->AddPoint(31, 60, 60);
        ev->AddPoint(21, 80, 20);
        const qint32 relay = test::TCourseBuilder(QStringLiteral("R"), 3).Codes({1, 31, 21}).Variants(1).Append();
        const qint32 h21 = ev->AddClass(QStringLiteral("H21"), relay, 101);
        ev->EditClass(h21, [](quint8 *cls) { SetU16(cls, ClassField::CompetitorCount, 3); });
        int teams = -1, legs = -1;
        GetClassItemCounts(QStringLiteral("H21"), teams, legs);
        QCOMPARE(teams, 1); // one variant
        QCOMPARE(legs, 3);
        GetClassItemCounts(QStringLiteral("none"), teams, legs);
        QCOMPARE(legs, 0);

        chosenFile = QDir(folders.root()).filePath(QStringLiteral("relay"));
        test::MessageRecorder messages;
        // Seven titles are expected: three legs of H21, three legs of course R, and one for
        // H21\2\3, which is team 2, leg 3. The unknown X adds none. Team numbers count up from the
        // class's 101, so team 2 is 102.
        PrintMapItems({QStringLiteral("H21"), QStringLiteral("R@&"), QStringLiteral("H21\\2\\3"), QStringLiteral("X")}, 1,
                      1, 1.0, 150, mokDxf, false, true, false, nullptr);
        // the titles, without the control's number
        const QStringList titles = dxfTexts(readFile(chosenFile + QStringLiteral(".DXF"))).filter(QStringLiteral("H21"));
        // the class once per leg with team 1, the course once per leg, the leg of team 2
        QCOMPARE(titles.size(), 7);
        QCOMPARE(titles.mid(0, 3), (QStringList{QStringLiteral("H21 101/1"), QStringLiteral("H21 101/2"),
                                                QStringLiteral("H21 101/3")}));
        QCOMPARE(titles.mid(3, 3), (QStringList{QStringLiteral("H21"), QStringLiteral("H21"), QStringLiteral("H21")}));
        QCOMPARE(titles[6], QStringLiteral("H21 102/3"));
        // The selection made for an item stays in force after the job; here it is that of H21\2\3.
        QCOMPARE(CourseSelection.TeamNumber, 2);
        QCOMPARE(CourseSelection.Leg, 3);

        // a file per item: the legs of a class do not overwrite each other
        PrintMapItems({QStringLiteral("H21"), QStringLiteral("H21\\2\\3")}, 1, 1, 1.0, 150, mokDxf, false, false,
                      false, nullptr);
        // The first leg takes the plain class name, and the later legs add their own number to it.
        QStringList legFiles;
        for (const char *name : {"H21.DXF", "H21_2.DXF", "H21_3.DXF"})
            legFiles << dxfTexts(readFile(exportFile(QString::fromLatin1(name)))).filter(QStringLiteral("H21"));
        QCOMPARE(legFiles, (QStringList{QStringLiteral("H21 101/1"), QStringLiteral("H21 101/2"),
                                        QStringLiteral("H21 101/3")}));
    }

    void allControlsAndGroups()
    {
        ev->AddPoint(31, 60, 60);
        ev->AddPoint(32, 70, 60);
        const qint32 c33 = ev->AddPoint(33, 80, 60);
        ev->Edit(rkControl, c33, [](quint8 *c) { c[ControlField::Group] = 2; });
        // All-controls draws the three controls, while Group 2 holds only control 33, whose group
        // byte was set above. The first three letters name the file, All and Gro, so the two runs
        // do not mix.
        for (const auto &[item, count] : {std::pair{"All-controls", 3}, std::pair{"Group 2", 1}}) {
            chosenFile = QDir(folders.root()).filePath(QString::fromLatin1(item).left(3));
            PrintMapItems({QString::fromLatin1(item)}, 1, 1, 1.0, 150, mokDxf, false, false, false, nullptr);
            QCOMPARE(inserts(readFile(chosenFile + QStringLiteral(".DXF"))), count);
        }
    }

    // A plot into a file that could not be written whole: the file goes, and
    // an error names it and the cause; no new round of plotting follows.
    void aFailedPlotFileIsNamed()
    {
        ev->AddPoint(620, 10, 10);
        ev->AddPoint(621, 110, 60);
        ev->AddPoint(31, 60, 60);
        PlotterInitialised = true;
        SetU16(EventBuf, EventField::PlotterAdjustPoints, 1);
        TPlotterDriver driver = BuiltInPlotterDriver();
        driver.Connection = pcFile;
        // A bare name is placed in the export folder, which is why VeskConfig.Exports is pointed
        // at the full disk below.
        driver.ExternalName = QStringLiteral("PLOT.TXP");
        QVERIFY(SaveDriverFile(QStringLiteral("TEST"), driver));
        AppConfig.DriverName = QStringLiteral("TEST");
        test::TFullDisk disk(folders.root() + QStringLiteral("/fullexports"));
        const QString exports = VeskConfig.Exports;
        VeskConfig.Exports = disk.Folder();
        // QVERIFY and QCOMPARE return from the function when they fail, so a guard puts the export
        // folder back on that way out too.
        const auto back = qScopeGuard([&exports] { VeskConfig.Exports = exports; });
        EventBuf[EventField::PlotterAdjustWithPen] = 0;
        int dialogs = 0;
        // Accepts the first two calls and cancels the third. A job that went on plotting would
        // therefore show more dialogs; the count of 1 below proves that it ended after the failed
        // file.
        test::TScopedPort penDialog(MapsPorts.ShowPlotterMoveDialog, [&](bool, bool) { return TPlotterMoveResult{++dialogs < 3, 0, 0}; });
        test::MessageRecorder messages;
        QVERIFY(disk.Fill());
        PrintMapItems({QStringLiteral("Control 31")}, 1, 1, 1.0, 150, mokPlotter, false, false, false, nullptr);
        disk.Free();
        QCOMPARE(dialogs, 1);
        QCOMPARE(messages.shown.size(), size_t(1));
        QCOMPARE(messages.shown[0].type, mtError);
        const QString text = messages.texts().first();
        QVERIFY2(text.startsWith(QStringLiteral("The plotter output file was not written whole and has been removed: ")) &&
                     text.contains(disk.Folder() + QStringLiteral("/PLOT.TXP")) && text.contains(disk.Cause()),
                 qPrintable(text));
        QVERIFY(!QFile::exists(disk.Folder() + QStringLiteral("/PLOT.TXP")));
        QCOMPARE(MapOutputDevice, qint16(odScreen));
    }

    void plotterRepeats()
    {
        ev->AddPoint(620, 10, 10);
        ev->AddPoint(621, 110, 60);
        ev->AddPoint(31, 60, 60);
        PlotterInitialised = true;
        SetU16(EventBuf, EventField::PlotterAdjustPoints, 1);
        test::MessageRecorder messages(mrNo);
        PrintMapItems({QStringLiteral("Control 31")}, 1, 1, 1.0, 150, mokPlotter, false, false, false, nullptr);
        // cleanup clears the driver name after each test, so this job starts without a driver and
        // stops with this message.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Internal plotter driver has not been set")});

        TPlotterDriver driver = BuiltInPlotterDriver();
        driver.Connection = pcFile;
        driver.ExternalName = QDir(folders.root()).filePath(QStringLiteral("plot.hpgl"));
        QVERIFY(SaveDriverFile(QStringLiteral("TEST"), driver));
        AppConfig.DriverName = QStringLiteral("TEST");
        int dialogs = 0;
        QByteArray plotted;
        // Collects the plotter's bytes and reports them as accepted; the PD looked for below shows
        // that the pen was lowered and not just moved.
        test::TScopedPort sink(MapsPorts.DeviceOutputSink, [&](const QByteArray &bytes) {
            plotted += bytes;
            return true;
        });
        // without registration by the pen: again until the pen dialog is cancelled
        EventBuf[EventField::PlotterAdjustWithPen] = 0;
        test::TScopedPort penDialog(MapsPorts.ShowPlotterMoveDialog, [&](bool, bool) { return TPlotterMoveResult{++dialogs < 3, 0, 0}; });
        messages.shown.clear();
        PrintMapItems({QStringLiteral("Control 31")}, 1, 1, 1.0, 150, mokPlotter, false, false, false, nullptr);
        // Two dialogs were accepted and the third was cancelled, which ends the repeats without a
        // message.
        QCOMPARE(dialogs, 3);
        QVERIFY(messages.shown.empty());
        QVERIFY(plotted.contains("PD"));

        // with it: "Repeat plotting", and No ends
        EventBuf[EventField::PlotterAdjustWithPen] = 1;
        dialogs = 0;
        PrintMapItems({QStringLiteral("Control 31"), QStringLiteral("Control 31")}, 1, 1, 1.0, 150, mokPlotter, false,
                      true, false, nullptr);
        // Two items on one sheet share one pen dialog and one question, and the recorder's No ends
        // the repeats.
        QCOMPARE(dialogs, 1);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Repeat plotting")});
        QCOMPARE(MapOutputDevice, qint16(odScreen));
    }
};

VESK_TEST(TestMapOutputJobs)
#include "tst_MapOutputJobs.moc"
