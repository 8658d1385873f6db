/*
 * Loads an archive file into a read-only grid and searches the grid for text. The constructor
 * builds the widgets, connects them and loads all records at once; searches then run over the cell
 * texts and do not read the file again. m_foundRow carries the position from one search to the
 * next and decides whether the next hit can be asked for. Copying is left to the caller's routine,
 * and GetCurrentRowItems() offers the selected row as name and value pairs.
 */
#include "archives/ui/ArchiveViewer.h"

#include "archives/Archive.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

namespace vesk {

TArchiveViewer::TArchiveViewer(const QString &archiveFile, std::function<void()> copyCallback,
                               const QString &formatFile, QWidget *parent)
    : TKWMForm(parent), m_archiveFile(archiveFile), m_formatFile(formatFile), m_copy(std::move(copyCallback))
{
    setObjectName(QStringLiteral("ArchiveViewer"));
    setWindowTitle(DesignedText("Prohlížeč archivu", "Archive viewer"));
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    // Without this the header's minimum width would override the 5 pixels that load() gives to the
    // EmptyField columns.
    StringGrid1->horizontalHeader()->setMinimumSectionSize(0);
    edFind = new QLineEdit(this);
    btFind = new QPushButton(DesignedText("&Hledat", "&Find"), this);
    btFind->setDefault(true);
    btFindNext = new QPushButton(QStringLiteral("Hledat další"), this);
    btCopyToDb = new QPushButton(DesignedText("Kopírovat do databáze", "Copy to database"), this);
    btCopyToDb->setVisible(bool(m_copy));

    auto *bar = new QHBoxLayout;
    bar->addWidget(edFind, 1);
    bar->addWidget(btFind);
    bar->addWidget(btFindNext);
    bar->addWidget(btCopyToDb);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(bar);
    resize(760, 480);

    connect(btFind, &QPushButton::clicked, this, &TArchiveViewer::btFindClick);
    connect(btFindNext, &QPushButton::clicked, this, &TArchiveViewer::btFindNextClick);
    connect(btCopyToDb, &QPushButton::clicked, this, &TArchiveViewer::CopyToDb);
    // The signal passes a row and a column, which the lambda drops, since CopyToDb() takes no
    // arguments.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { CopyToDb(); });
    connect(edFind, &QLineEdit::textChanged, this, &TArchiveViewer::refreshButtons);

    TranslateCaptions = true;
    RememberPosition = true;
    FormCreate();
    // Loading needs the finished grid. refreshButtons() follows so that both search buttons start
    // disabled, with no text typed and nothing found.
    load();
    refreshButtons();
}

// Column 0 holds the running record number and the fields start at column 1. A std::exception ends
// the loading with a message, but the window still opens and keeps the rows added before it.
void TArchiveViewer::load()
{
    try {
        Archive archive(m_archiveFile, m_formatFile, 0);
        const auto &fields = archive.Provider().Definition().FieldList;
        StringGrid1->setColumnCount(int(fields.size()) + 1);
        QStringList headers{QString()};
        for (const TArchiveField &f : fields)
            headers << f.name;
        StringGrid1->setHorizontalHeaderLabels(headers);
        for (int c = 0; c < int(fields.size()); ++c)
            if (fields[size_t(c)].name == u"EmptyField")
                StringGrid1->setColumnWidth(c + 1, 5);
        // The callback holds this reference, and it stays valid because archive outlives the whole
        // ForEachRecord() call.
        DataProvider &provider = archive.Provider();
        archive.ForEachRecord([this, &provider] {
            // The old count is the new row's index: the first record goes to row 0, the grid grows
            // to 1 row and the cell shows 1.
            const int row = m_rows++;
            StringGrid1->setRowCount(m_rows);
            StringGrid1->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            int c = 1;
            for (const ItemRecord &item : provider.Items()) {
                // Values beyond the format's fields are dropped. A record with too few values
                // leaves cells without an item, so readers of the grid must expect null there.
                if (c >= StringGrid1->columnCount())
                    break;
                StringGrid1->setItem(row, c++, new QTableWidgetItem(item.value));
            }
        });
    } catch (const std::exception &) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Chyba zobrzení archivu. Zkontroluj zda nastavený formát odpovídá archivu"),
                                 QStringLiteral("Error while displaying archive. Check if the default archive format "
                                                "matches the opened archive file")),
                     mtError, mbOK);
    }
}

// fromRow counts from 0 while m_foundRow counts from 1, so a stored hit is also the index of the
// row after it. A hit in row 4 stores 5, and the next search starts at row 5, so a row is not
// reported twice even if several of its cells match. An empty text counts as a failed search.
void TArchiveViewer::search(int fromRow)
{
    const QString text = edFind->text();
    m_foundRow = -1;
    for (int r = fromRow; r < StringGrid1->rowCount() && !text.isEmpty(); ++r) {
        // Column 0 is left out so that a typed number does not match the record numbers.
        for (int c = 1; c < StringGrid1->columnCount(); ++c) {
            const QTableWidgetItem *cell = StringGrid1->item(r, c);
            if (cell && cell->text().contains(text, Qt::CaseSensitive)) {
                m_foundRow = r + 1;
                StringGrid1->selectRow(r);
                StringGrid1->scrollToItem(cell);
                refreshButtons();
                return;
            }
        }
    }
    refreshButtons();
}

void TArchiveViewer::btFindClick() { search(0); }

void TArchiveViewer::btFindNextClick()
{
    // After a failed search m_foundRow is -1 and this does nothing. The search does not wrap
    // round; btFindClick() starts again from the top.
    if (m_foundRow > 0)
        search(m_foundRow);
}

// Also runs on each change of the text, but leaves m_foundRow alone, so the next search goes on
// from the last hit with the new text.
void TArchiveViewer::refreshButtons()
{
    btFind->setEnabled(!edFind->text().isEmpty());
    btFindNext->setEnabled(m_foundRow > 0);
}

void TArchiveViewer::CopyToDb()
{
    // A double click on a cell gets here even when the copy button is hidden, so the routine has
    // to be tested.
    if (m_copy)
        m_copy();
}

// With no current row the field names still come back, each with an empty value, so the number of
// items depends on the columns alone.
TItemList TArchiveViewer::GetCurrentRowItems() const
{
    TItemList items;
    const int row = StringGrid1->currentRow();
    for (int c = 1; c < StringGrid1->columnCount(); ++c) {
        const QTableWidgetItem *head = StringGrid1->horizontalHeaderItem(c);
        const QTableWidgetItem *cell = row >= 0 ? StringGrid1->item(row, c) : nullptr;
        items.push_back({head ? head->text() : QString(), cell ? cell->text() : QString()});
    }
    return items;
}

void ShowArchiveViewer(const QString &archiveFile, const QString &formatFile)
{
    TArchiveViewer viewer(archiveFile, {}, formatFile);
    viewer.exec();
}

} // namespace vesk
