#pragma once
// The print preview of a map print list: one page, the print window, with
// the part of the template under the visible part of the page and the items
// drawn over it through the preview device.
#include "reports/ui/View_Con.h"
#include "reports/ui/ViewForm.h"

#include <QStringList>

namespace vesk {

class TPreview : public TViewControl {
    Q_OBJECT
public:
    explicit TPreview(QWidget *owner);

    QStringList PrintList;
    bool WithMap = false;

    void SetZoom(double NewZoom) override;
    void Init() override;
    int GetNumPages() override { return 1; }
    void PaintRectMM(int FirstBodyPage, int LastBodyPage, double Left, double Top, double Right, double Bottom,
                     int FirstPage, int LastPage) override;
};

class Tfm_Preview : public Tfm_view {
    Q_OBJECT
public:
    explicit Tfm_Preview(QWidget *owner = nullptr);
    TPreview *Preview() const { return static_cast<TPreview *>(View); }
};

// Opens a further preview window of the list.
Tfm_Preview *ShowMapPreview(const QStringList &items, bool withMap);

} // namespace vesk
