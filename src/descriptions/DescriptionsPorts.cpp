/*
 * Defines the one shared ports object; its FillDescriptionRows starts empty.
 */
#include "descriptions/DescriptionsPorts.h"

namespace vesk {

TDescriptionsPorts DescriptionsPorts;

} // namespace vesk
