#include "descriptions/ui/InstallDescriptionsPorts.h"

#include "descriptions/Pikto.h"
#include "descriptions/ui/Punc_frm.h"

namespace vesk {

void InstallDescriptionsPorts()
{
    InstallSymbolNameLookup();
    InstallPunchPatternWindows();
}

} // namespace vesk
