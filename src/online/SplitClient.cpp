/*
 * Takes split messages off a TCP connection and turns them into text lines for the live-results
 * and spectator-control windows. Receive unwraps the frames and, unless the ticket port is set,
 * queues their payloads; SplitTimerTick takes one from the front, and ProcessSplitMessage parses
 * it and feeds the registered window models. The feeding works through shared record buffers such
 * as RunBuf, SplitBuf and CompetitorBuf, which the load functions overwrite, so IDs needed later
 * are copied out first and the run is loaded again for the next window. SplitProcessing and
 * BusyFlags keep one split from being handled in the middle of another.
 */
#include "online/SplitClient.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/AppSrvFrame.h"
#include "foundation/BitUtils.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "online/AppSrv.h"
#include "platform/CodePage.h"
#include "online/OnlinePorts.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace vesk {

QList<QByteArray> SplitQueue;
bool SplitProcessing = false;
quint16 BusyFlags = 0;
// Both lists hold plain pointers that are followed on each processed split and not deleted here,
// so a model has to leave its list before it is destroyed. The order counts for live results: the
// first window that takes a split ends the search.
QList<TLiveResults *> LiveResultsList;
QList<TSpectatorControl *> SpectatorControlList;

void QueueSplitMessage(const QByteArray &payload)
{
    SplitQueue.append(payload);
}

// ---- client ------------------------------------------------------------------------

TSplitClient::TSplitClient(QObject *parent)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_connectTimer(new QTimer(this))
{
    m_connectTimer->setSingleShot(true);
    // The flag falls before Connected goes out, so a later socket error is no longer taken for a
    // failed attempt; the loss of a made connection is told by Disconnected.
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connecting = false;
        m_connectTimer->stop();
        emit Connected();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &TSplitClient::Disconnected);
    // A connection that never came up is a failure, not a disconnection.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_connecting)
            failConnecting(m_socket->errorString());
    });
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_connecting)
            failConnecting(GetLangText(QStringLiteral("Server neodpověděl včas"), QStringLiteral("The server did not answer in time")));
    });
    // Everything that is there, not a fixed slice: nothing waits for the next read.
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { Receive(m_socket->readAll()); });
}

// Both the socket error and the timeout come here, each only while m_connecting is set. Clearing
// the flag before abort() makes one attempt report one failure, whichever comes first.
void TSplitClient::failConnecting(const QString &reason)
{
    m_connecting = false;
    m_connectTimer->stop();
    m_socket->abort();
    emit ConnectionFailed(reason);
}

bool TSplitClient::Connect(const QString &addressText)
{
    // Without a colon the port text counts as missing. With a second one, as in "host:80:1", the
    // port text is "80:1", which toInt refuses, so number stays false.
    const qsizetype colon = addressText.indexOf(QLatin1Char(':'));
    const QString host = (colon < 0 ? addressText : addressText.left(colon)).trimmed();
    bool number = false;
    const int port = colon < 0 ? 0 : addressText.mid(colon + 1).trimmed().toInt(&number);
    // The old connection is dropped even when the new address turns out to be bad. Its
    // half-received frame must not be joined to the first bytes of the next connection, and
    // m_connecting is cleared before abort() so that nothing the abort sets off is reported as a
    // failed attempt.
    m_buffer.clear();
    m_connecting = false;
    m_connectTimer->stop();
    m_socket->abort();
    QString fault;
    if (host.isEmpty())
        fault = GetLangText(QStringLiteral("Chybí adresa serveru"), QStringLiteral("The server's address is missing"));
    else if (!number || port < 1 || port > 65535)
        fault = GetLangText(QStringLiteral("Port '%1' není číslo od 1 do 65535 (adresa:port)"),
                            QStringLiteral("The port '%1' is no number from 1 to 65535 (address:port)"))
                    .arg(colon < 0 ? QString() : addressText.mid(colon + 1).trimmed());
    if (!fault.isEmpty()) {
        // Told as the socket's own failures are: after this call.
        QMetaObject::invokeMethod(this, [this, fault] { emit ConnectionFailed(fault); }, Qt::QueuedConnection);
        return false;
    }
    // Set before connectToHost, because the error handler ignores whatever arrives while the flag
    // is down.
    m_connecting = true;
    m_connectTimer->start(ConnectTimeoutMs);
    m_socket->connectToHost(host, quint16(port));
    return true;
}

void TSplitClient::Disconnect()
{
    // Lets pending writes go out first, unlike abort(); the Disconnected signal tells when the
    // connection is really closed.
    m_socket->disconnectFromHost();
}

bool TSplitClient::IsConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

// A frame may be spread over several reads: the bytes are added to m_buffer, TakeFrames takes the
// complete frames out, and the unfinished rest waits there for the next call.
void TSplitClient::Receive(const QByteArray &bytes)
{
    m_buffer += bytes;
    const QList<QByteArray> frames = TakeFrames(m_buffer, FrameStartSplit, FrameEndSplit, MaxClientLeftover);
    const QString received = FromCodePage(bytes);
    if (frames.isEmpty() && Trace)
        Trace(QStringLiteral("Client read - not unwrapped ") + received);
    for (const QByteArray &payload : frames) {
        TSplitPayload split;
        if (!ParseSplitPayload(payload, split))
            continue;
        // With the ticket port set nothing is queued for the windows: codes 21 to 30 make a ticket
        // for the run, and other codes are just traced. Without it each parsed payload goes to the
        // queue. The trace shows the whole read, so two frames in one read give the same text
        // twice.
        if (OnlinePorts.AddSplitTicket) {
            if (split.Code >= 21 && split.Code <= 30)
                OnlinePorts.AddSplitTicket(split.RunId);
            if (Trace)
                Trace(QStringLiteral("Client read - print split-times ") + received);
        } else {
            QueueSplitMessage(payload);
            if (Trace)
                Trace(QStringLiteral("Client read - split-times window ") + received);
        }
    }
}

// ---- live results ------------------------------------------------------------------

QString TLiveResults::FormatLine(int place, double time, const QString &clubText, const QString &name, qint32 runId)
{
    // Fixed columns: the club and the name are cut to their widths so that
    // the time and the run ID stay where they are read back.
    const QString placeText = place > 0 ? QString::number(place).rightJustified(3, QLatin1Char(' ')) : Spaces(3);
    // Counted from 0, the time starts at 4, the club at 11, the name at 15 and the run ID at 57.
    // LineTime, IsCompetitorListed and RenumberPlaces cut the line at these offsets, so a change
    // of width here must be made there too. rightJustified pads but does not cut: the columns hold
    // for places up to 999 and run IDs up to 999999.
    return placeText + QLatin1Char(' ') + RealTimeOrBlankText(time) + QLatin1Char(' ') +
           clubText.left(3).leftJustified(3, QLatin1Char(' ')) + QLatin1Char(' ') +
           name.left(40).leftJustified(40, QLatin1Char(' ')) + QStringLiteral("  ") +
           QString::number(runId).rightJustified(6, QLatin1Char(' '));
}

// Reads the time back from the text, accepting a decimal comma or point. A blank or unreadable
// time counts as 0 and so sorts before any positive time.
double TLiveResults::LineTime(const QString &line)
{
    bool ok = false;
    const double t = line.mid(4, 6).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? t : 0;
}

// Gives the 1-based place before the first line with a greater time, so an equal time goes behind
// those already there: with 10.5, 12.0, 12.0 and 13.1 listed, 12.0 gets place 4. An empty list
// gives 1. The lines must be in ascending order of time.
int TLiveResults::FindTimePosition(double time) const
{
    for (int i = 0; i < Lines.size(); ++i)
        if (LineTime(Lines[i]) > time)
            return i + 1;
    return int(Lines.size()) + 1;
}

// A k outside the list, such as the size + 1 that FindTimePosition gives for the slowest time,
// appends the line. The lines below keep their old places until RenumberPlaces is called.
void TLiveResults::InsertResultLine(int k, const QString &clubText, const QString &name, qint32 runId, double time)
{
    const QString line = FormatLine(k, time, clubText, name, runId);
    if (k >= 1 && k <= Lines.size())
        Lines.insert(k - 1, line);
    else
        Lines.append(line);
}

bool TLiveResults::IsCompetitorListed(qint32 runId) const
{
    const QString id = QString::number(runId);
    // The run ID is compared as text cut from its column, so the list itself is the only record of
    // who has been shown.
    return std::any_of(Lines.begin(), Lines.end(), [&id](const QString &l) { return l.mid(57, 6).trimmed() == id; });
}

// Writes places 1, 2, 3 and so on over the first three characters, so equal times still get
// different places. It then selects line k, or none when k is out of range, and tells the window;
// call it last, after the lines are final.
void TLiveResults::RenumberPlaces(int k)
{
    for (int i = 0; i < Lines.size(); ++i)
        Lines[i] = QString::number(i + 1).rightJustified(3, QLatin1Char(' ')) + Lines[i].mid(3);
    Selected = k >= 1 && k <= Lines.size() ? k : 0;
    if (Changed)
        Changed();
}

namespace {

// Leaves the split in SplitBuf. A negative position, a missing split and a stored time of 0 all
// come back as NoTimeMinutes, so callers have one value to test.
double SplitAbsTime(qint32 runId, int splitNo)
{
    if (splitNo < 0 || !LoadSplit(CurrentStage, runId, splitNo))
        return NoTimeMinutes;
    const double t = PackedTimeToReal(ReadPackedTime(SplitBuf, SplitField::AbsTime));
    return t == 0 ? NoTimeMinutes : t;
}

// Reads whatever run is in RunBuf, so the right one must be loaded just before.
double RunStartTime()
{
    return PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime));
}

// Replaces the contents of ClubBuf; an ID of 0 or a club that is not found gives an empty text.
QString ClubText(qint32 clubId, int showFace)
{
    if (clubId <= 0 || !LoadRecord(rkClub, clubId))
        return QString();
    return showFace == 1 ? GetText(ClubBuf, ClubField::ShortName, 10) : GetText(ClubBuf, ClubField::Country, 3);
}

} // namespace

double TLiveResults::RunTime(qint32 runId, int splitNo, bool addStart) const
{
    double t = SplitAbsTime(runId, splitNo);
    if (t >= NoTimeMinutes)
        return NoTimeMinutes;
    // Differing positions ask for the leg between them: 45 minutes here and 30 at the previous
    // position give 15. A missing previous split, or a leg of 0, counts as no time.
    if (PrevPosition != Position) {
        const double before = SplitAbsTime(runId, PrevPosition);
        if (before >= NoTimeMinutes)
            return NoTimeMinutes;
        t = SubtractTimes(t, before);
        if (t == 0)
            return NoTimeMinutes;
    }
    // The start is added after the subtraction, turning a running time into a time of day. The run
    // is loaded again because RunBuf may hold another one; if that fails, the time stays without
    // the start.
    if (addStart && LoadRunByNo(runId, false, false))
        t = AddTimes(t, RunStartTime());
    return t;
}

void TLiveResults::LoadSplitList()
{
    Lines.clear();
    struct TEntry {
        double time;
        QString line;
    };
    std::vector<TEntry> entries;
    for (qint32 n = FirstRecord(rkRun); n > 0; n = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        if (IsRecordDeleted(rkRun) || GetU16(RunBuf, RunField::Stage) != CurrentStage ||
            GetU16(RunBuf, RunField::ClassId) != ClassId)
            continue;
        // Both IDs are copied before RunTime and LoadCompetitor change the buffers they come from.
        const qint32 runId = GetRecordId(rkRun);
        const qint32 competitorId = GetU16(RunBuf, RunField::CompetitorId);
        const double t = RunTime(runId, Position, StartFlag || CodeMode);
        // The walk goes on from this run: the lookups above moved the buffers.
        if (t < NoTimeMinutes && LoadCompetitor(competitorId, false)) {
            const QString name = GetText(CompetitorBuf, CompetitorField::Name, 40);
            const QString club = ClubText(GetU16(CompetitorBuf, CompetitorField::ClubId), 1);
            entries.push_back({t, FormatLine(0, t, club, name, runId)});
        }
        // Puts the walk back on this run; without it NextRecord would go on from wherever the
        // lookups left the buffer.
        LoadRecord(rkRun, runId);
    }
    // Stable, so runs with equal times stay in the order of the walk. The lines were made with
    // place 0, which leaves the column blank until RenumberPlaces fills it.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) { return a.time < b.time; });
    for (const TEntry &e : entries)
        Lines << e.line;
    RenumberPlaces(0);
}

// ---- spectator control ----------------------------------------------------------

QString SpectatorControlLine(const TSpectatorControl &window, int code, double time)
{
    // The run, its competitor, class and club are in their buffers.
    QString line;
    if (window.AllControls)
        line += QString::number(code).rightJustified(3, QLatin1Char(' '));
    // The width from the event is a minimum: a longer class name is not cut and pushes the rest of
    // the line to the right. These lines are for reading only, and nothing here cuts them up
    // again.
    const int width = std::max(1, int(GetU8(EventBuf, EventField::EventClassLength)));
    line += GetText(ClassBuf, ClassField::Name, 30).trimmed().leftJustified(width, QLatin1Char(' '));
    const int teamId = GetU16(RunBuf, RunField::TeamId);
    if (StageRelay(CurrentStage) && teamId > 0 && LoadRecord(rkTeam, teamId)) {
        // The team's start number counts on from the first one of its class in this stage: a first
        // number of 100 and TeamNo 3 give 102, shown with leg 2 as "102/2".
        const int first = GetU16(ClassBuf, ClassField::FirstStartNo(CurrentStage));
        const int number = first + GetI32(TeamBuf, TeamField::TeamNo) - 1;
        line += QLatin1Char(' ') + QString::number(number).rightJustified(4, QLatin1Char(' ')) + QLatin1Char('/') +
                QString::number(RunBuf[RunField::Leg]) + QLatin1Char(' ');
    }
    line += QLatin1Char(' ') + RealTimeOrBlankText(time) + QLatin1Char(' ') +
            GetText(CompetitorBuf, CompetitorField::Name, 40).leftJustified(40, QLatin1Char(' ')) + QLatin1Char(' ') +
            ClubNameText(GetU16(CompetitorBuf, CompetitorField::ClubId));
    return line;
}

// ---- processing --------------------------------------------------------------------

namespace {

// The run, its class (with the course) and its split in place; false when any is missing.
bool LoadRunAndSplit(const TSplitPayload &split)
{
    if (split.RunId <= 0 || !LoadRunByNo(split.RunId, true, true))
        return false;
    return LoadSplit(CurrentStage, split.RunId, split.Position);
}

// Adds the split to the first window that matches its class and code, does not list the run yet
// and gets a usable time. That window ends the loop, so one payload adds one line at most. The
// result tells whether the window comes forward, not whether a line was added.
bool FeedLiveResults(const TSplitPayload &split, const TSplitOptions &options)
{
    for (TLiveResults *w : LiveResultsList) {
        // Loaded anew for each window, as the lookups for the one before may have changed the
        // buffers. When the run or split is missing, no window can use the payload, so the search
        // ends.
        if (!LoadRunAndSplit(split))
            return false;
        const int classId = GetU16(RunBuf, RunField::ClassId);
        const qint32 competitorId = GetU16(RunBuf, RunField::CompetitorId);
        if (options.ShowTCPIPRead)
            MyMessageDlg(QString(),
                         QStringLiteral("por:") + QString::number(split.Position) + QLatin1Char(' ') +
                             QString::number(split.Code) + QStringLiteral(" okno:") + QString::number(w->Code),
                         mtInformation, mbOK);
        if (w->ClassId != classId || w->Code != split.Code || w->IsCompetitorListed(split.RunId))
            continue;
        // Start codes 1 to 10 are ranked by time of day, as are relay windows when ShowRelayCourse
        // is 1; the others by running time.
        const bool addStart = (w->Code >= 1 && w->Code <= 10) || (options.ShowRelayCourse == 1 && w->RelayOption);
        double t = SplitAbsTime(split.RunId, split.Position);
        if (t < NoTimeMinutes && w->PrevPosition != w->Position) {
            const double before = SplitAbsTime(split.RunId, w->PrevPosition);
            t = before >= NoTimeMinutes ? NoTimeMinutes : SubtractTimes(t, before);
        }
        if (t < NoTimeMinutes && addStart && LoadRunByNo(split.RunId, false, false))
            t = AddTimes(t, RunStartTime());
        if (t >= NoTimeMinutes || t == 0)
            continue;
        // The place must be found before the line goes in, and the renumbering must follow the
        // insertion, since k is also the line to select.
        const int k = w->FindTimePosition(t);
        if (!LoadCompetitor(competitorId, false))
            continue;
        const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
        const QString name = GetText(CompetitorBuf, CompetitorField::Name, 40);
        const QString natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10);
        const QString clubText = ClubText(clubId, options.ShowFace);
        const QString country = ClubText(clubId, 2);
        w->InsertResultLine(k, clubText, name, split.RunId, t);
        w->RenumberPlaces(k);
        // With Limit 3 a line at place 4 is still inserted, but does not bring the window forward
        // unless AlwaysTop is set. Shown is called either way and gets the decision.
        const bool forward = w->Limit == 0 || k <= w->Limit || w->AlwaysTop;
        if (w->Shown)
            w->Shown(forward, clubText, natCode, country);
        if (forward && options.ShowMap && OnlinePorts.ShowSplitOnMap)
            OnlinePorts.ShowSplitOnMap(w->Code, w->ClassId);
        return forward;
    }
    return false;
}

// Unlike live results, a split goes to each window that matches, in order of arrival and without a
// check for runs already listed, so a repeated message adds a second line.
void FeedSpectatorControls(const TSplitPayload &split, const TSplitOptions &options)
{
    for (TSpectatorControl *w : SpectatorControlList) {
        if (!w->AllControls && w->Code != split.Code)
            continue;
        if (!LoadRunAndSplit(split))
            return;
        double t = PackedTimeToReal(ReadPackedTime(SplitBuf, SplitField::AbsTime));
        // For a relay stage the passing time is wanted, so the run's own start is added to its
        // running time.
        if (options.ShowRelayCourse == 1 && StageRelay(CurrentStage))
            t = AddTimes(t, RunStartTime());
        const qint32 clubId = GetU16(CompetitorBuf, CompetitorField::ClubId);
        if (clubId > 0)
            LoadRecord(rkClub, clubId);
        w->LastLine = SpectatorControlLine(*w, split.Code, t);
        w->Lines << w->LastLine;
        if (w->Changed)
            w->Changed();
    }
}

} // namespace

bool ProcessSplitMessage(const QByteArray &payload, const TSplitOptions &options)
{
    if (SplitProcessing)
        return false;
    SplitProcessing = true;
    // The destructor lowers the flag on each way out, early returns included; a flag left up would
    // block all later splits.
    struct TEnd {
        ~TEnd() { SplitProcessing = false; }
    } end;
    Beep();
    if (LiveResultsList.isEmpty() && SpectatorControlList.isEmpty())
        return false;
    TSplitPayload split;
    // Only the first 12 bytes are parsed; anything behind them in the payload is ignored.
    if (!ParseSplitPayload(payload.left(12), split))
        return false;
    bool shown = false;
    if (!LiveResultsList.isEmpty())
        shown = FeedLiveResults(split, options);
    if (!SpectatorControlList.isEmpty())
        FeedSpectatorControls(split, options);
    return shown;
}

int SplitTimerTick(const TSplitOptions &options)
{
    // Any set bit, this timer's own included, puts the tick off for a second and leaves the queue
    // untouched.
    if (BusyFlags != 0)
        return 1000;
    SetBitWord(BusyFlags, 1, true);
    struct TEnd {
        ~TEnd() { SetBitWord(BusyFlags, 1, false); }
    } end;
    if (SplitQueue.isEmpty())
        return 1000;
    // Taken out before it is processed, so a payload that no window can use is dropped and not
    // tried again.
    const QByteArray payload = SplitQueue.takeFirst();
    if (!ProcessSplitMessage(payload, options))
        return 1000;
    // Read as a signed byte: 5 gives 5000 ms, while 0 and values from 128 up, which turn negative,
    // are raised to 1000 ms.
    const int seconds = qint8(EventBuf[EventField::SplitDisplaySeconds]);
    return std::max(1, seconds) * 1000;
}

QString TimedExportFileName(int splitTime)
{
    return QStringLiteral("report") + QString::number(splitTime) + QStringLiteral(".txt");
}

} // namespace vesk
