#pragma once
// The description editor: the point objects of the stage as description
// rows on the left, the symbols offered for the selected column on the
// right; a double click on a symbol writes it into the selected slot.
#include "descriptions/PiktoEditor.h"
#include "descriptions/ui/ViewPikto.h"
#include "foundation/ui/KWMForms.h"

#include <QElapsedTimer>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace vesk {

class Tfm_PikEdi;

// Boxes of 24 pixels, one millimetre a pixel, rows 26 pixels apart.
constexpr int PikEdiBox = 24;
constexpr int PikEdiPitch = 26;
constexpr int PikEdiRows = 6;

// The point objects as control rows, six at a time.
class TSeznKont : public TViewPikto {
    Q_OBJECT
public:
    explicit TSeznKont(Tfm_PikEdi *owner);
    void Init() override;

    QList<int> Objects;  // numbers in index order
    int ScrollPos = 0;
    int SelectedRow = 0; // position in Objects from 1, 0 none
    int SelectedColumn = 0;
    int PaletteGroup = EmptyPaletteGroup;
    int SelectedNumber() const { return SelectedRow >= 1 && SelectedRow <= Objects.size() ? Objects[SelectedRow - 1] : 0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Tfm_PikEdi *m_owner;
};

// The symbols of one palette group, eight a row.
class TSeznPikt : public TViewPikto {
    Q_OBJECT
public:
    explicit TSeznPikt(Tfm_PikEdi *owner);
    void Init() override;

    int ScrollPos = 0;
    int SelectedRow = 0, SelectedColumn = 0;
    int Group = EmptyPaletteGroup;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Tfm_PikEdi *m_owner;
};

class Tfm_PikEdi : public TKWMForm {
    Q_OBJECT
public:
    explicit Tfm_PikEdi(QWidget *parent = nullptr);

    QScrollBar *ScrollBar1, *ScrollBar2;
    QLineEdit *Edit1;
    QWidget *Panel1;
    TRadioGroup *rgTypeF;
    QLineEdit *Edit2, *Edit3;
    QLabel *Label1;
    TRadioGroup *rgRoute;
    QLineEdit *meRoute;
    QLabel *lbLength;
    QPushButton *btClose, *btHelp;
    TSeznKont *SeznKont;
    TSeznPikt *SeznPikt;

    TSymbolLists Symbols;
    QString PaletteChoice;
    // Milliseconds since the window was made; tests put in their own clock.
    std::function<qint64()> Clock;

    const QStringList &GroupSymbols(int group) const { return Symbols[size_t(qBound(0, group, 9))]; }
    // The list cell at pixel (x, y) clicked, as the mouse does.
    void ListMouseDown(int x, int y);
    void PaletteMouseDown(int x, int y);
    // Writes the code into the slot of the selected column of the selected
    // object and repaints its row.
    void SetSelectedSlot(const QString &code);
    void ShowPaletteGroup(int group);
    // Scrolls the list so that its position p is the top row.
    void ScrollListTo(int p);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rgTypeFClick(int index);
    void rgRouteClick(int index);
    void ShowRouteOf(int number);
    bool m_filling = false;
    QString m_routeCaption;
    QElapsedTimer m_clock;
    qint64 m_lastPaletteClick = -1;
};

// The editor for the point object of that number (at least 2: scrolled to
// it with column D selected), shown modally; its result.
int ExecDescriptionEditor(int number);

} // namespace vesk
