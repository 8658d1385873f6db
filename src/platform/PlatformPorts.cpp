#include "platform/PlatformPorts.h"

namespace vesk {

TPlatformPorts PlatformPorts;

} // namespace vesk
