#pragma once
// Small helpers the map dialogs build their fields with.
#include "foundation/Lang.h"

#include <QDoubleSpinBox>

namespace vesk {

inline QString LangPair(const char *czech, const char *english)
{
    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
}

inline QDoubleSpinBox *DecimalField(QWidget *parent, double lo, double hi, int decimals, double value)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setRange(lo, hi);
    s->setDecimals(decimals);
    s->setValue(value);
    return s;
}

} // namespace vesk
