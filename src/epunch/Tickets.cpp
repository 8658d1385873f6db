/*
 * Queues the run ids of finished competitors per printer channel and turns them into split-time
 * tickets. PrintTicketBuffered adds an id to the channel's buffer, PrintTicket picks the old or
 * the template layout, and RunPrint loads each waiting run, builds sheets, sends them to a printer
 * port or the drawer and drops what was printed. The field and split functions read the global
 * record buffers, CurrentCourse and CurrentStage, so LoadTicketRun has to succeed before them. A
 * failed print leaves its tickets in the buffer for the next one.
 */
#include "epunch/Tickets.h"

#include "courses/CurrentCourse.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/PunchFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/TeamFields.h"
#include "epunch/CardLog.h"
#include "epunch/EpunchFiles.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "platform/IniFile.h"
#include "results/ClassRankLists.h"
#include "results/PunchCheck.h"
#include "epunch/EpunchNotifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>

namespace vesk {

// Waiting tickets by channel, indexed 1 and 2; slot 0 is unused. PrintTicketBuffered counts up and
// DropPrintedLines sets it to what is really left.
std::array<int, 3> TicketBufferCount{};
bool TicketPrintLogo = false;

namespace {

// Bounds the punch loop of SplitTimesBlock and, with two more slots, the size of its percent list.
constexpr int MaxTicketPunches = 192;
// Maps every value but 2 to channel 1, so the three-element arrays indexed with the result stay in
// range.
int Ch(int channel) { return channel == 2 ? 2 : 1; }

// Optional replacements for the punch check, the best split and the class leaders; an empty hook
// falls back to the matching RankList function.
TTicketHooks g_hooks;
// Not owned: SetTicketDrawer hands the previous pointer back and nothing here deletes it, so the
// caller keeps the drawer alive while it is set.
TTicketDrawer *g_drawer = nullptr;
TTicketSheet g_lastSheet;
// True while RunPrint works. A ticket queued in that time is only stored, and a second print
// returns at once.
bool g_printing = false;
// 0 means each print opens and closes its own drawer job. 1 leaves the job open and starts a new
// page after each print; any other value leaves it open without a new page.
int g_batchFlag = 0;
// A batch that cannot print says so once.
bool g_batchFailureShown = false;
// Tickets whose line could not be added to the buffer file wait here, after
// the file's lines, and go into the file with the next ticket queued.
std::array<QStringList, 3> g_unbuffered;
// A buffer file or a printer port that keeps failing says so once, until it
// works again.
std::array<bool, 3> g_bufferFailureShown{};
std::array<bool, 3> g_portFailureShown{};

// Only channel 1 is announced; a change on channel 2 passes silently.
void ShowCount(int channel)
{
    if (Ch(channel) == 1)
        emit EpunchNotifier().TicketBufferCountChanged(TicketBufferCount[1]);
}

// A missing or unreadable file counts as empty.
QStringList FileLines(int channel)
{
    QFile f(TicketBufferPath(channel));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = l.trimmed();
    // Each append ends with a line break, so the split leaves an empty last piece that would count
    // as a ticket. Blank lines in the middle stay, which keeps line numbers and drop counts in
    // step with the file.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The waiting tickets: the file's, then those held in memory.
QStringList BufferLines(int channel) { return FileLines(channel) + g_unbuffered[Ch(channel)]; }

// Moves the tickets held in memory into the buffer file; false, with the
// cause, while it cannot be written (they stay held).
bool StoreUnbuffered(int channel, QString &cause)
{
    QStringList &held = g_unbuffered[Ch(channel)];
    if (held.isEmpty())
        return true;
    // All held tickets go out in one append, and the list is cleared only after it succeeded, so a
    // failed write loses none of them.
    QByteArray bytes;
    for (const QString &line : std::as_const(held))
        bytes += line.toLatin1() + "\r\n";
    const QString path = TicketBufferPath(channel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!AppendJournalBytesQuietly(path, bytes, cause))
        return false;
    held.clear();
    return true;
}

// Anything but a positive number gives 0, which callers treat as no run.
qint32 RunIdOf(const QString &line)
{
    bool ok = false;
    const qint32 id = line.trimmed().toInt(&ok);
    return ok && id > 0 ? id : 0;
}

// Takes the first count lines out of the buffer: lines queued while the print
// ran stay for the next one.
void DropPrintedLines(int channel, int count)
{
    // Counts in the same order as BufferLines, the file first and then memory. With count 5, three
    // lines in the file and four held, all three file lines and two held ones go, and two held
    // ones stay.
    QStringList file = FileLines(channel);
    QStringList &held = g_unbuffered[Ch(channel)];
    const int fromFile = qMin(count, int(file.size()));
    held = held.mid(qMin(count - fromFile, int(held.size())));
    file = file.mid(fromFile);
    // An emptied buffer is removed instead of being left as an empty file, and a file that lost no
    // line is not rewritten.
    if (file.isEmpty())
        QFile::remove(TicketBufferPath(channel));
    else if (fromFile > 0)
        RewriteLinesBestEffort(TicketBufferPath(channel), file);
    TicketBufferCount[Ch(channel)] = int(file.size() + held.size());
}

// A missing time becomes 0, so in the split arithmetic 0 stands for no time and must not be used
// as a real one.
double PackedReal(const quint8 *rec, int off)
{
    const TPackedTime p = ReadPackedTime(rec, off);
    return IsNoTime(p) ? 0 : PackedTimeToReal(p);
}

// A run belongs to a relay when it carries a team id; individual runs hold 0 there.
bool IsRelayRun() { return GetU16(RunBuf, RunField::TeamId) != 0; }
int RunStage() { return GetU16(RunBuf, RunField::Stage); }
qint32 RunId() { return GetRecordId(rkRun); }
int RunTimeMinutes() { return ReadPackedTime(RunBuf, RunField::RunTime).Minutes; }
// A stored place, empty while it holds a result state or no place.
QString StoredPlaceText(qint32 place)
{
    return place > 0 && place < FirstResultState ? QString::number(place) : QString();
}

// Team number and leg, for example "12-3" for the third leg of team 12.
QString TeamLeg()
{
    return QString::number(GetI32(TeamBuf, TeamField::TeamNo)) + QLatin1Char('-') +
           QString::number(GetU8(RunBuf, RunField::Leg));
}

// Relative time of a race time from the start; 0 when either is missing.
double FromStart(double t, double start) { return t == 0 || start == 0 ? 0 : SubtractTimes(t, start); }

// Converts both times to decimal minutes first, because minutes.seconds values cannot be divided
// directly: 5.30 against 5.00 is 5.5 / 5 - 1, which gives 10. The caller has to make sure that
// best is above 0.
int PercentOf(double leg, double best)
{
    const double ratio = TimeToDecimalMinutes(leg) / TimeToDecimalMinutes(best) - 1;
    // A leg faster than the class's best (older rank lists) is no loss.
    return qMax(0, int(std::lround(ratio * 100)));
}

// Smallest, Biggest and Sum are percentages, while Total is a time in minutes.seconds. Smallest
// starts high so that the first leg replaces it. Sum receives each percentage already divided by
// the number of controls, so it ends up as the average.
struct TLossStats {
    double Smallest = 10000;
    double Biggest = 0;
    double Sum = 0;
    double Total = 0;
};

// Writes text over the sheet at a row and column counted from 1, adding rows and padding short
// lines as needed. Text already at that place is overwritten, so of two overlapping elements the
// later one wins.
void PutAt(QStringList &lines, int row, int c, const QString &text)
{
    while (lines.size() < row)
        lines.append(QString());
    QString &line = lines[row - 1];
    // Text of 3 characters at column 10 ends in column 12, so the line must be at least 10 + 3 - 1
    // characters long before the replace.
    if (line.size() < c + text.size() - 1)
        line = line.leftJustified(c + int(text.size()) - 1);
    line.replace(c - 1, text.size(), text);
}

// Lists course positions without a punch in two passes: fixed positions with their number, then
// free-order ones with a star and only the code, as they have no fixed place in the order. Relay
// runs get no free-order lines. With cut set, each line is fitted to the 29 columns of the old
// layout.
void AppendMissingLines(QStringList &out, const TTicketCheck &check, bool individual, bool cut)
{
    // The bound keeps the loops inside the course arrays, whatever length the loaded course
    // states.
    const int len = qBound(0, int(CurrentCourse.Len), MaxCoursePositions);
    auto add = [&](const QString &line) { out << (cut ? PadRightCut(line, 29) : line); };
    for (int p = 1; p <= len; ++p) {
        if (!check.Punched[p] && !CurrentCourse.FreeOrder[p] && check.CourseCode[p] > 0)
            add(L("Chybí", "Missing") + QStringLiteral(": ") + QString::number(p).rightJustified(2) + QLatin1Char(' ') +
                L("kód", "code") + QLatin1Char(' ') + QString::number(check.CourseCode[p]).rightJustified(3));
    }
    if (CurrentCourse.HasFreeOrder && individual) {
        for (int p = 1; p <= len; ++p) {
            if (!check.Punched[p] && CurrentCourse.FreeOrder[p] && check.CourseCode[p] > 0)
                add(L("Chybí", "Missing") + QStringLiteral("* ") + L("kód", "code") + QLatin1Char(' ') +
                    QString::number(check.CourseCode[p]).rightJustified(3));
        }
    }
}

} // namespace

// --- buffers

QString TicketBufferPath(int channel)
{
    return UserFolder() + QStringLiteral("/TicketBuffer%1.tmp").arg(Ch(channel));
}

int ReadTicketBuffer(int channel) { return int(BufferLines(channel).size()); }

// n counts from 1 over the file and the held tickets together; a number outside the buffer or a
// line without a valid id gives 0.
qint32 ReadTicketBufferLine(int channel, int n)
{
    const QStringList lines = BufferLines(channel);
    return n >= 1 && n <= lines.size() ? RunIdOf(lines[n - 1]) : 0;
}

// Both places have to be emptied, since BufferLines joins them and a held ticket would otherwise
// still be printed.
void DeleteTicketBuffer(int channel)
{
    QFile::remove(TicketBufferPath(channel));
    g_unbuffered[Ch(channel)].clear();
}

// The lane is limited by the number of printers and then to 1 or 2: lane 3 with two printers gives
// channel 2, lane 2 with one printer gives 1, and lane 0 also gives 1.
int TicketChannelForLane(int lane) { return qBound(1, qMin(lane, TicketPrinterCountSetting()), 2); }

bool TicketPrintRunning() { return g_printing; }

// force queues the ticket even when result tickets are switched off. flushNow prints at once;
// without it the print waits until a full page of tickets has gathered.
void PrintTicketBuffered(int channel, qint32 runId, bool force, bool flushNow)
{
    if (!PrintResultTickets() && !force)
        return;
    const int c = Ch(channel);
    ++TicketBufferCount[c];
    ShowCount(c);
    // A ticket the buffer file does not take is held and printed all the
    // same; the user is told once while the file cannot be written.
    g_unbuffered[c].append(QString::number(runId));
    // The new id went to the end of the held list first, so tickets left there by an earlier
    // failed write reach the file before it and the order of printing is kept.
    QString cause;
    if (StoreUnbuffered(c, cause)) {
        g_bufferFailureShown[c] = false;
    } else {
        const QString text = FormatPercentS(L("Lístek nelze zapsat do bufferu tisku %s: %s. Čeká v paměti a vytiskne se s dalšími.",
                                              "The ticket cannot be written to the print buffer %s: %s. It waits in memory and is printed with the next ones."),
                                            {TicketBufferPath(c), cause});
        WriteLog(text, 1);
        if (!std::exchange(g_bufferFailureShown[c], true))
            MyMessageDlg(QString(), text, mtError, mbOK);
    }
    // A print that waits for the printer prints this one next time.
    if (g_printing)
        return;
    // With four tickets per page, the first three only wait and the fourth starts the print.
    if (flushNow || TicketBufferCount[c] >= TicketsPerPage()) {
        PrintTicket(c);
        // The print has changed the count since it was last announced, so it is announced again.
        ShowCount(c);
    }
}

// The choice is read from the user's settings on each call, so a change applies to the next print.
// Self-test mode takes the old layout in any case.
void PrintTicket(int channel)
{
    const bool old = IniFile(UserIniPath()).ReadBool(QStringLiteral("Options"), QStringLiteral("OldTicketsPrint"), false);
    if (old || SelfTestMode)
        PrintOldTickets(channel);
    else
        PrintTicketsFromTemplate(channel);
}

// Moves opening and closing of the drawer job out of RunPrint, so that several prints share one
// job. Each call needs a matching EndTicketBatch, which closes the job and returns to one job per
// print.
void BeginTicketBatch(int flag)
{
    g_batchFlag = flag;
    g_batchFailureShown = false;
    if (TicketPrinterKindSetting() == tpkSystem && g_drawer)
        g_drawer->BeginJob();
}

void EndTicketBatch()
{
    if (TicketPrinterKindSetting() == tpkSystem && g_drawer)
        g_drawer->EndJob();
    g_batchFlag = 0;
    g_batchFailureShown = false;
}

// Returns the previous drawer so that a caller can put it back when done.
TTicketDrawer *SetTicketDrawer(TTicketDrawer *drawer)
{
    TTicketDrawer *old = g_drawer;
    g_drawer = drawer;
    return old;
}

const TTicketSheet &LastTicketSheet() { return g_lastSheet; }

// Replaces all hooks together; the returned set lets the caller restore the earlier ones.
TTicketHooks SetTicketHooks(TTicketHooks hooks)
{
    TTicketHooks old = g_hooks;
    g_hooks = std::move(hooks);
    return old;
}

namespace {

// The punch check of the readout with the class's early end and omitted
// positions; the course keeps its positions (free-order sections arranged by
// the card) so the missing-control lines name the course's own positions.
void RankListTicketPunchCheck(TTicketCheck &check, bool individual)
{
    // The check works in arrays shared with other callers, so they are cleared before the card is
    // copied in; otherwise results of an earlier card could mix with this one.
    ClearCheckArrays();
    TCheckArrays &a = CheckArrays;
    const int n = qMin(int(check.Punches.size()), MaxCardPunches);
    // The ticket's punches count from 0 and the check arrays from 1, hence the shift by one here
    // and when the results are copied back.
    for (int k = 1; k <= n; ++k) {
        a.CardCode[size_t(k)] = check.Punches[k - 1].Code;
        a.CardPunchTime[size_t(k)] = check.Punches[k - 1].Time;
    }
    int earlyEnd = 0;
    TOmittedLegs omitted{};
    ClassCheckLimits(ClassBuf, CurrentStage, earlyEnd, omitted);
    // The check reports these two counts through its parameters, but the ticket does not use them:
    // it takes its marks and missing lines from the arrays.
    int missing = 0;
    int shortfall = 0;
    CheckPunchesAgainstCourse(n, earlyEnd, omitted, false, individual, missing, shortfall);
    for (int k = 1; k <= n; ++k) {
        TTicketPunch &punch = check.Punches[k - 1];
        punch.Position = a.PunchMatch[size_t(k)];
        punch.State = a.PunchState[size_t(k)];
        punch.ControlNo = a.PunchControlNo[size_t(k)];
    }
    // Takes over the course codes as the check arranged them. A position counts as punched with
    // one hit or more, so repeated punches at a control make no difference. The second bound
    // protects the ticket's own array.
    for (int p = 1; p <= MaxCheckPositions && p < int(check.CourseCode.size()); ++p) {
        check.CourseCode[size_t(p)] = a.CourseCode[size_t(p)];
        check.Punched[size_t(p)] = a.PositionHits[size_t(p)] > 0;
    }
}

double RankListBestSplit(const quint8 *run, int position)
{
    return ClassBestSplit(GetU16(run, RunField::ClassId), position);
}

// The runs in the current stage of the class's first count competitors.
QList<qint32> RankListLeaders(const quint8 *run, int count)
{
    QList<qint32> runs;
    const QStringList ids = ClassLeadersText(GetU16(run, RunField::ClassId), count).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The loop loads other competitors' runs into the run buffer, while the ticket being built
    // still needs its own run there.
    TKeepBuffer keepRun(rkRun);
    for (const QString &id : ids) {
        bool ok = false;
        const int competitorId = id.toInt(&ok);
        // A competitor without a run in the current stage is left out, so the list may be shorter
        // than count.
        if (ok && competitorId > 0 && ReadDataBackCasEtaZav(CurrentStage, competitorId))
            runs << GetRecordId(rkRun);
    }
    return runs;
}

} // namespace

// --- templates

QString TicketTemplateFileName(int printerKind)
{
    // The index is the printer kind, so the order of the names is fixed; a kind outside 0 to 3
    // takes the nearest end.
    static const char *const names[] = {"Windows", "TMU200", "Citizen", "SPORTident"};
    return QStringLiteral("splits-ticket_%1.spf").arg(QLatin1String(names[qBound(0, printerKind, 3)]));
}

// Used when the printer kind has no readable template file. Rows and columns count from 1.
// SplitTimes grows downward from row 13 by as many lines as the run needs, so an element placed
// below it would overlap with the splits.
QString DefaultTicketTemplateText()
{
    return QStringLiteral(
        "<vesklabel version=\"1.0\" charsPerColumn=\"29\" chartOfsetYmm=\"0\" chartBarWidthmm=\"1\" "
        "chartBarFill=\"0\" navigationLevel=\"1\" leftSideOffsetMM=\"0\">"
        "    <field name=\"CompName\" row=\"3\" col=\"1\" bold=\"1\"/>"
        "    <field name=\"ClubName\" row=\"4\" col=\"1\"/>"
        "    <field name=\"ClubShort\" row=\"5\" col=\"1\"/>"
        "    <field name=\"CompNatCode\" row=\"5\" col=\"5\"/>"
        "    <field name=\"CompLicence\" row=\"5\" col=\"13\"/>"
        "    <text value=\"ID:\" row=\"5\" col=\"15\"/>"
        "    <field name=\"CompId\" row=\"5\" col=\"18\"/>"
        "    <field name=\"RunStartNo\" row=\"6\" col=\"18\"/>"
        "    <field name=\"RunClass\" row=\"7\" col=\"1\"/>"
        "    <field name=\"RunResult\" row=\"7\" col=\"12\"/>"
        "    <text value=\"SI-Card:\" row=\"9\" col=\"1\"/>"
        "    <field name=\"RunECardRented\" row=\"9\" col=\"19\"/>"
        "    <field name=\"RunECard\" row=\"9\" col=\"10\"/>"
        "    <text value=\"Check:\" row=\"10\" col=\"1\"/>"
        "    <field name=\"RunCheckTime\" row=\"10\" col=\"10\"/>"
        "    <text value=\"Start:\" row=\"11\" col=\"1\"/>"
        "    <field name=\"RunStartTime\" row=\"11\" col=\"10\"/>"
        "    <text value=\"___________________________\" row=\"12\" col=\"1\"/>"
        "    <field name=\"SplitTimes\" row=\"13\" col=\"1\"/>"
        "</vesklabel>");
}

namespace {

// A missing attribute arrives as empty text and therefore reads as false.
bool FlagValue(const QString &v)
{
    const QString t = v.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("yes") || t == QLatin1String("true");
}

// Reads the root attributes in their order; an attribute that is there but
// no number ends the reading, and it and the rest keep the default's values.
void ReadRootAttributes(const QXmlStreamAttributes &a, bool drawing, TTicketTemplate &t)
{
    const TTicketTemplate def;
    // Returns false only for an attribute that is present but no number. A missing one gives 0 and
    // lets the reading go on; where 0 lies outside the limits, as with charsPerColumn,
    // BoundRootAttributes then puts in the built-in value.
    auto number = [&](const char *name, double &out, bool integer) {
        const QString v = a.value(QLatin1String(name)).toString().trimmed();
        if (!a.hasAttribute(QLatin1String(name))) {
            out = 0;
            return true;
        }
        bool ok = false;
        out = integer ? v.toInt(&ok) : v.toDouble(&ok);
        return ok;
    };
    auto flag = [&](const char *name) { return FlagValue(a.value(QLatin1String(name)).toString()); };
    double v = 0;
    // The order decides what survives a bad value: with a chartBarWidthmm of "x" the column width
    // and the chart offset are taken, while the bar settings, the flags and countOfLeaders all
    // keep their defaults.
    if (!number("charsPerColumn", v, true))
        return;
    t.CharsPerColumn = int(v);
    if (drawing) {
        if (!number("chartOfsetYmm", v, false))
            return;
        t.ChartOffsetYmm = v;
        if (!number("chartBarWidthmm", v, false))
            return;
        t.ChartBarWidthMm = v;
        t.ChartBarFill = flag("chartBarFill");
        if (!number("leftSideOffsetMM", v, false))
            return;
        t.LeftSideOffsetMm = v;
    }
    t.NavigationLevel = flag("navigationLevel");
    t.LossesStats = flag("lossesStats");
    t.Copyright = flag("copyright");
    if (!number("countOfLeaders", v, true))
        return;
    t.CountOfLeaders = qMax(0, int(v));
    Q_UNUSED(def);
}

// Sizes from the template's file within sane limits: a typo such as a
// column of 290000000 characters would size the ticket's lines and bring
// the printing down. A value outside takes the built-in one, and the
// template's problems say so.
void BoundRootAttributes(bool drawing, TTicketTemplate &t)
{
    const TTicketTemplate def;
    const auto bound = [&t](const char *name, auto &value, double low, double high, auto fallback) {
        const double v = double(value);
        if (std::isfinite(v) && v >= low && v <= high)
            return;
        t.Problems << GetLangText(QStringLiteral("Šablona lístků: %1=%2 je mimo meze %3 až %4, použito %5"),
                                  QStringLiteral("Ticket template: %1=%2 is outside %3 to %4, %5 is used"))
                          .arg(QLatin1String(name), QString::number(v), QString::number(low), QString::number(high),
                               QString::number(double(fallback)));
        value = fallback;
    };
    bound("charsPerColumn", t.CharsPerColumn, 10, 255, def.CharsPerColumn);
    bound("countOfLeaders", t.CountOfLeaders, 0, 100, def.CountOfLeaders);
    if (drawing) {
        bound("chartOfsetYmm", t.ChartOffsetYmm, -100, 100, def.ChartOffsetYmm);
        bound("chartBarWidthmm", t.ChartBarWidthMm, 0, 20, def.ChartBarWidthMm);
        bound("leftSideOffsetMM", t.LeftSideOffsetMm, -100, 100, def.LeftSideOffsetMm);
    }
}

// The init bytes are decimal numbers 0 to 255; a list with anything else is
// not sent at all.
void CheckInitBytes(TTicketTemplate &t)
{
    // Numbers are separated by blanks, and repeated blanks are ignored. "27 300" is dropped as a
    // whole because of the 300, so the printer never receives half a command.
    for (const QString &piece : t.Init.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int byte = piece.toInt(&ok);
        if (ok && byte >= 0 && byte <= 255)
            continue;
        t.Problems << GetLangText(QStringLiteral("Šablona lístků: init obsahuje \"%1\", což není bajt 0 až 255; "
                                                 "nic z něj se neposílá"),
                                  QStringLiteral("Ticket template: init holds \"%1\", which is no byte 0 to 255; "
                                                 "none of it is sent"))
                          .arg(piece);
        t.Init.clear();
        return;
    }
}

// Missing or malformed numbers give 0, which later becomes row 1, column 1 or not bold.
int AttrInt(const QXmlStreamAttributes &a, const char *name)
{
    return a.value(QLatin1String(name)).toString().trimmed().toInt();
}

} // namespace

// Reads the root's attributes first and then only its direct children init, field and text, in
// file order, which is also the order in which they are laid out. With drawing false the chart
// attributes are neither read nor checked.
TTicketTemplate ParseTicketTemplate(const QString &text, bool drawing)
{
    TTicketTemplate t;
    QXmlStreamReader xml(text);
    // Entities from outside are never fetched; unresolved ones stay text.
    int depth = 0;
    // The first element is taken as the root whatever its name. Its column width has to be read
    // and bounded before any child, because the children's columns are checked against it.
    bool rootRead = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QXmlStreamAttributes a = xml.attributes();
            if (!rootRead) {
                rootRead = true;
                ReadRootAttributes(a, drawing, t);
                BoundRootAttributes(drawing, t);
                continue;
            }
            // Depth 1 is the root, so elements nested deeper than its direct children are ignored.
            if (depth != 2)
                continue;
            const QString tag = xml.name().toString();
            if (tag == QLatin1String("init")) {
                // readElementText also consumes the closing tag, so the loop never sees that end
                // element and the depth has to be lowered by hand.
                t.Init = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                --depth;
                continue;
            }
            if (tag != QLatin1String("field") && tag != QLatin1String("text"))
                continue;
            TTicketElement e;
            e.Tag = tag;
            e.Name = a.value(QLatin1String("name")).toString();
            e.Value = a.value(QLatin1String("value")).toString();
            e.Row = AttrInt(a, "row");
            e.Col = AttrInt(a, "col");
            // An element with a row or column out of range is moved to the first one instead of
            // being dropped, so it still shows on the ticket.
            if (e.Row > 100 || e.Row < 1)
                e.Row = 1;
            if (e.Col > t.CharsPerColumn || e.Col < 1)
                e.Col = 1;
            e.Bold = AttrInt(a, "bold") == 1;
            t.Elements.append(e);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Broken XML ends the loop but is not fatal: the elements read before the error are kept and
    // printed.
    if (xml.hasError())
        WriteLog(QStringLiteral("Ticket template: %1 at line %2").arg(xml.errorString()).arg(xml.lineNumber()), 0);
    CheckInitBytes(t);
    return t;
}

// The file is read anew on each call, so an edited template takes effect with the next sheet.
TTicketTemplate LoadTicketTemplate(int printerKind, bool drawing)
{
    QFile f(QDir(GetReportsFolder()).filePath(TicketTemplateFileName(printerKind)));
    if (f.open(QIODevice::ReadOnly))
        return ParseTicketTemplate(QString::fromUtf8(f.readAll()), drawing);
    return ParseTicketTemplate(DefaultTicketTemplateText(), drawing);
}

// --- small texts

QString LossText(double loss)
{
    // Written as a negated range so that a value that is not a number also gives empty text.
    // Exactly -50 and exactly 100 are already outside.
    if (!(loss > -50 && loss < 100))
        return {};
    const QChar sign = loss > 0 ? QLatin1Char('+') : loss < 0 ? QLatin1Char('-') : QLatin1Char(' ');
    return QStringLiteral(" ") + sign + RealToStrF(5, 2, std::fabs(loss));
}

// One dash stands for 10 percent, rounded, up to ten. From 100 percent on, the first characters
// turn into "=", one for each full 50: 70 gives seven dashes, 120 gives "==--------" and 600 gives
// ten "=". Below 5 percent the bar is empty.
QString LossBarText(int percent)
{
    const double p = percent;
    const int dashes = int(std::lround(qMin(p / 10, 10.0)));
    const int fifty = int(std::trunc(qMin(p / 50, 10.0)));
    QString bar(dashes, QLatin1Char('-'));
    if (fifty > 1)
        bar.replace(0, qMin(fifty, dashes), QString(qMin(fifty, dashes), QLatin1Char('=')));
    return bar;
}

QString OrdinalText(int n)
{
    switch (n) {
    case 1:
        return QString::number(n) + L("_1st", "st");
    case 2:
        return QString::number(n) + L("_2nd", "nd");
    case 3:
        return QString::number(n) + L("_3rd", "rd");
    default:
        return QString::number(n) + L("_4th", "th");
    }
}

// Scores 0 to 3 for the spread between the worst and the best leg and up to 3 more for the average
// loss without the worst leg's share. With smallest 10, biggest 100, sum 40 and 10 controls the
// spread of 90 gives 2, and 40 - 10 - 10 = 20 adds 1, so the text is "3  ***.. ".
QString NavigationRating(double smallest, double biggest, double sum, int controls)
{
    const double d = biggest - smallest;
    int score = 0;
    if (d >= 40 && d <= 79.999)
        score = 1;
    else if (d >= 80 && d <= 119.999)
        score = 2;
    else if (d >= 120)
        score = 3;
    if (d > 0 && controls > 0) {
        const double e = sum - biggest / controls - smallest;
        if (e >= 20 && e <= 39.99)
            score += 1;
        else if (e >= 40 && e <= 59.999)
            score += 2;
        else if (e >= 60)
            score += 3;
    }
    static const char *const ratings[] = {"5  ***** ", "5  ***** ", "4  ****. ", "3  ***.. ", "2  **... ", "1  *.... ",
                                          "1  *.... "};
    // Scores 0 and 1 share the best rating, and 5 and 6 the worst.
    return QLatin1String(ratings[qBound(0, score, 6)]);
}

// Shifts a fixed time by the stage's zero time, in hundredths of a second with 6000 to the minute.
// With zero time 10:00, 600 minutes are taken off and 1019.26 becomes 419.26.
double NoFinishMarkerTime(int zeroHour, int zeroMinute)
{
    return HundredthsToTime(TimeToHundredths(1019.26) - (zeroHour * 60 + zeroMinute) * 6000);
}

// finishSheet reads exactly five entries by index, so the list must keep that length even when one
// of them is empty.
QStringList TicketFooterTexts()
{
    const QDate d = StageDate(qBound(1, CurrentStage, 10));
    return {EventName(),
            DateWordsToStr(quint16(d.day()), quint16(d.month()), quint16(d.year())) + QStringLiteral("  ") +
                L("Výsledky na", "Results on") + QStringLiteral(" http://"),
            VeskConfig.WWWResults,
            ProductName + QLatin1Char(' ') + VersionText,
            GetHomePageUrl(true)};
}

// --- the loaded run

bool LoadTicketRun(qint32 runId)
{
    // Loads the run, its related records and its course into the global buffers. It returns false
    // when the run is missing or deleted. CurrentStage is moved to the run's stage, and restoring
    // it is left to the caller, as RunPrint does.
    if (runId <= 0 || !LoadRunByNo(runId, false, false) || IsRecordDeleted(rkRun))
        return false;
    const int stage = RunStage();
    if (stage >= 1 && stage <= 10)
        CurrentStage = stage;
    // The first load served to learn the stage; this one and the course load below run with
    // CurrentStage already set to it.
    LoadRunByNo(runId, true, true);
    // The buffers are reused from ticket to ticket, so one without a record is cleared; otherwise
    // the previous runner's club or team would appear on this ticket.
    const int clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
    if (clubId <= 0 || !LoadRecordInPlace(rkClub, clubId))
        ClearRecord(rkClub);
    const int teamId = GetU16(RunBuf, RunField::TeamId);
    if (teamId <= 0 || !LoadRecordInPlace(rkTeam, teamId))
        ClearRecord(rkTeam);
    const int classId = GetU16(RunBuf, RunField::ClassId);
    // A relay leg's course depends on the team number and the leg, which is why the team record
    // has to be loaded before this.
    if (teamId > 0)
        LoadCurrentCourse(1, false, classId, GetI32(TeamBuf, TeamField::TeamNo), GetU8(RunBuf, RunField::Leg), 0, 0, false);
    else
        LoadCurrentCourse(0, false, classId, 0, 0, 0, 0, false);
    // The course load may have moved the class buffer.
    if (classId <= 0 || !LoadRecordInPlace(rkClass, classId))
        ClearRecord(rkClass);
    return true;
}

// Builds the split table of the loaded run as lines joined with "|", which LayOutTicket splits
// again. percent is filled by line: entry 1 belongs to the first punch and the entry after the
// last punch to the finish, while entry 0 stays unused. With old set, all lines are shaped for 29
// columns and the block ends after the missing controls.
QString SplitTimesBlock(bool drawing, const TTicketTemplate &tpl, QVector<int> &percent, bool old)
{
    const int stage = CurrentStage;
    const qint32 runId = RunId();
    const bool individual = !IsRelayRun();
    const bool freeCourse = CurrentCourse.FreeOrderCourse;
    const double start = PackedReal(RunBuf, RunField::StartTime);
    percent = QVector<int>(MaxTicketPunches + 2, 0);
    TLossStats stats;
    // At least 1, because each percentage is divided by it for the average.
    const int controls = qMax(1, int(CurrentCourse.Controls));

    TTicketCheck check;
    const qint32 cardNo = GetI32(RunBuf, RunField::CardNo);
    const int cardUse = GetU8(RunBuf, RunField::CardUse);
    {
        TKeepBuffer keep(rkPunch);
        // Punches are numbered from 1 without gaps, so the first number that does not load ends
        // the card. A run without a card number gets no punches at all.
        for (int n = 1; n <= MaxTicketPunches && cardNo > 0; ++n) {
            if (!LoadPunch(stage, cardNo, cardUse, n))
                break;
            TTicketPunch p;
            p.Code = GetU16(PunchBuf, PunchField::ControlCode);
            p.Time = PackedReal(PunchBuf, PunchField::Time);
            check.Punches.append(p);
        }
    }
    (g_hooks.CheckPunches ? g_hooks.CheckPunches : RankListTicketPunchCheck)(check, individual);

    // Returns the loss against the class's best split and collects the statistics on the way, so
    // it must run once per leg. A leg of 2.30 against a best of 2.00 returns 0.30 and records 25
    // percent, which adds 2.5 to Sum with 10 controls. Without a leg time or a best split it
    // returns 0 and records nothing.
    auto legLoss = [&](int position, int index, double leg, int state) {
        if (!individual || leg == 0)
            return 0.0;
        const double best = (g_hooks.ClassBestSplit ? g_hooks.ClassBestSplit : RankListBestSplit)(RunBuf, position);
        if (best <= 0)
            return 0.0;
        const double loss = SubtractTimes(leg, best);
        // The old layout keeps only losses it shows.
        if (old && !(loss > -50 && loss < 100))
            return loss;
        if (state == 0) {
            const int p = PercentOf(leg, best);
            if (index >= 0 && index < percent.size())
                percent[index] = p;
            stats.Smallest = qMin(stats.Smallest, double(p));
            stats.Biggest = qMax(stats.Biggest, double(p));
            stats.Sum += double(p) / controls;
        }
        stats.Total = AddTimes(stats.Total, loss);
        return loss;
    };

    QStringList out;
    // A previous time of 0 that counts as valid makes the first leg run from the start.
    double previous = 0;
    bool previousValid = true;
    for (int i = 0; i < check.Punches.size(); ++i) {
        const TTicketPunch &p = check.Punches[i];
        QString mark = QStringLiteral("  ");
        if (p.State == 1)
            mark = QStringLiteral("x ");
        else if (p.State == 2)
            mark = freeCourse ? QStringLiteral("  ") : QStringLiteral("* ");
        else if (p.State == 3)
            mark = CurrentCourse.HasFreeOrder ? QStringLiteral("x ") : QStringLiteral("  ");
        const double rel = FromStart(p.Time, start);
        // With times 3.10 and 7.45 the leg is 4.35. A punch without a time leaves both its own leg
        // and the following one blank, as neither has two known ends.
        const double leg = rel != 0 && previousValid ? SubtractTimes(rel, previous) : 0;
        QString line = (p.Position > 0 ? QString::number(p.Position).rightJustified(2) : QStringLiteral("  ")) + mark +
                       QString::number(p.ControlNo).rightJustified(3) + QLatin1Char(' ') + RealTimeOrBlankText(rel) +
                       RealTimeOrBlankText(leg);
        // The loss is taken from the stored split of the course position, not from the leg just
        // printed: that leg runs from the previous punch on the card, which may be an extra one.
        if (individual && !freeCourse && p.Position > 0 && (p.State == 0 || old)) {
            TKeepBuffer keep(rkSplit);
            if (LoadSplit(stage, runId, p.Position)) {
                const double splitLeg = PackedReal(SplitBuf, SplitField::SplitTime);
                const double loss = legLoss(p.Position, i + 1, splitLeg, p.State);
                line += LossText(loss);
                // The text bar is for printers without drawing; on drawn tickets the same
                // percentages reach the drawer through the sheet's Bars.
                if (!drawing && !old && percent[i + 1] > 0)
                    line += QLatin1Char(' ') + LossBarText(percent[i + 1]);
            }
        }
        out << line;
        previous = rel;
        previousValid = rel != 0;
    }

    // Finish line.
    QString finishLine = PadRight(L("Cíl", "Finish") + QLatin1Char(':'), 8);
    const TPackedTime finish = ReadPackedTime(RunBuf, RunField::FinishTime);
    const double marker = NoFinishMarkerTime(StageZeroHour(stage), StageZeroMinute(stage));
    // Both times are compared in whole hundredths, since equal times held as floating-point
    // numbers may differ in their last digits.
    if (ReadFinishFromCardSetting() && !IsNoTime(finish) &&
        TimeToHundredths(PackedTimeToReal(finish)) == TimeToHundredths(marker)) {
        finishLine += L("Chybí", "Missing");
    } else {
        const double rel = FromStart(PackedReal(RunBuf, RunField::FinishTime), start);
        const double leg = rel != 0 && previousValid ? SubtractTimes(rel, previous) : 0;
        finishLine += RealTimeOrBlankText(rel) + RealTimeOrBlankText(leg);
        // The finish leg is looked up as the position after the last control, and it is compared
        // only when the run has no mistakes.
        if (individual && GetI16(RunBuf, RunField::Mistakes) == 0 && !freeCourse)
            finishLine += LossText(legLoss(int(CurrentCourse.Controls) + 1, int(check.Punches.size()) + 1, leg, 0));
    }
    if (old) {
        // A label of 8 and 21 more characters make up the 29 columns of the old layout.
        out << finishLine.left(8) + PadRightCut(finishLine.mid(8), 21);
    } else {
        out << finishLine;
        out << QString(qMax(0, tpl.CharsPerColumn), QLatin1Char('_'));
    }

    // Place line.
    int place = 0, count = 0;
    if (individual) {
        PlaceInClass(RunBuf, place, count);
        // From this value on, the minutes of the run time hold a result state, so its text is
        // printed in place of a place in the class.
        if (RunTimeMinutes() >= FirstResultState) {
            out << PadRight(RunResultText(RunBuf, ClassBuf, stage, false), 21);
        } else if (place > 0) {
            // "%s place out of %s" with the ordinal and the class size.
            QString fmt = L("%s místo z %s", "%s place out of %s");
            // The second search runs after the first replacement, so it finds the placeholder for
            // the class size. A translation with fewer placeholders is printed without the missing
            // number.
            const int first = int(fmt.indexOf(QLatin1String("%s")));
            if (first >= 0)
                fmt.replace(first, 2, OrdinalText(place));
            const int second = int(fmt.indexOf(QLatin1String("%s")));
            if (second >= 0)
                fmt.replace(second, 2, QString::number(count));
            QString line = PadRight(fmt + QLatin1Char(' '), 21);
            if (GetI16(RunBuf, RunField::Mistakes) == 0 && !freeCourse)
                line += QLatin1Char('+') + RealToStrF(5, 2, stats.Total);
            out << line;
        } else {
            // An empty place still takes its line, so the lines that follow do not move up.
            out << Spaces(21);
        }
    } else {
        out << QString();
    }

    if (old) {
        out.last() = PadRightCut(out.last(), 29);
        AppendMissingLines(out, check, individual, true);
        return out.join(QLatin1Char('|'));
    }

    // Leaders.
    if (tpl.CountOfLeaders > 0) {
        const QList<qint32> leaders = (g_hooks.ClassLeaders ? g_hooks.ClassLeaders : RankListLeaders)(RunBuf, tpl.CountOfLeaders);
        // The leaders' runs and competitors pass through the same buffers as the ticket's own, and
        // the conditions after this block read the ticket's run again.
        TKeepBuffer keepRun(rkRun);
        TKeepBuffer keepComp(rkCompetitor);
        int pos = 0;
        for (qint32 id : leaders) {
            // Stops at the requested number even if a hook returns more, and a run that does not
            // load ends the list.
            if (++pos > tpl.CountOfLeaders || !LoadRunByNo(id, true, false))
                break;
            const QString text = QString::number(pos).rightJustified(2) + QLatin1Char(' ') +
                                 RunResultText(RunBuf, ClassBuf, stage, false) + QLatin1Char(' ') +
                                 GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
            out << PadRightCut(text, 27);
        }
    }

    if (!drawing && !freeCourse) {
        const QString loss = L("ztráta", "loss");
        out << Spaces(27 - int(loss.size())) + QStringLiteral("\"-\" ... 10% ") + loss;
        out << Spaces(27 - int(loss.size())) + QStringLiteral("\"=\" ... 50% ") + loss;
    }

    if (RunTimeMinutes() < FirstResultState && individual && !freeCourse) {
        QString piece;
        if (tpl.LossesStats) {
            const QStringList labels = {L("Nejmenší ztráta", "The smallest loss"), L("Průměrná ztráta", "Average loss"),
                                        L("Největší ztráta", "The biggest loss")};
            const double values[] = {stats.Smallest, stats.Sum, stats.Biggest};
            int width = 0;
            for (const QString &l : labels)
                width = qMax(width, int(l.size()));
            QStringList lines;
            for (int k = 0; k < 3; ++k)
                lines << PadRight(labels[k], width) + QStringLiteral(": +") + RealToStrF(3, 0, values[k]) +
                             QLatin1Char('%');
            piece = lines.join(QLatin1Char('|'));
        }
        // The rating appears only for a placed run in a class of at least two, since otherwise
        // there is nothing to compare with.
        if (place > 0 && count > 1 && tpl.NavigationLevel)
            piece += QLatin1Char('|') + L("Navigace", "Navigation") + QStringLiteral(": ") +
                     NavigationRating(stats.Smallest, stats.Biggest, stats.Sum, controls);
        // An empty piece still gives one blank line, and without the loss statistics the leading
        // separator leaves a blank line before the rating.
        out << piece.split(QLatin1Char('|'));
    }

    AppendMissingLines(out, check, individual, false);
    if (tpl.Copyright)
        out << QStringLiteral("-") + ProductTitle;
    return out.join(QLatin1Char('|'));
}

// Gives the text of one template field from the loaded buffers. Names are case-sensitive, and an
// unknown one prints "WrongItem", so a mistyped template shows on the ticket itself.
QString TicketFieldValue(const QString &name, bool drawing, const TTicketTemplate &tpl, QVector<int> *percent)
{
    const int stage = CurrentStage;
    auto packed = [](int off) { return PackedTimeToText(ReadPackedTime(RunBuf, off)); };
    if (name == QLatin1String("CompId"))
        return QString::number(GetU16(CompetitorBuf, CompetitorField::Id));
    if (name == QLatin1String("CompName"))
        return GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
    if (name == QLatin1String("CompNatCode"))
        return GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed();
    if (name == QLatin1String("CompLicence"))
        return LicenceCodeToLetter(GetI32(CompetitorBuf, CompetitorField::Licence));
    if (name == QLatin1String("CompWRE"))
        return GetText(CompetitorBuf, CompetitorField::Iof, 10).trimmed();
    if (name == QLatin1String("CompUser"))
        return GetText(CompetitorBuf, CompetitorField::User1, 10).trimmed();
    if (name == QLatin1String("CompRankPoints")) {
        double points = 0;
        // The record is a plain byte buffer, so the value is copied out instead of being read
        // through a cast pointer that might not be aligned.
        std::memcpy(&points, CompetitorBuf + CompetitorField::RankPoints, sizeof points);
        return std::isfinite(points) ? QString::number(points, 'f', 0) : QString();
    }
    if (name == QLatin1String("CompRankPlace"))
        return QString::number(GetU16(CompetitorBuf, CompetitorField::Ranking));
    if (name == QLatin1String("ClubShort"))
        return GetText(ClubBuf, ClubField::ShortName, 10).trimmed();
    if (name == QLatin1String("ClubName"))
        return GetText(ClubBuf, ClubField::Name, 40).trimmed();
    if (name == QLatin1String("ClubCountry"))
        return GetText(ClubBuf, ClubField::Country, 3).trimmed();
    if (name == QLatin1String("RunClass"))
        return GetText(ClassBuf, ClassField::Name, 30).trimmed();
    if (name == QLatin1String("RunCourse"))
        return CurrentCourse.Name.trimmed();
    if (name == QLatin1String("RunECard"))
        return QString::number(GetI32(RunBuf, RunField::CardNo));
    if (name == QLatin1String("RunECardRented"))
        return GetU8(RunBuf, RunField::CardLent) ? L("Vrátit čip", "Return card") : QString();
    if (name == QLatin1String("RunStartTime"))
        return packed(RunField::StartTime);
    if (name == QLatin1String("RunFinishTime"))
        return packed(RunField::FinishTime);
    if (name == QLatin1String("RunCheckTime"))
        return packed(RunField::CheckTime);
    if (name == QLatin1String("RunStartNo"))
        return IsRelayRun() ? TeamLeg() : CompetitorStartNoText();
    if (name == QLatin1String("RunResult"))
        return RunResultText(RunBuf, ClassBuf, stage, false);
    if (name == QLatin1String("RunResultTotal")) {
        // A total makes sense from the second stage of an event of kind 0 or from the second leg
        // of a relay; before that it would repeat the run's own result.
        const bool total = (stage > 1 && GetU8(EventBuf, EventField::EventKind) == 0) ||
                           (IsRelayRun() && GetU8(RunBuf, RunField::Leg) > 1);
        return total ? L("Celkem", "Total") + QStringLiteral(": ") + RunResultText(RunBuf, ClassBuf, stage, true)
                     : QString();
    }
    if (name == QLatin1String("RunPlace")) {
        // The place the class rank list gives now; the stored field is a
        // result state or 32000 until the results are computed.
        int place = 0, count = 0;
        if (!IsRelayRun() && RunTimeMinutes() < FirstResultState)
            PlaceInClass(RunBuf, place, count);
        return place > 0 ? QString::number(place) : StoredPlaceText(GetI32(RunBuf, RunField::Place));
    }
    if (name == QLatin1String("RunPlaceTotal"))
        return StoredPlaceText(GetI32(RunBuf, RunField::TotalPlace));
    if (name == QLatin1String("SplitTimes")) {
        QVector<int> scratch;
        // A caller that does not need the percentages may pass null; they then go to a local list.
        return SplitTimesBlock(drawing, tpl, percent ? *percent : scratch);
    }
    return QStringLiteral("WrongItem");
}

// Places one ticket on the sheet, where r is its position from left to right, counted from 1.
// Elements with empty text are skipped, so they do not blank out what an earlier element wrote.
void LayOutTicket(TTicketSheet &sheet, int r, bool drawing)
{
    const TTicketTemplate &tpl = sheet.Template;
    for (const TTicketElement &e : tpl.Elements) {
        const bool splits = e.Tag == QLatin1String("field") && e.Name == QLatin1String("SplitTimes");
        if (splits && !TicketSplitTimes())
            continue;
        QVector<int> percent;
        const QString text = e.Tag == QLatin1String("field") ? TicketFieldValue(e.Name, drawing, tpl, &percent) : e.Value;
        if (text.isEmpty())
            continue;
        const QStringList parts = splits ? text.split(QLatin1Char('|')) : QStringList{text};
        // The second ticket with 29 columns puts an element of column 10 at 29 + 10 = 39.
        const int c = (r - 1) * tpl.CharsPerColumn + e.Col;
        for (int i = 0; i < parts.size(); ++i) {
            PutAt(sheet.Lines, e.Row + i, c, parts[i]);
            if (drawing)
                sheet.Texts.append({e.Row + i, c, parts[i], e.Bold});
        }
        // The marks use the column within the ticket without the offset for r; RunPrint comes here
        // without drawing only for roll printers, where r is 1. The closing mark stands just
        // behind the last character.
        if (!drawing && e.Bold) {
            sheet.BoldMarks << QStringLiteral("%1|%2|<b>").arg(e.Row).arg(e.Col)
                            << QStringLiteral("%1|%2|</b>").arg(e.Row).arg(e.Col + text.size());
        }
        // Entry 1 of percent belongs to the line at e.Row, because the punches start on the
        // block's first line.
        if (splits && drawing)
            sheet.Bars.append({r, e.Row, percent});
    }
}

namespace {

// The copy is kept only while the marker file is there.
void CopyToCardFile(const QStringList &lines)
{
    if (!EpunchMarkerExists(QStringLiteral("vesk.dpr")))
        return;
    AppendLinesBestEffort(EventBasePath + QStringLiteral(".card"), lines);
}

// What is wrong with the template goes to the status line and, once for
// each text, to the log: the tickets print unattended at the finish.
void ReportTemplateProblems(const TTicketTemplate &t)
{
    static QString reported;
    if (t.Problems.isEmpty())
        return;
    const QString text = t.Problems.join(QStringLiteral("; "));
    SetApplicationHint(text);
    if (text == reported)
        return;
    reported = text;
    WriteLog(text, 0);
}

// Runs one print of the channel's buffer. old chooses the layout.
void RunPrint(int channel, bool old)
{
    if (g_printing)
        return;
    g_printing = true;
    const int c = Ch(channel);
    const int savedStage = CurrentStage;
    // Each loaded ticket may move CurrentStage, so the guard puts it back and frees the print lock
    // on every way out, including the early return after a drawer error.
    TScopeGuard restore([&] {
        CurrentStage = savedStage;
        g_printing = false;
    });
    TicketPortReady = true;
    const int kind = TicketPrinterKindSetting();
    // In self-test mode the old layout is built for a system printer without being drawn, so it
    // needs no drawer.
    const bool drawing = kind == tpkSystem && !(old && SelfTestMode);
    // The print works on this snapshot. Tickets queued meanwhile stand behind these lines, and
    // DropPrintedLines removes only as many from the front as were consumed.
    const QStringList waiting = BufferLines(c);

    auto newSheet = [&] {
        TTicketSheet sheet;
        sheet.Old = old;
        sheet.Logo = TicketPrintLogo;
        sheet.Template = old ? TTicketTemplate{} : LoadTicketTemplate(kind, drawing);
        if (old)
            sheet.Template.CharsPerColumn = 29;
        ReportTemplateProblems(sheet.Template);
        return sheet;
    };
    // Adds the ticket of line k; false when its run is gone.
    auto addTicket = [&](TTicketSheet &sheet, int k) {
        const qint32 id = RunIdOf(waiting[k]);
        // A skipped line still counts as consumed once the print gets past it, so a deleted run
        // does not block the buffer.
        if (id == 0 || !LoadTicketRun(id)) {
            WriteLog(QStringLiteral("Ticket of run %1 skipped: no such run").arg(waiting[k]), 0);
            return false;
        }
        ++sheet.Tickets;
        if (old)
            BuildOldTicket(sheet, sheet.Tickets, OldTicketVariant());
        else
            LayOutTicket(sheet, sheet.Tickets, drawing);
        return true;
    };
    auto finishSheet = [&](TTicketSheet &sheet) {
        // The footer has to show the stage the user has selected, not that of the last ticket
        // loaded.
        CurrentStage = savedStage;
        sheet.Footers = TicketFooterTexts();
        if (old) {
            // The fixed length is longer when split times are printed; shorter sheets are filled
            // up with blank lines.
            sheet.OldPrintedLines = TicketSplitTimes() ? 62 : 18;
            while (sheet.Lines.size() < sheet.OldPrintedLines)
                sheet.Lines.append(QString());
            return;
        }
        const int cpc = sheet.Template.CharsPerColumn;
        sheet.Lines.append(QString());
        for (int j = 0; j < 5; ++j) {
            const int row = int(sheet.Lines.size()) + 1;
            for (int r = 1; r <= qMax(1, sheet.Tickets); ++r)
                PutAt(sheet.Lines, row, (r - 1) * cpc + 1, sheet.Footers[j]);
            if (sheet.Lines.size() < row)
                sheet.Lines.append(QString());
        }
        // The separators come last so that they also run through the footer lines. Each takes the
        // last column of the ticket to its left, for example column 29 between the first two
        // tickets of 29 columns, and overwrites a character there.
        for (int r = 2; r <= sheet.Tickets; ++r) {
            for (int row = 1; row <= sheet.Lines.size(); ++row)
                PutAt(sheet.Lines, row, (r - 1) * cpc, QStringLiteral("|"));
        }
    };
    auto portLines = [](const TTicketSheet &sheet) {
        QStringList lines;
        for (int q = 0; q < sheet.OldPrintedLines && q < sheet.Lines.size(); ++q) {
            // Blank lines are kept in the first 22, which holds the head of the ticket in place,
            // and dropped after them, so unused split lines take no paper.
            if (q < 22 || !sheet.Lines[q].trimmed().isEmpty())
                lines << sheet.Lines[q];
        }
        return lines;
    };

    int consumed = 0;
    if (kind != tpkSystem) {
        // A roll printer takes one ticket per batch, in column 1 with its footer.
        while (consumed < waiting.size()) {
            TTicketSheet sheet = newSheet();
            int k = consumed;
            // Passes over runs that no longer exist. If the first waiting line is gone and the
            // second prints, k is 1 and consumed becomes 2, which drops both.
            while (k < waiting.size() && !addTicket(sheet, k))
                ++k;
            if (sheet.Tickets == 0) {
                // None of the remaining lines has a run, so all of them are dropped.
                consumed = int(waiting.size());
                break;
            }
            finishSheet(sheet);
            g_lastSheet = sheet;
            const bool sent = old ? SendOldTicketLines(c, portLines(sheet), sheet.Footers)
                                  : SendTicketLines(c, sheet.Lines, sheet.BoldMarks, sheet.Template.Init);
            if (!sent) {
                // The printer refused or its port failed: the ticket waits for
                // the next print. The user who declined to wait knows that.
                const QString error = TicketPortError(c);
                if (!error.isEmpty() && !std::exchange(g_portFailureShown[c], true))
                    MyMessageDlg(QString(),
                                 FormatPercentS(L("Lístky se nepodařilo vytisknout na tiskárně %s: %s. Zůstávají v bufferu tisku.",
                                                  "Tickets could not be printed on the printer %s: %s. They stay in the print buffer."),
                                                {TicketPortDeviceName(c), error}),
                                 mtError, mbOK);
                // Tickets printed before the failure are dropped below, while this one and those
                // after it stay in their order.
                break;
            }
            g_portFailureShown[c] = false;
            CopyToCardFile(old ? portLines(sheet) : sheet.Lines);
            consumed = k + 1;
        }
    } else {
        // Sheets of at most a batch each: tickets kept by a failed print
        // come out with the next one, each sheet on its own page.
        const int perSheet = qMax(1, TicketsPerPage());
        QList<TTicketSheet> sheets;
        TTicketSheet sheet = newSheet();
        for (int k = 0; k < waiting.size(); ++k) {
            if (addTicket(sheet, k) && sheet.Tickets == perSheet) {
                finishSheet(sheet);
                sheets << sheet;
                sheet = newSheet();
            }
        }
        // Even with no printable ticket one sheet is made, carrying the footer only, so the list
        // is never empty when its last element is taken below.
        if (sheet.Tickets > 0 || sheets.isEmpty()) {
            finishSheet(sheet);
            sheets << sheet;
        }
        g_lastSheet = sheets.last();
        QString error;
        if (drawing && !g_drawer)
            error = L("tiskárna není připravena", "the printer is not set up");
        if (drawing && g_drawer) {
            if (!g_batchFlag)
                g_drawer->BeginJob();
            error = g_drawer->JobError();
            // Drawing stops at the first error, as later pages would go to a job that has already
            // failed.
            for (int i = 0; i < sheets.size() && error.isEmpty(); ++i) {
                if (i > 0)
                    g_drawer->NewPage();
                g_drawer->DrawSheet(sheets[i]);
                error = g_drawer->JobError();
            }
            if (g_batchFlag == 1) {
                g_drawer->NewPage();
            } else if (!g_batchFlag) {
                g_drawer->EndJob();
                // Closing the job can fail as well, so the error is read once more before the
                // tickets are dropped from the buffer.
                if (error.isEmpty())
                    error = g_drawer->JobError();
            }
        }
        if (!error.isEmpty()) {
            // Nothing is lost: the tickets wait in the buffer for the next print.
            TicketBufferCount[c] = int(BufferLines(c).size());
            if (!g_batchFlag || !g_batchFailureShown)
                MyMessageDlg(QString(),
                             FormatPercentS(L("Lístky se nepodařilo vytisknout na tiskárně %s: %s. Zůstávají v bufferu tisku.",
                                              "Tickets could not be printed on the printer %s: %s. They stay in the print buffer."),
                                            {g_drawer ? g_drawer->PrinterName() : QString(), error}),
                             mtError, mbOK);
            // Within a batch the message appears once and EndTicketBatch resets it; outside a
            // batch each failed print reports itself.
            g_batchFailureShown = g_batchFlag != 0;
            // Returns before any line is dropped: the job counts as a whole, so tickets of sheets
            // already drawn stay queued too.
            return;
        }
        for (const TTicketSheet &printed : sheets)
            CopyToCardFile(old ? portLines(printed) : printed.Lines);
        consumed = int(waiting.size());
    }
    DropPrintedLines(c, consumed);
}

} // namespace

void PrintTicketsFromTemplate(int channel) { RunPrint(channel, false); }
void PrintOldTickets(int channel) { RunPrint(channel, true); }

// Asks for a range of club short names and, in LAN mode, for a lane, then queues a ticket for each
// matching run of the current stage. Cancelling or leaving any answer empty ends it before
// anything is queued.
void PrintPreliminaryResultsByClub()
{
    QString from = QStringLiteral("AAA");
    if (!MyInputQuery(L("Od oddílu", "From club"), L("Řádek", "Row"), from) || from.isEmpty())
        return;
    QString to = QStringLiteral("ZZZ");
    if (!MyInputQuery(L("Do oddílu", "To club"), L("Řádek", "Row"), to) || to.isEmpty())
        return;
    int channel = 1;
    if (LanMode) {
        QString lane = QStringLiteral("1");
        if (!MyInputQuery(L("Dráha", "Lane"), L("Dráha", "Lane"), lane) || lane.isEmpty())
            return;
        // Input that is no number reads as lane 0 and therefore prints on channel 1.
        channel = TicketChannelForLane(lane.trimmed().toInt());
    }
    SetTicketPortActive(channel, true);
    // Declared right after the port is switched on, so that it is switched off again however the
    // function ends.
    TScopeGuard closePort([&] { SetTicketPortActive(channel, false); });
    ProgressStart(L("Přepočítávám výsledky...", "Recalculating results..."), RecordCount(rkFinishQueue));
    TProgressGuard progress;
    // Runs of the current stage with a time or a status, by club short name.
    QList<QPair<QString, qint32>> runs;
    {
        // The scan loads runs, competitors and clubs in turn, so the records the program had
        // loaded are kept aside for its duration.
        TKeepBuffer keepRun(rkRun);
        TKeepBuffer keepComp(rkCompetitor);
        TKeepBuffer keepClub(rkClub);
        const qint32 n = RecordCount(rkRun);
        for (qint32 id = 1; id <= n; ++id) {
            if (!LoadRecordInPlace(rkRun, id) || IsRecordDeleted(rkRun))
                continue;
            if (GetU16(RunBuf, RunField::Stage) != CurrentStage || RunTimeMinutes() >= NoTimeMinutes)
                continue;
            const int compId = GetU16(RunBuf, RunField::CompetitorId);
            if (compId <= 0 || !LoadRecordInPlace(rkCompetitor, compId))
                continue;
            const int clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
            if (clubId <= 0 || !LoadRecordInPlace(rkClub, clubId))
                continue;
            const QString shortName = GetText(ClubBuf, ClubField::ShortName, 10).trimmed();
            // Both ends belong to the range. QString compares by character code, so lower-case and
            // accented capital letters come after "Z" and fall outside the default end "ZZZ".
            if (shortName >= from && shortName <= to)
                runs.append({shortName, id});
        }
    }
    // The stable sort leaves runs of the same club in the order of their records.
    std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    int step = 0;
    for (const auto &run : runs) {
        // Forced, since the user asked for these tickets even if automatic ones are switched off,
        // and without flushing, so that pages fill up.
        PrintTicketBuffered(channel, run.second, true, false);
        ProgressStep(++step);
    }
    // Prints the last, partly filled page: with an empty buffer at first, 10 runs and four tickets
    // per page, two pages came out in the loop and the remaining two tickets come out here.
    PrintTicket(channel);
}

} // namespace vesk
