// The developers' test command of the Help menu, shown only beside a
// developer's copy of the source ("vesk.dpr" in the program folder).
#include "epunch/OldCardLog.h"
#include "shell/MainForm.h"
#include "shell/VESKTestClass.h"

namespace vesk {

void TMainForm::Pokus2Click()
{
    ConvertOldCardLog();
    RunSelfTests();
}

} // namespace vesk
