#pragma once
// Registry of the test classes of one area executable.
#include <QObject>
#include <exception>
#include <functional>
#include <vector>

namespace vesk::test {

using Factory = std::function<QObject *()>;

// While set, an exception that escapes a window event goes here, as the
// program's own application hands it to its error box; unset, it ends the
// run as a fault of the test.
extern std::function<void(const std::exception &)> EscapedExceptions;
std::vector<std::pair<const char *, Factory>> &registry();

template <class T>
struct Registrar {
    explicit Registrar(const char *name)
    {
        registry().emplace_back(name, [] { return new T; });
    }
};

} // namespace vesk::test

// Registers a QObject test class with the area's executable.
#define VESK_TEST(Class) static ::vesk::test::Registrar<Class> vesk_test_registrar_##Class(#Class);
