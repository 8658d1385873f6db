/*
 * Builds the named buttons and check boxes of the analysis windows and prints a window's picture
 * on one page. The parent given to each widget owns it.
 */
#include "analysis/ui/AnalysisWidgets.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"

#include <QCheckBox>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QWidget>

namespace vesk {

QPushButton *AnalButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog, Enter would otherwise press an auto-default button.
    button->setAutoDefault(false);
    return button;
}

QCheckBox *AnalCheckBox(QWidget *parent, const char *name, const QString &caption, bool on)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

bool PrintWindowImage(QWidget *window)
{
    const QPixmap image = window->grab();
    QPainter painter;
    QString reason;
    // Captures reason by reference, so it shows the text present when it is called.
    const auto failed = [&reason] {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Tisk se nepodařil"), QStringLiteral("Printing failed"))
                         + (reason.isEmpty() ? QString() : QStringLiteral(" (") + ProgramPrinterName() + QStringLiteral("): ") + reason),
                     mtError, mbOK);
        return false;
    };
    // A null image stops before the printer is started; reason is then empty and the message names
    // no printer.
    if (image.isNull() || !BeginProgramPrinting(painter, reason))
        return failed();
    const QRect page = painter.viewport();
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(page.topLeft(), size), image);
    // Finishing the job can fail too, and is reported the same way.
    if (!EndProgramPrinting(painter, reason))
        return failed();
    return true;
}

} // namespace vesk
