// A file of point co-ordinates (a text list, an OCAD 4 map or a DXF
// drawing, by VESK_FUZZ_COORD_*) placing the point objects of a small event.
#include "FuzzSupport.h"
#include "courses/CoordinatesImport.h"
#include "courses/Kontroly.h"

namespace {
#if defined(VESK_FUZZ_COORD_txt)
constexpr int FileType = 0;
#elif defined(VESK_FUZZ_COORD_ocad4)
constexpr int FileType = 1;
#else
constexpr int FileType = 2;
#endif
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    RegisterControlRecord();
    // UTM or not by the input's length, so both ways are reached.
    const bool utm = size % 2 == 1;
    fuzz::ImportFile(data, size, QStringLiteral("points"), [utm](test::TResultFixture &, const QString &path) {
        // The dialog sniffs the same bytes when it opens.
        SniffCoordinateFile(path);
        ImportControlCoordinatesFile(FileType, utm, 10, -20, path);
    });
    return 0;
}
