/*
 * Turns the run-time type of an exception into a readable class name, falling back to the raw type
 * name when demangling fails.
 */
#include "foundation/Errors.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vesk {

QString ExceptionClassName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    const std::unique_ptr<char, void (*)(void *)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        std::free);
    QString name = QString::fromLatin1(status == 0 && plain ? plain.get() : mangled);
    // Our own classes are known by their bare names.
    if (name.startsWith(QLatin1String("vesk::")))
        name = name.mid(6);
    return name;
}

} // namespace vesk
