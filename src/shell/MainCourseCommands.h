#pragma once
// What the main window's course-setting commands ask of the map window; the
// map window fills these in, an empty one is skipped.
#include <functional>

namespace vesk {

// Centres the map on the control of the current stage and selects it.
extern std::function<bool(int number)> LocateControlHook;
// Repaints the map after controls, courses or stages changed.
extern std::function<void()> RefreshMapHook;

} // namespace vesk
