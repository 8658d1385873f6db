// The Options menu commands that open the option windows.
#include "archives/ui/ArchiveUpdateForms.h"
#include "shell/MainForm.h"
#include "shell/OptEvAdmin.h"
#include "shell/OptApp.h"
#include "shell/OptCourses.h"
#include "shell/OptEvent.h"

namespace vesk {

void TMainForm::OptApplication1Click() { ShowOptApp(this); }

void TMainForm::OptEvent1Click() { ShowOptEvent(this); }

void TMainForm::OptEventAdmin1Click() { ShowEventAdminOptions(eaoGeneral); }

void TMainForm::mniUpdatePersonArchiveClick() { ShowPersonArchiveUpdate(); }

void TMainForm::mniUpdateClubArchiveClick() { ShowClubArchiveUpdate(); }

void TMainForm::OptCourses1Click() { ShowOptCourses(this); }

} // namespace vesk
