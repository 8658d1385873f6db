#pragma once
// The printer the views print on: the program's one printer (File > Printer
// setup chooses it), kept between prints so that a dialog's choice stays for
// the next print.
#include "foundation/ui/SubWin.h"
