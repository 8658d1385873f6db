#pragma once

namespace vesk {

// What the map windows give the floors below: the plotter's pen dialog, the
// line style windows, the comments of the map and the lengths of its lines.
void InstallMapsPorts();

} // namespace vesk
