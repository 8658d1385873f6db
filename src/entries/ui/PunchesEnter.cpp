/*
 * Draws a paper control card as a grid of boxes and lets the user tick punched controls by mouse
 * or with the two set-all buttons. The grid and the form refer to the same TPaperCard, so a tick
 * changes the card at once, and the points label is then refreshed from it. EnterPaperCardPunches
 * owns the card: it opens it before the form is built, since the grid takes its size from it, and
 * stores it only after OK.
 */
#include "entries/ui/PunchesEnter.h"

#include "courses/EditorCells.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Size of a box in pixels. Painting multiplies by these and the mouse handler divides by them, so
// both must use the same pair.
constexpr int CellWidth = 70;
constexpr int CellHeight = 60;
} // namespace

TPaperCardGrid::TPaperCardGrid(TPaperCard &card, QWidget *parent) : QWidget(parent), m_card(card)
{
    setObjectName(QStringLiteral("DrawGrid1"));
    setMinimumSize(card.Columns() * CellWidth + 1, card.GridRows() * CellHeight + 1);
}

// Columns and rows count from 1: box column 2, row 3 has its top left corner at 70, 120.
QRect TPaperCardGrid::CellRect(int col, int row) const
{
    return QRect((col - 1) * CellWidth, (row - 1) * CellHeight, CellWidth, CellHeight);
}

void TPaperCardGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    for (int r = 1; r <= m_card.GridRows(); ++r) {
        for (int c = 1; c <= m_card.Columns(); ++c) {
            const QRect cell = CellRect(c, r);
            p.setPen(Qt::gray);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const int box = m_card.BoxAt(c, r);
            // A box that is not shown keeps its gray frame but gets no texts and no tick.
            if (!m_card.BoxShown(box))
                continue;
            p.setPen(Qt::blue);
            p.drawText(cell.left() + 2, cell.top() + 11, QString::number(box));
            p.drawText(cell.right() - 13, cell.top() + 11, QString::number(m_card.BoxCode(box)));
            p.drawText(cell.right() - 13, cell.bottom() - 2, QString::number(m_card.BoxPoints(box)));
            const QString pattern = m_card.BoxPattern(box);
            // The pattern drawer is a port that may be unset; the box then shows its numbers
            // without the pattern.
            if (!pattern.trimmed().isEmpty() && CoursesPorts.DrawPunchPattern)
                CoursesPorts.DrawPunchPattern(cell.left() + 2, cell.top() + 13, &p, 1, 30, 30, pattern);
            if (m_card.Ticked(box)) {
                p.setPen(QPen(Qt::red, 2));
                const QPoint m = cell.center();
                p.drawLine(m.x() - 10, m.y() - 10, m.x() + 10, m.y() + 10);
                p.drawLine(m.x() - 10, m.y() + 10, m.x() + 10, m.y() - 10);
            }
        }
    }
}

// Reverses CellRect: a press at 75, 130 gives column 75 / 70 + 1 = 2 and row 130 / 60 + 1 = 3.
void TPaperCardGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int box = m_card.BoxAt(at.x() / CellWidth + 1, at.y() / CellHeight + 1);
    // Integer division rounds towards zero, so x = -5 would also land in column 1; the sign tests
    // keep such a press from ticking a box.
    if (box <= 0 || at.x() < 0 || at.y() < 0)
        return;
    m_card.Toggle(box);
    update();
    emit Changed();
}

TFPunchesEnter::TFPunchesEnter(TPaperCard &card, QWidget *parent) : TKWMForm(parent), m_card(card)
{
    setObjectName(QStringLiteral("FPunchesEnter"));
    setWindowTitle(GetLangText(QStringLiteral("Průkaz"), QStringLiteral("Card")) + QLatin1Char(' ') +
                   QString::number(card.CardNo));
    DrawGrid1 = new TPaperCardGrid(card, this);
    Label1 = new QLabel(this);
    btAll = new QPushButton(GetLangText(QStringLiteral("Vše"), QStringLiteral("All")), this);
    btNone = new QPushButton(GetLangText(QStringLiteral("Žádný"), QStringLiteral("None")), this);
    btCancel = new TBitBtn(bkCancel, this);
    btOK = new TBitBtn(bkOK, this);
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, btAll, btNone})
        SetComponentTag(w, NoTranslateTag);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    // With autoDefault off, a focused button does not become the dialog's default for Enter.
    for (QPushButton *b : {btAll, btNone, btCancel, btOK}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DrawGrid1, 1);
    layout->addLayout(buttons);
    // SetAll works on the card and not through the grid, so no Changed signal follows; both
    // handlers repaint and recount themselves.
    connect(btAll, &QPushButton::clicked, this, [this] {
        m_card.SetAll(true);
        DrawGrid1->update();
        ShowPoints();
    });
    connect(btNone, &QPushButton::clicked, this, [this] {
        m_card.SetAll(false);
        DrawGrid1->update();
        ShowPoints();
    });
    connect(DrawGrid1, &TPaperCardGrid::Changed, this, [this] { ShowPoints(); });
    ShowPoints();
    FormCreate();
}

void TFPunchesEnter::ShowPoints()
{
    Label1->setText(GetLangText(QStringLiteral("Bodů"), QStringLiteral("Points")) + QStringLiteral(": ") +
                    QString::number(m_card.Points()));
}

// Cancelling drops the local card with its ticks unstored. The -1 keeps that apart from an
// accepted card worth 0 points.
double EnterPaperCardPunches(qint32 cardNo, int cardUse)
{
    TPaperCard card;
    card.Open(cardNo, cardUse);
    TFPunchesEnter form(card, QApplication::activeWindow());
    if (form.exec() != mrOk)
        return -1;
    card.Store();
    return card.Points();
}

} // namespace vesk
