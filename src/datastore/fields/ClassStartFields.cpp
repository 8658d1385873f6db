// The field offsets of ClassStartFields.h, from the numbers of ClassStartOffsets.h.
#include "datastore/fields/ClassStartFields.h"
#include "datastore/offsets/ClassStartOffsets.h"

namespace vesk {

namespace ClassField {
const int VacantCount = ClassOffset::VacantCount;
const int DrawGroupCount = ClassOffset::DrawGroupCount;
// The field holds minutes.seconds, so 10.30 is ten and a half minutes. Such values cannot be added
// as plain numbers: 10.45 and 0.30 make 11.15, not 10.75.
int FirstStart(int s) { return ClassOffset::FirstStart(s); }
int FirstStartNo(int s) { return ClassOffset::FirstStartNo(s); }
// A real6 takes six bytes, so it cannot be read as a float or a double.
int StartInterval(int s) { return ClassOffset::StartInterval(s); }
int LastStart(int s) { return ClassOffset::LastStart(s); }
const int ChaseEnd = ClassOffset::ChaseEnd;
int DrawMethod(int s) { return ClassOffset::DrawMethod(s); }
int StartTimesDrawn(int s) { return ClassOffset::StartTimesDrawn(s); }
const int VacantPlacing = ClassOffset::VacantPlacing;
const int ClassGroup = ClassOffset::ClassGroup;
const int GroupOrder = ClassOffset::GroupOrder;
int Advancing(int s) { return ClassOffset::Advancing(s); }
} // namespace ClassField

} // namespace vesk
