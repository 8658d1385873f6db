#pragma once
// The ticket fields of the event settings record (EventBuf).
#include <QString>

namespace vesk {

int TicketPrinterKindSetting();
void SetTicketPrinterKind(int kind);
// Port setting of channel 1 or 2: 0-4 COM1-COM5, 5 the named device, 6 LPT1.
int TicketPortSetting(int channel);
void SetTicketPortSetting(int channel, int port);
QString TicketPortNameSetting(int channel);
void SetTicketPortNameSetting(int channel, const QString &name);
// 1 or 2.
int TicketPrinterCountSetting();
void SetTicketPrinterCount(int count);
// 1-5.
int TicketsPerPage();
void SetTicketsPerPage(int count);
bool PrintResultTickets();
void SetPrintResultTickets(bool on);
bool TicketSplitTimes();
void SetTicketSplitTimes(bool on);
int OldTicketVariant();
bool ReadFinishFromCardSetting();

} // namespace vesk
