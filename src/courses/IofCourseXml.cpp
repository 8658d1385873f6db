/*
 * Reads and writes the current stage's courses as IOF XML, versions 2 and 3. An import loads the
 * bytes into a flat element list, turns the file's points into numbers, a shift and map settings,
 * then reads the courses; the points must come first because they fill the code tables the courses
 * are looked up in. In a relay stage the courses are not stored singly but joined into teams. An
 * export copies points and courses out of the record buffers into lists and formats those. The
 * record buffers are shared, so a value must be taken before the next load overwrites it.
 */
#include "courses/IofCourseXml.h"

#include "courses/CourseAccess.h"
#include "courses/CourseFiles.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/OcadVariants.h"
#include "courses/Trate.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/ImportTexts.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "datastore/fields/EventMapFields.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/WholeFiles.h"
#include "foundation/XmlCheck.h"
#include "platform/CodePage.h"
#include "courses/CoursesPorts.h"
#include "courses/CoursesNotifier.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointF>
#include <QSizeF>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <cmath>
#include <map>

namespace vesk {

namespace C = CourseField;
namespace K = ClassField;
namespace F = ControlField;
using namespace course;

namespace {

// Written as the default namespace of a version 3 export. The import compares element names
// without their namespace and so has no need of it.
const QString IofNamespace = QStringLiteral("http://www.orienteering.org/datastandard/3.0");

// The document as a flat list of elements in document order; the
// descendants of element i are i + 1 .. End - 1. Built without recursion so
// that no nesting depth of a file can exhaust the stack.
struct TXmlElement {
    QString Name;
    QXmlStreamAttributes Attributes;
    QString Text;
    // One past the last descendant. In <a><b/><c/></a> element a has index 0 and End 3, b has
    // index 1 and End 2, c has index 2 and End 3.
    int End = 0;
};

// Index -1 means "no such element" and is accepted as a scope by the lookups, which then give -1,
// an empty list or an empty text. Lookups can therefore be chained, such as Text(Find(...), ...),
// without a test in between.
class TXmlTree {
public:
    // False for a file that is not well-formed XML; Fault then says where.
    bool Load(const QByteArray &bytes)
    {
        // A file cut short or broken anywhere is refused whole.
        Fault = XmlFault(bytes);
        if (!Fault.isEmpty())
            return false;
        // The reader gets raw bytes, not a decoded string, so that it follows the encoding the
        // file itself declares.
        QXmlStreamReader reader(bytes);
        // Indexes of the elements not yet closed, innermost last; this takes the place of the
        // recursion.
        std::vector<int> open;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                open.push_back(int(E.size()));
                // name() is the local name, so a namespace prefix in the file does not hinder a
                // lookup. End is filled in when the element closes.
                E.push_back({reader.name().toString(), reader.attributes(), QString(), 0});
                break;
            case QXmlStreamReader::EndElement:
                // At this moment the elements appended since the start tag are exactly the
                // descendants, so the size of the list is the end of the range. XmlFault has let
                // through well-formed files only, so there is an open element here.
                E[size_t(open.back())].End = int(E.size());
                open.pop_back();
                break;
            case QXmlStreamReader::Characters:
                // Text goes to the innermost open element only: the text of a parent does not
                // contain that of its children. The reader may deliver one text in several pieces,
                // hence the appending.
                if (!open.empty())
                    E[size_t(open.back())].Text += reader.text();
                break;
            default:
                break;
            }
        }
        return !reader.hasError() && !E.empty();
    }

    // The first element named `name` inside scope after element `after`.
    int Find(int scope, const QString &name, int after = -1) const
    {
        if (scope < 0)
            return -1;
        // With the default after = -1 the search begins just behind scope itself. Passing the last
        // hit as after continues from there.
        for (int i = qMax(scope, after) + 1; i < E[size_t(scope)].End; ++i)
            if (E[size_t(i)].Name == name)
                return i;
        return -1;
    }
    // A before that does not lie behind scope is ignored and the whole scope searched. A failed
    // Find (-1) can thus be passed straight in as the limit.
    std::vector<int> All(int scope, const QString &name, int before = -1) const
    {
        std::vector<int> out;
        if (scope < 0)
            return out;
        const int end = before > scope ? before : E[size_t(scope)].End;
        for (int i = scope + 1; i < end; ++i)
            if (E[size_t(i)].Name == name)
                out.push_back(i);
        return out;
    }
    // The first descendant of that name at whatever depth, not just a direct child: a deeper
    // element wins when it stands earlier in the document.
    QString Text(int scope, const QString &name) const
    {
        const int i = Find(scope, name);
        return i < 0 ? QString() : E[size_t(i)].Text.trimmed();
    }
    QString OwnText(int i) const { return i < 0 ? QString() : E[size_t(i)].Text.trimmed(); }
    QString Attribute(int i, const QString &name) const
    {
        return i < 0 ? QString() : E[size_t(i)].Attributes.value(name).toString();
    }
    // Searches the whole list, so the element wanted need not be the document's outermost one;
    // RaceCourseData of version 3 lies inside CourseData.
    int Root(const QString &name) const
    {
        for (int i = 0; i < int(E.size()); ++i)
            if (E[size_t(i)].Name == name)
                return i;
        return -1;
    }

    std::vector<TXmlElement> E;
    QString Fault;
};

// One course read by the XML import.
struct TSimpleCourse {
    QString Family;
    QString Variation;
    std::vector<int> Codes; // start, the n controls, finish
    int N = 0;
    QString SimpleCourseName() const { return Family + QLatin1Char(' ') + Variation; }
};

constexpr int MaxCodeTable = 10;
// The file's start and finish codes in the order of their definition; place i stands for start i +
// 1 or finish 21 + i. The tables are shared by the whole import and cleared when a file is read.
std::array<QString, MaxCodeTable> StartCodes;
std::array<QString, MaxCodeTable> FinishCodes;

// The place of the code counted from 1. With "S1" and "S5" in the table, "S5" gives 2. A code not
// in the table gives 1, so a course with an undefined start or finish code is put on the first
// one.
int CodeTableIndex(const std::array<QString, MaxCodeTable> &table, const QString &code)
{
    for (int i = 0; i < MaxCodeTable; ++i)
        if (!table[size_t(i)].isEmpty() && table[size_t(i)] == code)
            return i + 1;
    return 1;
}

// The place where the file breaks follows, when it is known.
void ShowXmlError(const QString &fault)
{
    QString text = L("Chyba při čtení XML souboru", "Error reading XML file");
    if (!fault.isEmpty())
        text += QStringLiteral(": ") + fault;
    MyMessageDlg(L("Chyba", "Error"), text, mtError, mbOK);
}

// A point definition of the file.
struct TPointDef {
    int Kind = 0; // 1 start, 2 finish, 3 control
    QString Code;
    double X = 0;
    double Y = 0;
};

// Gives the points as starts, finishes, controls, whatever their order in the file. Version 2 has
// an element name for each kind; version 3 calls them all Control and uses that name again for the
// code inside a CourseControl, which is why the search there must end at the first course.
std::vector<TPointDef> ReadPointDefinitions(const TXmlTree &t, int root, int version)
{
    std::vector<TPointDef> out;
    const auto position = [&t](int element, TPointDef &p) {
        const int at = t.Find(element, QStringLiteral("MapPosition"));
        p.X = StrToRealTrimmed(t.Attribute(at, QStringLiteral("x")));
        p.Y = StrToRealTrimmed(t.Attribute(at, QStringLiteral("y")));
    };
    if (version == 2) {
        const struct {
            const char *element;
            const char *code;
            int kind;
            size_t max;
        } kinds[] = {{"StartPoint", "StartPointCode", 1, 10}, {"FinishPoint", "FinishPointCode", 2, 10},
                     {"Control", "ControlCode", 3, 569}};
        for (const auto &k : kinds) {
            const std::vector<int> all = t.All(root, QString::fromLatin1(k.element));
            // The limit of 10 for starts and finishes must not exceed MaxCodeTable, as
            // PointNumbers writes the tables without a check of its own.
            for (size_t i = 0; i < all.size() && i < k.max; ++i) {
                TPointDef p{k.kind, t.Text(all[i], QString::fromLatin1(k.code)), 0, 0};
                position(all[i], p);
                out.push_back(p);
            }
        }
        return out;
    }
    // Only the definitions before the first course count.
    const std::vector<int> all = t.All(root, QStringLiteral("Control"), t.Find(root, QStringLiteral("Course")));
    // Limits indexed by kind; the first entry is unused because kinds count from 1. Here too the
    // 10s are bound to MaxCodeTable.
    const size_t max[] = {0, 10, 10, 1000};
    // One pass per kind gives the same grouping as version 2 and keeps file order within a kind.
    for (int kind = 1; kind <= 3; ++kind) {
        size_t taken = 0;
        for (const int e : all) {
            const QString code = t.Text(e, QStringLiteral("Id"));
            const QString type = t.Attribute(e, QStringLiteral("type"));
            int k = 0;
            // The type attribute decides when there is one, and an unknown type leaves the point
            // out even if its Id begins with S or F. The first character of the Id is looked at
            // only when the attribute is absent or empty.
            if (!type.isEmpty())
                k = type == QLatin1String("Start") ? 1 : type == QLatin1String("Finish") ? 2
                    : type == QLatin1String("Control") ? 3 : 0;
            else if (code.startsWith(QLatin1Char('S')))
                k = 1;
            else if (code.startsWith(QLatin1Char('F')))
                k = 2;
            else if (!code.isEmpty() && code[0].isDigit())
                k = 3;
            if (k != kind || taken >= max[kind])
                continue;
            ++taken;
            TPointDef p{k, code, 0, 0};
            position(e, p);
            out.push_back(p);
        }
    }
    return out;
}

// What the import learnt of the file's map: whether it gives a scale, and
// the map position (mm) of each point it defines, by object number.
struct TFileMap {
    bool HasScale = false;
    std::map<int, std::pair<double, double>> Positions;
};

// The number each point definition gets (0 for none), filling the start and
// finish code tables on the way.
std::vector<int> PointNumbers(const std::vector<TPointDef> &points)
{
    // Runs parallel to points: each definition adds one entry, 0 included, so that the callers can
    // use one index for both lists.
    std::vector<int> numbers;
    int starts = 0, finishes = 0;
    for (const TPointDef &p : points) {
        int number = 0;
        if (p.Kind == 1) {
            // Starts are numbered by their order, not by the digits of the code: a file whose
            // first start is "S5" makes it start 1. The code is kept so that courses naming "S5"
            // find that number.
            StartCodes[size_t(starts)] = p.Code;
            number = ++starts;
        } else if (p.Kind == 2) {
            FinishCodes[size_t(finishes)] = p.Code;
            // Finishes occupy 21 and up, so the second finish of the file becomes 22.
            number = 20 + ++finishes;
        } else {
            number = ImportedWholeNumber(p.Code);
        }
        // A code that names no point object would wrap into another number.
        const int type = number >= 1 && number <= MaxImportedCode ? ObjectTypeOfNumber(number) : 0;
        // The range test stands before ObjectTypeOfNumber, so that function is never asked about a
        // number outside 1..MaxImportedCode.
        numbers.push_back(type > 0 ? number : 0);
    }
    return numbers;
}

// The shift from the file's map millimetres to the stage's. When the stage
// has every point of the file already (the file is its own export, read
// again), the points stay where they are and the map goes with them: the
// shift is the one that brings the file's points onto the stage's. Any other
// file is put into the middle of the 600 x 600 mm map frame.
QPointF FileShift(const std::vector<TPointDef> &points, const std::vector<int> &numbers)
{
    // Start values beyond the expected coordinates, so the first point replaces them. With no
    // points at all each pair adds up to 0 and the shift is 300, 300.
    double minX = 10000, minY = 10000, maxX = -10000, maxY = -10000;
    double sumX = 0, sumY = 0;
    int found = 0, known = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPointDef &p = points[i];
        // Points without a usable number still count for the extent, though they take no part in
        // the comparison with the stage below.
        minX = qMin(minX, p.X);
        maxX = qMax(maxX, p.X);
        minY = qMin(minY, p.Y);
        maxY = qMax(maxY, p.Y);
        if (numbers[i] <= 0)
            continue;
        ++known;
        // Loads the stage's point into ControlBuf, where the next lines read it; whatever was in
        // that buffer is gone afterwards.
        if (LoadControl(CurrentStage, numbers[i])) {
            ++found;
            sumX += GetReal(ControlBuf, F::X) - p.X;
            sumY += GetReal(ControlBuf, F::Y) - p.Y;
        }
    }
    // The mean difference over the numbered points. One numbered point the stage lacks is enough
    // to choose the centring instead.
    if (known > 0 && found == known)
        return {sumX / found, sumY / found};
    // Centres the extent: points with x from 100 to 200 have their middle at 150, get a shift of
    // 150 and end up between 250 and 350.
    return {300 - (minX + maxX) / 2, 300 - (minY + maxY) / 2};
}

// The stage's map corner (its bottom left, map millimetres with y upwards)
// from the file's map: version 3 gives the map's top left and bottom right
// corners; version 2 (and a version 3 file without them) one map position,
// the map's bottom lying its height above it (300 mm below it without a
// template).
void ReadFileMap(const TXmlTree &t, int map, int version, const QPointF &shift)
{
    const int s = CurrentStage;
    const bool hasTemplate = !GetText(EventBuf, EventField::StageTemplatePath(s), 79).isEmpty();
    const QSizeF size = hasTemplate && CoursesPorts.MapBitmapSize ? CoursesPorts.MapBitmapSize() : QSizeF();
    const auto position = [&t](int element) {
        return QPointF(StrToRealTrimmed(t.Attribute(element, QStringLiteral("x"))),
                       StrToRealTrimmed(t.Attribute(element, QStringLiteral("y"))));
    };
    // Both stay -1 for version 2, which leads it to the MapPosition branch.
    const int topLeft = version == 3 ? t.Find(map, QStringLiteral("MapPositionTopLeft")) : -1;
    const int bottomRight = version == 3 ? t.Find(map, QStringLiteral("MapPositionBottomRight")) : -1;
    double left = 0, bottom = 0;
    if (topLeft >= 0 || bottomRight >= 0) {
        // One corner is enough: the missing edge follows from the size of the template. A bottom
        // right corner at x 500 and a map 400 mm wide put the left edge at 100.
        left = topLeft >= 0 ? position(topLeft).x() : position(bottomRight).x() - size.width();
        bottom = bottomRight >= 0 ? position(bottomRight).y() : position(topLeft).y() - size.height();
    } else {
        const QPointF at = position(t.Find(map, QStringLiteral("MapPosition")));
        left = at.x();
        bottom = at.y() + (hasTemplate ? size.height() : -300);
    }
    // The corner gets the same shift as the points; otherwise the map would no longer lie under
    // them.
    SetReal(EventBuf, EventField::StageMapCornerX(s), left + shift.x());
    SetReal(EventBuf, EventField::StageMapCornerY(s), bottom + shift.y());
}

TFileMap ReadPointsAndMap(const TXmlTree &t, int root, int version)
{
    TFileMap fileMap;
    // The order of these three is fixed: the numbers need the definitions, and the shift needs the
    // numbers and the stage as it was before this file's points are created in it.
    const std::vector<TPointDef> points = ReadPointDefinitions(t, root, version);
    const std::vector<int> numbers = PointNumbers(points);
    const QPointF shift = FileShift(points, numbers);
    ProgressStep(15);

    const int map = t.Find(root, QStringLiteral("Map"));
    if (map >= 0) {
        const double scale = StrToRealTrimmed(t.Text(map, QStringLiteral("Scale")));
        fileMap.HasScale = scale > 0;
        // The stage keeps metres per map millimetre, so a file scale of 10000 is stored as 10. A
        // missing or zero scale leaves the stage's value alone for now.
        if (scale > 0)
            SetReal(EventBuf, EventField::StageMapScale(CurrentStage), scale / 1000);
        ReadFileMap(t, map, version, shift);
    }

    for (size_t i = 0; i < points.size(); ++i) {
        if (numbers[i] <= 0)
            continue;
        const TPointDef &p = points[i];
        const double x = p.X + shift.x(), y = p.Y + shift.y();
        // Kept in the file's own coordinates: a shift does not change distances, and these
        // positions serve only to measure courses. When a number occurs twice, emplace keeps the
        // first position.
        fileMap.Positions.emplace(numbers[i], std::make_pair(p.X, p.Y));
        // A point the stage has at that place already is the same point;
        // one it has elsewhere stays there, and the user is told.
        if (LoadControl(CurrentStage, numbers[i]) && std::abs(GetReal(ControlBuf, F::X) - x) < 0.01
            && std::abs(GetReal(ControlBuf, F::Y) - y) < 0.01)
            continue;
        CreatePointObject(numbers[i], ObjectTypeOfNumber(numbers[i]), QString(), x, y);
    }
    ProgressStep(30);
    return fileMap;
}

// Map millimetres along the codes through the points the file places;
// codes it does not place are passed over as the length calculation does.
double FileMapDistance(const TFileMap &fileMap, const std::vector<int> &codes)
{
    double mm = 0;
    // Points into the map, whose elements do not move; null until the first placed code has been
    // met.
    const std::pair<double, double> *from = nullptr;
    for (const int code : codes) {
        const auto at = fileMap.Positions.find(code);
        if (at == fileMap.Positions.end())
            continue;
        // A code without a position does not interrupt the line: with (0, 0), an unplaced code and
        // (30, 40) the result is 50, measured straight from the first to the last.
        if (from)
            mm += std::hypot(at->second.first - from->first, at->second.second - from->second);
        from = &at->second;
    }
    return mm;
}

// A file without a map scale leaves the stage's scale, which has nothing to
// do with the file's map positions: the lengths computed from them would be
// off by any factor (a course of 2960 m shown as 15.5 km). The scale at which
// the positions give the file's own course lengths is taken instead, unless
// the stage's scale already agrees with it within a few per cent.
void TakeScaleOfFileLengths(double fileKm, double mapMm)
{
    if (fileKm <= 0 || mapMm <= 0)
        return;
    // A course length of 3 km over 300 mm of map gives 10. A stage scale of 10.4 is then kept, as
    // it differs by less than 0.5, while 15 is replaced by 10.
    const double implied = fileKm * 1000 / mapMm; // metres per map millimetre
    const double stage = StageMapScale(CurrentStage);
    if (std::abs(stage - implied) > 0.05 * implied)
        SetStageMapScale(CurrentStage, implied);
}

void ShowControlsExhausted()
{
    MyMessageDlg(QString(), L("Dosažen limit kontrol v trati", "Number of controls in a course exhosted"),
                 mtError, mbOK);
}

// One "Course" element into CourseBuf.
QString ReadCourse(const TXmlTree &t, int course, int version)
{
    // CourseBuf holds one course at a time, so the record is emptied first lest positions of the
    // previous course remain. The caller must store or copy it before the next call.
    ClearCourseRecord();
    quint8 *c = CourseBuf;
    const bool v2 = version == 2;
    const QString name = t.Text(course, v2 ? QStringLiteral("CourseName") : QStringLiteral("Name"));
    // The file gives metres, the record holds kilometres.
    SetReal(c, C::Length, StrToRealTrimmed(t.Text(course, v2 ? QStringLiteral("CourseLength") : QStringLiteral("Length"))) / 1000);
    SetU16(c, C::Climb,
           quint16(qBound(0, ImportedWholeNumber(t.Text(course, v2 ? QStringLiteral("CourseClimb") : QStringLiteral("Climb"))), 65535)));
    // Of a version 2 course the first CourseVariation alone is read; version 3 has the controls
    // directly in the course. A version 2 course without a variation keeps name, length and climb
    // and gets no positions.
    const int body = v2 ? t.Find(course, QStringLiteral("CourseVariation")) : course;
    if (body < 0) {
        SetU16(c, C::ControlCount, 0);
        SetPositions(c, 0);
        return name;
    }
    const std::vector<int> legs = t.All(body, QStringLiteral("CourseControl"));
    const auto type = [&t](int e) { return t.Attribute(e, QStringLiteral("type")); };
    QString start, finish;
    if (v2) {
        start = t.Text(body, QStringLiteral("StartPointCode"));
        finish = t.Text(body, QStringLiteral("FinishPointCode"));
    } else {
        // The start counts only as the first element, while of several finishes the last one in
        // the file is taken.
        if (!legs.empty() && type(legs.front()) == QLatin1String("Start"))
            start = t.Text(legs.front(), QStringLiteral("Control"));
        for (const int e : legs)
            if (type(e) == QLatin1String("Finish"))
                finish = t.Text(e, QStringLiteral("Control"));
    }
    // Position 0 is the start. Without a start code it keeps what ClearCourseRecord put there.
    if (!start.isEmpty())
        SetCode(c, 0, 1, IofStartNumber(start));
    int n = 0;
    for (const int e : legs) {
        if (!v2 && type(e) != QLatin1String("Control"))
            continue;
        const int code = ImportedWholeNumber(t.Text(e, v2 ? QStringLiteral("ControlCode") : QStringLiteral("Control")));
        // Such a code is passed over without using up a position, so the controls after it close
        // up and no gap arises.
        if (code < 1 || code > MaxImportedCode)
            continue;
        // After the message the course is kept with the controls read so far; the finish still
        // follows them at n + 1.
        if (n >= MaxPositions) {
            ShowControlsExhausted();
            break;
        }
        SetCode(c, ++n, 1, code);
    }
    // The finish stands right behind the last control. A code that is second in the finish table
    // gives 22; no code at all gives 21, the first finish.
    SetCode(c, n + 1, 1, finish.isEmpty() ? 21 : 20 + IofFinishNumber(finish));
    // With n = 0 position 1 is the finish itself, so it must be marked here just as the next line
    // marks it. Otherwise position 1 is a control and the mark is cleared.
    SetCommon(c, 1, n == 0);
    SetCommon(c, n + 1, true);
    SetU16(c, C::ControlCount, quint16(n));
    SetPositions(c, n);
    return name;
}

// Must follow ReadCourse while its course is still in CourseBuf. The name is split at the first
// blank: "H21 AB" gives family "H21" and variation "AB", and a name without a blank is all
// variation.
TSimpleCourse SimpleCourseOfBuffer(const QString &name)
{
    TSimpleCourse s;
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    s.Family = blank < 0 ? QString() : name.left(blank).left(20);
    s.Variation = (blank < 0 ? name : name.mid(blank + 1)).left(20);
    s.N = Positions(CourseBuf);
    // Start and finish are included, so control p is at Codes[p] and the list has N + 2 entries.
    for (int p = 0; p <= s.N + 1; ++p)
        s.Codes.push_back(Code(CourseBuf, p, 1));
    return s;
}

// The file whole or not at all; false after an error box that names the
// file and the cause.
bool WriteWholeOrSay(const QString &path, const QByteArray &bytes)
{
    QString cause;
    if (WriteFileWholeCause(path, bytes, cause))
        return true;
    MyMessageDlg(L("Chyba", "Error"),
                 L("Nelze zapsat soubor %s", "Cannot write file %s").replace(QStringLiteral("%s"), path)
                     + QStringLiteral(": ") + cause,
                 mtError, mbOK);
    return false;
}

// For each team, collects its members as legs, adds a text line per leg and builds the relay
// course of the family when the stage has none of that name. The courses must have been read
// before, as a member refers to its course by name only.
void WriteRelayAssignments(const TXmlTree &t, int root, const std::vector<TSimpleCourse> &courses,
                           TImportNames &names, const TImportTextWatch &watch)
{
    const QString path = RelayAssignmentsFileName();
    QByteArray text;
    for (const int assignment : t.All(root, QStringLiteral("TeamCourseAssignment"))) {
        CTeam team(QString(), ImportedWholeNumber(t.Text(assignment, QStringLiteral("BibNumber"))));
        for (const int member : t.All(assignment, QStringLiteral("TeamMemberCourseAssignment"))) {
            const QString courseName = t.Text(member, QStringLiteral("CourseName"));
            // Each member sets the family name anew, so the last member's value is the one the
            // team ends with.
            team.Name = t.Text(member, QStringLiteral("CourseFamily"));
            const TSimpleCourse *course = nullptr;
            for (const TSimpleCourse &s : courses)
                if (s.SimpleCourseName().trimmed() == courseName) {
                    // Trimmed because a course without a family begins with the joining blank. The
                    // first course of that name is taken.
                    course = &s;
                    break;
                }
            // A member whose course is not in the file gives neither a line nor a leg.
            if (!course)
                continue;
            auto leg = std::make_unique<CLeg>();
            leg->LegNo = ImportedWholeNumber(t.Text(member, QStringLiteral("Leg")));
            leg->StartNo = 1;
            leg->FinishNo = 1;
            for (int p = 1; p <= course->N; ++p)
                leg->AddCode(course->Codes[size_t(p)]);
            // The line must be made before the leg is handed over below, as the move leaves the
            // pointer empty. It carries the family as the file spells it, not the stored key set
            // later.
            text += ToCodePage(leg->OcadLine(course->Family, team.Number)) + "\r\n";
            team.AddLeg(std::move(leg));
        }
        // A team without a family name or without a leg builds no course, although the lines of
        // its legs stay in the text.
        if (team.Name.isEmpty() || team.LegCount() == 0)
            continue;
        team.Name = names.Key(team.Name);
        // BuildRelayCourse runs only when the name is still free, so a course the stage already
        // has is not built over by this import.
        if (FindCourseByName(CurrentStage, team.Name) <= 0 && team.BuildRelayCourse())
            StoreImportedCourse(team.Name);
    }
    // The failure has been shown by then, and the closing message would direct the user to a file
    // that was not written.
    if (!WriteWholeOrSay(path, text))
        return;
    MyMessageDlg(QString(),
                 L("Import ukončen.", "Import finished.") + QLatin1Char(' ')
                     + L("Přiděl tratě ke kategoriím a použij Stavba Tratí/Losování variant/Import variant z OCADu a vyber %s",
                            "Assign courses to classes and use Course setting/Draw variants/Import relay variants from OCAD and select %s")
                           .replace(QStringLiteral("%s"), QDir::toNativeSeparators(path))
                     + (watch.Changed() ? QStringLiteral("\r") + watch.Summary() : QString()),
                 watch.Changed() ? mtWarning : mtInformation, mbOK);
}

// ---- export

QString Mm(double v) { return QString::number(v, 'f', 2); }

bool ClassRunsInCurrentStage(const quint8 *cls)
{
    // Stage 1 is the lowest bit: a set of 5 means stages 1 and 3.
    return (GetU16(cls, K::StageSet) >> (CurrentStage - 1)) & 1;
}

// The kinds are numbered differently from TPointDef: here 2 is the control and 3 the finish. The
// number is both the sort key and the index into the element name tables of the exports, so these
// must change together.
struct TPointOut {
    int Kind; // 1 start, 2 control, 3 finish
    int Number;
    double X, Y;
};

// Returns copies, so ControlBuf is free for other loads afterwards. Objects that are neither
// start, control nor finish are left out.
std::vector<TPointOut> StagePoints()
{
    std::vector<TPointOut> out;
    const qint32 last = LastRecordNo(rkControl);
    for (qint32 r = 1; r <= last; ++r) {
        if (!LoadRecordInPlace(rkControl, r) || IsRecordDeleted(rkControl)
            || GetU16(ControlBuf, F::Stage) != CurrentStage)
            continue;
        const int type = ControlBuf[F::ObjType];
        const int kind = type == potStart ? 1 : type == potControl ? 2 : type == potFinish ? 3 : 0;
        if (kind)
            out.push_back({kind, GetU16(ControlBuf, F::Number), GetReal(ControlBuf, F::X), GetReal(ControlBuf, F::Y)});
    }
    // Starts, then controls, then finishes, each kind in record order.
    std::stable_sort(out.begin(), out.end(), [](const TPointOut &a, const TPointOut &b) { return a.Kind < b.Kind; });
    return out;
}

// A copy of what the exports need of one course, so that they do not depend on the shared buffers
// while writing.
struct TCourseOut {
    qint32 Id = 0;
    QString Name;
    int LengthM = 0;
    int Climb = 0;
    int Start = 1;
    std::vector<int> Controls;
    int Finish = 21;
    int DistanceToFinish = 0;
    QStringList Classes;
};

// Collects the courses of the stage, completes each from CurrentCourse, then adds the class names
// in class record order. It overwrites CourseBuf, CurrentCourse, ControlBuf and ClassBuf.
std::vector<TCourseOut> StageCourses()
{
    // Record numbers are gathered first and each record loaded again below, so the scan does not
    // depend on what the loading of a whole course does to CourseBuf.
    std::vector<qint32> ids;
    const qint32 last = LastRecordNo(rkCourse);
    for (qint32 r = 1; r <= last; ++r)
        if (LoadRecordInPlace(rkCourse, r) && !IsRecordDeleted(rkCourse) && GetU16(CourseBuf, C::Stage) == CurrentStage)
            ids.push_back(r);
    std::vector<TCourseOut> out;
    for (const qint32 id : ids) {
        LoadRecordInPlace(rkCourse, id);
        TCourseOut o;
        o.Id = id;
        o.Name = Name(CourseBuf);
        o.LengthM = int(std::lround(GetReal(CourseBuf, C::Length) * 1000));
        o.Climb = GetU16(CourseBuf, C::Climb);
        o.Start = Code(CourseBuf, 0, 1);
        // The fields of the record were taken above; from here on the controls and the finish come
        // from CurrentCourse.
        LoadCourseById(0, true, id, 1, 1, 0, 1, false);
        // The bound keeps the reads at 1..n and at n + 1 inside the positions a course can have.
        const int n = qBound(0, int(CurrentCourse.Len), MaxPositions);
        for (int i = 1; i <= n; ++i)
            o.Controls.push_back(CurrentCourse.Codes[size_t(i)]);
        o.Finish = CurrentCourse.Codes[size_t(n + 1)];
        // The distance belongs to the last point before the finish: the last control or, in a
        // course without controls, the start. It is read from ControlBuf right after the search
        // and stays 0 when the point is not found.
        if (const auto last = TKontrola::FindByNumber(n > 0 ? o.Controls.back() : CurrentCourse.Codes[0]))
            o.DistanceToFinish = GetI16(ControlBuf, F::RouteLength);
        out.push_back(o);
    }
    const qint32 classes = LastRecordNo(rkClass);
    for (qint32 r = 1; r <= classes; ++r) {
        if (!LoadRecordInPlace(rkClass, r) || IsRecordDeleted(rkClass) || !ClassRunsInCurrentStage(ClassBuf))
            continue;
        const int course = ClassCourseId(ClassBuf, CurrentStage);
        // The class name goes to the course of this stage; a class whose course is not in the list
        // is passed over.
        for (TCourseOut &o : out)
            if (o.Id == course)
                o.Classes << GetText(ClassBuf, K::Name, 30);
    }
    return out;
}

void Element(QXmlStreamWriter &w, const QString &name, const QString &value) { w.writeTextElement(name, value); }
void Element(QXmlStreamWriter &w, const QString &name, int value) { w.writeTextElement(name, QString::number(value)); }
// An empty element closes itself: the attributes have to follow at once and no writeEndElement
// belongs to it.
void Position(QXmlStreamWriter &w, const QString &name, double x, double y)
{
    w.writeEmptyElement(name);
    w.writeAttribute(QStringLiteral("x"), Mm(x));
    w.writeAttribute(QStringLiteral("y"), Mm(y));
}

// The reverse of the numbering on import: start 1 is "S1", finish 21 is "F1", and a control is its
// bare number.
QString PointId(const TPointOut &p)
{
    return p.Kind == 1 ? QStringLiteral("S%1").arg(p.Number)
        : p.Kind == 3  ? QStringLiteral("F%1").arg(p.Number - 20)
                       : QString::number(p.Number);
}

// ISO-8859-1 with a character reference for every other letter.
QByteArray Latin1WithReferences(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Taken by whole code points, so a letter outside the 16 bit range gives one reference and not
    // two halves. A letter such as é is one byte, while č becomes &#269;.
    for (const char32_t u : text.toUcs4()) {
        if (u <= 0xFF)
            out += char(u);
        else
            out += "&#" + QByteArray::number(quint32(u)) + ';';
    }
    return out;
}

// Only informs; the export goes on after it.
void NoticeRelayExport()
{
    if (StageRelay(CurrentStage))
        MyMessageDlg(QString(), L("Export štafet není podporován", "Relay export is not supported"), mtInformation,
                     mbOK);
}

class TIofXmlCourseFormat : public TCourseFileFormat {
public:
    explicit TIofXmlCourseFormat(int version) : m_version(version) {}
    QString Id() const override { return QStringLiteral("IOF XML %1").arg(m_version); }
    int Sniff(const QByteArray &head) const override
    {
        // Both versions have this element, so its absence rules out both. A file without either
        // mark of version 3 is taken as version 2.
        if (!head.contains("<CourseData"))
            return 0;
        const bool v3 = head.contains("datastandard/3.0") || head.contains("iofVersion=\"3.0\"");
        return (m_version == 3) == v3 ? 2 : 0;
    }
    bool CanExport() const override { return true; }
    bool ImportFile(const QString &path) const override
    {
        // A user who declines the question gets true as well: false is kept for a file that was
        // tried and could not be read.
        return !PrepareIofXmlImport(m_version) || ReadIofXmlCourseFile(m_version, path);
    }
    bool ExportFile(const QString &path) const override { return WriteIofXmlCourseFile(m_version, path); }

private:
    int m_version;
};

} // namespace

const TCourseFileFormat &IofXmlCourseFormat(int version)
{
    // One shared object per version for the life of the program, so the reference stays usable. A
    // version other than 2 gets the version 3 format.
    static TIofXmlCourseFormat v2(2), v3(3);
    return version == 2 ? static_cast<const TCourseFileFormat &>(v2) : v3;
}

// Answers from the tables of the file read last; with empty tables it gives 1.
int IofStartNumber(const QString &code) { return CodeTableIndex(StartCodes, code); }
int IofFinishNumber(const QString &code) { return CodeTableIndex(FinishCodes, code); }

QString RelayAssignmentsFileName()
{
    return QDir(GetDataFolder()).filePath(QStringLiteral("TeamsFromXMLImportInOcadFormat.csv"));
}

// True when the import may go on. The relay message does not stop it; only a No to the question
// about the automatic climb or length settings does.
bool PrepareIofXmlImport(int version)
{
    if (StageRelay(CurrentStage) && version == 2)
        MyMessageDlg(QString(), L("Import tratí štafet není podporován", "Relay courses import is not supported"),
                     mtInformation, mbOK);
    QString warning;
    if (GetU16(EventBuf, EventField::AutoClimb) == 1)
        warning = L("Chcete-li načíst stoupání, vypněte \"Automatické sčítání převýšení\"",
                       "If you want to read climbing, turn off \"Automatic climb addition\"");
    if (GetU16(EventBuf, EventField::AutoLength) == 1)
        warning += QLatin1Char(' ')
            + L("Chcete-li načíst délky tratí, vypněte \"Automatický výpočet délek\"",
                   "If you want to read course lengths, turn off \"Automatic length calculation\"");
    // Removes the leading blank that the second warning brings when it stands alone.
    warning = warning.trimmed();
    if (warning.isEmpty())
        return true;
    return MyMessageDlg(L("Potvrzení", "Confirmation"),
                        warning + QLatin1Char(' ') + L("Pokračovat", "Continue") + QLatin1Char('?'),
                        mtConfirmation, mbYes | mbNo)
        == mrYes;
}

bool ReadIofXmlCourseFile(int version, const QString &path)
{
    // Codes of an earlier file would otherwise still be found and give numbers to points this file
    // does not define.
    StartCodes.fill(QString());
    FinishCodes.fill(QString());
    bool ok = false;
    // Created before the first name is read, so that it covers the whole import; it is asked for
    // changed texts at the end.
    TImportTextWatch watch;
    {
        // The inner block ends the guard's life before the course list and the map are refreshed.
        TProgressGuard progress;
        ProgressStart(L("Importuji tratě z XML", "Importing courses from XML"), 100);
        QFile file(path);
        TXmlTree t;
        int root = -1;
        QString fault;
        if (!file.open(QIODevice::ReadOnly))
            fault = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
        else if (!t.Load(file.readAll()))
            fault = t.Fault;
        else
            root = t.Root(version == 2 ? QStringLiteral("CourseData") : QStringLiteral("RaceCourseData"));
        // The root stays -1 for a file that cannot be opened, is malformed or lacks the expected
        // element. In the last case fault is empty and the message names no place.
        if (root >= 0) {
            ok = true;
            const TFileMap fileMap = ReadPointsAndMap(t, root, version);
            ProgressStep(50);
            const bool relay = StageRelay(CurrentStage);
            std::vector<TSimpleCourse> courses;
            TImportNames names(CourseNameChars);
            double fileKm = 0, mapMm = 0;
            for (const int e : t.All(root, QStringLiteral("Course"))) {
                const QString name = ReadCourse(t, e, version);
                // A course without a name has no key to be stored under.
                if (!relay && !name.isEmpty())
                    StoreImportedCourse(names.Key(name));
                // Taken for unnamed and relay courses too: the list serves the measuring below and
                // the joining of teams. CourseBuf still has to hold this course here.
                courses.push_back(SimpleCourseOfBuffer(name));
                const double km = GetReal(CourseBuf, C::Length);
                const double mm = FileMapDistance(fileMap, courses.back().Codes);
                // A course counts only with both values, since a length without a measured
                // distance, or the reverse, would distort the ratio of the sums.
                if (km > 0 && mm > 0) {
                    fileKm += km;
                    mapMm += mm;
                }
            }
            // Decided from all courses together, so it has to wait for the end of the loop.
            if (!fileMap.HasScale)
                TakeScaleOfFileLengths(fileKm, mapMm);
            ProgressStep(75);
            if (relay)
                WriteRelayAssignments(t, root, courses, names, watch);
        } else {
            ShowXmlError(fault);
        }
        // Comes after the points, the courses and the scale are settled, and runs after a failed
        // read as well.
        RecalcCourseLengths(0);
    }
    if (CoursesPorts.FillCourseList)
        CoursesPorts.FillCourseList();
    emit CoursesNotifier().MapViewChanged();
    NoteCourseImportTexts(watch);
    return ok;
}

void ImportCoursesFromIofXml(int version)
{
    if (!PrepareIofXmlImport(version))
        return;
    QString fileName;
    const QString filter = L("XML soubory", "XML files") + QStringLiteral(" |*.XML|")
        + L("Všechny druhy", "All types") + QStringLiteral(" |*.*");
    const bool chosen = ExecuteFileDialog(L("Import tratí", "Import of courses"), fileName, filter,
                                          GetDataFolder(), false);
    // Set back whether or not a file was chosen.
    QDir::setCurrent(ProgramFolder());
    // Taken before the read, so that the summary can tell this import's share from what was
    // counted earlier.
    const TCourseImportTally before = CourseImportTally();
    // A relay stage ends with its own message about the assignment file.
    if (chosen && ReadIofXmlCourseFile(version, fileName) && !StageRelay(CurrentStage))
        ShowCourseImportSummary(before);
}

// Builds the whole text in memory, so a file is written only once it is complete. The names of
// courses left out are appended to skipped.
QByteArray IofXml2Text(QStringList &skipped)
{
    const int s = CurrentStage;
    QString body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement(QStringLiteral("CourseData"));
    w.writeEmptyElement(QStringLiteral("IOFVersion"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0.3"));
    w.writeStartElement(QStringLiteral("Map"));
    Element(w, QStringLiteral("Scale"), int(std::lround(StageMapScale(s) * 1000)));
    // The map position as the import reads it (the map's bottom its height
    // above it, 300 mm below it without a template): the file comes back in
    // place.
    const bool hasTemplate = !GetText(EventBuf, EventField::StageTemplatePath(s), 79).isEmpty();
    const double height = hasTemplate && CoursesPorts.MapBitmapSize ? CoursesPorts.MapBitmapSize().height() : 0;
    // Mirrors ReadFileMap. A corner at y 100 with a template 200 mm high is written as -100, and
    // the import adds the 200 again; without a template 400 is written and 300 taken off.
    Position(w, QStringLiteral("MapPosition"), GetReal(EventBuf, EventField::StageMapCornerX(s)),
             GetReal(EventBuf, EventField::StageMapCornerY(s)) - (hasTemplate ? height : -300));
    w.writeEndElement();
    static const char *const elements[] = {"", "StartPoint", "Control", "FinishPoint"};
    static const char *const codes[] = {"", "StartPointCode", "ControlCode", "FinishPointCode"};
    // The tables above are indexed by Kind, their first entry being unused.
    for (const TPointOut &p : StagePoints()) {
        w.writeStartElement(QString::fromLatin1(elements[p.Kind]));
        Element(w, QString::fromLatin1(codes[p.Kind]), PointId(p));
        Position(w, QStringLiteral("MapPosition"), p.X, p.Y);
        w.writeEndElement();
    }
    for (const TCourseOut &c : StageCourses()) {
        // The course data format needs at least one control in a course.
        if (c.Controls.empty()) {
            skipped << c.Name;
            continue;
        }
        w.writeStartElement(QStringLiteral("Course"));
        Element(w, QStringLiteral("CourseName"), c.Name);
        Element(w, QStringLiteral("CourseId"), int(c.Id));
        for (const QString &cls : c.Classes)
            Element(w, QStringLiteral("ClassShortName"), cls);
        w.writeStartElement(QStringLiteral("CourseVariation"));
        Element(w, QStringLiteral("CourseVariationId"), 0);
        Element(w, QStringLiteral("CourseLength"), c.LengthM);
        Element(w, QStringLiteral("CourseClimb"), c.Climb);
        // The same form as PointId, so the code matches the one written with the point's
        // definition.
        Element(w, QStringLiteral("StartPointCode"), QStringLiteral("S%1").arg(c.Start));
        for (size_t i = 0; i < c.Controls.size(); ++i) {
            w.writeStartElement(QStringLiteral("CourseControl"));
            Element(w, QStringLiteral("Sequence"), int(i + 1));
            Element(w, QStringLiteral("ControlCode"), c.Controls[i]);
            w.writeEndElement();
        }
        Element(w, QStringLiteral("FinishPointCode"), QStringLiteral("F%1").arg(c.Finish - 20));
        Element(w, QStringLiteral("DistanceToFinish"), c.DistanceToFinish);
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    // The writer ends its lines with a bare line feed, so they are converted once the body is
    // complete.
    body.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // The writer puts out no declaration, so the header is set in front by hand and must name the
    // encoding the bytes really have. The body is already escaped, and the references added here
    // are therefore not escaped a second time.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n" + Latin1WithReferences(body) + "\r\n";
}

// Builds the version 3 text. Unlike version 2, a course without controls is written too, with just
// start and finish, and the classes get elements of their own after the courses.
QByteArray IofXml3Text()
{
    const int s = CurrentStage;
    QString body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement(QStringLiteral("CourseData"));
    w.writeDefaultNamespace(IofNamespace);
    w.writeAttribute(QStringLiteral("iofVersion"), QStringLiteral("3.0"));
    w.writeAttribute(QStringLiteral("createTime"), QDateTime::currentDateTime().toString(Qt::ISODate));
    w.writeAttribute(QStringLiteral("creator"), QStringLiteral("VESK"));
    w.writeStartElement(QStringLiteral("Event"));
    Element(w, QStringLiteral("Name"), EventName());
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("RaceCourseData"));
    // The map's extent is known only with its template loaded. Its corners
    // are written as the controls are, in map millimetres with y upwards
    // from the stage's bottom left corner of the template.
    const QSizeF map = CoursesPorts.MapBitmapSize ? CoursesPorts.MapBitmapSize() : QSizeF();
    // Without an extent the whole Map element is left out, and with it the scale; a later import
    // of such a file derives the scale from the course lengths.
    if (!GetText(EventBuf, EventField::StageTemplatePath(s), 79).isEmpty() && map.width() > 0 && map.height() > 0) {
        const double left = GetReal(EventBuf, EventField::StageMapCornerX(s));
        const double bottom = GetReal(EventBuf, EventField::StageMapCornerY(s));
        w.writeStartElement(QStringLiteral("Map"));
        Element(w, QStringLiteral("Scale"), int(std::lround(StageMapScale(s) * 1000)));
        Position(w, QStringLiteral("MapPositionTopLeft"), left, bottom + map.height());
        Position(w, QStringLiteral("MapPositionBottomRight"), left + map.width(), bottom);
        w.writeEndElement();
    }
    static const char *const types[] = {"", "Start", "Control", "Finish"};
    // The definitions must stand before the first course, since the import stops looking for them
    // there.
    for (const TPointOut &p : StagePoints()) {
        w.writeStartElement(QStringLiteral("Control"));
        w.writeAttribute(QStringLiteral("type"), QString::fromLatin1(types[p.Kind]));
        Element(w, QStringLiteral("Id"), PointId(p));
        Position(w, QStringLiteral("MapPosition"), p.X, p.Y);
        w.writeEndElement();
    }
    // Kept in a variable because the list is needed twice, for the courses and for the names in
    // the class assignments.
    const std::vector<TCourseOut> courses = StageCourses();
    for (const TCourseOut &c : courses) {
        w.writeStartElement(QStringLiteral("Course"));
        Element(w, QStringLiteral("Id"), int(c.Id));
        Element(w, QStringLiteral("Name"), c.Name);
        Element(w, QStringLiteral("Length"), c.LengthM);
        Element(w, QStringLiteral("Climb"), c.Climb);
        w.writeStartElement(QStringLiteral("CourseControl"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("Start"));
        Element(w, QStringLiteral("Control"), QStringLiteral("S%1").arg(c.Start));
        w.writeEndElement();
        for (size_t i = 0; i < c.Controls.size(); ++i) {
            w.writeStartElement(QStringLiteral("CourseControl"));
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("Control"));
            Element(w, QStringLiteral("Control"), c.Controls[i]);
            Element(w, QStringLiteral("MapText"), int(i + 1));
            w.writeEndElement();
        }
        w.writeStartElement(QStringLiteral("CourseControl"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("Finish"));
        Element(w, QStringLiteral("Control"), QStringLiteral("F%1").arg(c.Finish - 20));
        // DistanceToFinish is the one leg length written; the controls get none.
        Element(w, QStringLiteral("LegLength"), c.DistanceToFinish);
        w.writeEndElement();
        w.writeEndElement();
    }
    const qint32 classes = LastRecordNo(rkClass);
    for (qint32 r = 1; r <= classes; ++r) {
        if (!LoadRecordInPlace(rkClass, r) || IsRecordDeleted(rkClass) || !ClassRunsInCurrentStage(ClassBuf))
            continue;
        w.writeStartElement(QStringLiteral("ClassCourseAssignment"));
        // The record number serves as the identifier, as it does for the courses.
        Element(w, QStringLiteral("ClassId"), int(r));
        Element(w, QStringLiteral("ClassName"), GetText(ClassBuf, K::Name, 30));
        const int course = ClassCourseId(ClassBuf, s);
        // Looks the course up by record number. A class without a course in the list is still
        // written, but with no CourseName.
        for (const TCourseOut &c : courses)
            if (c.Id == course)
                Element(w, QStringLiteral("CourseName"), c.Name);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    body.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // The three bytes in front are the UTF-8 byte order mark. The body is converted to UTF-8 here,
    // in line with the declaration.
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body.toUtf8() + "\r\n";
}

// False when the file could not be written, which has then been shown already. The text is
// complete before the file is touched.
bool WriteIofXmlCourseFile(int version, const QString &path)
{
    QStringList skipped;
    const QByteArray text = version == 2 ? IofXml2Text(skipped) : IofXml3Text();
    if (!WriteWholeOrSay(path, text))
        return false;
    // Only version 2 fills the list. The warning does not alter the result: the file counts as
    // written.
    if (!skipped.isEmpty())
        MyMessageDlg(QString(),
                     L("Tratě bez kontrol nebyly exportovány: %s", "Courses without controls were not exported: %s")
                         .replace(QStringLiteral("%s"), skipped.join(QStringLiteral(", "))),
                     mtWarning, mbOK);
    return true;
}

namespace {

void ExportCoursesIofXml(int version)
{
    NoticeRelayExport();
    QString fileName;
    const bool chosen = ExecuteFileDialog(L("Export tratí", "Courses export"), fileName,
                                          L("XML soubory", "XML files") + QStringLiteral(" |*.XML|"),
                                          GetDataFolder(), true);
    // Done before the test below, so that it also applies when the dialog was cancelled.
    QDir::setCurrent(ProgramFolder());
    if (!chosen)
        return;
    // Added only to a name without an extension: "courses" becomes "courses.xml", while
    // "courses.txt" stays as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".xml");
    WriteIofXmlCourseFile(version, fileName);
}

} // namespace

void ExportCoursesIofXml2() { ExportCoursesIofXml(2); }
void ExportCoursesIofXml3() { ExportCoursesIofXml(3); }

} // namespace vesk
