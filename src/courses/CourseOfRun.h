#pragma once
// The course a run must punch: the run's variant of its class's course, or
// for a relay run its team's leg.
namespace vesk {

// Loads the course of the run in RunBuf into CurrentCourse; true when one
// was loaded. Changes the class, course and team buffers.
bool LoadCourseOfRun();

} // namespace vesk
