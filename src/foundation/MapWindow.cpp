#include "foundation/MapWindow.h"

namespace vesk {

TMapWindow *MapForm = nullptr;

} // namespace vesk
