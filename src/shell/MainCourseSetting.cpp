// The Course setting menu commands that open the course-setting editors.
#include "courses/ui/EStafet.h"
#include "courses/ui/EStoupan.h"
#include "courses/ui/Tratestv.h"
#include "shell/MainForm.h"

namespace vesk {

void TMainForm::Setcourse1Click() { ShowCourseByCodes(); }

void TMainForm::EnterClimbing1Click() { ShowClimbEditor(); }

void TMainForm::Editvariants1Click() { ShowVariantsEditor(); }

} // namespace vesk
