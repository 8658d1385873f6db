#pragma once
// The ticket print window of a ticket channel and the remote split-ticket
// window, which prints tickets of finishes received from the application
// server.
#include "foundation/ui/KWMForms.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace vesk {

class TFFinishTickets : public TKWMForm {
    Q_OBJECT
public:
    explicit TFFinishTickets(int channel, QWidget *parent = nullptr);
    ~TFFinishTickets() override;
    int Channel() const { return m_channel; }
    void PrintRunTicket(qint32 runId);
    void ShowCount();

    QComboBox *cbPrinters;
    QPushButton *btDeleteBuffer;
    QPushButton *btPrintBuffer;
    QCheckBox *chbPrintSplitTimes;
    QCheckBox *chbPrintLogo;
    QLabel *lbPocetListku;
    QSpinBox *sePocetListku;
    QLabel *lbBuff;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void SelectChosenPrinter();
    void UpdateButtons();
    void ClosePorts();
    int m_channel;
    bool m_portsOpen = false;
};

// The printer names the window offers (the system's printers; tests put theirs).
using TPrinterNameSource = std::function<QStringList()>;
TPrinterNameSource SetPrinterNameSource(TPrinterNameSource source);

TFFinishTickets *ShowFinishTickets(int channel);
TFFinishTickets *FinishTicketsWindow(int channel);
void PrintFinishTicket(int channel, qint32 runId);

class TFPrintSplits : public TKWMForm {
    Q_OBJECT
public:
    explicit TFPrintSplits(QWidget *parent = nullptr);
    ~TFPrintSplits() override;
    void AddSplitTicket(qint32 runId);
    void Flush();

    QListWidget *ListBox1;
    QCheckBox *chbPrint;
    QPushButton *btPrintBuffer;
    QPushButton *btClose;
    QLineEdit *edIdZav;
    QToolButton *sbIn;
    QToolButton *sbOut;

private:
    void AddItem(qint32 runId, const QString &second);
};

TFPrintSplits *ShowPrintSplitsWindow();
TFPrintSplits *PrintSplitsWindow();

} // namespace vesk
