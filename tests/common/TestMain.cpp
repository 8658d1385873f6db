#include "TestMain.h"

#ifdef VESK_TEST_WIDGETS
#include "foundation/ui/SubWin.h"

#include <QApplication>
#else
#include <QGuiApplication>
#endif
#include <QTest>
#include <cstdio>
#include <memory>

namespace vesk::test {
// Whether TestFolders::sharedData() came back empty since the last call.
bool TakeSharedDataMissed();
std::function<void(const std::exception &)> EscapedExceptions;

std::vector<std::pair<const char *, Factory>> &registry()
{
    static std::vector<std::pair<const char *, Factory>> r;
    return r;
}
} // namespace vesk::test

namespace {
#ifdef VESK_TEST_WIDGETS
class TTestApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!vesk::test::EscapedExceptions)
            return QApplication::notify(receiver, event);
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            vesk::test::EscapedExceptions(e);
        }
        return false;
    }
};
#endif
// The exit code of a run whose classes all lacked ../shared/data (ctest's
// SKIP_RETURN_CODE), so a missing data folder shows as skipped, not passed.
constexpr int SkippedExitCode = 77;
} // namespace

// Runs every registered class; VESK_TEST_CLASS=Name runs just one.
// Further arguments go to QTest (test function names, -v2, ...).
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#ifdef VESK_TEST_WIDGETS
    TTestApplication app(argc, argv);
    vesk::InstallUiPrompts();
#else
    QGuiApplication app(argc, argv);
#endif
    const QByteArray only = qgetenv("VESK_TEST_CLASS");
    int failed = 0;
    int ran = 0;
    int withoutData = 0;
    for (auto &[name, make] : vesk::test::registry()) {
        if (!only.isEmpty() && only != name)
            continue;
        vesk::test::TakeSharedDataMissed();
        std::unique_ptr<QObject> obj(make());
        const int rc = QTest::qExec(obj.get(), argc, argv);
        obj.reset();
        ++ran;
        if (rc != 0) {
            ++failed;
            std::fprintf(stderr, "FAILED: %s\n", name);
        } else if (vesk::test::TakeSharedDataMissed()) {
            ++withoutData;
            std::printf("SKIPPED: %s, ../shared/data is not present\n", name);
        }
    }
    if (ran == 0 && !only.isEmpty()) {
        std::fprintf(stderr, "No test class %s\n", only.constData());
        return 1;
    }
    std::printf("%d test classes ran, %d failed, %d without ../shared/data\n", ran, failed, withoutData);
    if (failed != 0)
        return 1;
    return withoutData == ran ? SkippedExitCode : 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is overwritten, so that a widget read after it was deleted
// fails in Qt's own code too, which the sanitizer does not watch.
extern "C" const char *__asan_default_options()
{
    return "max_free_fill_size=4096";
}
#endif
