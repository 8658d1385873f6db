/*
 * Hands out the one notifier object, constructed on the first call.
 */
#include "courses/CoursesNotifier.h"

namespace vesk {

TCoursesNotifier &CoursesNotifier()
{
    static TCoursesNotifier notifier;
    return notifier;
}

} // namespace vesk
