/*
 * Sets widgets and clicks buttons on three dialogs, then checks the records, globals and files
 * they leave. The driver editor works through two globals, AppConfig.DriverName and
 * CurrentPlotterDriver, so init resets both before a test. The serial dialog is shown from a
 * settings record and stored back into it. The conversion dialog gets its file name from a
 * replaced file-dialog routine, so the test decides what the user "picks".
 */
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"

#include "foundation/AppConfig.h"
#include "foundation/Desktop.h"
#include "foundation/Folders.h"
#include "maps/ui/PlotrDef.h"
#include "maps/ui/PrnToBmp.h"
#include "maps/ui/SerPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// The plotter driver editor, its serial settings and the printer-file
// conversion dialog, driven through their controls.
class TestPlotterDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        AppConfig.DriverName.clear();
        CurrentPlotterDriver = BuiltInPlotterDriver();
    }
    void cleanup()
    {
        AppConfig.DriverName.clear();
        m_folders.reset();
    }

    // Open on the default driver, edit a command, save under a new name and
    // make it the default.
    void driverEditor()
    {
        MessageRecorder boxes;
        TPlotterDriver hp = BuiltInPlotterDriver();
        hp.Name = "HP";
        hp.Connection = pcCom1;
        // A code, not a speed: serialSettings shows that 7 is stored for 9600.
        hp.Serial.BaudRate = 7;
        QVERIFY(SaveDriverFile("HP", hp));
        // The driver file and the default name must be in place before the form is constructed,
        // since it opens on them.
        AppConfig.DriverName = "HP";

        TFPlotrDef form;
        QCOMPARE(form.cbName->currentText(), QString("HP"));
        QCOMPARE(form.lbDefault->text(), QString("HP"));
        // The edit holds decimal codes and the label the same bytes as text: 27 is Esc, shown as
        // ^[, 46 is the dot and 66 is B.
        QCOMPARE(form.edBuffer->text(), QString("27 46 66"));
        QCOMPARE(form.lbBuffer->text(), QString("^[.B"));
        QCOMPARE(form.seStep->text(), QString("0.0249"));
        QVERIFY(form.btComm->isEnabled());
        QVERIFY(!form.edMovePen->isEnabled());
        form.rgConnect->SetItemIndex(pcFile);
        // The test emits the click itself, because the enabling of btComm is checked as a reaction
        // to ItemClicked.
        emit form.rgConnect->ItemClicked(pcFile);
        QVERIFY(!form.btComm->isEnabled());

        // Comma and semicolon both separate codes: 80 is P, 85 is U and 59 is the semicolon.
        form.edDone->setText("80,85;59");
        QCOMPARE(form.lbDone->text(), QString("PU;"));
        // "abc" is no number and 1e400 is beyond the range of a double; saving turns both into 0.
        form.seStep->setText("abc");
        form.seDelay->setText("1e400");
        form.chbUseMovePen->setChecked(true);
        QVERIFY(form.edMovePen->isEnabled());
        form.meName->setText("PLOT2");
        QTest::mouseClick(form.btSave, Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), QString("Driver has been saved"));
        QCOMPARE(form.cbName->currentText(), QString("PLOT2"));
        QCOMPARE(CurrentPlotterDriver.DoneCodes, QByteArray("PU;"));
        QCOMPARE(CurrentPlotterDriver.Step, 0.0);
        QCOMPARE(CurrentPlotterDriver.Delay, 0.0);
        QCOMPARE(CurrentPlotterDriver.Connection, qint16(pcFile));
        // The serial settings of HP go along into PLOT2 although it now prints to a file.
        QCOMPARE(CurrentPlotterDriver.Serial.BaudRate, quint8(7));

        QTest::mouseClick(form.btDefault, Qt::LeftButton);
        QCOMPARE(AppConfig.DriverName, QString("PLOT2"));
        QCOMPARE(form.lbDefault->text(), QString("PLOT2"));

        // Picking a driver in the list shows it.
        form.cbName->setCurrentText("HP");
        QCOMPARE(form.meName->text(), QString("HP"));
        // HP still has its COM port, so saving under the new name left the old driver as it was.
        QCOMPARE(form.rgConnect->ItemIndex(), int(pcCom1));
        QCOMPARE(CurrentPlotterDriver.Name, QString("HP"));
    }

    void serialSettings()
    {
        TSerialSettings s;
        TFSerPort form;
        form.ShowSettings(2, s);
        QVERIFY(!form.cbPort->isEnabled());
        QCOMPARE(form.cbPort->currentText(), QString("COM 2"));
        QCOMPARE(form.cbBaud->currentText(), QString("57600"));
        QCOMPARE(form.cbDataBits->currentText(), QString("8"));
        form.cbBaud->setCurrentText("9600");
        // Index 2 is stored as 3 for parity and stop bits, but as 2 for flow control.
        form.cbParity->setCurrentIndex(2);
        form.cbStopBits->setCurrentIndex(2);
        form.cbFlow->setCurrentIndex(2);
        form.StoreSettings(s);
        QCOMPARE(s.Port, 2u);
        QCOMPARE(s.BaudRate, quint8(7));
        QCOMPARE(s.Parity, quint8(3));
        QCOMPARE(s.StopBits, quint8(3));
        QCOMPARE(s.FlowControl, quint8(2));
    }

    // Find a file, convert it, and say what cannot be converted.
    void printToBmp()
    {
        MessageRecorder boxes;
        int beeps = 0;
        const BeepRoutine oldBeep = SetBeepRoutine([&beeps] { ++beeps; });
        QString offered = m_folders->writeFile("bad.prn", "no graphics");
        QString filter;
        // Captures offered by reference, so giving it a new path later changes the next answer.
        const FileDialogRunner old = SetFileDialogRunner([&](const TFileDialogRequest &r, QString &file) {
            filter = r.filter;
            file = offered;
            return true;
        });
        TFPrnToBmp form;
        QVERIFY(!form.btOK->isEnabled());
        QVERIFY(!form.Edit1->isEnabled());
        QCOMPARE(form.seDPI->value(), 180);
        QTest::mouseClick(form.btFind, Qt::LeftButton);
        QCOMPARE(filter, QString("Epson printer file (*.*)|*.*"));
        QCOMPARE(form.Edit1->text(), offered);
        QVERIFY(form.btOK->isEnabled());
        QCOMPARE(form.btOK->text(), QString("Finish"));
        QTest::mouseClick(form.btOK, Qt::LeftButton);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown[0].type, mtError);
        QCOMPARE(form.result(), 0);

        // The length is given because the data holds a zero byte: three sequences of 6 bytes make
        // 18.
        offered = m_folders->writeFile("laser.prn", QByteArray("\x1b*b1V\x80\x1b*b1V\x00\x1b*b1W\x80", 18));
        QTest::mouseClick(form.btFind, Qt::LeftButton);
        form.rgType->SetItemIndex(1);
        form.rgColors->SetItemIndex(1);
        QTest::mouseClick(form.btOK, Qt::LeftButton);
        QCOMPARE(form.result(), int(mrOk));
        QCOMPARE(beeps, 1);
        QFile bmp(m_folders->root() + "/laser.BMP");
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        const QByteArray bytes = bmp.readAll();
        // 14 bytes of file header, 40 of info header and 16 colours of 4 bytes make 118; one row
        // of 8 dots at 4 bits adds 4.
        QCOMPARE(bytes.size(), 118 + 4);
        QCOMPARE(quint8(bytes[118]), quint8(0xAF)); // lime, then white
        SetFileDialogRunner(old);
        SetBeepRoutine(oldBeep);
    }
};

VESK_TEST(TestPlotterDialogs)
#include "tst_PlotterDialogs.moc"
