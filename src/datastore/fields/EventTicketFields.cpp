// The field offsets of EventTicketFields.h, from the numbers of EventTicketOffsets.h.
#include "datastore/fields/EventTicketFields.h"
#include "datastore/offsets/EventTicketOffsets.h"

namespace vesk {

namespace EventField {
// Gives the ticket settings' positions their linkable definitions. Each one takes its number by
// name, so the order of the lines here says nothing about the order of the fields in the record.
const int TicketPrinterType = EventOffset::TicketPrinterType;
const int TicketPrinterPort1 = EventOffset::TicketPrinterPort1;
const int TicketsPerPage = EventOffset::TicketsPerPage;
const int PrintResultTickets = EventOffset::PrintResultTickets;
const int OldTicketVariant = EventOffset::OldTicketVariant;
const int TicketSplitTimes = EventOffset::TicketSplitTimes;
// Text, unlike the 16-bit ticket settings above, so it needs a string read.
const int TicketPrinterOtherPort2 = EventOffset::TicketPrinterOtherPort2;
// Must be read as signed, or negative values turn into large positive ones.
const int SplitDisplaySeconds = EventOffset::SplitDisplaySeconds;
const int PrintCompetitorName = EventOffset::PrintCompetitorName;
const int TicketPrinterOtherPort1 = EventOffset::TicketPrinterOtherPort1;
const int TicketPrinterPort2 = EventOffset::TicketPrinterPort2;
const int TicketPrinterCount = EventOffset::TicketPrinterCount;
} // namespace EventField

} // namespace vesk
