#pragma once
// The IOF control description symbols we ship: code, palette group, names in
// English, Czech and Slovak, and our own drawing of each on a 48 x 48 grid.
#include <QPainter>

#include <functional>
#include <vector>

namespace vesk::pikto {

struct TSymbolDef {
    const char *Code;
    int Group; // 1 column C, 2 D, 3 E, 4 F, 7 G, 8 H, 0 not offered
    const char *English;
    const char *Czech; // UTF-8, written in the program's code page
    const char *Slovak;
    std::function<void(QPainter &)> Draw;
};

const std::vector<TSymbolDef> &SymbolDefs();

} // namespace vesk::pikto
