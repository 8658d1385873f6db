/*
 * Hosts editors either as children of the MDI area or as separate top-most windows. The guarded
 * pointer decides this when a form is placed; showing a form later recognises the MDI case from
 * its parent, so placement comes first.
 */
#include "courses/ui/EditorWindows.h"

#include "foundation/Lang.h"
#include "foundation/ui/EditGrid.h"
#include "foundation/ui/KWMForms.h"

#include <QMdiArea>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace vesk {

QPointer<QMdiArea> EditorMdiArea;

void PlaceEditorWindow(TKWMForm *form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (EditorMdiArea) {
        QMdiSubWindow *sub = EditorMdiArea->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        return;
    }
    form->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
}

void ShowEditorWindow(TKWMForm *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
        sub->show();
        sub->raise();
    }
    form->show();
    form->raise();
    form->activateWindow();
}

void ShowStoredValue(TMyEditGrid *grid, int col, int row)
{
    // An editor standing on another cell is left alone, so text being typed there is kept.
    QLineEdit *editor = grid->InplaceEditor();
    if (grid->Col() == col && grid->Row() == row && editor && editor->isVisible())
        grid->RefreshEditor();
}

} // namespace vesk
