#include "shell/ShellPorts.h"

namespace vesk {

TShellPorts ShellPorts;

} // namespace vesk
