/*
 * Holds the two desk marks, both false until a desk sets them.
 */
#include "epunch/ReadoutDesks.h"

namespace vesk {

bool FinishWindowOpen = false;
bool SportIdentWindowOpen = false;

} // namespace vesk
