#pragma once
// Where the course-setting editors open: children of the main window's MDI
// area when it has one ([Development] MDIForms), otherwise top-most windows.
#include <QPointer>

class QMdiArea;

namespace vesk {

class TKWMForm;

// Set by the main window when it runs its windows in an MDI area.
extern QPointer<QMdiArea> EditorMdiArea;

// Makes the new editor a top-most window or an MDI child; it is freed when
// closed.
void PlaceEditorWindow(TKWMForm *form);
// Shows the editor (again) and brings it to the front.
void ShowEditorWindow(TKWMForm *form);

} // namespace vesk
