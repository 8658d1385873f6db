#include "maps/MapsPorts.h"

namespace vesk {

TMapsPorts MapsPorts;

} // namespace vesk
