#include "devices/DevicesPorts.h"

namespace vesk {

TDevicesPorts DevicesPorts;

} // namespace vesk
