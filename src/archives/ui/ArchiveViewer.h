#pragma once
// The archive viewer: an archive file shown in a grid through its format,
// searched for text and, when opened with a copy routine, the selected line
// copied into the event.
#include "archives/ArchiveRecordConvertor.h"
#include "foundation/ui/KWMForms.h"

#include <functional>

class QLineEdit;
class QTableWidget;

namespace vesk {

class TArchiveViewer : public TKWMForm {
    Q_OBJECT
public:
    // Without a copy routine the copy button is hidden.
    TArchiveViewer(const QString &archiveFile, std::function<void()> copyCallback, const QString &formatFile,
                   QWidget *parent = nullptr);

    QTableWidget *StringGrid1;
    QLineEdit *edFind;
    QPushButton *btFind, *btFindNext, *btCopyToDb;

    // One item per field column: its header and the selected row's value.
    TItemList GetCurrentRowItems() const;
    // 0 before any search, -1 after a failed one, else the data row (from 1).
    int FoundRow() const { return m_foundRow; }
    int RowsLoaded() const { return m_rows; }

    void btFindClick();
    void btFindNextClick();
    void CopyToDb();

private:
    void load();
    void search(int fromRow);
    void refreshButtons();

    QString m_archiveFile;
    QString m_formatFile;
    std::function<void()> m_copy;
    int m_foundRow = 0;
    int m_rows = 0;
};

// The viewer without a copy routine, shown modally.
void ShowArchiveViewer(const QString &archiveFile, const QString &formatFile);

} // namespace vesk
