#pragma once
// Draws ticket sheets on the program's printer: the template layout in the
// printer's millimetres (4.61 mm lines, 1.692 mm characters) and the old
// layout as text lines, with the loss bars, dividers and logos.
#include "epunch/Tickets.h"

#include <QPainter>
#include <memory>

class QPrinter;

namespace vesk {

class TPrinterTicketDrawer : public TTicketDrawer {
public:
    TPrinterTicketDrawer();
    ~TPrinterTicketDrawer() override;
    void BeginJob() override;
    void DrawSheet(const TTicketSheet &sheet) override;
    void NewPage() override;
    void EndJob() override;
    QString JobError() const override { return m_error; }
    QString PrinterName() const override;
    int PagesDrawn() const { return m_pages; }

private:
    void DrawTemplateSheet(QPainter &p, const TTicketSheet &sheet);
    void DrawOldSheet(QPainter &p, const TTicketSheet &sheet);
    std::unique_ptr<QPainter> m_painter;
    bool m_pageUsed = false;
    bool m_newPagePending = false;
    int m_pages = 0;
    QString m_error;
};

// Puts the printer drawer behind the ticket printing (once, at start-up).
void InstallTicketDrawer();

} // namespace vesk
