/*
 * Reads and writes the XML layout of an archive file and turns format names into file paths.
 * LoadFromFile passes the text to LoadFromXml, which fills the public members from the root
 * element's attributes and FieldList from its children; ToString writes them back. Column starts
 * are derived data: loading and saving both end up in RecalcStarts, which counts them from the
 * widths. A definition that cannot be used raises EArchiveError, while a single unreadable number
 * reads as 0.
 */
#include "archives/ArchiveDefinition.h"

#include "archives/ArchiveValues.h"
#include "foundation/FileUtils.h"
#include "foundation/VeskConfig.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vesk {

namespace {

// Stands for the tab character in the delimiter attribute, both in LoadFromXml and in ToString, so
// the two must keep using the same text.
const QString TabText = QStringLiteral("{tab}");

// Widths and starts of a format file: rounded, 0 for text that is no
// number; a width beyond any line is damage and reads as 0 too.
qint32 widthValue(const QString &text)
{
    return qint32(ArchiveIntValue(text, 0, MaxArchiveFieldWidth));
}

} // namespace

ArchiveDefinition::ArchiveDefinition(const QString &fileName)
{
    LoadFromFile(fileName);
}

void ArchiveDefinition::LoadFromXml(const QString &text)
{
    QXmlStreamReader xml(text);
    // Depth 1 is the root and depth 2 a column; anything nested deeper is passed over. Element
    // names are not checked, only their level and attributes.
    int depth = 0;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // This token comes before the root element, so such a text is refused before any member
        // has been changed.
        if (token == QXmlStreamReader::DTD)
            throw EArchiveError(QStringLiteral("Archive definition must not declare a document type"));
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                rootSeen = true;
                const QXmlStreamAttributes attrs = xml.attributes();
                for (const QXmlStreamAttribute &a : attrs) {
                    const QStringView name = a.qualifiedName();
                    const QString value = a.value().toString();
                    if (name == u"fileFormat")
                        FileFormat = ParseFileFormat(value);
                    else if (name == u"delimiter") {
                        // Only the first character counts, so ";;" gives ";". An empty attribute
                        // leaves the delimiter as it was.
                        if (value == TabText)
                            Delimiter = QLatin1Char('\t');
                        else if (!value.isEmpty())
                            Delimiter = value.at(0);
                    } else if (name == u"header") {
                        const QString t = value.trimmed().toLower();
                        Header = t == u"1" || t == u"yes" || t == u"true";
                    } else if (name == u"noEntry")
                        NoEntry = value;
                }
                // Checked once all attributes are read, because they may stand in any order. An
                // unknown word also ends here, since ParseFileFormat turns it into ffUndefined.
                if (FileFormat == ffUndefined)
                    throw EArchiveError(QStringLiteral("Archive file format not specified"));
                // X is the default meaning that no delimiter was given; a delimited layout then
                // falls back to the semicolon.
                if (FileFormat == ffDelimited && Delimiter == QLatin1Char('X'))
                    Delimiter = QLatin1Char(';');
            } else if (depth == 2) {
                // Tested before the column is added, so 1000 columns are accepted and the 1001st
                // raises.
                if (int(FieldList.size()) >= MaxArchiveFields)
                    throw EArchiveError(QStringLiteral("Archive definition has more than %1 fields").arg(MaxArchiveFields));
                // Attributes that are absent keep the defaults: an empty name and zero for start
                // and width.
                TArchiveField f;
                const QXmlStreamAttributes attrs = xml.attributes();
                for (const QXmlStreamAttribute &a : attrs) {
                    const QStringView name = a.qualifiedName();
                    if (name == u"name")
                        f.name = a.value().toString();
                    else if (name == u"start")
                        f.start = ArchiveInt32(a.value().toString());
                    else if (name == u"width")
                        f.width = widthValue(a.value().toString());
                }
                FieldList.push_back(f);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A syntax error makes atEnd() true and so ends the loop quietly; it has to be picked up here.
    // Members filled before the error keep their new values.
    if (xml.hasError())
        throw EArchiveError(QStringLiteral("Archive definition: %1 (line %2, column %3)")
                                .arg(xml.errorString())
                                .arg(xml.lineNumber())
                                .arg(xml.columnNumber()));
    if (!rootSeen)
        throw EArchiveError(QStringLiteral("Archive definition is empty"));
    // Replaces the starts read from the file by ones counted from the widths, so columns always
    // lie side by side without gaps.
    RecalcStarts();
}

void ArchiveDefinition::LoadFromFile(const QString &fileName)
{
    QString text;
    ReadFileText(fileName, text);
    LoadFromXml(text);
}

QString ArchiveDefinition::ToString() const
{
    // The file is in the code page, so the declaration names no encoding.
    QString out = QStringLiteral("<?xml version=\"1.0\"?>");
    // The writer appends to the declaration already in the string, which is why no start of
    // document is written through it.
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(QStringLiteral("archiveDefinition"));
    xml.writeAttribute(QStringLiteral("fileFormat"), FileFormatName(FileFormat));
    if (FileFormat == ffDelimited) {
        xml.writeAttribute(QStringLiteral("delimiter"), Delimiter == QLatin1Char('\t') ? TabText : QString(Delimiter));
        xml.writeAttribute(QStringLiteral("header"), Header ? QStringLiteral("1") : QStringLiteral("0"));
    }
    xml.writeAttribute(QStringLiteral("noEntry"), NoEntry);
    for (const TArchiveField &f : FieldList) {
        xml.writeStartElement(QStringLiteral("field"));
        xml.writeAttribute(QStringLiteral("name"), f.name);
        // Widths matter only to the fixed layout, and starts are not written at all. A delimited
        // definition read back therefore has width 0 and start 1 in every column.
        if (FileFormat == ffFixed)
            xml.writeAttribute(QStringLiteral("width"), QString::number(f.width));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return out;
}

void ArchiveDefinition::SaveToFile(const QString &fileName)
{
    RecalcStarts();
    WriteTextFile(ToString(), fileName);
}

// Starts count from 1, and each column begins where the one before it ends: widths 10, 5 and 3
// give starts 1, 11 and 16. A negative width counts as 0, so a start never moves backwards. Within
// the loading limits the sum stays near four million, well inside qint32.
void ArchiveDefinition::RecalcStarts()
{
    qint32 start = 1;
    for (TArchiveField &f : FieldList) {
        f.start = start;
        start += qMax(0, f.width);
    }
}

// The words must match those ParseFileFormat knows. "undefined" is not among them, so a definition
// saved without a format raises when it is loaded again.
QString FileFormatName(int format)
{
    switch (format) {
    case ffFixed:
        return QStringLiteral("fixed");
    case ffDelimited:
        return QStringLiteral("delimited");
    default:
        return QStringLiteral("undefined");
    }
}

// The comparison is exact, including case: "Fixed" gives ffUndefined, which LoadFromXml refuses.
quint8 ParseFileFormat(const QString &text)
{
    if (text == u"delimited")
        return ffDelimited;
    if (text == u"fixed")
        return ffFixed;
    return ffUndefined;
}

QString ArchiveFormatExtension(int kind)
{
    switch (kind) {
    case akPersons:
        return QStringLiteral(".paf");
    case akClubs:
        return QStringLiteral(".caf");
    case akTeams:
        return QStringLiteral(".taf");
    case akCountries:
        return QStringLiteral(".oaf");
    default:
        return {};
    }
}

// Blanks are trimmed only for the test of emptiness; a name with blanks around other text passes
// and keeps them.
bool IsValidArchiveFormatName(const QString &formatName)
{
    if (formatName.trimmed().isEmpty() || formatName == u"." || formatName == u"..")
        return false;
    for (const QChar c : formatName)
        if (c == u'/' || c == u'\\' || c == QChar(0) || c == u':')
            return false;
    return true;
}

// The name is checked before the path is joined, so "../clubs" raises instead of reaching another
// folder. "clubs_csv" with akClubs gives "clubs_csv.caf" in the Formats folder; an unknown kind
// adds no extension.
QString GetArchiveFormatFileName(const QString &formatName, int kind)
{
    if (!IsValidArchiveFormatName(formatName))
        throw EArchiveError(QStringLiteral("Invalid archive format name \"%1\"").arg(formatName));
    return GetFormatsFolder() + QLatin1Char('/') + formatName + ArchiveFormatExtension(kind);
}

} // namespace vesk
