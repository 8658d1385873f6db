#pragma once
// The text an editing grid shows in a cell (header-only: for the window tests).
#include "foundation/ui/EditGrid.h"

namespace vesk::test {

inline QString Cell(TMyEditGrid *grid, int col, int row)
{
    QString text;
    grid->GetCellText(col, row, text);
    return text;
}

} // namespace vesk::test
