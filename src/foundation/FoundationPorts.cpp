/*
 * Defines the one shared table of replaceable calls, constructed with its default routines.
 */
#include "foundation/FoundationPorts.h"

namespace vesk {

TFoundationPorts FoundationPorts;

} // namespace vesk
