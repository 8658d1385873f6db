/*
 * Start-up step that puts the club form in place through InstallClubForm.
 */
#include "entries/ui/EntryWindows.h"

#include "entries/ui/EOddilu.h"

namespace vesk {

void InstallEntryWindows()
{
    InstallClubForm();
}

} // namespace vesk
