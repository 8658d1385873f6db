#include "analysis/AnalysisPorts.h"

namespace vesk {

TAnalysisPorts AnalysisPorts;

} // namespace vesk
