#include "datastore/DatastorePorts.h"

namespace vesk {

TDatastorePorts DatastorePorts;

} // namespace vesk
