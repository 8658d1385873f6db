// The Event administration menu's readout windows: the competitor form and
// the card window of the stations.
#include "entries/ui/Zavodnik.h"
#include "epunch/ui/ViewECar.h"
#include "shell/MainForm.h"

namespace vesk {

void TMainForm::Competitor1Click() { ShowCompetitorForm(QString(), false); }

void TMainForm::Viewcard1Click() { ShowSportIdentWindow(); }

} // namespace vesk
