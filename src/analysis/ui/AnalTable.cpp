/*
 * Shows one class's analysis as a coloured grid and exports the analysis of the listed classes as
 * CSV files or web pages. Data passes through three stages: the run list is filled for
 * m_shownClass, ClassAnalysis is computed from it, and the grid is built from ClassAnalysis. A new
 * class runs all three, a new choice of runners the last two, and a ticked box just the last.
 * Options() reads the check boxes afresh for the grid and for both exports, so the files follow
 * what is ticked at that moment.
 */
#include "analysis/ui/AnalTable.h"

#include "analysis/AnalysisPages.h"
#include "analysis/RunSelection.h"
#include "analysis/ui/AnalysisWidgets.h"
#include "analysis/ui/SelectRunners.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Draws the grid lines itself: in the three fixed columns a runner's rows
// have no line between them, so his place, name and club look like one cell.
class TAnalGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // BuildAnalysisTable() sets this before it fills the cells. The value 1 gives every row its
    // own line in all columns.
    int RowsPerRunner = 1;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect r = option.rect;
        const QColor grid = option.palette.color(QPalette::Mid);
        // Row 0 is the heading, so a runner's last row is a multiple of RowsPerRunner. With 3 rows
        // per runner, rows 1 and 2 are joined to the row below, while row 3 gives 3 % 3 = 0 and
        // keeps its line. The test for more than one row comes first, so the remainder is never
        // taken by zero.
        const bool joined = index.column() < 3 && index.row() > 0 && RowsPerRunner > 1
            && index.row() % RowsPerRunner != 0;
        painter->save();
        painter->setPen(grid);
        // A cell draws just its right and bottom edges; the left and top ones come from its
        // neighbours.
        painter->drawLine(r.topRight(), r.bottomRight());
        // Button is also the background BuildAnalysisTable() gives the fixed columns, so a joined
        // line blends into the cell.
        painter->setPen(joined ? option.palette.color(QPalette::Button) : grid);
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

// A folder for the analysis files; empty when cancelled.
QString AskFolder()
{
    return ChooseFolder(L("Vyber složku", "Select folder"), GetExportFolder());
}
} // namespace

TAnalTable::TAnalTable(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("AnalTable"));
    setWindowTitle(L("Analýza závodu - tabulka", "Event analysis - table"));
    RememberPosition = true;
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    const QString minutes = QStringLiteral(" [min]");
    const QString percent = QStringLiteral(" [%]");
    chbAccTim = AnalCheckBox(this, "chbAccTim", L("Průběžné časy", "Accumulated times"), true);
    chbAccMin = AnalCheckBox(this, "chbAccMin", L("Celková ztráta", "Accumulated loss") + minutes, false);
    chbAccPro = AnalCheckBox(this, "chbAccPro", L("Celková ztráta", "Accumulated loss") + percent, false);
    chbSplTim = AnalCheckBox(this, "chbSplTim", L("Mezičasy", "Splittimes"), true);
    chbSplMin = AnalCheckBox(this, "chbSplMin", L("Ztráta mezi kontrolami", "Splittimes loss") + minutes, false);
    chbSplPro = AnalCheckBox(this, "chbSplPro", L("Ztráta mezi kontrolami", "Splittimes loss") + percent, false);
    chbPlaces = AnalCheckBox(this, "chbPlaces", L("Umístění", "Places"), true);
    chbAver = AnalCheckBox(this, "chbAver", L("Průměr na km", "Average per km"), false);
    chbHodiny = AnalCheckBox(this, "chbHodiny", QStringLiteral("H:MM:SS"), false);
    btSelRun = AnalButton(this, "btSelRun", L("Vybrat závodníky", "Select runners"));
    btPrint = AnalButton(this, "btPrint", L("Tisk", "Print"));
    Button1 = AnalButton(this, "Button1", QStringLiteral("HTM"));
    btCSV = AnalButton(this, "btCSV", QStringLiteral("CSV"));
    StringGrid2 = new QTableWidget(this);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->verticalHeader()->hide();
    StringGrid2->verticalHeader()->setDefaultSectionSize(19);
    StringGrid2->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The delegate paints the lines, and the built-in grid would show through where rows are
    // joined.
    StringGrid2->setShowGrid(false);
    // The view does not take ownership of a delegate; the parent frees it. BuildAnalysisTable()
    // casts the delegate back to this type, so another kind must not be set here.
    StringGrid2->setItemDelegate(new TAnalGridDelegate(StringGrid2));

    auto *boxes = new QGridLayout;
    boxes->addWidget(cbClass, 0, 0);
    boxes->addWidget(chbAccTim, 0, 1);
    boxes->addWidget(chbAccMin, 0, 2);
    boxes->addWidget(chbAccPro, 0, 3);
    boxes->addWidget(chbPlaces, 0, 4);
    boxes->addWidget(chbHodiny, 0, 5);
    boxes->addWidget(chbSplTim, 1, 1);
    boxes->addWidget(chbSplMin, 1, 2);
    boxes->addWidget(chbSplPro, 1, 3);
    boxes->addWidget(chbAver, 1, 4);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btSelRun, btPrint, Button1, btCSV})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    layout->addWidget(StringGrid2, 1);
    FormCreate();
    resize(900, 600);

    FillClassCombo(cbClass, QString());
    // The first class is shown before any signal is connected, so these steps run once and in this
    // order. With no classes the combo's text, and so m_shownClass, is empty.
    m_shownClass = cbClass->currentText();
    // There is no earlier class to return to at opening, so the window goes on whatever the check
    // returns, unlike in ClassChanged().
    CheckAnalysisCourse(m_shownClass);
    ComputeShownClass();
    BuildAnalysisTable();

    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] { ClassChanged(); });
    for (QCheckBox *box : {chbAccTim, chbAccMin, chbAccPro, chbSplTim, chbSplMin, chbSplPro, chbPlaces, chbAver,
                           chbHodiny}) {
        // clicked comes from the user and not from setChecked(), so setting a box in code does not
        // rebuild the grid.
        connect(box, &QCheckBox::clicked, this, [this, box] {
            // Places can be ticked only while accumulated times or split times are shown.
            // Disabling the box keeps its tick, and Options() still reports it.
            if (box == chbAccTim || box == chbSplTim)
                chbPlaces->setEnabled(chbAccTim->isChecked() || chbSplTim->isChecked());
            BuildAnalysisTable();
        });
    }
    connect(btSelRun, &QPushButton::clicked, this, [this] { SelectRunnersClicked(); });
    connect(btPrint, &QPushButton::clicked, this, [this] { PrintWindowImage(this); });
    connect(btCSV, &QPushButton::clicked, this, [this] { CsvClicked(); });
    connect(Button1, &QPushButton::clicked, this, [this] { HtmClicked(); });
}

TAnalTableOptions TAnalTable::Options() const
{
    TAnalTableOptions o;
    o.AccTim = chbAccTim->isChecked();
    o.AccMin = chbAccMin->isChecked();
    o.AccPro = chbAccPro->isChecked();
    o.SplTim = chbSplTim->isChecked();
    o.SplMin = chbSplMin->isChecked();
    o.SplPro = chbSplPro->isChecked();
    o.Places = chbPlaces->isChecked();
    o.Aver = chbAver->isChecked();
    o.Hodiny = chbHodiny->isChecked();
    return o;
}

// The run list must be filled first, because the analysis is computed from it. This puts back the
// full list of the class and so drops an earlier choice of runners.
void TAnalTable::ComputeShownClass()
{
    FillAnalysisRunList(m_shownClass, true);
    ComputeClassAnalysis(m_shownClass);
}

// m_shownClass changes only after the course check has passed, so a refused class leaves the grid,
// the stored analysis and the name in step.
void TAnalTable::ClassChanged()
{
    const QString chosen = cbClass->currentText();
    if (!CheckAnalysisCourse(chosen)) {
        // The combo keeps naming the class that is shown.
        const QSignalBlocker block(cbClass);
        // Without the blocked signals, this would call ClassChanged() again for the old class.
        cbClass->setCurrentIndex(cbClass->findText(m_shownClass));
        return;
    }
    m_shownClass = chosen;
    ComputeShownClass();
    BuildAnalysisTable();
}

void TAnalTable::BuildAnalysisTable()
{
    const TAnalTableOptions o = Options();
    const TAnalTableGrid g = BuildAnalysisTableGrid(ClassAnalysis, m_shownClass, o);
    // Deletes the old items. The table owns those given to setItem() below, so none are freed by
    // hand.
    StringGrid2->clear();
    static_cast<TAnalGridDelegate *>(StringGrid2->itemDelegate())->RowsPerRunner = g.RowsPerRunner;
    StringGrid2->setRowCount(g.Rows);
    StringGrid2->setColumnCount(g.Columns);
    StringGrid2->setColumnWidth(0, 30);
    StringGrid2->setColumnWidth(1, 130);
    // Column 2 is left out and keeps the width the user gave it, while the others are reset at
    // each rebuild. H:MM:SS times need the wider columns.
    for (int c = 3; c < g.Columns; ++c)
        StringGrid2->setColumnWidth(c, o.Hodiny ? 60 : 50);
    const QColor fixed = palette().color(QPalette::Button);
    for (int r = 0; r < g.Rows; ++r) {
        for (int c = 0; c < g.Columns; ++c) {
            auto *item = new QTableWidgetItem(g.Cells[size_t(r)][c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (r == 0 || c < 3) {
                item->setBackground(fixed);
            } else {
                // Turns a grid row into a runner number from 1. With 3 rows per runner, rows 1 to
                // 3 give runner 1 and row 4 gives (4 - 1) / 3 + 1 = 2. Column 3 is leg 1, hence c
                // - 2, and all rows of a runner share the leg's colour.
                const int runner = (r - 1) / g.RowsPerRunner + 1;
                // When no colour comes back, the cell keeps the table's normal background.
                if (const auto colour = LegLossColor(LegLossPercent(ClassAnalysis, runner, c - 2), VeskConfig))
                    item->setBackground(*colour);
            }
            StringGrid2->setItem(r, c, item);
        }
    }
}

void TAnalTable::SelectRunnersClicked()
{
    if (!SelectRunners(m_shownClass, false, true))
        return;
    // ComputeShownClass() would refill the run list and lose the choice just made, so only the
    // analysis is computed again.
    ComputeClassAnalysis(m_shownClass);
    BuildAnalysisTable();
}

void TAnalTable::CsvClicked()
{
    const QString folder = AskFolder();
    if (folder.isEmpty())
        return;
    // Covers every class in the combo, not just the one shown.
    ExportAnalysisCsv(folder, ClassNames(), Options());
}

QStringList TAnalTable::ClassNames() const
{
    QStringList classes;
    for (int i = 0; i < cbClass->count(); ++i)
        classes << cbClass->itemText(i);
    return classes;
}

bool TAnalTable::WriteWebAnalysisPages(const QString &folder, bool applet, bool table, bool flags, bool faces)
{
    // The parts are filled by position, so their order here must match the fields of
    // TAnalysisPageParts.
    return WriteAnalysisWebPages(folder, Options(), ClassNames(), TAnalysisPageParts{applet, table, flags, faces});
}

void TAnalTable::HtmClicked()
{
    const QString folder = AskFolder();
    if (folder.isEmpty())
        return;
    const QDir user(UserFolder());
    // A marker file switches its part on by existing in the user folder; its contents are not
    // read. The table part needs no marker and is always written.
    auto marker = [&user](const char *name) { return QFileInfo::exists(user.filePath(QString::fromLatin1(name))); };
    WriteWebAnalysisPages(folder, marker("setApplet.sts"), true, marker("setFlags.sts"), marker("setFaces.sts"));
}

void ShowAnalysisTable()
{
    TAnalTable form;
    form.exec();
}

} // namespace vesk
