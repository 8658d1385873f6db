// The reference of the start-up measurement (bench_startup.sh): a bare Qt
// main window with the same menus as the program's, shown maximised, which
// prints the time it is painted at and ends, as the program does with
// VESK_QUIT_WHEN_READY.
#include "shell/MainMenus.h"
#include "shell/StartUp.h"

#include <QApplication>
#include <QHash>
#include <QMainWindow>
#include <QMenuBar>

using namespace vesk;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    QHash<QString, QMenu *> menus;
    for (const TMenuItemDef &item : MainMenuItems()) {
        const QString text = QString::fromUtf8(item.design);
        QMenu *parent = menus.value(QString::fromLatin1(item.parent));
        switch (item.kind) {
        case TMenuKind::Menu: menus.insert(QString::fromLatin1(item.name), window.menuBar()->addMenu(text)); break;
        case TMenuKind::Submenu:
            if (parent)
                menus.insert(QString::fromLatin1(item.name), parent->addMenu(text));
            break;
        case TMenuKind::Item:
            if (parent)
                parent->addAction(text);
            break;
        case TMenuKind::Separator:
            if (parent)
                parent->addSeparator();
            break;
        }
    }
    window.showMaximized();
    QuitWhenPainted(window);
    return app.exec();
}
