#pragma once
// Program configuration: the per-user options of all subsystems that are not
// event data, read from the user ini at start-up and written back whenever an
// options dialog is accepted. Also the user-ini wrapper, the folder getters
// of the data folders, the enumeration texts and the help page map.
#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vesk {

// Fields are named after their ini keys; texts are cut to the width noted.
struct TVeskConfig {
    // [Folders]: a plain name lies under DataRoot (see the getters).
    QString Maps = QStringLiteral("Maps");         // 128
    QString Database = QStringLiteral("Database"); // 128, kept in the file only
    QString Formats = QStringLiteral("Formats");   // 128, kept in the file only
    QString Imports = QStringLiteral("Import");    // 128
    QString Exports = QStringLiteral("Export");    // 128
    QString Images = QStringLiteral("Images");     // 128
    QString Reports = QStringLiteral("Reports");   // 128
    bool SaveWhenImport = false;
    bool SaveWhenExport = false;
    // [Archive]
    QString PersonArchiveFile;
    QString PersonArchiveFormat;
    QString ClubArchiveFile;
    QString ClubArchiveFormat;
    QString TeamArchiveFormat;
    // [VESK]
    bool ShowCoordinates = true;
    qint32 ClickDistance = 5;
    qint32 Smooth = 2;
    bool PictoUseFont = false;
    QString PictoFontName; // 30
    qint32 PictoGraphicType = 0;
    qint32 IofXmlIdPersonIdType = 2;
    bool CopyClass = true;
    bool CopyClub = true;
    quint8 ClassLength = 6;
    quint8 ClubShortNameLength = 3;
    quint8 NatCodeLength = 4;
    bool NatCodeNumeric = false;
    QString DefaultCountry = QStringLiteral("CZE"); // 3
    bool ECardMultiUsage = true;
    qint32 DBSearchType = 0;
    QString WWWResults; // 30
    // [Analysis]; colours have red in the low byte, then green, then blue.
    qint32 ColorBestSplittime = 32768;
    qint32 ColorGoodSplittime = 65440;
    qint32 ColorSmallMistake = 10526975;
    qint32 ColorMistake = 6316287;
    qint32 ColorBigMistake = 255;
    qint32 ValueGoodSplittime = 5;
    qint32 ValueSmallMistake = 25;
    qint32 ValueMistake = 50;
    qint32 ValueBigMistake = 100;
    qint32 AnimRouteWidth1 = 2;
    qint32 AnimRouteWidth2 = 3;
    qint32 AnimRouteWidth3 = 4;
    qint32 AnimRouteWidth4 = 5;
    qint32 AnimRouteWidth5 = 6;
    qint32 AnimRouteColor1 = 0;
    qint32 AnimRouteColor2 = 16711680;
    qint32 AnimRouteColor3 = 255;
    qint32 AnimRouteColor4 = 32768;
    qint32 AnimRouteColor5 = 65535;
    qint32 AnimRefreshRate = 1;
    qint32 AnimPartialMoveBorder = 5;
    // Seconds; the ini holds hundredths.
    double AnimChangeFocusDelay = 0.35;
    // [VESK] 1 club, 2 country.
    qint32 ShowFace = 1;
    // [Options] address:port of the application server.
    QString AppServerIP; // 25
    // [Internet]; the passwords are kept in the keyring, never in the ini.
    QString SMTPServer;   // 50
    QString SMTPUser;     // 50
    QString SMTPPasX;     // 50
    QString EmailAddress; // 50
    QString FTPServer;    // 50
    QString FTPUser;      // 50
    QString FTPPasX;      // 50
    QString FTPFolder;    // 80
    QString FTPLocalFolder; // 128
    QString WebUrl;       // 128
    // [Reports]
    bool ClubListDrawGroup = false;
    // [VESK]
    qint32 ShowRelayCourse = 1;
    // [SPORTIDENT]; times in tenths of a second.
    qint32 SIRadioVersion = 0;
    qint32 SITimeOutPage = 35;
    qint32 SITimeSwitchOn = 5;
    qint32 SIPortStation1 = 4;
    qint32 SIBaudRateStation1 = 1;
    qint32 SIPortStation2 = 0; // no port: a second station is set by hand
    qint32 SIBaudRateStation2 = 1;
    // Not stored in the ini.
    qint32 SIPortStation3 = 0;
    qint32 SIBaudRateStation3 = 0;
    qint32 SplitTimePrinter = 3;
    // [VESK]
    bool UseContourEnter = false;
    bool PlaySoundNumber = false;
    // [Finish]
    QString SplitTimesPrinterName1;
    QString SplitTimesPrinterName2;
    // [Comments]
    bool ShowActiveComments = true;
    bool ShowAddressedComments = true;
    bool ShowClosedComments = true;
    bool ShowCommentsForSelectedObjectsOnly = true;
};

extern TVeskConfig VeskConfig;

// The user ini, whatever name it is given. Write errors raise EInOutError.
class TMyIniFile {
public:
    explicit TMyIniFile(const QString &fileName = QString());
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

private:
    std::unique_ptr<IniFile> m_ini;
};

// Reads VeskConfig; a missing user ini is made from the template (or empty).
void ReadVeskConfig1();
// Writes every field; a password the keyring cannot keep is not remembered
// (see SetPasswordNotRememberedHook). Raises EInOutError.
void WriteVeskConfig();

// Called with the key ("SMTPPasX", "FTPPasX") and the reason when a password
// could not go to the keyring; by default logged and shown in a message box.
using PasswordNotRememberedHook = std::function<void(const QString &key, const QString &reason)>;
void SetPasswordNotRememberedHook(PasswordNotRememberedHook hook);

void CreateVeskDirectories();
QString GetMapsFolder();
QString GetImportFolder();
QString GetExportFolder();
QString GetImagesFolder();
QString GetReportsFolder();
// UserFolder + "/Formats" and "/Mail".
QString GetFormatsFolder();
QString GetMailFolder();
// Store the folder of the file when the matching switch is on; write the record.
void RememberImportFolder(const QString &filePath);
void RememberExportFolder(const QString &filePath);

// The help file in use (kept by the base form, KWMForms), set by the main
// window; "vesk-en.chm" while it is empty.
extern QString HelpFile;
// "html-" + language part of the help file name + "/" + the page.
QString GetHelpTopicFile(int helpContext);

// Enumeration texts: a value outside the range leaves text unchanged; the
// fill routines clear the list and add every text in order.
void ResultTypeText(int value, QString &text);
void FillResultTypeList(QStringList &list);
void TeamTypeText(int value, QString &text);
void FillTeamTypeList(QStringList &list);
void FeeTypeText(int value, QString &text);
void FillFeeTypeList(QStringList &list);
void StartRequestText(int value, QString &text);
void FillStartRequestList(QStringList &list);
void VacantPlacingText(int value, QString &text);
void FillVacantPlacingList(QStringList &list);
void DrawMethodText(int value, QString &text);
void FillDrawMethodList(QStringList &list);

} // namespace vesk
