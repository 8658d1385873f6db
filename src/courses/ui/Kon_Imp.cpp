/*
 * Asks for a file type, a UTM switch and two offsets, and packs the type and the switch into one
 * number for the caller. The installed port creates a new dialog for each call, so no choice
 * carries over from an earlier import. The constructor names the controls before it calls
 * FormCreate, which finds the group and the labels by those names.
 */
#include "courses/ui/Kon_Imp.h"
#include "courses/CoursesPorts.h"

#include "courses/CoordinatesImport.h"
#include "courses/Kontroly.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/TimeUtils.h"
#include "foundation/ui/MySpin.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr int HelpContext = 407;

} // namespace

TCoorImpDlg::TCoorImpDlg(QWidget *parent) : QDialog(parent)
{
    resize(317, 214);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("rgFileType"));
    auto *groupLayout = new QVBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        rgFileType[i] = new QRadioButton(group);
        groupLayout->addWidget(rgFileType[i]);
    }
    layout->addWidget(group);
    chbUTM = new QCheckBox(this);
    chbUTM->setObjectName(QStringLiteral("chbUTM"));
    layout->addWidget(chbUTM);
    auto *grid = new QGridLayout;
    // Makes one labelled offset row. The name is a suffix: "X" gives lbX, which FormCreate looks
    // up, and mseX. Six characters leave room for a value such as 123.45.
    const auto spin = [this, grid](int row, const QString &name) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lb") + name);
        auto *edit = new TMySpinEdit(this);
        edit->setObjectName(QStringLiteral("mse") + name);
        edit->Devider = 100;
        edit->Decimal = 2;
        edit->setMaxLength(6);
        edit->setText(QStringLiteral("0.00"));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    mseX = spin(0, QStringLiteral("X"));
    mseY = spin(1, QStringLiteral("Y"));
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FormCreate();
}

void TCoorImpDlg::FormCreate()
{
    setProperty("HelpContext", HelpContext);
    setWindowTitle(L("Import souřadnic kontrol", "Import of co-ordinates of control points"));
    findChild<QGroupBox *>(QStringLiteral("rgFileType"))->setTitle(L("Typ souboru", "File type"));
    rgFileType[0]->setText(L("TXT", "TXT file"));
    rgFileType[1]->setText(L("OCAD 4", "OCAD 4 file"));
    rgFileType[2]->setText(L("DXF", "DXF file"));
    rgFileType[0]->setChecked(true);
    chbUTM->setText(L("UTM souřadnice", "UTM coordinates"));
    chbUTM->setChecked(false);
    // Without defined GPS points the box stays unticked and greyed, so the answer cannot ask for
    // UTM co-ordinates.
    chbUTM->setEnabled(GpsPointsDefined());
    const QString offset = L("Posun", "Ofset");
    findChild<QLabel *>(QStringLiteral("lbX"))->setText(offset + QStringLiteral("X (mm):"));
    findChild<QLabel *>(QStringLiteral("lbY"))->setText(offset + QStringLiteral("Y (mm):"));
}

// Returns -1 on Cancel and leaves both offsets as the caller set them. Otherwise the units digit
// is the index of the file type, and 10 is added for UTM: DXF is index 2, so DXF with UTM gives 12
// and without it 2.
int RunCoordinatesImportDialog(TCoorImpDlg &dialog, double &offsetX, double &offsetY)
{
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    int result = 0;
    for (int i = 0; i < 3; ++i)
        if (dialog.rgFileType[i]->isChecked())
            result = i;
    if (dialog.chbUTM->isChecked())
        result += 10;
    // Whole millimetres: the hundredths the boxes show are rounded away.
    offsetX = double(StrToIntRound(dialog.mseX->text()));
    offsetY = double(StrToIntRound(dialog.mseY->text()));
    return result;
}

void InstallCoordinatesImportDialog()
{
    // The dialog lives on the stack of the call, so its boxes are read before it is destroyed.
    CoursesPorts.CoordinatesDialog = [](double &offsetX, double &offsetY) {
        TCoorImpDlg dialog;
        return RunCoordinatesImportDialog(dialog, offsetX, offsetY);
    };
}

} // namespace vesk
