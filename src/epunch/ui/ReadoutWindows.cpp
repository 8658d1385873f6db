/*
 * Gives the card readout its two questions by storing the functions that ask them in the
 * EpunchPorts hooks.
 */
#include "epunch/ui/ReadoutWindows.h"

#include "entries/ui/FindCompetitor.h"
#include "epunch/ReadoutProcessing.h"
#include "foundation/ui/SmallDialogs.h"
#include "epunch/EpunchPorts.h"

namespace vesk {

void InstallReadoutWindows()
{
    EpunchPorts.FindCompetitorForCard = FindCompetitorForCard;
    EpunchPorts.ChooseTextFromList = SelectTextFromList;
}

} // namespace vesk
