#pragma once
// The application server's window: switch the server on and off, its port,
// the readout station that gets no splits back, and the list of what happens.
#include "foundation/ui/KWMForms.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace vesk {

class TAppServer;

class TFAppSrv : public TKWMForm {
    Q_OBJECT
public:
    explicit TFAppSrv(QWidget *parent = nullptr);
    ~TFAppSrv() override;

    QCheckBox *chbServer;
    QLineEdit *edPort;
    QLabel *lbReadOutStation;
    QLabel *lbDoNotSend;
    QLineEdit *Edit2;
    QListWidget *ListBox2;
    // Where the other computers find the server while it listens.
    QLabel *lbListen;
    TAppServer *Server;

    void chbServerClick();
    // Adds a line to ListBox2, which keeps only its last lines, each cut to
    // the list's width. Lines that come quickly are shown together.
    void AddListLine(const QString &line);

private:
    void showPendingLines();

    QStringList m_pendingLines;
    QTimer m_listPause;
};

// True from the window's creation to its destruction.
extern bool AppServerWindowOpen;
extern QPointer<TFAppSrv> FAppSrv;
// Shows the open window, else makes it.
void ShowAppServer(QWidget *parent = nullptr);

} // namespace vesk
