/*
 * Builds sheets of control descriptions as rows in a TPiktoRows, each row addressed by its row
 * number and its strip, the column of sheets on the page. FillDescriptionSet picks a builder by
 * mode. A course sheet needs CourseSelection set first, then the course loaded into CurrentCourse,
 * then its headings, controls, special-instruction rows and closing row written in order. The
 * builders for many sheets measure each one, place it on a page and strip, and pad the rows at a
 * page break. They share the record buffers, CourseSelection, CurrentCourse and StageObjects, so
 * the order of loads matters.
 */
#include "descriptions/DescriptionSets.h"

#include "courses/CourseSelection.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/TeamClimb.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <algorithm>
#include <map>

namespace vesk {

int DescriptionMode = 0;
QStringList DescriptionPrintList;
bool DescriptionOneSheetPerClass = false;

namespace {

namespace K = ClassField;
namespace R = CourseField;

QString L(const char *czech, const char *english)
{
    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
}

// Sheets that belong to no course take the text setting from the event here; course sheets use
// TextDescriptions of the loaded course instead.
bool TextForAll() { return EventBuf[EventField::DescrAllText] != 0; }

// The three heading rows of a sheet at r, r + 1, r + 2. A course or class
// head names it with its team and leg; a group or the all-controls list gets
// a text row with side rules.
void AddHeadings(TPiktoRows &rows, int r, int s, const QString &title, bool courseHead, const QString &head,
                 int team, int leg)
{
    rows.AddRow(r, s, TPikRadek::Heading, TPikRadek::TextRow, title, -1, 0, 0, 2, 0);
    rows.AddRow(r + 1, s, TPikRadek::Heading, TPikRadek::EventHeader, QString(), -1, 0, 2, 2, 0);
    if (courseHead)
        rows.AddRow(r + 2, s, TPikRadek::Heading, TPikRadek::CourseHead, head, qint16(team), qint16(leg), 2, 2, 0);
    else
        rows.AddRow(r + 2, s, TPikRadek::Heading, TPikRadek::SideRules, head, -1, 0, 2, 2, 0);
}

void AddClosing(TPiktoRows &rows, int r, int s)
{
    rows.AddRow(r, s, TPikRadek::Heading, TPikRadek::TextRow, QString(), -1, 0, 2, 0, 0);
}

// The route type goes into the row's code and the length into its text. The caller picks the row,
// before a start or after a control, and must count it in the sheet's height.
void AddSpecial(TPiktoRows &rows, int r, int s, const TSheetObject &o, quint8 mark = 0)
{
    rows.SetRow(r, s, TPikRadek::Special, qint16(o.RouteType), o.Distance, -1, 0, 2, 2, 0, mark);
}

// Every third control is followed by a thick rule.
qint16 TopRule(int n, bool firstThick) { return (n % 3 == 1 && (n != 1 || firstThick)) ? 2 : 1; }
// The value 2 is the thick rule and 1 the thin one. With five controls the bottoms of 3 and 5 are
// thick, and so is the top of 4. The top of 1 is thick only with firstThick; course sheets pass
// false because the start row stands directly above with a thin bottom.
qint16 BottomRule(int n, int last) { return (n % 3 == 0 || n == last) ? 2 : 1; }

// While a set of sheets is built, the stage's point objects are read once.
const std::map<int, TSheetObject> *StageObjects = nullptr;

// StageObjects points into the member map of the outermost scope, so that scope must outlive each
// lookup and must not be copied or moved. The map is a snapshot: a control changed while the scope
// lives is not seen.
class TStageObjectsScope {
public:
    TStageObjectsScope();
    ~TStageObjectsScope()
    {
        // A nested scope must leave the pointer alone. BuildPrintList holds a scope while it calls
        // BuildAllClasses, which opens its own; clearing it there would send the remaining items
        // back to reading single records.
        if (m_own)
            StageObjects = nullptr;
    }

private:
    std::map<int, TSheetObject> m_objects;
    bool m_own = false;
};

// An unknown number comes back with route type 0, the same as a control without a route, so
// callers add no special row for it. Use Exists to tell the two apart.
TSheetObject ObjectOf(int number)
{
    if (StageObjects) {
        const auto it = StageObjects->find(number);
        return it != StageObjects->end() ? it->second : TSheetObject{number, 0, QString()};
    }
    TSheetObject o;
    o.Number = number;
    TKeepBuffer keep(rkControl);
    if (LoadControl(CurrentStage, number)) {
        o.RouteType = ControlBuf[ControlField::RouteType];
        o.Distance = QString::number(GetI16(ControlBuf, ControlField::RouteLength));
    }
    return o;
}

bool Exists(int number)
{
    TKeepBuffer keep(rkControl);
    return LoadControl(CurrentStage, number);
}

// A layout without a whole strip on the page still places one.
int StripCount(const TPiktoLayout &layout) { return qMax(1, layout.StripsPerPage); }

// Empty text rows up to the end of the row, so that the next sheet starts
// on a new page.
void PadTo(TPiktoRows &rows, int lastRow)
{
    // The blanks go into strip 1 alone, which is enough to raise the row count. If the rows
    // already reach lastRow, nothing is added.
    for (int r = rows.RowCount() + 1; r <= lastRow; ++r)
        rows.AddRow(r, 1, TPikRadek::Heading, TPikRadek::TextRow, QString(), -1, 0, 0, 0, 0);
}

// The rows of src into rows from row r of strip s.
void CopySheet(TPiktoRows &rows, const TPiktoRows &src, int r, int s)
{
    // Row i of the source lands on r + i - 1, so a 10-row sheet copied to row 21 fills 21 to 30.
    // Only strip 1 of the source is read, so the sheet must have been built there; rows it does
    // not have are skipped.
    for (int i = 1; i <= src.RowCount(); ++i)
        if (const TPikRadek *p = src.At(i, 1))
            rows.SetRow(r + i - 1, s, p->Kind, p->Code, p->Text, p->Team, p->Leg, p->TopRule, p->BottomRule,
                        p->TextFlag, p->Mark);
}

struct TClassFacts {
    qint32 Id = -1;
    int Entries = 0;
    int Legs = 1;
    bool Relay = false;
};

// The class by name: its entries (1 for one sheet per class unless its
// course has variants) and its legs in the current stage.
TClassFacts ClassFacts(const QString &name, bool oneSheetPerClass)
{
    // A class that is not found returns with Id 0 or below; callers must test Id before they use
    // the other values.
    TClassFacts f;
    f.Id = FindClassByName(name);
    if (f.Id <= 0 || !LoadRecord(rkClass, f.Id))
        return f;
    const int stage = CurrentStage;
    std::array<quint8, ClassBufSize> cls{};
    // The class is copied out before the course is loaded, so the reads below do not depend on
    // what ClassBuf holds afterwards.
    std::memcpy(cls.data(), ClassBuf, ClassBufSize);
    f.Entries = GetI16(cls.data(), K::CompetitorCount);
    const int combined = ClassCombinedCount(cls.data(), stage);
    // A combined class takes the first of its combined courses for the variant count.
    const qint32 course = combined > 0 ? cls[size_t(K::CombinedCourse(stage, 1))] : ClassCourseId(cls.data(), stage);
    int courseLegs = 1;
    qint32 variants = 0;
    if (course > 0 && LoadRecord(rkCourse, course)) {
        courseLegs = CourseBuf[R::Legs];
        variants = GetI32(CourseBuf, R::VariantCount);
    }
    // Teams running different variants need different sheets, so a course with two or more
    // variants keeps the full number of entries even when one sheet per class is asked for.
    if (oneSheetPerClass && variants <= 1)
        f.Entries = 1;
    // For a combined class each combined course counts as one leg: three combined courses give
    // three legs, whatever number of legs the course record holds.
    f.Legs = qMax(1, combined > 0 ? combined : courseLegs);
    f.Relay = f.Legs > 1;
    return f;
}

} // namespace

// With letters switched on, 3 gives C and 26 gives Z; from 27 on the number itself is shown, as
// the alphabet has run out.
QString ColumnAText(int n)
{
    if (EventBuf[EventField::LettersForNumbers] && n >= 1 && n <= 26)
        return QString(QChar(char16_t(u'A' + n - 1)));
    return QString::number(n);
}

std::vector<TSheetObject> StageSheetObjects()
{
    std::vector<TSheetObject> list;
    TKeepBuffer keep(rkControl);
    // The walk needs index 1, whose order becomes the order of controls on the group and
    // all-controls sheets. The index selected before is put back at the end so that the caller's
    // own order is kept.
    const int index = SelectedIndex(rkControl);
    SelectIndex(rkControl, 1);
    for (qint32 r = FirstRecord(rkControl); r > 0; r = NextRecord(rkControl)) {
        ReadRecordInPlace(rkControl);
        if (IsRecordDeleted(rkControl) || GetU16(ControlBuf, ControlField::Stage) != CurrentStage)
            continue;
        TSheetObject o;
        o.Number = GetU16(ControlBuf, ControlField::Number);
        o.RouteType = ControlBuf[ControlField::RouteType];
        o.Distance = QString::number(GetI16(ControlBuf, ControlField::RouteLength));
        list.push_back(o);
    }
    SelectIndex(rkControl, index);
    return list;
}

namespace {

TStageObjectsScope::TStageObjectsScope()
{
    // An outer scope already holds the objects, so this one reads nothing and m_own stays false.
    if (StageObjects)
        return;
    // If a number occurs twice in the stage, emplace keeps the first one in index order.
    for (const TSheetObject &o : StageSheetObjects())
        m_objects.emplace(o.Number, o);
    StageObjects = &m_objects;
    m_own = true;
}

// A TSheetObject does not carry the group, so each control of the stage is loaded once more by
// number to test it. A group without members gives an empty list.
std::vector<TSheetObject> GroupMembers(int group)
{
    std::vector<TSheetObject> members;
    TKeepBuffer keep(rkControl);
    for (const TSheetObject &o : StageSheetObjects())
        if (LoadControl(CurrentStage, o.Number) && ControlBuf[ControlField::Group] == group)
            members.push_back(o);
    return members;
}

} // namespace

// Must count exactly the rows BuildGroupSheet writes, because BuildPrintList reserves this height
// before building. The 4 stands for three headings and the closing row: five members, two of them
// with a route, give 4 + 3 + 4 = 11.
int GroupSheetRows(int group)
{
    int rows = 4;
    for (const TSheetObject &o : GroupMembers(group))
        rows += o.RouteType != 0 ? 2 : 1;
    return rows;
}

void BuildGroupSheet(TPiktoRows &rows, int group, int r, int s)
{
    AddHeadings(rows, r, s, QString(), false, L("Skupina", "Group") + QLatin1Char(' ') + QString::number(group), -1, 0);
    int row = r + 3;
    const std::vector<TSheetObject> members = GroupMembers(group);
    const int last = int(members.size());
    int n = 0;
    for (const TSheetObject &o : members) {
        // The count follows controls, not rows, so a special row in between does not shift the
        // thick rule after every third control.
        ++n;
        // The route of a start is shown above its row, that of a control below it.
        if (IsStartCode(o.Number) && o.RouteType != 0)
            AddSpecial(rows, row++, s, o);
        rows.AddRow(row++, s, TPikRadek::Control, qint16(o.Number), QString::number(n), -1, 0, TopRule(n, true),
                    BottomRule(n, last), TextForAll());
        if (!IsStartCode(o.Number) && o.RouteType != 0)
            AddSpecial(rows, row++, s, o);
    }
    AddClosing(rows, row, s);
}

// The strip height N is the total of control rows, route rows and three headings per strip,
// divided by the strips and rounded up. With 40 objects, 5 routes and 2 strips that is 51 rows, so
// N is 26. Objects that are neither control nor start are left out before the count.
void BuildAllControls(TPiktoRows &rows, int strips)
{
    strips = qMax(1, strips);
    std::vector<TSheetObject> objects;
    int routeRows = 0;
    for (const TSheetObject &o : StageSheetObjects())
        if (IsControlCode(o.Number) || IsStartCode(o.Number)) {
            objects.push_back(o);
            if (o.RouteType != 0)
                ++routeRows;
        }
    // Spread evenly over the strips of the first page.
    const int N = (int(objects.size()) + routeRows + 3 * strips - 1) / strips + 1;
    const QString head = L("Všechny kontroly", "All controls");
    int q = 1;
    int lastStrip = 1;
    // q counts positions down one strip and on into the next, starting from 1. Reaching one of the
    // first three rows of a strip writes its headings and jumps past them: with N = 26, q = 27 is
    // row 1 of strip 2, so q becomes 30 and the object lands on row 4.
    const auto place = [&](const std::function<void(int row, int strip)> &put) {
        if ((q - 1) % N + 1 <= 3) {
            const int strip = (q - 1) / N + 1;
            AddHeadings(rows, 1, strip, QString(), false, head, -1, 0);
            q = (strip - 1) * N + 4;
        }
        const int strip = (q - 1) / N + 1, row = (q - 1) % N + 1;
        put(row, strip);
        lastStrip = strip;
        ++q;
    };
    const int lastObject = int(objects.size());
    for (int i = 0; i < lastObject; ++i) {
        const TSheetObject &o = objects[size_t(i)];
        if (IsStartCode(o.Number) && o.RouteType != 0)
            place([&](int row, int strip) { AddSpecial(rows, row, strip, o); });
        place([&](int row, int strip) {
            // Here the groups of three follow the row on the page, not the count of controls. The
            // first object sits on row 4, so thick tops fall on rows 4, 7, 10 and so on, and
            // special rows are counted in.
            const qint16 top = row % 3 == 1 ? 2 : 1;
            const qint16 bottom = (row % 3 == 0 || row == N || i == lastObject - 1) ? 2 : 1;
            rows.AddRow(row, strip, TPikRadek::Control, qint16(o.Number), QString(), -1, 0, top, bottom, TextForAll());
        });
        if (!IsStartCode(o.Number) && o.RouteType != 0)
            place([&](int row, int strip) { AddSpecial(rows, row, strip, o); });
    }
    for (int j = 1; j <= strips - 1; ++j)
        AddClosing(rows, j <= lastStrip ? N + 1 : N, j);
}

// Team, leg, part and variant are taken from CourseSelection, so the caller must set them before
// the call. A team number of -1 marks a course sheet in the heading, but is passed to the load as
// 0.
void BuildSheetByOrdinal(TPiktoRows &rows, qint32 ordinal, bool isCourse, int r, const QString &title, int s)
{
    TCourseSelection &sel = CourseSelection;
    LoadCourseByOrdinal(0, isCourse, ordinal, qMax(0, sel.TeamNumber), sel.Leg, sel.Part, sel.Variant, false);
    TCourseBuffer &cc = CurrentCourse;
    AddHeadings(rows, r, s, title, true, cc.Name, sel.TeamNumber, sel.Leg);
    int row = r + 3;
    rows.AddRow(row++, s, TPikRadek::Control, qint16(cc.Codes[0]), QString(), -1, 0, 2, 1, cc.TextDescriptions);
    // The controls shown: all, or those of the selected part.
    std::vector<int> shown;
    // Parts count from 1 and go up at each map exchange; sel.Part 0 shows them all. The exchange
    // itself gets no row on this sheet, unlike in BuildCurrentCourseSheet.
    int part = 1;
    for (int p = 1; p <= MaxCoursePositions; ++p) {
        const int code = cc.Codes[size_t(p)];
        if (IsMapExchangeCode(code))
            ++part;
        else if (IsControlCode(code) && (sel.Part == 0 || part == sel.Part))
            shown.push_back(p);
    }
    const int last = int(shown.size());
    int n = 0;
    for (int p : shown) {
        ++n;
        const int code = cc.Codes[size_t(p)];
        // Controls that may be taken in free order have no sequence number, so column A stays
        // blank.
        const QString a = cc.FreeOrder[size_t(p)] ? QString() : ColumnAText(cc.ControlOrdinal[size_t(p)]);
        rows.AddRow(row++, s, TPikRadek::Control, qint16(code), a, -1, 0, TopRule(n, false), BottomRule(n, last),
                    cc.TextDescriptions);
        const TSheetObject o = ObjectOf(code);
        if (o.RouteType != 0)
            AddSpecial(rows, row++, s, o);
    }
    AddClosing(rows, row, s);
}

namespace {

// Rows of the sheet of a class running the course in the buffer: the
// controls of its first branch, a second row for each with a route.
int SheetRowsOfCourse(const quint8 *course)
{
    // The 4 here is three headings and the start row. The closing row is not counted;
    // BuildAllClasses adds it when it advances the fill of a strip.
    int rows = 4;
    const int positions = qBound(0, int(GetI16(course, R::Positions)), MaxCoursePositions);
    for (int p = 1; p <= positions; ++p) {
        const int code = GetU16(course, R::Code(p, 1));
        if (IsControlCode(code))
            rows += ObjectOf(code).RouteType != 0 ? 2 : 1;
    }
    return rows;
}

} // namespace

// A class that is missing or has no course in the stage counts as 4 rows, the same as a course
// without controls.
int ClassSheetRows(qint32 classOrdinal)
{
    const qint32 id = NthClassId(classOrdinal);
    if (id <= 0)
        return 4;
    // Relies on NthClassId having left the class in ClassBuf, so nothing that loads another class
    // may come between.
    const qint32 course = ClassCourseId(ClassBuf, CurrentStage);
    if (course <= 0 || !LoadRecord(rkCourse, course))
        return 4;
    std::array<quint8, CourseBufSize> c{};
    std::memcpy(c.data(), CourseBuf, CourseBufSize);
    return SheetRowsOfCourse(c.data());
}

void BuildCurrentCourseSheet(TPiktoRows &rows, int r, int s, int partFilter, const QString &title)
{
    TCourseSelection &sel = CourseSelection;
    TCourseBuffer &cc = CurrentCourse;
    if (cc.IsCourse)
        sel.TeamNumber = -1;
    AddHeadings(rows, r, s, title, true, cc.Name, sel.TeamNumber, sel.Leg);
    int row = r + 3;
    const quint8 text = cc.TextDescriptions;
    // The start belongs to the first part, so the sheet of a later part goes straight from the
    // headings to its own positions.
    if (partFilter == 0 || partFilter == 1) {
        const TSheetObject start = ObjectOf(cc.Codes[0]);
        if (start.RouteType != 0)
            AddSpecial(rows, row++, s, start);
        rows.AddRow(row++, s, TPikRadek::Control, qint16(cc.Codes[0]), QString(), -1, 0, 2, 1, text);
    }
    // The positions that get rows, with their marks.
    struct TShown {
        int Position;
        // 0 for a plain row, 3 for the first row in a section, 1 for further rows in it, 4 for the
        // first row after it. With positions 2 and 5 of six flagged, and all six shown, the marks
        // are 0, 0, 3, 1, 4, 0.
        quint8 Mark;
    };
    std::vector<TShown> shown;
    // A flagged position outside a section opens one after its own row; the
    // next flagged position closes it before its own row.
    bool inSection = false, firstInSection = false, afterSection = false;
    int part = 1;
    const int len = qMin(int(cc.Len), MaxCoursePositions);
    // Each position is walked, even one that gets no row, so that a part starting inside a section
    // still receives the right marks.
    for (int p = 1; p <= len; ++p) {
        const int code = cc.Codes[size_t(p)];
        const bool flagged = cc.JunctionGroup[size_t(p)] != 0;
        const bool closesHere = flagged && inSection;
        if (closesHere) {
            inSection = false;
            afterSection = true;
        }
        if (IsMapExchangeCode(code))
            ++part;
        // The part was raised just above, so the row of a map exchange belongs to the part it
        // opens: a sheet for part 2 begins with the exchange.
        const bool rowed = (IsControlCode(code) || IsMapExchangeCode(code)) && (partFilter == 0 || partFilter == part);
        if (rowed) {
            quint8 mark = 0;
            if (inSection) {
                mark = firstInSection ? 3 : 1;
                firstInSection = false;
            } else if (afterSection) {
                // The mark waits for the next position that gets a row, so it is not lost when the
                // closing position is filtered out.
                mark = 4;
                afterSection = false;
            }
            shown.push_back({p, mark});
        }
        // Without the closesHere test the position that ends a section would open another at once,
        // and flagged positions would no longer pair up.
        if (flagged && !closesHere) {
            inSection = true;
            firstInSection = true;
            afterSection = false;
        }
    }
    const int last = int(shown.size());
    int n = 0;
    for (const TShown &sh : shown) {
        ++n;
        const int code = cc.Codes[size_t(sh.Position)];
        QString a;
        if (IsControlCode(code) && !cc.FreeOrder[size_t(sh.Position)])
            a = ColumnAText(cc.ControlOrdinal[size_t(sh.Position)]);
        rows.SetRow(row++, s, TPikRadek::Control, qint16(code), a, -1, 0, TopRule(n, false), BottomRule(n, last), text,
                    sh.Mark);
        const TSheetObject o = ObjectOf(code);
        if (o.RouteType != 0)
            AddSpecial(rows, row++, s, o);
    }
    AddClosing(rows, row, s);
}

// Fills pages greedily, classes with the most copies first, each going to the first strip with
// room. Classes without a course, with combined courses or with more than one leg are left out.
// Pages before startPage are left to the caller.
void BuildAllClasses(TPiktoRows &rows, const TPiktoLayout &layout, int startPage)
{
    const TStageObjectsScope objects;
    const int rpp = layout.RowsPerPage, strips = StripCount(layout), stage = CurrentStage;
    struct TEntry {
        QString Key;
        qint32 Ordinal;
        int Copies;
        QString Name;
        int Rows = 0;
        bool Placed = false;
    };
    std::vector<TEntry> classes;
    const int count = RecordCount(rkClass);
    ProgressStart(L("Rozmísťuji kategorie na stránky", "Placing classes on pages"), count);
    for (qint32 i = 1; i <= count; ++i) {
        if (NthClassId(i) <= 0)
            continue;
        std::array<quint8, ClassBufSize> cls{};
        std::memcpy(cls.data(), ClassBuf, ClassBufSize);
        const qint32 course = ClassCourseId(cls.data(), stage);
        if (course <= 0 || ClassCombinedCount(cls.data(), stage) > 0 || !LoadRecord(rkCourse, course)
            || CourseBuf[R::Legs] > 1)
            continue;
        const int copies = GetI16(cls.data(), K::CompetitorCount) + GetI16(cls.data(), K::VacantCount);
        // Sorting the key upwards puts the largest number of copies first and breaks ties by
        // ordinal. Class 7 with 25 copies gives 9974, then 7 padded with spaces to three places,
        // then 0.
        const QString key = QStringLiteral("%1%2").arg(9999 - copies, 4).arg(i, 3) + QLatin1Char('0');
        // Measured once; the passes over the pages only place the classes.
        classes.push_back({key, i, copies, GetText(cls.data(), K::Name, 30), SheetRowsOfCourse(CourseBuf)});
    }
    std::stable_sort(classes.begin(), classes.end(), [](const TEntry &a, const TEntry &b) { return a.Key < b.Key; });
    TCourseSelection &sel = CourseSelection;
    // BuildSheetByOrdinal reads these, so values left from an earlier choice would otherwise show
    // one team, part or variant instead of the whole class.
    sel.TeamNumber = sel.Part = sel.Variant = 0;
    // Rows are counted from the start of the whole set, not of the page: with 40 rows per page and
    // startPage 2 each strip starts at 40.
    std::vector<int> fill(size_t(strips), rpp * (startPage - 1));
    int page = startPage;
    int placed = 0;
    while (placed < int(classes.size())) {
        for (TEntry &c : classes) {
            if (c.Placed)
                continue;
            const int need = c.Rows;
            if (need >= rpp) {
                // Counted as placed although nothing is drawn, since the outer loop runs until
                // each class is placed. A smaller class always fits an empty strip, so each new
                // page takes at least one.
                c.Placed = true;
                ++placed;
                MyMessageDlg(QString(), FormatText(L("Kategorie %s se nevejde na stránku", "Class %s is too large for one page"),
                                                   {c.Name}),
                             mtError, mbOK);
                continue;
            }
            for (int j = 0; j < strips; ++j)
                if (fill[size_t(j)] + need < rpp * page) {
                    BuildSheetByOrdinal(rows, c.Ordinal, false, fill[size_t(j)] + 2,
                                        QString::number(c.Copies) + QLatin1Char('x'), j + 1);
                    // A sheet starts at fill + 2 and takes need + 1 rows, closing row included.
                    // From fill 0 with need 14 it covers rows 2 to 16, fill becomes 15, and the
                    // next sheet starts at row 17.
                    fill[size_t(j)] += need + 1;
                    c.Placed = true;
                    ++placed;
                    ProgressStep(placed);
                    break;
                }
        }
        PadTo(rows, rpp * page);
        std::fill(fill.begin(), fill.end(), rpp * page);
        ++page;
    }
    ProgressStop();
}

// Sheets go side by side in bands, one per strip, and a band is as high as its tallest sheet. The
// chosen class must still be in ClassBuf when the entry count is read.
void BuildEveryEntry(TPiktoRows &rows, const TPiktoLayout &layout, qint32 classOrdinal)
{
    const TStageObjectsScope objects;
    const qint32 classId = NthClassId(classOrdinal);
    if (classId <= 0)
        return;
    const int entries = GetI16(ClassBuf, K::CompetitorCount);
    const int rpp = layout.RowsPerPage, strips = StripCount(layout);
    TCourseSelection &sel = CourseSelection;
    sel.Part = sel.Variant = 0;
    ProgressStart(L("Rozmísťuji štafety na stránky", "Placing teams on pages"), entries);
    int page = 1, bandStart = 1, bandHeight = 0, strip = 1;
    for (int e = 1; e <= entries; ++e) {
        ProgressStep(e);
        sel.TeamNumber = e;
        sel.Leg = 0;
        const std::unique_ptr<TTeam> team = TTeam::CreateByKey(TeamKey(classId, e));
        // An entry whose team record is not found is drawn with variant 1.
        sel.Variant = team && team->Found ? team->Variant() : 1;
        // The sheet is measured as built, special-instruction rows included,
        // so that no sheet runs into the next band.
        TPiktoRows sheet;
        BuildSheetByOrdinal(sheet, classOrdinal, false, 1, QString(), 1);
        const int k = sheet.RowCount();
        // A sheet exactly as high as the page is refused too; the message names it and the loop
        // goes on with the next entry.
        if (k >= rpp) {
            MyMessageDlg(QString(), FormatText(L("%s se nevejde na stránku", "%s is too large for one page "),
                                               {CurrentCourse.Title}),
                         mtError, mbOK);
            continue;
        }
        bandHeight = qMax(bandHeight, k);
        // The last row of the band is bandStart + bandHeight - 1. With 40 rows per page and a band
        // at row 21, a height of 20 ends on row 40 and fits, while 21 moves this sheet to row 41.
        // Sheets already placed in the band stay where they are.
        if (bandStart + bandHeight > rpp * page + 1) {
            PadTo(rows, rpp * page);
            bandStart = rpp * page + 1;
            ++page;
            bandHeight = k;
            strip = 1;
        }
        CopySheet(rows, sheet, bandStart, strip);
        if (++strip > strips) {
            strip = 1;
            bandStart += bandHeight;
            bandHeight = 0;
        }
    }
    // Cleared so that the variant of the last team does not carry over into the next sheet built
    // from the selection.
    sel.Variant = 0;
    ProgressStop();
}

TClassItem ParseClassItem(const QString &item)
{
    TClassItem c;
    QString rest = item;
    // The part must be cut off first, as its mark also holds a backslash and would upset the split
    // below. From H21\3\2\/1 the part is 1, the name H21, the team 3 and the leg 2. Text that is
    // not a number reads as 0, while HasTeam and HasLeg tell a given 0 from a missing field.
    const int partAt = rest.indexOf(QStringLiteral("\\/"));
    if (partAt >= 0) {
        c.Part = rest.mid(partAt + 2).trimmed().toInt();
        rest = rest.left(partAt);
    }
    const QStringList fields = rest.split(QLatin1Char('\\'));
    c.Name = fields.value(0);
    if (fields.size() > 1) {
        c.HasTeam = true;
        c.Team = fields[1].trimmed().toInt();
    }
    if (fields.size() > 2) {
        c.HasLeg = true;
        c.Leg = fields[2].trimmed().toInt();
    }
    return c;
}

// The name ends at the first @ and whatever follows is ignored. An item without one gives an empty
// name.
QString CourseItemName(const QString &item)
{
    const int at = item.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : item.left(at);
}

namespace {

// Where the print list puts its blocks: the page, the strip to try next and
// the next free row of each strip within the page.
struct TBlockPlacer {
    TPiktoRows &Rows;
    int RowsPerPage;
    int Strips;
    int Page = 1;
    int Strip = 1;
    // Indexed by strip from 1, with entry 0 unused. It is sized from Strips, so it must stay
    // declared after it: members are initialised in the order of declaration.
    std::vector<int> NextFree;

    TBlockPlacer(TPiktoRows &rows, const TPiktoLayout &layout)
        : Rows(rows), RowsPerPage(layout.RowsPerPage), Strips(StripCount(layout)), NextFree(size_t(Strips) + 1, 1) {}

    // The first row and the strip of a block of k rows.
    void Place(int k, int &row, int &strip)
    {
        // Strips are tried in turn, starting after the one used last, so blocks spread across the
        // page instead of filling strip 1 first. When none has room, the block opens a new page in
        // strip 1.
        for (int tried = 0; tried < Strips; ++tried) {
            const int p = Strip;
            Strip = Strip % Strips + 1;
            if (NextFree[size_t(p)] + k <= RowsPerPage) {
                row = (Page - 1) * RowsPerPage + NextFree[size_t(p)];
                strip = p;
                NextFree[size_t(p)] += k;
                return;
            }
        }
        NewPage();
        row = (Page - 1) * RowsPerPage + 1;
        strip = 1;
        if (k > RowsPerPage) {
            // A block higher than a page takes as many pages as it needs.
            Page += (k - 1) / RowsPerPage;
            NextFree[1] = (k - 1) % RowsPerPage + 1;
        } else {
            NextFree[1] = k + 1;
        }
        Strip = Strips > 1 ? 2 : 1;
    }
    void NewPage()
    {
        // The padding uses the old page number, so it must come before the increment.
        PadTo(Rows, Page * RowsPerPage);
        std::fill(NextFree.begin(), NextFree.end(), 1);
        ++Page;
    }
    // A row appended in strip 1.
    int RowInFirstStrip(int k)
    {
        // The k rows stay together on one page: with 40 rows per page and row 40 free, a control
        // with a route row moves to the next page, while a single row still fits. Strip is not
        // touched, so the turn of the larger blocks goes on as before.
        if (NextFree[1] + k - 1 > RowsPerPage)
            NewPage();
        const int row = (Page - 1) * RowsPerPage + NextFree[1];
        NextFree[1] += k;
        return row;
    }
    // The current-course sheet built into a block of its own height.
    void PlaceCourseSheet(int partFilter)
    {
        // The height is known only after building, so the sheet is made on its own at row 1, then
        // given a place and copied there.
        TPiktoRows sheet;
        BuildCurrentCourseSheet(sheet, 1, 1, partFilter, QString());
        int row = 0, strip = 0;
        Place(sheet.RowCount(), row, strip);
        CopySheet(Rows, sheet, row, strip);
    }
};

} // namespace

// Each item is text whose form decides its kind, and the tests run in a fixed order: the two
// keywords, group, control, a course marked by @, and otherwise a class. Items naming a control,
// course or class that does not exist are skipped without a message.
void BuildPrintList(TPiktoRows &rows, const TPiktoLayout &layout, const QStringList &items, bool oneSheetPerClass)
{
    const TStageObjectsScope objects;
    TBlockPlacer placer(rows, layout);
    TCourseSelection &sel = CourseSelection;
    ProgressStart(L("Rozmísťuji piktogramy na stránky", "Placing descriptions on pages"), int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        ProgressStep(i + 1);
        const QString &item = items[i];
        if (item == QLatin1String("All-controls")) {
            BuildAllControls(rows, layout.StripsPerPage);
        } else if (item == QLatin1String("Optim-Classes")) {
            BuildAllClasses(rows, layout);
        } else if (item.contains(QLatin1String("Group "))) {
            const int group = item.mid(6).trimmed().toInt();
            int row = 0, strip = 0;
            placer.Place(GroupSheetRows(group), row, strip);
            BuildGroupSheet(rows, group, row, strip);
        } else if (item.contains(QLatin1String("Control "))) {
            const int number = item.mid(8).trimmed().toInt();
            if (!Exists(number))
                continue;
            const TSheetObject o = ObjectOf(number);
            const int row = placer.RowInFirstStrip(o.RouteType != 0 ? 2 : 1);
            // Column A shows the item's place in the whole list, so items of other kinds before it
            // are counted too.
            rows.AddRow(row, 1, TPikRadek::Control, qint16(number), QString::number(i + 1), -1, 0, 1, 1, TextForAll());
            if (o.RouteType != 0)
                AddSpecial(rows, row + 1, 1, o);
        } else if (item.contains(QLatin1Char('@'))) {
            const QString name = CourseItemName(item);
            if (FindCourseByName(CurrentStage, name) <= 0)
                continue;
            LoadCourseRecordByName(name);
            const int legs = qMax(1, int(CourseBuf[R::Legs]));
            for (int leg = 1; leg <= legs; ++leg) {
                // A course with several legs is loaded and drawn once per leg; a single-leg course
                // is loaded with leg 0.
                if (legs > 1)
                    LoadCourseByName(1, true, name, 0, leg, 0, 0, false);
                else
                    LoadCourseByName(0, true, name, 0, 0, 0, 0, false);
                sel.TeamNumber = -1;
                sel.Leg = leg;
                placer.PlaceCourseSheet(0);
            }
        } else {
            const TClassItem c = ParseClassItem(item);
            const TClassFacts f = ClassFacts(c.Name, oneSheetPerClass);
            if (f.Id <= 0)
                continue;
            const auto sheet = [&](int team, int leg) {
                LoadCourseByName(f.Relay ? 1 : 0, false, c.Name, team, leg, c.Part, 0, false);
                // A class with a single sheet gets team 0 in its heading, although the course was
                // loaded for the team passed in.
                sel.TeamNumber = f.Entries <= 1 ? 0 : team;
                sel.Leg = leg;
                sel.Part = c.Part;
                placer.PlaceCourseSheet(c.Part);
            };
            if (c.HasLeg) {
                sheet(c.Team, c.Leg);
            } else {
                // A given team yields one sheet per leg; without one, each entry gets them. Twelve
                // teams of three legs make 36 sheets, or 3 when one sheet per class reduces the
                // entries to 1. A class with no entries still gets one set.
                const int first = c.HasTeam ? c.Team : 1, last = c.HasTeam ? c.Team : qMax(1, f.Entries);
                for (int team = first; team <= last; ++team)
                    for (int leg = 1; leg <= f.Legs; ++leg)
                        sheet(team, leg);
            }
        }
    }
    ProgressStop();
}

// Returns false when a dialog ends without a choice, in which case no rows were added. True does
// not promise any rows: an unknown mode or an empty print list also returns it.
bool FillDescriptionSet(TPiktoRows &rows, const TPiktoLayout &layout, int mode)
{
    TCourseSelection &sel = CourseSelection;
    switch (mode) {
    case dmGroup: {
        const int group = AskGroupNumber(L("Piktogramy skupiny kontrol", "IOF desc. for group of controls"));
        if (group < 0)
            return false;
        BuildGroupSheet(rows, group, 1, 1);
        break;
    }
    case dmAllControls: BuildAllControls(rows, layout.StripsPerPage); break;
    case dmCourse:
        if (ChooseCourseFromList(L("Piktogramy trati", "IOF descriptions for course")) <= 0)
            return false;
        // The heading takes its team from here: -1 for a course and 0 for a class without a
        // particular team. It must be set before the sheet is built.
        sel.TeamNumber = -1;
        BuildSheetByOrdinal(rows, sel.ChosenCourse, true, 1, QString(), 1);
        break;
    case dmClass:
        if (ChooseClassFromList(L("Piktogramy kategorie", "IOF descriptions for class")) <= 0)
            return false;
        sel.TeamNumber = 0;
        BuildSheetByOrdinal(rows, sel.ChosenClass, false, 1, QString(), 1);
        break;
    case dmAllClasses: BuildAllClasses(rows, layout); break;
    case dmEveryEntry:
        if (ChooseClassFromList(L("Tisk pikt. pro všechny záv. v kategorii", "Print IOF desc. for all comp. in the class")) <= 0)
            return false;
        BuildEveryEntry(rows, layout, sel.ChosenClass);
        break;
    case dmPrintList: BuildPrintList(rows, layout, DescriptionPrintList, DescriptionOneSheetPerClass); break;
    default: break;
    }
    return true;
}

} // namespace vesk
