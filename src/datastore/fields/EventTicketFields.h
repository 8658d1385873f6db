#pragma once
// Field offsets of the event settings record (kind 1): the split-time ticket
// printers and what the tickets show.
// The names are defined in EventTicketFields.cpp from the numbers of
// datastore/offsets/EventTicketOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int TicketPrinterType;                         // also TicketPrinterKind
extern const int TicketPrinterPort1;                        // also TicketPort1
extern const int TicketsPerPage;                            // 16-bit, 1-5
extern const int PrintResultTickets;                        // 16-bit flag
extern const int OldTicketVariant;                          // 16-bit, 0 or 1
extern const int TicketSplitTimes;                          // 16-bit flag
extern const int TicketPrinterOtherPort2;                   // text 10 (also TicketPortName2)
extern const int SplitDisplaySeconds;                       // signed
extern const int PrintCompetitorName;                       // boolean
extern const int TicketPrinterOtherPort1;                   // text 10 (also TicketPortName1)
extern const int TicketPrinterPort2;                        // also TicketPort2
extern const int TicketPrinterCount;
} // namespace EventField

} // namespace vesk
