#include "online/OnlinePorts.h"

namespace vesk {

TOnlinePorts OnlinePorts;

} // namespace vesk
