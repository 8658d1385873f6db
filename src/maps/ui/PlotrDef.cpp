/*
 * Edits the definition of a pen plotter driver: its command codes, pen and step data, and
 * connection. A driver is loaded into the global CurrentPlotterDriver, ShowDriver spreads it over
 * the fields, and StoredDriver gathers the fields into a record again for saving. Two parts live
 * outside the fields: m_shown, the record last shown, and Serial, the port settings changed in
 * their own dialog. The m_filling flag keeps a refill of the driver list from loading a driver.
 */
#include "maps/ui/PlotrDef.h"

#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "maps/ui/SerPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace vesk {

namespace {

// Command bytes as characters, control characters in caret form (^[ for escape).
QString ShownCodes(const QByteArray &codes)
{
    QString s;
    for (const char c : codes) {
        const quint8 b = quint8(c);
        // Adding 64 gives the caret letter: 27 becomes ^[ and 13 becomes ^M. Bytes from 32 up are
        // shown as the character with the same code.
        if (b < 32)
            s += QLatin1Char('^') + QChar(char16_t(b + 64));
        else
            s += QChar(char16_t(b));
    }
    return s;
}

// A typed number; a text that is none counts as 0. The record's reals
// hold no more than this.
double NumberOf(const QLineEdit *edit)
{
    QString t = edit->text().trimmed();
    // A decimal comma is accepted as well, so 0,025 reads as 0.025.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? qBound(-1e9, v, 1e9) : 0;
}

} // namespace

TFPlotrDef::TFPlotrDef(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FPlotrDef"));
    setWindowTitle(GetLangText(QStringLiteral("Interní ovladač plotru"), QStringLiteral("Internal plotter driver")));
    HelpContext = 978;

    cbName = new QComboBox(this);
    meName = new QLineEdit(this);
    edDescr = new QLineEdit(this);
    edDescr->setMaxLength(40);
    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Ovladač"), QStringLiteral("Driver")), this), row, 0);
    grid->addWidget(cbName, row, 1);
    grid->addWidget(meName, row++, 2);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Popis"), QStringLiteral("Description")), this), row, 0);
    grid->addWidget(edDescr, row++, 1, 1, 2);

    // Adds a row with a caption, an edit field and a label that shows the bytes the typed text
    // stands for. The inner handler captures the label pointer by value, so it stays valid after
    // this lambda has returned.
    const auto command = [&](QLineEdit *&edit, QLabel *&shown, const QString &caption) {
        edit = new QLineEdit(this);
        shown = new QLabel(this);
        // Plotter codes may contain characters that a label would otherwise take for rich text.
        shown->setTextFormat(Qt::PlainText);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(shown, row++, 2);
        connect(edit, &QLineEdit::textChanged, this, [shown](const QString &text) { shown->setText(ShownCodes(TextToCodes(text))); });
    };
    command(edInit, lbInit, GetLangText(QStringLiteral("Inicializace"), QStringLiteral("Init")));
    command(edDone, lbDone, GetLangText(QStringLiteral("Ukončení"), QStringLiteral("Done")));
    command(edBuffer, lbBuffer, GetLangText(QStringLiteral("Příkaz \"volno v bufferu\""), QStringLiteral("Send buffer command")));
    command(edRotate, lbRotate, GetLangText(QStringLiteral("Příkaz \"otočení 90°\""), QStringLiteral("Rotate 90° command")));
    // The pen move row is built by hand because a check box takes the place of its caption.
    chbUseMovePen = new QCheckBox(GetLangText(QStringLiteral("Vynucení posunu pera"), QStringLiteral("Force pen move")), this);
    edMovePen = new QLineEdit(this);
    lbMovePen = new QLabel(this);
    lbMovePen->setTextFormat(Qt::PlainText);
    connect(edMovePen, &QLineEdit::textChanged, this, [this](const QString &text) { lbMovePen->setText(ShownCodes(TextToCodes(text))); });
    grid->addWidget(chbUseMovePen, row, 0);
    grid->addWidget(edMovePen, row, 1);
    grid->addWidget(lbMovePen, row++, 2);

    const auto number = [&](QLineEdit *&edit, const QString &caption) {
        edit = new QLineEdit(this);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(edit, row++, 1);
    };
    number(seStep, GetLangText(QStringLiteral("Krok plotru (mm)"), QStringLiteral("Plotter step (mm)")));
    number(sePens, GetLangText(QStringLiteral("Počet per"), QStringLiteral("Number of pens")));
    number(seAngle, GetLangText(QStringLiteral("Úhel kružnice"), QStringLiteral("Angle of circle (deg)")));
    number(seDelay, GetLangText(QStringLiteral("Zpoždění"), QStringLiteral("Delay")) + QStringLiteral(" [s]"));
    chbAlways = new QCheckBox(GetLangText(QStringLiteral("Použij vždy"), QStringLiteral("Use always")), this);
    grid->addWidget(chbAlways, row++, 1);
    edExtDrv = new QLineEdit(this);
    // The same limit of 8 characters is applied again when the record is gathered.
    edExtDrv->setMaxLength(8);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Externí ovladač"), QStringLiteral("Name of external driver")), this), row, 0);
    grid->addWidget(edExtDrv, row++, 1);

    rgRotate = new TRadioGroup(this);
    rgRotate->setTitle(GetLangText(QStringLiteral("Otočení kresby plotru"), QStringLiteral("Plotter drawing rotation")));
    rgRotate->SetItems({GetLangText(QStringLiteral("Neotáčet"), QStringLiteral("Without rotate")), GetLangText(QStringLiteral("Otočit o 90°"), QStringLiteral("Rotate 90°"))});
    rgConnect = new TRadioGroup(this);
    rgConnect->setTitle(GetLangText(QStringLiteral("Připojení"), QStringLiteral("Connection")));
    // The position of an item is the stored Connection number and is compared with pcCom1 and
    // pcCom2, so the order must not change.
    rgConnect->SetItems({QStringLiteral("LPT1"), GetLangText(QStringLiteral("Soubor"), QStringLiteral("File")), QStringLiteral("COM1"), QStringLiteral("COM2")});
    rgUART = new TRadioGroup(this);
    rgUART->SetItems({QStringLiteral("UART"), QStringLiteral("Win API")});
    btComm = new QPushButton(GetLangText(QStringLiteral("Sériová komun."), QStringLiteral("Serial commun.")), this);
    auto *groups = new QHBoxLayout;
    groups->addWidget(rgRotate);
    groups->addWidget(rgConnect);
    auto *serial = new QVBoxLayout;
    serial->addWidget(rgUART);
    serial->addWidget(btComm);
    groups->addLayout(serial);

    lbDefault = new QLabel(this);
    btDefault = new QPushButton(GetLangText(QStringLiteral("Nastavit jako výchozí"), QStringLiteral("Set as default")), this);
    btSave = new QPushButton(GetLangText(QStringLiteral("Uložit"), QStringLiteral("Save")), this);
    btClose = new TBitBtn(bkClose, this);
    btClose->setText(GetLangText(QStringLiteral("Zavřít"), QStringLiteral("Close")));
    auto *defaults = new QHBoxLayout;
    defaults->addWidget(new QLabel(GetLangText(QStringLiteral("Vychozí ovladač"), QStringLiteral("Default driver:")), this));
    defaults->addWidget(lbDefault, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btDefault);
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(groups);
    layout->addLayout(defaults);
    layout->addLayout(buttons);

    // Clearing and filling the list changes its current text too; without the flag a refill would
    // load a driver over the user's edits.
    connect(cbName, &QComboBox::currentTextChanged, this, [this] {
        if (!m_filling)
            cbNameChange();
    });
    connect(btSave, &QPushButton::clicked, this, &TFPlotrDef::btSaveClick);
    connect(btDefault, &QPushButton::clicked, this, &TFPlotrDef::btDefaultClick);
    connect(btComm, &QPushButton::clicked, this, &TFPlotrDef::btCommClick);
    connect(rgConnect, &TRadioGroup::ItemClicked, this, [this] { UpdateEnabling(); });
    connect(chbUseMovePen, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });

    FormCreate();
    // The load fills CurrentPlotterDriver, so it has to precede ShowDriver. ListDrivers then
    // selects the name under m_filling and does not load it a second time.
    LoadPlotterDriver(AppConfig.DriverName);
    ShowDriver(CurrentPlotterDriver);
    ListDrivers(AppConfig.DriverName);
    // ShowDriver has put the name from the record here; the configured name replaces it unless it
    // is empty.
    meName->setText(AppConfig.DriverName.isEmpty() ? CurrentPlotterDriver.Name : AppConfig.DriverName);
    lbDefault->setText(AppConfig.DriverName);
}

void TFPlotrDef::ShowDriver(const TPlotterDriver &d)
{
    // The whole record is kept so that StoredDriver can start from it and carry over what has no
    // field here.
    m_shown = d;
    meName->setText(d.Name);
    edDescr->setText(d.Description);
    edInit->setText(CodesToText(d.InitCodes));
    edDone->setText(CodesToText(d.DoneCodes));
    edBuffer->setText(CodesToText(d.BufferQuery));
    edRotate->setText(CodesToText(d.RotateCode));
    edMovePen->setText(CodesToText(d.ForceMoveCode));
    chbAlways->setChecked(d.InitEveryPlot == 1);
    // Saving reads this text back, so a step is kept to four decimals: 0.025 shows as 0.0250.
    seStep->setText(QString::number(d.Step, 'f', 4));
    sePens->setText(QString::number(d.PenCount));
    seAngle->setText(QString::number(d.CircleAngle));
    seDelay->setText(QString::number(d.Delay, 'f', 2));
    chbUseMovePen->setChecked(d.UseForceMove);
    // A flag other than 1 selects the first item, and a connection outside 0..3 falls back to
    // LPT1, so a group is not left without a selection.
    rgRotate->SetItemIndex(d.RotateFlag == 1 ? 1 : 0);
    edExtDrv->setText(d.ExternalName);
    rgUART->SetItemIndex(d.SerialControl == 1 ? 1 : 0);
    rgConnect->SetItemIndex(d.Connection >= 0 && d.Connection <= 3 ? d.Connection : 0);
    Serial = d.Serial;
    // The fields were set by code and not by a click on the connection group, so the dependent
    // controls are brought in line here.
    UpdateEnabling();
}

TPlotterDriver TFPlotrDef::StoredDriver() const
{
    // Starts from the record last shown and overwrites what the form can edit. Lengths are cut to
    // fixed limits, for the codes after conversion, so that the limit counts bytes and not typed
    // characters.
    TPlotterDriver d = m_shown;
    d.Name = meName->text().left(8);
    d.Description = edDescr->text().left(40);
    d.InitCodes = TextToCodes(edInit->text()).left(40);
    d.DoneCodes = TextToCodes(edDone->text()).left(40);
    d.BufferQuery = TextToCodes(edBuffer->text()).left(6);
    d.RotateCode = TextToCodes(edRotate->text()).left(6);
    d.ForceMoveCode = TextToCodes(edMovePen->text()).left(10);
    d.InitEveryPlot = chbAlways->isChecked() ? 1 : 0;
    d.Step = NumberOf(seStep);
    // Limits to the range of a 16-bit field and drops the fraction: 8.9 gives 8, -3 gives 0 and
    // 70000 gives 65535.
    const auto whole = [](double v) { return quint16(qBound(0.0, v, 65535.0)); };
    d.PenCount = whole(NumberOf(sePens));
    d.CircleAngle = whole(NumberOf(seAngle));
    d.Delay = qBound(0.0, NumberOf(seDelay), 1e6);
    d.UseForceMove = chbUseMovePen->isChecked();
    // With no item selected the index is -1, which is stored as 0.
    d.RotateFlag = quint8(qMax(0, rgRotate->ItemIndex()));
    d.ExternalName = edExtDrv->text().left(8);
    d.SerialControl = qint16(qMax(0, rgUART->ItemIndex()));
    d.Connection = qint16(qMax(0, rgConnect->ItemIndex()));
    d.Serial = Serial;
    // For a COM connection the port number follows the chosen item, whatever the serial settings
    // held; for LPT1 and file the port in Serial is kept.
    if (d.Connection == pcCom1 || d.Connection == pcCom2)
        d.Serial.Port = d.Connection == pcCom1 ? 1 : 2;
    return d;
}

void TFPlotrDef::UpdateEnabling()
{
    // The serial settings apply to the two COM items, and the pen move code to the forced move.
    const int connection = rgConnect->ItemIndex();
    btComm->setEnabled(connection == pcCom1 || connection == pcCom2);
    edMovePen->setEnabled(chbUseMovePen->isChecked());
}

void TFPlotrDef::ListDrivers(const QString &select)
{
    m_filling = true;
    cbName->clear();
    cbName->addItems(ListPlotterDrivers());
    // The match ignores case. A name that is not in the list gives -1, which leaves the box
    // without a selection.
    const int at = cbName->findText(select, Qt::MatchFixedString);
    cbName->setCurrentIndex(at);
    m_filling = false;
}

void TFPlotrDef::cbNameChange()
{
    const QString name = cbName->currentText();
    // The text is empty when nothing is selected, and then there is no driver to load.
    if (name.isEmpty())
        return;
    LoadPlotterDriver(name);
    ShowDriver(CurrentPlotterDriver);
    // Set after ShowDriver, which writes the name held in the record; Save then goes to the name
    // picked from the list.
    meName->setText(name);
}

void TFPlotrDef::btSaveClick()
{
    const QString name = meName->text().trimmed();
    // After a successful save the list is read again to include a new driver, and the saved one is
    // selected by its file base name. The fields stay as typed.
    if (SaveDriverFile(name, StoredDriver()))
        ListDrivers(PlotterDriverFileBase(name));
}

void TFPlotrDef::btDefaultClick()
{
    // Makes the name in the field the default, cut to 20 characters, without saving the fields.
    // Loading it sets CurrentPlotterDriver, while the form goes on showing what was typed.
    AppConfig.DriverName = meName->text().trimmed().left(20);
    WriteAppConfig();
    LoadPlotterDriver(AppConfig.DriverName);
    lbDefault->setText(AppConfig.DriverName);
}

void TFPlotrDef::btCommClick()
{
    const int connection = rgConnect->ItemIndex();
    // The dialog works on a copy, so a cancel leaves Serial untouched. The button is enabled for
    // COM1 and COM2 alone, so a connection other than COM1 means port 2.
    TSerialSettings s = Serial;
    if (ShowSerialPortDialog(connection == pcCom1 ? 1 : 2, s))
        Serial = s;
}

void RunPlotterDriverDialog()
{
    // The form lives on the stack and is modal, so it is gone when this returns; what lasts is the
    // saved files, the configuration and CurrentPlotterDriver.
    TFPlotrDef form(QApplication::activeWindow());
    form.exec();
}

} // namespace vesk
