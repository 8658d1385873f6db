// The main window's network side: the application-server client, the split
// timer that feeds the spectator windows, the timed result exports and the
// dock of the course-setting bar.
#include "shell/MainForm.h"
#include "platform/db/DbTable.h"
#include "platform/db/PgBackend.h"

#include "datastore/EventWorkFiles.h"
#include "devices/TicketPorts.h"
#include "epunch/ElPunObj.h"
#include "epunch/Tickets.h"
#include "epunch/ui/FinishTickets.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"
#include "online/SplitClient.h"
#include "online/ui/AppSrvForm.h"
#include "online/ui/Commentator.h"
#include "online/ui/FTPEvent.h"
#include "online/ui/PostOffi.h"
#include "online/ui/WebEventForms.h"
#include "online/ui/ShowSplits.h"
#include "reportcore/ReportPipeline.h"
#include "reports/NationalExports.h"
#include "online/OnlinePorts.h"
#include "shell/ShellPorts.h"

#include <QAction>
#include <QFrame>
#include <QProgressBar>
#include <QSplitter>
#include <QTimer>
#include <QUrl>

namespace vesk {

std::function<void(int splitTime)> DefaultTimedResultsExport()
{
    return [](int splitTime) {
    ExportResultsCzech(rkTextFile, splitTime, {});
};
}

namespace {

TSplitOptions SplitOptions()
{
    TSplitOptions o;
    o.ShowTCPIPRead = RunOptions.ShowTCPIPRead;
    o.ShowFace = VeskConfig.ShowFace;
    o.ShowRelayCourse = VeskConfig.ShowRelayCourse;
    o.ShowMap = RunOptions.ShowMap;
    return o;
}

} // namespace

void TMainForm::connectSplitTimers()
{
    QTimer *splits = m_timers.value(QStringLiteral("TimerSplits"));
    connect(splits, &QTimer::timeout, this, [splits] { splits->setInterval(SplitTimerTick(SplitOptions())); });
    for (int i = 0; i < 3; ++i) {
        connect(m_timers.value(QStringLiteral("Timer%1").arg(i + 1)), &QTimer::timeout, this, [i] {
            Beep();
            const int splitTime = RunOptions.Splittime[i];
            ReportFileName = TimedExportFileName(splitTime);
            if (ShellPorts.TimedResultsExport)
                ShellPorts.TimedResultsExport(splitTime);
        });
    }
    // The network refresh shows that the shared event is live, and keeps
    // this computer counted on the server while it has the event open (a
    // session that a restarted server ended is made again here). Its hint
    // of a server away covers no other hint (the cards waiting at a finish
    // desk) and goes when the server is back.
    QTimer *refresh = m_timers.value(QStringLiteral("TimerRefreshDB"));
    connect(refresh, &QTimer::timeout, this, [this, said = QString()]() mutable {
        if (!LanMode)
            return;
        // Not inside a station's read, which a server that does not answer
        // would stop: the next tick does it.
        if (DataLoaded && EventDatabase().Connected() && !AnyStationBusy())
            if (db::IServerTables *server = db::ServerTablesOf(EventDatabase().Backend())) {
                const bool ownHint = !said.isEmpty() && ApplicationHint() == said;
                try {
                    server->keepPresent();
                    if (ownHint)
                        SetApplicationHint(QString());
                    said.clear();
                } catch (const db::EDbError &e) {
                    const QString text = QString::fromLocal8Bit(e.what());
                    if (ownHint || ApplicationHint().isEmpty()) {
                        SetApplicationHint(text);
                        said = text;
                    }
                }
            }
        if (SplitProcessing || !m_progressBar)
            return;
        m_progressBar->setVisible(true);
        if (m_progressBar->maximum() == 0)
            m_progressBar->setMaximum(40);
        m_progressBar->setValue(0);
    });
}

void TMainForm::startSplitTimer()
{
    QTimer *splits = m_timers.value(QStringLiteral("TimerSplits"));
    if (!splits->isActive())
        splits->start();
}

void TMainForm::PrintSplitsClick()
{
    const bool wasOpen = PrintSplitsWindow() != nullptr;
    TFPrintSplits *window = ShowPrintSplitsWindow();
    if (wasOpen)
        return;
    // Finish frames go to the window's list only while it exists.
    OnlinePorts.AddSplitTicket = [](int runId) {
        if (TFPrintSplits *open = PrintSplitsWindow())
            open->AddSplitTicket(runId);
    };
    connect(window, &QObject::destroyed, this, [] { OnlinePorts.AddSplitTicket = nullptr; });
}

void TMainForm::Printtickets1Click()
{
    ShowFinishTickets(1);
}

void TMainForm::Printpreliminaryresultsbyclub1Click()
{
    SetTicketPortActive(1, true);
    const TScopeGuard closePort([] { SetTicketPortActive(1, false); });
    PrintPreliminaryResultsByClub();
}

void TMainForm::RunAppSrv1Click()
{
    ShowAppServer(this);
    // Level with the map window's top, at the screen's left edge.
    if (FAppSrv && m_panel1)
        FAppSrv->move(FAppSrv->x(), m_panel1->mapToGlobal(QPoint(0, 0)).y());
}

void TMainForm::onlineresultsClick()
{
    ShowOnlineResultsForm(this);
}

// With [Options] FTP the results go up from here; otherwise the event's data
// are fetched from the program's web page in the browser.
void TMainForm::LoadeventfromWEB1Click()
{
    if (RunOptions.FTP)
        ShowOnlineResultsForm(this);
    else
        OpenDesktopUrl(QUrl(QStringLiteral("http://") + GetHomePageUrl(true)));
}

void TMainForm::PostOfficeClick()
{
    ShowPostOffice(this);
}

void TMainForm::Uploadwebevent1Click()
{
    ShowCreateEventForm(this);
}

void TMainForm::UpdateWebEvent1Click()
{
    ShowUploadEventForm(this);
}

void TMainForm::ConnectServerClick()
{
    QAction *item = m_items.value(QStringLiteral("ConnectServer"));
    if (!m_splitClient) {
        m_splitClient = new TSplitClient(this);
        m_splitClient->Trace = [](const QString &text) {
            if (RunOptions.ShowTCPIPRead)
                MyMessageDlg(QString(), text, mtInformation, mbOK);
        };
        connect(m_splitClient, &TSplitClient::Connected, this, [item] {
            item->setChecked(true);
            MyMessageDlg(QString(), GetLangText(QStringLiteral("Spojeno"), QStringLiteral("Connected")), mtInformation,
                         mbOK);
        });
        connect(m_splitClient, &TSplitClient::Disconnected, this, [item] {
            item->setChecked(false);
            MyMessageDlg(QString(), GetLangText(QStringLiteral("Rozpojeno"), QStringLiteral("Disconnected")),
                         mtInformation, mbOK);
        });
        connect(m_splitClient, &TSplitClient::ConnectionFailed, this, [item](const QString &reason) {
            item->setChecked(false);
            MyMessageDlg(QString(),
                         GetLangText(QStringLiteral("Chyba spojení"), QStringLiteral("Connection error")) +
                             QStringLiteral(": ") + reason,
                         mtWarning, mbOK);
        });
    }
    if (m_splitClient->IsConnected()) {
        m_splitClient->Disconnect();
        return;
    }
    item->setChecked(false);
    QString address = VeskConfig.AppServerIP;
    if (!MyInputQuery(GetLangText(QStringLiteral("Zadej IP adresu aplikačního serveru"),
                                  QStringLiteral("Enter application server IP address")),
                      QStringLiteral("(192.168.0.10:8888)"), address))
        return;
    VeskConfig.AppServerIP = address.left(25);
    WriteVeskConfig();
    m_splitClient->Connect(address);
}

void TMainForm::SpeakerClick()
{
    ShowCommentator(this);
}

void TMainForm::Liveresults1Click()
{
    ShowLiveResults(this, [this] { startSplitTimer(); });
}

void TMainForm::SpectatorControl1Click()
{
    ShowSpectatorControl(this, [this] { startSplitTimer(); });
}

void TMainForm::OptSpectators1Click()
{
    ShowSpectatorOptions(this);
}

void TMainForm::SetCourseBarDockWidth(int width)
{
    const int w = width == 0 ? 154 : width;
    m_panel2->show();
    m_panel2->setFixedWidth(w);
    m_panel1->setFixedWidth(std::max(0, m_splitter->width() - m_splitter->handleWidth() - w));
    m_panel1->setMinimumWidth(0);
    m_panel1->setMaximumWidth(QWIDGETSIZE_MAX);
}

void TMainForm::CollapseCourseBarDock()
{
    m_panel2->setFixedWidth(5);
}

} // namespace vesk
