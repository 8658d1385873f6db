#pragma once

namespace vesk {

// Puts the archives, the archive viewer, the club and duplicates lists and
// the event administration options behind the hooks the entries side asks
// through. Called once at start-up.
void InstallArchiveServices();

} // namespace vesk
