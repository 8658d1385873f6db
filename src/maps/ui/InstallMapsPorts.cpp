#include "maps/ui/InstallMapsPorts.h"

#include "maps/LineStyles.h"
#include "maps/MapComments.h"
#include "maps/MapLines.h"
#include "maps/ui/LineType.h"
#include "maps/ui/PlotrPohyb.h"

namespace vesk {

void InstallMapsPorts()
{
    InstallPlotterMoveDialog();
    InstallLineStyleWindows();
    ResetNewLineTemplate();
    InstallMapCommentsManager();
    InstallMapLineHooks();
}

} // namespace vesk
