#pragma once
// Split-time tickets: the waiting tickets of the two ticket channels (one
// buffer file of run IDs each), the ticket templates, the composition of the
// ticket text (split times, losses, place, leaders, loss statistics, missing
// controls) in the template layout and in the old fixed layout, and the print
// of a batch on the system printer (through a drawer the windows put in) or
// on a roll printer on a port.
#include "devices/TicketPorts.h"
#include "devices/TicketSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

namespace vesk {

// --- channels and their buffers

// Waiting tickets of channel 1 and 2 (index 0 unused).
extern std::array<int, 3> TicketBufferCount;
// The logo switch ([Options] PrintIcons at start; the ticket windows change it).
extern bool TicketPrintLogo;

QString TicketBufferPath(int channel);
// Lines of the channel's buffer file; 0 when it is missing.
int ReadTicketBuffer(int channel);
// The run ID of line n (from 1); 0 when the file or the line is missing or holds no number.
qint32 ReadTicketBufferLine(int channel, int n);
void DeleteTicketBuffer(int channel);
int TicketChannelForLane(int lane);

void PrintTicketBuffered(int channel, qint32 runId, bool force, bool flushNow);
void PrintTicket(int channel);
void PrintTicketsFromTemplate(int channel);
void PrintOldTickets(int channel);
// True while a print runs (it waits for the printer and the user).
bool TicketPrintRunning();
void BeginTicketBatch(int flag);
void EndTicketBatch();
void PrintPreliminaryResultsByClub();

// --- what the tickets take from the readout and the class rank lists

struct TTicketPunch {
    int Code = 0;
    double Time = 0;   // race time, minutes.seconds; 0 none
    int Position = 0;  // course position matched, 0 none
    int State = 0;     // 0 in order, 1 an earlier position, 2 a later one, 3 not on the course, 4 other
    int ControlNo = 0; // the number shown
};
struct TTicketCheck {
    QVector<TTicketPunch> Punches;                   // card order
    std::array<int, 72> CourseCode{};                // by course position
    std::array<bool, 72> Punched{};
};
struct TTicketHooks {
    // Checks the punches against CurrentCourse (individual: a run without team).
    std::function<void(TTicketCheck &check, bool individual)> CheckPunches;
    // Best leg time of the run's class at a course position (minutes.seconds), 0 none.
    std::function<double(const quint8 *run, int position)> ClassBestSplit;
    // Run IDs of the first count of the run's class result list.
    std::function<QList<qint32>(const quint8 *run, int count)> ClassLeaders;
};
// Puts hooks in; an empty member keeps the standard one (the readout's punch
// check, the best splits and leaders of the class rank lists). Returns the
// hooks in place before.
TTicketHooks SetTicketHooks(TTicketHooks hooks);

// --- templates

struct TTicketElement {
    QString Tag;   // "field" or "text"
    QString Name;  // field name
    QString Value; // text value
    int Row = 1;
    int Col = 1;
    bool Bold = false;
};
struct TTicketTemplate {
    int CharsPerColumn = 29;
    double ChartOffsetYmm = 0;
    double ChartBarWidthMm = 1;
    bool ChartBarFill = false;
    double LeftSideOffsetMm = 0;
    bool NavigationLevel = true;
    bool LossesStats = false;
    bool Copyright = false;
    int CountOfLeaders = 0;
    QList<TTicketElement> Elements;
    QString Init;
    // Values of the file outside their limits, each with what is used instead.
    QStringList Problems;
};
QString TicketTemplateFileName(int printerKind);
QString DefaultTicketTemplateText();
// Parses a template text; the chart attributes are read only for drawing.
// Sizes outside sane limits take the built-in values (see Problems).
TTicketTemplate ParseTicketTemplate(const QString &text, bool drawing);
// The template of the printer kind from the reports folder, or the default.
TTicketTemplate LoadTicketTemplate(int printerKind, bool drawing);

// --- composed sheets

struct TTicketText {
    int Row = 0;    // list row, from 1
    int Column = 0; // character column on the sheet, from 1
    QString Text;
    bool Bold = false;
};
struct TTicketBars {
    int Ticket = 0; // column of the ticket, from 1
    int Row = 0;    // row of the split-time element
    QVector<int> Percent; // by punch number (index 0 unused)
};
struct TTicketSheet {
    bool Old = false;
    int Tickets = 0;
    TTicketTemplate Template;
    QStringList Lines;     // the line list (template layout) or the page lines (old layout)
    QStringList BoldMarks; // "row|col|<b>" and "row|col|</b>"
    QList<TTicketText> Texts;
    QList<TTicketBars> Bars;
    QStringList Footers;   // five footer texts
    int OldPrintedLines = 0;
    bool Logo = false;
};

// The system printer side; the windows put one in.
class TTicketDrawer {
public:
    virtual ~TTicketDrawer() = default;
    virtual void BeginJob() = 0;
    virtual void DrawSheet(const TTicketSheet &sheet) = 0;
    virtual void NewPage() = 0;
    virtual void EndJob() = 0;
    // Why the job begun last did not print (empty while it prints), and the
    // printer it went to, for the message that says so.
    virtual QString JobError() const { return {}; }
    virtual QString PrinterName() const { return {}; }
};
TTicketDrawer *SetTicketDrawer(TTicketDrawer *drawer);
// The last sheet printed (or built for a port).
const TTicketSheet &LastTicketSheet();

// Loads a run with its competitor, class, club, team and course for a ticket
// (CurrentStage becomes the run's stage); false when there is no such run.
bool LoadTicketRun(qint32 runId);
// Lays the loaded run out as ticket column r of the sheet.
void LayOutTicket(TTicketSheet &sheet, int r, bool drawing);
QString TicketFieldValue(const QString &name, bool drawing, const TTicketTemplate &tpl, QVector<int> *percent);
// The split-time block of the loaded run, lines joined with "|".
// old: the split lines of the old layout (no bars, legend, leaders or statistics).
QString SplitTimesBlock(bool drawing, const TTicketTemplate &tpl, QVector<int> &percent, bool old = false);
QStringList TicketFooterTexts();
// The old layout: ticket column r of the loaded run into the page lines.
void BuildOldTicket(TTicketSheet &sheet, int r, int variant);
QString FinishStartCheckLine();
// The printed lines of an old-layout sheet: each padded to perPage columns
// with "." closing every column but the last.
QStringList OldTicketPageLines(const TTicketSheet &sheet, int perPage);

// Small texts.
QString LossText(double loss);
QString LossBarText(int percent);
QString OrdinalText(int n);
QString NavigationRating(double smallest, double biggest, double sum, int controls);
// The finish time a card without finish reads as, for the stage's zero time.
double NoFinishMarkerTime(int zeroHour, int zeroMinute);

} // namespace vesk
