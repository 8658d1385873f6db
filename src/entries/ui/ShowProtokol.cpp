/*
 * Shows a list of text lines in a modal window and can send them to the report viewer. The list
 * box holds the only copy the form keeps, so printing reads the lines back from it. Other code
 * reaches the window through the ShowProtocol port, which InstallProtocolWindow fills.
 */
#include "entries/ui/ShowProtokol.h"

#include "datastore/EventRecord.h"
#include "entries/StartDraw.h"
#include "foundation/Lang.h"
#include "reportcore/ReportPipeline.h"
#include "entries/EntriesPorts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace vesk {

TFShowProtokol::TFShowProtokol(const QStringList &lines, const QString &title, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FShowProtokol"));
    setWindowTitle(QStringLiteral("Protokol - ") + title);
    resize(560, 400);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(lines);
    btClose = new QPushButton(GetLangText(QStringLiteral("Zavřít"), QStringLiteral("Close")), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btPrint = new QPushButton(GetLangText(QStringLiteral("Tisk"), QStringLiteral("Print")), this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btPrint);
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    connect(btClose, &QPushButton::clicked, this, [this] { close(); });
    connect(btPrint, &QPushButton::clicked, this, [this] { btPrintClick(); });
    FormCreate();
}

void TFShowProtokol::btPrintClick()
{
    // BeginReport, ReportLine and EndReport share this counter and the report object, so the three
    // must run in this order with the same pair.
    int count = 0;
    std::unique_ptr<QStringList> report;
    BeginReport(rkViewer, count, report);
    for (int i = 0; i < ListBox1->count(); ++i)
        ReportLine(report, ListBox1->item(i)->text(), count, rkViewer);
    // The window title, prefix included, goes along with the lines as a text of the report.
    EndReport(rkViewer, report, windowTitle(), EventReportTitle(), 80, true);
}

void ShowProtocolWindow(const QStringList &lines, const QString &title)
{
    TFShowProtokol form(lines, title, QApplication::activeWindow());
    form.exec();
}

// Until this has run, the port does not lead to this window.
void InstallProtocolWindow() { EntriesPorts.ShowProtocol = ShowProtocolWindow; }

} // namespace vesk
