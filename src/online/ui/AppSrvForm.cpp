/*
 * Runs the application server behind a small window: check box clicks and address edits are passed
 * on to a TAppServer that the window owns. Lines from the server's ListLine signal are queued by
 * AddListLine and moved into the list by showPendingLines, which then starts m_listPause; the
 * timer calls it again until a pause ends with nothing queued. The server thus lives as long as
 * the window, and ShowAppServer reuses an open window instead of making a second server.
 */
#include "online/ui/AppSrvForm.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "online/AppSrv.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include <algorithm>

namespace vesk {

bool AppServerWindowOpen = false;
// Turns null by itself when the window is destroyed, so it cannot dangle after a close.
QPointer<TFAppSrv> FAppSrv;

TFAppSrv::TFAppSrv(QWidget *parent) : TKWMForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FAppSrv"));
    // Closing destroys the window, and its destructor then stops the server.
    setAttribute(Qt::WA_DeleteOnClose);
    AppServerWindowOpen = true;
    setWindowTitle(GetLangText(QStringLiteral("Aplikační server"), QStringLiteral("Application server")));
    chbServer = new QCheckBox(GetLangText(QStringLiteral("Server aktivní"), QStringLiteral("Server active")), this);
    edPort = new QLineEdit(QStringLiteral("8888"), this);
    lbReadOutStation =
        new QLabel(GetLangText(QStringLiteral("IP čtecí jednotky"), QStringLiteral("Readout station IP")), this);
    lbDoNotSend = new QLabel(GetLangText(QStringLiteral("Nazasílat mezičasy na tuto adresu"),
                                         QStringLiteral("Do not send splittimes to this address")),
                             this);
    Edit2 = new QLineEdit(this);
    ListBox2 = new QListWidget(this);
    lbListen = new QLabel(this);
    lbListen->setWordWrap(true);
    lbListen->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line each: no line is measured on its own.
    ListBox2->setUniformItemSizes(true);
    auto *grid = new QGridLayout(this);
    grid->addWidget(chbServer, 0, 0);
    grid->addWidget(edPort, 0, 1);
    grid->addWidget(lbReadOutStation, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(lbDoNotSend, 2, 0, 1, 2);
    grid->addWidget(lbListen, 3, 0, 1, 2);
    grid->addWidget(ListBox2, 4, 0, 1, 2);

    Server = new TAppServer(this);
    Server->Settings = ReadAppServerSettings();
    AppServer = Server;
    connect(Server, &TAppServer::ListLine, this, &TFAppSrv::AddListLine);
    m_listPause.setSingleShot(true);
    m_listPause.setInterval(50);
    connect(&m_listPause, &QTimer::timeout, this, &TFAppSrv::showPendingLines);
    // Each change of the text goes straight to the server, half-typed addresses included.
    connect(Edit2, &QLineEdit::textChanged, Server, [this](const QString &text) { Server->DoNotSendAddress = text; });
    // The signal is clicked, not toggled, so the setChecked(false) calls in the handler do not
    // start it again.
    connect(chbServer, &QCheckBox::clicked, this, &TFAppSrv::chbServerClick);

    // At the left edge of the screen, at its top until the map window places it.
    resize(360, 300);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().left(), screen->availableGeometry().top());
}

TFAppSrv::~TFAppSrv()
{
    // Server is a child of the window and is deleted after this body has run, so the pointer is
    // still good here.
    Server->Stop();
    AppServerWindowOpen = false;
}

void TFAppSrv::chbServerClick()
{
    if (chbServer->isChecked()) {
        // A port that is no number would listen on one the system picks,
        // where no readout station looks for the server.
        bool number = false;
        // "80a" or an empty field leaves number false; "70000" converts but fails the range test
        // below.
        const int port = edPort->text().trimmed().toInt(&number);
        if (!number || port < 1 || port > 65535) {
            chbServer->setChecked(false);
            const QString text = GetLangText(QStringLiteral("Port '%1' není číslo od 1 do 65535, server neběží"),
                                             QStringLiteral("The port '%1' is no number from 1 to 65535, the server is not running"))
                                     .arg(edPort->text());
            AddListLine(text);
            MyMessageDlg(QString(), text, mtWarning, mbOK);
            return;
        }
        // When listening fails the box goes back to unchecked, so it shows the real state.
        if (!Server->Listen(port))
            chbServer->setChecked(false);
    } else {
        Server->Stop();
    }
    // Asks the server, not the check box, so the text is also cleared after a failed Listen.
    lbListen->setText(Server->IsListening()
                          ? GetLangText(QStringLiteral("Naslouchá na: "), QStringLiteral("Listening on: ")) +
                                Server->ListenAddresses().join(QStringLiteral(", "))
                          : QString());
}

void TFAppSrv::AddListLine(const QString &line)
{
    m_pendingLines << ListLineText(line);
    // Bounds the queue during a pause; older lines would be pushed out of the list anyway.
    if (m_pendingLines.size() > MaxListLines)
        m_pendingLines.removeFirst();
    // The first line shows at once; what follows within the pause waits for
    // its end, so a flood costs the window one update per pause.
    if (!m_listPause.isActive())
        showPendingLines();
}

void TFAppSrv::showPendingLines()
{
    // Nothing came during the pause: the timer is not started again, and the next line shows at
    // once.
    if (m_pendingLines.isEmpty())
        return;
    // Removing and adding rows are painted as one change.
    ListBox2->setUpdatesEnabled(false);
    // Were the limit 100, then 95 rows and 20 pending lines give a surplus of 15, and the 15
    // oldest rows go.
    const int surplus = ListBox2->count() + int(m_pendingLines.size()) - MaxListLines;
    if (surplus > 0)
        ListBox2->model()->removeRows(0, std::min(surplus, ListBox2->count()));
    ListBox2->addItems(m_pendingLines);
    m_pendingLines.clear();
    ListBox2->setUpdatesEnabled(true);
    ListBox2->scrollToBottom();
    m_listPause.start();
}

void ShowAppServer(QWidget *parent)
{
    if (AppServerWindowOpen && FAppSrv) {
        FAppSrv->show();
        FAppSrv->raise();
        return;
    }
    FAppSrv = new TFAppSrv(parent);
    FAppSrv->show();
}

} // namespace vesk
