/*
 * Writes the results of one stage as IOF XML 2.0.3, IOF XML 3.0 or Swiss CSV, one line at a time
 * through TIofDoc. ExportResultsIof drives it: it opens the report, writes the head, builds the
 * sorted run list, then goes class by class and runner by runner. The writers for person, course,
 * result and split take their data from shared record buffers (CompetitorBuf, ClubBuf, RunBuf,
 * SplitBuf and others) and from CurrentCourse, so the right records must be loaded before they are
 * called. SelfTestMode switches several places to a shorter, plainer output.
 */
#include "reports/IofXmlExport.h"

#include "courses/CurrentCourse.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/SplitPlaces.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Desktop.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "reportcore/ReportCore.h"
#include "foundation/FoundationPorts.h"
#include "reports/ReportsPorts.h"

#include <QDateTime>
#include <QSet>
#include <cmath>

namespace vesk {

namespace {

// A Swiss CSV field with its separator.
QString SwissField(const QString &text) { return CsvField(text) + QLatin1Char(';'); }

} // namespace

// ---- the document ----------------------------------------------------------------

void TIofDoc::Line(const QString &text)
{
    // A file of our own starts with a byte-order mark, as the viewer's saves do.
    if (!m_started && Format != iofSwissCsv && (Kind == rkTextFile || SelfTestMode)) {
        // Set before the line goes out, so later lines take the plain path below and the mark
        // stands at the very start alone.
        m_started = true;
        ReportLine(Lines, QChar(0xFEFF) + text, Count, Kind);
        return;
    }
    m_started = true;
    ReportLine(Lines, text, Count, Kind);
}

namespace {

// "<name attributes" at the indent, the start of every element line.
QString TagStart(int indent, const QString &name, const QString &attributes, qsizetype extra)
{
    // The tag is left unfinished; the caller ends it with its own closing characters. Attributes
    // go in as they are, so they must already be escaped, as XmlAttr makes them. The extra
    // argument is only a size hint for what the caller will still append.
    QString line;
    line.reserve(indent + 2 * name.size() + attributes.size() + extra + 8);
    line.fill(QLatin1Char(' '), indent);
    line += QLatin1Char('<');
    line += name;
    if (!attributes.isEmpty()) {
        line += QLatin1Char(' ');
        line += attributes;
    }
    return line;
}

} // namespace

// Open elements are not tracked here, so the caller has to write the matching Close itself, also
// on paths that leave a loop early. The indent is only leading blanks and has no effect on the
// structure.
void TIofDoc::Open(int indent, const QString &name, const QString &attributes)
{
    QString line = TagStart(indent, name, attributes, 1);
    line += QLatin1Char('>');
    Line(line);
}

void TIofDoc::Close(int indent, const QString &name)
{
    QString line;
    line.reserve(indent + name.size() + 3);
    line.fill(QLatin1Char(' '), indent);
    line += QLatin1String("</");
    line += name;
    line += QLatin1Char('>');
    Line(line);
}

// The text is escaped here, so callers pass it raw; text escaped beforehand would have its
// ampersands escaped twice. The attributes, in contrast, are taken as ready. An empty text still
// gives a start and an end tag, which is how the 2.0.3 event writes its blank fields.
void TIofDoc::Leaf(int indent, const QString &name, const QString &text, const QString &attributes)
{
    QString line = TagStart(indent, name, attributes, text.size() + name.size() + 3);
    line += QLatin1Char('>');
    line += XmlEscape(text);
    line += QLatin1String("</");
    line += name;
    line += QLatin1Char('>');
    Line(line);
}

void TIofDoc::Empty(int indent, const QString &name, const QString &attributes)
{
    QString line = TagStart(indent, name, attributes, 3);
    line += QLatin1String(" />");
    Line(line);
}

// Works in two passes: the first only looks for a character that may need a change and returns the
// text itself when there is none, which spares a copy. A quote stops that first pass even for
// element text, where the second pass then copies it unchanged.
QString XmlEscape(const QString &text, bool attribute)
{
    bool plain = true;
    for (const QChar c : text)
        if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"') ||
            c.unicode() < 0x20) {
            plain = false;
            break;
        }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"':
            // Only inside the double quotes that XmlAttr writes would a bare quote end the value
            // too soon; in element text it may stand.
            if (attribute)
                out += QLatin1String("&quot;");
            else
                out += c;
            break;
        default:
            // Control characters other than tab and line ends are not XML.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                out += QLatin1Char(' ');
            else
                out += c;
        }
    }
    return out;
}

// Gives one pair with no blank around it. Several pairs for one element are joined by the caller
// with a blank between them, as the Point element of the results does.
QString XmlAttr(const QString &name, const QString &value)
{
    return name + QStringLiteral("=\"") + XmlEscape(value, true) + QLatin1Char('"');
}

// The XML formats name UTF-8, while Swiss CSV names no encoding and gets no byte-order mark from
// Line either. On false the caller must leave without writing a line, as ExportResultsIof does.
bool BeginIofReport(TIofDoc &doc)
{
    return BeginReport(doc.Kind, doc.Count, doc.Lines,
                       doc.Format == iofSwissCsv ? QString() : QStringLiteral("UTF-8"));
}

void WriteIofResource(TIofDoc &doc, const QString &name)
{
    // The unique_ptr takes over the list and deletes it at the end. The lines are passed on
    // without escaping, so the resource has to hold finished markup.
    const std::unique_ptr<QStringList> lines(ResourceToStrings(name));
    for (const QString &line : std::as_const(*lines))
        doc.Line(line);
}

// ---- time texts ------------------------------------------------------------------

QString IofMinutesText(double t, int precision)
{
    // The order of the two replacements matters: the dot between minutes and seconds becomes a
    // colon first, and only then does the decimal comma become a dot. So 83.20,5 turns into
    // 83:20.5; the other way round the decimal mark would end up as a colon too.
    return TimeToText(precision, t).trimmed().replace(QLatin1Char('.'), QLatin1Char(':')).replace(QLatin1Char(','),
                                                                                                 QLatin1Char('.'));
}

QString IofHoursText(double t, int precision)
{
    // Splits the minutes before the first colon into hours and minutes and keeps the rest of the
    // text, fraction included. For 125:07 the 125 gives 2 hours and 5 minutes, and with the
    // remaining :07 the result is 02:05:07.
    const QString text = IofMinutesText(t, precision);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const int minutes = text.left(colon).toInt();
    return ZeroPad2(quint16(minutes / 60)) + QLatin1Char(':') + ZeroPad2(quint16(minutes % 60)) + text.mid(colon);
}

QString IofSecondsText(const TPackedTime &p)
{
    // Minutes are widened before the multiplication. A time of 83 minutes 20 seconds gives 4980 +
    // 20 = 5000; with 5 hundredths it becomes 5000.05, where the padding to two digits keeps 5
    // hundredths from reading as 5 tenths.
    const qint64 seconds = qint64(p.Minutes) * 60 + p.Seconds;
    if (p.Hundredths == 0)
        return QString::number(seconds);
    return QString::number(seconds) + QLatin1Char('.') + ZeroPad2(p.Hundredths);
}

QString IofSecondsText(double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    return IofSecondsText(p);
}

// The clock is asked through a port rather than directly, so the time written is whatever that
// port supplies. The text has no zone offset.
QString IofCreateTime() { return FoundationPorts.ClockNow().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QString IofStatusWord(int minutes, int version, bool notCompeting)
{
    // The minutes are those of the stored run time, where values from FirstResultState up mean a
    // state instead of a time. The not-competing flag is tested first and so hides the state: a
    // runner out of competition with a missing punch is reported as NotCompeting. An ordinary
    // time, and also a state not listed below, comes out as OK.
    const bool v2 = version == iofXml203;
    if (notCompeting)
        return QStringLiteral("NotCompeting");
    switch (minutes) {
    case rsMispunch:
    case rsMissingPunch: return v2 ? QStringLiteral("MisPunch") : QStringLiteral("MissingPunch");
    case rsOvertime: return QStringLiteral("OverTime");
    case rsDidNotFinish: return QStringLiteral("DidNotFinish");
    case rsSportWithdrawal: return v2 ? QStringLiteral("SportWithdr") : QStringLiteral("SportingWithdrawal");
    case rsDisqualified: return QStringLiteral("Disqualified");
    case 31977: return QStringLiteral("Finished");
    case rsNotCompeting: return QStringLiteral("NotCompeting");
    default: return QStringLiteral("OK");
    }
}

// ---- root, event, class ----------------------------------------------------------

QStringList IofXml3Root(const QString &element, const QString &extra)
{
    // Returns the start tag of the root spread over several lines, from the element name to the
    // closing bracket. The end tag is left to the caller. The extra text is put in as it is and
    // must be a finished attribute, such as the status made with XmlAttr.
    QStringList out;
    out << QLatin1Char('<') + element;
    out << QStringLiteral("  ") + XmlAttr(QStringLiteral("xmlns"), IofXml3Namespace);
    out << QStringLiteral("  ") + XmlAttr(QStringLiteral("xmlns:xsi"), XsiNamespace);
    out << QStringLiteral("  ") + XmlAttr(QStringLiteral("iofVersion"), QStringLiteral("3.0"));
    out << QStringLiteral("  ") + XmlAttr(QStringLiteral("createTime"), IofCreateTime());
    out << QStringLiteral("  ") + XmlAttr(QStringLiteral("creator"), ProductName + QLatin1Char(' ') + VersionText);
    if (!extra.isEmpty())
        out << QStringLiteral("  ") + extra;
    out << QStringLiteral("  >");
    return out;
}

void AddIofXml3Root(TIofDoc &doc, const QString &element, const QString &extra)
{
    for (const QString &line : IofXml3Root(element, extra))
        doc.Line(line);
}

namespace {

QString OrganiserName() { return GetText(EventBuf, EventField::OrganizerClub, 30); }

// Countries the 2.0.3 document type knows; any other is "other".
const QSet<QString> &Iof2Countries()
{
    // Built by the lambda on the first call and kept afterwards, so the callers share one set by
    // reference instead of filling it for every competitor.
    static const QSet<QString> codes = [] {
        QSet<QString> s;
        for (const char *c : {"ARG", "AUS", "AUT", "BEL", "BLR", "BRA", "BUL", "CAN", "CHI", "CHN", "COL", "CRO", "CUB",
                              "CZE", "DEN", "ECU", "ESP", "EST", "FIN", "FRA", "GBR", "GER", "GRE", "HKG", "HUN", "INA",
                              "IND", "IRL", "ISR", "ITA", "JAM", "JPN", "KAZ", "KOR", "LAT", "LTU", "MAS", "MDA", "MKD",
                              "NED", "NOR", "NZL", "PAK", "POL", "POR", "PRK", "ROM", "RSA", "RUS", "SLO", "SUI", "SVK",
                              "SWE", "TPE", "UKR", "URU", "USA", "VEN", "YOG"})
            s.insert(QLatin1String(c));
        return s;
    }();
    return codes;
}

QString Iof2CountryValue(const QString &code)
{
    // Trimming and upper case come before the lookup, so a country stored as " cze" is still
    // found. An empty country is not in the set and gives "other" as well.
    const QString c = code.trimmed().toUpper();
    return Iof2Countries().contains(c) ? c : QStringLiteral("other");
}

} // namespace

void WriteIofEvent(TIofDoc &doc)
{
    const QString date = StageDateIsoText();
    // This text stops at the minutes, as the HH:MM format of the self-test clock below tells. The
    // other places append :00 to get seconds, so 10:00 becomes 10:00:00.
    const QString zero = StageStartTimeText();
    doc.Open(2, QStringLiteral("Event"));
    if (doc.Format == iofXml203) {
        // EventId and EventClassificationId are written as empty elements instead of being
        // dropped, which keeps their places in the sequence of elements.
        doc.Leaf(4, QStringLiteral("EventId"), QString());
        doc.Leaf(4, QStringLiteral("Name"), EventName());
        doc.Leaf(4, QStringLiteral("EventClassificationId"), QString());
        doc.Open(4, QStringLiteral("StartDate"));
        doc.Leaf(6, QStringLiteral("Date"), date, XmlAttr(QStringLiteral("dateFormat"), QStringLiteral("YYYY-MM-DD")));
        // The clockFormat attribute describes the text beside it, so the two must change together.
        if (SelfTestMode)
            doc.Leaf(6, QStringLiteral("Clock"), zero, XmlAttr(QStringLiteral("clockFormat"), QStringLiteral("HH:MM")));
        else
            doc.Leaf(6, QStringLiteral("Clock"), zero + QStringLiteral(":00"),
                     XmlAttr(QStringLiteral("clockFormat"), QStringLiteral("HH:MM:SS")));
        doc.Close(4, QStringLiteral("StartDate"));
        // The self-test output has no organiser in either format; keep this condition and the one
        // in the 3.0 branch in step.
        if (!SelfTestMode) {
            doc.Open(4, QStringLiteral("Organiser"));
            doc.Open(6, QStringLiteral("Club"));
            doc.Leaf(8, QStringLiteral("ClubId"), QString());
            doc.Leaf(8, QStringLiteral("Name"), OrganiserName());
            doc.Leaf(8, QStringLiteral("ShortName"), QString());
            doc.Empty(8, QStringLiteral("CountryId"), XmlAttr(QStringLiteral("value"), QStringLiteral("other")));
            doc.Close(6, QStringLiteral("Club"));
            doc.Close(4, QStringLiteral("Organiser"));
        }
    } else {
        doc.Leaf(4, QStringLiteral("Name"), EventName());
        doc.Open(4, QStringLiteral("StartTime"));
        doc.Leaf(6, QStringLiteral("Date"), date);
        doc.Leaf(6, QStringLiteral("Time"), zero + QStringLiteral(":00"));
        doc.Close(4, QStringLiteral("StartTime"));
        if (!SelfTestMode) {
            doc.Open(4, QStringLiteral("Organiser"));
            doc.Leaf(6, QStringLiteral("Name"), OrganiserName());
            doc.Close(4, QStringLiteral("Organiser"));
        }
    }
    doc.Close(2, QStringLiteral("Event"));
}

void WriteIofClassCourse(TIofDoc &doc)
{
    // Relies on ClassBuf holding the class and on LoadIofCourse having filled CurrentCourse for it
    // just before. The 2.0.3 format gets the class name alone and returns before the course is
    // looked at.
    const QString name = GetText(ClassBuf, ClassField::Name, 30);
    if (doc.Format == iofXml203) {
        doc.Leaf(4, QStringLiteral("ClassShortName"), name);
        return;
    }
    doc.Open(4, QStringLiteral("Class"));
    doc.Leaf(6, QStringLiteral("Id"), QString::number(GetRecordId(rkClass)));
    doc.Leaf(6, QStringLiteral("Name"), name);
    doc.Close(4, QStringLiteral("Class"));
    // A class without a course of this stage has none to tell: CurrentCourse
    // still holds the course of the class before. Relay legs take theirs
    // from the team variants.
    if (GetI16(ClassBuf, ClassField::CourseId(CurrentStage)) <= 0 && !StageRelay(CurrentStage))
        return;
    doc.Open(4, QStringLiteral("Course"));
    doc.Leaf(6, QStringLiteral("Name"), CurrentCourse.Title);
    // The length is rounded to two decimals and then written in tens: 5.236 gives 523.6, rounded
    // to 524, and so 5240. The Swiss class line reaches the same kind of number by appending a
    // zero, so a change of rounding belongs in both places.
    doc.Leaf(6, QStringLiteral("Length"), QString::number(std::lround(CurrentCourse.Length * 100) * 10));
    if (CurrentCourse.Climb > 0)
        doc.Leaf(6, QStringLiteral("Climb"), QString::number(CurrentCourse.Climb));
    doc.Leaf(6, QStringLiteral("NumberOfControls"), QString::number(CurrentCourse.Controls));
    doc.Close(4, QStringLiteral("Course"));
}

// ---- person ------------------------------------------------------------------------

void SplitPersonName(const QString &name, QString &given, QString &family)
{
    // The flag in EventBuf decides which end of the name is the family name. With the first name
    // in front, "First Middle Last" is cut at the last blank into given "First Middle" and family
    // "Last". Otherwise the cut is at a comma or, without one, at the first blank.
    const QString n = name.trimmed();
    // Both results are emptied first, because the branches for a name of one word fill just one of
    // them.
    given.clear();
    family.clear();
    if (EventBuf[EventField::FirstNameFirst] != 0) {
        const qsizetype blank = n.lastIndexOf(QLatin1Char(' '));
        // A single word counts as the family name here, but as the given name in the other order
        // below.
        if (blank < 0) {
            family = n;
            return;
        }
        given = n.left(blank).trimmed();
        family = n.mid(blank + 1).trimmed();
        return;
    }
    // The comma is tried before the blank so that a family name of several words stays whole: "Van
    // Last, First" gives family "Van Last", while cutting at the first blank would give only
    // "Van".
    qsizetype cut = n.indexOf(QLatin1Char(','));
    if (cut < 0)
        cut = n.indexOf(QLatin1Char(' '));
    if (cut < 0) {
        given = n;
        return;
    }
    family = n.left(cut).trimmed();
    given = n.mid(cut + 1).trimmed();
}

QString IofPersonIdText()
{
    // With type 0 the identifier is the number entered for the competitor or, if that is 0, the
    // number of the record, so some number is written in either case. CompetitorBuf must hold the
    // competitor.
    if (VeskConfig.IofXmlIdPersonIdType == 0) {
        const int id = GetU16(CompetitorBuf, CompetitorField::Id);
        return QString::number(id > 0 ? id : GetRecordId(rkCompetitor));
    }
    // For the other types the identifier is built from the national code. With CZE or SVK as the
    // home country the code stands alone; elsewhere the club's short name goes in front, so club
    // ABC and code 0101 give ABC0101. This needs ClubBuf to hold the competitor's club. The result
    // can be empty, and the 3.0 person then has no Id.
    const QString code = GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed();
    const QString home = VeskConfig.DefaultCountry.trimmed().toUpper();
    if (home == QLatin1String("CZE") || home == QLatin1String("SVK"))
        return code;
    return GetText(ClubBuf, ClubField::ShortName, 10) + code;
}

QString WriteIofPerson(TIofDoc &doc, int c)
{
    // The XML formats write their elements into the document and return an empty text; Swiss CSV
    // writes nothing and returns its fields for the caller to put into the line. CompetitorBuf and
    // ClubBuf must be loaded, and c is the indent of the outer elements.
    const QString name = GetText(CompetitorBuf, CompetitorField::Name, 40);
    const QString clubShort = GetText(ClubBuf, ClubField::ShortName, 10);
    const QString clubName = GetText(ClubBuf, ClubField::Name, 40);
    const QString country = GetText(ClubBuf, ClubField::Country, 3);
    if (doc.Format == iofSwissCsv) {
        QString given, family;
        SplitPersonName(name, given, family);
        return SwissField(family) + SwissField(given) +
               SwissField(GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed());
    }
    const int clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
    if (doc.Format == iofXml203) {
        // All words but the last are given names here, whatever the flag.
        const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        doc.Open(c, QStringLiteral("Person"));
        doc.Open(c, QStringLiteral("PersonName"));
        // The words "A B C" give family C and two Given elements, A and B. A name of one word
        // becomes the family name, and the condition below then adds one empty Given so that the
        // element is present anyway.
        doc.Leaf(c + 4, QStringLiteral("Family"), words.isEmpty() ? QString() : words.back());
        if (words.size() <= 1)
            doc.Leaf(c + 4, QStringLiteral("Given"), QString());
        for (int i = 0; i + 1 < words.size(); ++i)
            doc.Leaf(c + 4, QStringLiteral("Given"), words.at(i));
        doc.Close(c + 2, QStringLiteral("PersonName"));
        // The type attribute hangs on the same setting as the choice in IofPersonIdText, so that
        // "nat" goes with the national code and "other" with the internal number. A new kind of
        // identifier has to be added in both.
        doc.Leaf(c + 2, QStringLiteral("PersonId"), IofPersonIdText(),
                 XmlAttr(QStringLiteral("type"),
                         VeskConfig.IofXmlIdPersonIdType == 0 ? QStringLiteral("other") : QStringLiteral("nat")));
        doc.Close(c, QStringLiteral("Person"));
        doc.Open(c, QStringLiteral("Club"));
        doc.Leaf(c + 2, QStringLiteral("ClubId"), QString::number(clubId));
        doc.Leaf(c + 2, QStringLiteral("Name"), clubName);
        doc.Leaf(c + 2, QStringLiteral("ShortName"), clubShort);
        doc.Empty(c + 2, QStringLiteral("CountryId"), XmlAttr(QStringLiteral("value"), Iof2CountryValue(country)));
        doc.Close(c, QStringLiteral("Club"));
        return QString();
    }
    QString given, family;
    SplitPersonName(name, given, family);
    doc.Open(c, QStringLiteral("Person"));
    // Trimmed before the test, so an identifier of blanks is left out like an empty one.
    const QString personId = IofPersonIdText().trimmed();
    if (!personId.isEmpty())
        doc.Leaf(c + 2, QStringLiteral("Id"), personId);
    doc.Open(c + 2, QStringLiteral("Name"));
    doc.Leaf(c + 4, QStringLiteral("Family"), family);
    doc.Leaf(c + 4, QStringLiteral("Given"), given);
    doc.Close(c + 2, QStringLiteral("Name"));
    doc.Close(c, QStringLiteral("Person"));
    // Without a club the buffer holds no club of this competitor.
    if (clubId <= 0)
        return QString();
    doc.Open(c, QStringLiteral("Organisation"));
    doc.Leaf(c + 2, QStringLiteral("Id"), QString::number(clubId));
    doc.Leaf(c + 2, QStringLiteral("Name"), clubName);
    doc.Leaf(c + 2, QStringLiteral("ShortName"), clubShort);
    // The port may be unset, and it may return nothing for a country; in both cases the stored
    // code serves as the name too. The code attribute holds the stored text in every case.
    QString countryName = ReportsPorts.IofCountryName ? ReportsPorts.IofCountryName(country) : QString();
    if (countryName.isEmpty())
        countryName = country;
    doc.Leaf(c + 2, QStringLiteral("Country"), countryName, XmlAttr(QStringLiteral("code"), country));
    doc.Close(c, QStringLiteral("Organisation"));
    return QString();
}

// ---- result and splits -------------------------------------------------------------

namespace {

void DropHundredths(int off)
{
    // Changes the time inside SplitBuf only. The stored split record stays as it is, and the
    // caller has to copy the buffer if it wants to keep the result.
    TPackedTime t = ReadPackedTime(SplitBuf, off);
    t.Hundredths = 0;
    WritePackedTime(SplitBuf, off, t);
}

// Times and result states share one field: a value from FirstResultState up is a state and must
// not be written as a time. The first form takes a time in minutes as a real number, the second
// the packed form.
bool IsTime(double t) { return t < FirstResultState; }
bool IsTime(const TPackedTime &p) { return p.Minutes < FirstResultState; }

// Writes two decimals with a dot whatever the locale, so 7.5 gives 7.50.
QString Points2(double points) { return QString::number(points, 'f', 2); }

} // namespace

// RunBuf and ClassBuf must hold the run and its class. The run and finish times are passed in, as
// the caller may have taken the run time from an earlier control, whereas the status comes from
// the run time stored in RunBuf. The total time and the overall place serve the 3.0 format alone,
// and there only when overall is set.
void WriteIofResult(TIofDoc &doc, double totalTime, bool overall, int d, const QString &placeText,
                    const QString &overallPlaceText, double runTime, double finishTime)
{
    const TPackedTime start = ReadPackedTime(RunBuf, RunField::StartTime);
    const bool competing = RunBuf[RunField::NotCompeting] == 0;
    const int minutes = ReadPackedTime(RunBuf, RunField::RunTime).Minutes;
    const double points = GetFloat(RunBuf, RunField::Points);
    // A runner without a place arrives with a text of blanks, so after trimming an empty text
    // means that no position is to be written. Runners out of competition get none even when the
    // text holds a number.
    const QString place = placeText.trimmed();
    if (doc.Format == iofXml203) {
        const int precision = ClassTimePrecision(ClassBuf, CurrentStage);
        if (IsTime(start)) {
            // StartTime and Clock are put on one line as finished markup, because Leaf would
            // escape an inner tag. The start is given in hours, minutes and seconds except in the
            // self-test, and the format attribute has to follow the text.
            const QString clock =
                SelfTestMode ? QStringLiteral("<Clock clockFormat=\"MM:SS\">") + IofMinutesText(PackedTimeToReal(start), precision)
                             : QStringLiteral("<Clock clockFormat=\"HH:MM:SS\">") +
                                   IofHoursText(PackedTimeToReal(start), precision);
            doc.Line(Spaces(d) + QStringLiteral("<StartTime>") + clock + QStringLiteral("</Clock></StartTime>"));
        }
        if (IsTime(finishTime))
            doc.Line(Spaces(d) + QStringLiteral("<FinishTime><Clock clockFormat=\"MM:SS\">") +
                     IofMinutesText(finishTime, precision) + QStringLiteral("</Clock></FinishTime>"));
        if (IsTime(runTime))
            doc.Leaf(d, QStringLiteral("Time"), IofMinutesText(runTime, precision),
                     XmlAttr(QStringLiteral("timeFormat"), QStringLiteral("MM:SS")));
        if (!place.isEmpty() && competing)
            doc.Leaf(8, QStringLiteral("ResultPosition"), place);
        doc.Empty(d, QStringLiteral("CompetitorStatus"),
                  XmlAttr(QStringLiteral("value"), IofStatusWord(minutes, iofXml203, !competing)));
        return;
    }
    if (IsTime(start))
        doc.Leaf(d, QStringLiteral("StartTime"), PackedTimeToIsoDateTime(start));
    if (IsTime(finishTime)) {
        TPackedTime f;
        RealToPackedTime(f, finishTime);
        doc.Leaf(d, QStringLiteral("FinishTime"), PackedTimeToIsoDateTime(f));
    }
    // A run without a time has no Time: 32000 minutes would read as 22 days.
    if (IsTime(runTime))
        doc.Leaf(d, QStringLiteral("Time"), IofSecondsText(runTime));
    // A team member's place is among the runners of the leg.
    if (!place.isEmpty() && competing)
        doc.Leaf(d, QStringLiteral("Position"), place,
                 overall ? XmlAttr(QStringLiteral("type"), QStringLiteral("Leg")) : QString());
    doc.Leaf(d, QStringLiteral("Status"), IofStatusWord(minutes, iofXml30, !competing));
    // In the 3.0 format the points belong to the result here. For 2.0.3 ExportResultsIof adds them
    // itself as a Point element after the splits, so writing them in the branch above as well
    // would give them twice.
    if (points > 0)
        doc.Leaf(d, QStringLiteral("Score"), Points2(points));
    if (!overall)
        return;
    doc.Open(d, QStringLiteral("OverallResult"));
    if (IsTime(totalTime))
        doc.Leaf(d + 2, QStringLiteral("Time"), IofSecondsText(totalTime));
    if (!place.isEmpty() && competing && !overallPlaceText.trimmed().isEmpty())
        doc.Leaf(d + 2, QStringLiteral("Position"), overallPlaceText.trimmed());
    // A total that is a state makes the whole result Disqualified, whichever state it is, and this
    // outranks the flag of the team. TeamBuf is looked at only on a relay stage.
    QString overallStatus = QStringLiteral("OK");
    if (totalTime >= FirstResultState)
        overallStatus = QStringLiteral("Disqualified");
    else if (StageRelay(CurrentStage) && TeamBuf[TeamField::NotCompeting] != 0)
        overallStatus = QStringLiteral("NotCompeting");
    doc.Leaf(d + 2, QStringLiteral("Status"), overallStatus);
    doc.Close(d, QStringLiteral("OverallResult"));
}

void WriteIofSplitTime(TIofDoc &doc, int b, bool placesAndLaps, bool exists, int controlCode, int sequence)
{
    // Reads the split from SplitBuf, so the caller must load it right before the call. A control
    // without a split still gets its element: in 2.0.3 it merely lacks the Time, in 3.0 it has the
    // status Missing. The sequence number appears in 2.0.3 only.
    const TPackedTime abs = ReadPackedTime(SplitBuf, SplitField::AbsTime);
    const TPackedTime lap = ReadPackedTime(SplitBuf, SplitField::SplitTime);
    const qint32 controlPlace = GetI32(SplitBuf, SplitField::PlaceOnControl);
    const qint32 lapPlace = GetI32(SplitBuf, SplitField::PlaceOnLeg);
    if (doc.Format == iofXml203) {
        doc.Open(b, QStringLiteral("SplitTime"), XmlAttr(QStringLiteral("sequence"), QString::number(sequence)));
        doc.Leaf(b + 2, QStringLiteral("ControlCode"), QString::number(controlCode));
        if (exists)
            doc.Leaf(b + 2, QStringLiteral("Time"), IofMinutesText(PackedTimeToReal(abs), 0),
                     XmlAttr(QStringLiteral("timeFormat"), QStringLiteral("MM:SS")));
        doc.Close(b, QStringLiteral("SplitTime"));
        return;
    }
    doc.Open(b, QStringLiteral("SplitTime"),
             XmlAttr(QStringLiteral("status"), exists ? QStringLiteral("OK") : QStringLiteral("Missing")));
    doc.Leaf(b + 2, QStringLiteral("ControlCode"), QString::number(controlCode));
    if (exists) {
        doc.Leaf(b + 2, QStringLiteral("Time"), IofSecondsText(abs));
        if (placesAndLaps) {
            // A place of 0 and one from FirstResultState up both mean that there is none and give
            // an empty text, which the tests below use to leave the element out.
            const auto placeText = [](qint32 p) { return p < FirstResultState && p != 0 ? QString::number(p) : QString(); };
            // The lap place is written only along with a usable lap time, so a zero or missing lap
            // drops both.
            const bool lapValid = lap.Minutes < NoTimeMinutes && PackedTimeToReal(lap) > 0;
            // The vx prefix is declared on this element itself, so the root element needs no
            // knowledge of it and the files without places stay free of it.
            doc.Open(b + 2, QStringLiteral("Extensions"), XmlAttr(QStringLiteral("xmlns:vx"), VeskIofNamespace));
            // A place not computed is left out rather than written empty.
            if (!placeText(controlPlace).isEmpty())
                doc.Leaf(b + 4, QStringLiteral("vx:Position"), placeText(controlPlace));
            if (lapValid) {
                doc.Leaf(b + 4, QStringLiteral("vx:LapTime"), IofSecondsText(lap));
                if (!placeText(lapPlace).isEmpty())
                    doc.Leaf(b + 4, QStringLiteral("vx:LapPosition"), placeText(lapPlace));
            }
            doc.Close(b + 2, QStringLiteral("Extensions"));
        }
    }
    doc.Close(b, QStringLiteral("SplitTime"));
}

// ---- the individual results --------------------------------------------------------

void LoadIofCourse(qint32 classId, int mode, int leg, int teamNumber, int variant)
{
    // These guards need names: they live until the function ends and so span the LoadCourse call,
    // while unnamed ones would be destroyed at once. The course read here is then used through
    // CurrentCourse.
    const TKeepBuffer run(rkRun), competitor(rkCompetitor), club(rkClub), cls(rkClass), course(rkCourse),
        team(rkTeam), split(rkSplit);
    TCourseLoad load;
    load.mode = mode;
    // Makes the id below count as that of a class and not of a course.
    load.isCourse = false;
    load.id = classId;
    load.teamNumber = teamNumber;
    load.leg = leg;
    load.variant = variant;
    LoadCourse(load);
}

namespace {

void SwissHead(TIofDoc &doc)
{
    if (!SelfTestMode)
        for (int i = 0; i < 4; ++i)
            doc.Line(QString());
    doc.Line(QStringLiteral("//Format: Rank;Name;Firstname;YearOfBirth;SexMF;FedNr;Zip;Town;Club;NationIOF;StartNr;"
                            "eCardNr;RunTime;StartTime;FinishTime;CtrlCode;SplitTime; ..."));
    // The places of the stages are kept in one text of the event; it is taken apart and the one of
    // the current stage goes into the head line.
    TStageTexts places;
    SplitStageTexts(places, GetText(EventBuf, EventField::StagePlaces, 99));
    doc.Line(QStringLiteral("//") + EventName() + QLatin1Char(';') + places[size_t(CurrentStage)] + QLatin1Char(';') +
             StageDateIsoText() + QLatin1Char(';') + StageStartTimeText() + QLatin1Char(';') + OrganiserName());
}

// The split records of the runs of the current stage, read in one walk:
// looking each up on its own costs a search per control of every run.
class TStageSplits {
public:
    void Read()
    {
        // The first walk collects the numbers of the undeleted runs of this stage, so that the
        // second can pass over the splits of other stages with a quick set lookup. Both walks load
        // one record after another into RunBuf and SplitBuf, so call this before those buffers are
        // set for a line.
        QSet<qint32> runs;
        for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
            ReadRecordInPlace(rkRun);
            if (GetU16(RunBuf, RunField::Stage) == CurrentStage && !IsRecordDeleted(rkRun))
                runs.insert(GetRecordId(rkRun));
        }
        for (qint32 n = FirstRecord(rkSplit); n > 0; n = NextRecord(rkSplit)) {
            ReadRecordInPlace(rkSplit);
            const qint32 run = GetI32(SplitBuf, SplitField::RunId);
            if (IsRecordDeleted(rkSplit) || !runs.contains(run))
                continue;
            const qint64 key = Key(run, SplitBuf[SplitField::ControlNo]);
            // When a run has two split records for the same control, the first one met stays and
            // the later one is ignored.
            if (m_index.contains(key))
                continue;
            // The size before the append is the position the new record will get, so the index has
            // to be written ahead of push_back. Positions are kept rather than pointers because a
            // growing vector moves its elements.
            m_index.insert(key, qint32(m_records.size()));
            std::array<quint8, SplitBufSize> record;
            std::copy(SplitBuf, SplitBuf + SplitBufSize, record.begin());
            m_records.push_back(record);
        }
    }
    // Places the event has not computed yet (a list exported before the
    // result passes ran) from the ranking of those passes, into these
    // copies only: an export writes nothing into the event.
    void FillMissingPlaces()
    {
        for (int pass = 1; pass <= 2; ++pass) {
            // Links the two callbacks: the first sets it to the copy it has just put into
            // SplitBuf, the second writes the place into that same copy. It stays valid because no
            // record is added here.
            std::array<quint8, SplitBufSize> *record = nullptr;
            RankSplits(
                pass,
                [&](qint32 run, int controlNo) {
                    const auto it = m_index.constFind(Key(run, controlNo));
                    if (it == m_index.constEnd())
                        return false;
                    record = &m_records[size_t(*it)];
                    std::copy(record->begin(), record->end(), SplitBuf);
                    return true;
                },
                [&](int placeField, qint32 place) {
                    // Only a place that is 0 or a state is replaced; one already computed by the
                    // event is kept even if the ranking here differs.
                    const qint32 stored = GetI32(record->data(), placeField);
                    if (stored == 0 || stored >= FirstResultState)
                        SetI32(record->data(), placeField, place);
                });
        }
    }
    // The split of the run at the control position into SplitBuf; a cleared
    // split and false when there is none.
    bool Load(qint32 run, int controlNo) const
    {
        // The buffer is cleared on a miss because ExportResultsIof reads and copies SplitBuf
        // whether or not a split was found; otherwise the times of the control or runner before
        // would be carried along.
        const auto it = m_index.constFind(Key(run, controlNo));
        if (it == m_index.constEnd()) {
            ClearSplitRecord();
            return false;
        }
        const std::array<quint8, SplitBufSize> &record = m_records[size_t(*it)];
        std::copy(record.begin(), record.end(), SplitBuf);
        return true;
    }

private:
    // Packs run and control into one number: run 3 and control 5 give 3 * 256 + 5 = 773. Control
    // numbers must stay within 0 to 255, as 256 would fold back to 0. The run is widened first so
    // that a large run number does not overflow.
    static qint64 Key(qint32 run, int controlNo) { return qint64(run) * 256 + (controlNo & 0xFF); }
    // Maps the key of run and control to the position of the copy in m_records.
    QHash<qint64, qint32> m_index;
    std::vector<std::array<quint8, SplitBufSize>> m_records;
};

} // namespace

// The names in classes decide which classes are written and in what order; with an empty list just
// the head and the end are written. The unnamed bool has no effect.
void ExportResultsIof(int format, TReportKind kind, const QStringList &classes, bool,
                      const QString &fileName)
{
    TIofDoc doc(kind, format);
    const bool splits = ReportOptions.IofSplitTimes;
    bool placesAndLaps = false;
    // The question comes up only when splits are exported and neither a text file nor the
    // self-test is being made; in those cases places and laps stay off. It is asked before the
    // report begins, so cancelling leaves nothing half started.
    if (splits && kind != rkTextFile && !SelfTestMode) {
        const int answer =
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Exportovat pořadí na kontrolách a mezičasy mezi kontrolami?"),
                                     QStringLiteral("Export places at controls and lap times?")),
                         mtConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel || answer == mrNone)
            return;
        placesAndLaps = answer == mrYes;
    }
    doc.PlacesAndLaps = placesAndLaps;
    // An empty name leaves the global report file name as it was.
    if (!fileName.isEmpty())
        ReportFileName = fileName;
    if (!BeginIofReport(doc))
        return;
    const int competitors = RecordCount(rkCompetitor);
    ProgressStart(GetLangText(QStringLiteral("Vytvářím seznam závodníků"), QStringLiteral("Creating list")),
                  2 * competitors);
    TProgressGuard progress;
    const TRecordReadPass pass;
    const bool finalResults = EventBuf[EventField::FinalResults] != 0;

    if (format == iofXml203 || format == iofXml30) {
        if (SelfTestMode) {
            // The self-test has these two fixed lines in place of the header resource, so a change
            // of that resource does not alter its output.
            doc.Line(QStringLiteral("<?xml version=\"1.0\"?>"));
            doc.Line(QStringLiteral("<!DOCTYPE ResultList>"));
        } else {
            WriteIofResource(doc, QStringLiteral("XmlResultListHeader"));
            doc.Line(QString());
        }
        // The two formats spell the status differently, small letters in 2.0.3 and a capital in
        // 3.0.
        if (format == iofXml203)
            doc.Line(QStringLiteral("<ResultList ") +
                     XmlAttr(QStringLiteral("status"), finalResults ? QStringLiteral("complete") : QStringLiteral("snapshot")) +
                     QLatin1Char('>'));
        else
            AddIofXml3Root(doc, QStringLiteral("ResultList"),
                           XmlAttr(QStringLiteral("status"),
                                   finalResults ? QStringLiteral("Complete") : QStringLiteral("Snapshot")));
        // The 3.0 stylesheet goes into the list's Extensions at its end,
        // where the schema admits it.
        if (!SelfTestMode && format == iofXml203) {
            doc.Line(QString());
            doc.Line(QString());
            WriteIofResource(doc, QStringLiteral("XmlResultList2Body"));
            doc.Line(QString());
            doc.Line(QString());
        }
        if (format == iofXml203)
            doc.Empty(2, QStringLiteral("IOFVersion"), XmlAttr(QStringLiteral("version"), QStringLiteral("2.0.3")));
        WriteIofEvent(doc);
    } else {
        SwissHead(doc);
    }

    TSortedKeyList keys;
    int counter = 0;
    TListedRuns runs;
    TPassRecords records;
    BuildRunList(2, 1, 1, 0, keys, CurrentStage, counter, &classes, &runs);
    TStageSplits stageSplits;
    if (splits) {
        // Read has to come first, as FillMissingPlaces works on the copies it made. Both reuse the
        // shared buffers, so they are done before the first line is loaded.
        stageSplits.Read();
        if (placesAndLaps && !SelfTestMode)
            stageSplits.FillMissingPlaces();
    }

    // The competitors of the lines, read before the lines instead of one
    // lookup each.
    QList<QStringList> entriesOfClass;
    // Kept in parallel with classes: the main loop fetches the entries by the index of the class,
    // so a list is added for each class, even an empty one.
    entriesOfClass.reserve(classes.size());
    {
        QList<qint32> listed;
        for (const QString &className : classes) {
            entriesOfClass << GetClassEntries(keys, className, 30);
            // The last five characters of a key are the competitor's number padded with blanks, so
            // an ending of "   42" gives 42. The main loop cuts the key in the same way.
            for (const QString &key : std::as_const(entriesOfClass.back()))
                listed << qint32(QStringView(key).right(5).trimmed().toInt());
        }
        records.KeepCompetitors(std::move(listed));
        records.ReadClubsOfCompetitors();
    }

    const bool xml = format != iofSwissCsv;
    // Integer division: 250 competitors in 12 classes give steps of 20, 240 in total, so this loop
    // moves the progress by no more than the number of competitors, half of the total set at the
    // start. The test for an empty list prevents a division by zero.
    const int step = classes.isEmpty() ? 0 : competitors / int(classes.size());
    for (qsizetype classNo = 0; classNo < classes.size(); ++classNo) {
        const QString &className = classes.at(classNo);
        counter += step;
        ProgressStep(counter);
        const QStringList &entries = entriesOfClass.at(classNo);
        // The class element is opened by the first runner with a usable run and closed only if it
        // was opened, so a class without runs leaves no trace in the file.
        bool opened = false;
        int k = 0;
        // A start value that no stored run time equals, so the first runner is not taken for a
        // tie.
        double previous = -1;
        QString previousPlace;
        int lastPosition = 0; // positions of splits; the finish control's run time
        for (const QString &key : entries) {
            ++k;
            const int c = key.right(5).trimmed().toInt();
            records.LoadCompetitor(c);
            // The run from the prepared list is tried first and the single lookup only when that
            // fails. The stage is then checked on whatever record is in RunBuf.
            if (!(runs.Load(CurrentStage, c) || LoadRunByParts(CurrentStage, 0, 0, c)) || GetU16(RunBuf, RunField::Stage) != CurrentStage)
                continue;
            const qint32 runId = GetRecordId(rkRun);
            const int classId = GetU16(RunBuf, RunField::ClassId);
            // The order counts: the run gives the class, and the class gives the course.
            records.LoadClass(classId);
            records.LoadCourseOfClass();
            records.LoadClubOfCompetitor();
            const int earlyEnd = ClassBuf[ClassField::EarlyEnd(CurrentStage)];
            if (!opened) {
                opened = true;
                // Entries passed over before the first usable run do not count towards the places.
                k = 1;
                // Done once per class and before the course is written; the split codes of all its
                // runners are later taken from the same CurrentCourse.
                LoadIofCourse(classId, CourseBuf[CourseField::Legs] > 1 ? 1 : 0, 0, 0, 1);
                // With an early end at control 8 the splits listed are 1 to 7, because the time at
                // control 8 serves as the run time. Without one the splits go up to the last
                // control of the course.
                lastPosition = earlyEnd > 0 ? earlyEnd - 1 : GetU16(CourseBuf, CourseField::ControlCount);
                if (xml) {
                    doc.Open(2, QStringLiteral("ClassResult"));
                    WriteIofClassCourse(doc);
                } else {
                    doc.Line(SwissField(className) +
                             QString::number(std::lround(GetReal(CourseBuf, CourseField::Length) * 100)) +
                             QStringLiteral("0;") + QString::number(GetI16(CourseBuf, CourseField::Climb)) +
                             QLatin1Char(';') + QString::number(GetU16(CourseBuf, CourseField::ControlCount)));
                }
            }
            const TPackedTime runTimePacked = ReadPackedTime(RunBuf, RunField::RunTime);
            const double storedRunTime = PackedTimeToReal(runTimePacked);
            QString placeText = Spaces(3);
            // Relies on the entries coming sorted by result. Equal stored times share a place and
            // the next one skips ahead: 40:10, 40:10 and 41:00 get 1, 1 and 3. A run that holds a
            // state keeps the blank text. The comparison uses the stored time, not the run time
            // worked out below.
            if (runTimePacked.Minutes < FirstResultState) {
                placeText = storedRunTime != previous ? PadLeft(QString::number(k), 3) : previousPlace;
                previousPlace = placeText;
            }
            previous = storedRunTime;

            // The time of the Time element.
            const TPackedTime start = ReadPackedTime(RunBuf, RunField::StartTime);
            // Stays like this when the early control gives no usable time, and WriteIofResult then
            // leaves the Time element out.
            double runTime = NoTimeMinutes;
            if (earlyEnd > 0) {
                // Looked up on its own because stageSplits is filled only when split times are
                // exported, while the early end applies without them too.
                const bool found = LoadSplit(CurrentStage, runId, earlyEnd);
                const TPackedTime abs = ReadPackedTime(SplitBuf, SplitField::AbsTime);
                // The time counts only if the split was found, holds a real time above zero and
                // the run has a start time.
                if (found && abs.Minutes < NoTimeMinutes && PackedTimeToReal(abs) > 0 && IsTime(start))
                    runTime = PackedTimeToReal(abs);
            } else {
                runTime = ComputeRunTime(RunBuf, false);
            }
            const double finishTime = PackedTimeToReal(ReadPackedTime(RunBuf, RunField::FinishTime));

            // Split positions and their codes; the hundredths are dropped.
            struct TSplit {
                int code = 0;
                bool exists = false;
                QByteArray record;
            };
            // SplitBuf holds one split at a time, so each is copied into this list and put back by
            // loadSplit just before it is written. The CSV and XML branches below share the list.
            std::vector<TSplit> splitList;
            if (splits) {
                const qint32 card = GetI32(RunBuf, RunField::CardNo);
                const int cardUse = RunBuf[RunField::CardUse];
                // Positions count from 1. The second bound keeps the index below
                // CoursePositionCount even if the class or course asks for more controls.
                for (int p = 1; p <= lastPosition && p < CoursePositionCount; ++p) {
                    TSplit s;
                    s.code = CurrentCourse.ControlSequence[size_t(p)];
                    // On a free-order course the code comes from the runner's own punch at this
                    // position. Without a punch, or with a code of 0, the code from the course
                    // remains.
                    if (CurrentCourse.FreeOrderCourse) {
                        TKeepBuffer keepPunch(rkPunch);
                        if (LoadPunch(CurrentStage, card, cardUse, p) && GetU16(PunchBuf, PunchField::ControlCode) != 0)
                            s.code = GetU16(PunchBuf, PunchField::ControlCode);
                    }
                    const bool found = stageSplits.Load(runId, p);
                    const TPackedTime abs = ReadPackedTime(SplitBuf, SplitField::AbsTime);
                    // Judged on the time as read, before the hundredths are dropped, so a split of
                    // less than a second still counts as present.
                    s.exists = found && abs.Minutes < NoTimeMinutes && PackedTimeToReal(abs) > 0;
                    DropHundredths(SplitField::AbsTime);
                    DropHundredths(SplitField::SplitTime);
                    s.record = QByteArray(reinterpret_cast<const char *>(SplitBuf), SplitBufSize);
                    splitList.push_back(s);
                }
            }
            auto loadSplit = [](const TSplit &s) {
                std::copy(s.record.begin(), s.record.end(), reinterpret_cast<char *>(SplitBuf));
            };

            if (!xml) {
                // WriteIofPerson returns three fields that already end in separators, so the three
                // semicolons add three empty fields. With the place in front, the town comes out
                // as the eighth field, as in the head line.
                QString line = SwissField(placeText.trimmed()) + WriteIofPerson(doc, 0) + QStringLiteral(";;;") +
                               SwissField(ExpandTownName(GetText(CompetitorBuf, CompetitorField::User1, 10))) +
                               SwissField(GetText(ClubBuf, ClubField::Name, 40)) +
                               SwissField(GetText(ClubBuf, ClubField::Country, 3)) +
                               SwissField(GetText(RunBuf, RunField::StartNo, 8).trimmed()) +
                               SwissField(QString::number(GetI32(RunBuf, RunField::CardNo)));
                QString result;
                // A state is written as its result text instead of a time, with dots turned into
                // colons.
                if (runTimePacked.Minutes >= FirstResultState)
                    result = RunResultText(RunBuf, ClassBuf, CurrentStage, false).replace(QLatin1Char('.'), QLatin1Char(':'));
                else
                    result = PackedTimeToHmsText(runTimePacked);
                const auto colon = [](const TPackedTime &p) {
                    return IsNoTime(p) ? QString() : PackedTimeToColonText(p).trimmed();
                };
                line += SwissField(result) + SwissField(colon(start)) +
                        SwissField(colon(ReadPackedTime(RunBuf, RunField::FinishTime)));
                for (const TSplit &s : splitList) {
                    loadSplit(s);
                    const TPackedTime lap = ReadPackedTime(SplitBuf, SplitField::SplitTime);
                    // A split needs a usable lap time as well to be shown. Otherwise a dash takes
                    // its place, so that codes and times stay in pairs along the line.
                    const bool shown = s.exists && lap.Minutes < NoTimeMinutes;
                    line += SwissField(QString::number(s.code)) +
                            SwissField(shown ? PackedTimeToColonText(ReadPackedTime(SplitBuf, SplitField::AbsTime)).trimmed()
                                             : QStringLiteral("-"));
                }
                doc.Line(line);
                continue;
            }

            doc.Open(4, QStringLiteral("PersonResult"));
            WriteIofPerson(doc, 6);
            doc.Open(6, QStringLiteral("Result"));
            const QString bib = CompetitorStartNoText().trimmed();
            if (!bib.isEmpty())
                doc.Leaf(8, QStringLiteral("BibNumber"), bib);
            // An individual result has no total, hence the missing total time, the overall flag
            // off and the empty overall place. RunBuf still has to hold this runner's run here.
            WriteIofResult(doc, NoTimeMinutes, false, 8, placeText, QString(), runTime, finishTime);
            for (size_t i = 0; i < splitList.size(); ++i) {
                const TSplit &s = splitList[i];
                // The sequence below is taken from the position in the list, so splits left out
                // here leave gaps in the numbering instead of shifting the later controls.
                if (SelfTestMode && format == iofXml203 && !s.exists)
                    continue;
                loadSplit(s);
                WriteIofSplitTime(doc, 8, placesAndLaps && !SelfTestMode, s.exists, s.code, int(i) + 1);
            }
            const double points = GetFloat(RunBuf, RunField::Points);
            // Only for 2.0.3; in the 3.0 format WriteIofResult has already written the points as
            // Score.
            if (format == iofXml203 && points > 0)
                doc.Empty(8, QStringLiteral("Point"),
                          XmlAttr(QStringLiteral("type"), QStringLiteral("Points")) + QLatin1Char(' ') +
                              XmlAttr(QStringLiteral("value"), Points2(points)));
            doc.Close(6, QStringLiteral("Result"));
            doc.Close(4, QStringLiteral("PersonResult"));
        }
        if (opened && xml)
            doc.Close(2, QStringLiteral("ClassResult"));
    }
    // Has to come after the last class and before the end tag of the list, since the resource
    // becomes part of the list itself.
    if (xml && format == iofXml30 && !SelfTestMode)
        WriteIofResource(doc, QStringLiteral("XmlResultList3Body"));
    // Ends the root element that was started above as a plain line or by AddIofXml3Root; Swiss CSV
    // has no root to end.
    if (xml)
        doc.Close(0, QStringLiteral("ResultList"));
    ProgressStop();
    EndReport(kind, doc.Lines,
              GetLangText(QStringLiteral("Export výsledků ve formátu IOF"), QStringLiteral("Results export in IOF format")),
              EventReportTitle(), 130, false);
}

} // namespace vesk
