// An archive file read by a shipped format (VESK_FUZZ_FORMAT) and imported
// into a small event: persons into competitors and runs, clubs into clubs.
#include "FuzzSupport.h"
#include "ResultFixture.h"
#include "archives/ClubRecordConvertor.h"
#include "archives/DataProvider.h"
#include "archives/PersonRecordConvertor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    fuzz::ImportFile(data, size, QStringLiteral("archive.csv"), [](test::TResultFixture &fx, const QString &path) {
        fx.Runner(QStringLiteral("Jan Novák"), fx.Class(QStringLiteral("H21")), 50.0);
        auto provider = CreateDataProvider(QStringLiteral(VESK_DATA_DIR "/Templates/Formats/" VESK_FUZZ_FORMAT));
#ifdef VESK_FUZZ_ARCHIVE_PERSONS
        PersonRecordConvertor convertor(provider->Definition(), false);
#else
        ClubRecordConvertor convertor(provider->Definition());
#endif
        provider->ProcessAll(path, &convertor, smImport);
    });
    return 0;
}
