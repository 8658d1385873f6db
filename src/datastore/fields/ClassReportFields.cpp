// The field offsets of ClassReportFields.h, from the numbers of ClassReportOffsets.h.
#include "datastore/fields/ClassReportFields.h"
#include "datastore/offsets/ClassReportOffsets.h"

namespace vesk {

namespace ClassField {
// Depends on the stage; the names below have one offset for the whole class and so are constants.
int ResultsPrinted(int s) { return ClassOffset::ResultsPrinted(s); }
// The extern declaration in the header gives this constant external linkage; without that include
// it would be local to this file and its users would not link.
const int PrintGroup = ClassOffset::PrintGroup;
const int PrintGroupOrder = ClassOffset::PrintGroupOrder;
const int StartListTemplate = ClassOffset::StartListTemplate;
const int StartListTotalTemplate = ClassOffset::StartListTotalTemplate;
const int ResultsTemplate = ClassOffset::ResultsTemplate;
const int ResultsTotalTemplate = ClassOffset::ResultsTotalTemplate;
const int PressCopies = ClassOffset::PressCopies;
const int AwardCertificates = ClassOffset::AwardCertificates;
const int RelayStartListTemplate = ClassOffset::RelayStartListTemplate;
const int DefaultText = ClassOffset::DefaultText;
const int RelayResultsTemplate = ClassOffset::RelayResultsTemplate;
} // namespace ClassField

} // namespace vesk
