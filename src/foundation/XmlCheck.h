#pragma once
// Whether a file read as XML is whole: a file cut short or not well-formed is
// refused whole, with the place where it breaks, before anything of it is
// stored. No entity is fetched from outside.
#include <QByteArray>
#include <QString>

namespace vesk {

// Empty when the text is a well-formed XML document; else where and why it
// is not ("line 12, column 3: Premature end of document.").
QString XmlFault(const QByteArray &bytes);
QString XmlFault(const QString &text);

// The message for a file refused for that fault: the file, the place and
// that nothing was imported.
QString XmlFileRefusedText(const QString &fileName, const QString &fault);

} // namespace vesk
