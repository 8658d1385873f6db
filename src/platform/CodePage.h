#pragma once
// Texts read or written in "the system's 8-bit code page": one configured
// code page (default windows-1250), never the locale's UTF-8.
#include <QByteArray>
#include <QString>

namespace vesk {

// The code page in use; a name QStringDecoder/QStringEncoder know.
QString CodePageName();
// Sets the code page; refuses (returns false, keeps the old one) a name the
// converters do not know.
bool SetCodePageName(const QString &name);

QString FromCodePage(const QByteArray &bytes);
// Characters the code page cannot hold become '?'.
QByteArray ToCodePage(const QString &text);
// True when the code page writes every ASCII character as its own byte, so
// a plain ASCII text needs no conversion.
bool CodePageKeepsAscii();
// The text as it comes back from the code page cut to maxBytes bytes:
// FromCodePage(ToCodePage(text).left(maxBytes)), what a record's text field
// of that width holds of it, without the converters where every character
// of the text is one byte of the code page's own.
QString ThroughCodePage(const QString &text, int maxBytes);

} // namespace vesk
