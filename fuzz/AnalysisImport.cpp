// One of the result and split-time imports of the analysis (by
// VESK_FUZZ_ANALYSIS_*) read into a small event with a class and a runner.
#include "FuzzSupport.h"
#include "ResultFixture.h"
#include "analysis/AnalysisImports.h"
#include "analysis/ResultImports.h"
#include "foundation/Folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
#if defined(VESK_FUZZ_ANALYSIS_oe2000)
    // The 2003 columns or the 2000 ones by the input's length.
    const bool oe2003 = size % 2 == 1;
#endif
    fuzz::ImportFile(data, size, QStringLiteral("import.txt"), [=](test::TResultFixture &fx, const QString &path) {
        SetUserFolder(fx.folders->userFolder());
        const qint32 h21 = fx.Class(QStringLiteral("H21"));
        fx.Runner(QStringLiteral("Jan Novák"), h21, 50.0);
#if defined(VESK_FUZZ_ANALYSIS_controls)
        ImportControlsFile(path);
#elif defined(VESK_FUZZ_ANALYSIS_oe2000)
        ImportOE2000Results(path, oe2003);
#elif defined(VESK_FUZZ_ANALYSIS_woc_text)
        ImportWocTextFile(path);
#elif defined(VESK_FUZZ_ANALYSIS_woc_csv)
        ImportWocCsvFile(path);
#elif defined(VESK_FUZZ_ANALYSIS_swe_splits)
        ImportSweSplitTimesFile(path);
#else
        // Two rows per runner, class lines between, splits from column 30.
        TFixedColumnLayout l;
        l.FileName = path;
        l.NameBegin = 1;
        l.Result = 22;
        l.SplitStart = 30;
        l.SplitWidth = 6;
        l.SplitNext = 7;
        l.RowComp = 2;
        l.NextClass = 1;
        ImportFixedColumnResults(l, h21, path);
#endif
    });
    return 0;
}
