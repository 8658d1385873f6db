/*
 * Keeps the reviewers' comments on a map in memory, turns them into XML text and back, and keeps
 * their course references in step with edits. Reading goes through parse, which fills a separate
 * list; FromXml and LoadComments replace the held comments only after the whole document was read,
 * while ToXml writes them out again. A comment's place on the map is found by loading controls and
 * courses, so UpdateAnchor and Description change shared record buffers such as ControlBuf,
 * CourseBuf and CurrentCourse. The automatic comments at the end run over the installed manager,
 * which MapCommentsManager puts in place on first use.
 */
#include "maps/MapComments.h"

#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "foundation/DebugLog.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "maps/MapsPorts.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>

namespace vesk {

namespace {

// Applied to new iterations and again on reading, so a longer author name in a file is cut to 30
// characters.
constexpr int AuthorLength = 30;
// Leaves room for the 19 characters that NewIteration writes; longer text from a file is cut.
constexpr int DateTimeLength = 20;
// Written as the version attribute of the root element; readComment and parse do not look at it.
const QString FileVersion = QStringLiteral("0.90");

// Indexed by the enumeration value and compared when reading, so the order must follow
// TCommentObjectType and a changed text makes existing files read as "position".
const std::array<const char *, 4> ObjectTypeTexts = {"control", "controlInCourse", "leg", "position"};
// Index 0 unused: status 0 is never written as such.
const std::array<const char *, 7> StatusTexts = {"New", "New", "Pending", "Resolved", "Wont fix", "Removed", "Closed"};
// These are the words stored in the XML; the texts for the user are in ImportanceShown, in the
// same order.
const std::array<const char *, 3> ImportanceTexts = {"High", "Normal", "Low"};

struct TLangPair {
    const char *czech;
    const char *english;
};
// Runs parallel to StatusTexts: the same index must mean the same status in both. These texts
// depend on the language and do not go into the XML.
const std::array<TLangPair, 7> StatusShown = {{{"New", "New"},
                                               {"New", "New"},
                                               {"Čekající", "Pending"},
                                               {"Vyřešen", "Resolved"},
                                               {"Nezměním", "Wont fix"},
                                               {"Smazán", "Removed"},
                                               {"Uzavřen", "Closed"}}};
const std::array<TLangPair, 3> ImportanceShown = {{{"Vysoká", "High"}, {"Normální", "Normal"}, {"Nízká", "Low"}}};

QString lang(const TLangPair &p) { return GetLangText(QString::fromUtf8(p.czech), QString::fromUtf8(p.english)); }

// Two decimals with a point whatever the locale, padded to five characters: 3.5 becomes " 3.50"
// with a leading space.
QString coordinate(double v) { return QString::asprintf("%5.2f", v); }

// Line breaks go out as character references, so they survive whatever
// joins the file's lines on the way back.
void writeText(QXmlStreamWriter &w, const QString &text)
{
    // Ordinary characters are gathered in run and written out before a reference, which keeps the
    // order: "a", CR, LF, "b" becomes a&#13;&#10;b.
    QString run;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            w.writeCharacters(run);
            run.clear();
            w.writeEntityReference(c == QLatin1Char('\r') ? QStringLiteral("#13") : QStringLiteral("#10"));
        } else {
            run += c;
        }
    }
    // Writes what follows the last line break, or the whole text when it has none.
    w.writeCharacters(run);
}

// A point with a zero co-ordinate counts as not set and gets no element; on reading, the member
// then keeps its initial value.
void writePoint(QXmlStreamWriter &w, const QString &name, const TPointReal &p)
{
    if (p.x == 0 || p.y == 0)
        return;
    w.writeStartElement(name);
    w.writeAttribute(QStringLiteral("x"), coordinate(p.x));
    w.writeAttribute(QStringLiteral("y"), coordinate(p.y));
    w.writeEndElement();
}

// Zero and negative values are left out, and the fallback given to readInt stands in for them on
// the way back.
void writePositive(QXmlStreamWriter &w, const QString &name, qint32 value)
{
    if (value > 0)
        w.writeAttribute(name, QString::number(value));
}

TPointReal readPoint(const QXmlStreamAttributes &a)
{
    return {StrToReal(a.value(QStringLiteral("x")).toString()), StrToReal(a.value(QStringLiteral("y")).toString())};
}

qint32 readInt(const QXmlStreamAttributes &a, const QString &name, qint32 fallback)
{
    // The fallback serves a missing attribute only; one that is present goes through
    // StrToIntRound, whatever its text.
    if (!a.hasAttribute(name))
        return fallback;
    const qint64 v = StrToIntRound(a.value(name).toString());
    // Clamped in 64 bits before the cast, so a huge number ends at the limit instead of wrapping:
    // 3000000000 becomes 2147483647.
    return qint32(std::clamp<qint64>(v, -2147483647LL, 2147483647LL));
}

// Expects the reader on the start of the Iterations element and leaves it on its end. Each pass
// must consume its child completely, or the nested loops would lose track of the level they are
// on.
void readIterations(QXmlStreamReader &r, TComment &c)
{
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("Iteration")) {
            r.skipCurrentElement();
            continue;
        }
        RCommentIteration it;
        // The attributes belong to the current start element, so they are taken before the inner
        // loop moves the reader on.
        it.Author = r.attributes().value(QStringLiteral("author")).toString().left(AuthorLength);
        it.DateTime = r.attributes().value(QStringLiteral("dateTime")).toString().left(DateTimeLength);
        while (r.readNextStartElement()) {
            // With several Text children the last one wins; markup inside the text is dropped and
            // its characters are kept.
            if (r.name() == QLatin1String("Text"))
                it.Text = r.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                r.skipCurrentElement();
        }
        c.Iterations.append(it);
    }
}

void readComment(QXmlStreamReader &r, TComment &c)
{
    // Taken before the reader moves to the children, after which these attributes would be gone.
    const QXmlStreamAttributes a = r.attributes();
    c.ObjectType = CommentObjectTypeFromText(a.value(QStringLiteral("objectType")).toString());
    c.ControlId = readInt(a, QStringLiteral("controlId"), 0);
    c.CourseId = readInt(a, QStringLiteral("courseId"), 0);
    c.CoursePart = readInt(a, QStringLiteral("coursePart"), 0);
    // Without the attribute the end follows the start: coursePart 4 gives 5, and no course part
    // gives 0. CoursePart must therefore be read first.
    c.CoursePartTo = readInt(a, QStringLiteral("coursePartTo"), c.CoursePart > 0 ? c.CoursePart + 1 : 0);
    c.Status = CommentStatusFromText(a.value(QStringLiteral("status")).toString());
    c.Importance = CommentImportanceFromText(a.value(QStringLiteral("importance")).toString());
    c.NoteOnly = a.value(QStringLiteral("noteOnly")) == QLatin1String("yes");
    c.ViewState = a.value(QStringLiteral("viewState")) == QLatin1String("collapsed") ? cvsCollapsed : cvsExpanded;
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        if (name == QLatin1String("CommentedLocation")) {
            // readPoint looks only at the attributes; the skip after it moves the reader to the
            // element's end so that the loop can go on to the next sibling.
            c.CommentedLocation = readPoint(r.attributes());
            r.skipCurrentElement();
        } else if (name == QLatin1String("SuggestedLocation")) {
            c.SuggestedLocation = readPoint(r.attributes());
            r.skipCurrentElement();
        } else if (name == QLatin1String("LabelLocation")) {
            c.LabelLocation = readPoint(r.attributes());
            r.skipCurrentElement();
        } else if (name == QLatin1String("CommentedPath")) {
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Point"))
                    c.CommentedPath.append(readPoint(r.attributes()));
                // Runs for Point and for foreign elements alike, since reading the attributes does
                // not consume the element.
                r.skipCurrentElement();
            }
        } else if (name == QLatin1String("Subject")) {
            c.Subject = r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("Iterations")) {
            readIterations(r, c);
        } else {
            r.skipCurrentElement();
        }
    }
}

// Gives an empty name for a missing or deleted course. Loads the record into CourseBuf, replacing
// what was there.
QString courseName(qint32 courseId)
{
    if (courseId <= 0 || !LoadRecord(rkCourse, courseId) || IsRecordDeleted(rkCourse))
        return QString();
    return GetText(CourseBuf, CourseField::Name, 30).trimmed();
}

// Loads the course of the comment into CurrentCourse as variant 1, leg 1;
// false when it has no positions.
bool loadCommentCourse(qint32 courseId)
{
    if (courseId <= 0 || !LoadRecord(rkCourse, courseId) || IsRecordDeleted(rkCourse))
        return false;
    // Read from the record just loaded, since the arguments for the course differ between a relay
    // and a single-leg course.
    const bool relay = CourseBuf[CourseField::Legs] > 1;
    LoadCourseById(relay ? 1 : 0, true, courseId, 0, relay ? 0 : 1, 0, 1, false);
    return CurrentCourse.Len > 0;
}

// The map position of the point object at a course position, when it exists.
bool positionPoint(int p, TPointReal &out)
{
    // The range check must come before the index: UpdateAnchor passes CoursePart + 1, which can
    // lie one past the last position. Code 0 means no object there, and out stays untouched on
    // failure.
    if (p < 0 || p >= CoursePositionCount || CurrentCourse.Codes[size_t(p)] == 0)
        return false;
    if (!LoadControl(CurrentStage, CurrentCourse.Codes[size_t(p)]))
        return false;
    out = {GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y)};
    return true;
}

// Hands over references, so the function can change the comments in place. It must not add or
// clear comments while the loop runs.
template <typename F> void forEachComment(F f)
{
    TMapCommentsManager &m = MapCommentsManager();
    for (int i = 0; i < m.Count(); ++i)
        f(m.At(i));
}

// Only these two types hang on a course position; for the others CourseId has no say, and course
// edits leave them alone.
bool onCourse(const TComment &c, qint32 courseId)
{
    return (c.ObjectType == cotControlInCourse || c.ObjectType == cotLeg) && c.CourseId == courseId;
}

} // namespace

// --- enumeration texts

QString CommentObjectTypeText(TCommentObjectType type)
{
    // A value past the table is held at its last entry, here "position"; the status and importance
    // texts are guarded the same way.
    return QString::fromLatin1(ObjectTypeTexts[std::min<size_t>(type, ObjectTypeTexts.size() - 1)]);
}

QString CommentStatusText(TCommentStatus status)
{
    return QString::fromLatin1(StatusTexts[std::min<size_t>(status, StatusTexts.size() - 1)]);
}

QString CommentImportanceText(TCommentImportance importance)
{
    return QString::fromLatin1(ImportanceTexts[std::min<size_t>(importance, ImportanceTexts.size() - 1)]);
}

// The search starts at csPending, so "New", an empty text and an unknown word all give csNew. The
// comparison is exact, including case.
TCommentStatus CommentStatusFromText(const QString &text)
{
    for (int s = csPending; s <= csClosed; ++s)
        if (text == QLatin1String(StatusTexts[size_t(s)]))
            return TCommentStatus(s);
    return csNew;
}

TCommentImportance CommentImportanceFromText(const QString &text)
{
    if (text == QLatin1String("High"))
        return ciHigh;
    if (text == QLatin1String("Low"))
        return ciLow;
    return ciNormal;
}

// An unknown type becomes a position comment, which needs no control or course and stays at its
// CommentedLocation.
TCommentObjectType CommentObjectTypeFromText(const QString &text)
{
    for (size_t t = 0; t < ObjectTypeTexts.size(); ++t)
        if (text == QLatin1String(ObjectTypeTexts[t]))
            return TCommentObjectType(t);
    return cotPosition;
}

QString CommentStatusShownText(TCommentStatus status) { return lang(StatusShown[std::min<size_t>(status, 6)]); }

QString CommentImportanceShownText(TCommentImportance importance)
{
    return lang(ImportanceShown[std::min<size_t>(importance, 2)]);
}

// Inverse of CommentStatusShownText, valid only while the language is the one the text was made
// in; a text that matches nothing gives csNew.
TCommentStatus CommentStatusFromShownText(const QString &text)
{
    for (int s = csPending; s <= csClosed; ++s)
        if (text == CommentStatusShownText(TCommentStatus(s)))
            return TCommentStatus(s);
    return csNew;
}

// csNew is not offered, so row 0 stands for csPending and a row index is not the status value.
QStringList FillCommentStatusList()
{
    QStringList out;
    for (int s = csPending; s <= csClosed; ++s)
        out << CommentStatusShownText(TCommentStatus(s));
    return out;
}

QStringList FillCommentImportanceList()
{
    return {CommentImportanceShownText(ciHigh), CommentImportanceShownText(ciNormal), CommentImportanceShownText(ciLow)};
}

// The first variable that is not blank wins: USER and LOGNAME are usual on Unix, USERNAME on
// Windows.
QString CurrentUserName()
{
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString user = qEnvironmentVariable(name).trimmed();
        if (!user.isEmpty())
            return user.left(252);
    }
    return QStringLiteral("UnknownUser");
}

// --- TComment

RCommentIteration TComment::NewIteration()
{
    RCommentIteration it;
    it.Author = CurrentUserName().left(AuthorLength);
    it.DateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return it;
}

void TComment::AddIteration(const QString &text)
{
    RCommentIteration it = NewIteration();
    it.Text = text;
    Iterations.append(it);
}

// A comment without a subject shows the text of its first iteration; with neither, the title is
// empty.
QString TComment::Title() const
{
    if (!Subject.isEmpty() || Iterations.isEmpty())
        return Subject;
    return Iterations.first().Text;
}

// Subject "S" with iterations "a" and "b" gives "S|a", CR, "b"; the bar is there even when both
// sides are empty.
QString TComment::FullText() const
{
    QStringList texts;
    for (const RCommentIteration &it : Iterations)
        texts << it.Text;
    return Subject + QLatin1Char('|') + texts.join(QLatin1Char('\r'));
}

// Examples are "Control: 31" for an object and "Name 3->4" for a leg. Position comments leave the
// switch and get their co-ordinates. Looking up the course name reloads CourseBuf.
QString TComment::Description() const
{
    const QString control = GetLangText(QStringLiteral("Kontrola"), QStringLiteral("Control"));
    switch (ObjectType) {
    case cotControl:
        return control + QStringLiteral(": ") + QString::number(ControlId);
    case cotControlInCourse:
        return courseName(CourseId) + QLatin1Char(' ') + QString::number(CoursePart) + QLatin1Char(' ') + control;
    case cotLeg:
        return courseName(CourseId) + QLatin1Char(' ') + QString::number(CoursePart) + QStringLiteral("->")
               + QString::number(CoursePartTo);
    case cotPosition:
        break;
    }
    return coordinate(CommentedLocation.x) + QLatin1Char(' ') + coordinate(CommentedLocation.y);
}

// Meant for plain text comparison: one digit each for status, importance and note, then the date.
// A resolved note of high importance starts with "211". Within equal digits the oldest comes
// first, because the date runs from year to second; "unknown" sorts after the digits of a date.
QString TComment::SortKey() const
{
    // Status values 0 and 1 both read as "New", so both must give 0.
    const int status = std::max(0, int(Status) - 1);
    return QString::number(status) + QString::number(int(Importance) + 1) + (NoteOnly ? QStringLiteral("1") : QStringLiteral("0"))
           + CreationDate();
}

QString TComment::CreationDate() const
{
    return Iterations.isEmpty() ? QStringLiteral("unknown") : Iterations.first().DateTime;
}

QColor TComment::Colour() const
{
    // csWontFix is not among the greyed states and keeps the colour of its importance.
    if (Status == csResolved || Status == csRemoved || Status == csClosed) {
        // The palette needs a QGuiApplication; in a console program or test the cast gives null
        // and a fixed grey is used.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return QGuiApplication::palette().color(QPalette::Button);
        return QColor(240, 240, 240);
    }
    switch (Importance) {
    case ciHigh:
        return NoteOnly ? QColor(255, 128, 128) : QColor(255, 64, 64);
    case ciLow:
        return NoteOnly ? QColor(220, 220, 220) : QColor(255, 255, 255);
    default:
        return NoteOnly ? QColor(255, 255, 128) : QColor(255, 255, 64);
    }
}

// Looks the place up afresh in the records, so it follows moved objects. It overwrites ControlBuf
// and, for course comments, CourseBuf and CurrentCourse; a caller that still needs those must
// reload them.
void TComment::UpdateAnchor()
{
    // Whatever no longer exists leaves the comment at the place commented on.
    Anchor = CommentedLocation;
    switch (ObjectType) {
    case cotControl:
        if (LoadControl(CurrentStage, ControlId))
            Anchor = {GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y)};
        break;
    case cotControlInCourse: {
        TPointReal p;
        if (loadCommentCourse(CourseId) && positionPoint(CoursePart, p))
            Anchor = p;
        break;
    }
    case cotLeg: {
        TPointReal a, b;
        // Both ends must exist, and the anchor is then their midpoint: (10, 20) and (30, 40) give
        // (20, 30). The end is taken as CoursePart + 1, not from CoursePartTo. Each call reuses
        // ControlBuf, hence the copies in a and b.
        if (loadCommentCourse(CourseId) && positionPoint(CoursePart, a) && positionPoint(CoursePart + 1, b))
            Anchor = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        break;
    }
    case cotPosition:
        break;
    }
}

// Each status belongs to one of three display switches; importance and NoteOnly play no part. A
// value outside the list is hidden.
bool TComment::PassesStatusFilter() const
{
    switch (Status) {
    case csNew:
    case csPending:
        return VeskConfig.ShowActiveComments;
    case csResolved:
    case csWontFix:
    case csRemoved:
        return VeskConfig.ShowAddressedComments;
    case csClosed:
        return VeskConfig.ShowClosedComments;
    default:
        return false;
    }
}

// --- the manager

TComment &TMapCommentsManager::AddComment(std::unique_ptr<TComment> comment, bool markModified)
{
    // Computed before the comment joins the list. Any Id it brought is overwritten, and ToXml
    // writes none, so reading a file numbers its comments from 1 in file order.
    comment->Id = MaxCommentId() + 1;
    m_comments.push_back(std::move(comment));
    // Real comments now replace the text kept from a failed read; otherwise it could come back
    // from ToXml once the list is empty.
    m_unreadXml.clear();
    if (markModified)
        DataModified = true;
    if (MapsPorts.RefreshCommentList)
        MapsPorts.RefreshCommentList();
    // Stays valid when the vector grows, since it holds pointers and the comment itself does not
    // move; clearing the list ends it.
    return *m_comments.back();
}

// Gives 0 for an empty list, which makes the first Id 1.
qint32 TMapCommentsManager::MaxCommentId() const
{
    qint32 id = 0;
    for (const auto &c : m_comments)
        id = std::max(id, c->Id);
    return id;
}

// The manager keeps ownership; the pointer is good until the comment leaves the list, and null
// means no such Id.
TComment *TMapCommentsManager::FindComment(qint32 id) const
{
    for (const auto &c : m_comments)
        if (c->Id == id)
            return c.get();
    return nullptr;
}

qint32 TMapCommentsManager::CountOpenComments() const
{
    return qint32(std::count_if(m_comments.begin(), m_comments.end(), [](const auto &c) { return c->IsOpen(); }));
}

void TMapCommentsManager::ClearComments()
{
    // Dropping the unread text as well makes ToXml write an empty Comments element afterwards
    // instead of the old text.
    m_comments.clear();
    m_unreadXml.clear();
}

void TMapCommentsManager::Clear() { ClearComments(); }

QString TMapCommentsManager::ToXml() const
{
    // Text that FromXml could not read is handed back unchanged, so saving does not replace it
    // with an empty document.
    if (m_comments.empty() && !m_unreadXml.isEmpty())
        return m_unreadXml;
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("Comments"));
    w.writeAttribute(QStringLiteral("version"), FileVersion);
    w.writeAttribute(QStringLiteral("veskVersion"), VersionText);
    for (const auto &p : m_comments) {
        const TComment &c = *p;
        w.writeStartElement(QStringLiteral("Comment"));
        w.writeAttribute(QStringLiteral("objectType"), CommentObjectTypeText(c.ObjectType));
        writePositive(w, QStringLiteral("controlId"), c.ControlId);
        writePositive(w, QStringLiteral("courseId"), c.CourseId);
        writePositive(w, QStringLiteral("coursePart"), c.CoursePart);
        writePositive(w, QStringLiteral("coursePartTo"), c.CoursePartTo);
        w.writeAttribute(QStringLiteral("status"), CommentStatusText(c.Status));
        w.writeAttribute(QStringLiteral("importance"), CommentImportanceText(c.Importance));
        // noteOnly and viewState are written only when they differ from what readComment assumes
        // without them.
        if (c.NoteOnly)
            w.writeAttribute(QStringLiteral("noteOnly"), QStringLiteral("yes"));
        if (c.ViewState == cvsCollapsed)
            w.writeAttribute(QStringLiteral("viewState"), QStringLiteral("collapsed"));
        writePoint(w, QStringLiteral("CommentedLocation"), c.CommentedLocation);
        writePoint(w, QStringLiteral("SuggestedLocation"), c.SuggestedLocation);
        writePoint(w, QStringLiteral("LabelLocation"), c.LabelLocation);
        if (!c.CommentedPath.isEmpty()) {
            w.writeStartElement(QStringLiteral("CommentedPath"));
            for (const TPointReal &pt : c.CommentedPath)
                writePoint(w, QStringLiteral("Point"), pt);
            w.writeEndElement();
        }
        w.writeStartElement(QStringLiteral("Subject"));
        writeText(w, c.Subject);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("Iterations"));
        for (const RCommentIteration &it : c.Iterations) {
            w.writeStartElement(QStringLiteral("Iteration"));
            w.writeAttribute(QStringLiteral("author"), it.Author);
            w.writeAttribute(QStringLiteral("dateTime"), it.DateTime);
            w.writeStartElement(QStringLiteral("Text"));
            writeText(w, it.Text);
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The stream writer ends the document with a line break, which is not wanted in the returned
    // text.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// Fills out with all comments or none. Blank text is valid and means no comments. The names of the
// root and its children are not checked: each child of the root becomes a comment.
bool TMapCommentsManager::parse(const QString &xml, std::vector<std::unique_ptr<TComment>> &out)
{
    m_lastError.clear();
    if (xml.trimmed().isEmpty())
        return true;
    QXmlStreamReader r(xml);
    if (r.readNextStartElement()) {
        while (r.readNextStartElement()) {
            auto c = std::make_unique<TComment>();
            readComment(r, *c);
            out.push_back(std::move(c));
        }
    }
    // The rest of the document must be well-formed too.
    while (!r.atEnd() && !r.hasError())
        r.readNext();
    if (r.hasError()) {
        // The parser's own message goes in last, so a percent sign with a digit inside it cannot
        // be taken for a placeholder.
        m_lastError = GetLangText(QStringLiteral("Soubor komentářů není platné XML (řádek %1, sloupec %2): %3"),
                                  QStringLiteral("The comments file is not valid XML (line %1, column %2): %3"))
                          .arg(r.lineNumber())
                          .arg(r.columnNumber())
                          .arg(r.errorString());
        // Comments read before the error are dropped, so no caller can take over half a document.
        out.clear();
        return false;
    }
    return true;
}

void TMapCommentsManager::FromXml(const QString &xml)
{
    std::vector<std::unique_ptr<TComment>> read;
    if (!parse(xml, read)) {
        WriteLog(m_lastError, 1);
        // With comments already held, those stay and the bad text is only logged; with none, the
        // text is kept for ToXml.
        if (m_comments.empty())
            m_unreadXml = xml;
        return;
    }
    ClearComments();
    for (auto &c : read)
        AddComment(std::move(c), false);
}

bool TMapCommentsManager::LoadComments(const QString &fileName)
{
    QFile file(fileName);
    // A missing file is no error: it means there are no comments, and those of the previous file
    // must go.
    if (!file.exists()) {
        ClearComments();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = file.errorString();
        return false;
    }
    std::vector<std::unique_ptr<TComment>> read;
    // On failure the held comments stay and the reason is in m_lastError. Unlike FromXml, the text
    // is not kept.
    if (!parse(FromCodePage(file.readAll()), read))
        return false;
    ClearComments();
    for (auto &c : read)
        AddComment(std::move(c), false);
    return true;
}

// The qualifier is needed because the member's name hides the free function inside the class.
void TMapCommentsManager::SaveComments(const QString &fileName) const { vesk::SaveComments(*this, fileName); }

TMapCommentsManager &InstallMapCommentsManager()
{
    // Makes repeated calls cheap and harmless: a manager of this type is kept with its comments.
    if (auto *installed = dynamic_cast<TMapCommentsManager *>(&CommentsManager()))
        return *installed;
    auto manager = std::make_unique<TMapCommentsManager>();
    TMapCommentsManager &m = *manager;
    // Fetched before SetCommentsManager replaces the old manager, whose text would be out of reach
    // afterwards. If it cannot be parsed, FromXml keeps it as unread text, so it still reaches the
    // next save.
    const QString held = CommentsManager().ToXml();
    SetCommentsManager(std::move(manager));
    if (!held.isEmpty())
        m.FromXml(held);
    return m;
}

TMapCommentsManager &MapCommentsManager() { return InstallMapCommentsManager(); }

// --- automatic comments

void CommentsOnControlRemoved(int objectNumber)
{
    // Comments on the object as part of a course are another type and are not touched here;
    // CommentsOnControlRemovedFromCourse handles those.
    forEachComment([&](TComment &c) {
        if (c.ObjectType != cotControl || c.ControlId != objectNumber)
            return;
        c.AddIteration(GetLangText(QStringLiteral("Kontrola odstraněna"), QStringLiteral("Control removed")));
        c.Status = csRemoved;
    });
}

void CommentsOnControlMoved(int objectNumber, double x, double y)
{
    forEachComment([&](TComment &c) {
        if (c.ObjectType != cotControl || c.ControlId != objectNumber)
            return;
        // The anchor is set directly from the new place without reloading the control.
        // CommentedLocation keeps the place first commented on, and the status does not change.
        c.Anchor = {x, y};
        c.AddIteration(GetLangText(QStringLiteral("Kontrola posunuta"), QStringLiteral("Control moved")));
    });
}

void CommentsOnControlRemovedFromCourse(qint32 courseId, int position)
{
    forEachComment([&](TComment &c) {
        if (!onCourse(c, courseId))
            return;
        // Matches the control at the position and also the leg that starts there; both keep their
        // numbers and are marked as removed.
        if (c.CoursePart == position) {
            c.AddIteration(GetLangText(QStringLiteral("Kontrola odstraněna z trati"),
                                       QStringLiteral("Control removed from course")));
            c.Status = csRemoved;
        } else if (c.CoursePart > position) {
            --c.CoursePart;
        }
        // The leg's end follows its start, or the two would name another leg.
        if (c.CoursePartTo > position && c.CoursePartTo > c.CoursePart + 1)
            --c.CoursePartTo;
    });
}

void CommentsOnControlInsertedIntoCourse(qint32 courseId, int position)
{
    forEachComment([&](TComment &c) {
        if (!onCourse(c, courseId))
            return;
        // The new control comes right after position: with position 4, a comment at 4 stays and
        // leg 5->6 becomes 6->7.
        if (c.CoursePart > position)
            ++c.CoursePart;
        if (c.CoursePartTo > position && c.CoursePartTo > 0)
            ++c.CoursePartTo;
    });
}

} // namespace vesk
