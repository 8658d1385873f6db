/*
 * Gives TOnlineResults a window: settings are loaded from VeskConfig into the fields, copied into
 * Online before a run, and written back when the window closes. Online reports through the
 * callbacks set in the constructor, which fill the labels, the answer box and the log. Events are
 * let through during an upload, so connecting and listing first check Busy. A close during a run
 * is put off: it asks Online to stop, sets m_closePending and is repeated when Idle is signalled.
 */
#include "online/ui/FTPEvent.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ProgressThrottle.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/MySpin.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
QString T(const QString &czech, const QString &english)
{
    return GetLangText(czech, english);
}
} // namespace

TFFtp::TFFtp(QWidget *parent) : TKWMForm(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FFtp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T("Online WWW výsledky", "Online WWW results"));
    HelpContext = 563;

    rgExportKind = new QGroupBox(T("Export", "Export"), this);
    ExportKinds = new QButtonGroup(this);
    auto *kinds = new QVBoxLayout(rgExportKind);
    const QString kindTexts[] = {T("HTML soubory", "HTML files"), T("Jeden TXT/CSV soubor", "One TXT/CSV file"),
                                 T("Jeden IOF XML soubor", "One IOF XML file"),
                                 T("Jeden OLG Sauliamt soubor", "One OLG Sauliamt file")};
    // The button ids 0 to 3 are the values of TWebExportKind, and takeFields passes the checked id
    // on unchanged. The texts above must therefore stay in the order of that enum.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(kindTexts[i], rgExportKind);
        ExportKinds->addButton(b, i);
        kinds->addWidget(b);
    }
    ExportKinds->button(0)->setChecked(true);
    chbHTML = new QCheckBox(T("HTML Tabulky", "HTML Tables"), this);
    chbHTML->setChecked(true);
    chbFlags = new QCheckBox(T("Vlajky", "Flags"), this);
    chbFlags->setChecked(true);
    chbUploadFlags = new QCheckBox(T("Nahrát", "Upload"), this);
    chbUploadFlags->setChecked(true);
    chbTimer = new QCheckBox(T("Automaticky", "Automatically"), this);
    seSeconds = new TMySpinEdit(this);
    seSeconds->Decimal = 0;
    seSeconds->MinValue = 0;
    // 86400 seconds are one day.
    seSeconds->MaxValue = 86400;
    seSeconds->SetValue(60);
    btUpload = new QPushButton(T("Ručně", "Manually"), this);
    edLocalFolder = new QLineEdit(this);
    // The path comes from the settings or from the folder dialog, not from typing.
    edLocalFolder->setReadOnly(true);
    btDir = new QPushButton(T("Vybrat", "Choose"), this);
    lbExportInfo = new QLabel(this);
    btConnect = new QPushButton(this);
    lbInfo = new QLabel(QStringLiteral("FTP status:"), this);
    edFTPFolder = new QLineEdit(this);
    btShowFiles = new QPushButton(T("Zobrazit soubory", "Show files"), this);
    ListBox1 = new QListWidget(this);
    edHost = new QLineEdit(this);
    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    chbStorePassword = new QCheckBox(T("Zapamatovat heslo", "Remember password"), this);
    edWebUrl = new QLineEdit(this);
    memoWeb = new QPlainTextEdit(this);
    memoWeb->setReadOnly(true);
    ListLog = new QListWidget(this);
    ListLog->setObjectName(QStringLiteral("ListLog"));

    auto *grid = new QGridLayout(this);
    // The group box spans rows 0 to 3, beside the four check boxes; the interval and the manual
    // button share the row of the last one. Each ++row starts a new line, so a control placed
    // without it lands on the current one.
    int row = 0;
    grid->addWidget(rgExportKind, row, 0, 4, 1);
    grid->addWidget(chbHTML, row, 1);
    grid->addWidget(chbFlags, ++row, 1);
    grid->addWidget(chbUploadFlags, ++row, 1);
    grid->addWidget(chbTimer, ++row, 1);
    grid->addWidget(seSeconds, row, 2);
    grid->addWidget(btUpload, row, 3);
    grid->addWidget(new QLabel(T("Lokální složka", "Local folder"), this), ++row, 0);
    grid->addWidget(edLocalFolder, row, 1, 1, 2);
    grid->addWidget(btDir, row, 3);
    grid->addWidget(lbExportInfo, ++row, 0, 1, 4);
    grid->addWidget(new QLabel(T("Server", "Server"), this), ++row, 0);
    grid->addWidget(edHost, row, 1, 1, 2);
    grid->addWidget(btConnect, row, 3);
    grid->addWidget(new QLabel(T("Uživatel", "User"), this), ++row, 0);
    grid->addWidget(edUser, row, 1, 1, 2);
    grid->addWidget(new QLabel(T("Heslo", "Password"), this), ++row, 0);
    grid->addWidget(edPassword, row, 1, 1, 2);
    grid->addWidget(chbStorePassword, row, 3);
    grid->addWidget(new QLabel(T("Složka na FTP", "FTP folder"), this), ++row, 0);
    grid->addWidget(edFTPFolder, row, 1, 1, 2);
    grid->addWidget(btShowFiles, row, 3);
    grid->addWidget(lbInfo, ++row, 0, 1, 4);
    grid->addWidget(ListBox1, ++row, 0, 1, 4);
    grid->addWidget(new QLabel(T("WWW adresa", "Web address"), this), ++row, 0);
    grid->addWidget(edWebUrl, row, 1, 1, 3);
    grid->addWidget(memoWeb, ++row, 0, 1, 4);
    grid->addWidget(new QLabel(T("Záznam", "Log"), this), ++row, 0);
    grid->addWidget(ListLog, ++row, 0, 1, 4);

    // The fields hold what their settings keep, no more: a longer text is
    // refused as it is typed, never cut when it is stored.
    edHost->setMaxLength(50);
    edUser->setMaxLength(50);
    edFTPFolder->setMaxLength(80);
    edLocalFolder->setMaxLength(128);
    edWebUrl->setMaxLength(128);

    FormCreate();
    // The fields are filled before textChanged of edHost is connected, so loading does not run its
    // handler.
    edHost->setText(VeskConfig.FTPServer);
    edUser->setText(VeskConfig.FTPUser);
    edPassword->setText(VeskConfig.FTPPasX);
    edFTPFolder->setText(VeskConfig.FTPFolder);
    edLocalFolder->setText(VeskConfig.FTPLocalFolder);
    edWebUrl->setText(VeskConfig.WebUrl);
    // The box has no setting of its own: a stored password means it was ticked.
    chbStorePassword->setChecked(!VeskConfig.FTPPasX.isEmpty());

    // These callbacks write into the window's controls, so they may run only while the window
    // exists.
    Online.ShowStatus = [this](const QString &t) { lbInfo->setText(t); };
    Online.ShowExportInfo = [this](const QString &t) { lbExportInfo->setText(t); };
    Online.ShowWebAnswer = [this](const QString &t) { memoWeb->setPlainText(t); };
    // Clicks and a close request can arrive here in the middle of an upload, which is why the
    // handlers below ask Busy.
    Online.BetweenFiles = [] { ProcessProgressEvents(); };
    Online.TakeFields = [this] { takeFields(); };
    Online.ShowLog = [this](const QString &t) {
        // An unattended day of ticks keeps its last lines.
        constexpr int MaxLogLines = 500;
        // At 500 rows the oldest goes before the new one is added, so the log stays at 500.
        // takeItem hands the item over to the caller, who has to delete it.
        if (ListLog->count() >= MaxLogLines)
            delete ListLog->takeItem(0);
        ListLog->addItem(t);
        ListLog->scrollToBottom();
    };
    connect(&Online, &TOnlineResults::ConnectedChanged, this, [this] { UpdateControls(); });
    // A close asked for while a transfer ran happens once it has ended.
    connect(&Online, &TOnlineResults::Idle, this, [this] {
        // Queued, so the close runs from the event loop after the code that signalled Idle has
        // returned; a direct call could close the window while Online is still at work.
        if (m_closePending)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    connect(btConnect, &QPushButton::clicked, this, &TFFtp::btConnectClick);
    connect(btShowFiles, &QPushButton::clicked, this, &TFFtp::btShowFilesClick);
    connect(btUpload, &QPushButton::clicked, this, &TFFtp::btUploadClick);
    connect(btDir, &QPushButton::clicked, this, &TFFtp::btDirClick);
    connect(chbTimer, &QCheckBox::clicked, this, &TFFtp::chbTimerClick);
    connect(chbFlags, &QCheckBox::clicked, this, &TFFtp::UpdateControls);
    connect(ExportKinds, &QButtonGroup::idClicked, this, &TFFtp::UpdateControls);
    // Editing the host gives a failed connection attempt another try.
    connect(edHost, &QLineEdit::textChanged, this, [this] {
        // Enabled before UpdateControls, which turns the button off for an empty host but does not
        // turn it on.
        btConnect->setEnabled(true);
        UpdateControls();
    });
    UpdateControls();
}

// Also covers a window deleted without a close event, for example along with its parent.
TFFtp::~TFFtp()
{
    Online.Stop();
    Online.Disconnect();
}

void TFFtp::takeFields()
{
    Online.ExportKind = ExportKinds->checkedId();
    Online.HtmlTables = chbHTML->isChecked();
    Online.Flags = chbFlags->isChecked();
    Online.UploadFlags = chbUploadFlags->isChecked();
    Online.LocalFolder = edLocalFolder->text();
    Online.RemoteFolder = edFTPFolder->text();
    Online.WebUrl = edWebUrl->text();
}

void TFFtp::UpdateControls()
{
    const bool html = ExportKinds->checkedId() == wekHtml;
    chbHTML->setEnabled(html);
    chbFlags->setEnabled(html);
    // Uploading flags makes sense only when the HTML export writes them, so both conditions count.
    chbUploadFlags->setEnabled(html && chbFlags->isChecked());
    btConnect->setText(Online.Connected() ? T("Odpojit", "Disconnect") : T("Připojit", "Connect"));
    // Works one way only: whoever disabled the button has to enable it again.
    if (edHost->text().trimmed().isEmpty())
        btConnect->setEnabled(false);
    btShowFiles->setEnabled(Online.Connected());
    // SetTimer reads the interval once, when the box is clicked, so a change while the timer runs
    // would have no effect.
    seSeconds->setEnabled(!Online.TimerActive());
}

void TFFtp::btConnectClick()
{
    // Connecting or disconnecting in the middle of a run would disturb its transfer.
    if (Online.Busy())
        return;
    if (Online.Connected()) {
        Online.Disconnect();
        UpdateControls();
        return;
    }
    // Processing events lets the disabled button be drawn before the login starts, and a second
    // click finds it disabled.
    btConnect->setEnabled(false);
    QCoreApplication::processEvents();
    // After a refused login the user may try again at once (a password
    // typed anew, a server back up), not only after editing the host.
    Online.Connect(edHost->text().trimmed(), edUser->text(), edPassword->text());
    // Comes before UpdateControls, which disables the button again if the host was emptied
    // meanwhile.
    btConnect->setEnabled(true);
    UpdateControls();
}

void TFFtp::btShowFilesClick()
{
    if (Online.Busy())
        return;
    if (MyMessageDlg(QString(),
                     T("Zobrazení souborů může způsobit nefuknčnost nahrávání souborů na FTP server. Pokračovat?",
                       "File listing can cause that upload to FTP server will not work. Continue?"),
                     mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    MyMessageDlg(QString(),
                 T("Při problému s uploadem restartujte program.", "If a problem to upload files then restart the software."),
                 mtInformation, mbOK);
    // Cleared before the request, so a failed listing leaves an empty list and not an old one.
    ListBox1->clear();
    QStringList lines;
    if (Online.ListRemoteFiles(lines))
        ListBox1->addItems(lines);
}

void TFFtp::btUploadClick()
{
    takeFields();
    // Without an argument the run is attended, so a failure opens an error box. While another run
    // is going, the call returns false and starts nothing.
    Online.CreateExportFiles();
}

void TFFtp::btDirClick()
{
    QString start = edLocalFolder->text();
    // A stored folder without a slash counts as a name inside the export folder: "web" starts the
    // dialog at GetExportFolder() + "/web".
    if (!start.contains(QLatin1Char('/')) && !start.contains(QLatin1Char('\\')))
        start = GetExportFolder() + QLatin1Char('/') + start;
    const QString chosen = ChooseFolder(T("Vybrat", "Choose"), start);
    // Nothing was chosen, and the field keeps its folder.
    if (chosen.isEmpty())
        return;
    // A cut path would name another folder.
    if (chosen.size() > edLocalFolder->maxLength()) {
        MyMessageDlg(QString(),
                     T("Cesta ke složce je delší než %1 znaků, vyberte jinou složku.",
                       "The folder path is longer than %1 characters, choose another folder.")
                         .arg(edLocalFolder->maxLength()),
                     mtWarning, mbOK);
        return;
    }
    edLocalFolder->setText(chosen);
}

void TFFtp::chbTimerClick()
{
    // The settings are in place before the first tick can come.
    takeFields();
    Online.SetTimer(chbTimer->isChecked(), seSeconds->Value());
    UpdateControls();
}

void TFFtp::closeEvent(QCloseEvent *event)
{
    // The timer, the transfer and the login end before the window goes.
    Online.Stop();
    // Stop only asks a running transfer to end. Its code is still on the call stack below this
    // event, so the window must stay until Idle closes it again.
    if (Online.Busy()) {
        m_closePending = true;
        event->ignore();
        return;
    }
    // The settings are stored once per window. The flag is set before the write, so a failed write
    // is not tried again if another close event comes.
    if (!m_saved) {
        m_saved = true;
        VeskConfig.FTPServer = edHost->text().trimmed();
        VeskConfig.FTPUser = edUser->text();
        // Without the tick an empty text is stored, which also removes a password remembered
        // earlier.
        VeskConfig.FTPPasX = chbStorePassword->isChecked() ? edPassword->text() : QString();
        VeskConfig.FTPFolder = edFTPFolder->text().trimmed();
        VeskConfig.FTPLocalFolder = edLocalFolder->text();
        VeskConfig.WebUrl = edWebUrl->text().trimmed();
        // An exception must not leave a Qt event handler. After the message the window still
        // closes, and the settings stay unsaved.
        try {
            WriteVeskConfig();
        } catch (const std::exception &e) {
            MyMessageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK);
        }
    }
    // Done while the controls still exist, since a ConnectedChanged signal runs UpdateControls.
    Online.Disconnect();
    TKWMForm::closeEvent(event);
}

// The window deletes itself when closed, so a caller must not use the returned pointer after that.
TFFtp *ShowOnlineResultsForm(QWidget *parent)
{
    auto *form = new TFFtp(parent);
    form->show();
    return form;
}

} // namespace vesk
