#pragma once

namespace vesk {

// What the course windows give the floors below: the coordinates import
// dialog, the combined-legs editor and the "Select class"/"Select club" lists.
void InstallCoursesPorts();

} // namespace vesk
