/*
 * Runs a finish lane: it picks the lane number, takes card lines from two readers in turn, stores
 * each card against a run and passes the result to the ticket, the views, the server and the logs.
 * Tick fetches a line and ServeCard does the work for it; both lean on the finish queue rows given
 * to the desk. Operators can also set a status by hand, reassign a queue row, or bring in finish
 * times from external files. Much of the data travels through shared record buffers such as RunBuf
 * and FinishQueueBuf, so a record is loaded again after calls that may have moved them.
 */
#include "epunch/FinishDesk.h"

#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/FinishTable.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/FinishQueueFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/CardLog.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/Tickets.h"
#include "foundation/AppConfig.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/DebugLog.h"
#include "foundation/Desktop.h"
#include "foundation/FileUtils.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/WholeFiles.h"
#include "platform/IniFile.h"
#include "results/RunResult.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTcpSocket>
#include <cmath>

namespace vesk {

// 0 until FinishWindowLane has passed all its questions; a cancelled attempt leaves the earlier
// value.
int FinishLane = 0;

namespace {

namespace F = FinishQueueField;
namespace R = RunField;
using tablesupport::GetTime;


QString IniOption(const QString &key)
{
    return IniFile(UserIniPath()).ReadString(QStringLiteral("Options"), key, QString());
}

double TimeField(const QString &text)
{
    TPackedTime p;
    TextToPackedTime(text.trimmed(), p);
    return PackedTimeToReal(p);
}

} // namespace

// Returns the lane, or 0 when the window must not open: it is open already, the user declines or
// cancels, or the number is unusable. Outside LanMode nothing is asked about the lane and it is 1.
int FinishWindowLane(bool finishQueueOpen)
{
    if (finishQueueOpen) {
        MyMessageDlg(QString(), L("Okno cílové fronty je již otevřeno", "Finish queue window is already opened"),
                     mtWarning, mbOK);
        return 0;
    }
    {
        // The enclosing block ends this object's life with the class scan, before the lane
        // questions begin.
        TKeepBuffer keep(rkClass);
        const qint32 last = MaxRecordNo(rkClass);
        for (qint32 n = 1; n <= last; ++n) {
            if (!LoadRecordInPlace(rkClass, n) || IsRecordDeleted(rkClass))
                continue;
            if (ClassBuf[ClassField::StartTimesDrawn(CurrentStage)] != 0)
                continue;
            const QString name = GetText(ClassBuf, ClassField::Name, 30).trimmed();
            if (MyMessageDlg(QString(),
                             FormatPercentS(L("Ve kategorii %s nebyly přiděleny startovní časy. Pokračovat?",
                                              "No start times has been assign in the class %s. Continue?"),
                                            {name}),
                             mtWarning, TMsgDlgButtons(mbYes | mbNo))
                != mrYes)
                return 0;
            // One confirmed class is enough; further classes without drawn times are not asked
            // about.
            break;
        }
    }
    QString lane = QStringLiteral("1");
    if (LanMode) {
        if (!MyInputQuery(L("Číslo dráhy (vyčítací jednotky SI)", "Lane number (SI readout station)"),
                          L("Číslo", "Number"), lane))
            return 0;
        bool ok = false;
        // A decimal comma is accepted like a point. The value is rounded further down, so "2,4"
        // gives lane 2, while "0.4" rounds to 0 and is refused.
        const double value = lane.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            return 0;
        if (value > 1
            && MyMessageDlg(QString(),
                            L("Více než jedna cílová dráha způsobí mnohem delší čtení e-průkazů. Pokračovat?",
                              "More than one finish lane will cause much more longer e-card reading time. Continue?"),
                            mtWarning, TMsgDlgButtons(mbYes | mbNo))
                   != mrYes)
            return 0;
    }
    bool ok = false;
    const double value = lane.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    const int rounded = ok ? int(std::lround(value)) : 0;
    if (rounded < 1)
        return 0;
    FinishLane = rounded;
    return rounded;
}

// Maps the status codes of the manual commands to stored run statuses. Any other code gives 0,
// which SetRunStatus passes on as the status.
int ManualStatusValue(int code)
{
    switch (code) {
    case StatusDisq: return rsMispunch;
    case StatusDnf: return rsDidNotFinish;
    case StatusAverage: return rsAverage;
    case StatusDns: return rsNoTime;
    default: return 0;
    }
}

// Stores the typed fields and status in the run, recomputes the result where a punching system is
// in use, then writes the change journal and the finish log. An unknown run id stops it before
// anything is written. False can also come after the run has been stored, when the reload or the
// journal line fails.
bool SetRunStatus(int code, const TRunFields &fields, int lane)
{
    if (!LoadRunByIdText(CurrentStage, fields.IdText.trimmed()))
        return false;
    const qint32 runId = GetRecordId(rkRun);
    const int status = ManualStatusValue(code);
    const double check = TimeField(fields.Check);
    const double start = TimeField(fields.Start);
    const double finish = TimeField(fields.Finish);
    const int mistakes = int(tablesupport::RoundedNumber(fields.Missing.trimmed()));
    bool ok = false;
    // Points that do not convert, an empty field included, are stored as 0.
    const double points = fields.Points.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    WriteReadoutToRun(CurrentStage, runId, QString(), true, ok ? points : 0, 0, mistakes, true, status, finish, start,
                      check);
    if (PunchingSystem() != 0 && LoadRecordInPlace(rkRun, runId)) {
        // The readout passed is empty and both counts are dropped: the call is made for its effect
        // on the run, and the journal below keeps the typed number of mistakes.
        int missing = 0, shortfall = 0;
        TCardReadout none;
        ComputeRunResult(runId, GetI32(RunBuf, R::CardNo), GetU8(RunBuf, R::CardUse), none, false, false, finish,
                         start, missing, shortfall);
    }
    // Brings RunBuf back to this run, since the journal line and the finish log take the
    // competitor, leg and other fields from it.
    if (!LoadRecordInPlace(rkRun, runId))
        return false;
    TPackedTime pc, ps, pf;
    RealToPackedTime(pc, check);
    RealToPackedTime(ps, start);
    RealToPackedTime(pf, finish);
    const QString line = ChangeLogLine(QDateTime::currentDateTime(), code, GetU16(RunBuf, R::CompetitorId),
                                       GetU8(RunBuf, R::Leg), runId, pc, ps, pf, mistakes,
                                       int(std::lround(ok ? points : 0)));
    const bool written = AppendJournalLine(GetChangeLogFileName(lane, true), line);
    FinishLogLine(RunBuf, lane);
    return written;
}

// Moves a finish queue row to another run, carrying over its time and the card number of the run
// it had. Returns the row's present number, or 0 when the user declines, the row is gone or no run
// is chosen.
int ChangeRowCompetitor(TFinishQueueRows &rows, int row)
{
    const QString question =
        FormatPercentS(L("Změnit závodníka na %s. řádku cílové fronty a zapsat mu načtený e-průkaz?",
                         "Changes competitor in the %s row of finish queue and write read e-card to him?"),
                       {QString::number(row)});
    // The row asked about, whatever the reader adds while the question is open.
    const qint32 key = rows.KeyOfRow(row);
    if (MyMessageDlg(QString(), question, mtWarning, TMsgDlgButtons(mbYes | mbNo)) != mrYes)
        return 0;
    // Looks the key up again because the row may have a new number by now. If row 3 was asked
    // about and its key now stands at 4, row becomes 4; a key no longer found leaves 0.
    row = 0;
    for (int r = 1; r <= rows.RowCount() && row == 0; ++r)
        if (rows.KeyOfRow(r) == key)
            row = r;
    if (key <= 0 || !rows.LoadRow(row))
        return 0;
    const double time = GetTime(FinishQueueBuf, F::Time);
    const qint32 oldRun = GetI32(FinishQueueBuf, F::RunId);
    // A row without a run, or whose run cannot be loaded, passes card number 0 to the choice.
    const qint32 card = oldRun > 0 && LoadRecordInPlace(rkRun, oldRun) ? GetI32(RunBuf, R::CardNo) : 0;
    const qint32 chosen = AssignUnknownCardByNumber(card, rows.Lane(), 0);
    // The record is fetched by key, not by row number, and again after the choice, so that the new
    // run id goes into the row the question named.
    if (chosen <= 0 || !LoadRecordInPlace(rkFinishQueue, key))
        return 0;
    SetI32(FinishQueueBuf, F::RunId, chosen);
    WriteRecordInPlace(rkFinishQueue);
    // Without a punching system these stay 0, so the run is written with no mistakes and not as a
    // mispunch.
    int missing = 0, shortfall = 0, status = 0;
    if (PunchingSystem() != 0 && LoadRecordInPlace(rkRun, chosen)) {
        TCardReadout none;
        status = ComputeRunResult(chosen, card, 0, none, false, false, time, GetTime(RunBuf, R::StartTime), missing,
                                  shortfall);
    }
    // The queue row's time becomes the finish; NoPunchTime is passed for start and check, as the
    // row supplies neither.
    WriteReadoutToRun(CurrentStage, chosen, QString(), true, -1, shortfall, missing, status != rsMispunch, 0, time,
                      NoPunchTime, NoPunchTime);
    return row;
}

bool WriteFinishTime(TFinishQueueRows &rows, double x)
{
    // The row is added before the journal line is built, so RowCount there already includes it.
    // The result tells about the journal alone.
    rows.AddQueueRow(0, x);
    return AppendJournalLine(GetFinishTimesLogFileName(rows.Lane()),
                             FinishTimesLogLine(rows.RowCount(), RealToStrF(6, 2, x)));
}

// --- external time files

TExternalTimesSettings ExternalTimesSettings()
{
    TExternalTimesSettings s;
    s.Folder = QDir::fromNativeSeparators(IniOption(QStringLiteral("ExtTimesFolder")).trimmed());
    s.Begin = ReadAppIniInteger(QStringLiteral("Options"), QStringLiteral("ExtTimesBegin"), 0);
    s.ConfirmPos = ReadAppIniInteger(QStringLiteral("Options"), QStringLiteral("ExtTimesConfirmPos"), 0);
    const QString c = IniFile(UserIniPath()).ReadString(QStringLiteral("Options"), QStringLiteral("ExtTimesConfirmChar"),
                                                        QStringLiteral("A"));
    // A missing key gives "A", but a key present with an empty value gives a blank as the
    // confirming character.
    s.ConfirmChar = c.isEmpty() ? QLatin1Char(' ') : c.at(0);
    return s;
}

// Reads a time of the form hh:mm:ss.ttt from a fixed column. The separators are skipped unchecked,
// so other characters may stand there. On false, time is left untouched.
bool ExternalTimeOfLine(const QString &line, const TExternalTimesSettings &settings, double &time)
{
    // ConfirmPos counts from 1, and 0 turns the test off. With ConfirmPos 3 and "A", a line whose
    // third character is "B" is passed over.
    if (settings.ConfirmPos > 0 && line.size() >= settings.ConfirmPos
        && line.at(settings.ConfirmPos - 1) != settings.ConfirmChar)
        return false;
    // Begin counts from 1 too; 0 and 1 both mean the start of the line.
    const QString t = line.mid(std::max(1, settings.Begin) - 1, 12);
    if (t.size() < 12)
        return false;
    bool ok[4];
    const int hours = t.mid(0, 2).toInt(&ok[0]);
    const int minutes = t.mid(3, 2).toInt(&ok[1]);
    const int seconds = t.mid(6, 2).toInt(&ok[2]);
    const int thousandths = t.mid(9, 3).toInt(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || minutes > 59 || seconds > 59)
        return false;
    // The result is minutes with seconds as hundredths: 12:34:56.789 gives 754 + 0.56 + 0.00789 =
    // 754.56789.
    time = (hours * 60 + minutes) + seconds / 100.0 + thousandths / 100000.0;
    return true;
}

// Adds a queue row for each valid time in the folder's files beyond what earlier calls took, and
// returns how many were added. The byte counts live in the mark file between calls; that file is
// what keeps the same lines from being added again.
int ReadExternalTimes(TFinishQueueRows &rows, const TExternalTimesSettings &settings)
{
    if (settings.Folder.isEmpty())
        return 0;
    const QString markFile = settings.Folder + QStringLiteral("/vesk-mark.dat");
    // Bytes taken of each file; an older mark line without a count means
    // the whole file was taken.
    QHash<QString, qint64> taken;
    // The hash has no fixed order, so this list keeps the lines of the mark file in their order,
    // each name once.
    QStringList order;
    {
        QFile f(markFile);
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!f.atEnd()) {
                const QString line = QString::fromLocal8Bit(f.readLine()).trimmed();
                if (line.isEmpty())
                    continue;
                const int tab = line.indexOf(QLatin1Char('\t'));
                const QString name = tab < 0 ? line : line.left(tab);
                if (!taken.contains(name))
                    order << name;
                // -1 stands for a file taken whole. If a name occurs twice the later line wins,
                // and a count that does not convert becomes 0, which reads the file from its
                // start.
                taken[name] = tab < 0 ? -1 : line.mid(tab + 1).toLongLong();
            }
        }
    }
    QStringList files;
    ListFolderFiles(settings.Folder, &files);
    // Sorting by name makes the order in which rows join the queue repeatable.
    files.sort();
    int added = 0;
    bool changed = false;
    for (const QString &entry : files) {
        const QString full = QFileInfo(QDir(settings.Folder), QFileInfo(entry).fileName()).absoluteFilePath();
        // The mark file lies in the same folder and must not be read as a source of times.
        if (QFileInfo(full).fileName().compare(QStringLiteral("vesk-mark.dat"), Qt::CaseInsensitive) == 0)
            continue;
        qint64 offset = taken.value(full, 0);
        if (offset < 0)
            continue;
        const qint64 before = offset;
        QString line;
        qint64 consumed = 0;
        while (TakeCardLogLine(full, offset, line, consumed)) {
            // Moves on for lines without a valid time as well, so they are not tried again in the
            // next call.
            offset += consumed;
            double time = 0;
            if (ExternalTimeOfLine(line, settings, time)) {
                rows.AddQueueRow(0, time);
                ++added;
            }
        }
        // A new file is recorded even when no line could be taken from it yet, with count 0.
        if (offset != before || !taken.contains(full)) {
            if (!taken.contains(full))
                order << full;
            taken[full] = offset;
            changed = true;
        }
    }
    if (changed) {
        QString text;
        // Files taken whole are written back without a count, so they keep that meaning in the
        // next call.
        for (const QString &name : order)
            text += taken.value(name) < 0 ? name + QStringLiteral("\r\n")
                                          : name + QLatin1Char('\t') + QString::number(taken.value(name)) + QStringLiteral("\r\n");
        QString cause;
        if (!WriteFileWholeCause(markFile, text.toLocal8Bit(), cause)) {
            MyMessageDlg(QString(),
                         FormatPercentS(L("Nelze zapsat do souboru %s: %s", "Cannot write to file %s: %s"),
                                     {markFile, cause}),
                         mtError, mbOK);
        }
    }
    return added;
}

// --- server link

void SplitServerAddress(const QString &address, QString &host, quint16 &port)
{
    // Splits at the first colon. No colon, text that is not a number, or a value above 65535 gives
    // port 0: "host:4000" yields 4000, "host:70000" yields 0.
    const int colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        host = address.trimmed();
        port = 0;
        return;
    }
    host = address.left(colon).trimmed();
    bool ok = false;
    const uint value = address.mid(colon + 1).trimmed().toUInt(&ok);
    port = ok && value <= 65535 ? quint16(value) : 0;
}

// The socket is a child of the link and is deleted with it. Its signals are passed on as the
// link's own, so users of the link need not know the socket.
TFinishServerLink::TFinishServerLink(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::connected, this, &TFinishServerLink::Connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &TFinishServerLink::Disconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        WriteLog(QStringLiteral("Finish server link: %1 (%2)").arg(m_socket->errorString()).arg(int(error)), 1);
        // A closed peer also reports its end as an error; the disconnect says it.
        if (error != QAbstractSocket::RemoteHostClosedError)
            emit Error();
    });
}

TFinishServerLink::~TFinishServerLink()
{
    // Must come before the abort, which can emit disconnected; otherwise the signal would reach a
    // link that is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

// Returns at once; the outcome arrives later as Connected or Error. The abort first drops any
// earlier connection, because a socket that is still connecting or connected refuses a new
// connectToHost.
void TFinishServerLink::Open(const QString &address)
{
    QString host;
    quint16 port = 0;
    SplitServerAddress(address, host, port);
    m_socket->abort();
    m_socket->connectToHost(host, port);
}

// Lets data still waiting to be written go out before closing, unlike the abort used elsewhere.
void TFinishServerLink::Close() { m_socket->disconnectFromHost(); }

bool TFinishServerLink::IsConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

// Takes the course position and code from CurrentCourse, so the caller must have loaded the course
// of this run first. True means the socket accepted the whole frame for sending, not that the
// server received it.
bool TFinishServerLink::SendFinish(qint32 runId)
{
    if (!IsConnected())
        return false;
    // Keeps the index inside Codes whatever length the course holds: Len 5 gives index 6, and a
    // Len past the table gives its last entry.
    const int len = std::clamp(CurrentCourse.Len + 1, 0, CoursePositionCount - 1);
    const QByteArray frame = FinishFrame(runId, CurrentCourse.Controls + 1, CurrentCourse.Codes[size_t(len)]);
    return m_socket->write(frame) == frame.size();
}

// --- the lane desk

TFinishLaneDesk::TFinishLaneDesk(int lane, TFinishQueueRows &rows) : TReadoutDesk(lane), m_rows(rows)
{
    TakePorts();
}

// Reads the ports from EventBuf, so the event record must be loaded before a desk is built.
void TFinishLaneDesk::TakePorts()
{
    SetReaderPorts({EventBuf[EventField::ReadoutPort1], EventBuf[EventField::ReadoutPort2]});
}

// One step of the desk: chooses the reader, takes at most one line from it and serves it. The
// waiting display is updated even when no line came.
TDeskTick TFinishLaneDesk::Tick()
{
    // While that window is open the readers simply alternate and their ports are taken from the
    // event again. Otherwise a switch needs the other reader to be checked, so with a single
    // checked reader the desk stays on it.
    if (SportIdentWindowOpen) {
        CurrentReader = CurrentReader == 1 ? 2 : 1;
        TakePorts();
    } else {
        if (CurrentReader == 1 && ReaderChecked[2] && !RacomFileMode())
            CurrentReader = 2;
        else if (CurrentReader == 2 && ReaderChecked[1])
            CurrentReader = 1;
        // A device port of 0, or no DevicePort callback, leaves the port already set.
        const int port = DevicePort ? DevicePort(CurrentReader) : 0;
        if (port > 0)
            m_readers[size_t(CurrentReader)].Port = port;
    }
    TDeskTick tick;
    QString line;
    const int reader = CurrentReader;
    if (TakeLine(reader, line)) {
        tick.Reader = reader;
        TCardReadout readout;
        // A line that gives no card number is consumed here, so that it does not hold up the lines
        // after it.
        if (DeskCardNumber(line, readout) < 1) {
            ConsumeLine(reader);
        } else {
            tick = ServeTakenLine(reader, readout.CardNo, [&] { return ServeCard(readout); });
            // Set again because the assignment above replaced the whole tick.
            tick.Reader = reader;
        }
    }
    UpdateWaiting();
    return tick;
}

// Carries one card from readout to stored result and its follow-ups. Each early return leaves
// Processed false, which tells the caller that the card was not stored.
TDeskTick TFinishLaneDesk::ServeCard(const TCardReadout &readout)
{
    TDeskTick tick;
    tick.CardNo = readout.CardNo;
    double finish = NoPunchTime;
    if (EventBuf[EventField::ReadFinishFromCard] != 0) {
        finish = readout.Finish.Time;
    } else {
        // Without finish times from the card, the next queue row supplies it: with 4 as the filled
        // position, row 5 is wanted. If that row does not exist yet, the card cannot be served.
        const int position = m_rows.FilledPosition() + 1;
        if (!FindFinishQueueEntry(CurrentStage, Lane(), QueueFinish, position)) {
            MyMessageDlg(QString(),
                         FormatPercentS(L("Není možné načíst %s řádek cílové fronty (čtení cílových časů bez SI)",
                                          "It is not possible to read %s row of finish queue (reading finish times without SI)"),
                                        {QString::number(position)}),
                         mtError, mbOK);
            return tick;
        }
        finish = GetTime(FinishQueueBuf, F::Time);
    }
    WriteLog(QStringLiteral("TfEditCile.Timer1Timer 2 CardNo:%1").arg(readout.CardNo), 3);
    if (!ReadAgainDecided() && LoadPunch(CurrentStage, readout.CardNo, 0, 1)) {
        const QString question = FormatPercentS(L("E-průkaz %s byl již načten. Načíst znovu?",
                                                  "E-card %s has already been read. Read it again?"),
                                                {QString::number(readout.CardNo)});
        if (MyMessageDlg(QString(), question, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) != mrYes)
            return tick;
    }
    // Recorded once the question is settled, so that serving the card again does not ask it a
    // second time.
    NoteReadAgainDecided();
    const int cardUse = SelectCompetitorForCard(readout.CardNo);
    qint32 runId = 0;
    // The run id comes out through the captured variable, as StoreCardReadout itself reports
    // success or failure.
    if (!StoreCardReadout(readout.CardNo,
                          [&] { runId = ProcessCardReadout(readout.CardNo, cardUse, &m_rows, finish, Lane(), readout); }))
        return tick;
    tick.Processed = true;
    tick.RunId = runId;
    if (PrintResults && runId > 0)
        PrintTicketBuffered(1, runId, true, false);
    if (OnShowRun)
        OnShowRun();
    if (runId > 0 && LoadRecordInPlace(rkRun, runId)) {
        const bool rented = GetU8(RunBuf, R::CardLent) != 0;
        if (rented)
            Beep();
        if (OnReturnCard)
            OnReturnCard(rented);
        if (Server && Server->IsConnected()) {
            // SendFinish reads CurrentCourse, so the course is loaded first; the run is then
            // loaded again so that RunBuf holds it for the log line below.
            LoadCourseOfRun();
            LoadRecordInPlace(rkRun, runId);
            Server->SendFinish(runId);
        }
        WriteLog(QStringLiteral("TfEditCile.Timer1Timer 5"), 3);
        FinishLogLine(RunBuf, Lane());
    }
    // Reached with run id 0 too, so the views are refreshed even for a card without a run.
    m_rows.RefreshViews(runId);
    return tick;
}

} // namespace vesk
