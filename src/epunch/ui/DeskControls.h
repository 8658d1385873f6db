#pragma once
// Named controls of the readout desks' windows.
#include "epunch/FinishQueue.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace vesk {

inline QPushButton *NewDeskButton(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

inline QCheckBox *NewDeskCheck(QWidget *parent, const QString &text, const char *name)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// The notice of the cards that wait in the card logs: the count and the
// cause, wrapped to the window's width, there while any card waits.
inline QLabel *NewWaitingNotice(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lbWaiting"));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setStyleSheet(QStringLiteral("QLabel { color: #a00000; background: #fff3c0; border: 1px solid #a00000; padding: 3px; }"));
    l->hide();
    return l;
}

inline void ShowWaitingNotice(QLabel *notice, const TDeskWaiting &waiting)
{
    notice->setText(waiting.Text());
    notice->setVisible(waiting.Any());
}

} // namespace vesk
