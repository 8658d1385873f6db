#pragma once
// Case-insensitive order of texts by the Czech alphabet: č, ř, š, ž and "ch"
// are letters of their own, accented vowels and ď, ť, ň sort with their base
// letter and only break ties.
#include <QString>

namespace vesk::db {

// Name under which the order is known to the database engine.
inline constexpr const char *CzechNoCaseCollation = "VESK_CZ";

// <0, 0, >0 like strcmp; both texts in UTF-8.
int CompareCzechNoCase(const char *a, int lenA, const char *b, int lenB);
int CompareCzechNoCase(const QString &a, const QString &b);
// Bytes whose plain byte order is the order above: equal keys for texts that
// compare equal. An engine without our comparison orders by these.
QByteArray CzechNoCaseSortKey(const QString &text);

} // namespace vesk::db
