#pragma once
// Prints a window's image on the program's printer, fitted to the page.
class QWidget;

namespace vesk {

// False, after a message, when the printer could not be started.
bool PrintWindowImage(QWidget *window);

} // namespace vesk
