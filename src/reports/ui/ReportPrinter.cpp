/*
 * Makes the shared high-resolution printer at the first call and returns the same one afterwards.
 */
#include "reports/ui/ReportPrinter.h"

#include <QPrinter>
#include <memory>

namespace vesk {

QPrinter &ProgramPrinter()
{
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

} // namespace vesk
