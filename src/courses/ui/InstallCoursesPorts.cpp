#include "courses/ui/InstallCoursesPorts.h"

#include "courses/ui/EPrevod.h"
#include "courses/ui/Kon_Imp.h"
#include "courses/ui/Seznam.h"

namespace vesk {

void InstallCoursesPorts()
{
    InstallCoordinatesImportDialog();
    InstallCombinedLegsEditor();
    // The "Select class" and "Select club" lists of the grids.
    InstallRecordListWindow();
}

} // namespace vesk
