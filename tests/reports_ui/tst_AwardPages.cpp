/*
 * Checks the award sheets from the template on disk to what is drawn and printed. Each test fills
 * a class, writes the template and in some cases a picture, and only then opens the awards window.
 * Instead of comparing images, paint() sends the view's output through a QPainter to a device
 * whose engine notes texts and pictures, and find() looks them up by content. Positions are worked
 * out in mm and compared in pixels at a fixed scale. Printing is checked through a PDF, and the
 * failing inputs through the messages shown.
 */
#include "MessageRecorder.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "ViewFixture.h"
#include "datastore/fields/ClassReportFields.h"
#include "foundation/VeskConfig.h"
#include "reports/ui/RepoAward.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

using namespace vesk;

namespace {

// What a painter drew: texts at their base line with their font, pictures
// with their target.
struct TDrawn {
    QString Text;
    QPointF At;
    QFont Font;
};

// Claims every feature, so QPainter hands its calls over instead of emulating them. State updates
// are dropped, which means a translation or scale set on the painter would not show in the
// recorded positions; they are the coordinates as the view passed them.
class TRecordingEngine : public QPaintEngine {
public:
    TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    // Pixmaps and images end in the same list, so the tests need not know which of the two the
    // view draws with.
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override { Images << r; }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { Images << r; }
    void drawTextItem(const QPointF &p, const QTextItem &item) override { Texts.push_back({item.text(), p, item.font()}); }
    Type type() const override { return QPaintEngine::User; }

    std::vector<TDrawn> Texts;
    QList<QRectF> Images;
};

class TRecordingDevice : public QPaintDevice {
public:
    // paintEngine() is const but must hand out a writable engine, hence the mutable member.
    QPaintEngine *paintEngine() const override { return &Engine; }
    mutable TRecordingEngine Engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 4000;
        case PdmHeight: return 100000;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt reads this ratio as a fixed-point number. With the default of 1000 it would come out
        // as 1000 / 65536, about 0.015, in place of 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1000;
        }
    }
};

} // namespace

class TestAwardPages : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;

    // The file is flushed and closed when f goes out of scope, so it is complete on disk before
    // the caller opens the awards. A failing QVERIFY leaves only this helper, not the test that
    // called it.
    void writeTemplate(const QString &body)
    {
        QDir().mkpath(GetReportsFolder());
        QFile f(QDir(GetReportsFolder()).filePath(QStringLiteral("awards.VRE")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((QStringLiteral("<veskaword><body>") + body + QStringLiteral("</body></veskaword>")).toUtf8());
    }
    // The layout of the tests: the name box as given, the others fixed.
    void writeLayout(const QString &nameBox)
    {
        writeTemplate(QStringLiteral("<image file=\"diploma.bmp\" /><name ") + nameBox +
                      QStringLiteral(" /><category x=\"5\" y=\"30\" height=\"6\" />"
                                     "<place x=\"5\" y=\"80\" height=\"8\" /><date x=\"5\" y=\"200\" height=\"4\" />"));
    }
    QString picturePath() const { return QDir(GetImagesFolder()).filePath(QStringLiteral("diploma.bmp")); }
    void writePicture()
    {
        QDir().mkpath(GetImagesFolder());
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(image.save(picturePath(), "BMP"));
    }
    // Three prize winners of H21; Maximilian's name is the long one.
    void prizeWinners()
    {
        // The rising third arguments give the order Maximilian, Bo, Cora. Bo therefore stands on
        // page 2 with place 2, which the position checks rely on.
        const qint32 h = m_fx->Class(QStringLiteral("H21"));
        m_fx->event->Edit(rkClass, h, [](quint8 *c) { SetU16(c, ClassField::AwardCertificates, 3); });
        m_fx->Runner(QStringLiteral("Maximilian Alexanderson"), h, 40.00);
        m_fx->Runner(QStringLiteral("Bo"), h, 41.00);
        m_fx->Runner(QStringLiteral("Cora"), h, 42.00);
    }
    // The result is null when no award window was opened, so callers check it before use.
    static TFRepoAward *openAwards()
    {
        return AwardsReport(0, {QStringLiteral("H21")});
    }
    // Paints pages 1..2 on screen at 100 pixels per mm (a tenth of a mm
    // is 10 pixels), nothing scrolled.
    static constexpr double Px = 100;
    // The returned engine lives inside the device, so the device must outlive the reference.
    static TRecordingEngine &paint(TViewRepoAward *v, TRecordingDevice &device)
    {
        // 1 / 100 gives 0.01 mm per pixel: a box 10 mm high becomes 1000 pixels. This replaces the
        // scale the window chose for itself, which keeps the expected numbers independent of the
        // screen.
        v->MmPerPixelX = v->MmPerPixelY = 1 / Px;
        v->HorzPos = v->VertPos = 0;
        v->OutputMode = 1;
        QPainter painter(&device);
        v->OutputCanvas = &painter;
        v->PaintRectMM(1, 2, 0, 0, v->BodyWidth, 2 * v->BodyHeight, 1, 2);
        // The painter dies at the end of this function; the view must not keep a pointer to it for
        // a later repaint.
        v->OutputCanvas = nullptr;
        return device.Engine;
    }
    // Returns the match number nth, counted from 0 in drawing order. The pointer leads into the
    // engine's vector, so another paint into the same device may invalidate it.
    static const TDrawn *find(const TRecordingEngine &e, const QString &text, int nth = 0)
    {
        // The text is compared first, so nth counts down on matches only. With nth 1 the first
        // match sees 1 and leaves 0, and the second one is returned.
        for (const TDrawn &d : e.Texts)
            if (d.Text == text && nth-- == 0)
                return &d;
        return nullptr;
    }
    // The top of a drawn text in pixels.
    static double top(const TDrawn &d, TRecordingDevice &device) { return d.At.y() - QFontMetricsF(d.Font, &device).ascent(); }

private slots:
    void init() { m_fx = std::make_unique<test::TResultFixture>(); }
    void cleanup()
    {
        // Windows of other types give a null cast, which delete ignores. The views go before the
        // fixture, so none of them outlives the event data it was opened on.
        for (QWidget *w : QApplication::topLevelWidgets())
            delete qobject_cast<Tfm_view *>(w);
        m_fx.reset();
    }

    // Boxes in mm from the body of each page, bold and their height high;
    // without the picture the note on every page at 1 mm, 1 mm, 3 mm high.
    void textsStandWhereTheTemplatePutsThem()
    {
        prizeWinners();
        writeLayout(QStringLiteral("x=\"20\" y=\"50\" height=\"10\""));
        TFRepoAward *w = openAwards();
        QVERIFY(w);
        TViewRepoAward *v = w->Award();
        QCOMPARE(v->GetNumPages(), 3);
        TRecordingDevice device;
        const TRecordingEngine &e = paint(v, device);
        const double left = v->LeftMargin * Px;
        // Pages are stacked downwards, so the body of page 2 starts one stacked page height below
        // that of page 1.
        const double page2 = (v->HeaderHeight + v->StackedPageHeight()) * Px; // body top of page 2

        const TDrawn *bo = find(e, QStringLiteral("Bo"));
        QVERIFY(bo);
        QCOMPARE(bo->At.x(), left + 20 * Px);
        // The box at y 50 is expected at 50.1 mm, that is 5010 pixels below the body top, with one
        // pixel left for rounding. The note further down is expected without this extra tenth.
        QVERIFY(qAbs(top(*bo, device) - (page2 + 50.1 * Px)) <= 1);
        QCOMPARE(bo->Font.pixelSize(), 10 * Px);
        QVERIFY(bo->Font.bold());
        const TDrawn *place = find(e, QStringLiteral("2"));
        QVERIFY(place && qAbs(top(*place, device) - (page2 + 80.1 * Px)) <= 1);
        // Index 1 asks for a second occurrence, which exists only if the text was drawn for both
        // painted pages.
        QVERIFY(find(e, QStringLiteral("H21"), 1)); // category on both pages
        const TDrawn *date = find(e, QStringLiteral("6/1/26"), 1);
        QVERIFY(date);
        QCOMPARE(date->Font.pixelSize(), 4 * Px);

        // writePicture() was not called, so the file named in the template is missing and the note
        // must carry its full path.
        const QString note = QStringLiteral("File %1 not found.").arg(picturePath());
        const TDrawn *n1 = find(e, note), *n2 = find(e, note, 1);
        QVERIFY(n1 && n2);
        QCOMPARE(n1->At.x(), left + 1 * Px);
        QVERIFY(qAbs(top(*n1, device) - (v->HeaderHeight + 1) * Px) <= 1);
        QVERIFY(qAbs(top(*n2, device) - (page2 + 1 * Px)) <= 1);
        QCOMPARE(n1->Font.pixelSize(), 3 * Px);
        QVERIFY(e.Images.isEmpty());
    }

    // "center" puts a long and a short name in the middle of the body; the
    // picture lies on the screen page body.
    void centredNamesOverThePicture()
    {
        prizeWinners();
        writePicture();
        writeLayout(QStringLiteral("x=\"20\" y=\"50\" height=\"10\" center=\"1\""));
        TFRepoAward *w = openAwards();
        QVERIFY(w);
        TViewRepoAward *v = w->Award();
        TRecordingDevice device;
        const TRecordingEngine &e = paint(v, device);
        const double middle = (v->LeftMargin + v->BodyWidth / 2) * Px;
        for (const QString &name : {QStringLiteral("Maximilian Alexanderson"), QStringLiteral("Bo")}) {
            const TDrawn *d = find(e, name);
            QVERIFY(d);
            // The recorded x is the left end of the text. Half the advance width in the drawn font
            // leads to its middle, which must agree for both lengths although the template gives x
            // 20.
            const double width = QFontMetricsF(d->Font, &device).horizontalAdvance(name);
            QVERIFY2(qAbs(d->At.x() + width / 2 - middle) <= 2, qPrintable(name));
        }
        // One picture for each of the two pages painted, not for all three sheets.
        QCOMPARE(e.Images.size(), 2);
        QCOMPARE(e.Images.first().left(), v->LeftMargin * Px);
        QCOMPARE(e.Images.first().top(), v->HeaderHeight * Px + 1);
        // The target width is cut to whole pixels, not rounded.
        QCOMPARE(e.Images.first().width(), double(int(v->BodyWidth * Px)));
        QVERIFY(!find(e, QStringLiteral("File %1 not found.").arg(picturePath())));
    }

    // Printed sheets carry the texts, one page each, but not the picture.
    void threePagesPrintWithoutThePicture()
    {
        if (!test::havePdfTools())
            QSKIP("pdftotext/pdfinfo not installed");
        prizeWinners();
        writePicture();
        writeLayout(QStringLiteral("x=\"20\" y=\"50\" height=\"10\""));
        TFRepoAward *w = openAwards();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Awards"));
        const QString pdf = m_fx->folders->root() + QStringLiteral("/awards.pdf");
        // The PDF target has to be set before PrintViewer runs.
        test::printToPdf(pdf);
        QVERIFY(w->Award()->PrintViewer(false));
        QCOMPARE(test::pdfPages(pdf), 3);
        const QString text = test::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Maximilian Alexanderson")) && text.contains(QStringLiteral("Cora")));
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QCOMPARE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2); // the two heading lines only
    }

    // A picture that cannot be read is reported; the sheets keep their texts.
    void unreadablePictureIsReported()
    {
        prizeWinners();
        QDir().mkpath(GetImagesFolder());
        QFile bad(picturePath());
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a bitmap");
        // Closed before the awards open, so that the unreadable content is really on disk by then.
        bad.close();
        writeLayout(QStringLiteral("x=\"20\" y=\"50\" height=\"10\""));
        // Must exist before openAwards(), because the message comes up while the window opens. One
        // message is expected although there are three sheets.
        test::MessageRecorder messages;
        TFRepoAward *w = openAwards();
        QVERIFY(w);
        QCOMPARE(messages.texts(), QStringList({"Windows can not show bitmap"}));
        TRecordingDevice device;
        const TRecordingEngine &e = paint(w->Award(), device);
        QVERIFY(e.Images.isEmpty());
        QVERIFY(find(e, QStringLiteral("Bo")));
        // The file exists, it only cannot be decoded, so the note about a missing file must not
        // appear.
        QVERIFY(!find(e, QStringLiteral("File %1 not found.").arg(picturePath())));
    }

    // A value that is no whole number: one error naming the file and the
    // element, and no award window.
    void brokenTemplateOpensNoWindow()
    {
        prizeWinners();
        writeLayout(QStringLiteral("x=\"a\" y=\"50\" height=\"10\""));
        test::MessageRecorder messages;
        QVERIFY(!openAwards());
        QCOMPARE(messages.shown.size(), size_t(1));
        QCOMPARE(messages.shown.front().type, mtError);
        QVERIFY(messages.texts().first().contains(QStringLiteral("awards.VRE")));
        QVERIFY(messages.texts().first().contains(QStringLiteral("<name>")));
        // A null result alone would not show a window that was built and then left behind, so the
        // top-level widgets are searched for an award view as well.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!w->findChild<TViewRepoAward *>());
    }
};

VESK_TEST(TestAwardPages)
#include "tst_AwardPages.moc"
