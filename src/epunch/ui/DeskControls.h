#pragma once
// Named controls of the readout desks' windows.
#include <QCheckBox>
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

} // namespace vesk
