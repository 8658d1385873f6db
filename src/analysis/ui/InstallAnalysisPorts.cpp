/*
 * Fills function hooks of the maps and courses modules, so they can call the analysis windows
 * without including them.
 */
#include "analysis/ui/InstallAnalysisPorts.h"

#include "analysis/ui/AnalAnim.h"
#include "analysis/ui/AnalSpli.h"
#include "analysis/ui/SeleRout.h"
#include "courses/CoursesPorts.h"
#include "maps/MapsPorts.h"

namespace vesk {

void InstallAnalysisPorts()
{
    MapsPorts.DrawAnimationTrails = [](QPainter &painter) {
        // Tested at each drawing, so without an animation nothing is drawn.
        if (FSimulation)
            FSimulation->DrawTrails(painter);
    };
    MapsPorts.ShowSelectRoutes = ShowSelectRoutes;
    CoursesPorts.ShowLegOnMap = [](int fromCode, int toCode) { ZoomMapToLeg(fromCode, toCode); };
}

} // namespace vesk
