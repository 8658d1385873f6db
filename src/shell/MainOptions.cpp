// The Options menu commands that open the option windows.
#include "shell/MainForm.h"
#include "shell/OptApp.h"
#include "shell/OptCourses.h"
#include "shell/OptEvent.h"

namespace vesk {

void TMainForm::OptApplication1Click() { ShowOptApp(this); }

void TMainForm::OptEvent1Click() { ShowOptEvent(this); }

void TMainForm::OptCourses1Click() { ShowOptCourses(this); }

} // namespace vesk
