#include "epunch/ui/ReadoutWindows.h"

#include "entries/ui/FindCompetitor.h"
#include "epunch/ReadoutProcessing.h"
#include "foundation/ui/SmallDialogs.h"

namespace vesk {

void InstallReadoutWindows()
{
    FindCompetitorForCardHook = FindCompetitorForCard;
    ChooseTextFromListHook = SelectTextFromList;
}

} // namespace vesk
