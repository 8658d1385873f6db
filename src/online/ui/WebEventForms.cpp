/*
 * Builds and drives two modal windows, one that creates a shared copy of the open event in the
 * online store and one that reads the stored state and moves event and map files up or down. The
 * constructors fill the fields from the settings and the event's online id and code, and connect
 * edits to UpdateControls, which decides what can be pressed. Work runs synchronously in the click
 * handlers, and its progress callbacks pump the event loop, so m_running keeps a second action
 * from starting inside the first. Closing either window saves the e-mail address.
 */
#include "online/ui/WebEventForms.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vesk {

namespace {

// The accented literals arrive as plain char strings, which QString decodes as UTF-8, so this
// source must stay saved in UTF-8.
QString T(const QString &czech, const QString &english)
{
    return GetLangText(czech, english);
}

// Light yellow while the field still needs something.
void markMissing(QLineEdit *edit, bool missing)
{
    edit->setStyleSheet(missing ? QStringLiteral("QLineEdit { background-color: rgb(255, 255, 128); }") : QString());
}

// Repeated busy reports set just one wait cursor, and a report that is not busy clears the whole
// stack of override cursors. processEvents lets the label repaint while the caller still blocks,
// but it also delivers clicks, so code that reports progress must expect handlers to be entered
// again.
void showProgress(QLabel *label, const QString &text, bool busy)
{
    label->setText(text);
    if (busy && !QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

// The address goes into the settings in memory first, valid or not. A failed write is caught and
// shown here, so the window that is closing still closes, and the new address stays in memory.
void storeEmail(const QString &email)
{
    VeskConfig.EmailAddress = email.trimmed();
    try {
        WriteVeskConfig();
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

} // namespace

TCreateEventForm::TCreateEventForm(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("CreateEventForm"));
    setWindowTitle(T("Uložit závod na VESK drive", "Create event on VESK drive"));
    edEmail = new QLineEdit(this);
    edEmail->setMaxLength(50); // the width of its setting
    edEventName = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    edId = new QLineEdit(this);
    edId->setEnabled(false);
    edCode = new QLineEdit(this);
    edCode->setReadOnly(true);
    btCreateEvent = new QPushButton(T("Vytvořit závod a náhrát data", "Create event and upload data"), this);
    lbProgress = new QLabel(this);
    auto *grid = new QGridLayout(this);
    const std::pair<QString, QWidget *> rows[] = {{QStringLiteral("E-mail"), edEmail},
                                                  {T("Název závodu", "Event name"), edEventName},
                                                  {T("Heslo autora", "Author's password"), edPassword},
                                                  {QStringLiteral("ID"), edId},
                                                  {T("Kód", "Code"), edCode}};
    int row = 0;
    for (const auto &[label, field] : rows) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(field, row++, 1);
    }
    grid->addWidget(btCreateEvent, row++, 0, 1, 2);
    grid->addWidget(lbProgress, row, 0, 1, 2);
    FormCreate();
    edEmail->setText(VeskConfig.EmailAddress);
    edEventName->setText(GetText(EventBuf, EventField::EventName, 40).trimmed());
    edId->setText(QString::number(OnlineEventId()));
    edCode->setText(OnlineEventCode());
    // Connected after the fields are filled, so filling them does not run UpdateControls; the call
    // at the end sets the first state.
    for (QLineEdit *e : {edEmail, edEventName, edPassword})
        connect(e, &QLineEdit::textChanged, this, &TCreateEventForm::UpdateControls);
    connect(btCreateEvent, &QPushButton::clicked, this, &TCreateEventForm::btCreateEventClick);
    UpdateControls();
}

void TCreateEventForm::UpdateControls()
{
    // A name of blanks alone counts as empty and keeps the button off, while the password is taken
    // as typed, since blanks may belong to it.
    btCreateEvent->setEnabled(IsValidEmail(edEmail->text()) && !edPassword->text().isEmpty() &&
                              !edEventName->text().trimmed().isEmpty());
    for (QLineEdit *e : {edEmail, edEventName, edPassword})
        markMissing(e, e->text().isEmpty());
}

void TCreateEventForm::UpdateProgress(const QString &text, bool busy) { showProgress(lbProgress, text, busy); }

void TCreateEventForm::btCreateEventClick()
{
    // A click delivered by processEvents while the creation runs ends here. The guard below lowers
    // the flag on every way out, an exception included.
    if (m_running)
        return;
    m_running = true;
    const TScopeGuard idle([this] { m_running = false; });
    const bool created = CreateSharedEvent(edEmail->text(), edEventName->text().trimmed(), edPassword->text(),
                                           [this](const QString &text, bool busy) { UpdateProgress(text, busy); });
    // Read back whatever the outcome, so the fields show the id and code now in force.
    edId->setText(QString::number(OnlineEventId()));
    edCode->setText(OnlineEventCode());
    UpdateProgress(QString(), false);
    if (created)
        btCreateEvent->setEnabled(false);
}

// QDialog brings accept, reject and the close button here, so the address is kept even when no
// action was run.
void TCreateEventForm::done(int result)
{
    storeEmail(edEmail->text());
    TKWMForm::done(result);
}

TUploadEventForm::TUploadEventForm(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("UploadEventForm"));
    setWindowTitle(T("Stáhnout nebo aktualizovat závod na VESK drivu", "Download or update event on VESK drive"));
    edId = new QLineEdit(this);
    edCode = new QLineEdit(this);
    edEmail = new QLineEdit(this);
    edEmail->setMaxLength(50); // the width of its setting
    lbOtherEvent = new QLabel(T("Chceš-li stáhnout jiný závod, vytvoř nejprve prázdný závod",
                                "To download another event, create an empty event first"),
                              this);
    btRefreshEventInfo = new QPushButton(T("Aktualizovat informace o závodu", "Refresh event information"), this);
    lbEventInfo = new QLabel(this);
    gbEventFile = new QGroupBox(T("Soubor závodu", "Event file"), this);
    lbEventOnline = new QLabel(gbEventFile);
    edEventFileLocalVersion = new QLineEdit(gbEventFile);
    edEventFileLocalVersion->setReadOnly(true);
    btUpload = new QPushButton(T("Nahrát", "Upload"), gbEventFile);
    btDownload = new QPushButton(T("Stáhnout", "Download"), gbEventFile);
    gbMapFile = new QGroupBox(T("Soubor mapy", "Map file"), this);
    lbMapOnline = new QLabel(gbMapFile);
    edMapFileLocalVersion = new QLineEdit(gbMapFile);
    edMapFileLocalVersion->setReadOnly(true);
    btUploadMap = new QPushButton(T("Nahrát", "Upload"), gbMapFile);
    btDownloadMap = new QPushButton(T("Stáhnout", "Download"), gbMapFile);
    lbProgress = new QLabel(this);
    for (const auto &[box, online, local, up, down] :
         {std::tuple{gbEventFile, lbEventOnline, edEventFileLocalVersion, btUpload, btDownload},
          std::tuple{gbMapFile, lbMapOnline, edMapFileLocalVersion, btUploadMap, btDownloadMap}}) {
        auto *g = new QGridLayout(box);
        g->addWidget(online, 0, 0, 1, 3);
        g->addWidget(new QLabel(T("Lokální verze", "Local version"), box), 1, 0);
        g->addWidget(local, 1, 1);
        g->addWidget(up, 2, 0);
        g->addWidget(down, 2, 1);
    }
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("ID"), this), 0, 0);
    grid->addWidget(edId, 0, 1);
    grid->addWidget(new QLabel(T("Kód", "Code"), this), 1, 0);
    grid->addWidget(edCode, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("E-mail"), this), 2, 0);
    grid->addWidget(edEmail, 2, 1);
    grid->addWidget(lbOtherEvent, 3, 0, 1, 2);
    grid->addWidget(btRefreshEventInfo, 4, 0, 1, 2);
    grid->addWidget(lbEventInfo, 5, 0, 1, 2);
    grid->addWidget(gbEventFile, 6, 0, 1, 2);
    grid->addWidget(gbMapFile, 7, 0, 1, 2);
    grid->addWidget(lbProgress, 8, 0, 1, 2);
    FormCreate();
    Session.Progress = [this](const QString &text, bool busy) { UpdateProgress(text, busy); };
    edId->setText(QString::number(OnlineEventId()));
    edCode->setText(OnlineEventCode());
    edEmail->setText(VeskConfig.EmailAddress);
    // The file groups stay off until RefreshEventData succeeds, so no transfer can be started
    // before the online state has been read.
    gbEventFile->setEnabled(false);
    gbMapFile->setEnabled(false);
    RefreshLocalVersions();
    for (QLineEdit *e : {edId, edCode, edEmail})
        connect(e, &QLineEdit::textChanged, this, &TUploadEventForm::UpdateControls);
    connect(btRefreshEventInfo, &QPushButton::clicked, this, &TUploadEventForm::btRefreshEventInfoClick);
    connect(btUpload, &QPushButton::clicked, this, &TUploadEventForm::btUploadClick);
    connect(btUploadMap, &QPushButton::clicked, this, &TUploadEventForm::btUploadMapClick);
    connect(btDownload, &QPushButton::clicked, this, &TUploadEventForm::btDownloadClick);
    connect(btDownloadMap, &QPushButton::clicked, this, &TUploadEventForm::btDownloadMapClick);
    UpdateControls();
}

void TUploadEventForm::UpdateProgress(const QString &text, bool busy) { showProgress(lbProgress, text, busy); }

void TUploadEventForm::RefreshLocalVersions()
{
    edEventFileLocalVersion->setText(QString::number(OnlineEventVersion()));
    edMapFileLocalVersion->setText(QString::number(OnlineMapVersion()));
}

void TUploadEventForm::UpdateControls()
{
    // Id 0 means the open event has no shared copy yet, and the id and code can be typed in to
    // reach one. Any other id locks both fields, and the label tells the user to start from an
    // empty event.
    const bool shared = OnlineEventId() != 0;
    edId->setReadOnly(shared);
    edCode->setReadOnly(shared);
    lbOtherEvent->setVisible(shared);
    // toInt gives 0 for text that is no number or overflows, so "12a" keeps the button off just as
    // an empty field does.
    btRefreshEventInfo->setEnabled(edId->text().trimmed().toInt() != 0 && !edCode->text().trimmed().isEmpty());
    btUpload->setEnabled(gbEventFile->isEnabled() && !edEventFileLocalVersion->text().isEmpty());
    btDownload->setEnabled(gbEventFile->isEnabled());
    btUploadMap->setEnabled(gbMapFile->isEnabled() && !CurrentMapFile().isEmpty());
    // Needs an online map with a version above 0, which is known only once the session has loaded.
    btDownloadMap->setEnabled(gbMapFile->isEnabled() && Session.Loaded && Session.Online.mapFileVersion > 0);
    markMissing(edEmail, !IsValidEmail(edEmail->text()));
}

void TUploadEventForm::takeFields()
{
    // Copied just before each action, so the session works with what the fields hold at the click;
    // text typed while it runs waits for the next one.
    Session.Id = edId->text().trimmed().toInt();
    Session.Code = edCode->text().trimmed();
    Session.Email = edEmail->text().trimmed();
}

// The version comparison is strict: local 3 against online 4 turns red, while 4 against 4, or a
// higher local version, returns to the normal colour.
void TUploadEventForm::showOnline()
{
    const TStorageEventInfo &o = Session.Online;
    lbEventInfo->setText(o.eventName + QLatin1Char(' ') + o.eventDate + QLatin1Char(' ') + o.author);
    lbEventOnline->setText(QStringLiteral("%1  v%2  %3  %4").arg(o.eventFileName).arg(o.eventFileVersion).arg(o.eventFileUploadedDate, o.eventUploadedBy));
    lbMapOnline->setText(QStringLiteral("%1  v%2  %3  %4").arg(o.mapFileName).arg(o.mapFileVersion).arg(o.mapFileUploadedDate, o.mapUploadedBy));
    // A local version below the online one is shown in red.
    edEventFileLocalVersion->setStyleSheet(OnlineEventVersion() < o.eventFileVersion ? QStringLiteral("color: red;") : QString());
    edMapFileLocalVersion->setStyleSheet(OnlineMapVersion() < o.mapFileVersion ? QStringLiteral("color: red;") : QString());
}

// The groups are enabled inside the action because run calls UpdateControls afterwards, and the
// buttons follow the state of their group. A failed read leaves the groups as they were.
void TUploadEventForm::RefreshEventData()
{
    run([this] {
        if (Session.RefreshEventData()) {
            gbEventFile->setEnabled(true);
            gbMapFile->setEnabled(true);
        }
    });
}

// The order matters: the fields go to the session, the action works on it, then the window is
// renewed from the result. UpdateControls comes last because it reads the session, the groups and
// the local version text. If the action throws, the flag is still lowered but the display is not
// renewed.
void TUploadEventForm::run(const std::function<void()> &action)
{
    if (m_running)
        return;
    m_running = true;
    const TScopeGuard idle([this] { m_running = false; });
    takeFields();
    action();
    if (Session.Loaded)
        showOnline();
    RefreshLocalVersions();
    UpdateControls();
}

void TUploadEventForm::btRefreshEventInfoClick() { RefreshEventData(); }

void TUploadEventForm::btUploadClick()
{
    run([this] { Session.UploadEvent(); });
}

void TUploadEventForm::btUploadMapClick()
{
    run([this] { Session.UploadMap(); });
}

void TUploadEventForm::btDownloadClick()
{
    run([this] { Session.DownloadEvent(); });
}

void TUploadEventForm::btDownloadMapClick()
{
    run([this] { Session.DownloadMap(); });
}

void TUploadEventForm::done(int result)
{
    storeEmail(edEmail->text());
    TKWMForm::done(result);
}

void ShowCreateEventForm(QWidget *parent)
{
    // exec blocks until the window closes, so the form can live on the stack.
    TCreateEventForm form(parent);
    form.exec();
}

void ShowUploadEventForm(QWidget *parent)
{
    TUploadEventForm form(parent);
    form.exec();
}

} // namespace vesk
