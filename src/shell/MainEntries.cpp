// The Event administration menu's entries windows: competitors and clubs.
#include "entries/ui/EOddilu.h"
#include "shell/MainForm.h"

namespace vesk {

void TMainForm::Clubs1Click() { ShowClubsEditor(); }

} // namespace vesk
