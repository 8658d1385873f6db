#include "archives/ArchivesPorts.h"

namespace vesk {

TArchivesPorts ArchivesPorts;

} // namespace vesk
