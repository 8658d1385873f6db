#include "courses/CoursesPorts.h"

namespace vesk {

TCoursesPorts CoursesPorts;

} // namespace vesk
