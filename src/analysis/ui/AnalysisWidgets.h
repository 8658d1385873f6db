#pragma once
// Small pieces the analysis windows share: their texts, their buttons and
// printing a window's image on the program's printer, fitted to the page.
#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;

namespace vesk {

// A named button that is no default button of its dialog.
QPushButton *AnalButton(QWidget *parent, const char *name, const QString &caption);
// A named check box, ticked or not.
QCheckBox *AnalCheckBox(QWidget *parent, const char *name, const QString &caption, bool on);
// False, after a message, when the printer could not be started.
bool PrintWindowImage(QWidget *window);

} // namespace vesk
