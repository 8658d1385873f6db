/*
 * Runs the radio reader from a window: the user picks the serial port or the file as source, or
 * types a punch by hand, and the reader's signals come back as list lines, status text, firmware
 * and the colour of the shape. ChooseSource switches one source off before turning to the other.
 * Port changes end in SetRadioPortActive, which also keeps the label, shape and tick box in step
 * with the real state. Code that sets the tick box blocks its signal first, because its toggled
 * signal opens or closes the port too.
 */
#include "epunch/ui/RadioReaderWindow.h"

#include "datastore/EventWorkFiles.h"
#include "epunch/RadioReader.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "epunch/EpunchPorts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace vesk {

namespace {

// Closing the window deletes it, which clears this pointer, so the next show builds a new window
// with a new reader.
QPointer<TFReadRadio> g_window;

} // namespace

TFReadRadio::TFReadRadio(QWidget *parent) : TKWMForm(parent), m_reader(new TRadioReader(this))
{
    setObjectName(QStringLiteral("FReadRadio"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(L("Číst SI radio kontroly", "Read SI radio stations"));
    HelpContext = 564;

    auto *top = new QHBoxLayout;
    lbSI = new QLabel(L("SI jednotka", "SI station"), this);
    lbSI->setObjectName(QStringLiteral("lbSI"));
    lbSI->setAutoFillBackground(true);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setAutoFillBackground(true);
    Shape1->setFixedSize(16, 16);
    chbReadSI = new QCheckBox(L("Číst SI", "Read SI"), this);
    chbReadSI->setObjectName(QStringLiteral("chbReadSI"));
    lbFirmWare = new QLabel(this);
    lbFirmWare->setObjectName(QStringLiteral("lbFirmWare"));
    top->addWidget(lbSI);
    top->addWidget(Shape1);
    top->addWidget(chbReadSI);
    top->addWidget(lbFirmWare);
    top->addStretch();

    rgSource = new TRadioGroup(this);
    rgSource->setObjectName(QStringLiteral("rgSource"));
    rgSource->setTitle(L("Zdroj", "Source"));
    rgSource->SetItems({QStringLiteral("Port"), L("Soubor", "File") + QStringLiteral(" RACOM")});
    rgSpeed = new TRadioGroup(this);
    rgSpeed->setObjectName(QStringLiteral("rgSpeed"));
    rgSpeed->SetItems({QStringLiteral("4800"), QStringLiteral("38400"), QStringLiteral("57600")});
    rgSpeed->SetItemIndex(0);
    chbDTR = new QCheckBox(QStringLiteral("DTR"), this);
    chbDTR->setObjectName(QStringLiteral("chbDTR"));
    lbRacom = new QLabel(m_reader->FileName(), this);
    lbRacom->setObjectName(QStringLiteral("lbRacom"));
    lbRacom->setVisible(false);
    auto *sources = new QHBoxLayout;
    sources->addWidget(rgSource);
    sources->addWidget(rgSpeed);
    sources->addWidget(chbDTR);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setWordWrap(true);
    lbStatus->setStyleSheet(QStringLiteral("color: #a00000"));
    lbStatus->hide();
    lbList = new QListWidget(this);
    lbList->setObjectName(QStringLiteral("lbList"));
    lbList->setFont(QFont(QStringLiteral("Courier New")));

    auto *manual = new QGroupBox(L("Ručně", "Manual"), this);
    auto *grid = new QGridLayout(manual);
    edCode = new QLineEdit(manual);
    edCode->setObjectName(QStringLiteral("edCode"));
    edCard = new QLineEdit(manual);
    edCard->setObjectName(QStringLiteral("edCard"));
    edTime = new QLineEdit(manual);
    edTime->setObjectName(QStringLiteral("edTime"));
    grid->addWidget(new QLabel(L("Kód", "Code"), manual), 0, 0);
    grid->addWidget(new QLabel(L("El.průkaz", "SI-card"), manual), 0, 1);
    grid->addWidget(new QLabel(L("Čas", "Time"), manual), 0, 2);
    grid->addWidget(edCode, 1, 0);
    grid->addWidget(edCard, 1, 1);
    grid->addWidget(edTime, 1, 2);
    btWrite = new TBitBtn(bkCustom, manual);
    btWrite->setObjectName(QStringLiteral("btWrite"));
    btWrite->setText(L("Zapsat", "Write"));
    grid->addWidget(btWrite, 1, 3);

    auto *buttons = new QHBoxLayout;
    btSettings = new TBitBtn(bkCustom, this);
    btSettings->setObjectName(QStringLiteral("btSettings"));
    btSettings->setText(L("Nastavení", "Settings"));
    // Tested once, here: the hook must be installed before the window is built, or the button
    // stays disabled.
    btSettings->setEnabled(bool(EpunchPorts.ShowRadioSettings));
    auto *btHelp = new TBitBtn(bkHelp, this);
    btHelp->setText(L("Nápověda", "Help"));
    buttons->addWidget(btSettings);
    buttons->addStretch();
    buttons->addWidget(btHelp);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(sources);
    main->addWidget(lbRacom);
    main->addWidget(lbStatus);
    main->addWidget(lbList, 1);
    main->addWidget(manual);
    main->addLayout(buttons);
    resize(420, 480);

    connect(m_reader, &TRadioReader::ListLine, this, &TFReadRadio::AddLine);
    connect(m_reader, &TRadioReader::Status, this, [this](const QString &text) {
        lbStatus->setText(text);
        lbStatus->setVisible(!text.isEmpty());
    });
    connect(m_reader, &TRadioReader::FrameBusy, this, [this](bool busy) { SetShape(busy ? Qt::yellow : Qt::green); });
    connect(m_reader, &TRadioReader::FirmwareChanged, this, &TFReadRadio::ShowFirmware);
    connect(chbReadSI, &QCheckBox::toggled, this, &TFReadRadio::SetRadioPortActive);
    // When the reader reports its port closed, the box is unticked silently and the closed state
    // is then set by one direct call, so it does not run twice.
    connect(m_reader, &TRadioReader::PortClosed, this, [this] {
        const QSignalBlocker block(chbReadSI);
        chbReadSI->setChecked(false);
        SetRadioPortActive(false);
    });
    connect(rgSource, &TRadioGroup::ItemClicked, this, &TFReadRadio::ChooseSource);
    connect(rgSpeed, &TRadioGroup::ItemClicked, this, &TFReadRadio::ReopenPort);
    connect(chbDTR, &QCheckBox::toggled, this, &TFReadRadio::ReopenPort);
    connect(btWrite, &QPushButton::clicked, this, &TFReadRadio::WriteClick);
    connect(btSettings, &QPushButton::clicked, this, &TFReadRadio::SettingsClick);

    ShowFirmware(m_reader->Firmware());
    // The port stays closed until a source, speed or DTR choice is made.
    rgSource->SetItemIndex(0);
    lbSI->setText(QStringLiteral("OFF"));
    SetShape(Qt::red);
    FormCreate();
}

// The reader is a child object of the window, so Qt frees it along with the window.
TFReadRadio::~TFReadRadio() = default;

void TFReadRadio::SetShape(const QColor &color)
{
    // The colour shows because the shape fills its background from the palette's Window role.
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::Window, color);
    Shape1->setPalette(pal);
}

void TFReadRadio::ShowFirmware(int firmware)
{
    // Zero stands for a firmware that is not known.
    lbFirmWare->setText(firmware == 0 ? QStringLiteral("FirmWare ?") : QStringLiteral("FirmWare %1").arg(firmware));
}

void TFReadRadio::AddLine(const QString &line)
{
    lbList->addItem(line);
    // Moving the current row to the last line keeps the newest one in view.
    lbList->setCurrentRow(lbList->count() - 1);
}

void TFReadRadio::SetRadioPortActive(bool active)
{
    QPalette pal = lbSI->palette();
    if (!active) {
        m_reader->SetPortActive(false);
        lbSI->setText(QStringLiteral("OFF"));
        pal.setColor(QPalette::WindowText, Qt::red);
        lbSI->setPalette(pal);
        SetShape(Qt::red);
        return;
    }
    static const int bauds[3] = {4800, 38400, 57600};
    // The index is clamped to the table, so no selection (-1) gives 4800 and index 2 gives 57600.
    const int baud = bauds[qBound(0, rgSpeed->ItemIndex(), 2)];
    const bool open = m_reader->SetPortActive(true, baud, chbDTR->isChecked());
    // The station text replaces OFF even when opening failed; a failed port is told from a closed
    // one by this text in red.
    lbSI->setText(L("SI jednotka", "SI station"));
    pal.setColor(QPalette::WindowText, open ? Qt::darkGreen : Qt::red);
    lbSI->setPalette(pal);
    SetShape(open ? Qt::green : Qt::red);
    if (!open) {
        // With its signal live, unticking would call this method again with false and overwrite
        // the failure display with OFF.
        const QSignalBlocker block(chbReadSI);
        chbReadSI->setChecked(false);
    }
}

void TFReadRadio::ReopenPort()
{
    // Speed and DTR matter to the port only, so while the file is the source a change to them
    // opens nothing.
    if (rgSource->ItemIndex() != 0)
        return;
    // The port is opened by the direct call below. The signal could not be relied on, as a box
    // already ticked sends none, and from an unticked box it would open the port a second time.
    const QSignalBlocker block(chbReadSI);
    chbReadSI->setChecked(true);
    SetRadioPortActive(true);
}

void TFReadRadio::ChooseSource(int source)
{
    if (source == 0) {
        // File reading stops before the port is opened, so the two sources do not run together.
        m_reader->SetFileActive(false);
        lbRacom->setVisible(false);
        rgSpeed->setEnabled(true);
        ReopenPort();
        return;
    }
    {
        const QSignalBlocker block(chbReadSI);
        chbReadSI->setChecked(false);
    }
    // The port is closed before the question below, so an answer other than Yes leaves both the
    // port and the file off, with the file still selected.
    SetRadioPortActive(false);
    rgSpeed->setEnabled(false);
    lbRacom->setText(m_reader->FileName());
    lbRacom->setVisible(true);
    // On a network several computers could read the same file, so reading starts there only after
    // a Yes; without a network it starts at once.
    if (LanMode
        && MyMessageDlg(QString(),
                        L("V síti nelze spustit načítaní ze souboru z více jak jednoho počítače. Pokračovat?!",
                          "It is not possible to read split-times from file from more than one computer during network processing. Continue?!"),
                        mtConfirmation, mbYes | mbNo)
            != mrYes)
        return;
    m_reader->SetFileActive(true);
}

void TFReadRadio::WriteClick()
{
    bool ok = false;
    const double time = edTime->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    bool codeOk = false, cardOk = false;
    const double code = edCode->text().trimmed().toDouble(&codeOk);
    const double card = edCard->text().trimmed().toDouble(&cardOk);
    // The limits are tested before rounding, so a card of 0.6 is refused although it would round
    // to 1. They also keep both numbers within the integer types they are cast to.
    if (!ok || !codeOk || !cardOk || card < 1 || card > 99999999 || code < 0 || code > 65535) {
        MyMessageDlg(QString(), L("Chybně zadaný údaj", "Wrong value"), mtError, mbOK);
        return;
    }
    // Card and code are rounded to the nearest whole number, so a code typed as 31.4 is passed as
    // 31, while the time keeps its fraction.
    m_reader->ManualPunch(qint32(std::lround(card)), int(std::lround(code)), time);
}

void TFReadRadio::SettingsClick()
{
    if (EpunchPorts.ShowRadioSettings)
        EpunchPorts.ShowRadioSettings(this);
    // Settings may have changed what the reader knows of the station, so the firmware is refreshed
    // after the hook returns.
    m_reader->RefreshFirmware();
}

TFReadRadio *ShowRadioReaderWindow()
{
    if (!g_window)
        g_window = new TFReadRadio();
    g_window->show();
    g_window->raise();
    return g_window;
}

TFReadRadio *RadioReaderWindow() { return g_window; }

} // namespace vesk
