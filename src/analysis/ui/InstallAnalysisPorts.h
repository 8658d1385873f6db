#pragma once

namespace vesk {

// What the analysis windows give the floors below: the animation's trails
// on the map, the runners' routes picker and the climb editor's leg on the
// map.
void InstallAnalysisPorts();

} // namespace vesk
