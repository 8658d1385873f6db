#pragma once
// Which description sheets are made and where they lie on the pages: a
// control group, all controls of the stage, a course or class, all classes
// packed for copying, every entry of a class and a print list. Each sheet
// fills consecutive rows of one strip: a title row, the event line, the head
// row, its control and special-instruction rows and a closing row.
#include "descriptions/PiktoSheet.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vesk {

// Description modes: 0 control group, 1 all controls, 2 course, 3 class, 4 all
// classes on pages, 5 every entry of a class, 9 print list, 110 on the map.
enum TDescriptionMode { dmGroup = 0, dmAllControls = 1, dmCourse = 2, dmClass = 3, dmAllClasses = 4,
                        dmEveryEntry = 5, dmPrintList = 9, dmOnMap = 110 };

// Kept for the next description view that is made.
extern int DescriptionMode;
extern QStringList DescriptionPrintList;
extern bool DescriptionOneSheetPerClass;

// A point object of the current stage as the sheets need it.
struct TSheetObject {
    int Number = 0;
    int RouteType = 0;
    QString Distance;
};
// The point objects of the current stage in index order (stage, number).
std::vector<TSheetObject> StageSheetObjects();

// Rows needed by the group sheet: its members, a second row for a member
// with a route, and the four heading and closing rows.
int GroupSheetRows(int group);
// Rows needed by the sheet of the class at that list position.
int ClassSheetRows(qint32 classOrdinal);

// The sheet builders write into rows from row r of strip s.
void BuildGroupSheet(TPiktoRows &rows, int group, int r, int s);
void BuildAllControls(TPiktoRows &rows, int strips);
// The course or class at that list position with the selection's team, leg,
// part and variant.
void BuildSheetByOrdinal(TPiktoRows &rows, qint32 ordinal, bool isCourse, int r, const QString &title, int s);
// The course already in CurrentCourse, with the section marks of its
// junctions; part 0 shows every part.
void BuildCurrentCourseSheet(TPiktoRows &rows, int r, int s, int partFilter, const QString &title);
// Every class with a course of one leg, the classes with most entries first,
// each titled with its number of copies; from the first row of startPage.
void BuildAllClasses(TPiktoRows &rows, const TPiktoLayout &layout, int startPage = 1);
void BuildEveryEntry(TPiktoRows &rows, const TPiktoLayout &layout, qint32 classOrdinal);
void BuildPrintList(TPiktoRows &rows, const TPiktoLayout &layout, const QStringList &items, bool oneSheetPerClass);

// Fills the rows of a view for the mode; modes 0, 2, 3 and 5 ask first, and
// give false when the question is cancelled.
bool FillDescriptionSet(TPiktoRows &rows, const TPiktoLayout &layout, int mode);

// A class item of a print list: "name", "name\team", "name\team\leg", each
// optionally followed by "\/part". Team and leg 0 when absent.
struct TClassItem {
    QString Name;
    int Team = 0;
    int Leg = 0;
    int Part = 0;
    bool HasTeam = false;
    bool HasLeg = false;
};
TClassItem ParseClassItem(const QString &item);

// The course name of a course item ("name@" or "name@&"); empty for others.
QString CourseItemName(const QString &item);

// Column A text of the n-th control: n, or a letter when the event asks.
QString ColumnAText(int n);

} // namespace vesk
