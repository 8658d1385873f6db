#pragma once
// Identity of the program.
#include <QString>

namespace vesk {
inline const QString ProductTitle = QStringLiteral("Vesklan 2026");
} // namespace vesk
