#include "foundation/SubWin.h"

#include "foundation/Product.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vesk {

bool SelfTestMode = false;

namespace {

struct ButtonInfo {
    TMsgDlgBtn btn;
    int result;
    QMessageBox::StandardButton std;
};

// Order of the automatic answer.
constexpr ButtonInfo kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes},          {mbNo, mrNo, QMessageBox::No},
    {mbOK, mrOk, QMessageBox::Ok},             {mbCancel, mrCancel, QMessageBox::Cancel},
    {mbAbort, mrAbort, QMessageBox::Abort},    {mbRetry, mrRetry, QMessageBox::Retry},
    {mbIgnore, mrIgnore, QMessageBox::Ignore}, {mbAll, mrAll, QMessageBox::YesToAll},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll}, {mbYesToAll, mrYesToAll, QMessageBox::YesToAll},
};

int ShowRealBox(const QString &, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ProductTitle);
    box.setText(msg);
    switch (dlgType) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QAbstractButton *, int>> map;
    for (const ButtonInfo &b : kButtons) {
        if (!(buttons & b.btn))
            continue;
        QAbstractButton *qb = nullptr;
        if (b.btn == mbAll)
            qb = box.addButton(QMessageBox::tr("All"), QMessageBox::YesRole);
        else
            qb = box.addButton(b.std);
        map.emplace_back(qb, b.result);
    }
    if (buttons & mbHelp)
        box.addButton(QMessageBox::Help);
    box.exec();
    for (const auto &[qb, result] : map)
        if (box.clickedButton() == qb)
            return result;
    return mrNone;
}

MessageDlgAnswerer &Answerer()
{
    static MessageDlgAnswerer answerer = ShowRealBox;
    return answerer;
}

} // namespace

MessageDlgAnswerer SetMessageDlgAnswerer(MessageDlgAnswerer answerer)
{
    MessageDlgAnswerer old = Answerer();
    Answerer() = answerer ? std::move(answerer) : MessageDlgAnswerer(ShowRealBox);
    return old;
}

int AutoMessageAnswer(TMsgDlgButtons buttons)
{
    for (const ButtonInfo &b : kButtons)
        if (buttons & b.btn)
            return b.result;
    return mrNone;
}

int MyMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                 int helpCtx)
{
    if (SelfTestMode)
        return AutoMessageAnswer(buttons);
    return Answerer()(caption, msg, dlgType, buttons, helpCtx);
}

} // namespace vesk

// First bodies; filled in below as the helpers land.
namespace vesk {
int DebugMessageDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx)
{
    return MyMessageDlg(caption, msg, dlgType, buttons, helpCtx);
}
bool MyInputQuery(const QString &, const QString &, QString &) { return false; }
bool CheckFolderWritable(const QString &) { return true; }
void GetpPrinterSizeMM(double &width, double &height) { width = 2400 / 300.0 * 25.4; height = 3600 / 300.0 * 25.4; }
void DrawRectLines(QPainter &, int, int, int, int) {}
void BitmapResolution(const QString &, int &, int &, int) {}
void SetBitmapDpi(const QString &, int) {}
void GetBitmapDpi(const QString &, int &, int &) {}
quint32 GetBitmapBitCount(const QString &) { return 0; }
void WaitSeconds(double) {}
void SaveWindowPosition(const QString &, QWidget *) {}
void LoadWindowPosition(const QString &, QWidget *) {}
void GetShellFolder(const QString &, QString &) {}
void PlaySoundFile(const QString &, unsigned) {}
void PlayNumberSounds(int, const QString &) {}
int ShellExecuteParams(const QString &, const QByteArray &) { return 0; }
void ShellExecuteFile(const QString &) {}
QStringList *ResourceToStrings(const QString &) { return new QStringList; }
} // namespace vesk
