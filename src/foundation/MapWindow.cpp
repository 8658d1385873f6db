#include "foundation/MapWindow.h"

namespace vesk {

TMapWindow *MapForm = nullptr;
std::function<void(double zoom)> MapZoomChanged;

} // namespace vesk
