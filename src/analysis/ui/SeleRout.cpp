/*
 * Lets the user pick which runners' routes the map draws. The constructor lists the routes and
 * preselects those now drawn; after OK, ShowSelectRoutes() stores the selection and refreshes the
 * map. The list text is the only link to a route: RouteSelectionRecord() reads the record number
 * back from a line.
 */
#include "analysis/ui/SeleRout.h"

#include "analysis/LegSplits.h"
#include "datastore/DataV.h"
#include "datastore/fields/EventColumnFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "maps/ui/MapForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TFSelectRoutes::TFSelectRoutes(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FSelectRoutes"));
    setWindowTitle(L("Zobrazit postupy závodníků", "Show runners routes"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(QFont(AppConfig.FontCourier));
    // Each click switches one line on or off and leaves the others selected.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    btOK = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);
    btCancel->setText(L("Storno", "Cancel"));
    btAll = new QPushButton(L("Vše", "All"), this);
    btAll->setObjectName(QStringLiteral("btAll"));
    btAll->setAutoDefault(false);
    btNothing = new QPushButton(L("Nic", "Nothing"), this);
    btNothing->setObjectName(QStringLiteral("btNothing"));
    btNothing->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btAll);
    buttons->addWidget(btNothing);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    resize(620, 420);
    FormCreate();

    // This call also fills Drawn, so it must come before the selection loop. The class length
    // passed is at least 1, even when the event stores 0.
    Lines = RouteSelectionLines(std::max<int>(1, EventBuf[EventField::EventClassLength]), Drawn);
    ListBox1->addItems(Lines);
    for (int i = 0; i < Lines.size(); ++i)
        ListBox1->item(i)->setSelected(Drawn.contains(RouteSelectionRecord(Lines[i])));
    connect(btAll, &QPushButton::clicked, ListBox1, &QListWidget::selectAll);
    connect(btNothing, &QPushButton::clicked, ListBox1, &QListWidget::clearSelection);
}

// Reads the selection as it stands, in list order; an empty result means that no route is
// selected.
QList<qint32> TFSelectRoutes::Chosen() const
{
    QList<qint32> chosen;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            chosen << RouteSelectionRecord(ListBox1->item(i)->text());
    return chosen;
}

void ShowSelectRoutes()
{
    TFSelectRoutes form;
    if (form.exec() != QDialog::Accepted)
        return;
    // Gets all listed lines besides the chosen records, so routes that were offered but left
    // unselected can be told apart.
    ApplyRouteSelection(form.Lines, form.Chosen());
    // The map window may not be open; the choice is stored all the same.
    if (TMapForm *map = MapWindowForm()) {
        map->Deselect();
        map->RefreshView();
    }
}

} // namespace vesk
