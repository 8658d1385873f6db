/*
 * Parses a document to its end, keeping nothing but the first fault and its place, and words the
 * refusal message that carries it.
 */
#include "foundation/XmlCheck.h"

#include "foundation/Lang.h"

#include <QDir>
#include <QXmlStreamReader>

namespace vesk {

namespace {

QString faultOf(QXmlStreamReader &reader)
{
    bool root = false;
    // An error also makes atEnd() true, so the loop stops at the first fault.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            root = true;
    }
    if (!reader.hasError() && root)
        return QString();
    const QString why = reader.hasError()
        ? reader.errorString()
        : GetLangText(QStringLiteral("soubor nemá žádný prvek"), QStringLiteral("the file holds no element"));
    // The reason goes in last, as a "%1" inside it would be filled by a later arg().
    return GetLangText(QStringLiteral("řádek %1, sloupec %2: %3"), QStringLiteral("line %1, column %2: %3"))
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(why);
}

} // namespace

QString XmlFault(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    return faultOf(reader);
}

QString XmlFault(const QString &text)
{
    QXmlStreamReader reader(text);
    return faultOf(reader);
}

QString XmlFileRefusedText(const QString &fileName, const QString &fault)
{
    // One arg() call fills both, so a "%2" in the file name stays.
    return GetLangText(QStringLiteral("Soubor %1 není úplné a správné XML (%2); nic z něj nebylo importováno."),
                       QStringLiteral("The file %1 is not whole, well-formed XML (%2); nothing of it was imported."))
        .arg(QDir::toNativeSeparators(fileName), fault);
}

} // namespace vesk
