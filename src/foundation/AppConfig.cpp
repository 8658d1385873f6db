/*
 * Loads the application settings into the global AppConfig, writes them back, and lets single
 * options be read or written directly in the ini file. Reading falls back to the template as long
 * as the user ini is missing, while writing goes to the user ini. Single-option reads use an ini
 * object kept per thread, and a counter bumped after each successful write tells these objects to
 * reload. A single option written directly does not change AppConfig; ReadAppConfig has to run for
 * that. Help pages are found through a replaceable topic routine and opened on the desktop.
 */
#include "AppConfig.h"

#include "DebugLog.h"
#include "Errors.h"
#include "Folders.h"
#include "Identity.h"
#include "foundation/Desktop.h"
#include "foundation/Prompts.h"
#include "VeskConfig.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>

namespace vesk {

TAppConfig AppConfig;

namespace {

HelpTopicRoutine g_helpTopic;

const QString secStart = QStringLiteral("Start");
const QString secLastFiles = QStringLiteral("LastFiles");
const QString secPlotter = QStringLiteral("Plotter");
const QString secFolders = QStringLiteral("Folders");
const QString secGeneral = QStringLiteral("General");
const QString secFonts = QStringLiteral("Fonts");
const QString secReports = QStringLiteral("Reports");

// The file the settings are read from: the user ini, else the template.
QString readableIniPath(bool *exists = nullptr)
{
    // The choice is made for the whole file, not key by key: once the user ini exists, a key
    // missing from it reads as the caller's default and the template is not asked.
    QString path = UserIniPath();
    if (!QFileInfo::exists(path))
        path = IniTemplateFile();
    // Tested after the fallback, so it is true for the template as well and false only when
    // neither file is there.
    if (exists)
        *exists = QFileInfo::exists(path);
    return path;
}

// Bumped by every write of the options here: a reader kept from before
// reads the file again even when its size and time stayed.
std::atomic<int> g_iniWrites{0};

// The options file kept for reading, one a thread: a read looks at the file's
// size and time and reads it again only when they changed (the finish desk
// asks for an option several times for every card it reads).
const IniFile &readableIni()
{
    // Threads do not share the object. The returned reference is good until the same thread's next
    // call, which may replace it.
    thread_local std::unique_ptr<IniFile> ini;
    thread_local int writes = -1;
    // The path is worked out anew on each call, so a user ini created since the last read takes
    // over from the template at once.
    const QString path = readableIniPath();
    if (!ini || ini->FileName() != path || writes != g_iniWrites.load()) {
        // The counter is taken before the file is read. A write that ends in between leaves a
        // higher count, and the next call reads again; the other order could keep old values.
        writes = g_iniWrites.load();
        ini = std::make_unique<IniFile>(path);
    }
    return *ini;
}

} // namespace

QFont TAppFont::toQFont() const
{
    QFont f(Name);
    // Qt takes only a positive pixel size, so the sign is dropped: -13 and 13 both give 13 pixels,
    // and 0 keeps Qt's default size. CharSet and Color play no part in the QFont.
    if (Height != 0)
        f.setPixelSize(qAbs(Height));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}

QString UserIniPath()
{
    return UserFolder() + QLatin1Char('/') + UserIniName;
}

QString IniTemplateFile()
{
    return ProgramFolder() + QLatin1Char('/') + IniTemplatePath;
}

void ReadFontFromIni(TAppFont &font, const IniFile &ini, const QString &section)
{
    // A missing key gives the default of a new TAppFont, not the value font held before. A stored
    // height of 250 comes out as 100, and -250 as -100.
    const TAppFont def;
    font.Name = ini.ReadString(section, QStringLiteral("Name"), def.Name);
    // No font taller than any screen shows: the windows and grid rows are
    // sized by it.
    font.Height = std::clamp(ini.ReadInteger(section, QStringLiteral("Height"), def.Height), -MaxFontHeight, MaxFontHeight);
    font.CharSet = ini.ReadInteger(section, QStringLiteral("CharSet"), def.CharSet);
    font.Bold = ini.ReadBool(section, QStringLiteral("Bold"), false);
    font.Italic = ini.ReadBool(section, QStringLiteral("Italic"), false);
    font.Underline = ini.ReadBool(section, QStringLiteral("Underline"), false);
    font.StrikeOut = ini.ReadBool(section, QStringLiteral("StrikeOut"), false);
    font.Color = ini.ReadInteger(section, QStringLiteral("Color"), def.Color);
}

void WriteFontToIni(const TAppFont &font, IniFile &ini, const QString &section)
{
    ini.WriteString(section, QStringLiteral("Name"), font.Name);
    ini.WriteInteger(section, QStringLiteral("Height"), font.Height);
    ini.WriteInteger(section, QStringLiteral("CharSet"), font.CharSet);
    ini.WriteBool(section, QStringLiteral("Bold"), font.Bold);
    ini.WriteBool(section, QStringLiteral("Italic"), font.Italic);
    ini.WriteBool(section, QStringLiteral("Underline"), font.Underline);
    ini.WriteBool(section, QStringLiteral("StrikeOut"), font.StrikeOut);
    ini.WriteInteger(section, QStringLiteral("Color"), font.Color);
}

bool ReadAppConfig()
{
    WriteLog(QStringLiteral("ReadAppConfig BEGIN"), 0);
    bool exists = false;
    const IniFile ini(readableIniPath(&exists));
    // Defaults come from a new TAppConfig rather than from AppConfig, so reading again puts
    // missing keys back to their defaults.
    const TAppConfig def;
    TAppConfig &c = AppConfig;
    c.FirstStart = ini.ReadBool(secStart, QStringLiteral("FirstStart"), def.FirstStart);
    // Texts are cut to their field limits here and again on writing, so neither an edited ini nor
    // a long value set in memory gets past them.
    c.LastFile1 = ini.ReadString(secLastFiles, QStringLiteral("LastFile1"), def.LastFile1).left(255);
    c.DriverName = ini.ReadString(secPlotter, QStringLiteral("DriverName"), def.DriverName).left(20);
    c.DataFolder = ini.ReadString(secFolders, QStringLiteral("Data"), def.DataFolder).left(255);
    c.DriversFolder = ini.ReadString(secFolders, QStringLiteral("Drivers"), def.DriversFolder).left(255);
    c.Language = quint16(ini.ReadInteger(secGeneral, QStringLiteral("Language"), def.Language));
    c.Backup = ini.ReadBool(secGeneral, QStringLiteral("Backup"), def.Backup);
    c.LoadLastFile = ini.ReadBool(secGeneral, QStringLiteral("LoadLastFile"), def.LoadLastFile);
    c.FontArial = ini.ReadString(secFonts, QStringLiteral("Arial"), def.FontArial).left(20);
    c.FontCourier = ini.ReadString(secFonts, QStringLiteral("Courier"), def.FontCourier).left(20);
    ReadFontFromIni(c.FontGrid, ini, QStringLiteral("FontGrid"));
    ReadFontFromIni(c.FontScreen, ini, QStringLiteral("FontScreen"));
    c.ReportMarginLeft = qint16(ini.ReadInteger(secReports, QStringLiteral("ReportMarginLeft"), def.ReportMarginLeft));
    c.ReportMarginRight =
        qint16(ini.ReadInteger(secReports, QStringLiteral("ReportMarginRight"), def.ReportMarginRight));
    WriteLog(QStringLiteral("ReadAppConfig END"), 0);
    return exists;
}

void WriteAppConfig()
{
    try {
        IniFile ini(UserIniPath());
        // With auto save off the values below are gathered, and UpdateFile saves them together.
        ini.SetAutoSave(false);
        const TAppConfig &c = AppConfig;
        // Whoever writes has started the program before.
        ini.WriteBool(secStart, QStringLiteral("FirstStart"), false);
        ini.WriteString(secLastFiles, QStringLiteral("LastFile1"), c.LastFile1.left(255));
        ini.WriteString(secPlotter, QStringLiteral("DriverName"), c.DriverName.left(20));
        ini.WriteString(secFolders, QStringLiteral("Data"), c.DataFolder.left(255));
        ini.WriteString(secFolders, QStringLiteral("Drivers"), c.DriversFolder.left(255));
        ini.WriteInteger(secGeneral, QStringLiteral("Language"), c.Language);
        ini.WriteBool(secGeneral, QStringLiteral("Backup"), c.Backup);
        ini.WriteBool(secGeneral, QStringLiteral("LoadLastFile"), c.LoadLastFile);
        ini.WriteString(secFonts, QStringLiteral("Arial"), c.FontArial.left(20));
        ini.WriteString(secFonts, QStringLiteral("Courier"), c.FontCourier.left(20));
        WriteFontToIni(c.FontGrid, ini, QStringLiteral("FontGrid"));
        WriteFontToIni(c.FontScreen, ini, QStringLiteral("FontScreen"));
        ini.WriteInteger(secReports, QStringLiteral("ReportMarginLeft"), c.ReportMarginLeft);
        ini.WriteInteger(secReports, QStringLiteral("ReportMarginRight"), c.ReportMarginRight);
        ini.UpdateFile();
        // Reached only when saving did not throw; the kept reader of each thread then reloads on
        // its next use.
        ++g_iniWrites;
    } catch (const IniFileError &e) {
        // Callers are promised EInOutError, so the ini class's own exception is turned into it
        // here.
        throw EInOutError(e.message());
    }
}

int ReadAppIniInteger(const QString &section, const QString &key, int def)
{
    return readableIni().ReadInteger(section, key, def);
}

bool ReadAppIniBool(const QString &section, const QString &key, bool def)
{
    return readableIni().ReadBool(section, key, def);
}

void WriteAppIniInteger(const QString &section, const QString &key, int value)
{
    try {
        // The value goes into the user ini even while reads still come from the template. Auto
        // save is left alone here, so no UpdateFile follows as in WriteAppConfig.
        IniFile(UserIniPath()).WriteInteger(section, key, value);
        ++g_iniWrites;
    } catch (const IniFileError &e) {
        throw EInOutError(e.message());
    }
}

void WriteAppIniBool(const QString &section, const QString &key, bool value)
{
    try {
        IniFile(UserIniPath()).WriteBool(section, key, value);
        ++g_iniWrites;
    } catch (const IniFileError &e) {
        throw EInOutError(e.message());
    }
}

void CreateAppDirectories()
{
    WriteLog(QStringLiteral("CreateAppDirectories BEGIN"), 0);
    const QString data = GetDataFolder();
    if (!QDir(data).exists())
        QDir().mkpath(data);
    WriteLog(QStringLiteral("CreateAppDirectories END"), 0);
}

void SetHelpTopicRoutine(HelpTopicRoutine routine)
{
    // An empty routine brings GetHelpTopicFile back, since ShowHtmlHelp tests it before each use.
    g_helpTopic = std::move(routine);
}

void ShowHtmlHelp(const QString &helpFile, int command, int helpContext)
{
    Q_UNUSED(command); // only "display a topic" is used
    if (!HelpAvailable)
        return;
    const QString page = g_helpTopic ? g_helpTopic(helpContext) : GetHelpTopicFile(helpContext);
    const QFileInfo fi(helpFile);
    // Only the folder of an absolute help file counts; a relative one means the program folder.
    // With /opt/help/x.chm and page a\b.html the path becomes /opt/help/a/b.html.
    const QString base = fi.isAbsolute() ? fi.absolutePath() : ProgramFolder();
    // Page names may be written with "\" as on Windows.
    const QString path = base + QLatin1Char('/') + QString(page).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A page that does not exist is passed over without a message.
    if (QFileInfo(path).isFile()) // an empty page name names the folder
        OpenDesktopUrl(QUrl::fromLocalFile(path));
}

} // namespace vesk
