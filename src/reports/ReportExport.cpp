/*
 * Turns a finished report into a text, HTML or XML file. ExportReportLines picks the filter and
 * asks for the name, WriteReportExport joins and encodes the text, and ReportExportLines builds
 * the content in the order page head, heading, report lines, page foot. The heading and the page
 * frame are independent: the first depends on HeaderFlag, the second on the format.
 */
#include "reports/ReportExport.h"

#include "foundation/Errors.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "reportcore/RepoLayout.h"

#include <QLocale>

namespace vesk {

// The date follows the system locale, while the time keeps two digits per part, as in 09:05:07.
QString ReportDateTimeText(const QDateTime &now)
{
    return QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + now.time().toString(QStringLiteral("HH:mm:ss"));
}

// One pass over the characters, so the ampersand that begins an inserted entity is not escaped a
// second time.
QString HtmlEscaped(const QString &text)
{
    // Most lines hold nothing to escape.
    if (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>')))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QStringList ReportExportLines(const TReportExport &report, int format, const QDateTime &now)
{
    // Every format value other than efHtm gives plain text.
    const bool htm = format == efHtm;
    // In plain text a tag becomes an empty string, so the heading below is written once for both
    // formats.
    const auto tag = [htm](const char *t) { return htm ? QString::fromLatin1(t) : QString(); };
    // Texts of the report are escaped in the page; the exporter's tags are not.
    const auto text = [htm](const QString &t) { return htm ? HtmlEscaped(t) : t; };
    const QChar q = QLatin1Char('"');
    const int width = report.CharsPerLine;

    QStringList out;
    if (htm) {
        out << QStringLiteral("<html>") << QStringLiteral("<head>")
            << QStringLiteral("<meta http-equiv=") + q + "content-type" + q + " content=" + q
                   + "text/html; charset=UTF-8" + q + '>'
            << QStringLiteral("<meta name=") + q + "GENERATOR" + q + " content=" + q + "Vesklan " + VersionText + q
                   + '>'
            << QStringLiteral("</head>")
            << QStringLiteral("<body bgcolor=") + q + "#FFFF99" + q + " text=" + q + "#000000" + q + '>'
            << QStringLiteral("<pre><font face=") + q + "Courier New" + q + '>';
    }
    if (report.HeaderFlag) {
        const QString date = ReportDateTimeText(now);
        // The gap is measured on the raw caption and escaped afterwards, so entities do not shift
        // the date: width 80, a caption of 20 and a date text of 19 leave 41 blanks.
        out << text(report.Caption + Spaces(width - int(report.Caption.size()) - int(date.size())) + date);
        out << tag("<B>") + text(CenterStr(report.Title1, width)) + tag("</B>");
        const QString linkStart = htm ? QStringLiteral("<a href=") + q + "http://" + GetHomePageUrl(true) + q + '>'
                                      : QString();
        // The 6 stands for the two groups of three equals signs at the ends. A product title of 20
        // characters at width 80 gives a fill of 54, and 3 + 54 + 20 + 3 is 80 again; a narrow
        // report gets no fill.
        const int fill = width - int(ProductTitle.size()) - 6;
        out << tag("<I>") + QStringLiteral("===") + RepeatChar(qMax(0, fill), QLatin1Char('=')) + linkStart
                + text(ProductTitle) + tag("</A>") + QStringLiteral("===") + tag("</I>");
        out << QStringLiteral(" ");
    }
    // Without lines the export still holds the heading and the page frame.
    if (report.Lines) {
        out.reserve(out.size() + report.Lines->size() + 3);
        for (const QString &line : *report.Lines) {
            // A style mark takes the first three characters of a line. The page turns it into an
            // opening and a closing tag of that letter, plain text drops it.
            const TLineStyle style = LineStyleOf(line);
            if (style == lsPlain) {
                out << text(line);
            } else if (htm) {
                const QString letter = LineStyleLetter(style);
                out << QLatin1Char('<') + letter + QLatin1Char('>') + HtmlEscaped(line.mid(3)) + QStringLiteral("</")
                        + letter + QLatin1Char('>');
            } else {
                out << line.mid(3);
            }
        }
    }
    if (htm)
        out << QStringLiteral("</pre>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return out;
}

void WriteReportExport(const QString &fileName, const TReportExport &report, int format, const QDateTime &now)
{
    QString text = ReportExportLines(report, format, now).join(QStringLiteral("\r\n"));
    // The join puts CR LF between lines only, so the last one gets its own here.
    text += QStringLiteral("\r\n");
    // Written whole or not at all: a failed write keeps the older file.
    QString cause;
    if (!WriteFileWholeCause(fileName, QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8(), cause))
        throw EInOutError(GetLangText(QStringLiteral("Chyba souboru %1: %2"), QStringLiteral("File error %1: %2"))
                              .arg(fileName, cause));
}

bool ExportReportLines(const TReportExport &report, int format)
{
    QString filter;
    // HTM is tested first, so a missing heading selects the XML filter only for the text format.
    if (format == efHtm)
        filter = QStringLiteral("Htm files |*.HTM");
    else if (!report.HeaderFlag)
        filter = QStringLiteral("XML files |*.XML");
    else
        filter = QStringLiteral("Text files |*.TXT");
    QString fileName;
    if (!ExecuteFileDialog(GetLangText(QStringLiteral("Export do"), QStringLiteral("Export to")), fileName, filter,
                           GetExportFolder(), true))
        return false;
    // An accepted dialog with an empty name counts as cancelled.
    if (fileName.isEmpty())
        return false;
    WriteReportExport(fileName, report, format, QDateTime::currentDateTime());
    return true;
}

} // namespace vesk
