// An IOF XML entry list read into competitors, clubs, classes and runs of a
// small event.
#include "FuzzSupport.h"
#include "ResultFixture.h"
#include "entries/EntryImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    fuzz::ImportFile(data, size, QStringLiteral("entries.xml"), [](test::TResultFixture &fx, const QString &path) {
        fx.Runner(QStringLiteral("Jan Novák"), fx.Class(QStringLiteral("H21")), 50.0);
        ImportIofXmlEntries(path);
    });
    return 0;
}
