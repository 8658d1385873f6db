#pragma once
// Texts for the user: every text exists as a Czech/English pair and is turned
// into the text of the current language through the translation table.
#include <QString>
#include <QStringList>

namespace vesk {

// Keys of the translation table's data rows in file order (duplicates kept).
extern QStringList LangKeys;
// Parallel to LangKeys: the text of each row for the language current at load.
extern QStringList LangTexts;
// Names of the table's language columns; index 1 to 20, entry 0 unused.
constexpr int MaxLanguages = 20;
constexpr int LanguageNameLength = 15;
extern QString LanguageNames[MaxLanguages + 1];

// The text of the pair for the current language; a pair the table lacks gives
// english (czech when english is empty) and is written once to the file of
// missing pairs.
QString GetLangText(const QString &czech, const QString &english);
// A table entry that is a key rather than a text ("_VESKHomePage" ...).
QString GetLangTextByKey(const QString &key);
// Reads the table for the current language; a missing file leaves the lists.
void LoadLanguageFile(const QString &path);
// ProgramFolder + "/VESK.TRF".
QString LanguageFilePath();
// UserFolder + "/VESK-lang.log".
QString MissingPairsFilePath();

QString CzechText(const QString &czech);
// The Czech text a window is designed with where its base form translates
// the window's texts: english is the text's partner in the translation table
// (the table is built from these pairs), and the Czech text is returned.
QString DesignedText(const char *czech, const char *english);
// RemoveDiacritics unless the current language is Czech.
QString StripDiacriticsIfForeign(const QString &text);
// dir + "/" + the name of the current language, with the Slovak fallbacks.
QString GetLanguageFolder(const QString &dir);
// The home page of the current language; only its host part unless whole.
QString GetHomePageUrl(bool whole);

// Czech and Slovak accented letters to plain ASCII letters.
QString RemoveDiacritics(const QString &text);
// Upper case of a-z and of the Czech accented small letters only.
QString UpperCaseCz(const QString &text);

} // namespace vesk
