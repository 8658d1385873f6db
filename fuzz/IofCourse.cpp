// An IOF XML course data file (version VESK_FUZZ_IOF_VERSION) read into the
// current stage of a small event.
#include "FuzzSupport.h"
#include "ResultFixture.h"
#include "courses/IofCourseXml.h"
#include "courses/Kontroly.h"
#include "foundation/Folders.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    RegisterControlRecord();
    fuzz::ImportFile(data, size, QStringLiteral("courses.xml"), [](test::TResultFixture &fx, const QString &path) {
        fx.Class(QStringLiteral("H21"));
        // A relay's team assignments are written there.
        QDir().mkpath(GetDataFolder());
        ReadIofXmlCourseFile(VESK_FUZZ_IOF_VERSION, path);
    });
    return 0;
}
