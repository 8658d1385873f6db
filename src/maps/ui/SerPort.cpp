/*
 * Edits the serial settings of a plotter in a form of six drop-down lists. ShowSerialPortDialog
 * loads the settings into the lists, runs the form modally and writes them back only after OK. The
 * lists hold no separate values: a setting is the position of the chosen item, so the order in
 * which the constructor adds items has to agree with what ShowSettings and StoreSettings convert.
 */
#include "maps/ui/SerPort.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {

namespace {

// A stored position from 1 as a list index, the first item for one outside.
int IndexOfPosition(int position, const QComboBox *list)
{
    // With 5 items, position 3 gives index 2, while 0 and 6 both give index 0. An unusable stored
    // value therefore shows as the first item and is replaced by position 1 if the user confirms.
    return position >= 1 && position <= list->count() ? position - 1 : 0;
}

} // namespace

TFSerPort::TFSerPort(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FSerPort"));
    setWindowTitle(QStringLiteral("Port"));
    // The three arrays run in parallel: entry i of each makes row i of the grid. A new setting
    // needs an entry in all three and a higher loop limit.
    QLabel **labels[] = {&lbPort, &lbBaud, &lbDataBits, &lbParity, &lbStopBits, &lbFlow};
    const QString texts[] = {GetLangText(QStringLiteral("Port"), QStringLiteral("Port")),         GetLangText(QStringLiteral("Bitů za sekundy"), QStringLiteral("Baud rate")), GetLangText(QStringLiteral("Datových bitů"), QStringLiteral("Data bits")),
                             GetLangText(QStringLiteral("Parita"), QStringLiteral("Parity")),     GetLangText(QStringLiteral("Stop bitů"), QStringLiteral("Stop bits")),       GetLangText(QStringLiteral("Řízení toku"), QStringLiteral("Flow control"))};
    QComboBox **lists[] = {&cbPort, &cbBaud, &cbDataBits, &cbParity, &cbStopBits, &cbFlow};
    auto *grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        *labels[i] = new QLabel(texts[i], this);
        *lists[i] = new QComboBox(this);
        grid->addWidget(*labels[i], i, 0);
        grid->addWidget(*lists[i], i, 1);
    }
    // COM p lands at index p - 1, which is what ShowSettings selects and StoreSettings turns back
    // into p.
    for (int p = 1; p <= 9; ++p)
        cbPort->addItem(QStringLiteral("COM %1").arg(p));
    for (int rate : BaudRates())
        cbBaud->addItem(QString::number(rate));
    for (int p = 1; p <= 5; ++p)
        cbDataBits->addItem(QString::number(DataBitsOfPosition(p)));
    cbParity->addItems({GetLangText(QStringLiteral("Žádná"), QStringLiteral("None")), GetLangText(QStringLiteral("Lichá"), QStringLiteral("Odd")), GetLangText(QStringLiteral("Sudá"), QStringLiteral("Even"))});
    cbStopBits->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    cbFlow->addItems({QStringLiteral("None"), QStringLiteral("Hardware"), QStringLiteral("Software")});
    btOK = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
    FormCreate();
}

void TFSerPort::ShowSettings(int port, const TSerialSettings &s)
{
    // A fixed port takes precedence over the stored one. The list is only disabled, so
    // StoreSettings still reads it and the fixed port ends up in the settings.
    const bool fixed = port >= 1 && port <= 9;
    cbPort->setCurrentIndex(fixed ? port - 1 : IndexOfPosition(int(s.Port), cbPort));
    cbPort->setEnabled(!fixed);
    cbBaud->setCurrentIndex(IndexOfPosition(s.BaudRate, cbBaud));
    cbDataBits->setCurrentIndex(IndexOfPosition(s.DataBits, cbDataBits));
    cbParity->setCurrentIndex(IndexOfPosition(s.Parity, cbParity));
    cbStopBits->setCurrentIndex(IndexOfPosition(s.StopBits, cbStopBits));
    // Flow control is stored from 0, unlike the other five, so it needs no shift; a value above 2
    // falls back to the first item.
    cbFlow->setCurrentIndex(s.FlowControl <= 2 ? s.FlowControl : 0);
}

void TFSerPort::StoreSettings(TSerialSettings &s) const
{
    s.Port = quint32(cbPort->currentIndex() + 1);
    s.BaudRate = quint8(cbBaud->currentIndex() + 1);
    s.DataBits = quint8(cbDataBits->currentIndex() + 1);
    s.Parity = quint8(cbParity->currentIndex() + 1);
    s.StopBits = quint8(cbStopBits->currentIndex() + 1);
    s.FlowControl = quint8(cbFlow->currentIndex());
}

bool ShowSerialPortDialog(int port, TSerialSettings &settings)
{
    TFSerPort form(QApplication::activeWindow());
    form.ShowSettings(port, settings);
    // Leaving without OK returns before anything is written, so the caller's settings stay as they
    // were.
    if (form.exec() != mrOk)
        return false;
    form.StoreSettings(settings);
    return true;
}

} // namespace vesk
