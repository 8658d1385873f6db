/*
 * Drives the competitors editor through its tabs, grids, buttons and card reader over a fixture
 * event, and checks grid cells, dialog texts and stored records. The fixture replies to message
 * boxes from Answers, in order, and collects their texts in Messages. Windows that run modally are
 * handled by a timer or hook set up before the call that opens them, since that call returns only
 * after they close. Record checks go through shared buffers such as RunBuf, so the record is
 * loaded first. Ports and globals that tests change are put back in cleanup() or by scoped
 * objects.
 */
#include "FixtureEvent.h"
#include "GridDriving.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "archives/PersonRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/DatastorePorts.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/StartDraw.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/TeamGrid.h"
#include "entries/ui/ZavGrid.h"
#include "epunch/SiCard.h"
#include "foundation/Desktop.h"
#include "courses/RecordList.h"
#include "courses/ui/Seznam.h"
#include "entries/EntryCommands.h"
#include "reports/ControlLists.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ui/RepoView.h"
#include "reports/ui/View_Con.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"
#include "foundation/ui/SmallDialogs.h"
#include "foundation/VeskConfig.h"
#include "courses/CoursesPorts.h"
#include "entries/EntriesPorts.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace vesk;
using namespace vesk::test;
namespace R = RunField;
namespace K = ClassField;
using tablesupport::SetDouble;

namespace {

// A station that answers and reads the cards the test gives it.
struct TFakeReader : TEntryCardReader {
    // The editor gets its reader from a factory as a unique_ptr, so this pointer is the test's
    // only way to reach it and feed it cards. It owns nothing, and the destructor clears it so
    // that it cannot dangle.
    static inline TFakeReader *Last = nullptr;
    bool On = false;
    TFakeReader() { Last = this; }
    ~TFakeReader() override { Last = nullptr; }
    bool SwitchOn(int, int) override { return On = true; }
    void SwitchOff() override { On = false; }
};

// Start time of a competitor's single run in the given stage. A run that does not exist gives -1,
// which matches none of the expected starts and so fails the comparison.
double StartOf(qint32 competitor, int stage)
{
    if (!LoadRunByParts(stage, 0, 0, competitor))
        return -1;
    return PackedTimeToReal(ReadPackedTime(RunBuf, R::StartTime));
}

// Loads the record before changing it, because the write stores the whole RunBuf and would
// otherwise overwrite the other fields with those of another run. Also sets Runs to 1.
void SetStart(qint32 run, double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    LoadRecordInPlace(rkRun, run);
    WritePackedTime(RunBuf, R::StartTime, p);
    SetU8(RunBuf, R::Runs, 1);
    WriteRecordInPlace(rkRun);
}

// A click as the window system delivers it: a window that a modal window
// blocks does not get it.
void ClickThroughTheWindow(QWidget *button)
{
    // The button's centre is turned into window coordinates, as the event goes to the native
    // window. The window must have been shown before, or it has no handle.
    QWidget *window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(window, button->rect().center()));
}

} // namespace

class TestCompetitorsEditor : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EntriesPorts.CreateEntryCardReader)>> m_createEntryCardReader;
    // Held as optionals, so that the ports are taken over in init() and given back in cleanup(),
    // even after a failed test.
    std::optional<test::TScopedPort<decltype(EntriesPorts.FindPersonInArchiveByField)>> m_findPersonInArchiveByField;
    TestFolders folders;

private slots:
    void init()
    {
        // Only the present value is kept here and no replacement is given; a test then assigns to
        // the port directly.
        m_findPersonInArchiveByField.emplace(EntriesPorts.FindPersonInArchiveByField);
        m_createEntryCardReader.emplace(EntriesPorts.CreateEntryCardReader);
    }
    void cleanup()
    {
        // A failed check returns at once and can leave windows open, so the remaining forms are
        // deleted here before the next test looks for its own.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TKWMForm *>(w))
                delete w;
        m_createEntryCardReader.reset();
        m_findPersonInArchiveByField.reset();
        // These are globals that outlive the editor; left as they are, they would steer which
        // class or club the next test starts with.
        VeskConfig.DBSearchType = 0;
        CurrentClubId = LastClassId = 0;
    }

    void noClassAsksFirst()
    {
        TFixtureEvent ev(folders.root());
        // No is the answer that ends the call here. With Yes the modal editor would open and
        // nothing in this test would close it.
        ev.Answers = {mrNo};
        OpenCompetitorsEditor();
        QCOMPARE(ev.Messages, QStringList{"No class has been defined.Continue?"});
    }

    // Help opens the window's page from the pages shipped beside the program.
    void helpOpensItsPage()
    {
        TFixtureEvent ev(folders.root());
        ev.AddClass("H21", 0);
        // The help file's name selects the page folder: vesk-en.chm leads to html-en beside it.
        HelpFile = QStringLiteral(VESK_BIN_DIR "/vesk-en.chm");
        QList<QUrl> opened;
        SetDesktopOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        TfEditZavodnik form;
        form.show();
        QTest::keyClick(&form, Qt::Key_F1);
        // Reset before the comparison: a failing QCOMPARE returns at once, and the opener holds a
        // reference to the local list.
        SetDesktopOpener({});
        HelpFile.clear();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral(VESK_BIN_DIR "/html-en/Dialog_Competitors.htm"))});
    }

    void tabsSetFilterAndSort()
    {
        TFixtureEvent ev(folders.root());
        const qint32 h21 = ev.AddClass("H21", 0);
        // StageSet is a bit set with bit 0 for stage 1, so 1 puts the class in the first stage
        // only.
        ev.EditClass(h21, [](quint8 *cls) { SetU16(cls, K::StageSet, 1); });
        ev.AddRun(ev.AddCompetitor("Novak"), h21);
        TfEditZavodnik form;
        form.show();
        // Not a relay stage: the Teams page cannot be chosen.
        QCOMPARE(form.PageMode, 0);
        // The choice is turned back to page 0 and no team grid is created.
        form.PageControl2->setCurrentIndex(1);
        QCOMPARE(form.PageControl2->currentIndex(), 0);
        QVERIFY(!form.TeamGrid);
        QCOMPARE(form.cbFilter->currentText(), QStringLiteral("All"));
        QCOMPARE(form.cbClass->currentText(), QStringLiteral("H21"));

        // The Drawing tab brings its own filter, sort and column layout, and locks the filter, Add
        // and Delete.
        form.PageControl1->setCurrentIndex(1);
        QCOMPARE(form.cbFilter->currentText(), QStringLiteral("Class"));
        QCOMPARE(form.cbSort->currentText(), QStringLiteral("Class+start"));
        QVERIFY(!form.cbFilter->isEnabled());
        QVERIFY(!form.btAdd->isEnabled());
        QVERIFY(!form.btDelete->isEnabled());
        QCOMPARE(form.JednGrid->Columns.Layout, int(zlDrawing));
        QCOMPARE(form.JednGrid->RowKeys.size(), 1);
        // Going back must restore the filter and sort that the first tab had before, not keep
        // those of Drawing.
        form.PageControl1->setCurrentIndex(0);
        QCOMPARE(form.cbFilter->currentText(), QStringLiteral("All"));
        QCOMPARE(form.cbSort->currentText(), QStringLiteral("Id comp."));
        QVERIFY(form.btAdd->isEnabled());
        // The lock on Add and Delete also follows the filter: on this same tab, filtering by class
        // is enough to disable both.
        form.cbFilter->setCurrentIndex(zfClass);
        QVERIFY(!form.btAdd->isEnabled() && !form.btDelete->isEnabled());
    }

    void entriesImportFillsTheGrid()
    {
        TFixtureEvent ev(folders.root());
        const qint32 h21 = ev.AddClass("H21", 0);
        ev.EditClass(h21, [](quint8 *cls) { SetU16(cls, K::StageSet, 1); });
        const QString file = folders.writeFile(
            "entries.xml", "<EntryList><PersonEntry><Person><Id>7</Id><Name><Family>Wood</Family><Given>George</Given>"
                           "</Name></Person><Class><Name>H21</Name></Class></PersonEntry></EntryList>");
        // Stands in for the file dialog: it hands back the prepared file and reports that the user
        // accepted.
        SetFileDialogRunner([&](const TFileDialogRequest &, QString &chosen) {
            chosen = file;
            return true;
        });
        TfEditZavodnik form;
        form.show();
        QVERIFY(form.btImport->isEnabled() && form.btExport->isEnabled() && form.btImportReg->isEnabled());
        // The import is judged by the growth of the grid, so an empty starting row does not matter
        // to the count.
        const qsizetype before = form.JednGrid->RowKeys.size();
        ev.Answers = {mrYes, mrNo, mrNo}; // IOF XML; no save, no fees
        form.btImport->click();
        // Removed before the checks, because the runner refers to the local file name and a
        // failing check would leave it installed.
        SetFileDialogRunner({});
        QCOMPARE(ev.Messages.first(), QStringLiteral("Import IOF XML (UTF-8)?"));
        QCOMPARE(form.JednGrid->RowKeys.size(), before + 1);
    }

    // A fresh editor makes no competitor: its empty row becomes one when it
    // is typed into; a class is typed by its whole name, an unknown one is
    // chosen from the list.
    void freshEditorTypesTheFirstCompetitor()
    {
        TFixtureEvent ev(folders.root());
        for (const char *name : {"Men Elite", "Women"}) {
            const qint32 cls = ev.AddClass(name, 0);
            ev.EditClass(cls, [](quint8 *rec) { SetU16(rec, K::StageSet, 1); });
        }
        // Typing an unknown class name needs this list window; the port is emptied again at the
        // end of the test.
        InstallRecordListWindow();
        TfEditZavodnik form;
        TJednGrid *g = form.JednGrid;
        Activate(&form, g);
        QCOMPARE(RecordCount(rkCompetitor), 0);
        // One heading row and one empty row. The empty row has no competitor behind it, which is
        // why the record count is still 0.
        QCOMPARE(g->RowCount(), 2);
        QCOMPARE(Cell(g, 1, 1), QString());

        // Typing the name creates the record, and the first column then shows its new ID, 1.
        Type(g, g->ColOfCode(zcName), 1, QStringLiteral("Anna"));
        QCOMPARE(RecordCount(rkCompetitor), 1);
        QCOMPARE(Cell(g, 1, 1), QStringLiteral("1"));
        QCOMPARE(Cell(g, g->ColOfCode(zcName), 1), QStringLiteral("Anna"));
        const int classCol = g->ColOfCode(zcClass);
        Type(g, classCol, 1, QStringLiteral("Men Elite"));
        QCOMPARE(Cell(g, classCol, 1), QStringLiteral("Men Elite"));

        // Armed before the typing below, since that call blocks while the modal list is open. Row
        // 1 is the second class, Women.
        QTimer::singleShot(20, [] {
            auto *list = qobject_cast<TF_Seznam *>(QApplication::activeModalWidget());
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), QStringLiteral("Select class"));
            list->ListBox1->setCurrentRow(1);
            list->BitBtn1->click();
        });
        // Part of a name is not enough to match: "Wom" opens the list even though only one class
        // begins so.
        Type(g, classCol, 1, QStringLiteral("Wom"));
        QCOMPARE(Cell(g, classCol, 1), QStringLiteral("Women"));
        QCOMPARE(ev.Messages, QStringList());
        CoursesPorts.ShowRecordList = {};
    }

    // Tab out of a cell whose edit opens a window: the window takes the
    // focus and the cell's editor goes meanwhile. The value is stored, the
    // grid moves on and takes the next typing; nothing uses the editor
    // that went (the sanitizer build catches that).
    void tabOutOfAnEditThatOpensAWindow_data()
    {
        // Each row gives the column to edit, the keys to type and the text the cell must show
        // afterwards.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("unknown class, Select class") << int(zcClass) << "Wom" << "Women";
        QTest::newRow("card over 999999, firmware notice") << int(zcCard) << "1234567" << "1234567";
    }
    void tabOutOfAnEditThatOpensAWindow()
    {
        QFETCH(int, code);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TFixtureEvent ev(folders.root());
        qint32 men = 0;
        for (const char *name : {"Men Elite", "Women"}) {
            const qint32 cls = ev.AddClass(name, 0);
            ev.EditClass(cls, [](quint8 *rec) { SetU16(rec, K::StageSet, 1); });
            // Keeps the number of the first class made, so Anna starts in Men Elite and the change
            // to Women can be seen.
            men = men ? men : cls;
        }
        const qint32 anna = ev.AddCompetitor("Anna");
        ev.AddRun(anna, men);
        InstallRecordListWindow();
        // Connects the real firmware check for this test only, so that the large card number opens
        // its notice window.
        test::TScopedPort firmware(DatastorePorts.CardFirmwareNotice, CheckSiCardFirmware);
        TfEditZavodnik form;
        TJednGrid *g = form.JednGrid;
        Activate(&form, g);
        const int col = g->ColOfCode(code);
        // The keys are sent one by one and not through Type(), so the edit is still open when Tab
        // is pressed. The target is asked for again for each key, as an editor can take over from
        // the grid after the first.
        g->GotoCell(col, 1);
        for (const QChar c : typed)
            QTest::keyClick(KeyTarget(g), c.toLatin1());
        QVERIFY(g->EditPending());

        QString window;
        // One handler serves both data rows: it looks at which window came up, notes its text and
        // closes it. If neither comes, window stays empty and the comparison after Tab fails.
        WhenModalActive([&](QWidget *) {
            if (auto *list = qobject_cast<TF_Seznam *>(QApplication::activeModalWidget())) {
                window = list->windowTitle();
                list->ListBox1->setCurrentRow(1);
                list->BitBtn1->click();
            } else if (auto *notice = qobject_cast<TFInformDlg *>(QApplication::activeModalWidget())) {
                window = notice->Memo1->toPlainText();
                notice->btOK->click();
            }
        });
        // Returns only after the window was opened and closed, so everything below sees the
        // finished edit.
        QTest::keyClick(KeyTarget(g), Qt::Key_Tab);
        QCOMPARE(window, code == zcClass ? QStringLiteral("Select class")
                                         : QStringLiteral("SI-card 1234567 requires new SI stations firmware 5"));
        QCOMPARE(Cell(g, col, 1), stored);
        // Tab stays in the row and goes right, although the focus was away in another window
        // meanwhile.
        QCOMPARE(g->Row(), 1);
        QVERIFY(g->Col() > col);
        // The grid goes on: the name typed next is stored.
        Type(g, g->ColOfCode(zcName), 1, QStringLiteral("Berta"));
        QCOMPARE(Cell(g, g->ColOfCode(zcName), 1), QStringLiteral("Berta"));
        QCOMPARE(ev.Messages, QStringList());
        CoursesPorts.ShowRecordList = {};
    }

    // A card number of seven digits shows whole in the Card column of an
    // editor opened again, whichever tab the one before was closed on: the
    // tabs show other columns at the same places, and each column keeps
    // its own width.
    void cardColumnShowsSevenDigitsWhenOpenedAgain_data()
    {
        // The tab on which each editor is closed, as an index of PageControl1.
        QTest::addColumn<int>("closedOnTab");
        QTest::newRow("Entries") << 0;
        QTest::newRow("Drawing") << 1;
        QTest::newRow("Registration") << 2;
    }
    void cardColumnShowsSevenDigitsWhenOpenedAgain()
    {
        QFETCH(int, closedOnTab);
        TFixtureEvent ev(folders.root());
        const qint32 h21 = ev.AddClass("H21", 0);
        ev.EditClass(h21, [](quint8 *rec) { SetU16(rec, K::StageSet, 1); });
        ev.Edit(rkRun, ev.AddRun(ev.AddCompetitor("Karel Sedm"), h21), [](quint8 *run) {
            SetU8(run, R::Runs, 1);
            SetI32(run, R::CardNo, 2090123);
        });
        // Taken in the first round and compared in all three, so it must live outside the loop.
        int startWidth = 0;
        // Each round builds a new editor. The first sets the width by hand; the other two show
        // whether it survived the closing of the one before.
        for (int round = 0; round < 3; ++round) {
            TfEditZavodnik form;
            TJednGrid *g = form.JednGrid;
            Activate(&form, g);
            if (round == 0) {
                // The user widens the Card column.
                g->SetColWidth(g->ColOfCode(zcCard), 90);
                form.PageControl1->setCurrentIndex(1);
                startWidth = g->ColWidth(g->ColOfCode(zcStart));
                // The two widths must differ, or the test could not tell a width kept for the
                // column from one kept for its position.
                QVERIFY(startWidth != 90);
            }
            // The tabs are visited out of order, ending on Drawing, so the Card column is shown on
            // two tabs before the layout without it is checked.
            for (int tab : {0, 2, 1}) {
                form.PageControl1->setCurrentIndex(tab);
                const int col = g->ColOfCode(zcCard);
                if (tab == 1) {
                    QCOMPARE(col, -1); // the Drawing tab shows no card
                    QCOMPARE(g->ColWidth(g->ColOfCode(zcStart)), startWidth);
                    continue;
                }
                QCOMPARE(Cell(g, col, 1), QStringLiteral("2090123"));
                // The number must fit as text with 2 pixels to spare, whatever font the grid uses;
                // the next line then checks the exact width set by the user.
                QVERIFY(g->ColWidth(col) >= QFontMetrics(g->font()).horizontalAdvance(QStringLiteral("2090123")) + 2);
                QCOMPARE(g->ColWidth(col), 90);
            }
            form.PageControl1->setCurrentIndex(closedOnTab);
            form.close();
        }
    }

    void addInAFreshEditor()
    {
        TFixtureEvent ev(folders.root());
        const qint32 h21 = ev.AddClass("H21", 0);
        ev.EditClass(h21, [](quint8 *rec) { SetU16(rec, K::StageSet, 1); });
        TfEditZavodnik form;
        Activate(&form, form.JednGrid);
        // The editor already has an empty row, so Add gives no complaint and creates no record.
        form.btAdd->click();
        QCOMPARE(ev.Messages, QStringList());
        QCOMPARE(RecordCount(rkCompetitor), 0);
        // One name typed must give one competitor and one row key, even though Add was clicked
        // before it.
        Type(form.JednGrid, form.JednGrid->ColOfCode(zcName), 1, QStringLiteral("Ann"));
        QCOMPARE(RecordCount(rkCompetitor), 1);
        QCOMPARE(form.JednGrid->RowKeys.size(), 1);
        // The added row has no class yet: the next Add waits for one.
        form.btAdd->click();
        QCOMPARE(ev.Messages, QStringList{"Current row is not valid"});
        QCOMPARE(RecordCount(rkCompetitor), 1);
    }

    // A list opened while the modal editor is up (the duplicates after an
    // import) can be used there, and stays when the editor closes.
    void reportAboveTheEditor()
    {
        TFixtureEvent ev(folders.root());
        const qint32 h21 = ev.AddClass("H21", 0);
        ev.EditClass(h21, [](quint8 *rec) { SetU16(rec, K::StageSet, 1); });
        // The hook that was installed is kept, so that it can be put back once the editor has
        // closed.
        const ReportViewerHook oldViewer = SetReportViewer({});
        InstallReportViewer();
        // Points the port at the real report, which is how it is opened from inside the timer
        // below.
        test::TScopedPort duplicatesReport(EntriesPorts.DuplicatesReport, [] { DuplicatesReport(false); });
        // Becomes null by itself when the viewer is deleted, which the last check waits for.
        QPointer<Tfm_repo> viewer;
        double zoomBefore = 0, zoomAfter = 0;
        // Set before OpenCompetitorsEditor(), which blocks until the editor closes. Everything in
        // here runs while the editor is modal.
        QTimer::singleShot(50, [&] {
            TfEditZavodnik *editor = CompetitorsEditorWindow();
            QVERIFY(editor);
            EntriesPorts.DuplicatesReport();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *repo = qobject_cast<Tfm_repo *>(w))
                    viewer = repo;
            if (viewer) {
                QVERIFY(QTest::qWaitForWindowExposed(viewer));
                zoomBefore = viewer->View->Zoom;
                // Sent through the native window on purpose: if the editor blocked the viewer, the
                // click would be lost and the zoom would stay the same.
                ClickThroughTheWindow(viewer->btZoomMinus);
                zoomAfter = viewer->View->Zoom;
            }
            // Done even if no viewer was found, since OpenCompetitorsEditor() would otherwise not
            // return.
            editor->close();
        });
        OpenCompetitorsEditor();
        SetReportViewer(oldViewer);
        QVERIFY(viewer);
        // One click on minus halves the zoom, and the click on plus below brings it back to the
        // first value.
        QCOMPARE(zoomAfter, zoomBefore / 2);
        QVERIFY(viewer->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        ClickThroughTheWindow(viewer->btZoomPlus);
        QCOMPARE(viewer->View->Zoom, zoomBefore);
        viewer->close();
        // The viewer is not deleted within close() but later in the event loop, so the check is
        // repeated until it is gone.
        QTRY_VERIFY(viewer.isNull());
    }

    void relayStageOpensOnTeams()
    {
        TFixtureEvent ev(folders.root());
        // The stage is made a relay before the editor is built, as the editor chooses its page
        // when it opens.
        SetStageRelay(1, true);
        const qint32 r2 = ev.AddClass("R2", TCourseBuilder("C2", 2).Codes({1, 31, 21}).Append(), 1);
        ev.EditClass(r2, [](quint8 *cls) { SetU16(cls, K::StageSet, 1); });
        // Selects the class the editor opens on.
        LastClassId = r2;
        TfEditZavodnik form;
        form.show();
        QApplication::setActiveWindow(&form);
        // Keyboard focus exists only in an active window, so the focus check below has to wait for
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.PageMode, 1);
        QCOMPARE(form.PageControl2->currentIndex(), 1);
        QVERIFY(form.TeamGrid && form.UsekyGrid);
        QCOMPARE(form.UsekyGrid, QApplication::focusWidget());
        // The grid shows one team although the test adds none itself.
        QCOMPARE(form.TeamGrid->RowKeys.size(), 1);
        QVERIFY(!form.btStages->isEnabled());
        QCOMPARE(form.btReadStartSeq->text(), QStringLiteral("Do team numbers"));
        form.btDelete->click();
        // Delete is refused with a message, and the team record is still there afterwards.
        QCOMPARE(ev.Messages,
                 QStringList{"It is not possible to delete a team. Use it for other team or let it empty."});
        QCOMPARE(LastRecordNo(rkTeam), 1);
        // A card read on the relay page is not taken.
        TfEditZavodnik *f = &form;
        // Calls the registration step directly, with no reader involved.
        f->CardReadForRegistration(1234);
        QCOMPARE(ev.Messages.last(), QStringLiteral("It is possible to read SI cards for single only"));
        // The Drawing tab numbers the class's relay teams.
        form.PageControl1->setCurrentIndex(1);
        QCOMPARE(form.TeamGrid->RowKeys.size(), 1);
        form.btReadStartSeq->click();
        QCOMPARE(Cell(form.TeamGrid, tcTeamNo, 1), QStringLiteral("1"));
    }

    void clubFeesLine()
    {
        TFixtureEvent ev(folders.root());
        SetU8(EventBuf, EventField::FeeCount, 2);
        SetFloat(EventBuf, EventField::FeeAmounts(1), 100);
        SetFloat(EventBuf, EventField::FeeAmounts(2), 50);
        const qint32 h21 = ev.AddClass("H21", 0);
        const qint32 cze = ev.AddClub("CZE", "Czech");
        ev.Edit(rkClub, cze, [](quint8 *rec) {
            SetI32(rec, ClubField::EntryCount, 3);
            SetDouble(rec, ClubField::EntryFee, 400);
            SetU16(rec, ClubField::CardCount, 2);
            SetDouble(rec, ClubField::CardFee, 20);
            SetI32(rec, ClubField::FeeCount(1), 3);
            // The fees are the counts times the event's amounts: 3 * 100 + 1 * 50 = 350. With 400
            // for entries and 20 for cards the total is 770, the same as the Payment set below.
            SetI32(rec, ClubField::FeeCount(2), 1);
            SetDouble(rec, ClubField::Payment, 770);
        });
        const qint32 comp = ev.AddCompetitor("Novak");
        ev.Edit(rkCompetitor, comp, [&](quint8 *rec) { SetU16(rec, CompetitorField::ClubId, quint16(cze)); });
        ev.AddRun(comp, h21);
        TfEditZavodnik form;
        form.show();
        // Selecting the competitor's row fills the line for that competitor's club and makes the
        // club the current one.
        Click(form.JednGrid, 2, 1);
        QCOMPARE(form.lbClub->text(), QStringLiteral("CZE 3 entry:400.00 cards: 2 20.00 fees:350.00 total:770.00"));
        QCOMPARE(CurrentClubId, cze);
    }

    void registration()
    {
        TFixtureEvent ev(folders.root(), 3);
        const qint32 h21 = ev.AddClass("H21", 0);
        ev.EditClass(h21, [](quint8 *cls) {
            // 7 has bits 0 to 2 set, so the class runs in stages 1, 2 and 3.
            SetU16(cls, K::StageSet, 7);
            for (int s = 1; s <= 3; ++s) {
                SetReal(cls, K::FirstStart(s), 10.0);
                SetReal(cls, K::StartInterval(s), 1.0);
            }
        });
        const qint32 cze = ev.AddClub("CZE", "Czech");
        const qint32 a = ev.AddCompetitor("Novak");
        ev.Edit(rkCompetitor, a, [&](quint8 *rec) { SetU16(rec, CompetitorField::ClubId, quint16(cze)); });
        // One run in each stage, all with card 777, so that the cancelling below has something to
        // clear in every stage.
        for (int s = 1; s <= 3; ++s)
            ev.Edit(rkRun, ev.AddRun(a, h21, 0, 0, 0, s), [](quint8 *run) { SetI32(run, R::CardNo, 777); });
        const qint32 b = ev.AddCompetitor("Svoboda");
        SetStart(ev.AddRun(b, h21), 10.15);
        const qint32 c = ev.AddCompetitor("Dvorak");
        const qint32 noStart = ev.AddRun(c, h21);
        ev.Edit(rkRun, noStart, [](quint8 *run) {
            WritePackedTime(run, R::StartTime, NoTime);
            SetU8(run, R::Runs, 1);
        });
        // Has no run at all, so it is missing from the grid but can still be looked up by its ID,
        // 4.
        const qint32 lonely = ev.AddCompetitor("Lonely");
        TfEditZavodnik form;
        form.show();
        form.PageControl1->setCurrentIndex(2);
        QCOMPARE(form.JednGrid->RowKeys.size(), 3);

        // Two new places at the beginning: 9.00, then 8.00.
        ev.Answers = {mrYes, mrYes};
        form.btDohlasit->click();
        QCOMPARE(ev.Messages, (QStringList{"Add a new competitor ?", "To beginning of class ?"}));
        const qint32 first = LastRecordNo(rkCompetitor);
        // One start interval before the class's first start: 10.0 - 1.0 = 9.0, in the later stages
        // as well.
        QCOMPARE(StartOf(first, 1), 9.0);
        QCOMPARE(StartOf(first, 3), 9.0);
        LoadRecord(rkClass, h21);
        // The class's first start moves along with the new place. That is why the next one gets
        // 8.0 and not 9.0 again.
        QCOMPARE(GetReal(ClassBuf, K::FirstStart(1)), 9.0);
        ev.Answers = {mrYes, mrYes};
        form.btDohlasit->click();
        QCOMPARE(StartOf(LastRecordNo(rkCompetitor), 1), 8.0);
        QCOMPARE(form.JednGrid->RowKeys.size(), 5);

        // Cancelling a registration clears the card in every stage.
        form.edCompId->setText(QString::number(a));
        form.btCompId->click();
        // The search moves the grid to the competitor's run in stage 1, and the cancelling below
        // acts on that row.
        QCOMPARE(RowRunKey(form.JednGrid->RowKey(form.JednGrid->Row())), RunKey(1, 0, 0, a));
        ev.Messages.clear();
        ev.Answers = {mrYes};
        form.btOdhlasit->click();
        QCOMPARE(ev.Messages, QStringList{"Cancel registration for competitor No. 1 Novak?"});
        for (int s = 1; s <= 3; ++s) {
            QVERIFY(LoadRunByParts(s, 0, 0, a));
            QCOMPARE(GetI32(RunBuf, R::CardNo), 0);
        }
        // The cancelled place also loses its club.
        QCOMPARE(Cell(form.JednGrid, form.JednGrid->ColOfCode(zcClub), form.JednGrid->Row()), QStringLiteral("---"));
        // An ID past the last competitor finds nothing; one without a run says so.
        ev.Messages.clear();
        form.edCompId->setText("99");
        form.btCompId->click();
        QVERIFY(ev.Messages.isEmpty());
        form.edCompId->setText(QString::number(lonely));
        form.btCompId->click();
        QCOMPARE(ev.Messages, QStringList{"Competitor No. 4 not found"});

        // Moving the starts by 2 minutes leaves a run without start time alone.
        form.PageControl1->setCurrentIndex(1);
        form.seMoveBy->setValue(2);
        ev.Messages.clear();
        ev.Answers = {mrYes};
        form.btMoveBy->click();
        QCOMPARE(ev.Messages, QStringList{"Move starts of all competitors in H21 by 2 minutes?"});
        // 10.15 moved by 2 gives 12.15.
        QCOMPARE(StartOf(b, 1), 12.15);
        QVERIFY(LoadRunByParts(1, 0, 0, c));
        QVERIFY(IsNoTime(ReadPackedTime(RunBuf, R::StartTime)));
    }

    void drawing()
    {
        TFixtureEvent ev(folders.root());
        // The last argument is the class's first start number, 4, from which the numbering below
        // begins.
        const qint32 h21 = ev.AddClass("H21", 0, 4);
        ev.EditClass(h21, [](quint8 *cls) { SetU16(cls, K::StageSet, 1); });
        for (const char *name : {"A", "B", "C", "D"})
            ev.Edit(rkRun, ev.AddRun(ev.AddCompetitor(name), h21), [](quint8 *run) { SetU8(run, R::Runs, 1); });
        QDir().mkpath(GetDataFolder());
        QFile bibs(GetDataFolder() + "/MissingBibs.txt");
        QVERIFY(bibs.open(QIODevice::WriteOnly));
        // One number or one range on each line: 5 alone, and 7 to 9 with both ends included.
        bibs.write("5\r\n7-9\r\n");
        bibs.close();
        TfEditZavodnik form;
        form.show();
        form.PageControl1->setCurrentIndex(1);
        QCOMPARE(form.JednGrid->RowKeys.size(), 4);
        // Reads the number in class for the rows in grid order, loading each run afresh so that
        // changes made by the buttons are seen.
        const auto noInClass = [&] {
            QList<int> out;
            for (const qint64 key : form.JednGrid->RowRunKeys()) {
                FindRecord(rkRun, key);
                ReadRecordInPlace(rkRun);
                out << GetU16(RunBuf, R::NoInClass);
            }
            return out;
        };

        // No draws nothing; drawing all classes asks once.
        ev.Answers = {mrNo};
        form.btDrawClass->click();
        ev.Answers = {mrNo};
        form.btDrawAll->click();
        QCOMPARE(ev.Messages, (QStringList{"Draw class H21 ?",
                                           "Draw all classes?\nAll start times will be overwritten."}));
        // Both questions were answered with No, so the numbers are still at their initial 0.
        QCOMPARE(noInClass(), (QList<int>{0, 0, 0, 0}));

        // Numbers from the class's first number, past the missing ones.
        form.btNumbers->click();
        QCOMPARE(noInClass(), (QList<int>{1, 2, 3, 4}));
        QStringList numbers;
        for (const qint64 key : form.JednGrid->RowRunKeys()) {
            FindRecord(rkRun, key);
            ReadRecordInPlace(rkRun);
            numbers << GetText(RunBuf, R::StartNo, 8).trimmed();
        }
        // Starts at 4, passes over 5, takes 6, passes over 7 to 9 and goes on with 10 and 11.
        QCOMPARE(numbers, (QStringList{"4", "6", "10", "11"}));

        // Yes draws the class and shows the protocol of same-club neighbours.
        QString protocolTitle;
        // Catches the protocol window's title instead of showing it. Being scoped, it gives the
        // port back before the local title string goes.
        test::TScopedPort showProtocol(EntriesPorts.ShowProtocol, [&](const QStringList &, const QString &title) { protocolTitle = title; });
        // The list counts from 0 and the draw modes from 1, hence the shift by one.
        form.cbDrawType->setCurrentIndex(dmMassStart - 1);
        ev.Answers = {mrYes};
        form.btDrawClass->click();
        QCOMPARE(protocolTitle, QStringLiteral("Time drawing, competitors from the same club"));
        QCOMPARE(form.JednGrid->RowKeys.size(), 4);
        // Four runs and the heading make five rows, so the redraw after the draw left no extra row
        // behind.
        QCOMPARE(form.JednGrid->RowCount(), 5);
    }

    void cardRegistration()
    {
        TFixtureEvent ev(folders.root(), 2);
        SetU8(EventBuf, EventField::ElPunchType, 1);
        const qint32 h21 = ev.AddClass("H21", 0);
        const qint32 real = ev.AddCompetitor("Novak");
        ev.AddRun(real, h21, 0, 0, 0, 1);
        ev.AddRun(real, h21, 0, 0, 0, 2);
        const qint32 vacant = ev.AddCompetitor(VacantName);
        ev.AddRun(vacant, h21, 0, 0, 0, 1);
        // Has to be set before the editor is built, because the editor asks for its reader while
        // being made, as the check after show() tells.
        EntriesPorts.CreateEntryCardReader = [] { return std::make_unique<TFakeReader>(); };
        VeskConfig.DBSearchType = 1;
        QStringList asked;
        // Stands in for the person archive: it notes what was searched for and answers with a name
        // only.
        EntriesPorts.FindPersonInArchiveByField = [&](const QString &field, const QString &value, TPersonArchiveRecord &p) {
            asked << field + "=" + value;
            p.fullName = "Archived Runner";
            return true;
        };
        TfEditZavodnik form;
        form.show();
        // The reader exists from the start but is off until the box is checked.
        QVERIFY(TFakeReader::Last && !form.ReaderOn());
        form.chbSI->setChecked(true);
        QVERIFY(form.ReaderOn());
        QCOMPARE(form.lbSIVersion->text(), QStringLiteral("ON"));

        // A real competitor only gets the card, in every stage.
        form.JednGrid->GotoCell(2, 1);
        TFakeReader::Last->OnCardRead(1234);
        // The archive was not consulted, so a competitor who already has a name keeps it.
        QVERIFY(asked.isEmpty());
        for (int s = 1; s <= 2; ++s) {
            QVERIFY(LoadRunByParts(s, 0, 0, real));
            QCOMPARE(GetI32(RunBuf, R::CardNo), 1234);
        }
        // The next row, a vacant place, is filled from the person archive.
        QCOMPARE(form.JednGrid->Row(), 2);
        TFakeReader::Last->OnCardRead(5678);
        QCOMPARE(asked, QStringList{"eCard=5678"});
        LoadRecord(rkCompetitor, vacant);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Archived Runner"));
        QVERIFY(LoadRunByParts(1, 0, 0, vacant));
        QCOMPARE(GetI32(RunBuf, R::CardNo), 5678);
        // A card read into the row Add made makes its competitor; a failed
        // read changes nothing.
        form.btAdd->click();
        // Add only opens a row; the competitor is not yet in the table.
        QCOMPARE(RecordCount(rkCompetitor), 2);
        TFakeReader::Last->OnCardRead(-1);
        QCOMPARE(RecordCount(rkCompetitor), 2);
        TFakeReader::Last->OnCardRead(4321);
        QCOMPARE(RecordCount(rkCompetitor), 3);
        QCOMPARE(form.JednGrid->RowKeys.size(), 3);
        QVERIFY(LoadRunByParts(1, 0, 0, LastRecordNo(rkCompetitor)));
        QCOMPARE(GetI32(RunBuf, R::CardNo), 4321);
        // A tab change switches the reader off.
        form.PageControl1->setCurrentIndex(2);
        // The check box must follow the reader, or it would show a reader that is no longer on.
        QVERIFY(!form.ReaderOn() && !form.chbSI->isChecked());
    }

    // A card read while the card before still asks (it is in use) waits
    // for the answer and goes into the next row, not into the same one.
    void cardReadWhileTheOneBeforeAsks()
    {
        TFixtureEvent ev(folders.root());
        const qint32 h21 = ev.AddClass("H21", 0);
        const qint32 first = ev.AddCompetitor("First");
        ev.AddRun(first, h21);
        const qint32 second = ev.AddCompetitor("Second");
        ev.AddRun(second, h21);
        // The third competitor holds card 1111, so giving that card to the first one raises the
        // question.
        ev.Edit(rkRun, ev.AddRun(ev.AddCompetitor("Holder"), h21), [](quint8 *run) { SetI32(run, R::CardNo, 1111); });
        EntriesPorts.CreateEntryCardReader = [] { return std::make_unique<TFakeReader>(); };
        TfEditZavodnik form;
        form.show();
        form.chbSI->setChecked(true);
        QVERIFY(form.ReaderOn());
        // Start in the first row. The two cards should fill rows 1 and 2.
        form.JednGrid->GotoCell(2, 1);
        QStringList asked;
        // Replaces the fixture's answers, because the second card must arrive while the question
        // is still open. The reader is called from inside the answer, and only then is Yes
        // returned.
        const MessageDlgAnswerer old =
            SetMessageDlgAnswerer([&](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
                asked << msg;
                TFakeReader::Last->OnCardRead(2222);
                return int(mrYes);
            });
        TFakeReader::Last->OnCardRead(1111);
        // Put back before the checks, as the answerer refers to the local list.
        SetMessageDlgAnswerer(old);
        QCOMPARE(asked, QStringList{"Competitor ID 3 uses e-card 1111 . Accept it?"});
        QVERIFY(LoadRunByParts(1, 0, 0, first));
        QCOMPARE(GetI32(RunBuf, R::CardNo), 1111);
        QVERIFY(LoadRunByParts(1, 0, 0, second));
        QCOMPARE(GetI32(RunBuf, R::CardNo), 2222);
        // Each of the two cards moved the grid down once, from row 1 to row 3.
        QCOMPARE(form.JednGrid->Row(), 3);
    }
};

VESK_TEST(TestCompetitorsEditor)
#include "tst_CompetitorsEditor.moc"
