#pragma once
// What the main window's menus ask of the windows that print courses and
// descriptions, work with pin punches, plotters and printer files, list the
// comments and import or set up the split-time analysis. Each is filled in
// when its window is built in; the menu item of an empty one stays disabled.
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk {

// The texts of the printer-file conversion dialog, in the user's language.
struct TPrintToBmpTexts {
    QString caption;
    QString findButton;
    QString printerTypeLabel;
    QStringList printerTypes;
    QString coloursLabel;
    QStringList colours;
};

} // namespace vesk
