#pragma once
// Small drawn images of the main window's tool buttons.
#include <QIcon>
#include <QString>

namespace vesk {

QIcon ToolGlyph(const QString &glyph);

} // namespace vesk
