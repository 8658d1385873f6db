/*
 * Checks the dialogs that choose classes, clubs and report options, and the commands that run
 * them. Some tests build a dialog directly and read the state of its controls; others start the
 * modal command and answer it from a timer queued beforehand. The choices travel through the
 * global ReportOptions, while pickers, starter list and viewer are replaced through ports and a
 * hook that note how they were called. Since options, event buffer and ports are shared by all
 * tests, init and cleanup reset the options, and a test that replaces a port or hook puts it back.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventFields.h"
#include "reportcore/ReportCore.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ReportDialogs.h"
#include "reports/ui/SelectReports.h"
#include "reports/ui/SelectResults.h"
#include "reports/ReportsPorts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace vesk;

class TestReportDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;
    // Built inside the folder of m_folders, so it is created after it and released before it.
    std::unique_ptr<test::TFixtureEvent> m_fx;

    // The print group and the order within it decide where the class stands in the picker's tree.
    // The course uses points 1 and 100, which init() adds beforehand.
    qint32 addClass(const QString &name, int group, int order)
    {
        const qint32 course = test::TCourseBuilder(name).Codes({1, 100}).Append();
        const qint32 id = m_fx->AddClass(name, course);
        m_fx->Edit(rkClass, id, [&](quint8 *c) {
            // Sets all 16 bits, so the class is not tied to a single stage.
            SetU16(c, ClassField::StageSet, 0xFFFF);
            SetU16(c, ClassField::PrintGroup, quint16(group));
            SetU16(c, ClassField::PrintGroupOrder, quint16(order));
        });
        return id;
    }
    void addClub(const QString &country, const QString &shortName, const QString &name)
    {
        const qint32 id = m_fx->AddClub(shortName, name);
        m_fx->Edit(rkClub, id, [&](quint8 *c) { SetText(c, ClubField::Country, 3, country); });
    }
    static QStringList items(const QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

private slots:
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), 2);
        m_fx->AddPoint(1);
        m_fx->AddPoint(100);
        // The options are global and survive a test, so each one starts from the defaults.
        ReportOptions = TReportOptions{};
        EventBuf[EventField::EventClubShortNameLength] = 4;
    }
    void cleanup()
    {
        ReportOptions = TReportOptions{};
        // The event goes before the folder it was created in.
        m_fx.reset();
        m_folders.reset();
    }

    void pickerGroupsAndChoices()
    {
        addClass(QStringLiteral("H21"), 2, 1);
        addClass(QStringLiteral("D21"), 1, 1);
        addClass(QStringLiteral("H35"), 2, 2);
        // The picker fills its tree while it is constructed, so the classes have to exist before
        // this line.
        TFSelectReports picker(pkClasses, QStringLiteral("Select classes"));
        QCOMPARE(picker.windowTitle(), QStringLiteral("Select classes"));
        QCOMPARE(picker.btnExpand->text(), QStringLiteral("Collapse tree"));
        // Three classes in two print groups give two top nodes. They are sorted by group number:
        // D21 of group 1 comes first, although H21 of group 2 was added before it.
        QCOMPARE(picker.TreeView1->topLevelItemCount(), 2);
        QCOMPARE(picker.TreeView1->topLevelItem(1)->text(0), QStringLiteral("2"));
        QVERIFY(!picker.BitBtn1->isEnabled());
        picker.AddNode(nullptr); // nothing selected: nothing happens
        picker.AddNode(picker.TreeView1->topLevelItem(1)); // the group: its members
        picker.AddNode(picker.TreeView1->topLevelItem(1)->child(0)); // a name may come twice
        QCOMPARE(picker.Chosen(), QStringList({"H21", "H35", "H21"}));
        QVERIFY(picker.BitBtn1->isEnabled());
        // Row 1 is H35. Only that row goes; both entries of H21 stay.
        picker.ListBox1->setCurrentRow(1);
        picker.btnRemove->click();
        QCOMPARE(picker.Chosen(), QStringList({"H21", "H21"}));
        picker.btnClear->click();
        QVERIFY(!picker.BitBtn1->isEnabled());
        picker.btnAddAll->click();
        // Adding everything follows the tree, group by group, and not the order in which the
        // classes were created.
        QCOMPARE(picker.Chosen(), QStringList({"D21", "H21", "H35"}));
        picker.btnExpand->click();
        QCOMPARE(picker.btnExpand->text(), QStringLiteral("Expand tree"));
    }

    void clubPickerGroupsByCountryAndHandsOnShortNames()
    {
        // Added against the expected order: SUI before CZE and PHK before BBM. The tree must sort
        // by country and then by short name.
        addClub(QStringLiteral("SUI"), QStringLiteral("OLGZ"), QStringLiteral("OLG Zürich"));
        addClub(QStringLiteral("CZE"), QStringLiteral("PHK"), QStringLiteral("Praha Kunratice"));
        addClub(QStringLiteral("CZE"), QStringLiteral("BBM"), QStringLiteral("Brno"));
        TFSelectReports picker(pkClubs, QStringLiteral("Select clubs"));
        QCOMPARE(picker.TreeView1->topLevelItem(0)->text(0), QStringLiteral("CZE"));
        // The node shows short name and full name together, but Chosen() hands on the short name
        // alone, as the list below shows.
        QCOMPARE(picker.TreeView1->topLevelItem(0)->child(1)->text(0), QStringLiteral("PHK -Praha Kunratice"));
        picker.AddAll();
        QCOMPARE(picker.Chosen(), QStringList({"BBM", "PHK", "OLGZ"}));
    }

    // The captions of the choice; OK hands on the names in the order chosen,
    // Cancel leaves the list as it was.
    void selectClassesOrClubsCaptions()
    {
        addClass(QStringLiteral("H21"), 1, 1);
        addClub(QStringLiteral("CZE"), QStringLiteral("PHK"), QStringLiteral("Praha Kunratice"));
        QStringList titles;
        // Has to be called before the modal function. That call blocks until the dialog closes,
        // and the queued timer fires inside the dialog's own event loop. The flag ok is copied
        // because answer() has returned by then; titles is a reference to the test's list, which
        // is still alive.
        auto answer = [&](bool ok) {
            QTimer::singleShot(0, this, [&titles, ok] {
                auto *picker = qobject_cast<TFSelectReports *>(QApplication::activeModalWidget());
                QVERIFY(picker);
                titles << picker->windowTitle();
                picker->AddAll();
                (ok ? picker->BitBtn1 : picker->BitBtn2)->click();
            });
        };
        QStringList list{QStringLiteral("kept")};
        answer(false);
        QVERIFY(!SelectClassesOrClubs(list, pkClasses));
        QCOMPARE(list, QStringList({"kept"}));
        answer(true);
        QVERIFY(SelectClassesOrClubs(list, pkClubs));
        // OK replaces the list: the earlier entry "kept" is gone and nothing is appended to it.
        QCOMPARE(list, QStringList({"PHK"}));
        QCOMPARE(titles, QStringList({"Select classes", "Select clubs"}));
    }

    void resultsDialogTypesAndStates()
    {
        // Two stages, the first one a relay and the current one, so the first form meets the relay
        // case.
        SetU16(EventBuf, EventField::StageCount, 2);
        EventBuf[EventField::StageRelay(1)] = 1;
        CurrentStage = 1;
        {
            // First opening in a relay stage: "Relay".
            TFSelectResults form;
            QCOMPARE(form.rgResultType->currentText(), QStringLiteral("Relay"));
            QCOMPARE(form.rgResultType->count(), 9);
            QVERIFY(!ReportOptions.PreselectRelayResults);
            form.rgResultType->setCurrentIndex(3); // "Export IOF 2"
            // Writes the state of the controls to ReportOptions without a click on OK. Index 3
            // thus outlives this form and is what the next one opens with.
            form.StoreOptions();
        }
        // With the relay mark off, the second form has to show the stored type and not "Relay".
        EventBuf[EventField::StageRelay(1)] = 0;
        {
            TFSelectResults form;
            QCOMPARE(form.rgResultType->currentText(), QStringLiteral("Export IOF 2"));
            form.rgResultStage->button(1)->click(); // "Total": "Classes" only, selected
            QCOMPARE(items(form.rgResultType), QStringList({"Classes"}));
            QCOMPARE(form.rgResultType->currentIndex(), 0);
            QVERIFY(!form.gbTotal->isHidden());
            // A report definition takes over the layout, so the controls for ID, stage, total and
            // relay are all locked at once.
            form.chbReportDef->setChecked(true);
            QVERIFY(!form.chbID->isEnabled() && !form.gbStage->isEnabled() && !form.gbTotal->isEnabled() &&
                    !form.gbRelay->isEnabled());
            QCOMPARE(form.BitBtn1->text(), QStringLiteral("Finish"));
            // Choosing "Selected" means the class picker still follows, so the button no longer
            // says "Finish".
            form.rgClasses->button(1)->click();
            QCOMPARE(form.BitBtn1->text(), QStringLiteral("Next >>"));
            QVERIFY(!form.seOther->isEnabled());
            // The free count can be entered only with this last choice of the range.
            form.rgPeopleRange->button(3)->click();
            QVERIFY(form.seOther->isEnabled());
        }
        // Cancel changed nothing, the defaults stand.
        QCOMPARE(ReportOptions.ResultTypeChoice, 3);
        QCOMPARE(ReportOptions.DelayMinutes, 5.0);
        QCOMPARE(ReportOptions.OtherCount, 10);
        QVERIFY(ReportOptions.IofSplitTimes && ReportOptions.RelayTotal);
    }

    // The whole command: OK with "Selected" opens the picker after the dialog;
    // a cancelled picker prints nothing, the options are kept all the same;
    // Cancel in the dialog keeps every option.
    void resultsCommandFromDialogToList()
    {
        SetU16(EventBuf, EventField::StageCount, 1);
        CurrentStage = 1;
        addClass(QStringLiteral("H21"), 1, 1);
        std::vector<TReportShow> shown;
        // The previous viewer is kept and set again at the end, because this hook refers to a
        // local vector that dies with the test.
        const ReportViewerHook old = SetReportViewer([&](const TReportShow &r) { shown.push_back(r); });
        QStringList picked;
        bool pickerAnswer = false;
        // Stands in for the picker and notes the kind asked for. It holds pickerAnswer by
        // reference, so changing the variable later switches the same port from cancel to OK.
        test::TScopedPort selectItems(ReportsPorts.SelectItems, [&](QStringList &list, int kind) {
            picked << QString::number(kind);
            if (pickerAnswer)
                list = QStringList{QStringLiteral("H21")};
            return pickerAnswer;
        });
        // The action is copied into the timer's lambda, because the temporary passed in is gone
        // before the dialog opens.
        auto answer = [this](const std::function<void(TFSelectResults *)> &act) {
            QTimer::singleShot(0, this, [act] {
                auto *form = qobject_cast<TFSelectResults *>(QApplication::activeModalWidget());
                QVERIFY(form);
                act(form);
            });
        };
        answer([](TFSelectResults *f) {
            f->chbNewPages->setChecked(true);
            f->BitBtn2->click();
        });
        ResultsReport();
        // Cancel stops the command before the picker: nothing stored, nothing asked, nothing
        // shown.
        QVERIFY(!ReportOptions.NewPages && shown.empty() && picked.isEmpty());

        answer([](TFSelectResults *f) {
            f->rgClasses->button(1)->click();
            f->chbNewPages->setChecked(true);
            f->BitBtn1->click();
        });
        ResultsReport();
        QCOMPARE(picked, QStringList({"1"}));
        QVERIFY(shown.empty());
        // The cancelled picker stops the report, but the options of the confirmed dialog are
        // already kept.
        QVERIFY(ReportOptions.NewPages);
        QCOMPARE(ReportOptions.ClassChoice, 1);

        pickerAnswer = true;
        // Only OK is clicked here. The class choice 1 stored by the previous run is still in
        // force, so the picker is asked again and now answers with H21.
        answer([](TFSelectResults *f) { f->BitBtn1->click(); });
        ResultsReport();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown.front().Kind, rkViewer);
        QVERIFY(shown.front().Caption.contains(QStringLiteral("class results")));
        SetReportViewer(old);
    }

    void startDialogStates()
    {
        SetU16(EventBuf, EventField::StageCount, 1);
        CurrentStage = 1;
        TFSelectStartlists form;
        QCOMPARE(items(form.rgStartType), QStringList({"Classes", "Clubs", "Starter", "e-cards", "Export IOF XML 3"}));
        // With a single stage the second stage choice makes no sense and is locked.
        QVERIFY(!form.rgStartStage->button(1)->isEnabled());
        QCOMPARE(form.chbReportDef->text(), QStringLiteral("Use report tamplate"));
        QCOMPARE(form.gbClubStages->title(), QStringLiteral("Club-mulistage"));
        form.rgStartType->setCurrentIndex(1);
        QVERIFY(form.chbFees->isEnabled());
        // Lent cards and fees exclude each other: ticking the first locks the second.
        form.chbLentCardsOnly->setChecked(true);
        QVERIFY(!form.chbFees->isEnabled());
        // The "All" boxes depend on the box they extend: locked when it is off, free when it is
        // on.
        form.chbStartNum->setChecked(false);
        QVERIFY(!form.chbStartNumAll->isEnabled());
        form.chbCards->setChecked(true);
        QVERIFY(form.chbCardsAll->isEnabled());
        form.rgClasses->button(1)->click();
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("Next >>"));
        form.rgStartType->setCurrentIndex(2); // "Starter": no class choice
        QVERIFY(form.gbClasses->isHidden());
        // The choice "Selected" is still set in the hidden group, but it no longer counts, so the
        // button goes back to "Finish".
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("Finish"));
    }

    void starterAndECardsNeedNoList()
    {
        int starterArg = -1;
        bool picked = false;
        // The assignment notes the call and also answers true, so a picker opened by mistake would
        // be caught by picked and not by a failure.
        test::TScopedPort selectItems(ReportsPorts.SelectItems, [&](QStringList &, int) { return picked = true; });
        ReportsPorts.StarterStartList = [&](int start) { starterArg = start; };
        QStringList list{QStringLiteral("kept")};
        // Type 2 is "Starter" in the list of types; it succeeds without asking, even with the
        // class choice at 1.
        QVERIFY(StartListSource(2, 1, 0, list));
        QVERIFY(!picked);
        ReportOptions.AllStarts = false;
        // With AllStarts off, this number must reach the port unchanged.
        ReportOptions.StartNumber = 3;
        RunStartListReport(2, 0, list);
        QCOMPARE(starterArg, 3);
        ReportsPorts.SelectItems = [](QStringList &, int) { return false; }; // picker cancelled
        // Type 0, "Classes", does ask for a list with the same class choice, and the cancelled
        // picker makes it fail.
        QVERIFY(!StartListSource(0, 1, 0, list));
        // The starter port was set by plain assignment and refers to a local variable, so the
        // whole table is reset before the test ends.
        ReportsPorts = TReportsPorts{};
    }
};

VESK_TEST(TestReportDialogs)
#include "tst_ReportDialogs.moc"
