#pragma once
// The short form of GetLangText for the windows and messages that write their
// texts as UTF-8 literals: L("Etapa", "Stage").
#include <QString>

namespace vesk {

QString L(const char *czech, const char *english);

} // namespace vesk
