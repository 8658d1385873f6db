// An OCAD relay-variants file matched against a relay class of a small
// event whose teams have variants to find.
#include "FuzzSupport.h"
#include "ResultFixture.h"
#include "courses/Kontroly.h"
#include "courses/OcadVariants.h"

// Hands the bytes to ImportTeamVariantsFromOcad as a text file, once the relay course, its class
// and the team variants are in the event. The result is always 0, which libFuzzer takes as an
// input it may keep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    RegisterControlRecord();
    fuzz::ImportFile(data, size, QStringLiteral("variants.txt"), [](test::TResultFixture &fx, const QString &path) {
        // The fork gives two orders through the same controls, 31 32 33 34 and 31 33 32 34, one
        // for each of the two variants.
        const qint32 relay = test::TCourseBuilder(QStringLiteral("R"), 2)
                                 .Start(1)
                                 .Common(31)
                                 .Fork({{32, 33}, {33, 32}})
                                 .Common(34)
                                 .Finish(100)
                                 .Variants(2)
                                 .Append();
        const qint32 cls = fx.event->AddClass(QStringLiteral("D21"), relay, 101);
        fx.event->AddTeamVariant(cls, 1, 1);
        fx.event->AddTeamVariant(cls, 2, 2);
        ImportTeamVariantsFromOcad(path);
    });
    return 0;
}
