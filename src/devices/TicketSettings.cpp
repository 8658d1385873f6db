/*
 * Reads and writes the ticket printing options directly in the EventBuf record; a setter changes
 * the buffer and makes no call of its own to store the record. The two counts are clamped on
 * reading as well as on writing, so a stored value out of range still comes back usable. Fields
 * that exist once per channel are all picked through the same channel choice.
 */
#include "devices/TicketSettings.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventTicketFields.h"

namespace vesk {

namespace {
// Any channel other than 2 counts as channel 1, so 0 or 3 reaches the fields of channel 1 instead
// of failing.
int ChannelIndex(int channel) { return channel == 2 ? 2 : 1; }
} // namespace

int TicketPrinterKindSetting() { return GetU8(EventBuf, EventField::TicketPrinterType); }
void SetTicketPrinterKind(int kind) { SetU8(EventBuf, EventField::TicketPrinterType, quint8(kind)); }

int TicketPortSetting(int channel)
{
    return GetU8(EventBuf, ChannelIndex(channel) == 1 ? EventField::TicketPrinterPort1 : EventField::TicketPrinterPort2);
}

void SetTicketPortSetting(int channel, int port)
{
    SetU8(EventBuf, ChannelIndex(channel) == 1 ? EventField::TicketPrinterPort1 : EventField::TicketPrinterPort2,
          quint8(port));
}

QString TicketPortNameSetting(int channel)
{
    return GetText(EventBuf,
                   ChannelIndex(channel) == 1 ? EventField::TicketPrinterOtherPort1 : EventField::TicketPrinterOtherPort2,
                   10);
}

void SetTicketPortNameSetting(int channel, const QString &name)
{
    SetText(EventBuf,
            ChannelIndex(channel) == 1 ? EventField::TicketPrinterOtherPort1 : EventField::TicketPrinterOtherPort2, 10,
            name);
}

int TicketPrinterCountSetting() { return qBound(1, int(GetU8(EventBuf, EventField::TicketPrinterCount)), 2); }
void SetTicketPrinterCount(int count) { SetU8(EventBuf, EventField::TicketPrinterCount, quint8(qBound(1, count, 2))); }
int TicketsPerPage() { return qBound(1, int(GetI16(EventBuf, EventField::TicketsPerPage)), 5); }
// Clamping comes before the narrowing, so 70000 is stored as 5 and not as the 4464 a bare cast
// would leave.
void SetTicketsPerPage(int count) { SetI16(EventBuf, EventField::TicketsPerPage, qint16(qBound(1, count, 5))); }
bool PrintResultTickets() { return GetI16(EventBuf, EventField::PrintResultTickets) != 0; }
void SetPrintResultTickets(bool on) { SetI16(EventBuf, EventField::PrintResultTickets, on ? 1 : 0); }
bool TicketSplitTimes() { return GetI16(EventBuf, EventField::TicketSplitTimes) != 0; }
void SetTicketSplitTimes(bool on) { SetI16(EventBuf, EventField::TicketSplitTimes, on ? 1 : 0); }
// Just the value 1 selects the variant; 2 gives 0, unlike the flags here, where any non-zero value
// is true.
int OldTicketVariant() { return GetI16(EventBuf, EventField::OldTicketVariant) == 1 ? 1 : 0; }
bool ReadFinishFromCardSetting() { return GetU8(EventBuf, EventField::ReadFinishFromCard) != 0; }

} // namespace vesk
