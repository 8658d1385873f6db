// Control cards and description sheets of a generated event: 200 numbered
// classes on 20 courses of the same 25 controls, each control punching one of
// 200 pin patterns.
//  1. The cards of all classes (card mode 2) printed into a PDF file, beside a
//     bare QPainter drawing the same grids, texts and pins into a PDF file
//     (recorded once from the cards).
//  2. "Optim-Classes" filled (all classes packed on pages), beside one course
//     load per class and setting the same rows.
// Each is repeated in the same rounds; min and median printed with the ratios.
// Usage: bench_Descriptions [repeats], 5 by default.
#include "BenchStats.h"
#include "FixtureEvent.h"
#include "courses/CourseSelection.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/PunchCards.h"
#include "descriptions/ui/PunchCardWindows.h"
#include "reports/ui/ReportPrinter.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace vesk;

namespace {

constexpr int Classes = 200, Courses = 20, Controls = 25, Patterns = 200;

// What a card asks of its canvas, in page millimetres.
struct TPrimitive {
    enum Kind { Pen, Line, Ellipse, Text } kind;
    double x1, y1, x2, y2;
    bool flag;
    QString text;
};

// Cards draw in their own coordinates, and adding X and Y turns these into positions on the page
// body. Both must be set before DrawCard. Pen widths and text heights are sizes, so they are
// stored without the offset.
class TRecordingCanvas : public TCardCanvas {
public:
    std::vector<TPrimitive> Recorded;
    double X = 0, Y = 0; // origin of the card being recorded
    void PenWidthMM(double w) override { Recorded.push_back({TPrimitive::Pen, w, 0, 0, 0, false, {}}); }
    void Line(double x1, double y1, double x2, double y2) override
    {
        Recorded.push_back({TPrimitive::Line, X + x1, Y + y1, X + x2, Y + y2, false, {}});
    }
    void Ellipse(double x1, double y1, double x2, double y2, bool black) override
    {
        Recorded.push_back({TPrimitive::Ellipse, X + x1, Y + y1, X + x2, Y + y2, black, {}});
    }
    void Text(const QString &t, double x, double y, double h, bool bold) override
    {
        Recorded.push_back({TPrimitive::Text, X + x, Y + y, h, 0, bold, t});
    }
};

void SetUpEvent(test::TFixtureEvent &ev)
{
    ev.AddPoint(1);
    ev.AddPoint(21);
    std::mt19937 random(7);
    for (int i = 0; i < Controls; ++i) {
        ev.AddPoint(31 + i);
        // LoadControl brings the control into ControlBuf, where its pattern is changed and written
        // back before the next one is loaded. The pattern number is between 0 and 199, so it fits
        // the three characters of the field.
        LoadControl(CurrentStage, 31 + i);
        SetText(ControlBuf, ControlField::PunchPattern, 3, QString::number(random() % Patterns));
        WriteRecordInPlace(rkControl);
    }
    QFile patterns(PunchPatternFile());
    patterns.open(QIODevice::WriteOnly);
    // Writes a pattern for each number from 0 to 199, so whichever number a control drew above has
    // its record.
    for (int n = 0; n < Patterns; ++n) {
        std::array<bool, PunchPinCount> pins{};
        // The low eight bits of n are repeated along the pins: n = 5 sets pins 0 and 2, then 8 and
        // 10, and so on. Eight bits tell all 200 numbers apart; number 0 has no pin set.
        for (int k = 0; k < PunchPinCount; ++k)
            pins[size_t(k)] = (n >> (k % 8)) & 1;
        const TPunchPatternRec rec = MakePunchPattern(QString::number(n), pins);
        patterns.write(reinterpret_cast<const char *>(rec.data()), rec.size());
    }
    patterns.close();
    std::vector<qint32> courses;
    for (int c = 0; c < Courses; ++c) {
        QList<int> codes;
        for (int i = 0; i < Controls; ++i)
            codes << 31 + (i * (c + 1) + c) % Controls;
        codes.prepend(1);
        codes << 21;
        courses.push_back(test::TCourseBuilder(QStringLiteral("Course %1").arg(c + 1)).Codes(codes).Append());
    }
    for (int k = 0; k < Classes; ++k) {
        // Padding to three digits (C001 to C200) makes the order by name the same as the order of
        // creation. The courses are dealt out in turn, so classes 1, 21, 41 and so on share one,
        // ten classes to a course.
        const qint32 id = ev.AddClass(QStringLiteral("C%1").arg(k + 1, 3, 10, QLatin1Char('0')), courses[size_t(k % Courses)]);
        ev.EditClass(id, [k](quint8 *c) { SetI16(c, ClassField::CompetitorCount, qint16(k % 37)); });
    }
    // Thirty fields at six per row make five rows, enough for the 25 controls of a course.
    SetU16(EventBuf, EventField::CardFields, 30);
    SetU16(EventBuf, EventField::CardFieldsPerRow, 6);
    SetU16(EventBuf, EventField::CardWidth, 90);
    SetU16(EventBuf, EventField::CardHeight, 60);
    SetU16(EventBuf, EventField::CardPages, 1);
    SetU16(EventBuf, EventField::CardShowFlags, 3);
}

// Used for both the program's printer and the bare one, so that the two PDFs have the same page
// size and resolution. BarePdf converts millimetres with the same 300 dots per inch, so the two
// places have to change together.
void PdfTo(QPrinter &p, const QString &path)
{
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
    p.setResolution(300);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPrintRange(QPrinter::AllPages);
}

// The recorded cards on pages of the same body, drawn by a bare painter.
void BarePdf(const std::vector<TPrimitive> &recorded, double bodyHeight, double left, double top, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    PdfTo(printer, path);
    // Declared after the printer and so destroyed before it, which ends the painting while the
    // printer still exists.
    QPainter p(&printer);
    const double scale = 300 / 25.4;
    int page = 1;
    QFont font(QStringLiteral("Arial"));
    // Recorded heights run on from page to page, so the bodies of the earlier pages are
    // subtracted. With a body of 250 mm, y = 260 lands 10 mm below the top margin of page 2. The
    // lambda holds page by reference and follows it as it grows.
    const auto at = [&](double x, double y) { return QPointF((left + x) * scale, (top + y - (page - 1) * bodyHeight) * scale); };
    for (const TPrimitive &r : recorded) {
        // The 0.01 mm keeps something that starts exactly on the lower edge on its own page: with
        // a body of 250 mm, y = 250 gives page 1, not 2. Pens have no position and are left out of
        // the paging. Pages are only added, so the primitives must come in page order.
        const int on = int((r.y1 - 0.01) / bodyHeight) + 1;
        while (r.kind != TPrimitive::Pen && on > page) {
            printer.newPage();
            ++page;
        }
        switch (r.kind) {
        // Thin pens are raised to one dot: 0.05 mm would be 0.59 of a dot at this resolution.
        case TPrimitive::Pen: p.setPen(QPen(Qt::black, qMax(1.0, r.x1 * scale))); break;
        case TPrimitive::Line: p.drawLine(at(r.x1, r.y1), at(r.x2, r.y2)); break;
        case TPrimitive::Ellipse:
            p.setBrush(r.flag ? QBrush(Qt::black) : QBrush());
            p.drawEllipse(QRectF(at(r.x1, r.y1), at(r.x2, r.y2)));
            break;
        case TPrimitive::Text:
            font.setPixelSize(qMax(1, int(r.x2 * scale)));
            font.setBold(r.flag);
            p.setFont(font);
            // QPainter places text by its baseline, while the recorded y is taken as the top of
            // the text, so the font's ascent is added.
            p.drawText(at(r.x1, r.y1) + QPointF(0, QFontMetricsF(font).ascent()), r.text);
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is just a default here: a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    qputenv("VESK_USER_FOLDER", dir.path().toUtf8());
    qputenv("VESK_DATA_ROOT", dir.path().toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    RegisterControlRecord();
    test::TFixtureEvent ev(dir.path());
    SetUpEvent(ev);

    // The cards once, recorded for the bare pass.
    PdfTo(ProgramPrinter(), dir.path() + QStringLiteral("/cards.pdf"));
    Tfm_punch *window = ShowPunchCards(cmAllClasses);
    TViewPunchReport *view = window->Cards();
    TRecordingCanvas recorder;
    // Going through whole pages in turn gives the recording the page order that BarePdf relies on.
    for (int page = 1; page <= view->GetNumPages(); ++page)
        for (int row = 1; row <= view->Layout.PerColumn; ++row)
            for (int column = 1; column <= view->Layout.PerRow; ++column) {
                const int p = CardNumberAt(view->Layout, page, row, column);
                // The last page can have more places than there are cards left, and those places
                // are skipped.
                if (p > Classes)
                    continue;
                // Writes the origin straight into the recorder, so it must come before DrawCard.
                // The course load must come before it too, because CurrentCourseCard takes the
                // card's contents from the current course.
                CardOrigin(view->Layout, view->BodyHeight, page, row, column, recorder.X, recorder.Y);
                LoadCourseByOrdinal(0, false, p, 0, 0, 0, 0, false);
                DrawCard(recorder, view->Card, view->Layout.FoldAcross, CurrentCourseCard(), 0, 0);
            }
    std::printf("bench_Descriptions: %d classes, %d cards on %d pages, %zu primitives\n", Classes, view->CardCount(),
                view->GetNumPages(), recorder.Recorded.size());

    // The all-classes sheets once, for the rows the reference sets.
    TPiktoLayout layout = TPiktoLayout::Make(TPiktoGeometry(), 190, 260);
    TPiktoRows packed;
    BuildAllClasses(packed, layout);
    std::printf("  Optim-Classes: %d rows, %d strips a page\n", packed.RowCount(), layout.StripsPerPage);

    bench::TTimings t;
    for (int round = 0; round < repeats; ++round) {
        t.Time("cards of all classes to PDF", [&] {
            PdfTo(ProgramPrinter(), dir.path() + QStringLiteral("/cards.pdf"));
            view->PrintViewer(false);
        });
        // The printer is created and destroyed inside BarePdf, so opening and finishing the PDF
        // count in this time as well.
        t.Time("bare QPainter to PDF", [&] {
            BarePdf(recorder.Recorded, view->BodyHeight, view->LeftMargin, view->HeaderHeight,
                    dir.path() + QStringLiteral("/bare.pdf"));
        });
        t.Time("Optim-Classes filled", [&] {
            TPiktoRows rows;
            BuildAllClasses(rows, layout);
        });
        // The least work that could give the same result: each course is loaded once and the
        // finished rows are copied from packed, with no packing to work out. Rows and strips count
        // from 1, and places for which At returns null are passed over.
        t.Time("a load per class and the rows set", [&] {
            TPiktoRows rows;
            for (int k = 1; k <= Classes; ++k)
                LoadCourseByOrdinal(0, false, k, 0, 0, 0, 0, false);
            for (int r = 1; r <= packed.RowCount(); ++r)
                for (int s = 1; s <= packed.StripCount(r); ++s)
                    if (const TPikRadek *p = packed.At(r, s))
                        rows.SetRow(r, s, p->Kind, p->Code, p->Text, p->Team, p->Leg, p->TopRule, p->BottomRule,
                                    p->TextFlag, p->Mark);
        });
    }
    t.Print("cards of all classes to PDF");
    t.Print("bare QPainter to PDF");
    t.Ratio("cards of all classes to PDF", "bare QPainter to PDF", 2.0);
    t.Print("Optim-Classes filled");
    t.Print("a load per class and the rows set");
    t.Ratio("Optim-Classes filled", "a load per class and the rows set", 3.0);
    window->Frame()->close();
    return 0;
}
