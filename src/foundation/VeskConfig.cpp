/*
 * Loads the user's settings from an ini file into one global object, writes them back, and
 * supplies folders, help page paths and the texts for numbered choices. A single table ties each
 * ini entry to a member and a storage kind, and both reading and writing walk that table, so the
 * two directions stay in step. Passwords take a side path: the ini keeps only a marker, while the
 * secret goes to the keyring. ReadVeskConfig1 has to run before anything that uses or saves the
 * settings; until then the object holds defaults, and a write would put those over the user's
 * values.
 */
#include "VeskConfig.h"

#include "AppConfig.h"
#include "DebugLog.h"
#include "Errors.h"
#include "FileUtils.h"
#include "Folders.h"
#include "Lang.h"
#include "Passwords.h"
#include "foundation/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <variant>

namespace vesk {

// The help file the windows open (set by the main window with the language).
QString HelpFile;

// The one shared settings object. ReadVeskConfig1 fills it, WriteVeskConfig saves it, and the
// folder functions look into it on each call, so a changed member takes effect there at once.
TVeskConfig VeskConfig;

namespace {

using C = TVeskConfig;

// The width is applied on reading and again on writing, so neither an overlong text in the file
// nor one typed into a window gets past it.
struct Text {
    QString C::*member;
    int width; // 0: no limit
};
// Kept whole in the keyring: a cut password would be refused at the next login.
struct Password {
    QString C::*member;
};
// A double kept in the ini as hundredths.
struct Hundredths {
    // For example 1.25 is written as the integer 125 and read back as 1.25; digits beyond the
    // second decimal are rounded away by the write.
    double C::*member;
};
// A size in pixels, kept within what the options window offers.
struct Pixels {
    // The limits are applied on reading only; a write stores the member as it stands.
    qint32 C::*member;
    qint32 least;
    qint32 most;
};

// One ini entry. The type held in the variant decides how the value is converted, so choosing the
// member's wrapper also chooses its storage format.
struct Field {
    const char *section;
    const char *key;
    // A plain pointer to member needs no wrapper, because bool, qint32 and quint8 already give
    // three distinct types. Text, Password, Hundredths and Pixels exist because their member type
    // alone would not tell how to store the value or which limits apply.
    std::variant<Text, Password, bool C::*, qint32 C::*, quint8 C::*, Hundredths, Pixels> member;
};

// A new setting needs just a row here to be both read and written. Section and key are the names
// on disk: renaming one makes the value saved under the old name unreachable. For the password
// rows the key also names the entry in the keyring and, through inKeyring, the marker in the ini.
const Field fields[] = {
    {"Folders", "Maps", Text{&C::Maps, 128}},
    {"Folders", "Database", Text{&C::Database, 128}},
    {"Folders", "Formats", Text{&C::Formats, 128}},
    {"Folders", "Imports", Text{&C::Imports, 128}},
    {"Folders", "Exports", Text{&C::Exports, 128}},
    {"Folders", "Images", Text{&C::Images, 128}},
    {"Folders", "Reports", Text{&C::Reports, 128}},
    {"Folders", "SaveWhenImport", &C::SaveWhenImport},
    {"Folders", "SaveWhenExport", &C::SaveWhenExport},
    {"Archive", "PersonArchiveFile", Text{&C::PersonArchiveFile, 0}},
    {"Archive", "PersonArchiveFormat", Text{&C::PersonArchiveFormat, 0}},
    {"Archive", "ClubArchiveFile", Text{&C::ClubArchiveFile, 0}},
    {"Archive", "ClubArchiveFormat", Text{&C::ClubArchiveFormat, 0}},
    {"Archive", "TeamArchiveFormat", Text{&C::TeamArchiveFormat, 0}},
    {"VESK", "ShowCoordinates", &C::ShowCoordinates},
    {"VESK", "ClickDistance", Pixels{&C::ClickDistance, 2, 15}},
    {"VESK", "Smooth", &C::Smooth},
    {"VESK", "PictoUseFont", &C::PictoUseFont},
    {"VESK", "PictoFontName", Text{&C::PictoFontName, 30}},
    {"VESK", "PictoGraphicType", &C::PictoGraphicType},
    {"VESK", "IofXmlIdPersonIdType", &C::IofXmlIdPersonIdType},
    {"VESK", "CopyClass", &C::CopyClass},
    {"VESK", "CopyClub", &C::CopyClub},
    {"VESK", "ClassLength", &C::ClassLength},
    {"VESK", "ClubShortNameLength", &C::ClubShortNameLength},
    {"VESK", "NatCodeLength", &C::NatCodeLength},
    {"VESK", "NatCodeNumeric", &C::NatCodeNumeric},
    {"VESK", "DefaultCountry", Text{&C::DefaultCountry, 3}},
    {"VESK", "ECardMultiUsage", &C::ECardMultiUsage},
    {"VESK", "DBSearchType", &C::DBSearchType},
    {"VESK", "WWWResults", Text{&C::WWWResults, 30}},
    {"Analysis", "ColorBestSplittime", &C::ColorBestSplittime},
    {"Analysis", "ColorGoodSplittime", &C::ColorGoodSplittime},
    {"Analysis", "ColorSmallMistake", &C::ColorSmallMistake},
    {"Analysis", "ColorMistake", &C::ColorMistake},
    {"Analysis", "ColorBigMistake", &C::ColorBigMistake},
    {"Analysis", "ValueGoodSplittime", &C::ValueGoodSplittime},
    {"Analysis", "ValueSmallMistake", &C::ValueSmallMistake},
    {"Analysis", "ValueMistake", &C::ValueMistake},
    {"Analysis", "ValueBigMistake", &C::ValueBigMistake},
    {"Analysis", "AnimRouteWidth1", Pixels{&C::AnimRouteWidth1, 0, 100}},
    {"Analysis", "AnimRouteWidth2", Pixels{&C::AnimRouteWidth2, 0, 100}},
    {"Analysis", "AnimRouteWidth3", Pixels{&C::AnimRouteWidth3, 0, 100}},
    {"Analysis", "AnimRouteWidth4", Pixels{&C::AnimRouteWidth4, 0, 100}},
    {"Analysis", "AnimRouteWidth5", Pixels{&C::AnimRouteWidth5, 0, 100}},
    {"Analysis", "AnimRouteColor1", &C::AnimRouteColor1},
    {"Analysis", "AnimRouteColor2", &C::AnimRouteColor2},
    {"Analysis", "AnimRouteColor3", &C::AnimRouteColor3},
    {"Analysis", "AnimRouteColor4", &C::AnimRouteColor4},
    {"Analysis", "AnimRouteColor5", &C::AnimRouteColor5},
    {"Analysis", "AnimRefreshRate", &C::AnimRefreshRate},
    {"Analysis", "AnimPartialMoveBorder", Pixels{&C::AnimPartialMoveBorder, 0, 10000}},
    {"Analysis", "AnimChangeFocusDelay", Hundredths{&C::AnimChangeFocusDelay}},
    {"VESK", "ShowFace", &C::ShowFace},
    {"Options", "AppServerIP", Text{&C::AppServerIP, 25}},
    {"Internet", "SMTPServer", Text{&C::SMTPServer, 50}},
    {"Internet", "SMTPUser", Text{&C::SMTPUser, 50}},
    {"Internet", "SMTPPasX", Password{&C::SMTPPasX}},
    {"Internet", "EmailAddress", Text{&C::EmailAddress, 50}},
    {"Internet", "FTPServer", Text{&C::FTPServer, 50}},
    {"Internet", "FTPUser", Text{&C::FTPUser, 50}},
    {"Internet", "FTPPasX", Password{&C::FTPPasX}},
    {"Internet", "FTPFolder", Text{&C::FTPFolder, 80}},
    {"Internet", "FTPLocalFolder", Text{&C::FTPLocalFolder, 128}},
    {"Internet", "WebUrl", Text{&C::WebUrl, 128}},
    {"Reports", "ClubListDrawGroup", &C::ClubListDrawGroup},
    {"VESK", "ShowRelayCourse", &C::ShowRelayCourse},
    {"SPORTIDENT", "SIRadioVersion", &C::SIRadioVersion},
    {"SPORTIDENT", "SITimeOutPage", &C::SITimeOutPage},
    {"SPORTIDENT", "SITimeSwitchOn", &C::SITimeSwitchOn},
    {"SPORTIDENT", "SIPortStation1", &C::SIPortStation1},
    {"SPORTIDENT", "SIBaudRateStation1", &C::SIBaudRateStation1},
    {"SPORTIDENT", "SIPortStation2", &C::SIPortStation2},
    {"SPORTIDENT", "SIBaudRateStation2", &C::SIBaudRateStation2},
    {"SPORTIDENT", "SplitTimePrinter", &C::SplitTimePrinter},
    {"VESK", "UseContourEnter", &C::UseContourEnter},
    {"VESK", "PlaySoundNumber", &C::PlaySoundNumber},
    {"Finish", "SplitTimesPrinterName1", Text{&C::SplitTimesPrinterName1, 0}},
    {"Finish", "SplitTimesPrinterName2", Text{&C::SplitTimesPrinterName2, 0}},
    {"Comments", "ShowActiveComments", &C::ShowActiveComments},
    {"Comments", "ShowAddressedComments", &C::ShowAddressedComments},
    {"Comments", "ShowClosedComments", &C::ShowClosedComments},
    {"Comments", "ShowCommentsForSelectedObjectsOnly", &C::ShowCommentsForSelectedObjectsOnly},
};

// Joins several lambdas into one object that has all their call operators, so std::visit picks the
// one whose parameter matches the variant's current type. The pointer-to-member types do not
// convert into each other, so a kind added to Field without a lambda here stops the build instead
// of being handled wrongly.
template <class... Ts> struct Overload : Ts... {
    using Ts::operator()...;
};
// Takes the base types from the lambdas in the braces, whose types cannot be written out by name.
template <class... Ts> Overload(Ts...) -> Overload<Ts...>;

// Counts UTF-16 units, as QString does: width 3 turns "ABCD" into "ABC", and a shorter text comes
// back unchanged.
QString cut(const QString &s, int width)
{
    return width > 0 ? s.left(width) : s;
}

// While this is empty, a password that could not be stored is announced in a message box instead.
PasswordNotRememberedHook g_passwordHook;

// Marks a password that went to the keyring, so the keyring is asked only then.
QString inKeyring(const QString &key)
{
    return key + QStringLiteral("InKeyring");
}

// Secrets known to be in the keyring, so an unchanged one is not stored again
// (a locked keyring asks the user each time), and secrets already reported as
// not remembered, so the user is told once, not on every write.
QHash<QString, QString> g_inKeyring;
// Both tables are indexed by the ini key and hold the secret itself, so a changed password no
// longer matches and is stored, or reported, afresh.
QHash<QString, QString> g_reported;

// Called from writeFields with a non-empty secret. That matters for the first test: a key not yet
// in g_reported yields an empty string, which can never equal such a secret, so a first failure is
// always reported.
void passwordNotRemembered(const QString &key, const QString &secret, const QString &reason)
{
    if (g_reported.value(key) == secret)
        return;
    // Noted before the user is told, so another write that happens while the hook or the message
    // box is running does not report the same secret a second time.
    g_reported.insert(key, secret);
    // The log gets the key and the reason; the secret is not passed to it.
    WriteLog(QStringLiteral("WriteVeskConfig: %1 not remembered: %2").arg(key, reason), 1);
    // The hook takes the place of the message box, it does not come in addition to it.
    if (g_passwordHook) {
        g_passwordHook(key, reason);
        return;
    }
    MyMessageDlg(QString(),
                 GetLangText("Heslo nelze bezpečně uložit (není k dispozici úložiště hesel), nebude zapamatováno.",
                             "The password cannot be stored safely (no password keyring is available); it will "
                             "not be remembered.") +
                     QStringLiteral("\n") + reason,
                 mtWarning, mbOK);
}

// Goes through the table and overwrites each listed member of c; members without a row keep what
// they had.
void readFields(const IniFile &ini, TVeskConfig &c)
{
    // Defaults come from a freshly built object and not from c, so an entry missing in the file
    // returns to its default even when the settings are read a second time.
    const TVeskConfig def;
    for (const Field &f : fields) {
        const QString s = QLatin1String(f.section);
        const QString k = QLatin1String(f.key);
        std::visit(Overload{
                       [&](const Text &t) { c.*t.member = cut(ini.ReadString(s, k, def.*t.member), t.width); },
                       [&](const Password &p) {
                           // A value still in the file is an old clear one: take it as it is.
                           QString v = ini.ReadString(s, k, QString());
                           // The keyring is asked only when the file has no text for the password
                           // and the marker is set. A user who never had a password remembered is
                           // therefore not bothered by a keyring prompt at start.
                           if (v.isEmpty() && ini.ReadBool(s, inKeyring(k), false)) {
                               v = PasswordStore().Read(k);
                               // Noting what was read lets the next writeFields see that the
                               // password is unchanged and skip storing it.
                               g_inKeyring.insert(k, v);
                           }
                           c.*p.member = v;
                       },
                       [&](bool C::*m) { c.*m = ini.ReadBool(s, k, def.*m); },
                       [&](qint32 C::*m) { c.*m = ini.ReadInteger(s, k, def.*m); },
                       [&](quint8 C::*m) { c.*m = quint8(ini.ReadInteger(s, k, def.*m)); },
                       [&](const Hundredths &h) {
                           // The default passes through the same integer form as a stored value.
                           // Dividing by 100.0 rather than 100 keeps the fraction: 150 gives 1.5,
                           // not 1.
                           c.*h.member = ini.ReadInteger(s, k, qRound(def.*h.member * 100)) / 100.0;
                       },
                       [&](const Pixels &p) {
                           // A hand-edited ClickDistance of 40 becomes 15 and 0 becomes 2. A row's
                           // least must not exceed its most, since std::clamp is undefined for
                           // reversed bounds.
                           c.*p.member = std::clamp(ini.ReadInteger(s, k, def.*p.member), p.least, p.most);
                       },
                   },
                   f.member);
    }
}

// The mirror of readFields: each conversion here has to produce what the lambda for the same kind
// reads there.
void writeFields(IniFile &ini, TVeskConfig &c)
{
    for (const Field &f : fields) {
        const QString s = QLatin1String(f.section);
        const QString k = QLatin1String(f.key);
        std::visit(Overload{
                       [&](const Text &t) { ini.WriteString(s, k, cut(c.*t.member, t.width)); },
                       [&](const Password &p) {
                           // Never in the file; an empty field means "do not remember".
                           ini.WriteString(s, k, QString());
                           // From here on there are three cases: a non-empty secret already known
                           // to be in the keyring is left alone, any other non-empty secret is
                           // stored, and an empty one removes the entry if the marker says there
                           // is one.
                           const QString secret = c.*p.member;
                           // Read before the marker is rewritten below, so it still tells how the
                           // previous write ended.
                           const bool wasStored = ini.ReadBool(s, inKeyring(k), false);
                           bool stored = false;
                           // Both conditions are needed: the marker comes from the file, the hash
                           // from this run. If either is missing, the secret is stored again
                           // rather than assumed to be there.
                           if (!secret.isEmpty() && wasStored && g_inKeyring.value(k) == secret) {
                               stored = true;
                           } else if (!secret.isEmpty()) {
                               QString reason;
                               // The reason is filled for the user's message and the log; a
                               // failure does not stop the remaining fields from being written.
                               stored = PasswordStore().Write(k, secret, &reason);
                               if (!stored)
                                   passwordNotRemembered(k, secret, reason);
                           } else if (wasStored) {
                               PasswordStore().Remove(k);
                           }
                           // After a failed store the entry is dropped, so the next write tries
                           // the keyring again; g_reported keeps that retry quiet for the same
                           // secret.
                           if (stored)
                               g_inKeyring.insert(k, secret);
                           else
                               g_inKeyring.remove(k);
                           // An ini that never had a remembered password gets no marker at all.
                           // One that had it gets false after a removal or a failed store, which
                           // keeps the next start from asking the keyring.
                           if (stored || wasStored)
                               ini.WriteBool(s, inKeyring(k), stored);
                       },
                       [&](bool C::*m) { ini.WriteBool(s, k, c.*m); },
                       [&](qint32 C::*m) { ini.WriteInteger(s, k, c.*m); },
                       [&](quint8 C::*m) { ini.WriteInteger(s, k, c.*m); },
                       [&](const Hundredths &h) { ini.WriteInteger(s, k, qRound(c.*h.member * 100)); },
                       [&](const Pixels &p) { ini.WriteInteger(s, k, c.*p.member); },
                   },
                   f.member);
    }
}

// Runs f, returns its result, and turns an IniFileError into an EInOutError with the same message,
// so callers have one error type to catch for a failed write. Other exceptions pass through
// unchanged.
template <class F> auto asInOutError(F &&f)
{
    try {
        return f();
    } catch (const IniFileError &e) {
        throw EInOutError(e.message());
    }
}

} // namespace

TMyIniFile::TMyIniFile(const QString &fileName) : m_ini(std::make_unique<IniFile>(UserIniPath()))
{
    Q_UNUSED(fileName); // always the user ini
}

// The three reading methods hand the call on as it is; only the writing ones go through
// asInOutError.
bool TMyIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return m_ini->ReadBool(section, key, def);
}

int TMyIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    return m_ini->ReadInteger(section, key, def);
}

QString TMyIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    return m_ini->ReadString(section, key, def);
}

// Unlike WriteVeskConfig, these writing methods leave the autosave setting of the IniFile alone.
void TMyIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    asInOutError([&] { m_ini->WriteBool(section, key, value); });
}

void TMyIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    asInOutError([&] { m_ini->WriteString(section, key, value); });
}

void TMyIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    asInOutError([&] { m_ini->WriteInteger(section, key, value); });
}

// Makes sure a user ini exists, then loads it. The file comes from the first source that works:
// the one already there, a copy of the template, or a new empty file. Throws EInOutError when not
// even an empty file can be created, and in that case VeskConfig is left as it was.
void ReadVeskConfig1()
{
    WriteLog(QStringLiteral("ReadVeskConfig1 BEGIN"), 0);
    const QString path = UserIniPath();
    // The template is used only when the user has no ini yet, so existing settings are never
    // overwritten by it.
    if (!QFileInfo::exists(path)) {
        const QString templ = IniTemplateFile();
        WriteLog(QStringLiteral("CopyFile(") + templ + QLatin1Char(',') + path + QLatin1Char(')'), 0);
        if (QFileInfo::exists(templ)) {
            // On a first start the folder may not exist yet, and a file cannot be created in a
            // missing folder.
            QDir().mkpath(UserFolder());
            MyCopyFile(templ, path);
        }
    }
    // Tested again instead of using an else, which covers both a missing template and a copy that
    // left no file behind.
    if (!QFileInfo::exists(path)) {
        WriteLog(QStringLiteral("trying to create ini file: ") + path, 0);
        QDir().mkpath(UserFolder());
        QFile f(path);
        // Opening for writing is enough to create the file. It stays empty, so the load below
        // falls back to the defaults.
        if (!f.open(QIODevice::WriteOnly))
            throw EInOutError(QStringLiteral("Cannot create %1: %2").arg(path, f.errorString()));
        f.close();
        WriteLog(QStringLiteral("ini file created"), 0);
    }
    WriteLog(QStringLiteral("TMyIniFile.Create(") + path + QLatin1Char(')'), 0);
    readFields(IniFile(path), VeskConfig);
    WriteLog(QStringLiteral("ReadVeskConfig1 END"), 0);
}

// Saves all fields of the table, and with them the passwords to the keyring. Everything runs
// inside asInOutError, so a failure at opening, at a single entry or at the final save reaches the
// caller as EInOutError.
void WriteVeskConfig()
{
    asInOutError([] {
        IniFile ini(UserIniPath());
        // With autosave off the entries are collected and saved together by UpdateFile below.
        // Without that call the changes would not reach the file.
        ini.SetAutoSave(false);
        writeFields(ini, VeskConfig);
        ini.UpdateFile();
    });
}

// Passing an empty hook brings the message box back.
void SetPasswordNotRememberedHook(PasswordNotRememberedHook hook)
{
    g_passwordHook = std::move(hook);
}

// This and the four getters after it resolve the setting at each call, so they follow a folder
// changed in the options or by RememberImportFolder and RememberExportFolder without a restart.
QString GetMapsFolder()
{
    return FolderFromSetting(VeskConfig.Maps);
}

QString GetImportFolder()
{
    return FolderFromSetting(VeskConfig.Imports);
}

QString GetExportFolder()
{
    return FolderFromSetting(VeskConfig.Exports);
}

QString GetImagesFolder()
{
    return FolderFromSetting(VeskConfig.Images);
}

QString GetReportsFolder()
{
    return FolderFromSetting(VeskConfig.Reports);
}

// Always in the user folder; the Formats setting has no influence here. GetMailFolder is fixed in
// the same way.
QString GetFormatsFolder()
{
    return UserFolder() + QStringLiteral("/Formats");
}

QString GetMailFolder()
{
    return UserFolder() + QStringLiteral("/Mail");
}

// Needs the settings to be loaded first, because five of the folders come from VeskConfig; called
// earlier it would create the default ones.
void CreateVeskDirectories()
{
    WriteLog(QStringLiteral("CreateVeskDirectories BEGIN"), 0);
    // The installed drivers stay in the read-only program folder; the user's
    // own ones get a folder of their own.
    const QString folders[] = {GetMapsFolder(),    GetImportFolder(), GetExportFolder(), GetImagesFolder(),
                               GetReportsFolder(), GetFormatsFolder(), GetMailFolder(),   GetUserDriversFolder()};
    // mkpath also creates missing parent folders, so the order of the list does not matter.
    for (const QString &f : folders)
        if (!QDir(f).exists())
            QDir().mkpath(f);
    WriteLog(QStringLiteral("CreateVeskDirectories END"), 0);
}

namespace {

// The folder part of the path with its trailing separator.
QString folderOf(const QString &filePath)
{
    // Backslashes are replaced explicitly because fromNativeSeparators converts them only on
    // Windows, while a path may have been written on another system.
    const QString p = QDir::fromNativeSeparators(QString(filePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // "C:\data\in.csv" gives "C:/data/", and a bare "in.csv" without any separator gives an empty
    // text.
    return slash < 0 ? QString() : p.left(slash + 1);
}

} // namespace

// Call it after the user has picked a file to import; it takes the whole file path, not the
// folder.
void RememberImportFolder(const QString &filePath)
{
    // The limit of 128 equals the width in the Imports row of the table, so the folder used now is
    // the same one that will be read at the next start.
    if (VeskConfig.SaveWhenImport)
        VeskConfig.Imports = folderOf(filePath).left(128);
    // Written even when the folder is not to be remembered, so other settings changed since the
    // last write are saved here too.
    WriteVeskConfig();
}

// The export counterpart of RememberImportFolder, with its own switch and the same limit and
// unconditional write.
void RememberExportFolder(const QString &filePath)
{
    if (VeskConfig.SaveWhenExport)
        VeskConfig.Exports = folderOf(filePath).left(128);
    WriteVeskConfig();
}

// Returns a relative path made of a language folder and a page name. With HelpFile "vesk-en.chm",
// context 2 gives "html-en/FAQ.htm", and a number not in the table leads to the contents page.
QString GetHelpTopicFile(int helpContext)
{
    // Built once, at the first call. That is possible because the page names are the same in every
    // language; only the folder in front changes.
    static const QHash<int, QString> pages = {
        {1, "Contents.htm"},
        {2, "FAQ.htm"},
        {3, "Author.htm"},
        {4, "System_requirements.htm"},
        {5, "Make_an_event.htm"},
        {6, "New_event.htm"},
        {50, "Course_setting.htm"},
        {51, "Course_setting_with_codes.htm"},
        {55, "CS_Marked_routes.htm"},
        {70, "Course_setting_Single_with_loops.htm"},
        {80, "Course_setting_Relay.htm"},
        {90, "CS_Draw_variants.htm"},
        {100, "CS_IOF_Descriptions.htm"},
        {150, "CS_Master_cards.htm"},
        {200, "Course_overprint.htm"},
        {300, "Course_setting_Toolbar.htm"},
        {301, "Dialog_Climbing.htm"},
        {401, "Edit_Controls.htm"},
        {402, "Dialog_IOF_descriptions.htm"},
        {403, "Edit_Courses.htm"},
        {404, "Edit_Classes.htm"},
        {405, "Edit_Intervals.htm"},
        {406, "Edit_Variants.htm"},
        {407, "CS_Import_coordinates.htm"},
        {408, "CS_Take_coordinates_by_plotter.htm"},
        {409, "CS_Import_courses.htm"},
        {431, "Dialog_Select_Classes_Courses_Controls.htm"},
        {432, "Dialog_Print_map_options.htm"},
        {433, "CS_Print_window.htm"},
        {450, "Dialog_Import_data.htm"},
        {500, "How_to_process_event.htm"},
        {501, "Dialog_Competitors.htm"},
        {502, "EA_Entries.htm"},
        {503, "EA_Ranking.htm"},
        {504, "EA_Import_export_competitors.htm"},
        {505, "EA_Start_time_drawing.htm"},
        {506, "EA_Registration.htm"},
        {507, "Dialog_Competitor.htm"},
        {510, "Edit_Clubs.htm"},
        {511, "Edit_Classes_(Event).htm"},
        {520, "Finish_times_processing.htm"},
        {521, "Finish_times_Problem_solving.htm"},
        {522, "Dialog_FinishQueue.htm"},
        {523, "Dialog_ReadECards.htm"},
        {524, "Dialog_SplitTimesTickets.htm"},
        {530, ""},
        {531, "Electronic_measuring_device.htm"},
        {532, ""},
        {537, "Dialog_Results.htm"},
        {538, "Dialog_StartLists.htm"},
        {541, "Dialog_Animation.htm"},
        {547, "Runners_routes.htm"},
        {548, "Dialog_ExportRovanta.htm"},
        {560, "Spectators_information.htm"},
        {561, "Dialog_Commentator.htm"},
        {562, "Dialog_Spectator_control.htm"},
        {563, "Dialog_OnlineWWWResults.htm"},
        {564, "Dialog_Read_radio_stations.htm"},
        {570, "Network.htm"},
        {580, "SPORTident.htm"},
        {600, "Application_files.htm"},
        {900, "Menu.htm"},
        {910, "Menu_File.htm"},
        {920, "Menu_View.htm"},
        {930, "Menu_Course_Setting.htm"},
        {931, "Menu_Course_Setting_Print.htm"},
        {932, "Menu_Course_Setting_Reports.htm"},
        {940, "Menu_Event_administration.htm"},
        {950, "Menu_Analysis.htm"},
        {960, "Menu_Spectators.htm"},
        {970, "Menu_Options.htm"},
        {971, "Options-Application.htm"},
        {972, "Options_Event.htm"},
        {973, "Options_Course_setting.htm"},
        {974, "Options_Event_administration.htm"},
        {975, "Options_Analysis.htm"},
        {976, "Options_spectators.htm"},
        {977, "Conversion_printer_file_to_BMP_format.htm"},
        {978, "Options_Plotter_driver.htm"},
        {979, "User_report_definition.htm"},
        {980, "Menu_Help.htm"},
    };
    // The language is taken by position: characters 5 and 6 of the file name, "en" in
    // "vesk-en.chm". The directory is stripped first so that the count starts at the name, and a
    // help file has to keep this name pattern for the folder to be found.
    const QString file = QFileInfo(HelpFile.isEmpty() ? QStringLiteral("vesk-en.chm") : HelpFile).fileName();
    return QStringLiteral("html-") + file.mid(5, 2) + QLatin1Char('/') +
           pages.value(helpContext, QStringLiteral("Contents.htm"));
}

namespace {

// texts[i] belongs to value first + i.
void enumText(const QStringList &texts, int first, int value, QString &text)
{
    // A value outside the list leaves text untouched, so the caller's earlier content stays as the
    // fallback. With first 1 and four texts, value 1 picks the first and 4 the last, while 0 and 5
    // change nothing.
    if (value >= first && value < first + texts.size())
        text = texts.at(value - first);
}

// This list and the ones below are built anew at each call, so they follow the language
// GetLangText uses at that moment. The position of a text fixes its number: reordering them or
// inserting one in the middle changes the meaning of values already in use.
QStringList resultTypes()
{
    return {GetLangText("Čas běhu", "Run time"), GetLangText("Přirážka", "Penalty"),
            GetLangText("Počet chyb", "No of mistakes"), GetLangText("Bod.skorelauf", "Scorelauf")};
}

QStringList teamTypes()
{
    return {GetLangText("Štafety", "Relay"),
            GetLangText("Družstvo-každý-první", "Team-every one-first"),
            GetLangText("Družstvo-každý-poslední", "Team-every one-last"),
            GetLangText("Družstvo-dohromady-první", "Team-together-first"),
            GetLangText("Družstvo-dohromady-poslední", "Team-together-last"),
            GetLangText("Družstvo-skóre-spolu", "Team-score-together"),
            GetLangText("Družstvo-skóre-nezávisle", "Team-score-independently")};
}

QStringList feeTypes()
{
    return {GetLangText("Brzká", "Early"), GetLangText("Normál", "Normal"), GetLangText("Pozdní", "Late"),
            GetLangText("Na místě", "In place")};
}

// Counted from 0, with the dashes standing for 0; the real choices are 1 and 2.
QStringList startRequests()
{
    return {QStringLiteral("---"), GetLangText("Začátek", "Begin"), GetLangText("Konec", "End")};
}

QStringList vacantPlacings()
{
    return {GetLangText("Na začátek", "To begin"), GetLangText("Na konec", "To end"),
            GetLangText("Náhodně", "Random"), GetLangText("Rovnoměrně", "Linear")};
}

// Counted from 1 by DrawMethodText: 1 is the random draw with separated clubs, 4 the chasing
// start, 8 the mass start and 9 no drawing.
QStringList drawMethods()
{
    return {GetLangText("Náhodně (rozd. oddílů)", "Random (separ. clubs)"),
            GetLangText("Start.pořadí", "Start.seq."),
            GetLangText("Opačně vůči před. etapě", "Opposite to prev. stage"),
            GetLangText("Handicap", "Chassing start"),
            GetLangText("Náhodně", "Random"),
            GetLangText("Dle licencí", "Licences"),
            GetLangText("Skupiny", "Groups"),
            GetLangText("Hromadný start", "Mass start"),
            GetLangText("Nelosovat", "No start drawing")};
}

} // namespace

// Set text before the call if an unknown value should show something definite, since it is written
// only for 0 to 3. The other functions of this kind work alike, each with its own range.
void ResultTypeText(int value, QString &text)
{
    enumText(resultTypes(), 0, value, text);
}

// Replaces whatever the list held. As these values start at 0, the row chosen in a list filled
// here is the value itself.
void FillResultTypeList(QStringList &list)
{
    list = resultTypes();
}

void TeamTypeText(int value, QString &text)
{
    enumText(teamTypes(), 0, value, text);
}

void FillTeamTypeList(QStringList &list)
{
    list = teamTypes();
}

// Fee types start at 1, so 0 leaves text as it was.
void FeeTypeText(int value, QString &text)
{
    enumText(feeTypes(), 1, value, text);
}

// Row and value differ by one here: row 0, "Early", belongs to value 1. Anyone turning a selected
// row into a value has to add 1.
void FillFeeTypeList(QStringList &list)
{
    list = feeTypes();
}

void StartRequestText(int value, QString &text)
{
    enumText(startRequests(), 0, value, text);
}

void FillStartRequestList(QStringList &list)
{
    list = startRequests();
}

// Counted from 1, so row 0 of FillVacantPlacingList is value 1.
void VacantPlacingText(int value, QString &text)
{
    enumText(vacantPlacings(), 1, value, text);
}

void FillVacantPlacingList(QStringList &list)
{
    list = vacantPlacings();
}

void DrawMethodText(int value, QString &text)
{
    enumText(drawMethods(), 1, value, text);
}

// Row 7, the mass start, is value 8 for DrawMethodText; the same shift by one applies to all nine
// rows.
void FillDrawMethodList(QStringList &list)
{
    list = drawMethods();
}

} // namespace vesk
