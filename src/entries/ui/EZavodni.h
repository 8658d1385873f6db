#pragma once
// The competitors editor: entries (individual runs, or relay teams and
// their legs on a relay stage), the start draw class by class, and
// registration on the day of the race, with a filter and a sort for its
// grids and e-card registration from a station.
#include "entries/ZavGridRules.h"
#include "foundation/ui/KWMForms.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace vesk {

class TJednGrid;
class TUsekyGrid;
class TTeamGrid;
class TRadioGroup;
class TZavGrid;
struct TDrawEditor;

// The station the editor reads e-cards from. The program fills
// EntriesPorts.CreateEntryCardReader with one over the station driver; without it the
// reader never comes on.
class TEntryCardReader {
public:
    virtual ~TEntryCardReader() = default;
    // Opens the port with the reader type and asks the station; true when it answered.
    virtual bool SwitchOn(int port, int readerType) = 0;
    virtual void SwitchOff() = 0;
    std::function<void()> OnCardDetected;
    // The card number read; 0 or -1 when the read failed.
    std::function<void(qint32 cardNo)> OnCardRead;
};

class TfEditZavodnik : public TKWMForm {
    Q_OBJECT
public:
    explicit TfEditZavodnik(QWidget *parent = nullptr);
    ~TfEditZavodnik() override;

    // Window state the grids share.
    TZavEditorState State;
    int PageMode = 0; // 0 Single, 1 Teams

    // Window controls.
    QGroupBox *gpFilter, *gpSort;
    QComboBox *cbFilter, *cbClass, *cbGroup, *cbClub, *cbSort;
    TBitBtn *btAdd, *btDelete, *btFind, *btFindNext;
    TBitBtn *sbSave, *sbFields, *sbRefresh;
    QTabWidget *PageControl1; // Entries, Drawing, Registration
    QTabWidget *PageControl2; // Single, Teams
    // Entries.
    TRadioGroup *rgEntries;
    QLabel *lbClub;
    QGroupBox *gbReadSI;
    QCheckBox *chbSI;
    QLabel *lbSIVersion, *ShapeSI;
    TBitBtn *btNewClub, *btEditClub, *btStages, *btMakeClass;
    TBitBtn *btImport, *btExport, *btImportReg, *btImportSetup, *btChooseDB, *btViewArchive;
    QLineEdit *edDB;
    // Drawing.
    QDoubleSpinBox *seFirstStart, *seInterval;
    QSpinBox *seFirstNo, *seVacants, *seCount, *seMoveBy;
    QComboBox *cbVacants, *cbDrawType;
    QLabel *lbVacants, *lbCount, *lbX;
    QCheckBox *chbDrawStartNo;
    TBitBtn *btDrawClass, *btDrawAll, *btReadStartSeq, *btUp, *btDown, *btNumbers, *btMoveBy;
    // Registration.
    QLineEdit *edCompId;
    TBitBtn *btCompId, *btVakant, *btDalsiVakant, *btOdhlasit, *btDohlasit, *btStages1, *btNewClub1;
    QLabel *lbMaps, *lbCompet;
    // The grids; the relay ones exist only on a relay stage.
    TJednGrid *JednGrid = nullptr;
    TTeamGrid *TeamGrid = nullptr;
    TUsekyGrid *UsekyGrid = nullptr;

    // Tab 0 Entries, 1 Drawing, 2 Registration: columns, sort, filter, rows.
    void ApplyTab(int tab);
    void UpdatePageControls();
    void ReloadGrids();
    void ShowClassDrawSettings();
    void StoreClassDrawSettings();
    void FillClassFilterList();
    void FillGroupFilterList();
    void FillClubFilterList();
    void SwitchCardReader(bool on);
    void CardReadForRegistration(qint32 cardNo);
    void UpdateClubFeesLabel();
    bool ReaderOn() const { return m_readerOn; }
    // The grid of the page: individual on Single, relay legs on Teams.
    TZavGrid *ActiveRunGrid() const;

    void btAddClick();
    void btDeleteClick();
    void btFindClick();
    void btFindNextClick();
    void sbFieldsClick();
    void btNewClubClick();
    void btEditClubClick();
    void btStagesClick();
    void btMakeClassClick();
    void btDrawClassClick();
    void btDrawAllClick();
    void btReadStartSeqClick();
    // The Entries tab's imports and exports (EZavodniEntries).
    void ConnectEntryCommands();
    void ReadStartSequenceClick();
    void MoveRow(int delta);
    void btNumbersClick();
    void btMoveByClick();
    void btCompIdClick();
    void btVakantClick(bool fromTop);
    void btOdhlasitClick();
    void btDohlasitClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    // What the draw reads of the window.
    TDrawEditor DrawEditor() const;
    void FilterChanged();
    void PageChanged();
    qint32 ShownClassId() const;
    qint32 CurrentRowCompetitor() const;
    // One card into the current row (CardReadForRegistration queues them).
    void RegisterCard(qint32 cardNo);
    bool m_suppressStore = false;
    bool m_suppressReload = false;
    bool m_readerOn = false;
    // A card is being registered; the cards read meanwhile.
    bool m_registering = false;
    QList<qint32> m_cardsWaiting;
    std::unique_ptr<TEntryCardReader> m_reader;
};

// Asks "No class has been defined.Continue?" when the event has no class;
// then shows the editor modally.
void OpenCompetitorsEditor();
// The editor while OpenCompetitorsEditor shows it.
TfEditZavodnik *CompetitorsEditorWindow();

// The "Split clubs" count of the draw, kept while the program runs.
extern int SplitClubsCount;

} // namespace vesk
