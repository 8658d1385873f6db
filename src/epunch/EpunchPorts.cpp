#include "epunch/EpunchPorts.h"

namespace vesk {

TEpunchPorts EpunchPorts;

} // namespace vesk
