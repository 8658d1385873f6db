/*
 * Shows control cards in a paged viewer and lets the user swap in another card. A viewer is opened
 * by storing a mode, and for a print list its items, in two variables that the report view copies
 * in Init. From then on painting turns page, row and column into a card number, loads that card's
 * course into the shared current course and draws it through a canvas adapter working in
 * millimetres. The relay-leg dialog returns a backslash-separated string, which the change button
 * feeds back as a print list of one item. The example card skips the view and is scaled straight
 * onto a painter.
 */
#include "descriptions/ui/PunchCardWindows.h"

#include "courses/CourseSelection.h"
#include "courses/CurrentCourse.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "descriptions/PunchPatterns.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "reportcore/RepoLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>

namespace vesk {

namespace {

// Czech comes first and English second; both are read as UTF-8, so the accented literals need this
// source saved in that encoding.
QString L(const char *czech, const char *english)
{
    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
}

// The mode and print list of the next viewer.
int NextCardMode = cmClass;
// Read only in print list mode and left as it is afterwards. Each view turns it into its own
// requests, so a later list doesn't disturb a viewer already open.
QStringList NextCardList;

// A card drawn through the view's millimetre operations, on the screen or
// the printer alike.
class TViewCardCanvas : public TCardCanvas {
public:
    explicit TViewCardCanvas(TViewControl &view) : m_view(view) {}
    void PenWidthMM(double width) override
    {
        m_view.CanvasPen.setColor(Qt::black);
        m_view.SetPenWidthMM(width);
        // At a small zoom a thin line can come out below one pixel; it is raised to one.
        if (m_view.CanvasPen.width() < 1)
            m_view.CanvasPen.setWidth(1);
    }
    void Line(double x1, double y1, double x2, double y2) override
    {
        m_view.MoveToMM(x1, y1);
        m_view.LineToMM(x2, y2);
    }
    void Ellipse(double x1, double y1, double x2, double y2, bool black) override
    {
        // The pen is saved along with the brush because a black ellipse replaces both, and the
        // lines drawn next still need the width set by PenWidthMM.
        const QBrush brush = m_view.CanvasBrush;
        const QPen pen = m_view.CanvasPen;
        if (black) {
            m_view.CanvasBrush = QBrush(Qt::black);
            m_view.CanvasPen = QPen(Qt::black, 1);
        }
        m_view.EllipseMM(x1, y1, x2, y2);
        m_view.CanvasBrush = brush;
        m_view.CanvasPen = pen;
    }
    void Text(const QString &text, double x, double y, double height, bool bold) override
    {
        if (!m_view.OutputCanvas)
            return;
        // Weight and height are set first because the painter takes a copy of the font; a change
        // made after setFont would not reach this text.
        m_view.CanvasFont.setBold(bold);
        m_view.SetFontHeightMM(height);
        m_view.OutputCanvas->setPen(Qt::black);
        m_view.OutputCanvas->setFont(m_view.CanvasFont);
        m_view.TextOutMM(text, x, y);
        // CanvasFont belongs to the view, so a weight left on would show in whatever it writes
        // next.
        m_view.CanvasFont.setBold(false);
    }

private:
    TViewControl &m_view;
};

} // namespace

// ---- the card view

TViewPunch::TViewPunch(QWidget *owner) : TViewControl(owner) {}

void TViewPunch::Init()
{
    // An example keeps the number of sides its owner has set, while everything else in Card is
    // replaced by the stored settings.
    const int pages = Card.Pages;
    Card = ReadCardSettings();
    if (Example)
        Card.Pages = pages;
    // TooLarge answers from Layout, so the layout has to be made first. The warning stops nothing
    // here; the view carries on.
    CheckFoldAcross();
    if (Layout.TooLarge())
        MyMessageDlg(QString(), L("Průkaz se nevleze na stránku", "Card is too large"), mtWarning, mbOK);
}

// Layout is a snapshot of Card and the body size. Call this again after changing either, or cards
// are placed by the old slots.
void TViewPunch::CheckFoldAcross() { Layout = MakeCardLayout(Card, BodyWidth, BodyHeight); }

void TViewPunch::DrawCard(const TCardContent &content, double x0, double y0)
{
    TViewCardCanvas canvas(*this);
    // Inside the class the plain name finds the member DrawCard, which hides the free function, so
    // the namespace must be written.
    vesk::DrawCard(canvas, Card, Layout.FoldAcross, content, x0, y0);
}

TViewPunchReport::TViewPunchReport(QWidget *owner) : TViewPunch(owner) {}

void TViewPunchReport::Init()
{
    HasScrollBars = true;
    ShowBodyFrame = true;
    // The pending mode is copied here, so it must be set before the view is initialised.
    Mode = NextCardMode;
    TCourseSelection &sel = CourseSelection;
    if (Mode == cmClass) {
        // This resets the shared selection, not a copy. The single card reads Variant again at
        // each paint.
        sel.Variant = 0;
        ClassOrdinal = sel.ChosenClass;
    } else if (Mode == cmAllTeams) {
        sel.Variant = 0;
        ClassOrdinal = sel.ChosenClass;
        const qint32 id = ClassOrdinal > 0 ? NthClassId(ClassOrdinal) : -1;
        if (id > 0) {
            // Entries comes from ClassBuf, which relies on NthClassId having left this class's
            // record there. Legs is kept at 1 or more because LoadCard divides by it.
            Entries = GetI16(ClassBuf, ClassField::CompetitorCount);
            Legs = qMax(1, LegCountOfClass(id));
        } else {
            // Without a valid class the ordinal 0 makes CardCount return 0, so there are no pages
            // to paint.
            ClassOrdinal = 0;
        }
    } else if (Mode == cmPrintList) {
        CreatePunchList(NextCardList);
    }
    TViewPunch::Init();
}

void TViewPunchReport::CreatePunchList(const QStringList &list)
{
    // The mode is switched too, so the call works on an open view whatever it showed before.
    Mode = cmPrintList;
    Requests = CardRequests(list);
}

// One class gives 0 here, because GetNumPages and PaintRectMM deal with that mode before they ask.
// A class of 12 entries with 3 legs gives 36 cards.
int TViewPunchReport::CardCount() const
{
    switch (Mode) {
    case cmAllClasses: return RecordCount(rkClass);
    case cmAllTeams: return ClassOrdinal > 0 ? Entries * Legs : 0;
    case cmPrintList: return int(Requests.size());
    default: return 0;
    }
}

int TViewPunchReport::GetNumPages()
{
    // The single card has its page even when no class is chosen; the page then stays blank.
    if (Mode == cmClass)
        return 1;
    if (Mode != cmAllClasses && Mode != cmAllTeams && Mode != cmPrintList)
        return 0;
    return CardPageCount(Layout, CardCount());
}

// Takes a card number from 1 to CardCount. The legs of one entry follow each other: with 3 legs,
// card 5 gives 4 / 3 + 1 = entry 2 and 4 % 3 + 1 = leg 2.
void TViewPunchReport::LoadCard(int p)
{
    switch (Mode) {
    case cmAllClasses: LoadCourseByOrdinal(0, false, p, 0, 0, 0, 0, false); break;
    case cmAllTeams:
        LoadCourseByOrdinal(1, false, ClassOrdinal, (p - 1) / Legs + 1, (p - 1) % Legs + 1, 0, 0, false);
        break;
    case cmPrintList: LoadCardRequest(Requests[size_t(p - 1)]); break;
    default: break;
    }
}

void TViewPunchReport::PaintRectMM(int FirstBodyPage, int LastBodyPage, double, double, double, double, int, int)
{
    if (Mode == cmClass) {
        if (ClassOrdinal <= 0)
            return;
        // The course is loaded on every paint since the current course is shared, and other loads
        // replace it.
        LoadCourseByOrdinal(0, false, ClassOrdinal, 0, 0, 0, CourseSelection.Variant, false);
        DrawCard(CurrentCourseCard(), 1, 10);
        return;
    }
    const int n = CardCount();
    // The single card above is drawn even when it is too large; in the other modes the pages stay
    // empty.
    if (Layout.TooLarge())
        return;
    for (int page = qMax(1, FirstBodyPage); page <= qMin(LastBodyPage, GetNumPages()); ++page)
        for (int row = 1; row <= Layout.PerColumn; ++row)
            for (int column = 1; column <= Layout.PerRow; ++column) {
                const int p = CardNumberAt(Layout, page, row, column);
                // How slots are numbered is up to CardNumberAt, so a number past the last card
                // skips this slot only.
                if (p > n)
                    continue;
                double x = 0, y = 0;
                CardOrigin(Layout, BodyHeight, page, row, column, x, y);
                // CurrentCourseCard reads what LoadCard has just loaded, so the two must stay
                // together for each slot.
                LoadCard(p);
                DrawCard(CurrentCourseCard(), x, y);
            }
}

// ---- the viewer

TbtChange::TbtChange(Tfm_punch *owner) : TViewButton(owner, 0)
{
    setObjectName(QStringLiteral("TbtChange"));
    setGeometry(300, 0, 60, 33);
    setText(L("Z&měň", "&Change"));
    setToolTip(L("Změna průkazu", "Change card"));
}

void TbtChange::ButtonClick()
{
    const QString item = SelectRelayLeg();
    // Cancelling leaves the view, its mode and its requests untouched.
    if (item.isEmpty())
        return;
    // Every mode shows the chosen card from now on.
    auto *view = static_cast<Tfm_punch *>(Owner())->Cards();
    view->CreatePunchList({item});
    view->SetZoom(view->Zoom);
    // The old scroll position may lie beyond the end of a view that now holds one card.
    view->ScrollHorzTo(0);
    view->ScrollVertTo(0);
    view->update();
}

Tfm_punch::Tfm_punch(QWidget *owner) : Tfm_view(owner)
{
    setWindowTitle(L("Vzorové průkazy", "Punching cards"));
    btChange = new TbtChange(this);
    auto *view = new TViewPunchReport(this);
    // Cards() casts View to TViewPunchReport without a check, so nothing else may be stored here.
    View = view;
    view->CreateView(true);
    view->SetTitle(EventReportTitle());
}

namespace {
// The callers set the mode, and the list if there is one, before coming here.
Tfm_punch *OpenCards()
{
    auto *window = new Tfm_punch(ViewerMdiArea ? nullptr : ViewerMainWindow.data());
    // The cards still show their grid, numbers and titles; the pins need a
    // file. Said before the card window shows: it stays on top and would
    // hide the box, and look frozen while the box waits.
    if (PunchPatternSource().isEmpty())
        MyMessageDlg(QString(), NoPunchPatternsText(), mtInformation, mbOK);
    window->Frame()->show();
    return window;
}
} // namespace

Tfm_punch *ShowPunchCards(int mode)
{
    // A list left by an earlier print list viewer does no harm, since these modes don't read it.
    NextCardMode = mode;
    return OpenCards();
}

Tfm_punch *ShowPunchCardsForList(const QStringList &list)
{
    NextCardMode = cmPrintList;
    NextCardList = list;
    return OpenCards();
}

// ---- the relay-leg dialog

Tfm_vStafeta::Tfm_vStafeta(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("fm_vStafeta"));
    auto *grid = new QGridLayout(this);
    const auto row = [&](int r, QLabel *&label, QComboBox *&combo, const char *name) {
        label = new QLabel(this);
        combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        // The lists can be typed into, but NoInsert keeps typed text out of the items; done()
        // checks it against them.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        grid->addWidget(label, r, 0);
        grid->addWidget(combo, r, 1);
    };
    row(0, lbClass, cbClass, "cbClass");
    row(1, lbNumber, cbNumber, "cbNumber");
    row(2, lbLeg, cbLeg, "cbLeg");
    OKBtn = new TBitBtn(bkOK, this);
    CancelBtn = new TBitBtn(bkCancel, this);
    grid->addWidget(OKBtn, 3, 0);
    grid->addWidget(CancelBtn, 3, 1);
    FormCreate();
    setWindowTitle(L("Kategorie/Štafeta", "Class/Relay"));
    lbClass->setText(L("Kategorie:", "Class:"));
    lbNumber->setText(L("Číslo:", "Number:"));
    lbLeg->setText(L("Úsek:", "Leg:"));

    const int classes = RecordCount(rkClass);
    const qint32 chosen = CourseSelection.ChosenClass;
    // A stored class outside the present list falls back to the first one.
    ClassPosition = chosen >= 1 && chosen <= classes ? chosen : 1;
    for (qint32 i = 1; i <= classes; ++i)
        cbClass->addItem(NthClassName(i));
    cbClass->setCurrentIndex(ClassPosition - 1);
    // The handler is connected only below, so filling the class list does not trigger it and the
    // first fill is made by hand.
    FillClass();
    connect(cbClass, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // This runs at each keystroke. Until the text matches an item, the other lists are those
        // of class 1; of equal names the last one wins.
        ClassPosition = 1;
        for (int i = cbClass->count() - 1; i >= 0; --i)
            if (cbClass->itemText(i) == text) {
                ClassPosition = i + 1;
                break;
            }
        FillClass();
    });
}

void Tfm_vStafeta::FillClass()
{
    cbNumber->clear();
    cbLeg->clear();
    const qint32 id = NthClassId(ClassPosition);
    int entries = 0, legs = 1;
    if (id > 0) {
        entries = GetI16(ClassBuf, ClassField::CompetitorCount);
        FirstStartNo = GetU16(ClassBuf, ClassField::FirstStartNo(CurrentStage));
        legs = qMax(1, LegCountOfClass(id));
    }
    // The list shows start numbers: a first number of 101 and 3 entries give 101, 102 and 103.
    for (int i = 1; i <= entries; ++i)
        cbNumber->addItem(QString::number(FirstStartNo + i - 1));
    cbNumber->setEnabled(entries > 0);
    for (int leg = 1; leg <= legs; ++leg)
        cbLeg->addItem(QString::number(leg));
    // The list holds at least leg 1, but can be used only when there is a choice. A disabled list
    // is neither checked in done() nor added to the result.
    cbLeg->setEnabled(legs > 1);
    cbNumber->setCurrentIndex(cbNumber->count() > 0 ? 0 : -1);
    cbLeg->setCurrentIndex(0);
}

void Tfm_vStafeta::done(int result)
{
    // Every enabled list must show one of its items, whichever button closes;
    // a list with no items at all (an event without classes) holds nobody.
    for (const auto &[label, combo] : {std::pair{lbClass, cbClass}, std::pair{lbNumber, cbNumber}, std::pair{lbLeg, cbLeg}}) {
        if (!combo->isEnabled() || combo->count() == 0 || combo->findText(combo->currentText(), Qt::MatchExactly) >= 0)
            continue;
        MyMessageDlg(QString(),
                     FormatText(L("Hodnota pro: %s - %s není platná", "Value for: %s - %s is not valid."),
                                {label->text(), combo->currentText()}),
                     mtWarning, mbOK);
        // Returning without the base call keeps the dialog open.
        return;
    }
    // Only OK writes to the shared selection. A start number is turned back into a position: 103
    // with a first number of 101 gives 3. Team and leg keep their earlier values when their lists
    // are disabled.
    if (result == QDialog::Accepted) {
        CourseSelection.ChosenClass = ClassPosition;
        if (cbNumber->isEnabled())
            CourseSelection.TeamNumber = cbNumber->currentText().toInt() - FirstStartNo + 1;
        if (cbNumber->isEnabled() && cbLeg->isEnabled())
            CourseSelection.Leg = cbLeg->currentText().toInt();
    }
    TKWMForm::done(result);
}

// Gives the entry's position, not its start number: number 103, first number 101 and leg 2 give
// "class\3\2". The leg is added only after a team, so its place in the string is fixed.
QString Tfm_vStafeta::Result() const
{
    QString text = cbClass->currentText();
    if (cbNumber->isEnabled()) {
        text += QLatin1Char('\\') + QString::number(cbNumber->currentText().toInt() - FirstStartNo + 1);
        if (cbLeg->isEnabled())
            text += QLatin1Char('\\') + cbLeg->currentText();
    }
    return text;
}

QString SelectRelayLeg()
{
    Tfm_vStafeta dialog;
    return dialog.exec() == QDialog::Accepted ? dialog.Result() : QString();
}

// ---- the example card

bool ExampleCardFoldsAcross(const TCardSettings &card)
{
    // This view has no owner and is never shown; it only supplies the printer's page width.
    TViewControl page(nullptr);
    page.GetpPrinterParms();
    const double body = qMax(MinBodySizeMM, page.PageWidth - AppConfig.ReportMarginLeft - AppConfig.ReportMarginRight - 6);
    return CardFoldAcross(card, body);
}

void PaintExampleCardOn(QPainter &painter, const QRect &rect, const TCardSettings &card, bool foldAcross)
{
    const bool both = card.Pages == 0;
    const double margin = qMax(5.0, 0.1 * card.Height);
    // Two sides take 2.1 card sizes along the direction they unfold. A two-sided card of 80 x 60
    // folding across has a margin of 6 and needs 175 x 67.
    const double width = margin + card.Width * (both && foldAcross ? 2.1 : 1.0) + 1;
    const double height = margin + card.Height * (both && !foldAcross ? 2.1 : 1.0) + 1;
    // The smaller ratio makes both directions fit: in a rectangle of 350 x 201 that card gets
    // min(2, 3) = 2. An empty rectangle gives no positive scale and nothing is drawn.
    const double scale = qMin(rect.width() / width, rect.height() / height);
    if (scale <= 0)
        return;
    TCardContent content;
    content.Title = L("Příklad", "Example");
    content.Controls = {31, 32, 33, 34, 35, 36};
    content.Example = true;
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    TPainterCardCanvas canvas(painter, rect.left(), rect.top(), scale);
    DrawCard(canvas, card, foldAcross, content, margin, margin);
    painter.restore();
}

} // namespace vesk
