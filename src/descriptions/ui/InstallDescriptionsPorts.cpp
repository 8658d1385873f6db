/*
 * Connects the symbol name lookup, the punch pattern windows and the description windows by
 * running their installers.
 */
#include "descriptions/ui/InstallDescriptionsPorts.h"

#include "descriptions/Pikto.h"
#include "descriptions/ui/DescriptionWindows.h"
#include "descriptions/ui/Punc_frm.h"

namespace vesk {

void InstallDescriptionsPorts()
{
    InstallSymbolNameLookup();
    InstallPunchPatternWindows();
    InstallDescriptionWindows();
}

} // namespace vesk
