#pragma once
// Where the course-setting editors open: children of the main window's MDI
// area when it has one ([Development] MDIForms), otherwise top-most windows.
#include <QPointer>
#include <QString>

class QMdiArea;

namespace vesk {

class TKWMForm;
class TMyEditGrid;

// Set by the main window when it runs its windows in an MDI area.
extern QPointer<QMdiArea> EditorMdiArea;

// Makes the new editor a top-most window or an MDI child; it is freed when
// closed.
void PlaceEditorWindow(TKWMForm *form);
// Shows the editor (again) and brings it to the front.
void ShowEditorWindow(TKWMForm *form);

// After a commit on the cell that still holds the editor: the editor shows
// what was stored, the formatted value or, after a refusal, the old one.
void ShowStoredValue(TMyEditGrid *grid, int col, int row);

} // namespace vesk
