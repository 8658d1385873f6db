#pragma once
// Small helpers the map dialogs build their fields with.
#include "foundation/Lang.h"

#include <QDoubleSpinBox>

namespace vesk {

inline QDoubleSpinBox *DecimalField(QWidget *parent, double lo, double hi, int decimals, double value)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setRange(lo, hi);
    s->setDecimals(decimals);
    s->setValue(value);
    return s;
}

} // namespace vesk
