// The Options menu commands that open the option windows.
#include "archives/ui/ArchiveUpdateForms.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "shell/MainForm.h"
#include "shell/OptEvAdmin.h"
#include "shell/OptApp.h"
#include "shell/OptCourses.h"
#include "shell/OptEvent.h"

namespace vesk {

void TMainForm::OptApplication1Click() { ShowOptApp(this); }

// In network mode the event's settings go to its file at once, where the
// other computers find them.
void TMainForm::OptEvent1Click()
{
    ShowOptEvent(this);
    if (LanMode && DataLoaded)
        TFLAG::SaveEventRecord();
}

void TMainForm::OptEventAdmin1Click()
{
    ShowEventAdminOptions(eaoGeneral);
    if (LanMode && DataLoaded)
        TFLAG::SaveEventRecord();
}

void TMainForm::mniUpdatePersonArchiveClick() { ShowPersonArchiveUpdate(); }

void TMainForm::mniUpdateClubArchiveClick() { ShowClubArchiveUpdate(); }

void TMainForm::OptCourses1Click() { ShowOptCourses(this); }

} // namespace vesk
