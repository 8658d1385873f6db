/*
 * Defines the shared table of replaceable device calls, preset to defaults.
 */
#include "devices/DevicesPorts.h"

#include "devices/ComPorts.h"

namespace vesk {

TDevicesPorts DevicesPorts;

} // namespace vesk
