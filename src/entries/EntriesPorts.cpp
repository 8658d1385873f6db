#include "entries/EntriesPorts.h"

namespace vesk {

TEntriesPorts EntriesPorts;

} // namespace vesk
