// The Analysis menu's animation on the map, leg split-times window and
// runners' routes.
#include "analysis/ui/AnalAnim.h"
#include "analysis/ui/AnalSpli.h"
#include "analysis/ui/SeleRout.h"
#include "shell/MainForm.h"

namespace vesk {

void TMainForm::Animation1Click() { ShowAnimation(); }
void TMainForm::Legsplittimes1Click() { ShowLegSplitTimes(); }
void TMainForm::SelectRoutes1Click() { ShowSelectRoutes(); }
void TMainForm::Preparerunnersway1Click() { PrepareRunnersWayCommand(); }

} // namespace vesk
