/*
 * Checks the event administration options window TFOptEvAdmin: station and printer ports, serial
 * devices, the SPORTident and EMIT settings, fees and import column layouts. Most tests build the
 * window on an OptSession's form, set its groups and boxes, call FormCloseQuery for the checks and
 * StoreSettings for the storing, and then read EventBuf, VeskConfig or the user's ini. Tests of
 * the modal window go through ShowEventAdminOptions with a timer that acts inside it. The device
 * tests replace the system's device list and send bytes through a socat cable to show that a
 * stored COM number really reaches the device.
 */
#include "../epunch/SocatPair.h"
#include "OptFixture.h"
#include "TestMain.h"
#include "archives/ui/ArchiveDefinitionControl.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/EventStationFields.h"
#include "devices/DevicesPorts.h"
#include "epunch/ElPunObj.h"
#include "foundation/AppConfig.h"
#include "platform/IniFile.h"
#include "shell/OptEvAdmin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace vesk;
namespace F = EventField;

namespace {

// Runs ShowEventAdminOptions(page) and hands the open window to act, which
// closes it.
void showAndAct(int page, const std::function<void(TFOptEvAdmin &)> &act)
{
    // The timer has to be set before the call below, which blocks until the window closes; it
    // fires in the window's own event loop, when the window is the active modal one.
    QTimer::singleShot(0, [act] {
        auto *w = qobject_cast<TFOptEvAdmin *>(QApplication::activeModalWidget());
        QVERIFY(w);
        act(*w);
        // An act that leaves the window open, such as an empty one, gets it cancelled here;
        // otherwise ShowEventAdminOptions would not return.
        if (w->isVisible())
            w->reject();
    });
    ShowEventAdminOptions(page);
}

// Picks the device in a port choice's list, as a click on it does.
bool pickDevice(QComboBox *list, const QString &device)
{
    // Looks for the device path kept as the item's data, since the visible text also carries a
    // description.
    const int i = list->findData(device);
    if (i < 0)
        return false;
    // Setting the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the signal is sent by hand after it.
    list->setCurrentIndex(i);
    emit list->activated(i);
    return true;
}

// A station's driver on the COM number is heard at the other end of the cable.
void driverReaches(int port, const QString &otherEnd)
{
    // The far end is opened before the driver sends, so that it is there to receive the bytes.
    QSerialPort station;
    station.setPortName(otherEnd);
    QVERIFY(station.open(QIODevice::ReadWrite));
    TElPunObj driver;
    QVERIFY(driver.SetPortActive(true, port, 0));
    driver.SendText(QByteArray("\x02\x71\x03", 3));
    QByteArray heard;
    // Bytes may come in pieces, so each try adds what has arrived until there are three, for at
    // most 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((heard += station.readAll()).size() >= 3, 10000);
    QCOMPARE(heard, QByteArray("\x02\x71\x03", 3));
    driver.SetPortActive(false, 0, 0);
}

// Gives a column's two spin boxes as one text, so that 1 in Class0 and 10 in Class1 read "1-10".
QString pairOf(TFOptEvAdmin &d, const QString &field)
{
    return QStringLiteral("%1-%2").arg(d.ColumnSpin(field + "0")->value()).arg(d.ColumnSpin(field + "1")->value());
}

} // namespace

class TestOptEvAdmin : public QObject {
    Q_OBJECT

private slots:
    // Ports are indexes into the choices and start at 0, so 0 is COM1 and 5 is COM6. An empty
    // collision means that the window may close.
    void portCollisions_data()
    {
        QTest::addColumn<int>("port1");
        QTest::addColumn<int>("port2");
        QTest::addColumn<int>("port3");
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("printerPort");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("collision");
        // The choice after COM1 to COM8, "Not used". Two stations may both have it without
        // colliding.
        const int none = 8;
        QTest::newRow("stations 1 and 2 share") << 0 << 0 << 1 << 0 << 4 << "" << "Readout station 1, Readout station 2: COM1";
        QTest::newRow("station 3 on station 1") << 0 << 1 << 0 << 0 << 4 << "" << "Readout station 1, Readout station 3: COM1";
        QTest::newRow("stations without a port") << 0 << none << none << 0 << 4 << "" << "";
        // Printer 0 does not use the port choice: index 0 would be COM1 here, which station 1 has,
        // and still nothing collides.
        QTest::newRow("windows printer") << 0 << 1 << 2 << 0 << 0 << "" << "";
        QTest::newRow("printer on station 2") << 0 << 1 << 2 << 1 << 1 << "" << "Readout station 2, Port1: COM2";
        QTest::newRow("printer on station 3") << 0 << 1 << 2 << 1 << 2 << "" << "Readout station 3, Port1: COM3";
        // Printer port 5 takes its name from the text box, so the device prefix has to be dropped
        // before COM1 is compared with station 1.
        QTest::newRow("other names COM1") << 0 << 1 << 2 << 1 << 5 << "\\\\.\\COM1" << "Readout station 1, Port1: COM1";
        // Station 1 and the printer both have index 5, but one means COM6 and the other the typed
        // name, so comparing bare indexes would report a false collision.
        QTest::newRow("other COM18 beside COM6") << 5 << 1 << 2 << 1 << 5 << "\\\\.\\COM18" << "";
        // Index 6 is COM7 for a station and LPT1 for the printer, so these do not collide either.
        QTest::newRow("LPT1 beside COM7") << 6 << 1 << 2 << 1 << 6 << "" << "";
    }
    void portCollisions()
    {
        QFETCH(int, port1);
        QFETCH(int, port2);
        QFETCH(int, port3);
        QFETCH(int, printer);
        QFETCH(int, printerPort);
        QFETCH(QString, other);
        QFETCH(QString, collision);
        test::OptSession s;
        s.newEvent();
        TFOptEvAdmin d(s.form.get());
        d.rgPort1->SetItemIndex(port1);
        d.rgPort2->SetItemIndex(port2);
        d.rgPort3->SetItemIndex(port3);
        d.rgPrinter->SetItemIndex(printer);
        d.rgPrinterPort->SetItemIndex(printerPort);
        // The printer's second port stays the same in all rows, so that a row's outcome depends on
        // the first one.
        d.rgPrinterPort2->SetItemIndex(6);
        d.edCom->setText(other);
        // The close check is called directly, without showing the window; it returns false when
        // ports collide.
        QCOMPARE(d.FormCloseQuery(), collision.isEmpty());
        // The whole list is compared, so a collision gives exactly one message and a good choice
        // none.
        QCOMPARE(s.messages, collision.isEmpty() ? QStringList{} : QStringList{"Port colision\n" + collision});
    }

    // Stations 2 and 3 of a new event name no port; "Not used" is stored as 0.
    void stationsWithoutAPort()
    {
        test::OptSession s;
        s.newEvent();
        QCOMPARE(int(GetU8(EventBuf, F::ReadoutPort2)), 0);
        QCOMPARE(int(GetU8(EventBuf, F::ReadoutPort3)), 0);
        TFOptEvAdmin d(s.form.get());
        QCOMPARE(d.rgPort1->Items().value(d.rgPort1->ItemIndex()), QStringLiteral("COM4"));
        for (TRadioGroup *g : {d.rgPort2, d.rgPort3})
            QCOMPARE(g->Items().value(g->ItemIndex()), QStringLiteral("Not used"));
        // Two stations without a port must not count as sharing one.
        QVERIFY(d.FormCloseQuery());
        // The stored byte is the index plus 1, except that "Not used", index 8, becomes 0: station
        // 1 gives 0 here and station 2, with index 1, gives 2.
        d.rgPort1->SetItemIndex(8);
        d.rgPort2->SetItemIndex(1);
        d.StoreSettings();
        QCOMPARE(int(GetU8(EventBuf, F::ReadoutPort1)), 0);
        QCOMPARE(int(GetU8(EventBuf, F::ReadoutPort2)), 2);
        QCOMPARE(int(GetU8(EventBuf, F::ReadoutPort3)), 0);
        QCOMPARE(VeskConfig.SIPortStation1, 0);
    }

    // The port choices list the serial devices found. A device chosen takes
    // the COM number already set to it, else the first free one; OK writes
    // that into [Ports], where the station's driver finds it.
    void serialDevicesFound()
    {
        test::OptSession s;
        test::TSocatPair cable(s.folders.root());
        if (!cable.Ready())
            QSKIP("socat is not installed");
        // COM1 would otherwise stand for /dev/ttyS0; this line makes it the ttyACM0 device.
        IniFile(UserIniPath()).WriteString("Ports", "COM1", "/dev/ttyACM0");
        // Set to the device a link in the list points to.
        const QString linked = QFileInfo(cable.B).canonicalFilePath();
        // The ini names the link's target while the list below offers cable.B itself, so picking
        // cable.B finds COM7 only if links are resolved before comparing.
        IniFile(UserIniPath()).WriteString("Ports", "COM7", linked);
        // The mix matters: ttyS1 and ttyS4 occupy COM2 and COM5 by their own numbers, some entries
        // lack a description or maker, and the two cable ends are links.
        const QList<TSerialDevice> found = {{"/dev/ttyS1", "ttyS1", ""},
                                            {"/dev/ttyACM0", "SPORTident USB to UART", "SPORTident"},
                                            {"/dev/ttyUSB0", "FT232R USB UART", "FTDI"},
                                            {"/dev/ttyUSB1", "", ""},
                                            {cable.A, "", ""},
                                            {"/dev/ttyS4", "ttyS4", ""},
                                            {cable.B, "", ""}};
        test::TScopedPort devices(DevicesPorts.SerialDevices, [&found] { return found; });
        s.newEvent();
        TFOptEvAdmin d(s.form.get());
        d.rgPrinter->SetItemIndex(1);
        // Called by hand so that the window follows the printer chosen by index above.
        d.rgPrinterClick();
        d.rgPrinterPort->SetItemIndex(1);
        d.rgPrinterPort2->SetItemIndex(6);
        d.rgPort1->SetItemIndex(0);
        d.rgPort2->SetItemIndex(8);
        d.rgPort3->SetItemIndex(8);
        // Fills the device lists after the ports have been chosen, as each list also shows the
        // device of its group's current port.
        d.ShowDevices();

        QStringList listed;
        for (int i = 0; i < d.cbStationDevice[1]->count(); ++i)
            listed << d.cbStationDevice[1]->itemText(i);
        // An entry is the path, then the description and the maker in brackets, each left out when
        // empty. The order is that of the devices found.
        QCOMPARE(listed, QStringList({"/dev/ttyS1 - ttyS1", "/dev/ttyACM0 - SPORTident USB to UART (SPORTident)",
                                      "/dev/ttyUSB0 - FT232R USB UART (FTDI)", "/dev/ttyUSB1", cable.A,
                                      "/dev/ttyS4 - ttyS4", cable.B}));
        // A COM number shows the device it stands for; a station without a port none.
        QCOMPARE(d.cbStationDevice[0]->currentText(), QStringLiteral("/dev/ttyACM0 - SPORTident USB to UART (SPORTident)"));
        QCOMPARE(d.cbPrinterDevice[0]->currentText(), QStringLiteral("/dev/ttyS1 - ttyS1"));
        QCOMPARE(d.cbStationDevice[1]->currentIndex(), -1);
        // Button 7 is COM8, which has no line in the ini and so stands for /dev/ttyS7. That device
        // is not among those found, and the list says so instead of staying blank.
        d.rgPort3->findChildren<QRadioButton *>().at(7)->click();
        QCOMPARE(d.cbStationDevice[2]->currentText(), QStringLiteral("/dev/ttyS7 (not found)"));

        // One choice in a device list and the port its radio group must then show.
        struct TPick {
            TRadioGroup *Group;
            QComboBox *List;
            QString Device;
            QString Port;
        };
        // The order of the rows matters: a number given to a device stays reserved for it in this
        // window, so later rows depend on earlier ones. That is why cable.A gets COM3 again for
        // station 3.
        const TPick picks[] = {
            // set in [Ports]: that COM number, also when another station has it
            {d.rgPort2, d.cbStationDevice[1], "/dev/ttyACM0", "COM1"},
            // COM1 is set, COM2 is a device of its own: the first free one
            {d.rgPort2, d.cbStationDevice[1], cable.A, "COM3"},
            // the number given in this window counts as set
            {d.rgPrinterPort, d.cbPrinterDevice[0], "/dev/ttyUSB0", "COM4"},
            // a standard device keeps its own number
            {d.rgPort3, d.cbStationDevice[2], "/dev/ttyS1", "COM2"},
            {d.rgPort3, d.cbStationDevice[2], cable.A, "COM3"},
            {d.rgPort3, d.cbStationDevice[2], cable.B, "COM7"},
            {d.rgPort3, d.cbStationDevice[2], "/dev/ttyS1", "COM2"},
        };
        for (const TPick &p : picks) {
            QVERIFY2(pickDevice(p.List, p.Device), qPrintable(p.Device));
            QCOMPARE(p.Group->Items().value(p.Group->ItemIndex()), p.Port);
            // The list must still show the picked device after the port group has changed, as the
            // two are kept in step.
            QCOMPARE(p.List->currentData().toString(), p.Device);
        }
        QCOMPARE(s.messages, QStringList());
        // No port up to COM5 is left for a ticket printer's second device.
        QVERIFY(pickDevice(d.cbPrinterDevice[0], "/dev/ttyUSB1"));
        // COM1 is set in the ini, COM2 and COM5 belong to ttyS1 and ttyS4, and COM3 and COM4 were
        // given to cable.A and ttyUSB0 above, so all five are taken.
        QCOMPARE(s.messages, QStringList{"None of COM1 to COM5 is free for the device /dev/ttyUSB1."});
        // The refused device leaves the printer on index 3, the COM4 it got before.
        QCOMPARE(d.rgPrinterPort->ItemIndex(), 3);

        // Nothing is written before OK.
        const QMap<int, QString> chosen{{3, cable.A}, {4, "/dev/ttyUSB0"}};
        // Only numbers newly given are held here. COM1 and COM7 were in the ini already, and ttyS1
        // needs no line because COM2 stands for it anyway.
        QCOMPARE(d.NewComPorts(), chosen);
        QCOMPARE(ComPortSettings(), (QMap<int, QString>{{1, "/dev/ttyACM0"}, {7, linked}}));
        // The stations end on COM1, COM3 and COM2 and the printer on COM4, so the close check
        // finds nothing shared.
        QVERIFY(d.FormCloseQuery());
        d.StoreSettings();
        // The new lines are added to the old ones; storing must not drop COM1 or COM7, though no
        // station uses COM7 any more.
        QCOMPARE(ComPortSettings(),
                 (QMap<int, QString>{{1, "/dev/ttyACM0"}, {3, cable.A}, {4, "/dev/ttyUSB0"}, {7, linked}}));
        // The last pick for each station counts: cable.A on COM3 for station 2 and ttyS1 on COM2
        // for station 3.
        QCOMPARE(int(GetU8(EventBuf, F::ReadoutPort2)), 3);
        QCOMPARE(int(GetU8(EventBuf, F::ReadoutPort3)), 2);

        // Station 2's driver opens the device through its COM number.
        driverReaches(GetU8(EventBuf, F::ReadoutPort2), cable.B);
    }

    // A device the system does not list (here a pty) is typed into the list:
    // it takes a COM number as a listed one does and shows in every list; a
    // path that is not there is refused with a message.
    void typedDevicePath()
    {
        test::OptSession s;
        test::TSocatPair cable(s.folders.root());
        if (!cable.Ready())
            QSKIP("socat is not installed");
        // The cable is left out of the devices found, so its path can only come in by typing.
        const QList<TSerialDevice> found = {{"/dev/ttyS1", "ttyS1", ""}};
        test::TScopedPort devices(DevicesPorts.SerialDevices, [&found] { return found; });
        s.newEvent();
        TFOptEvAdmin d(s.form.get());
        d.rgPort1->SetItemIndex(8);
        d.rgPort2->SetItemIndex(8);
        d.ShowDevices();
        // Types as a user does and ends with Return, which takes the text. The box is cleared
        // first, because the keys would otherwise add to the text already there.
        const auto type = [](QComboBox *list, const QString &text) {
            QLineEdit *edit = list->lineEdit();
            edit->clear();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
        type(d.cbStationDevice[0], cable.A);
        QCOMPARE(s.messages, QStringList());
        // The ini has no COM line and /dev/ttyS0 is not among the devices found, so COM1 is the
        // first free number.
        QCOMPARE(d.rgPort1->Items().value(d.rgPort1->ItemIndex()), QStringLiteral("COM1"));
        QCOMPARE(d.NewComPorts(), (QMap<int, QString>{{1, cable.A}}));
        QCOMPARE(d.cbStationDevice[0]->currentText(), cable.A);
        QVERIFY(d.cbStationDevice[1]->findData(cable.A) >= 0);

        // One full path that does not exist and one bare name without its folder: both are refused
        // in the same way.
        for (const QString &wrong : {QStringLiteral("/dev/ttyNOPE7"), QStringLiteral("ttyUSB0")}) {
            type(d.cbStationDevice[1], wrong);
            QCOMPARE(s.messages.value(0),
                     QStringLiteral("The device %1 was not found: type its path, for example /dev/ttyUSB0.").arg(wrong));
            // Emptied so that the next round reads its own message as the first one.
            s.messages.clear();
            QCOMPARE(d.rgPort2->Items().value(d.rgPort2->ItemIndex()), QStringLiteral("Not used"));
            // The refused text is taken out again, as the station still has no port to show a
            // device for.
            QCOMPARE(d.cbStationDevice[1]->currentText(), QString());
        }

        QVERIFY(d.FormCloseQuery());
        d.StoreSettings();
        QCOMPARE(ComPortSettings().value(1), cable.A);
        // The path was stored as COM1, and the driver opens that number with no other setting.
        driverReaches(GetU8(EventBuf, F::ReadoutPort1), cable.B);
    }

    // The help pages tell the user to pick (or type) a station's or ticket
    // printer's device in the list, not to write a COM line into the ini; a
    // plotter's port has no list.
    void helpPagesNameTheDeviceList()
    {
        int pages = 0;
        for (const char *language : {"html-en", "html-cz"}) {
            // Without a subfolder flag only the pages directly in the language folder are read.
            QDirIterator it(QStringLiteral(VESK_SOURCE_DIR "/data/") + QLatin1String(language), {QStringLiteral("*.htm")});
            while (it.hasNext()) {
                QFile page(it.next());
                QVERIFY(page.open(QIODevice::ReadOnly));
                // Counted before the plotter page is skipped, so the total is that of the pages
                // found.
                ++pages;
                if (page.fileName().endsWith(QLatin1String("Options_Plotter_driver.htm")))
                    continue;
                const QString text = QString::fromUtf8(page.readAll());
                // Catches an ini line such as COM3=/dev/ttyUSB0 in a page's text and names the
                // page in the failure.
                QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("COM\\d=/dev"))), qPrintable(page.fileName()));
            }
        }
        // Guards against a wrong folder: with no pages found the loop would check nothing and the
        // test would pass.
        QVERIFY(pages > 20);
    }

    // Switching a SPORTident event to EMIT in the open window must bring in the EMIT defaults at
    // once, but only at the switch: values the user sets afterwards stay.
    void emitOnASportidentEvent()
    {
        test::OptSession s;
        s.newEvent();
        SetU8(EventBuf, F::ElPunchType, 1);
        // The setting is in tenths, so this is 3.5; the 7.0 seen after the switch therefore comes
        // from the EMIT default and not from here.
        VeskConfig.SITimeOutPage = 35;
        TFOptEvAdmin d(s.form.get());
        d.SelectPage(eaoSportIdent);
        d.RefreshControls();
        // The baud rate choices depend on the punching system: two for SPORTident and four for
        // EMIT.
        QCOMPARE(d.rgBaudrate1->Items().size(), 2);
        d.chbCheckCheck->setChecked(true);
        d.rgElPunch->SetItemIndex(2);
        d.rgElPunchClick();
        QCOMPARE(d.seTimeOut->value(), 7.0);
        QVERIFY(!d.chbCheckCheck->isChecked() && !d.chbCheckStart->isChecked());
        QVERIFY(d.seFinishControl->isVisibleTo(&d));
        QCOMPARE(d.rgBaudrate1->Items().size(), 4);

        // What the user chooses survives a page change.
        d.rgBaudRate2->SetItemIndex(3);
        d.seTimeOut->setValue(2.5);
        d.SelectPage(eaoGeneral);
        d.SelectPage(eaoSportIdent);
        QCOMPARE(d.rgBaudRate2->ItemIndex(), 3);
        QCOMPARE(d.seTimeOut->value(), 2.5);

        d.chbReadFinish->setChecked(true);
        // With reading of the finish time on, EMIT needs a finish control code, and 30 is not
        // accepted as one, so the window refuses to close.
        d.seFinishControl->setValue(30);
        QVERIFY(!d.FormCloseQuery());
        QCOMPARE(s.messages, QStringList({"Read finish time is ON. Enter finish control code. (EMIT)"}));
    }

    // Stations 1 and 2 go to the user's ini as well, while station 3 is kept in the event and the
    // running configuration only.
    void okStoresStationsButNotTheThird()
    {
        test::OptSession s;
        s.newEvent();
        TFOptEvAdmin d(s.form.get());
        d.RefreshControls();
        d.rgPort1->SetItemIndex(2);
        d.rgPort2->SetItemIndex(5);
        d.rgPort3->SetItemIndex(7);
        d.rgBaudrate1->SetItemIndex(0);
        d.rgBaudRate3->SetItemIndex(1);
        d.seTimeOut->setValue(4.2);
        d.chbChip->setChecked(false);
        d.StoreSettings();
        QCOMPARE(GetU8(EventBuf, F::ReadoutPort3), 8);
        QCOMPARE(VeskConfig.SIPortStation3, 8);
        // All of the lower 31 bits are set except the one of value 64: 2147483647 less 64 is
        // 2147483583. Unchecking the chip column clears just that bit.
        QCOMPARE(GetU32(EventBuf, F::VisibleColumns), 2147483583u);
        const IniFile ini(UserIniPath());
        QCOMPARE(ini.ReadInteger("SPORTIDENT", "SIPortStation1", 0), 3);
        QCOMPARE(ini.ReadInteger("SPORTIDENT", "SIPortStation2", 0), 6);
        // The default 9 tells a stored 0 from a missing key, which a default of 0 would hide.
        QCOMPARE(ini.ReadInteger("SPORTIDENT", "SIBaudRateStation1", 9), 0);
        // The time-out of 4.2 is written as a whole number of tenths, 42.
        QCOMPARE(ini.ReadInteger("SPORTIDENT", "SITimeOutPage", 0), 42);
        QVERIFY(!ini.ValueExists("SPORTIDENT", "SIPortStation3"));
        QVERIFY(!ini.ValueExists("SPORTIDENT", "SIBaudRateStation3"));
    }

    void pagesAndCardCaption()
    {
        test::OptSession s;
        s.newEvent();
        // Pages 3 and 7 both open the SPORTident sheet, so a page number is not an index into the
        // tabs.
        const QList<QPair<int, QString>> pages{{1, "tsImport"}, {2, "tsGeneral"}, {3, "tsSportIdent"},
                                               {5, "tsFields"}, {7, "tsSportIdent"}};
        for (const auto &[page, name] : pages) {
            // Stays empty if the window never came up, so that the comparison below fails then
            // too.
            QString shown;
            showAndAct(page, [&shown](TFOptEvAdmin &d) {
                const QWidget *w = d.PageControl1->currentWidget();
                shown = w == d.tsImport ? "tsImport" : w == d.tsGeneral ? "tsGeneral" : w == d.tsSportIdent ? "tsSportIdent"
                    : w == d.tsFields ? "tsFields" : "?";
            });
            QCOMPARE(shown, name);
        }
        SetU8(EventBuf, F::ElPunchType, 2);
        // The window is only opened and cancelled; that is enough for the main form's card item to
        // take the caption of the event's punching system.
        showAndAct(2, [](TFOptEvAdmin &) {});
        auto *item = s.form->findChild<QAction *>(QStringLiteral("Viewcard1"));
        QVERIFY(item);
        QVERIFY2(item->text().contains(QStringLiteral("EMIT")), qPrintable(item->text()));
    }

    // On the import page the window is only a frame for the archive definitions: no OK button, and
    // even accept must not store a change made on another page.
    void importPageStoresNothing()
    {
        test::OptSession s;
        s.newEvent();
        const auto before = test::OptSession::eventBytes();
        showAndAct(eaoImport, [](TFOptEvAdmin &d) {
            QVERIFY(d.ArchiveDefinitionControl1->isVisible());
            QVERIFY(!d.BitBtn1->isVisible());
            QCOMPARE(d.btCancel->text(), QStringLiteral("Close"));
            // A change that would show in the event bytes if accepting the window stored its
            // settings here.
            d.seFeesNo->setValue(7);
            d.accept();
        });
        QVERIFY(test::OptSession::eventBytes() == before);
    }

    void feesAndStages()
    {
        test::OptSession s;
        s.newEvent();
        // Fee 5 lies beyond the three fees chosen below, so its name sits in a disabled box.
        SetText(EventBuf, F::FeeNames(5), 20, QStringLiteral("Parking"));
        TFOptEvAdmin d(s.form.get());
        d.RefreshControls();
        d.seFeesNo->setValue(3);
        // The fee boxes are indexed from 1, so with three fees 1 to 3 are enabled and 4 to 10 are
        // not.
        for (int i = 1; i <= 10; ++i) {
            QCOMPARE(d.edFee[size_t(i)]->isEnabled(), i <= 3);
            QCOMPARE(d.seFee[size_t(i)]->isEnabled(), i <= 3);
        }
        QCOMPARE(d.edFee[5]->text(), QStringLiteral("Parking"));
        // A new event offers no choice of stage for entries or cards, so both groups are disabled.
        QVERIFY(!d.rgEntryStage->isEnabled() && !d.rgCardStage->isEnabled());
        d.StoreSettings();
        // Fewer fees hide nothing for good: the name of a disabled fee is written back unchanged
        // and is there again when the number is raised.
        QCOMPARE(GetText(EventBuf, F::FeeNames(5), 20), QStringLiteral("Parking"));
    }

    void presetsAndLayouts()
    {
        test::OptSession s;
        s.newEvent();
        TFOptEvAdmin d(s.form.get());
        // Values unlikely to come from a preset, put into columns the presets may leave alone, so
        // that a later look shows which were overwritten.
        d.ColumnSpin("WREid0")->setValue(70);
        d.ColumnSpin("Country1")->setValue(80);
        d.ColumnSpin("RankPoints0")->setValue(90);
        d.btUniversal->click();
        QCOMPARE(pairOf(d, "Class"), QStringLiteral("1-10"));
        QCOMPARE(pairOf(d, "StartNum"), QStringLiteral("58-63"));
        QCOMPARE(pairOf(d, "ECard"), QStringLiteral("51-56"));
        // The universal preset leaves the WRE id and country columns as they were; the boxes not
        // set here still read 0.
        QCOMPARE(pairOf(d, "WREid"), QStringLiteral("70-0"));
        QCOMPARE(pairOf(d, "Country"), QStringLiteral("0-80"));
        // Set again so that the check of the second preset does not depend on what the first did
        // to this column.
        d.ColumnSpin("RankPoints0")->setValue(90);
        d.btReg->click();
        QCOMPARE(pairOf(d, "RankPoints"), QStringLiteral("90-0"));
        QCOMPARE(pairOf(d, "Name"), QStringLiteral("22-50"));

        const int listed = d.cbImport->count();
        d.cbImport->setEditText(QStringLiteral("X"));
        d.btSaveClick();
        d.btSaveClick();
        QCOMPARE(d.cbImport->count(), listed + 2);
        const QString file = GetFormatsFolder() + QStringLiteral("/X.IEF");
        const IniFile ini(file);
        // The saved section must have the layout keys in the same order, with no key missing or
        // added.
        QCOMPARE(ini.ReadSection("Columns"), LayoutColumnKeys());
        // 22 is the start of the name column that the second preset has just set.
        QCOMPARE(ini.ReadInteger("Columns", "Name0", 0), 22);

        // The start-number and start-sequence bytes lie crosswise in the record.
        d.ColumnSpin("StartNum0")->setValue(11);
        d.ColumnSpin("StartSeq1")->setValue(22);
        d.StoreSettings();
        // Byte 17 holds the first start-number column and byte 18 the second start-sequence
        // column. Copying the bytes in the order of the window's boxes would swap them.
        QCOMPARE(GetU8(EventBuf, F::ImportColumns(17)), 11);
        QCOMPARE(GetU8(EventBuf, F::ImportColumns(18)), 22);
        QCOMPARE(GetText(EventBuf, F::ImportLayoutName, 15), QStringLiteral("X"));

        s.messages.clear();
        // A name that leads out of the formats folder and an empty one: each is refused with a
        // message, writes no file and adds nothing to the list.
        for (const QString &bad : {QStringLiteral("../X"), QString()}) {
            d.cbImport->setEditText(bad);
            d.btSaveClick();
        }
        QCOMPARE(s.messages.size(), 2);
        QVERIFY(!QFile::exists(GetFormatsFolder() + QStringLiteral("/../X.IEF")));
        QCOMPARE(d.cbImport->count(), listed + 2);

        // Loading: a layout of another name from an event file is not followed.
        d.ColumnSpin("Name0")->setValue(1);
        d.LoadLayout(QStringLiteral("../X"));
        QCOMPARE(d.ColumnSpin("Name0")->value(), 1);
        d.LoadLayout(QStringLiteral("X"));
        QCOMPARE(d.ColumnSpin("Name0")->value(), 22);
    }
};

VESK_TEST(TestOptEvAdmin)
#include "tst_OptEvAdmin.moc"
