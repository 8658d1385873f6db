#pragma once

namespace vesk {

// What the report windows give the floors below: the viewer of the reports,
// the class and club picker, the award sheets and the list chooser.
void InstallReportsPorts();

} // namespace vesk
