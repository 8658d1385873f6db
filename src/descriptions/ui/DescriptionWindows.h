#pragma once
// The description viewer and the description sheet printed on the map
// beside a course.
#include "descriptions/ui/ViewPikto.h"
#include "reports/ui/ViewForm.h"

#include <QStringList>

class QPainter;

namespace vesk {

// The viewer of description sheets: one report view filling the window.
class Tfm_pikto : public Tfm_view {
    Q_OBJECT
public:
    explicit Tfm_pikto(QWidget *owner = nullptr);
    TViewPiktoRep *Pikto() const { return static_cast<TViewPiktoRep *>(View); }
};

// Keeps the mode, the print list and the one-sheet-per-class flag for the
// view and opens a new viewer; none (null) when the set's question of a
// class, course or group is cancelled.
Tfm_pikto *ShowDescriptions(int mode, const QStringList &list, bool oneSheetPerClass);

// The sheet of the course in CurrentCourse drawn on a map canvas: a report
// view without page margins whose rows lie one under the other from the
// origin.
class TPiktMapa : public TViewPiktoRep {
    Q_OBJECT
public:
    explicit TPiktMapa(QWidget *owner = nullptr);
    void Init() override;
    int GetNumPages() override { return 1; }

    // Draws rows first..last (0: 1 and all) of the sheet of CurrentCourse at
    // pixel (x, y) of the canvas, at the map's zoom and millimetres per pixel,
    // on a background of the canvas brush. The painter's state comes back.
    static void DrawDescriptionsOnMap(QPainter *canvas, int x, int y, double zoom, double mmX, double mmY, int first,
                                      int last);
};

// The description sets behind the report views.
void InstallDescriptionWindows();

} // namespace vesk
