/*
 * Fills the function slots through which the courses and maps code reaches the map window, the
 * course bar and the comment list. The slots that need the map window or the bar look for it at
 * each call, so they can be installed before those windows exist.
 */
#include "maps/ui/InstallMapsPorts.h"

#include "maps/LineStyles.h"
#include "maps/MapComments.h"
#include "maps/MapLines.h"
#include "maps/ui/LineType.h"
#include "maps/ui/PlotrPohyb.h"
#include "courses/CoursesPorts.h"
#include "datastore/DataV.h"
#include "foundation/MapWindow.h"
#include "maps/MapsPorts.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapForm.h"
#include "maps/ui/PrintAbort.h"
#include "maps/ui/ToolMap.h"
#include "maps/ui/UtmForm.h"

namespace vesk {

void InstallMapsPorts()
{
    InstallPlotterMoveDialog();
    InstallMapPrintWindows();
    InstallLineStyleWindows();
    ResetNewLineTemplate();
    InstallMapCommentsManager();
    InstallMapLineHooks();
    // The map window and the course-setting bar, once they exist.
    CoursesPorts.ShowCourseInfo = [] { ShowCourseInfo(CourseBuf); };
    CoursesPorts.ChooseToolBarCourse = [](const QString &name) {
        if (ToolMap)
            ToolMap->SelectCourseByName(name);
    };
    CoursesPorts.FillCourseList = [] {
        if (ToolMap)
            ToolMap->FillCourseList();
    };
    // Copies the slot as it is now, so it must follow the assignment above.
    CoursesPorts.RefillToolBarCourses = CoursesPorts.FillCourseList;
    CoursesPorts.MapBitmapSize = [] {
        const TMapForm *map = MapWindowForm();
        if (!map || map->FileName().isEmpty())
            return QSizeF();
        // In millimetres: 2000 pixels at 0.1 mm each give 200. Without a template the size is
        // empty.
        return QSizeF(map->BmpWidth() * map->MmPerPixel(), map->BmpHeight() * map->MmPerPixel());
    };
    // The world co-ordinates of a new GPS calibration point.
    CoursesPorts.EditControlUtm = ExecUtmForm;
    MapsPorts.RefreshCommentList = RefreshCommentList;
    // The lines of a comment show while its label may.
    MapsPorts.CommentLinesVisible = [](qint32 commentId) {
        const TMapForm *map = MapWindowForm();
        const TComment *c = MapCommentsManager().FindComment(commentId);
        // Without a map window or a matching comment the lines are shown.
        return !map || !c || map->CommentVisible(*c);
    };
}

} // namespace vesk
