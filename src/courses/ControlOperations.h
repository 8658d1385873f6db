#pragma once
// Operations on all controls of the current stage at once: changing or
// exchanging a control's code together with every course and leg climb of
// the stage that uses it, giving the controls of one class's course
// consecutive codes, moving or stretching every point object and line point,
// and writing textual descriptions from the description columns.
#include <QString>

#include <functional>

namespace vesk {

// True (with the message) when the point object in ControlBuf also belongs
// to other stages.
bool IsSharedControl();
// 31-599; otherwise the message and false.
bool CheckChangeableCode(int code);
// A live control record of CurrentStage with that number.
bool ControlCodeInStage(int code);

// Renames oldCode to newCode in the control records, the courses and the leg
// climbs of CurrentStage, or exchanges the two when newCode exists. A code of
// 0 is asked for. With ask set a free code is checked and an exchange
// confirmed. True when the change was made.
bool ChangeCode(int oldCode, int newCode, bool ask);
// ChangeCode with asking, then the map is repainted.
void ChangeControlCode(int oldCode, int newCode);

// The controls of the chosen class's course get consecutive codes from the
// event's first control code in course order; the other controls follow.
void OrderControlsByClass();

// Mode 1 moves every point object and line point of CurrentStage by (a, b)
// mm, mode 2 stretches them by the factors a and b about (300, 300) mm.
// A stretch factor that is not a positive number is refused (message, false).
bool StretchControls(int mode, double a, double b);
// The menu command: asks for the two factors, then stretches.
void StretchControlsCommand();

// Rebuilds the text of every point object from its description columns.
void GenerateTextDescriptions();

} // namespace vesk
