#include "reports/ReportsPorts.h"

namespace vesk {

TReportsPorts ReportsPorts;

} // namespace vesk
