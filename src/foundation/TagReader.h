#pragma once
// A small scanner for XML-like text: attributes and elements found by plain
// text search, without building a document. Positions are 1-based.
// Malformed text gives "" or 0, never an error (except GetXmlAttrInt).
#include <QString>

namespace vesk {

QString GetXmlAttr(const QString &text, const QString &name);
QString GetXmlTagAttr(const QString &text, const QString &tag, const QString &name);
// Raises EConvertError for a value that is not an integer; 0 when absent.
qint32 GetXmlAttrInt(const QString &text, const QString &name);
double GetXmlAttrReal(const QString &text, const QString &name);
// Returns where the next search may start, 0 when no element was found.
int GetXmlElement(const QString &text, const QString &tag, QString &out, bool innerOnly, int start);
int GetXmlElementText(const QString &text, const QString &tag, QString &out);
int GetXmlElementAt(const QString &text, QString &tagName, QString &out, int start);
int FindXmlTagEnd(const QString &text);
int GetNextXmlElement(const QString &text, QString &tagName, QString &out);

} // namespace vesk
