/*
 * Runs a modal window that mails a notice to chosen clubs and writes a file for printing address
 * labels. The constructor fills the connection fields from VeskConfig, and closing the window
 * copies them back and writes the configuration. Sending gathers the widget values into one
 * TClubMail, hands it to SendClubMail and sorts the outcome into the two lists at the bottom. The
 * attachment list holds nothing but file paths as text, which are read at the moment of sending.
 */
#include "online/ui/PostOffi.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"
#include "online/ClubMail.h"
#include "reports/ReportsPorts.h"
#include "reports/ReportPicker.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
// The narrow literals turn into QString as UTF-8, so this source must stay UTF-8 encoded for the
// Czech letters to come out right.
QString T(const QString &czech, const QString &english)
{
    return GetLangText(czech, english);
}
QString allFilesFilter() { return T("Všechny soubory", "All file") + QStringLiteral(" (*.*)|*.*"); }
} // namespace

TFPostOffice::TFPostOffice(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FPostOffice"));
    setWindowTitle(T("Poštovní úřad", "Post office"));
    edSubject = new QLineEdit(this);
    Memo1 = new QPlainTextEdit(this);
    btAttachment = new QPushButton(T("Přílohy", "Attachments"), this);
    libAttach = new QListWidget(this);
    // The list has no subclass of its own, so its key presses reach this window through
    // eventFilter, which is how Delete removes an attachment.
    libAttach->installEventFilter(this);
    chbStartLists = new QCheckBox(T("Připojit startovky oddílů", "Attach club start lists"), this);
    chbStartLists->setChecked(true);
    rgStage = new QGroupBox(this);
    // Both buttons are children of rgStage: that makes them exclude each other and lets
    // chbStartListsClick switch the pair off together.
    rbStage = new QRadioButton(T("Etapa", "Stage"), rgStage);
    rbAll = new QRadioButton(T("Celkem", "All"), rgStage);
    rbStage->setChecked(true);
    auto *stages = new QVBoxLayout(rgStage);
    stages->addWidget(rbStage);
    stages->addWidget(rbAll);
    btSendAll = new QPushButton(T("Odeslat oddílům", "Send to clubs"), this);
    edMyMail = new QLineEdit(this);
    edSMTPServer = new QLineEdit(this);
    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    chbStorePassword = new QCheckBox(T("Zapamatovat heslo", "Remember password"), this);
    btLabels = new QPushButton(T("Generovat soubor pro tisk štítků", "Generate file for labels printing"), this);
    libSent = new QListWidget(this);
    libUnknown = new QListWidget(this);

    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(T("Předmět", "Subject"), this), row, 0);
    grid->addWidget(edSubject, row, 1, 1, 3);
    grid->addWidget(new QLabel(T("Oznámení", "Notice"), this), ++row, 0);
    grid->addWidget(Memo1, row, 1, 1, 3);
    grid->addWidget(btAttachment, ++row, 0);
    grid->addWidget(libAttach, row, 1, 1, 3);
    grid->addWidget(chbStartLists, ++row, 0, 1, 2);
    grid->addWidget(rgStage, row, 2);
    grid->addWidget(btSendAll, row, 3);
    grid->addWidget(new QLabel(T("Odchozí mailová adresa", "Outgoing mail address"), this), ++row, 0);
    grid->addWidget(edMyMail, row, 1, 1, 3);
    grid->addWidget(new QLabel(T("Server pro odchozí poštu", "Outgoing mail server"), this), ++row, 0);
    grid->addWidget(edSMTPServer, row, 1, 1, 3);
    grid->addWidget(new QLabel(T("Uživatel pro připojení", "User for connection"), this), ++row, 0);
    grid->addWidget(edUser, row, 1, 1, 3);
    grid->addWidget(new QLabel(T("Heslo", "Password"), this), ++row, 0);
    grid->addWidget(edPassword, row, 1, 1, 2);
    grid->addWidget(chbStorePassword, row, 3);
    grid->addWidget(btLabels, ++row, 0, 1, 4);
    grid->addWidget(new QLabel(T("Odesláno", "Sent"), this), ++row, 0, 1, 2);
    grid->addWidget(new QLabel(T("Neznámý e-mail", "Unknown e-mail"), this), row, 2, 1, 2);
    grid->addWidget(libSent, ++row, 0, 1, 2);
    grid->addWidget(libUnknown, row, 2, 1, 2);

    // As wide as their settings; the password is kept whole.
    edMyMail->setMaxLength(50);
    edSMTPServer->setMaxLength(50);
    edUser->setMaxLength(50);

    FormCreate();
    // Filled after the length limits are set, so a stored server, user or address longer than 50
    // characters is cut to 50 here and goes back to the configuration in that form.
    edSMTPServer->setText(VeskConfig.SMTPServer);
    edUser->setText(VeskConfig.SMTPUser);
    edPassword->setText(VeskConfig.SMTPPasX);
    edMyMail->setText(VeskConfig.EmailAddress);
    // The tick is not stored itself but derived from the password: a kept password opens the
    // window ticked, an empty one unticked.
    chbStorePassword->setChecked(!VeskConfig.SMTPPasX.isEmpty());

    connect(btSendAll, &QPushButton::clicked, this, &TFPostOffice::btSendAllClick);
    connect(btLabels, &QPushButton::clicked, this, &TFPostOffice::btLabelsClick);
    connect(btAttachment, &QPushButton::clicked, this, &TFPostOffice::btAttachmentClick);
    // The clicked signal comes from the user and not from setChecked, so the starting state has to
    // agree by itself: the box is ticked and rgStage is enabled.
    connect(chbStartLists, &QCheckBox::clicked, this, &TFPostOffice::chbStartListsClick);
}

// Accepting, rejecting and closing a dialog all end in done, so the fields are kept whichever way
// the window goes. There is no way to leave it that discards the edits.
void TFPostOffice::done(int result)
{
    if (!m_saved) {
        // Set before the write, so that a second call of done neither saves again nor repeats the
        // error message.
        m_saved = true;
        VeskConfig.SMTPServer = edSMTPServer->text().trimmed();
        VeskConfig.SMTPUser = edUser->text();
        // Unticking the box overwrites a password kept earlier with an empty text. The user name
        // and password are taken exactly as typed, while the server and address lose surrounding
        // blanks.
        VeskConfig.SMTPPasX = chbStorePassword->isChecked() ? edPassword->text() : QString();
        VeskConfig.EmailAddress = edMyMail->text().trimmed();
        try {
            WriteVeskConfig();
        } catch (const std::exception &e) {
            // A failed write is reported and the window still closes; the new values stay in
            // VeskConfig for the running program.
            MyMessageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK);
        }
    }
    TKWMForm::done(result);
}

bool TFPostOffice::eventFilter(QObject *watched, QEvent *event)
{
    // The type test must come before the cast, since only a KeyPress is known to be a QKeyEvent.
    // The event is still passed on afterwards, so the arrow keys and the rest work as usual in the
    // list.
    if (watched == libAttach && event->type() == QEvent::KeyPress)
        libAttachKeyDown(static_cast<QKeyEvent *>(event)->key());
    return TKWMForm::eventFilter(watched, event);
}

void TFPostOffice::libAttachKeyDown(int key)
{
    // The current row is -1 when nothing is current, as in an empty list. takeItem gives up
    // ownership of the item, so it has to be deleted here. With three files and row 1 current, the
    // second goes and the third moves up to row 1.
    if (key == Qt::Key_Delete && libAttach->currentRow() >= 0)
        delete libAttach->takeItem(libAttach->currentRow());
}

// Disabling the group keeps its choice, so btSendAllClick still reads rbAll even when no start
// lists are attached.
void TFPostOffice::chbStartListsClick() { rgStage->setEnabled(chbStartLists->isChecked()); }

void TFPostOffice::btAttachmentClick()
{
    // One variable serves both ways: it enters the dialog holding the filter and is read as the
    // chosen path afterwards. It may therefore be used as a path only once the dialog has returned
    // true.
    QString file = allFilesFilter();
    if (OpenFileDialog(T("Příloha", "Attachement"), file) && !file.isEmpty())
        libAttach->addItem(file);
}

void TFPostOffice::btLabelsClick()
{
    QString file = allFilesFilter();
    if (!FileDialog(T("Generovat soubor pro tisk štítků", "Generate file for labels printing"), file, true) ||
        file.isEmpty())
        return;
    // The message appears only when WriteLabelsFile returns true; a false result ends here without
    // any further word.
    if (WriteLabelsFile(file))
        MyMessageDlg(QString(), T("Hotovo", "Finished"), mtInformation, mbOK);
}

void TFPostOffice::btSendAllClick()
{
    // The window keeps painting while mail goes out: no second run meanwhile.
    if (!btSendAll->isEnabled())
        return;
    btSendAll->setEnabled(false);
    // Placed before the first early return, so the button comes back after a cancelled club
    // selection as well as after a finished run.
    const TScopeGuard again([this] { btSendAll->setEnabled(true); });
    QStringList clubs;
    // The club selection is reached through a port that may be unset; then, as on cancel, nothing
    // is sent.
    if (!ReportsPorts.SelectItems || !ReportsPorts.SelectItems(clubs, pkClubs))
        return;
    // Everything is copied out of the widgets before sending starts, so edits made in the window
    // during the run don't alter the mail.
    TClubMail mail;
    mail.Server = edSMTPServer->text().trimmed();
    mail.User = edUser->text();
    mail.Password = edPassword->text();
    mail.From = edMyMail->text().trimmed();
    mail.Subject = edSubject->text();
    mail.Notice = Memo1->toPlainText();
    mail.StartLists = chbStartLists->isChecked();
    mail.WholeEvent = rbAll->isChecked();
    for (int i = 0; i < libAttach->count(); ++i)
        mail.Attachments << libAttach->item(i)->text();
    // Cleared only once clubs have been chosen, so a cancelled selection leaves the lists of the
    // previous run on show.
    libSent->clear();
    libUnknown->clear();
    TClubMailResult result;
    const bool sent = SendClubMail(clubs, mail, result);
    // The lists are filled whatever SendClubMail returned, so after a run that failed midway the
    // user still sees what the result holds. Malformed addresses share the right-hand list, after
    // the unknown ones.
    libSent->addItems(result.Sent);
    libUnknown->addItems(result.Unknown);
    libUnknown->addItems(result.Malformed);
    if (sent)
        MyMessageDlg(QString(), T("Odesláno", "Sent"), mtInformation, mbOK);
}

void ShowPostOffice(QWidget *parent)
{
    TFPostOffice form(parent);
    form.exec();
}

} // namespace vesk
