#pragma once
// What is drawn, where and in which order when a course, the controls of a
// stage or one point object is put on the map: control circles with their
// numbers placed beside them, shortened legs, courses with their variants and
// forks, all controls, control groups and the special objects of a stage.
// Everything goes through the output device layer, so the screen, plotter,
// DXF, printer, BMP and preview draw alike; callers set the device first.
#include "maps/MapOutputDevice.h"

#include <QColor>
#include <functional>

namespace vesk {

// The fork branch being drawn (1..5); the map window sets it too.
extern qint32 CurrentBranch;
// Legs are drawn at double width while set.
extern bool HardLegActive;

// The selection colour the map window draws the selected course in.
QColor SelectionColour();

void DrawMapObject(int number, bool single, const QColor &colour, bool highlight);
// textMode 0 plain, 2 bracketed, 4 the code. sequence 0 draws nothing, -1
// the circle alone. labelDx, labelDy in 0.1 mm, (0, 0) placed automatically.
void DrawControlSymbol(int number, int sequence, int position, double diameter, bool courseMode, int labelDx,
                       int labelDy, int textMode);
void DrawCourseControl(int number, int sequence, int position, double diameter, bool courseMode, int labelDx,
                       int labelDy, const QColor &colour);
void DrawLeg(int fromNumber, int toNumber, quint16 route, const QColor &colour);
// From LastDrawnPoint; from and to are object numbers, or positions of
// CurrentCourse when byNumber is false.
void DrawLegLine(bool byNumber, int from, int to, double fromDiameter, double toDiameter);
void DrawCrossingBetween(int a, int b, bool byNumber);
void DrawCourse(qint32 courseRecordNo, int part, const QColor &colour, bool checkShown);
// part 0 the whole course, else the part between map exchanges.
void DrawCourseVariant(int part, const QColor &colour);
void DrawForkSection(const quint8 *course, int position, int branch, const QColor &colour);
void DrawCourseSection(const quint8 *course, int firstPosition, int lastPosition, int branch, const QColor &colour);
void DrawDescriptionsAt(int number);
void DrawAllControls(bool withJob, const QColor &colour, int stage);
void DrawGroupControls(int group, bool withJob);
void DrawSpecialObjects(const QColor &colour, bool forceLines);

// The label text DrawControlSymbol writes (without the device).
QString ControlLabelText(int number, int sequence, bool courseMode, int textMode);

} // namespace vesk
