#include "entries/ui/EntryWindows.h"

#include "analysis/ui/SelectRunners.h"
#include "entries/ui/EOddilu.h"
#include "entries/ui/Zavodnik.h"
#include "entries/EntriesPorts.h"

namespace vesk {

void InstallEntryWindows()
{
    InstallClubForm();
    EntriesPorts.SelectRunner = ChooseRunnerIdText;
}

} // namespace vesk
