#include "entries/ui/EntryWindows.h"

#include "analysis/ui/SelectRunners.h"
#include "entries/ui/EOddilu.h"
#include "entries/ui/Zavodnik.h"

namespace vesk {

void InstallEntryWindows()
{
    InstallClubForm();
    SelectRunnerHook = ChooseRunnerIdText;
}

} // namespace vesk
