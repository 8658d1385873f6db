/*
 * Carries a plot's bytes to one of three places held in file-scope state: an output file, LPT1 or
 * a single serial port. OpenDeviceOutput picks the place from the current output device and
 * CurrentPlotterDriver; the bytes then go out through WriteDeviceOutputFile or WriteDevicePort,
 * and CloseDeviceOutput ends the output. Serial input arrives by signal in TMyComm::MyReceive,
 * which gathers it in g_receive for ReadDeviceReply and for the free-space question in
 * WriteDevicePort. CloseDeviceOutput looks up the driver's connection again, so the driver has to
 * stay the same between opening and closing.
 */
#include "maps/DevicePorts.h"
#include "foundation/WholeFiles.h"

#include "devices/ComPorts.h"
#include "devices/TicketPorts.h"
#include "foundation/DebugLog.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "devices/DevicesPorts.h"
#include "maps/MapOutputDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <memory>
#include <utility>

namespace vesk {

namespace {

// The serial port of a plot, with its own receive, error and line-error
// handling.
class TMyComm : public QSerialPort {
public:
    TMyComm(const QString &device, int flowControl, const QByteArray &bufferQuery)
        : FlowControl(flowControl), BufferQuery(bufferQuery)
    {
        setPortName(device);
        connect(this, &QSerialPort::readyRead, this, [this] { MyReceive(); });
        connect(this, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { ComPortError(e); });
    }
    void MyReceive();
    void ComPortError(QSerialPort::SerialPortError error);
    // Takes the counts at opening as the baseline, so that only errors counted later are reported.
    // It needs the handle of an open port, hence the call after open() in OpenDevicePort.
    void StartLineErrorWatch() { m_haveCounts = DevicesPorts.ReadLineErrorCounts(int(handle()), m_counts); }

    // 1 is the hardware handshake, 2 the buffer query made in WriteDevicePort; other values mean
    // no flow control.
    int FlowControl = 0;
    QByteArray BufferQuery;

private:
    // The counts of the last successful read; valid only once m_haveCounts is set.
    TLineErrorCounts m_counts;
    bool m_haveCounts = false;
    bool m_reporting = false;
};

// Owns the serial port and is set only after open() succeeded; COM1 and COM2 share it.
std::unique_ptr<TMyComm> g_comm;
bool g_lptOpen = false;
QByteArray g_receive;

std::unique_ptr<QFile> g_output;
// The first failure of the output file's writes.
QString g_outputError;

// Stores the bytes first, then compares the line error counts with the last ones. Without a
// baseline the first successful read gives 0 bits and merely sets one.
void TMyComm::MyReceive()
{
    g_receive += readAll();
    // The error boxes let events run, which can bring this method in again; such a call only
    // collects bytes, so no second series of boxes starts on top of the first.
    if (m_reporting)
        return;
    TLineErrorCounts now;
    if (!DevicesPorts.ReadLineErrorCounts(int(handle()), now))
        return;
    const unsigned bits = m_haveCounts ? LineErrorBits(m_counts, now) : 0;
    // Stored before the boxes open, so the same errors are not reported again with the next data.
    m_counts = now;
    m_haveCounts = true;
    if (bits) {
        m_reporting = true;
        ReportDeviceLineErrors(bits);
        m_reporting = false;
    }
}

void TMyComm::ComPortError(QSerialPort::SerialPortError error)
{
    // clearError() below signals NoError to this same handler; without this test it would come
    // back as another error box.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    // Put together before clearError(), which resets errorString().
    const QString text = QStringLiteral("Error %1: %2").arg(int(error)).arg(errorString());
    WriteLog(portName() + QLatin1Char(' ') + text, 1);
    clearError();
    MyMessageDlg(QString(), text, mtError, mbOK);
}

// The leading number of a plotter's answer; 0 for a text that is none.
int AnswerNumber(const QByteArray &answer)
{
    const QByteArray t = answer.trimmed();
    int n = 0, i = 0;
    // Nine digits at most keep n below 1,000,000,000, within an int. "1024" gives 1024, "80 free"
    // gives 80 and "-5" gives 0.
    while (i < t.size() && i < 9 && t.at(i) >= '0' && t.at(i) <= '9')
        n = n * 10 + (t.at(i++) - '0');
    return n;
}

// -1 stands for no port, as with the File connection. LPT1 is 0, so callers have to test for >= 0,
// not for non-zero.
int KindOfConnection(int connection)
{
    return connection == pcCom1 ? dpkCom1 : connection == pcCom2 ? dpkCom2 : connection == pcLpt1 ? dpkLpt1 : -1;
}

// The output file name: the driver's external name lies in the export
// folder, whatever folder it names.
QString ChooseOutputName(const QString &given, bool dxf)
{
    QString name = given;
    if (!dxf && !CurrentPlotterDriver.ExternalName.trimmed().isEmpty()) {
        // Backslashes become slashes first, so that fileName() cuts a Windows path on other
        // platforms too: "C:\PLOT\OUT.TXP" becomes OUT.TXP in the export folder. A name ending in
        // a slash leaves an empty file name, and the given name is used instead.
        const QString file = QFileInfo(CurrentPlotterDriver.ExternalName.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (!file.isEmpty() && file != QLatin1String(".."))
            name = GetExportFolder() + QLatin1Char('/') + file;
    }
    if (!name.isEmpty())
        return name;
    TFileDialogRequest request;
    request.title = GetLangText(QStringLiteral("Výstupní soubor"), QStringLiteral("Output file"));
    request.filter = dxf ? QStringLiteral("DXF |*.DXF") : QStringLiteral("Plotter export|*.TXP");
    request.folder = GetExportFolder();
    request.save = true;
    QString chosen;
    if (!RunFileDialog(request, chosen) || chosen.isEmpty())
        return {};
    // The suffix is added before CheckOverwrite, so the question concerns the file that will be
    // written: "plan" is checked as "plan.TXP". Only a name picked in the dialog gets this
    // question.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += dxf ? QStringLiteral(".DXF") : QStringLiteral(".TXP");
    return CheckOverwrite(chosen) ? chosen : QString();
}

} // namespace

bool OpenDeviceOutput(const QString &name)
{
    const int device = CurrentOutputDevice();
    const bool dxf = device == OutputDeviceDxf;
    if (dxf || CurrentPlotterDriver.Connection == pcFile) {
        // A file already open is kept and written on, whatever name is passed now.
        if (g_output)
            return true;
        const QString file = ChooseOutputName(name, dxf);
        if (file.isEmpty())
            return false;
        auto out = std::make_unique<QFile>(file);
        if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            MyMessageDlg(QString(), GetLangText(QStringLiteral("Soubor %1 nelze vytvořit: %2"), QStringLiteral("Cannot create the file %1: %2")).arg(file, out->errorString()),
                         mtError, mbOK);
            return false;
        }
        g_output = std::move(out);
        g_outputError.clear();
        return true;
    }
    // The result is true even when the port did not open; WriteDevicePort then drops the texts.
    const int kind = KindOfConnection(CurrentPlotterDriver.Connection);
    if (kind >= 0)
        OpenDevicePort(TDevicePortKind(kind), CurrentPlotterDriver.Serial, CurrentPlotterDriver.BufferQuery);
    return true;
}

void CloseDeviceOutput()
{
    if (g_output) {
        // Each check runs only while g_outputError is empty, so the first failure is the one kept.
        if (g_outputError.isEmpty() && !g_output->flush())
            g_outputError = g_output->fileName() + QStringLiteral(": ") + FileErrorCause(*g_output);
        g_output->close();
        if (g_outputError.isEmpty() && g_output->error() != QFileDevice::NoError)
            g_outputError = g_output->fileName() + QStringLiteral(": ") + g_output->errorString();
        // A short file in the chosen place would pass for the output.
        if (!g_outputError.isEmpty())
            g_output->remove();
        g_output.reset();
    }
    const int kind = KindOfConnection(CurrentPlotterDriver.Connection);
    if (kind >= 0)
        CloseDevicePort(TDevicePortKind(kind));
}

bool DeviceOutputFileOpen() { return bool(g_output); }

QString DeviceOutputFileName() { return g_output ? g_output->fileName() : QString(); }

bool WriteDeviceOutputFile(const QByteArray &bytes)
{
    if (!g_output || !g_outputError.isEmpty())
        return false;
    // A short write counts as a failure too.
    if (g_output->write(bytes) == bytes.size() && g_output->flush())
        return true;
    g_outputError = g_output->fileName() + QStringLiteral(": ") + FileErrorCause(*g_output);
    return false;
}

QString TakeDeviceOutputError() { return std::exchange(g_outputError, QString()); }

void OpenDevicePort(TDevicePortKind kind, const TSerialSettings &settings, const QByteArray &bufferQuery)
{
    if (kind == dpkLpt1) {
        // Only a port that exists is opened; a plot without it writes nothing.
        if (g_lptOpen)
            CloseDevicePort(dpkLpt1);
        g_lptOpen = QFile::exists(DevicePortPath(0)) && OpenDevicePort(0);
        return;
    }
    if (kind != dpkCom1 && kind != dpkCom2)
        return;
    // One serial port at a time.
    g_comm.reset();
    auto comm = std::make_unique<TMyComm>(SerialDevicePath(kind == dpkCom1 ? 1 : 2), settings.FlowControl, bufferQuery);
    // QSerialPort keeps settings made before open() and applies them once it succeeds. A baud rate
    // of 0 or fewer than 5 data bits leaves its defaults, 9600 baud and 8 bits.
    if (const int baud = BaudRateOfPosition(settings.BaudRate))
        comm->setBaudRate(baud);
    if (const int bits = DataBitsOfPosition(settings.DataBits); bits >= 5)
        comm->setDataBits(QSerialPort::DataBits(bits));
    comm->setParity(settings.Parity == 2 ? QSerialPort::OddParity : settings.Parity == 3 ? QSerialPort::EvenParity : QSerialPort::NoParity);
    comm->setStopBits(settings.StopBits == 2 ? QSerialPort::OneAndHalfStop
                      : settings.StopBits == 3 ? QSerialPort::TwoStop
                                               : QSerialPort::OneStop);
    // FlowControl 2 also opens without flow control: the waiting is done by question and answer in
    // WriteDevicePort.
    comm->setFlowControl(settings.FlowControl == 1 ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    if (!comm->open(QIODevice::ReadWrite))
        return; // the error box came from the port
    // DTR can be set only on an open port.
    if (settings.FlowControl == 1)
        comm->setDataTerminalReady(true);
    comm->StartLineErrorWatch();
    g_comm = std::move(comm);
}

void CloseDevicePort(TDevicePortKind kind)
{
    if (kind == dpkLpt1) {
        // The int argument picks the overload that takes a port number; passing kind would call
        // this function again without end.
        if (g_lptOpen)
            CloseDevicePort(0);
        g_lptOpen = false;
        return;
    }
    if (g_comm) {
        g_comm->close();
        g_comm.reset();
    }
}

bool DevicePortIsOpen(TDevicePortKind kind)
{
    // Both COM kinds answer for the one serial port, whichever of the two it was opened as.
    return kind == dpkLpt1 ? g_lptOpen : g_comm && g_comm->isOpen();
}

void WriteDevicePort(TDevicePortKind kind, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    if (kind == dpkLpt1) {
        if (g_lptOpen && WriteDevicePort(0, text) != text.size())
            WriteLog(QStringLiteral("LPT1: write failed"), 1);
        return;
    }
    if ((kind != dpkCom1 && kind != dpkCom2) || !g_comm || !g_comm->isOpen())
        return;
    if (g_comm->FlowControl == 2 && !g_comm->BufferQuery.isEmpty()) {
        // The plotter answers its free buffer space: wait while it has too
        // little room for the text, asking again each time; a plotter that
        // does not answer holds nothing up.
        const int need = int(qMin<qsizetype>(text.size(), 80));
        // At most 11 questions of 0.1 s each, about 1.1 s, then the text is sent anyway. A
        // 200-byte text asks for 80 free bytes: the answer "64" brings another question, "128"
        // ends the wait. Events run meanwhile and may close the port, hence the tests of g_comm
        // here and after the loop.
        for (int round = 0; round < 11 && g_comm; ++round) {
            // Emptied before the question, so that older bytes are not taken for the answer.
            g_receive.clear();
            g_comm->write(g_comm->BufferQuery);
            g_comm->flush();
            WaitSeconds(0.1);
            const QByteArray answer = std::exchange(g_receive, QByteArray());
            if (answer.trimmed().isEmpty() || AnswerNumber(answer) >= need)
                break;
        }
        if (!g_comm || !g_comm->isOpen())
            return;
    }
    g_comm->write(text);
    g_comm->flush();
}

// Bytes that came in before the call are returned as well, since the buffer is not emptied first.
void ReadDeviceReply(TDevicePortKind, QByteArray &reply, double seconds)
{
    WaitSeconds(seconds);
    reply = std::exchange(g_receive, QByteArray());
}

void ReportDeviceLineErrors(unsigned bits)
{
    static const QString prefix = QStringLiteral("ComPort - ");
    // With bits = 5 (binary 101) the texts of bits 0 and 2 are logged and shown, one box after the
    // other.
    for (int bit = 0; bit < 11; ++bit) {
        if (!(bits & (1u << bit)))
            continue;
        QString text = LineErrorText(bit);
        if (text.startsWith(prefix))
            text = text.mid(prefix.size());
        WriteLog(QStringLiteral("Plotter port: ") + text, 1);
        MyMessageDlg(QString(), text, mtError, mbOK);
    }
}

void CloseAllDevicePorts()
{
    CloseDevicePort(dpkLpt1);
    // Destroying the objects closes the port and the file.
    g_comm.reset();
    g_output.reset();
    g_receive.clear();
}

} // namespace vesk
