/*
 * Hands out one shared notifier, built on the first call.
 */
#include "datastore/DatastoreNotifier.h"

namespace vesk {

TDatastoreNotifier &DatastoreNotifier()
{
    static TDatastoreNotifier notifier;
    return notifier;
}

} // namespace vesk
