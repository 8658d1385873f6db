#pragma once
// Byte offsets of the event settings record (kind 1): the split-time ticket
// printers and what the tickets show.
// The numbers only: most code includes datastore/fields/EventTicketFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int TicketPrinterType = 3244;                         // also TicketPrinterKind
constexpr int TicketPrinterPort1 = 3245;                        // also TicketPort1
constexpr int TicketsPerPage = 3246;                            // 16-bit, 1-5
constexpr int PrintResultTickets = 3248;                        // 16-bit flag
constexpr int OldTicketVariant = 3250;                          // 16-bit, 0 or 1
constexpr int TicketSplitTimes = 3260;                          // 16-bit flag
constexpr int TicketPrinterOtherPort2 = 3423;                   // text 10 (also TicketPortName2)
constexpr int SplitDisplaySeconds = 3513;                       // signed
constexpr int PrintCompetitorName = 3516;                       // boolean
constexpr int TicketPrinterOtherPort1 = 3641;                   // text 10 (also TicketPortName1)
constexpr int TicketPrinterPort2 = 3652;                        // also TicketPort2
constexpr int TicketPrinterCount = 3653;
} // namespace EventOffset

} // namespace vesk
