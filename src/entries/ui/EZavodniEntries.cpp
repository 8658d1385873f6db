// The Entries tab's import and export commands of the competitors editor.
#include "entries/ui/EZavodni.h"

#include "entries/EntryCommands.h"
#include "entries/ui/TeamGrid.h"
#include "entries/ui/ZavGrid.h"
#include "foundation/VeskConfig.h"
#include "entries/EntriesPorts.h"

#include <QComboBox>
#include <QLineEdit>

namespace vesk {

namespace {

// A missing grid counts as one with no rows; the relay grid exists only on a relay stage.
QList<qint64> RunKeysOf(const TZavGrid *grid) { return grid ? grid->RowRunKeys() : QList<qint64>(); }

} // namespace

void TfEditZavodnik::ConnectEntryCommands()
{
    // Each connection takes its own copy of this lambda, so it may outlive this function. The
    // filter lists are refilled as well as the grids.
    const auto reload = [this] {
        ReloadGrids();
        FillClassFilterList();
        FillClubFilterList();
    };
    connect(btImport, &QPushButton::clicked, this, [this, reload] {
        if (ImportEntries(PageMode))
            reload();
    });
    connect(btImportReg, &QPushButton::clicked, this, [this, reload] {
        // Nothing is reported back here, so the window reloads every time, unlike after an import.
        UpdateEntriesByKey(PageMode);
        reload();
    });
    connect(btExport, &QPushButton::clicked, this, [this] {
        ExportEntries(PageMode, RunKeysOf(JednGrid), RunKeysOf(UsekyGrid),
                      TeamGrid ? TeamGrid->RowTeamIds() : QList<qint64>());
    });
    connect(btImportSetup, &QPushButton::clicked, this, [] {
        if (EntriesPorts.ShowEventAdminOptions)
            EntriesPorts.ShowEventAdminOptions(1);
    });
    connect(btChooseDB, &QPushButton::clicked, this, [this] {
        // The chooser works on a copy, and the box changes only when a choice was made.
        QString file = edDB->text();
        if (ChooseCompetitorsArchive(file))
            edDB->setText(file);
    });
    for (TBitBtn *b : {btImport, btExport, btImportReg, btChooseDB})
        b->setEnabled(true);
    // The administration options' import page and the archive viewer are
    // not there yet.
    btImportSetup->setEnabled(bool(EntriesPorts.ShowEventAdminOptions));
    btViewArchive->setEnabled(false);
}

void TfEditZavodnik::ReadStartSequenceClick()
{
    // The class filter's text and the rows in grid order go to the reader. A repaint is enough
    // afterwards, since the list of rows is not reloaded.
    if (ReadStartSequence(cbClass->currentText().trimmed(), RunKeysOf(JednGrid)) && JednGrid)
        JednGrid->viewport()->update();
}

} // namespace vesk
