#pragma once
// The user's side of map lines: the style of the next line drawn, the style
// fields as the line type dialog shows and stores them, the runner a line is
// bound to, route files (".rts") written one route at a time and read in
// bulk, geometry corrections and the short text form for the animation.
// The dialogs themselves are in maps/ui, reached through the hooks here.
#include "datastore/DataV.h"

#include <QString>
#include <array>
#include <functional>

namespace vesk {

using TLineRecord = std::array<quint8, LineBufSize>;

// The style of the next line the map window draws; the defaults of a new
// line record until ResetNewLineTemplate or the picker change it.
extern TLineRecord NewLineTemplate;
void ResetNewLineTemplate();

bool EditLineStyle(TLineRecord &record);
void ShowLineSelect();
// Kind 1..6 of the picker applied to NewLineTemplate (5 opens the dialog).
void ApplyLineKind(int kind);

// The style fields as the dialog shows them.
struct TLineStyleFields {
    int lineType = 1;   // 0 full, 1 dashed, 2 crossing, 3 none
    int areaIndex = 2;  // 0 hatching, 1 crossing, 2 none
    bool draw = true;
    int angle = 90;
    QString spacing;    // mm, two decimals
    int pen = 0;
    QString dash;       // mm, one decimal
    QString gap;
    QString runner;     // competitor ID, or team "-" leg
};
TLineStyleFields LineStyleFields(const TLineRecord &record);
// False with the message "Difference is none" when the spacing is not above 0.
bool CheckLineStyleFields(const TLineStyleFields &fields);
void StoreLineStyleFields(TLineRecord &record, const TLineStyleFields &fields);
// Digits and at most one "-", five characters: what the runner field takes.
bool IsRunnerText(const QString &text);
// Clears the old runner's route link and sets the new one's; warns when the
// new text finds no run (unless it is "0").
void LinkRunnerRoute(const QString &oldText, const QString &newText, qint32 lineRecordNo);
// The name of the competitor the runner text names (the number after "-").
QString RunnerNameOfText(const QString &text);

// The route file text of a stored line; utm writes world coordinates.
QString RouteFileText(qint32 lineRecordNo, const QString &runnerText, bool utm);
// "<event>ID<runner>.rts"; empty for a runner text that is no runner text.
QString RouteFileName(const QString &runnerText);
// Writes the route file; its name, empty when nothing was written.
QString ExportRoute(qint32 lineRecordNo, const QString &runnerText, bool utm);
// Imports the route files; an empty name asks for one. The number of routes.
int ImportRunnerRoutes(const QString &fileName, bool showMessage);

// Stretch (percent) about (300, 300), move (mm), turn clockwise (degrees)
// about the stage's map reference point.
void ApplyLineCorrection(qint32 lineRecordNo, double stretchX, double stretchY, double moveX, double moveY,
                         double degrees);
// Reverses the vertices; false with "points > 5000" for a longer line.
bool TurnLine(qint32 lineRecordNo);
void LinePointsText(qint32 lineRecordNo, int n, QString &text, double offsetX, double offsetY);

} // namespace vesk
