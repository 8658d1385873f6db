// A course file of the program's own text format read into a small event.
#include "FuzzSupport.h"
#include "courses/CourseFiles.h"
#include "courses/Kontroly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    RegisterControlRecord();
    fuzz::ImportFile(data, size, QStringLiteral("courses.txt"),
                     [](test::TResultFixture &, const QString &path) { ImportCoursesFromTextFile(path); });
    return 0;
}
