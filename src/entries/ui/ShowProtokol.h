#pragma once
// The protocol window: a list of lines (such as the same-club neighbours
// left by the start draw) with a command that prints them as a report.
#include "foundation/ui/KWMForms.h"

class QListWidget;

namespace vesk {

class TFShowProtokol : public TKWMForm {
    Q_OBJECT
public:
    TFShowProtokol(const QStringList &lines, const QString &title, QWidget *parent = nullptr);
    QListWidget *ListBox1;
    QPushButton *btClose;
    QPushButton *btPrint;

    // One report line per list line, for the viewer.
    void btPrintClick();
};

// Shows the lines modally, captioned "Protokol - " and the title.
void ShowProtocolWindow(const QStringList &lines, const QString &title);
// Lets the draw show its protocol in this window; the main window calls it
// at start-up.
void InstallProtocolWindow();

} // namespace vesk
