#pragma once
// The paper card: the course's controls as the boxes of a printed control
// card; a click ticks the box of a punched control.
#include "entries/RunPunches.h"
#include "foundation/ui/KWMForms.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesk {

class TPaperCardGrid : public QWidget {
    Q_OBJECT
public:
    TPaperCardGrid(TPaperCard &card, QWidget *parent = nullptr);
    QRect CellRect(int col, int row) const;

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TPaperCard &m_card;
};

class TFPunchesEnter : public TKWMForm {
    Q_OBJECT
public:
    TFPunchesEnter(TPaperCard &card, QWidget *parent = nullptr);

    TPaperCardGrid *DrawGrid1;
    QLabel *Label1;
    QPushButton *btAll;
    QPushButton *btNone;
    QPushButton *btCancel;
    QPushButton *btOK;

private:
    void ShowPoints();
    TPaperCard &m_card;
};

// The paper card of that card number and use for the course in
// CurrentCourse; the points of the ticked controls, or -1 when cancelled.
double EnterPaperCardPunches(qint32 cardNo, int cardUse);

} // namespace vesk
