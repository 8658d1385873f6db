/*
 * Asks for a pair of whole-number co-ordinates in a modal dialog. ExecUtmForm fills the edits from
 * the caller's values, runs the dialog and copies the parsed results back only after OK, so a
 * cancelled dialog leaves the caller's x and y as they were.
 */
#include "maps/ui/UtmForm.h"

#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "maps/MapCommands.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vesk {

TUTMForm::TUTMForm(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("UTMForm"));
    setWindowTitle(QStringLiteral("UTM properties"));
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("UTM x"), this);
    Label2 = new QLabel(QStringLiteral("UTM y"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    auto *buttons = new QHBoxLayout;
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    BitBtn2 = new QPushButton(L("Zrušit", "Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(btOK, &QPushButton::clicked, this, &TUTMForm::btOKClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// Fills only the texts; UtmX and UtmY stay 0 until OK parses the edits.
void TUTMForm::SetValues(quint32 x, quint32 y)
{
    Edit1->setText(QString::number(x));
    Edit2->setText(QString::number(y));
}

void TUTMForm::btOKClick()
{
    // Y is parsed only when x succeeds. If y then fails, UtmX may already hold the new x, which
    // does no harm because the caller reads both only after accept().
    if (!ParseUtmText(Edit1->text(), UtmX) || !ParseUtmText(Edit2->text(), UtmY)) {
        MyMessageDlg(QString(), L("Chybně zadaný údaj", "Wrong value"), mtError, mbOK);
        return;
    }
    accept();
}

bool ExecUtmForm(int number, quint32 &x, quint32 &y)
{
    Q_UNUSED(number);
    // With no active window the parent is null and the dialog stands alone.
    TUTMForm form(QApplication::activeWindow());
    form.SetValues(x, y);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Copied here because the form, with its fields, ends with this function.
    x = form.UtmX;
    y = form.UtmY;
    return true;
}

} // namespace vesk
