#pragma once
// The choice of how runners are dealt into heat classes.
#include "foundation/ui/KWMForms.h"

class QListWidget;

namespace vesk {

class TFSelectClassAssign : public TKWMForm {
    Q_OBJECT
public:
    explicit TFSelectClassAssign(QWidget *parent = nullptr);
    QListWidget *ListBox1;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // Cancel
};

// 1 semifinal, 2 final, 3 ranking; -1 when cancelled.
int SelectClassAssignMode();

} // namespace vesk
