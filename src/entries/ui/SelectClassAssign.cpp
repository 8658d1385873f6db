/*
 * Asks in a small modal list how runners are to be dealt into classes and returns the choice as a
 * number. The form only builds the list and its buttons; SelectClassAssignMode runs it and reads
 * the selected row while the form still exists.
 */
#include "entries/ui/SelectClassAssign.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace vesk {

TFSelectClassAssign::TFSelectClassAssign(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FSelectClassAssign"));
    setWindowTitle(GetLangText(QStringLiteral("Rozdělení do kategorií"), QStringLiteral("Class assing")));
    resize(260, 180);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The position in this list is the result, so reordering or inserting items changes the
    // numbers callers receive.
    ListBox1->addItems({GetLangText(QStringLiteral("Krátká trať-semifinále"), QStringLiteral("Short course-semifinal")),
                        GetLangText(QStringLiteral("Krátká trať-finále"), QStringLiteral("Short course-final")),
                        QStringLiteral("Ranking")});
    ListBox1->setCurrentRow(0);
    BitBtn1 = new TBitBtn(bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new TBitBtn(bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    FormCreate();
}

int SelectClassAssignMode()
{
    TFSelectClassAssign form(QApplication::activeWindow());
    if (form.exec() != mrOk)
        return -1;
    // List rows count from 0 and modes from 1: the preselected first item gives 1, the third gives
    // 3.
    return form.ListBox1->currentRow() + 1;
}

} // namespace vesk
