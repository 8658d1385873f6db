#pragma once
// Application settings: the few per-user settings needed before anything
// else, kept in the user ini "vesk.ini" in UserFolder.
#include <QFont>
#include <QString>
#include <functional>

namespace vesk {

class IniFile;

// A font as the settings keep it.
// The largest font height the settings may give, in pixels.
constexpr int MaxFontHeight = 100;

struct TAppFont {
    QString Name = QStringLiteral("MS Sans Serif");
    // The platform's height value: positive is the cell height in pixels,
    // negative the character height.
    int Height = 8;
    int CharSet = 1;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    // Red in the low byte, then green, then blue.
    int Color = 0;

    QFont toQFont() const;
};

struct TAppConfig {
    bool FirstStart = true;
    QString LastFile1;        // at most 255
    QString DriverName;       // plotter driver, at most 20
    QString DataFolder = QStringLiteral("Data");       // at most 255
    QString DriversFolder = QStringLiteral("Drivers"); // at most 255
    quint16 Language = 2;
    bool Backup = true;
    bool LoadLastFile = true;
    QString FontArial = QStringLiteral("Arial Narrow"); // at most 20
    QString FontCourier = QStringLiteral("Courier New"); // at most 20
    TAppFont FontGrid;
    TAppFont FontScreen;
    qint16 ReportMarginLeft = 10;
    qint16 ReportMarginRight = 10;
};

extern TAppConfig AppConfig;

// UserFolder + "/vesk.ini".
QString UserIniPath();
// ProgramFolder + "/Templates/VESK-start.ini".
QString IniTemplateFile();

// Reads AppConfig from the user ini, else the template; true when a file existed.
bool ReadAppConfig();
// Writes every field into the user ini, FirstStart as 0. Throws EInOutError.
void WriteAppConfig();

void ReadFontFromIni(TAppFont &font, const IniFile &ini, const QString &section);
void WriteFontToIni(const TAppFont &font, IniFile &ini, const QString &section);

// From the user ini, the template when the user ini is missing, else def.
int ReadAppIniInteger(const QString &section, const QString &key, int def);
bool ReadAppIniBool(const QString &section, const QString &key, bool def);
// Into the user ini (created when missing).
void WriteAppIniInteger(const QString &section, const QString &key, int value);
void WriteAppIniBool(const QString &section, const QString &key, bool value);

// Creates the data folder with its parents.
void CreateAppDirectories();

// Turns a help context number into a page inside the help file;
// GetHelpTopicFile until another routine is set.
using HelpTopicRoutine = std::function<QString(int helpContext)>;
void SetHelpTopicRoutine(HelpTopicRoutine routine);
// Opens the help page of the context; errors of the viewer are swallowed.
void ShowHtmlHelp(const QString &helpFile, int command, int helpContext);

} // namespace vesk
