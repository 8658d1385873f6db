/*
 * Start-up hook for the entry windows: it forwards to InstallEntryWindows and keeps no state.
 */
#include "entries/ui/InstallEntriesPorts.h"

#include "entries/ui/EntryWindows.h"

namespace vesk {

void InstallEntriesPorts()
{
    InstallEntryWindows();
}

} // namespace vesk
