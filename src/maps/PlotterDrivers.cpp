/*
 * Turns plotter drivers from files into TPlotterDriver values and back, and holds the one in use
 * in CurrentPlotterDriver. Loading goes from a name to a base name, to a file in one of two
 * folders, to the bytes, to DecodePlotterDriver; any failure on the way puts the built-in driver
 * in its place. Saving runs the other way through EncodePlotterDriver and makes the driver current
 * only after the file is written. The Image member ties both directions together: encoding starts
 * from it and lays the known fields over it, so bytes that no field covers survive a round trip.
 */
#include "maps/PlotterDrivers.h"

#include "datastore/RecordFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace vesk {

namespace {

// Offsets in the driver record.
namespace PD {
// Each byte string takes a length byte plus its maximum, so the offsets follow from the sizes:
// InitCodes at 80 with 40 codes ends where CircleAngle begins, 80 + 1 + 40 = 121. Moving one
// offset breaks every existing driver file.
constexpr int Name = 0;
constexpr int Description = 9;
constexpr int Step = 50;
constexpr int Reserved56 = 56;
constexpr int InitCodes = 80;
constexpr int CircleAngle = 121;
constexpr int Reserved123 = 123;
constexpr int Reserved125 = 125;
constexpr int BufferQuery = 132;
constexpr int Reserved139 = 139;
constexpr int ExternalName = 170;
constexpr int PenCount = 179;
constexpr int DoneCodes = 181;
constexpr int Serial = 222;
constexpr int InitEveryPlot = 239;
constexpr int Connection = 241;
constexpr int Delay = 243;
constexpr int SerialControl = 249;
constexpr int RotateCode = 251;
constexpr int RotateFlag = 258;
constexpr int ForceMoveCode = 259;
constexpr int UseForceMove = 270;
} // namespace PD

constexpr quint16 FileMark = 102;
const char FileTitle[] = "Define plotter file";

// The length byte comes first and is capped: a stored 200 with maxLen 40 yields 40 bytes. The
// result is a copy and does not depend on rec afterwards.
QByteArray GetBytes(const quint8 *rec, int off, int maxLen)
{
    const int len = qMin(int(rec[off]), maxLen);
    return QByteArray(reinterpret_cast<const char *>(rec + off + 1), len);
}

// Longer input is cut to maxLen. Bytes behind a shorter string are left as they were in rec, so a
// field rewritten with the same value does not disturb them.
void SetBytes(quint8 *rec, int off, int maxLen, const QByteArray &bytes)
{
    const QByteArray cut = bytes.left(maxLen);
    rec[off] = quint8(cut.size());
    std::memcpy(rec + off + 1, cut.constData(), size_t(cut.size()));
}

// Serial settings stored as the driver record holds them.
void PutSerial(quint8 *rec, int off, const TSerialSettings &s)
{
    // The fields take 4 + 5 + 8 = 17 bytes, from 222 up to InitEveryPlot at 239. GetSerial reads
    // the same offsets, so the two must change together.
    SetU32(rec, off, s.Port);
    rec[off + 4] = s.BaudRate;
    rec[off + 5] = s.DataBits;
    rec[off + 6] = s.Parity;
    rec[off + 7] = s.StopBits;
    rec[off + 8] = s.FlowControl;
    std::memcpy(rec + off + 9, s.Reserved.data(), s.Reserved.size());
}

// Starts from the defaults of TSerialSettings but overwrites each field, positions outside the
// lists included; BaudRateOfPosition and DataBitsOfPosition answer those with 0.
TSerialSettings GetSerial(const quint8 *rec, int off)
{
    TSerialSettings s;
    s.Port = GetU32(rec, off);
    s.BaudRate = rec[off + 4];
    s.DataBits = rec[off + 5];
    s.Parity = rec[off + 6];
    s.StopBits = rec[off + 7];
    s.FlowControl = rec[off + 8];
    std::memcpy(s.Reserved.data(), rec + off + 9, s.Reserved.size());
    return s;
}

// Where the user's drivers go; the installed folder is read only.
QString UserDriverPath(const QString &base) { return GetUserDriversFolder() + QLatin1Char('/') + base + QStringLiteral(".PLT"); }

// The file of that base name in a folder, whatever the case of its name.
QString FileInFolder(const QString &folder, const QString &base)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // QDir name filters ignore case unless QDir::CaseSensitive is set, so "hp7475.plt" is found
    // for "HP7475" even where the file system tells them apart.
    const QStringList hits = dir.entryList({base + QStringLiteral(".PLT")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    if (hits.isEmpty())
        return {};
    // Where several spellings exist side by side, the exact one wins; otherwise the first in name
    // order is taken.
    for (const QString &hit : hits)
        if (hit == base + QStringLiteral(".PLT"))
            return dir.filePath(hit);
    return dir.filePath(hits.first());
}

} // namespace

// Filled during static initialisation, so an initialiser in another source file cannot count on it
// being ready.
TPlotterDriver CurrentPlotterDriver = BuiltInPlotterDriver();

// Driver files store the position in this list, not the rate. Inserting or reordering entries
// would change the speed of every saved driver; the default position 14 is 57600.
const QList<int> &BaudRates()
{
    static const QList<int> rates{110,   300,   600,   1200,  2400,  4800,   9600,   10400, 14400,
                                  19200, 28800, 38400, 56000, 57600, 115200, 128000, 256000};
    return rates;
}

// Positions count from 1, the list from 0: position 7 reads index 6, which is 9600.
int BaudRateOfPosition(int position)
{
    return position >= 1 && position <= BaudRates().size() ? BaudRates().at(position - 1) : 0;
}

// The bit counts are consecutive, so position 5 gives 5 + 3 = 8 data bits without a list.
int DataBitsOfPosition(int position) { return position >= 1 && position <= 5 ? position + 3 : 0; }

// Fills the named fields first, then writes the reserved ones straight into Image, and encodes
// last so that Image agrees with the fields.
TPlotterDriver BuiltInPlotterDriver()
{
    static const quint8 init[] = {27, 46, 40, 59, 27, 46, 73, 56, 49, 59, 59, 49, 55, 58, 27, 46, 78, 59,
                                  49, 57, 58, 73, 78, 59, 82, 79, 57, 48, 59, 73, 80, 59, 73, 87, 59};
    TPlotterDriver d;
    d.Name = QStringLiteral("DEFAULT");
    d.Description = QStringLiteral("defined in program (HPGL) ");
    d.Step = 0.0249;
    // The size is passed because the array has no terminating zero; its 35 codes fit the 40 of the
    // record field.
    d.InitCodes = QByteArray(reinterpret_cast<const char *>(init), sizeof init);
    d.CircleAngle = 10;
    d.BufferQuery = QByteArray("\x1b.B");
    d.Serial = TSerialSettings{};
    d.InitEveryPlot = 1;
    d.Connection = pcLpt1;
    d.RotateCode = QByteArray("RO90;");
    // The reserved fields as the built-in driver has always written them.
    quint8 *img = d.Image.data();
    const double reals[4] = {306, 397, 10306, 15597};
    // The four reals land at 56, 62, 68 and 74 and end right before InitCodes at 80.
    for (int i = 0; i < 4; ++i)
        SetReal(img, PD::Reserved56 + 6 * i, reals[i]);
    SetU16(img, PD::Reserved123, 3);
    SetBytes(img, PD::Reserved125, 6, QByteArray("OA"));
    SetReal(img, PD::Reserved139 + 2, 10);
    img[PD::Reserved139 + 8] = 1;
    // Has to stay the last step: encoding starts from d.Image, so the reserved values above are
    // kept, and a field set after this line would be missing from the image.
    d.Image = EncodePlotterDriver(d);
    return d;
}

// Works on a copy of d.Image and overlays the fields; the driver passed in is not changed. Strings
// and codes longer than their field are cut, so the record can hold less than the struct.
std::array<quint8, PlotterDriverSize> EncodePlotterDriver(const TPlotterDriver &d)
{
    std::array<quint8, PlotterDriverSize> rec = d.Image;
    quint8 *r = rec.data();
    SetText(r, PD::Name, 8, d.Name);
    SetText(r, PD::Description, 40, d.Description);
    SetReal(r, PD::Step, d.Step);
    SetBytes(r, PD::InitCodes, 40, d.InitCodes);
    SetU16(r, PD::CircleAngle, d.CircleAngle);
    SetBytes(r, PD::BufferQuery, 6, d.BufferQuery);
    SetText(r, PD::ExternalName, 8, d.ExternalName);
    SetU16(r, PD::PenCount, d.PenCount);
    SetBytes(r, PD::DoneCodes, 40, d.DoneCodes);
    PutSerial(r, PD::Serial, d.Serial);
    SetI16(r, PD::InitEveryPlot, d.InitEveryPlot);
    SetI16(r, PD::Connection, d.Connection);
    SetReal(r, PD::Delay, d.Delay);
    SetI16(r, PD::SerialControl, d.SerialControl);
    SetBytes(r, PD::RotateCode, 6, d.RotateCode);
    r[PD::RotateFlag] = d.RotateFlag;
    SetBytes(r, PD::ForceMoveCode, 10, d.ForceMoveCode);
    // A boolean byte other than 0 or 1 stays as it was read.
    if (bool(r[PD::UseForceMove]) != d.UseForceMove)
        r[PD::UseForceMove] = d.UseForceMove ? 1 : 0;
    return rec;
}

// The caller must supply 330 readable bytes. The raw record is kept in Image before the fields are
// taken out, which is what EncodePlotterDriver later builds on.
TPlotterDriver DecodePlotterDriver(const quint8 *r)
{
    TPlotterDriver d;
    std::memcpy(d.Image.data(), r, d.Image.size());
    d.Name = GetText(r, PD::Name, 8);
    d.Description = GetText(r, PD::Description, 40);
    d.Step = GetReal(r, PD::Step);
    d.InitCodes = GetBytes(r, PD::InitCodes, 40);
    d.CircleAngle = GetU16(r, PD::CircleAngle);
    d.BufferQuery = GetBytes(r, PD::BufferQuery, 6);
    d.ExternalName = GetText(r, PD::ExternalName, 8);
    d.PenCount = GetU16(r, PD::PenCount);
    d.DoneCodes = GetBytes(r, PD::DoneCodes, 40);
    d.Serial = GetSerial(r, PD::Serial);
    d.InitEveryPlot = GetI16(r, PD::InitEveryPlot);
    d.Connection = GetI16(r, PD::Connection);
    d.Delay = GetReal(r, PD::Delay);
    d.SerialControl = GetI16(r, PD::SerialControl);
    d.RotateCode = GetBytes(r, PD::RotateCode, 6);
    d.RotateFlag = r[PD::RotateFlag];
    d.ForceMoveCode = GetBytes(r, PD::ForceMoveCode, 10);
    d.UseForceMove = r[PD::UseForceMove] != 0;
    return d;
}

// The head is a 2-byte mark, a length byte and room for 20 title characters, 2 + 1 + 20 = 23,
// where the record starts. The title has 19 characters, so the last head byte stays zero.
QByteArray PlotterDriverFileBytes(const TPlotterDriver &driver)
{
    QByteArray bytes(PlotterDriverFileSize, '\0');
    auto *b = reinterpret_cast<quint8 *>(bytes.data());
    SetU16(b, 0, FileMark);
    SetBytes(b, 2, 20, QByteArray(FileTitle));
    const auto rec = EncodePlotterDriver(driver);
    std::memcpy(b + PlotterDriverHeadSize, rec.data(), rec.size());
    return bytes;
}

QString PlotterDriverFileBase(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A name with any of these could lead out of the drivers folder. Finding and saving both pass
    // through here, so they accept the same names.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\'))
        || trimmed.contains(QLatin1String("..")) || trimmed.contains(QLatin1Char(':')))
        return {};
    for (const QChar c : trimmed)
        if (c.unicode() < 32 || c == QLatin1Char('*') || c == QLatin1Char('?'))
            return {};
    // "HP7475.TXT" names the driver "HP7475".
    const int dot = trimmed.lastIndexOf(QLatin1Char('.'));
    // Only the last full stop counts, so "A.B.PLT" becomes "A.B". With dot > 0 a name whose only
    // full stop comes first stays whole instead of becoming empty.
    return dot > 0 ? trimmed.left(dot) : trimmed;
}

// The user's folder is asked first, so a driver saved there hides an installed one of the same
// name.
QString FindPlotterDriverFile(const QString &name)
{
    const QString base = PlotterDriverFileBase(name);
    if (base.isEmpty())
        return {};
    QString path = FileInFolder(GetUserDriversFolder(), base);
    if (path.isEmpty())
        path = FileInFolder(GetDriversFolder(), base);
    return path;
}

void LoadPlotterDriver(const QString &name)
{
    const QString path = FindPlotterDriverFile(name);
    QFile file(path);
    // CurrentPlotterDriver is replaced on every way out, so the previous driver never stays in use
    // after a failed load. This case writes no log line; a file that is too short does.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        CurrentPlotterDriver = BuiltInPlotterDriver();
        return;
    }
    // At most 353 bytes are read; anything behind them in a longer file is ignored.
    const QByteArray bytes = file.read(PlotterDriverFileSize);
    if (bytes.size() < PlotterDriverFileSize) {
        WriteLog(QStringLiteral("Plotter driver %1: %2 bytes, the built-in driver is used").arg(path).arg(bytes.size()), 1);
        CurrentPlotterDriver = BuiltInPlotterDriver();
        return;
    }
    CurrentPlotterDriver = DecodePlotterDriver(reinterpret_cast<const quint8 *>(bytes.constData()) + PlotterDriverHeadSize);
}

// The file is named after name, while driver.Name goes into the record as it stands; the two need
// not match. A failure at any step leaves CurrentPlotterDriver untouched.
bool SaveDriverFile(const QString &name, const TPlotterDriver &driver)
{
    const QString base = PlotterDriverFileBase(name);
    if (base.isEmpty()) {
        MyMessageDlg(QString(), GetLangText(QStringLiteral("Chybné jméno"), QStringLiteral("Invalid name")), mtError, mbOK);
        return false;
    }
    // A full disk is no invalid name: the file and the cause are told.
    QString error;
    const QString path = UserDriverPath(base);
    if (!QDir().mkpath(GetUserDriversFolder()))
        error = GetLangText(QStringLiteral("Složku %1 nelze vytvořit"), QStringLiteral("Cannot create the folder %1"))
                    .arg(GetUserDriversFolder());
    else
        WriteFileWhole(path, PlotterDriverFileBytes(driver), &error);
    // The error text is the only sign of failure for both branches: the result of WriteFileWhole
    // is not looked at.
    if (!error.isEmpty()) {
        MyMessageDlg(QString(), error, mtError, mbOK);
        return false;
    }
    CurrentPlotterDriver = driver;
    // The caller may have edited fields since Image was read, so it is encoded again to match what
    // the file now holds.
    CurrentPlotterDriver.Image = EncodePlotterDriver(driver);
    MyMessageDlg(QString(), GetLangText(QStringLiteral("Ovladač byl uložen"), QStringLiteral("Driver has been saved")),
                 mtInformation, mbOK);
    return true;
}

QStringList ListPlotterDrivers()
{
    QStringList names;
    // The user's folder is listed first, so when both hold a driver the spelling of the user's
    // file is the one shown.
    for (const QString &folder : {GetUserDriversFolder(), GetDriversFolder()}) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.PLT")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &fi : files)
            if (!names.contains(fi.completeBaseName(), Qt::CaseInsensitive))
                names << fi.completeBaseName();
    }
    // Each folder comes sorted by itself; this merges the two runs into one order.
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString CodesToText(const QByteArray &codes)
{
    QStringList parts;
    // Where char is signed, code 200 would print as -56 without the cast.
    for (const char c : codes)
        parts << QString::number(quint8(c));
    return parts.join(QLatin1Char(' '));
}

QByteArray TextToCodes(const QString &text)
{
    QByteArray codes;
    // -1 means that no run of digits is open, which keeps "0", a valid code, apart from nothing at
    // all.
    int value = -1;
    const auto flush = [&] {
        if (value >= 0 && value <= 255)
            codes.append(char(value));
        value = -1;
    };
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Past 255 the run stands for no character; stop counting there.
            value = value < 0 ? 0 : value;
            // For "27 3000" the second run goes 3, 30, 300 and then stops growing, so a long run
            // cannot overflow; flush drops it because 300 is above 255.
            if (value <= 255)
                value = value * 10 + (c.unicode() - '0');
        } else {
            flush();
        }
    }
    // A run that reaches the end of the text has no separator behind it to close it.
    flush();
    return codes;
}

} // namespace vesk
