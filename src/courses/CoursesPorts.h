#pragma once
// The calls of this area that go up to windows and parts above it. The
// composition root of the shell (InstallPorts in shell/StartUp.cpp) fills
// every member at start-up through the Install...Ports routine of the
// library that serves it; shell/PortsCheck.cpp lists them all.

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;

namespace vesk {

// What a member does until the start-up fills it, defined beside the code it stands for.
std::function<void()> DefaultShowCourseInfo();
std::function<void(const QString &name)> DefaultChooseToolBarCourse();
std::function<void(int fromCode, int toCode)> DefaultShowLegOnMap();
std::function<QString(const QString &code)> DefaultDescriptionSymbolName();
std::function<bool(const QString &caption, QStringList &names)> DefaultSelectReportItems();
std::function<QString(const QString &current)> DefaultSelectPunchPattern();
std::function<void(int x, int y, QPainter *canvas, int lookup, int height, int width, const QString &id)> DefaultDrawPunchPattern();
std::function<quint32()> DefaultVariantDrawSeed();
std::function<double(int line)> DefaultMapLineLength();

struct TCoursesPorts {
    // The map window's course information shows the course of CourseBuf; until
    // the map window exists nothing shows it.
    // Filled by the map windows (InstallMapsPorts); holds its own routine until then.
    std::function<void()> ShowCourseInfo = DefaultShowCourseInfo();
    // The course-setting tool bar selects the course of that name.
    // Filled by the map windows (InstallMapsPorts); holds its own routine until then.
    std::function<void(const QString &name)> ChooseToolBarCourse = DefaultChooseToolBarCourse();
    // The map window zooms on a leg and draws it and its points in red.
    // Filled by the analysis windows (InstallAnalysisPorts), which zoom only; holds its own routine until then.
    std::function<void(int fromCode, int toCode)> ShowLegOnMap = DefaultShowLegOnMap();
    // The name of the description symbol with that code, in the language of the
    // loaded symbol name file; filled by the descriptions side (empty until then).
    // Filled by the descriptions (InstallDescriptionsPorts); holds its own routine until then.
    std::function<QString(const QString &code)> DescriptionSymbolName = DefaultDescriptionSymbolName();
    // Refills the course list of the course-setting tool bar; filled by the map
    // window (the map itself is repainted on CoursesNotifier().MapViewChanged).
    // Filled by the map windows (InstallMapsPorts).
    std::function<void()> FillCourseList;
    // The class names chosen for a report; false when the choice is cancelled.
    // The report dialogs fill it; until then every class is offered and taken.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<bool(const QString &caption, QStringList &names)> SelectReportItems = DefaultSelectReportItems();
    // The combined-legs editor for a class record; empty until it exists.
    // Filled by the course windows (InstallCoursesPorts).
    std::function<void(qint32 classId)> ShowCombinedLegsEditor;
    // Refills the course list of the course-setting tool bar; empty until the
    // tool bar exists.
    // Filled by the map windows (InstallMapsPorts).
    std::function<void()> RefillToolBarCourses;
    // The pin-punch pattern chooser: the chosen name, "-1" when cancelled or
    // when there are no patterns. Answers "-1" until the pattern windows are
    // installed.
    // Filled by the descriptions (InstallDescriptionsPorts); holds its own routine until then.
    std::function<QString(const QString &current)> SelectPunchPattern = DefaultSelectPunchPattern();
    // Draws a pattern into the box at (x, y), looked up by record number
    // (lookup 0) or by name (1); draws nothing until the patterns are installed.
    // Filled by the descriptions (InstallDescriptionsPorts); holds its own routine until then.
    std::function<void(int x, int y, QPainter *canvas, int lookup, int height, int width, const QString &id)> DrawPunchPattern = DefaultDrawPunchPattern();
    // Width and height in millimetres of the loaded map bitmap of the stage;
    // empty without one.
    // Filled by the map windows (InstallMapsPorts).
    std::function<QSizeF()> MapBitmapSize;
    // The "UTM properties" input of a new GPS point: true with the two
    // co-ordinates on OK. Empty: the point keeps 1000/1000.
    // Filled by the map windows (InstallMapsPorts).
    std::function<bool(int number, quint32 &utmX, quint32 &utmY)> EditControlUtm;
    // Shows the record list window with the title and sets the kind's selection
    // globals. The window side fills it; without a window nothing is chosen.
    // Filled by the course windows (InstallCoursesPorts).
    std::function<void(const QString &title, int kind)> ShowRecordList;
    // The seed of the draw of added teams, taken at each draw; the clock unless
    // a test puts in its own.
    // Filled by nothing in the program yet; holds its own routine until then.
    std::function<quint32()> VariantDrawSeed = DefaultVariantDrawSeed();
    // Length in km of map line n of CurrentStage, 0 when it does not exist.
    // Filled by the map lines; until then every leg is measured straight.
    // Filled by the map windows (InstallMapsPorts); holds its own routine until then.
    std::function<double(int line)> MapLineLength = DefaultMapLineLength();
    // The end of an import that reports team by team (title, lines); the
    // shell hands them to the report viewer. Empty: only LastProtocol keeps them.
    std::function<void(const QString &title, const QStringList &lines)> ShowProtocol;
    // The coordinates import dialog: -1 on Cancel, else the file type plus 10
    // with UTM ticked; offsets in whole millimetres (the boxes' text rounded,
    // ties to even). Filled by the course windows; empty answers -1.
    std::function<int(double &offsetX, double &offsetY)> CoordinatesDialog;
};

extern TCoursesPorts CoursesPorts;

} // namespace vesk
