#pragma once
// A numeric edit with up and down buttons that shows a decimal number while
// keeping an integer value: the text is Value / Devider with a fixed number
// of decimals, and the buttons and arrow keys step Value by Increment.
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace vesk {

// A speed button that repeats its click while held down: first after 400 ms,
// then every 100 ms.
class TMyTimerSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TMyTimerSpeedButton(QWidget *parent = nullptr);
    bool FocusRect = false;
    bool TimerAllowed = false;
    QTimer *RepeatTimer() const { return m_timer; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void timerTick();
    QTimer *m_timer;
};

// The up and down buttons, one above the other.
class TMySpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TMySpinButton(QWidget *parent = nullptr);
    // A glyph is a strip of NumGlyphs equal images side by side: normal,
    // disabled, pressed and held down. Without one the button shows an arrow.
    QPixmap UpGlyph() const { return m_upGlyph; }
    void SetUpGlyph(const QPixmap &glyph);
    QPixmap DownGlyph() const { return m_downGlyph; }
    void SetDownGlyph(const QPixmap &glyph);
    int UpNumGlyphs() const { return m_upNumGlyphs; }
    void SetUpNumGlyphs(int count);
    int DownNumGlyphs() const { return m_downNumGlyphs; }
    void SetDownNumGlyphs(int count);
    // Takes the focus when the pair is pressed, if it can.
    QWidget *FocusControl = nullptr;
    TMyTimerSpeedButton *UpButton() const { return m_up; }
    TMyTimerSpeedButton *DownButton() const { return m_down; }

signals:
    void OnUpClick();
    void OnDownClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void SetFocusBtn(TMyTimerSpeedButton *button);
    void Click(TMyTimerSpeedButton *button);
    TMyTimerSpeedButton *m_up;
    TMyTimerSpeedButton *m_down;
    TMyTimerSpeedButton *m_focused;
    QPixmap m_upGlyph;
    QPixmap m_downGlyph;
    int m_upNumGlyphs = 1;
    int m_downNumGlyphs = 1;
};

class TMySpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMySpinEdit(QWidget *parent = nullptr);

    qint32 Value() const;
    void SetValue(qint32 value);
    // Equal limits mean no limit.
    qint32 MinValue = 0;
    qint32 MaxValue = 0;
    qint32 Increment = 1;
    qint32 Devider = 1;
    // 1 shows one decimal, 2 and 3 show two, any other n shows n.
    qint32 Decimal = 1;
    bool EditorEnabled = true;
    // Entering the box selects its text.
    bool AutoSelect = true;
    TMySpinButton *Button() const { return m_button; }

    virtual bool AcceptsChar(QChar key) const;
    virtual void StepUp();
    virtual void StepDown();

    // The text that Value shows.
    QString FormatValue(qint32 value) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    qint32 Limited(qint32 value) const;
    qint32 Stepped(int direction) const;
    void PlaceButton();
    TMySpinButton *m_button;
};

} // namespace vesk
