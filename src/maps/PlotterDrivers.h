#pragma once
// Plotter drivers: how long a plotter step is, what to send at the start and
// end of a plot, how the plotter is connected. One driver per ".PLT" file of
// 353 bytes (a 23-byte head and the 330-byte driver record); the built-in
// HPGL driver "DEFAULT" stands in whenever a file cannot be read.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

namespace vesk {

constexpr int PlotterDriverSize = 330;
constexpr int PlotterDriverFileSize = 353;
constexpr int PlotterDriverHeadSize = 23;
constexpr int SerialSettingsSize = 17;

// Serial line of a plotter. Baud rate, data bits, parity and stop bits are
// positions from 1 in the lists below; flow control 0 none, 1 hardware,
// 2 software (polling with the buffer query).
struct TSerialSettings {
    quint32 Port = 0;
    quint8 BaudRate = 14;
    quint8 DataBits = 5;
    quint8 Parity = 1;
    quint8 StopBits = 1;
    quint8 FlowControl = 0;
    std::array<quint8, 8> Reserved{};
};
// 110 .. 256000 by position 1..17; 0 for a position outside the list.
int BaudRateOfPosition(int position);
const QList<int> &BaudRates();
// 4 .. 8 by position 1..5; 0 outside.
int DataBitsOfPosition(int position);

enum TPlotterConnection : qint16 { pcLpt1 = 0, pcFile = 1, pcCom1 = 2, pcCom2 = 3 };

struct TPlotterDriver {
    QString Name;              // 8
    QString Description;       // 40
    double Step = 0;           // mm per plotter step
    QByteArray InitCodes;      // 40, raw bytes (escape characters included)
    quint16 CircleAngle = 0;   // shown and stored only
    QByteArray BufferQuery;    // 6
    QString ExternalName;      // 8: the output file of the File connection
    quint16 PenCount = 0;      // 0: no pen is ever selected
    QByteArray DoneCodes;      // 40
    TSerialSettings Serial;
    qint16 InitEveryPlot = 0;  // 1 before every plot, 0 only before the first
    qint16 Connection = pcLpt1;
    double Delay = 0;          // seconds before every move
    qint16 SerialControl = 0;  // shown and stored only
    QByteArray RotateCode;     // 6
    quint8 RotateFlag = 0;     // 1: rotate the drawing by 90 degrees
    QByteArray ForceMoveCode;  // 10
    bool UseForceMove = false;
    // The record as read: the reserved fields and the bytes behind short
    // strings go back into the file unchanged.
    std::array<quint8, PlotterDriverSize> Image{};
};

// The built-in HPGL driver.
TPlotterDriver BuiltInPlotterDriver();
// The driver the output layer uses; the built-in one at start-up.
extern TPlotterDriver CurrentPlotterDriver;

// The 330-byte record and back. Decoding never reads past the record: a
// damaged length byte is taken as the field's maximum.
std::array<quint8, PlotterDriverSize> EncodePlotterDriver(const TPlotterDriver &driver);
TPlotterDriver DecodePlotterDriver(const quint8 *record);
// The whole 353-byte file: 102, "Define plotter file", the record.
QByteArray PlotterDriverFileBytes(const TPlotterDriver &driver);

// A driver name as a file name: the base name without a folder or extension;
// empty for a name with a folder separator, "..", or control characters.
QString PlotterDriverFileBase(const QString &name);
// The file of a driver: the user's own drivers folder first, then the
// installed Drivers folder; empty when neither has it.
QString FindPlotterDriverFile(const QString &name);

// Current driver := the driver of that name, or the built-in driver when the
// file is missing, shorter than 353 bytes or unreadable.
void LoadPlotterDriver(const QString &name);
// Writes "<name>.PLT" into the user's drivers folder. On success the driver
// becomes the current driver and "Driver has been saved" is shown; a name
// that cannot be created gives "Invalid name" and changes nothing.
bool SaveDriverFile(const QString &name, const TPlotterDriver &driver);
// Names without extension of the drivers in both folders, sorted, each once.
QStringList ListPlotterDrivers();

// "27 46" for escape and full stop.
QString CodesToText(const QByteArray &codes);
// Every run of digits is one character code; anything else separates runs.
// Numbers above 255 stand for no character and are left out.
QByteArray TextToCodes(const QString &text);

} // namespace vesk
