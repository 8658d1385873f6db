#include "courses/CourseSelection.h"

namespace vesk {

TCourseSelection CourseSelection;

} // namespace vesk
