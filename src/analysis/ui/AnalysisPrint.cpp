/*
 * Takes a picture of the window and draws it at the top left of one printer page.
 */
#include "analysis/ui/AnalysisPrint.h"

#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SubWin.h"

#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>

namespace vesk {

bool PrintWindowImage(QWidget *window)
{
    const QPixmap image = window->grab();
    QPrinter &printer = ProgramPrinter();
    QPainter painter;
    if (image.isNull() || !painter.begin(&printer)) {
        MyMessageDlg(QString(), GetLangText(QStringLiteral("Tisk se nepodařil"), QStringLiteral("Printing failed")),
                     mtError, mbOK);
        return false;
    }
    const QRect page = painter.viewport();
    // The tighter side sets the scale: a 900 x 600 image on a 2000 x 3000 page becomes 2000 x
    // 1333, undistorted.
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(page.topLeft(), size), image);
    painter.end();
    return true;
}

} // namespace vesk
