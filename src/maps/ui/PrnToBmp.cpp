/*
 * Lets the user pick a printer file and a few options, then turns the file into a BMP picture.
 * RunPrintToBmpDialog creates the form, fills in the captions it was given and runs it modally.
 * The choice of a file fills Edit1, whose change signal enables OK; OK then passes the file name,
 * colours, DPI and type to ConvertPrinterFileToBmp. A failed conversion leaves the form open for
 * another try, and a successful one closes it.
 */
#include "maps/ui/PrnToBmp.h"

#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "maps/PrinterToBmp.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

TFPrnToBmp::TFPrnToBmp(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FPrnToBmp"));
    btFind = new QPushButton(this);
    Edit1 = new QLineEdit(this);
    Edit1->setEnabled(false); // filled only by btFind
    rgType = new TRadioGroup(this);
    // Both groups get two empty items here so that RunPrintToBmpDialog has items 0 and 1 to name.
    // Their order carries meaning, because btOKClick turns the indices into conversion arguments.
    rgType->SetItems({QString(), QString()});
    rgType->SetItemIndex(0);
    rgColors = new TRadioGroup(this);
    rgColors->SetItems({QString(), QString()});
    rgColors->SetItemIndex(0);
    Label1 = new QLabel(QStringLiteral("DPI"), this);
    seDPI = new QSpinBox(this);
    seDPI->setRange(1, 65535);
    seDPI->setValue(180);
    btHelp = new TBitBtn(bkHelp, this);
    btOK = new TBitBtn(bkOK, this);
    btOK->ModalResult = 0; // closes only after the conversion
    btOK->setEnabled(false);
    btCancel = new TBitBtn(bkCancel, this);

    connect(btFind, &QPushButton::clicked, this, &TFPrnToBmp::btFindClick);
    connect(Edit1, &QLineEdit::textChanged, this, &TFPrnToBmp::Edit1Change);
    connect(btOK, &QPushButton::clicked, this, &TFPrnToBmp::btOKClick);

    auto *file = new QHBoxLayout;
    file->addWidget(btFind);
    file->addWidget(Edit1, 1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(rgType);
    groups->addWidget(rgColors);
    auto *dpi = new QHBoxLayout;
    dpi->addWidget(Label1);
    dpi->addWidget(seDPI);
    dpi->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addLayout(groups);
    layout->addLayout(dpi);
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
    HelpContext = 977;
    FormCreate();
    // The size is fixed from the finished layout, at least 460 wide, so this has to follow the
    // adding of all rows.
    setFixedSize(qMax(460, sizeHint().width()), sizeHint().height());
}

void TFPrnToBmp::btFindClick()
{
    TFileDialogRequest request;
    request.title = windowTitle();
    request.filter = QStringLiteral("Epson printer file (*.*)|*.*");
    request.fileName = Edit1->text();
    QString chosen;
    // A cancelled file dialog or an empty name leaves the earlier choice in place.
    if (RunFileDialog(request, chosen) && !chosen.isEmpty())
        Edit1->setText(chosen);
}

void TFPrnToBmp::Edit1Change()
{
    // Runs through textChanged, so OK follows the field without btFindClick having to know about
    // it.
    btOK->setEnabled(!Edit1->text().isEmpty());
    btOK->setText(GetLangText(QStringLiteral("Dokončit"), QStringLiteral("Finish")));
    btCancel->setText(GetLangText(QStringLiteral("Storno"), QStringLiteral("Cancel")));
}

void TFPrnToBmp::btOKClick()
{
    if (Edit1->text().isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Item 1 of the colours gives 16 and otherwise 2 is passed. The type counts from 1, so item 0
    // is sent as 1 and item 1 as 2.
    const TPrnToBmpResult res = ConvertPrinterFileToBmp(Edit1->text(), rgColors->ItemIndex() == 1 ? 16 : 2, seDPI->value(),
                                                        rgType->ItemIndex() + 1);
    // Override cursors stack, so the one set above is taken off here, before a message box can
    // appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!res.Ok) {
        // The user may pick another file.
        MyMessageDlg(QString(), res.Error, mtError, mbOK);
        return;
    }
    // Warnings do not stop the conversion from counting as done: they are shown one per line and
    // the form still closes.
    if (!res.Warnings.isEmpty())
        MyMessageDlg(QString(), res.Warnings.join(QLatin1Char('\n')), mtWarning, mbOK);
    Beep();
    done(mrOk);
}

void RunPrintToBmpDialog(const QString &caption, const QString &findCaption, const QString &typeCaption,
                         const QString &epsonItem, const QString &laserItem, const QString &coloursCaption,
                         const QString &twoColourItem, const QString &sixteenColourItem)
{
    TFPrnToBmp form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.btFind->setText(findCaption);
    form.rgType->setTitle(typeCaption);
    form.rgType->SetItemText(0, epsonItem);
    form.rgType->SetItemText(1, laserItem);
    form.rgColors->setTitle(coloursCaption);
    form.rgColors->SetItemText(0, twoColourItem);
    form.rgColors->SetItemText(1, sixteenColourItem);
    form.exec();
}

} // namespace vesk
