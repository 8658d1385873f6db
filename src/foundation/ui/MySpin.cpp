/*
 * Implements a numeric edit whose text is its only store: Value() parses the text each time, and
 * SetValue() limits a number and writes it back formatted. A press on an arrow button first passes
 * the event filter of the button pair, which moves the focus, and then starts the repeat timer.
 * Clicks and timer ticks both arrive as clicked, are forwarded as OnUpClick or OnDownClick, and
 * end in StepUp or StepDown. Typed characters are filtered one by one, but the number is limited
 * only when it is stepped, set or left.
 */
#include "foundation/ui/MySpin.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

// --- TMyTimerSpeedButton

TMyTimerSpeedButton::TMyTimerSpeedButton(QWidget *parent) : QToolButton(parent), m_timer(new QTimer(this))
{
    setFocusPolicy(Qt::NoFocus);
    connect(m_timer, &QTimer::timeout, this, &TMyTimerSpeedButton::timerTick);
}

// The button itself clicks on release, so a short press gives one click. Held for about 650 ms, it
// clicks near 400, 500 and 600 ms and once more on release over the button.
void TMyTimerSpeedButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    if (TimerAllowed && event->button() == Qt::LeftButton) {
        m_timer->start(400);
    }
}

void TMyTimerSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_timer->stop();
    QToolButton::mouseReleaseEvent(event);
}

void TMyTimerSpeedButton::timerTick()
{
    // Shortens the first wait of 400 ms to the repeat interval. The timer keeps running while the
    // pointer is dragged off the button, so the clicks resume when it returns.
    m_timer->setInterval(100);
    // Only while still held down over the button.
    if (!isDown())
        return;
    try {
        emit clicked(false);
    } catch (...) {
        // Without the stop, a handler that throws would be called again at the next tick.
        m_timer->stop();
        throw;
    }
}

void TMyTimerSpeedButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    // The buttons take no focus themselves, so the frame follows the focus of the parent and marks
    // the half that the space bar will click.
    if (FocusRect && parentWidget() && parentWidget()->hasFocus()) {
        QStylePainter p(this);
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = rect().adjusted(3, 3, -3, -3);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, opt);
    }
}

// --- TMySpinButton

TMySpinButton::TMySpinButton(QWidget *parent)
    : QWidget(parent), m_up(new TMyTimerSpeedButton(this)), m_down(new TMyTimerSpeedButton(this)), m_focused(m_up)
{
    setFocusPolicy(Qt::TabFocus);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (TMyTimerSpeedButton *b : {m_up, m_down}) {
        b->TimerAllowed = true;
        b->setAutoRaise(false);
        // The filter lets the pair see presses that go to its child buttons.
        b->installEventFilter(this);
    }
    // Signal is joined to signal, so mouse clicks, timer ticks and keys all leave by the same way.
    connect(m_up, &QToolButton::clicked, this, &TMySpinButton::OnUpClick);
    connect(m_down, &QToolButton::clicked, this, &TMySpinButton::OnDownClick);
    resize(20, 25);
    SetFocusBtn(m_up);
}

namespace {
// The images of a glyph strip as the button's icon states.
void ShowGlyph(QToolButton *button, const QPixmap &glyph, int count, Qt::ArrowType arrow)
{
    count = std::clamp(count, 1, 4);
    // A strip 48 pixels wide with 3 images gives w = 16, and image(2) starts at x = 32. A null
    // pixmap, or one narrower than its count, gives 0 and brings the arrow back.
    const int w = glyph.width() / count;
    if (glyph.isNull() || w <= 0) {
        button->setIcon(QIcon());
        button->setArrowType(arrow);
        return;
    }
    const auto image = [&](int n) { return glyph.copy(w * std::min(n, count - 1), 0, w, glyph.height()); };
    QIcon icon;
    icon.addPixmap(image(0), QIcon::Normal, QIcon::Off);
    // A strip of one serves every state; a missing image falls back to the normal one.
    icon.addPixmap(count > 1 ? image(1) : image(0), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(count > 2 ? image(2) : image(0), QIcon::Active, QIcon::Off);
    icon.addPixmap(count > 3 ? image(3) : image(0), QIcon::Normal, QIcon::On);
    // While an arrow type is set, a QToolButton draws the arrow instead of its icon.
    button->setArrowType(Qt::NoArrow);
    button->setIcon(icon);
    button->setIconSize(QSize(w, glyph.height()));
}
} // namespace

void TMySpinButton::SetUpGlyph(const QPixmap &glyph)
{
    m_upGlyph = glyph;
    ShowGlyph(m_up, m_upGlyph, m_upNumGlyphs, Qt::UpArrow);
}

void TMySpinButton::SetDownGlyph(const QPixmap &glyph)
{
    m_downGlyph = glyph;
    ShowGlyph(m_down, m_downGlyph, m_downNumGlyphs, Qt::DownArrow);
}

void TMySpinButton::SetUpNumGlyphs(int count)
{
    // The strip is cut again with the new count, so the glyph and its count may be set in either
    // order.
    m_upNumGlyphs = std::clamp(count, 1, 4);
    ShowGlyph(m_up, m_upGlyph, m_upNumGlyphs, Qt::UpArrow);
}

void TMySpinButton::SetDownNumGlyphs(int count)
{
    m_downNumGlyphs = std::clamp(count, 1, 4);
    ShowGlyph(m_down, m_downGlyph, m_downNumGlyphs, Qt::DownArrow);
}

void TMySpinButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() < 15) {
        // This resize brings another resizeEvent, which lays out the buttons at the corrected
        // width.
        resize(15, height());
        return;
    }
    // For a height of 25, half is 12: the upper button covers rows 0 to 11, the lower one starts
    // at 11, is 14 high and ends at the bottom edge.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower button overlaps the upper one by a pixel.
    m_down->setGeometry(0, half - 1, width(), height() - half + 1);
}

// Keeps FocusRect and m_focused in step, so that just one half is marked and the space bar clicks
// that one.
void TMySpinButton::SetFocusBtn(TMyTimerSpeedButton *button)
{
    m_up->FocusRect = button == m_up;
    m_down->FocusRect = button == m_down;
    m_focused = button;
    m_up->update();
    m_down->update();
}

void TMySpinButton::Click(TMyTimerSpeedButton *button)
{
    // Emitting clicked directly leaves the button's down state and repeat timer alone.
    SetFocusBtn(button);
    emit button->clicked(false);
}

bool TMySpinButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // FocusControl is a plain pointer: it must be null or point to a living widget. When it
        // cannot take the focus, the pair takes it.
        QWidget *target = FocusControl;
        if (target && target->isEnabled() && target->isVisible() && target->focusPolicy() != Qt::NoFocus)
            target->setFocus(Qt::MouseFocusReason);
        else
            setFocus(Qt::MouseFocusReason);
        SetFocusBtn(watched == m_down ? m_down : m_up);
    }
    // The press is only observed here and goes on to the button, which still needs it to go down.
    return QWidget::eventFilter(watched, event);
}

void TMySpinButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space: Click(m_focused); break;
    case Qt::Key_Up: Click(m_up); break;
    case Qt::Key_Down: Click(m_down); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// --- TMySpinEdit

TMySpinEdit::TMySpinEdit(QWidget *parent) : QLineEdit(parent), m_button(new TMySpinButton(this))
{
    // The buttons lie inside the edit, so a press on them gives the focus to the edit, and Tab
    // does not stop a second time at the pair.
    m_button->FocusControl = this;
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &TMySpinButton::OnUpClick, this, &TMySpinEdit::StepUp);
    connect(m_button, &TMySpinButton::OnDownClick, this, &TMySpinEdit::StepDown);
    setText(QStringLiteral("0"));
    // Never lower than the text with its borders.
    const QFontMetrics own(font());
    const QFontMetrics system(QApplication::font());
    // With both fonts 16 pixels high this gives 16 + 4 + 4 + 2 = 26. It is measured once, with the
    // font at construction.
    setMinimumHeight(own.height() + std::min(system.height(), own.height()) / 4 + 4 + 2);
    PlaceButton();
}

// With Devider 100, "12,50" is read as 12.5 and gives 1250. Text that is no number counts as 0.
// The limits are not applied here, so during typing the result may lie outside MinValue and
// MaxValue.
qint32 TMySpinEdit::Value() const
{
    QString t = text().trimmed();
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    bool ok = false;
    double number = QLocale::c().toDouble(t, &ok);
    if (!ok)
        number = 0;
    const double v = std::nearbyint(number * (Devider != 0 ? Devider : 1));
    // Checked before the cast, since converting an infinite or too large double to an integer is
    // undefined.
    if (!std::isfinite(v) || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return MinValue;
    return qint32(v);
}

qint32 TMySpinEdit::Limited(qint32 value) const
{
    if (MinValue == MaxValue)
        return value;
    // std::clamp needs its bounds in order, so limits given in reverse work as well.
    return std::clamp(value, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
}

QString TMySpinEdit::FormatValue(qint32 value) const
{
    const int decimals = Decimal == 1 ? 1 : (Decimal == 2 || Decimal == 3) ? 2 : std::max(Decimal, 0);
    // A divider of 0 would show "inf": the value is shown undivided instead.
    const double shown = double(value) / (Devider != 0 ? Devider : 1);
    // 1250 with Devider 100 and Decimal 2 gives "12.50". The decimals must suffice for the
    // divider: with Decimal 1, 1258 is shown as "12.6" and is then read back as 1260.
    QString t = QString::number(shown, 'f', decimals);
    t.remove(QLatin1Char(' '));
    return t;
}

void TMySpinEdit::SetValue(qint32 value)
{
    setText(FormatValue(Limited(value)));
}

bool TMySpinEdit::AcceptsChar(QChar key) const
{
    const QChar sysSep = QLocale().decimalPoint().isEmpty() ? QLatin1Char('.') : QLocale().decimalPoint().at(0);
    const bool control = key.unicode() < 32 || key.unicode() == 127;
    bool valid = key == QLatin1Char('+') || key == QLatin1Char(',') || key == QLatin1Char('-') ||
                 key == QLatin1Char('.') || key.isDigit() || key == sysSep || (control && key != QLatin1Char('\r'));
    // One separator per text: once "1.5" is there, neither a comma nor a point is accepted.
    if ((key == QLatin1Char(',') || key == QLatin1Char('.')) &&
        (text().contains(QLatin1Char(',')) || text().contains(QLatin1Char('.'))))
        valid = false;
    // With typing disabled, control characters other than backspace and delete still pass.
    if (!EditorEnabled && (!control || key == QLatin1Char('\b') || key.unicode() == 46 || key.unicode() == 127))
        valid = false;
    return valid;
}

// A read-only box refuses to step, while EditorEnabled set to false blocks only typing.
void TMySpinEdit::StepUp()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Stepped(+1));
}

void TMySpinEdit::StepDown()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Stepped(-1));
}

// A step past the 32-bit range stops at its end instead of wrapping round.
qint32 TMySpinEdit::Stepped(int direction) const
{
    // Computed in 64 bits: 2147483640 plus an increment of 10 stops at 2147483647. SetValue then
    // applies the box's own limits.
    const qint64 v = qint64(Value()) + qint64(direction) * Increment;
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

void TMySpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        StepUp();
    else if (event->key() == Qt::Key_Down)
        StepDown();
    const bool editing = EditorEnabled && !isReadOnly();
    // These need their own test, because the character check below skips combinations with Ctrl so
    // that copying still works.
    if (!editing && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
                     event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        if (!EditorEnabled)
            QApplication::beep();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && !(event->modifiers() & Qt::ControlModifier) && !AcceptsChar(typed.at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TMySpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // Cut and paste only while the user may type.
    QMenu *menu = createStandardContextMenu();
    if (!EditorEnabled || isReadOnly()) {
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String("edit-cut") || a->objectName() == QLatin1String("edit-paste"))
                a->setEnabled(false);
    }
    menu->exec(event->globalPos());
    // The caller owns the standard menu, and exec returns only after it has closed.
    delete menu;
}

void TMySpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // When a click brings the focus, the selection is left out so that the click can place the
    // caret.
    if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TMySpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving the box limits the value and shows it in its format.
    SetValue(Value());
    QLineEdit::focusOutEvent(event);
}

void TMySpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TMySpinEdit::PlaceButton()
{
    // In a framed box of 100 x 26 with a button 20 wide, the button lands at x = 78, y = 2 and is
    // 22 high. The text margin is then 22, which keeps the text from running under it.
    const int bw = std::max(m_button->width(), 15);
    const int border = hasFrame() ? 2 : 0;
    m_button->setGeometry(width() - bw - border, hasFrame() ? border : 1, bw,
                          height() - (hasFrame() ? 2 * border : 3));
    // The text ends 2 pixels left of the button.
    setTextMargins(0, 0, bw + 2, 0);
}

} // namespace vesk
