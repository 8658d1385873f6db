/*
 * Builds the trees that the print selection offers from the course, class and control records of
 * the current stage, and turns picked tree items into the texts of the print list. The two
 * builders load records into the shared buffers CourseBuf, ClassBuf and ControlBuf, with a
 * TKeepBuffer for each kind they load, and order them by sorting fixed-width text keys. TPrintList
 * takes paths or whole trees; MoveItem defines the form of an item text, and ListKind tells how
 * the list was last filled, which decides whether the next MoveItem adds to it or starts afresh.
 */
#include "maps/PrintSelection.h"

#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "foundation/LangPair.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <algorithm>
#include <map>

namespace vesk {

namespace {

namespace K = ClassField;
namespace C = CourseField;

// What the class loop needs from a course once CourseBuf has moved on to another record.
struct TCourseInfo {
    qint32 id = 0;
    QString name;
    int legs = 1;
    int parts = 1;
    bool variants = false;
};

// Pads on the left and cuts what is too long, so every column has a fixed width and numbers sort
// as numbers: "  9" comes before " 12".
QString rightAligned(const QString &text, int width) { return text.rightJustified(width, QLatin1Char(' '), true); }

// For 3 parts the nodes are "/1", "/2" and "/3". Callers ask only when there is more than one
// part, so an undivided map gets no part level.
std::vector<TPrintTreeNode> partNodes(int parts)
{
    std::vector<TPrintTreeNode> out;
    for (int p = 1; p <= parts; ++p)
        out.push_back({QStringLiteral("/") + QString::number(p), {}});
    return out;
}

} // namespace

// Collects the courses, then one sort key per class, then hangs the classes under their courses.
// The levels below a class depend on its teams, the variants of the course and the map parts.
std::vector<TPrintTreeNode> BuildCourseTree()
{
    TKeepBuffer keepCourse(rkCourse);
    TKeepBuffer keepClass(rkClass);
    // The courses of the stage in the order of their key.
    std::map<QString, TCourseInfo> courses;
    std::map<qint32, TCourseInfo> byId;
    const qint32 lastCourse = LastRecordNo(rkCourse);
    const qint32 lastClass = LastRecordNo(rkClass);
    ProgressStart(L("Vytvářím seznam...", "Creating list..."),
                  int(lastCourse + lastClass));
    TProgressGuard progress;
    for (qint32 n = 1; n <= lastCourse; ++n) {
        if (!LoadRecord(rkCourse, n) || IsRecordDeleted(rkCourse) || GetU16(CourseBuf, C::Stage) != CurrentStage)
            continue;
        TCourseInfo info;
        info.id = n;
        info.name = GetText(CourseBuf, C::Name, 30).trimmed();
        // A stored 0 counts as one leg.
        info.legs = std::max(1, int(CourseBuf[C::Legs]));
        // Each exchange starts another map: 2 exchanges make 3 parts.
        info.parts = GetU16(CourseBuf, C::MapExchanges) + 1;
        info.variants = GetI32(CourseBuf, C::VariantCount) > 0;
        // The map's key order becomes the order of the tree. A later course with the same key
        // replaces the earlier one.
        courses[CourseKey(CurrentStage, info.name)] = info;
        byId[n] = info;
        ProgressStep(int(n));
    }
    // One key per class: its course, its name, its record.
    QStringList keys;
    for (qint32 n = 1; n <= lastClass; ++n) {
        if (!LoadRecord(rkClass, n) || IsRecordDeleted(rkClass))
            continue;
        const int combined = ClassCombinedCount(ClassBuf, CurrentStage);
        // A class that runs combined courses is listed once, under the first of them.
        const int course = combined > 0 ? ClassBuf[K::CombinedCourse(CurrentStage, 1)] : ClassCourseId(ClassBuf, CurrentStage);
        if (course <= 0)
            continue;
        // The key has 3 + 30 + 3 characters: course, name, record number. Right-aligned names put
        // shorter ones first, so "D9" comes before "D10".
        keys << rightAligned(QString::number(course), 3) + rightAligned(GetText(ClassBuf, K::Name, 30), 30)
                    + rightAligned(QString::number(n), 3);
        ProgressStep(int(lastCourse + n));
    }
    keys.sort();
    std::vector<TPrintTreeNode> tree;
    for (const auto &[key, course] : courses) {
        TPrintTreeNode top{course.name, {}};
        for (const QString &k : keys) {
            // The columns are cut out just as they were put together: 0 to 2 course, 3 to 32 name,
            // 33 to 35 class record.
            if (k.left(3).trimmed().toInt() != course.id)
                continue;
            const qint32 classId = k.mid(33, 3).trimmed().toInt();
            // ClassBuf still holds whichever record was read last, so the class is loaded again
            // before its fields are used.
            if (!LoadRecord(rkClass, classId))
                continue;
            TPrintTreeNode cls{k.mid(3, 30).trimmed(), {}};
            const int teams = GetI16(ClassBuf, K::CompetitorCount);
            const int combined = ClassCombinedCount(ClassBuf, CurrentStage);
            // The number of combined courses, if there are any, takes the place of the course's
            // own leg count.
            const int legs = combined > 0 ? combined : course.legs;
            // Two teams, three legs and two parts give teams 1 and 2, each with legs 1 to 3, each
            // of those with "/1" and "/2". Without teams or variants the parts hang directly under
            // the class.
            if (teams > 0 && course.variants) {
                for (int q = 1; q <= teams; ++q) {
                    TPrintTreeNode team{QString::number(q), {}};
                    for (int L = 1; L <= legs; ++L) {
                        TPrintTreeNode leg{QString::number(L), {}};
                        if (course.parts > 1)
                            leg.Children = partNodes(course.parts);
                        team.Children.push_back(std::move(leg));
                    }
                    if (legs == 0 && course.parts > 1)
                        team.Children = partNodes(course.parts);
                    cls.Children.push_back(std::move(team));
                }
            } else if (course.parts > 1) {
                cls.Children = partNodes(course.parts);
            }
            top.Children.push_back(std::move(cls));
        }
        tree.push_back(std::move(top));
    }
    return tree;
}

std::vector<TPrintTreeNode> BuildControlsTree()
{
    TKeepBuffer keep(rkControl);
    QStringList keys;
    const qint32 last = LastRecordNo(rkControl);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecord(rkControl, n) || IsRecordDeleted(rkControl)
            || GetU16(ControlBuf, ControlField::Stage) != CurrentStage)
            continue;
        const int number = GetU16(ControlBuf, ControlField::Number);
        if (!IsControlCode(number) && !IsStartCode(number))
            continue;
        // Group 2 with control 31 gives "  2" and "  31", so the text sort orders by group first
        // and by number within it.
        keys << rightAligned(QString::number(ControlBuf[ControlField::Group]), 3)
                    + rightAligned(QString::number(number), 4);
    }
    keys.sort();
    std::vector<TPrintTreeNode> tree;
    for (const QString &k : keys) {
        const QString group = k.left(3).trimmed();
        // Sorting has put the controls of a group next to each other, so comparing with the last
        // node is enough to open each group once.
        if (tree.empty() || tree.back().Text != group)
            tree.push_back({group, {}});
        tree.back().Children.push_back({k.mid(3).trimmed(), {}});
    }
    return tree;
}

// Adds one picked tree item; an empty path does nothing. An item picked twice is listed twice.
void TPrintList::MoveItem(const QStringList &path, bool controlsSide)
{
    if (path.isEmpty())
        return;
    // A list filled by AllControls, AllGroups or OptimClasses is dropped, not extended.
    if (ListKind != 2)
        Items.clear();
    ListKind = 2;
    const bool top = path.size() == 1;
    // Below the top level the first text is left out: course "A", class "H21", team 3, leg 2 gives
    // "H21\3\2".
    const QString rest = top ? path[0] : path.mid(1).join(QLatin1Char('\\'));
    QString item;
    if (controlsSide) {
        item = (top ? QStringLiteral("Group ") : QStringLiteral("Control ")) + rest;
    } else if (top) {
        TKeepBuffer keep(rkCourse);
        LoadCourseRecordByName(rest);
        // A course gets "@", and "@&" if it has more than one leg: "A@" or "A@&".
        item = rest + QLatin1Char('@') + (CourseBuf[C::Legs] > 1 ? QStringLiteral("&") : QString());
    } else {
        item = rest;
    }
    // Controls are not mixed with other items.
    const QString control = QStringLiteral("Control ");
    // A mismatch empties the list before the new item goes in, so looking at the first item is
    // enough.
    if (!Items.isEmpty() && (Items.first().contains(control) != item.contains(control)))
        Items.clear();
    Items << item;
}

// Goes through MoveItem so that the courses get the same "@" endings as when picked singly.
void TPrintList::AllCourses(const std::vector<TPrintTreeNode> &courseTree)
{
    ListKind = 2;
    Items.clear();
    for (const TPrintTreeNode &course : courseTree)
        MoveItem({course.Text}, false);
}

// The bare class text is what MoveItem would make of a course and class path, so it is added
// directly.
void TPrintList::AllClasses(const std::vector<TPrintTreeNode> &courseTree)
{
    ListKind = 2;
    Items.clear();
    for (const TPrintTreeNode &course : courseTree)
        for (const TPrintTreeNode &cls : course.Children)
            Items << cls.Text;
}

void TPrintList::AllControls()
{
    ListKind = 0;
    Items = QStringList{QStringLiteral("All-controls")};
}

void TPrintList::AllGroups(const std::vector<TPrintTreeNode> &controlsTree)
{
    ListKind = 2;
    Items.clear();
    for (const TPrintTreeNode &group : controlsTree)
        MoveItem({group.Text}, true);
    // Must follow the loop, because MoveItem sets ListKind to 2. With 0 left behind, the next
    // single pick starts a new list.
    ListKind = 0;
}

void TPrintList::OptimClasses()
{
    ListKind = 1;
    Items = QStringList{QStringLiteral("Optim-Classes")};
}

} // namespace vesk
