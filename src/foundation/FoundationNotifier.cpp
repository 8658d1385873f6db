/*
 * Builds the one shared notifier at its first use, then returns that same object.
 */
#include "foundation/FoundationNotifier.h"

namespace vesk {

TFoundationNotifier &FoundationNotifier()
{
    static TFoundationNotifier notifier;
    return notifier;
}

} // namespace vesk
