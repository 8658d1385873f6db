#pragma once
// The choice of the runners' route lines drawn on the map.
#include "foundation/ui/KWMForms.h"

#include <QList>
#include <QStringList>

class QListWidget;

namespace vesk {

class TFSelectRoutes : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSelectRoutes(QWidget *parent = nullptr);
    QListWidget *ListBox1;
    TBitBtn *btOK;
    TBitBtn *btCancel;
    QPushButton *btAll;
    QPushButton *btNothing;
    // The list's lines and the line records now drawn.
    QStringList Lines;
    QList<qint32> Drawn;
    // The line records of the selected lines.
    QList<qint32> Chosen() const;
};

// The dialog, modal; OK stores the choice and repaints the map.
void ShowSelectRoutes();

} // namespace vesk
