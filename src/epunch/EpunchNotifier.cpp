/*
 * Builds the shared notifier on first use and returns it.
 */
#include "epunch/EpunchNotifier.h"

namespace vesk {

TEpunchNotifier &EpunchNotifier()
{
    static TEpunchNotifier notifier;
    return notifier;
}

} // namespace vesk
