#pragma once
// Identity of the program (kept for the includes that name this header).
#include "foundation/Identity.h"
